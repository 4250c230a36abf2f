#pragma once

#include "db/Query.h"

#include <QIcon>
#include <QList>
#include <QTime>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QLabel;
class QFrame;
class QTimeEdit;
class QCloseEvent;
class QResizeEvent;

namespace ui
{
class DBGrid;
class VerticalGrid;
class DBTimeEdit;
} // namespace ui

namespace net
{
class HttpSender;
}

namespace clinic
{

// The patient list. It owns the shared cursors of the clinical windows (patients, their records,
// bookings, cancelled bookings) and the rules that run in their dataset events whichever window
// started the change.
class TFcrm : public QWidget
{
    Q_OBJECT
public:
    explicit TFcrm(QWidget* parent = nullptr);
    ~TFcrm() override;

    // Shared cursors.
    db::Query* Qcrm;
    db::DataSource* Ds_Crm;
    db::Query* Qhistorico;
    db::DataSource* Ds_historico;
    db::Query* Qagenda;
    db::DataSource* Ds_agenda;
    db::Query* Qagendamentos_anulados;
    db::DataSource* DS_agendamentos_anulados;
    db::Query* Qgrupo;
    db::DataSource* Ds_grupo;
    db::Query* Qgeral;
    db::Query* Qaux;

    // Hidden values other windows read.
    QTime cxTimeEdit1 = QTime(1, 0); // default length of a new booking
    QTime cxTimeEdit2 = QTime(0, 1); // margin of the booking overlap test
    QTime cxDBTimeEdit1() const; // ANTECEDENCIA_SMS of the live settings row
    net::HttpSender* WebBrowser1 = nullptr; // sends the booking-confirmation request

    // Handlers other windows run.
    void FormCreate();
    void cxGrid1DBTableView1DblClick(); // the current patient's card
    void cxButton1Click(); // the patient search dialog

    // Patient and consultation-record rules (Ucrm.cpp).
    void QcrmBeforeInsert();
    void QcrmBeforeEdit();
    void QcrmBeforeDelete();
    void QcrmBeforePost();
    void QcrmAfterPost();
    void QhistoricoBeforeInsert();
    void QhistoricoBeforeEdit();
    void QhistoricoBeforeDelete();
    void QhistoricoBeforePost();
    void QhistoricoAfterPost();

    // Booking rules (Ucrm_agenda.cpp).
    void QagendaBeforeInsert();
    void QagendaAfterInsert();
    void QagendaBeforeEdit();
    void QagendaBeforeDelete();
    void QagendaAfterDelete();
    void QagendaBeforePost();
    void QagendaBeforeWrite(db::Work& work);
    void QagendaAfterPost();
    void QagendaAfterScroll();
    // Cancels the booking being entered or changed: the patient list stays on its patient, not
    // on the booking's row the cursor lands on.
    void cancelBooking();
    void Qagendamentos_anuladosBeforePost();
    void connectAgendaEvents(); // attaches the booking rules to Qagenda and Qagendamentos_anulados

    // Other members are added by the window's own code below this line.
    // Booking rules (Ucrm_agenda.cpp): the cancelled bookings re-read themselves after a post.
    void Qagendamentos_anuladosAfterPost();

    // ---- The patient list and the patient rules (Ucrm.cpp).

    // Links to windows other units own; each unit sets its link when it is built, and an empty
    // link does nothing. The patient card TFpaciente: shown modally on Qcrm's current row and
    // destroyed. Qcrm has already been appended to (CardNew) or put into edit (CardEdit).
    enum CardMode { CardView = 0, CardNew = 1, CardEdit = 2 };
    static inline std::function<void(int mode)> openPatientCard;

    // Controls (objectName = component name).
    QFrame* Panel2 = nullptr; // top band
    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image7 = nullptr;
    QLabel* Image3 = nullptr; // first
    QLabel* Image4 = nullptr; // prior
    QLabel* Image5 = nullptr; // next
    QLabel* Image6 = nullptr; // last
    QFrame* Panel4 = nullptr; // search band
    QLineEdit* cxbd = nullptr;
    QPushButton* cxButton26 = nullptr; // "ok"
    QPushButton* cxButton27 = nullptr; // "limpar"
    ui::DBGrid* cxGrid1DBTableView1 = nullptr;
    QFrame* Pfiltro = nullptr;
    ui::VerticalGrid* cxVerticalGrid1 = nullptr;
    QPushButton* cxButton5 = nullptr; // apply the filter
    QPushButton* cxButton8 = nullptr; // clear the filter rows
    QFrame* Panel1 = nullptr; // bottom bar
    QPushButton* cxButton2 = nullptr; // new patient
    QPushButton* cxButton3 = nullptr; // edit patient
    QPushButton* cxButton6 = nullptr; // delete patient
    QPushButton* cxButton7 = nullptr; // reload the whole list
    QPushButton* cxButton1 = nullptr; // patient search dialog
    QPushButton* cxButton4 = nullptr; // show or hide the filter panel
    QPushButton* cxButton9 = nullptr; // export to Excel
    QPushButton* cxButton12 = nullptr; // time-clock viewer (never shown)
    QPushButton* Button1 = nullptr; // hidden "LOG Consulta"
    QPushButton* Button2 = nullptr; // hidden "LOG Cliente"
    ui::DBTimeEdit* cxDBTimeEdit1Edit = nullptr; // hidden, objectName "cxDBTimeEdit1"
    QList<QIcon> ilPics; // 24 x 24: picture 0 female, picture 1 male

    // Rows of the filter grid.
    int cxVerticalGridLocalidade = -1;
    int cxVerticalGridsexo = -1;
    int cxVerticalGrididade = -1;
    int cxVerticalGrid_da_idade = -1;
    int cxVerticalGrid_a_idade = -1;
    int cxVerticalGridProfissao = -1;
    int cxVerticalGridEMail = -1;
    int cxVerticalGrid1Assinou = -1;
    int cxVerticalGrid1Nao_Assinou = -1;

    // Handlers.
    void FormKeyDown(int key);
    void FormResize();
    void cxButton26Click(); // quick search
    void cxButton27Click(); // "limpar"
    void cxButton2Click(); // new patient
    void cxButton3Click(); // edit patient
    void cxButton6Click(); // delete patient
    void cxButton7Click(); // whole list
    void cxButton4Click(); // filter panel
    void cxButton5Click(); // apply the filter
    void cxButton8Click(); // clear the filter rows
    void cxButton9Click(); // export
    void cxButton12Click(); // time clock
    void cxGrid1DBTableView1KeyDown(int key);
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void QcrmAfterInsert();
    void QcrmAfterScroll();
    void QhistoricoAfterInsert();
    void Button1Click(); // builds the consultation change log
    void Button2Click(); // builds the patient change log

    // The responsible-user rule: the logged-in user's code when he sees only his own patients.
    static std::optional<int> responsibleRestriction();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct PendingLog {
        bool set = false;
        QVariant numCliente;
        QString text;
        QString origem;
    };
    void buildUi();
    db::SqlLines wholeListSql();
    void showList(const db::SqlLines& sql);
    void openCard(int mode);
    void writePendingLog(PendingLog& log);
    QString changeLog(db::Query& q, const QStringList& columns, bool consultation) const;
    PendingLog patientLog_;
    PendingLog recordLog_;
    QVariant insertedPatient_; // key of the patient the last insert wrote
};

extern TFcrm* Fcrm;

} // namespace clinic
