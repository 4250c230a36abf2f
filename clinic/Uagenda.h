#pragma once

#include "db/Query.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <functional>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QPushButton;
class QSpinBox;

namespace ui
{
class DBDateEdit;
}

namespace sched
{
class Scheduler;
class Storage;
struct CellStyle;
} // namespace sched

namespace clinic
{

// The agenda: the bookings of the shared cursor Fcrm.Qagenda in one column per professional.
// It keeps no bookings of its own: it rewrites that cursor's SQL with its date filter, and every
// change goes through the booking dialog and the cursor's rules.
class TFagenda : public QWidget
{
    Q_OBJECT
public:
    explicit TFagenda(QWidget* parent = nullptr);
    ~TFagenda() override;

    // Links to windows other units will own; an empty link does nothing.
    static inline std::function<void()> openListagem; // TFlistagem, the bookings listing
    static inline std::function<void()> openGraficoVendas; // TFgrafico_vendas, the booking-value chart

    db::Query* Qutilizador; // the professionals shown as columns
    db::DataSource* Ds_utilizador;
    db::Query* Qferiados; // holiday test of a painted day
    sched::Storage* cxSchedulerDBStorage1;
    sched::Scheduler* cxScheduler1;

    // Header.
    QFrame* Panel2;
    QLabel* Image1; // banner, right
    QLabel* Image2;
    QLabel* Image7; // kept at width - 425
    QLabel* Image3; // "Primeiro registo" (hint only)
    QLabel* Image4; // "Registo anterior"
    QLabel* Image5; // "Registo seguinte"
    QLabel* Image6; // "Último registo"

    // Filter bar.
    QFrame* Panel4;
    QCheckBox* cxtodas; // "Todas as datas"
    ui::DBDateEdit* cxDateEdit2; // "Da data"
    ui::DBDateEdit* cxDateEdit3; // "à data"
    QPushButton* cxButton5; // "ok"
    QSpinBox* cxnum_agenda; // "Nº Agendas"
    QLabel* lblFeriados; // the holidays of the period shown, by name

    // Toolbar.
    QFrame* Panel1;
    QPushButton* cxButton10; // refresh
    QPushButton* cxButton1; // go to date
    QPushButton* cxButton3; // new booking
    QPushButton* cxButton7; // bookings listing
    QPushButton* cxButton4; // patient card
    QPushButton* cxButton11; // "Feriados"
    QPushButton* cxButton9; // "Anulados"
    QPushButton* cxButton8; // hidden: the SMS provider's log page
    QPushButton* cxButton6; // hidden: booking-value chart

    // Go-to-date panel.
    QFrame* Panel3;
    ui::DBDateEdit* cxDateEdit1;
    QPushButton* cxButton2;

    // Cell pop-up menu.
    QMenu* PopupMenu1;
    QMenu* Vistaagenda1; // "Vista Agenda"
    QAction* Diria1;
    QAction* Semanal1;
    QAction* Mensal1;
    QAction* Anual1;
    QAction* InserirMarcacao1; // hidden, no action

    QPushButton* Button1; // hidden "Definições agenda"

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormDeactivate();
    void FormResize();
    void cxButton5Click(); // the date filter
    void Button1Click(); // the settings
    void Diria1Click();
    void Semanal1Click();
    void Mensal1Click();
    void Anual1Click();
    sched::CellStyle cxScheduler1StylesGetContentStyle(
        const QDateTime& start, const QDateTime& finish, const QString& resourceId);
    void cxButton3Click(); // new booking
    void cxScheduler1EventSelectionChanged(const QVariant& id); // opens the clicked booking
    void cxScheduler1KeyDown(int key);
    void cxButton10Clic(); // refresh
    void cxButton1Click();
    void cxButton2Click();
    void cxButton4Click();
    void cxButton7Click();
    void cxButton6Click();
    void cxButton9Click();
    void cxButton11Click();
    void cxButton8Click();
    void cxnum_agendaPropertiesChange();
    void cxtodasPropertiesChange();

    // The address of the SMS provider's log page for the account of the live settings.
    static QString smsLogAddress();
    // True while the shared bookings cursor holds the agenda's filtered period.
    bool filtered() const { return filtered_; }
    // Holiday queries run since the window was created (one per painted day per repaint).
    int holidayQueries() const { return holidayQueries_; }

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildUi();
    void loadProfessionals();
    void reopenBookings();
    bool isHoliday(const QDate& d);
    QColor holidayColour() const;
    void showHolidays();
    bool makePatientCurrent();
    void deleteSelectedBooking();
    void subWindowActivated(QMdiSubWindow* w);

    bool shown_ = false;
    bool filtered_ = false;
    bool active_ = false;
    int refreshes_ = 0;
    int holidayQueries_ = 0;
    // What one repaint has read from feriados, by day; emptied when the next repaint begins.
    QHash<QDate, bool> holidays_;
};

extern TFagenda* Fagenda;

} // namespace clinic
