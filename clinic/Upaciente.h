#pragma once

#include "db/Query.h"

#include <QDialog>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QUrl>
#include <functional>

class QFrame;
class QLabel;
class QMenu;
class QAction;
class QAbstractItemView;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace ui
{
class DBEdit;
class DBMemo;
class DBDateEdit;
class DBCheckBox;
class DBRadioGroup;
class DBImage;
class DBGrid;
} // namespace ui

namespace clinic
{

// Windows of other units that the card opens. Each unit sets its link when it is built; an empty
// link does nothing (the card's own checks still run).
struct PatientCardLinks {
    // The consultation dialog TFconsulta on a row appended to Fcrm.Qhistorico / on its current row.
    static std::function<void()> newConsultation;
    static std::function<void()> openConsultation;
    // Reports; true when the report was shown (the card then writes its access-log row).
    static std::function<bool()> personalDataReport;
    static std::function<bool()> clinicalHistoryReport;
    static std::function<void()> processSheet;
    // The consultations-by-pathology listing TFlistagem_lesao and the session packs TFsessoes.
    static std::function<void()> pathologyListing;
    static std::function<void()> sessionPacks;
    // The single-SMS dialog TFenvio_sms with its sender and recipient boxes filled.
    static std::function<void(const QString& remetente, const QString& para)> singleSms;
    // Hands a file to the desktop's default application (tests replace it).
    static std::function<bool(const QUrl&)> openUrl;
};

// The patient card: the current row of Fcrm.Qcrm with its photo, its consultations, bookings and
// attachments. The patient rules run in TFcrm's cursor events; the card's own rules are the
// access-log rows, the photo, the attachments (Qanexos) and its buttons.
class TFpaciente : public QDialog
{
    Q_OBJECT
public:
    explicit TFpaciente(QWidget* parent = nullptr);
    ~TFpaciente() override;

    // Own queries.
    db::Query* Qagenda_paciente;
    db::DataSource* Ds_agenda_paciente;
    db::Query* Qanexos;
    db::DataSource* Ds_anexo;
    db::Query* Qutilizador; // every user, for a consultation's professional
    db::DataSource* Ds_utilizador;
    db::Query* Qgeral;

    // Banner.
    QLabel* Image1;
    QToolButton* Image3; // first
    QToolButton* Image4; // prior
    QToolButton* Image5; // next
    QToolButton* Image6; // last
    QPushButton* cxButton17; // "LOGS"

    // Patient panel.
    ui::DBEdit* cxnum_paciente;
    ui::DBEdit* cxDBTextEdit1; // NOME
    ui::DBEdit* cxnum_processo;
    ui::DBEdit* cxmorada;
    ui::DBDateEdit* cxdata_registo;
    ui::DBEdit* cxcod_postal;
    ui::DBEdit* cxlocalidade;
    ui::DBDateEdit* cxdata_nascimento;
    ui::DBEdit* cxcontacto1;
    ui::DBEdit* cxcontacto2;
    ui::DBCheckBox* cxregra;
    QLabel* Label16; // age, written by the patient list's after-scroll rule
    ui::DBEdit* cxfamiliar;
    ui::DBEdit* cxcontacto_familiar;
    ui::DBEdit* cxemail;
    ui::DBCheckBox* cxreceber_newsletter;
    ui::DBRadioGroup* cxsexo;
    ui::DBEdit* cxprofissao;
    ui::DBEdit* cxcontribuinte;
    ui::DBEdit* cxnum_bi;
    ui::DBEdit* cxcartao_utente;
    ui::DBEdit* cxsubsistema;
    ui::DBEdit* cxnum_beneficiario;
    ui::DBEdit* cxencaminhado_por;
    ui::DBMemo* cxDBMemo1;
    ui::DBImage* cxDBImage1;
    QPushButton* cxButton9; // "Imagem"

