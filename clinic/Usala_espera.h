#pragma once

#include "db/Query.h"
#include "ui/PrintPreview.h"

#include <QAbstractTableModel>
#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QPixmap>
#include <QVector>
#include <functional>

class QCheckBox;
class QLabel;
class QPrinter;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace ui
{
class DBDateEdit;
}
namespace charts
{
class BarChart;
}

namespace clinic
{

// One row of the day's list: a booking, with its patient's arrival when there is one.
struct WaitingRow {
    int RecId = 0;
    QTime Hora_Consulta; // start of the booking
    QTime Hora_Chegada; // latest check-in of the day; null while the patient has not come
    QTime Hora_saida; // the booking's HORA_FIM_CONSULTA; 00:00:00 when it has none
    QVariant Num_Paciente;
    QString Nome_Paciente;
    QTime Tempo_espera; // null = empty
    int cor = 0; // status 1-6
    QString chave; // Hora_Consulta and Num_Paciente, set on every post
    int consulta_concluida = 0;
    QDateTime data_hora_inicio; // the booking's start; only for patients who checked in
    QString medico;
    QString grupo;
    QVariant grupo_lesao; // the booking's treatment group; null when it has none
    QVariant alta; // the hidden "Alta" tick; never filled by the rebuild
};

// The in-memory list of the waiting-room view and the grid's model. Rows are only changed
// through append / post, which run `beforePost` first (it keeps the row key).
class WaitingList : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Cor,
        Hora_Consulta,
        Hora_Chegada,
        Hora_saida,
        Num_Paciente,
        Nome_Paciente,
        Tempo_espera,
        Medico,
        Grupo,
        Consultado,
        Alta,
        ColumnCount
    };

    explicit WaitingList(QObject* parent = nullptr);

    std::function<void(WaitingRow&)> beforePost;

    void clear(); // close and open again: empty, record numbers start over
    int append(WaitingRow row);
    void post(int index, WaitingRow row);
    int locate(const QString& chave) const; // case-insensitive; -1 when no row has that key
    int count() const { return int(rows_.size()); }
    const WaitingRow& at(int index) const { return rows_.at(index); }
    const QVector<WaitingRow>& rows() const { return rows_; }

    // The picture of a status (empty for 6 and unknown values) and its colour.
    static QPixmap statusPicture(int cor, int size = 14);
    static QColor statusColour(int cor);
    static QString displayText(const WaitingRow& row, int column);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

Q_SIGNALS:
    // The user ticked or unticked "Consultado" or "Alta"; the row already holds the new value.
    void checkChanged(int row, int column);

private:
    QVector<WaitingRow> rows_;
    int nextRecId_ = 1;
    // First row of each key (folded to lower case), rebuilt when a post changed a key.
    mutable QHash<QString, int> keys_;
    mutable bool keysDirty_ = false;
};

// The waiting-room view: the chosen day's bookings with the kiosk's check-ins, the consultation
// mark, the day counters, the print-out and the per-professional chart.
class TFsala_espera : public QDialog
{
    Q_OBJECT
public:
    explicit TFsala_espera(QWidget* parent = nullptr);
    ~TFsala_espera() override;

    db::Query* Qagenda; // the day's bookings
    db::Query* Qpacientes; // the day's arrivals with their bookings
    db::Query* Qpirolito; // entry and exit sums of the patients of the day
    db::Query* Qgeral; // counts, pack look-ups
    db::Query* Qxpto; // pack updates
    WaitingList* dxsala_espera;

    struct GraficoRow {
        QString Texto;
        int valor = 0;
    };
    QVector<GraficoRow> dxgrafico; // "Agendados", "Consultados"

    // Top band.
    QLabel* Image1; // banner
    QLabel* Image2; // logo
    QLabel* Label1; // "Gestão Sala Espera"
    QToolButton* Image3; // first row
    QToolButton* Image4; // previous row
    QToolButton* Image5; // next row
    QToolButton* Image6; // last row
    QCheckBox* cxtodos; // "Todos"
    QLabel* Label2; // "Data"
    ui::DBDateEdit* cxDateEdit1;
    // Left panel.
    QLabel* Image7;
    QLabel* Label3; // "Pacientes na Sala de Espera"
    charts::BarChart* cxGrid2; // the day counters
    // The list.
    QTableView* cxGrid1;
    // Bottom band.
    QPushButton* cxButton7; // refresh
    QPushButton* cxButton1; // per-professional chart
    QPushButton* cxButton2; // print
    QLabel* legendLabels[5];
    // Hidden: "Dados", "Gráfico", "sessões +", "sessões -", "Alta".
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button4;
    QPushButton* Button5;
    QTimer* Timer1; // 60 s refresh

    // Title of the print-out, set by the print button.
    QString reportTitle;

    // The clock the statuses and waiting times are measured with.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    void FormShow();
    void Timer1Timer();
    void cxDateEdit1PropertiesChange();
    void cxtodosPropertiesChange();
    void cxButton7Click();
    void cxButton1Click();
    void cxButton2Click();
    void cxGrid1DBTableView1ConsultadoPropertiesChange();
    void cxGrid1DBTableView1AltaPropertiesChange();
    void cxGrid1DBTableView1DblClick();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void Button1Click(); // rebuild of the list (and the counters)
    void Button2Click(); // the day counters
    void Button3Click(); // one used session more
    void Button4Click(); // one used session less
    bool openPacks(const QString& condition);
    void changeUsedSessions(const QVariant& packId, const QString& change);
    void Button5Click(); // discharge request
    void dxsala_esperaBeforePost(WaitingRow& row);

    // The list's current row (-1 when it is empty) and moving it.
    int currentRow() const;
    void setCurrentRow(int row);
    // The day shown.
    QDate chosenDate() const;

    // The print-out of the grid: A4 landscape with the window's margins, title and date.
    ui::GridPrint gridPrint() const;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void checkChanged(int row, int column);
    void queueRebuild();
    bool todos() const;
    bool shown_ = false;
    int inHandler_ = 0; // a check box's handler is running: rebuilds wait until it returns
    bool rebuildWaiting_ = false;
    bool rebuilding_ = false;
};

extern TFsala_espera* Fsala_espera;

} // namespace clinic
