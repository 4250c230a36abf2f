#pragma once

#include "db/Query.h"
#include "net/HttpSender.h"
#include "net/SmsGateway.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QVector>
#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class QTimer;
class QToolButton;

namespace ui
{
class DBCheckBox;
class DBDateEdit;
class DBEdit;
class DBMemo;
class DBNumberEdit;
class DBTimeEdit;
class RecordToolbar;
} // namespace ui

namespace clinic
{

// One row of the recipient list.
struct SmsRecipient {
    QString nome;
    QString telemovel;
    QString Localidade;
    int enviar = 1;
};

// One gateway request of a campaign run: its number list and how many numbers it carries.
struct SmsBatch {
    QString to;
    int numbers = 0;
};

class TFsms;

// The recipient grid's rows: the recipients held, more read from the listing as the grid scrolls.
class SmsRecipientModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit SmsRecipientModel(TFsms* owner);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    // The recipients held changed: added at the end (shown as new rows) or replaced.
    void follow(bool replaced);

private:
    TFsms* owner_;
    int rows_ = 0;
};

// SMS campaigns (rows of `sms`) and their sending: the campaign's own filter lists the patients
// with a mobile number, and a run sends the text to that list in batches of 25 rows.
class TFsms : public QWidget
{
    Q_OBJECT
public:
    explicit TFsms(QWidget* parent = nullptr);
    ~TFsms() override;

    db::Query* Qsms;
    db::DataSource* Ds_sms; // no editing until New or Edit
    db::Query* Qgeral; // the recipient listing, read on demand
    QVector<SmsRecipient> dxMemData; // the recipients of the last listing, as far as it is read
    SmsRecipientModel* ds_memdata;

    // The listing's patients read on until `wanted` more recipients are held, or until its end.
    void readRecipients(int wanted = db::Query::fetchBatch);
    bool moreRecipients() const; // the listing has patients not read yet

    QFrame* Panel2; // top band
    QLabel* Image3; // "Primeiro registo"
    QLabel* Image4; // "Registo anterior"
    QLabel* Image5; // "Registo seguinte"
    QLabel* Image6; // "Último registo"
    QLabel* Image8;

    QWidget* cxDBVerticalGrid1; // the campaign: "Dados Campanha" and "Filtro Dados"
    ui::DBNumberEdit* cxID; // "Nº Campanha", hidden
    ui::DBEdit* cxNOME_CAMPANHA;
    ui::DBMemo* cxTEXTO_SMS;
    ui::DBCheckBox* cxAGENDAR_SMS;
    ui::DBDateEdit* cxDATA_ENVIO;
    ui::DBTimeEdit* cxHORA_ENVIO;
    ui::DBEdit* cxDATAHORA_ENVIO; // "Data/Hora Envio", hidden
    ui::DBEdit* cxLOCALIDADE;
    QComboBox* cxSEXO; // "Masculino" = 1, "Feminino" = 2, empty = no filter
    ui::DBNumberEdit* cxDA_IDADE;
    ui::DBNumberEdit* cxA_IDADE;
    QPushButton* cxButton7; // send
    QPushButton* cxButton1; // list recipients
    QPushButton* cxButton8; // hidden: the public SMS page
    QTableView* cxGrid1; // the recipients

    QFrame* Panel5;
    ui::RecordToolbar* toolbar;
    QToolButton* cxButton2; // New
    QToolButton* cxButton3; // Edit
    QToolButton* cxButton5; // Save
    QToolButton* cxButton4; // Cancel
    QToolButton* cxButton6; // Delete

    net::HttpSender* WebBrowser1; // carries the requests
    QTimer* Timer1; // the pause between two batches
    int pauseMs = 2000;
    static constexpr int batchRows = 25;

    void FormActivate();
    void FormResize();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void cxButton1Click();
    void cxButton6Click();
    void cxButton7Click();
    void cxButton8Click();
    void QsmsBeforePost();

    // True from a send's start to its final message.
    bool running() const { return running_; }

    // The run's requests: a batch ends every 25 rows and at the last one; numbers are normalised
    // ("00351" before 9 digits), those under 9 characters skipped and a number equal to the one
    // before it (also across batches) sent once. A batch may hold no number at all.
    static QVector<SmsBatch> smsBatches(const QVector<SmsRecipient>& rows);

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildCampaignGrid();
    void setControlsEnabled(bool on);
    void sendNextBatch();
    void batchReplied(const net::HttpSender::Reply& reply);
    void pauseOver();
    void finishRun();
    int listed_ = 0; // rows of Qgeral already looked at for a recipient

    // What a run sends, copied when it starts.
    struct Run {
        net::SmsRequest request;
        QVector<SmsBatch> batches;
        int next = 0; // the next batch to send
        int sent = 0; // requests sent
        int failed = 0; // requests that failed
        int failedNumbers = 0;
        QString firstFailure;
    };
    Run run_;
    QElapsedTimer pause_; // since the last reply: the next batch waits until pauseMs have passed
    bool running_ = false;
    bool closePending_ = false;
};

extern TFsms* Fsms;

} // namespace clinic