    // Clinical history.
    QLabel* Label_historial;
    QToolButton* cxButton1; // new consultation
    QToolButton* cxButton10; // new booking
    QToolButton* cxButton13; // pathology listing (hidden)
    QToolButton* cxButton12; // process sheet (hidden)
    QToolButton* cxButton11; // open consultation (hidden)
    QToolButton* cxButton15; // session packs (hidden)
    QTabWidget* cxPageControl1;
    QWidget* cxTabSheet1; // "  Consultas  "
    QWidget* cxTabSheet2; // "  Agenda  "
    QWidget* cxTabSheet3; // "Anexos"
    ui::DBGrid* cxGrid1DBTableView1; // consultations
    QPushButton* Button1; // hidden "LOG Consulta Ficha Paciente"
    QMenu* PopupMenu1;
    QAction* DuplicarRegisto1;
    ui::DBGrid* cxGridDBTableView1; // bookings
    QPushButton* cxGridDBTableView2NewItemRow; // "inserir novo registo"
    ui::DBGrid* cxGridDBTableView2; // attachments
    QMenu* PopupMenu2;
    QAction* Inserir1;
    QAction* Editar1;
    QAction* Guardar1;
    QAction* Cancelar1;
    QAction* Eliminar1;

    // Bottom toolbar.
    QToolButton* cxButton2; // New
    QToolButton* cxButton3; // Edit
    QToolButton* cxButton5; // Save
    QToolButton* cxButton4; // Cancel
    QToolButton* cxButton6; // Delete
    QToolButton* cxButton7; // clinical-history report
    QToolButton* cxButton8; // patient search
    QToolButton* cxButton14; // SMS
    QToolButton* cxButton16; // personal-data report

    // Handlers.
    void FormShow();
    void FormActivate();
    bool FormClose(); // false: the card stays open
    void Button1Click(const QString& descricao); // the access-log row
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton5Click();
    void cxButton4Click();
    void cxButton6Click();
    void cxButton7Click();
    void cxButton8Click();
    void cxButton14Click();
    void cxButton16Click();
    void cxButton17Click();
    void cxButton9Click();
    void cxButton1Click();
    void cxButton10Click();
    void cxButton11Click();
    void cxButton12Click();
    void cxButton13Click();
    void cxButton15Click();
    void cxGrid1DBTableView1DblClick();
    void DuplicarRegisto1Click();
    void cxGridDBTableView1DblClick();
    // Attachments.
    void QanexosBeforeInsert();
    void QanexosAfterInsert();
    void QanexosBeforeEdit();
    void QanexosBeforeDelete();
    void QanexosBeforePost();
    void QanexosAfterPost();
    void cxGridDBTableView2CAMINHOPropertiesButtonClick();
    void cxGridDBTableView2ABRIRPropertiesButtonClick();
    void Inserir1Click();
    void Editar1Click();
    void Guardar1Click();
    void Cancelar1Click();
    void Eliminar1Click();

    // The SMS recipient: the first of the two contacts that begins with "9", else empty.
    static QString smsRecipient(const QString& contacto1, const QString& contacto2);
    // The stored name of an attachment: every "." of the file name becomes "_n.".
    static QString numberedFileName(const QString& path, qint64 n);
    // What follows the last path separator ('/' or '\').
    static QString fileNamePart(const QString& path);

protected:
    void showEvent(QShowEvent* e) override;
    void changeEvent(QEvent* e) override;
    void reject() override;

private:
    void buildUi();
    void connectHandlers();
    void activateQuietly();
    bool fromBookingDialog() const;
    bool historyAllowed() const;
    void navigate(void (db::Query::*move)());
    db::Query& crm() const;
    void focusAnexoColumn(const QString& field);
    // The copy made by the last save of an attachment until its row is written (and the file the
    // user had chosen): a save that fails after the copy leaves no stray file behind.
    QString pendingCopy_;
    QString pendingSource_;
};

extern TFpaciente* Fpaciente;

// Opens the card on Fcrm.Qcrm's current row, as it stands (browsing, editing or inserting): the
// card is created, shown modally and destroyed. Does nothing while a card exists.
void showPatientCard(QWidget* parent = nullptr);

} // namespace clinic
