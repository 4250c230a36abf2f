#pragma once

#include "db/Query.h"
#include "ui/PictureButton.h"

#include <QColor>
#include <QDialog>

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace ui
{
class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBGrid;
class DBMemo;
class DBNumberEdit;
class DBTimeEdit;
class RecordToolbar;
class SideBar;
} // namespace ui

namespace clinic
{

// The settings window: staff users with their rights, passwords, shifts and mail accounts
// (page 0), the live settings row of the main window (page 1) and the booking specialties
// (page 2). Administrators open it from the side bar; the booking confirmation opens it on
// page 1 for whoever is booking.
class TFconfig : public QDialog
{
    Q_OBJECT
public:
    explicit TFconfig(QWidget* parent = nullptr);
    ~TFconfig() override;

    // Datasets.
    db::Query* Qutilizador; // every user, active or not
    db::DataSource* Ds_utilizador;
    db::Query* Qmail_utilizador; // the current user's mail accounts
    db::DataSource* Ds_mail_utilizador;
    db::Query* Qgeral; // the time-clock-code test
    db::Query* Qespecialidade;
    db::DataSource* Ds_especialidade;
    db::Query* Qgrupo; // patient groups
    db::DataSource* Ds_grupo;
    db::Query* Qlesao; // injuries
    db::DataSource* Ds_lesao;
    db::Query* Qgrupo_lesao; // injury groups
    db::DataSource* Ds_grupo_lesao;

    // Window.
    QLabel* Image1; // header picture
    ui::PictureButton* Image2; // "Primeiro registo"
    ui::PictureButton* Image3; // "Registo anterior"
    ui::PictureButton* Image4; // "Registo seguinte"
    ui::PictureButton* Image5; // "Último registo"
    ui::SideBar* Barra_menus; // tiles tagged 0 to 5: the page of that index
    QStackedWidget* cxPageControl1;

    // Page 0: users.
    ui::DBEdit* cxDBTextEdit1; // NOME
    ui::DBCheckBox* cxActivo;
    ui::DBEdit* cxContacto;
    ui::DBEdit* cxFuncao;
    QGroupBox* cxPermissoes;
    ui::DBCheckBox* cxInserir;
    ui::DBCheckBox* cxEditar;
    ui::DBCheckBox* cxEliminar;
    ui::DBCheckBox* cxAdministrador;
    ui::DBCheckBox* cxAgenda;
    ui::DBCheckBox* cxNewsletter;
    ui::DBCheckBox* cxSms;
    ui::DBCheckBox* cxHistorico;
    ui::DBGrid* cxGrid1DBTableView1; // mail accounts
    QMenu* Popmenu_mails;
    QAction* Inserir1;
    QAction* Editar1;
    QAction* Guardar1;
    QAction* Cancelar1;
    QAction* Eliminar1;
    // Shift editors by weekday (Monday first) and column (ENTRADA, SAIDA, ENTRADA2, SAIDA2).
    ui::DBTimeEdit* horario[7][4];
    QPushButton* cxButton_pass; // "Criar Password" / "Alterar Password"
    QPushButton* cxButton30; // "Limpar Password"
    QGroupBox* cxcriar_password;
    QLineEdit* cxpass;
    QLineEdit* cxpass1;
    QGroupBox* cxaltera_password;
    QLineEdit* cxold_pass;
    QLineEdit* cxnewpass;
    QLineEdit* cxnewpass1;
    ui::RecordToolbar* toolbarUtilizadores;
    QToolButton* cxButton2; // New
    QToolButton* cxButton3; // Edit
    QToolButton* cxButton5; // Save
    QToolButton* cxButton4; // Cancel
    QToolButton* cxButton6; // Delete

    // Page 1: the live settings row (Fpai->Qregisto through Fpai->Ds_config).
    ui::DBEdit* cxRemetente;
    ui::DBEdit* cxUserSms;
    ui::DBEdit* cxPassSms;
    ui::DBTimeEdit* cxAntecedencia;
    ui::DBComboBox* cxVistaAgenda;
    ui::DBComboBox* cxEscalaTempo;
    ui::DBTimeEdit* cxHoraInicio;
    ui::DBTimeEdit* cxHoraFim;
    ui::DBNumberEdit* cxNumMaxMarcacoes;
    ui::DBEdit* cxCorFeriado;
    QPushButton* cxCorFeriadoButton; // "..."
    QFrame* cxCorFeriadoAmostra; // the colour itself
    ui::DBEdit* cxPastaAnexos;
    ui::DBEdit* cxCaminhoReports;
    ui::DBNumberEdit* cxTempoEmail;
    ui::DBMemo* cxTextoRgpd;
    QToolButton* cxButton7; // Edit
    QToolButton* cxButton9; // Save
    QToolButton* cxButton8; // Cancel

    // Page 2: specialties.
    QLabel* LabelParametros;
    ui::DBGrid* cxGrid2DBTableView1;
    ui::RecordToolbar* toolbarEspecialidades;
    QToolButton* cxButton1; // New
    QToolButton* cxButton10; // Edit
    QToolButton* cxButton12; // Save
    QToolButton* cxButton11; // Cancel
    QToolButton* cxButton13; // Delete

    // Pages 3 to 5: patient groups, injuries, injury groups, each a grid typed into directly.
    ui::DBGrid* cxGridGrupos;
    ui::RecordToolbar* toolbarGrupos;
    ui::DBGrid* cxGridLesao;
    ui::RecordToolbar* toolbarLesao;
    ui::DBGrid* cxGridGrupoLesao;
    ui::RecordToolbar* toolbarGrupoLesao;

    // Grid columns.
    enum MailColumn { mailEmail = 1, mailUser, mailHost, mailPassword, mailSmtp, mailSsl };
    enum SpecialtyColumn { espDescricao = 1, espCor, espMulti, espTexto, espEnviaSms };

    // Handlers.
    void FormCreate();
    void FormClose();
    void Barra_menusItemClick(int tag);
    void Image2Click();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();
    void cxButton5Click();
    void cxButton6Click();
    void cxButton_passClick();
    void cxButton30Click();
    void Inserir1Click();
    void Editar1Click();
    void Guardar1Click();
    void Cancelar1Click();
    void Eliminar1Click();
    void cxButton7Click();
    void cxButton8Click();
    void cxButton9Click();
    void cxCorFeriadoButtonClick();
    void cxButton1Click();
    void cxButton10Click();
    void cxButton11Click();
    void cxButton12Click();
    void cxButton13Click();
    void corButtonClick(int row); // "..." of the specialty's "cor" cell
    void QutilizadorBeforeInsert();
    void QutilizadorAfterInsert();
    void QutilizadorBeforeEdit();
    void QutilizadorBeforeDelete();
    void QutilizadorBeforeScroll();
    void QutilizadorAfterScroll();
    void QutilizadorBeforePost();
    void QutilizadorAfterPost();
    // Inside the transaction that saves or deletes a user: the last active administrator stays.
    void keepAnAdministrator(db::Work& w, bool deleting);
    void Qmail_utilizadorBeforeInsert();
    void Qmail_utilizadorAfterInsert();
    void Qmail_utilizadorBeforePost();
    void Qmail_utilizadorAfterPost();
    void QespecialidadeBeforePost();
    void QgrupoBeforePost();
    void QgrupoAfterPost();
    void QlesaoBeforePost();
    void QlesaoAfterPost();
    void Qgrupo_lesaoBeforePost();
    void Qgrupo_lesaoAfterPost();

    // Opened by the booking confirmation for a user who is no administrator: the general page
    // alone, with no way to the users or the specialties.
    void generalPageOnly();
    bool onlyGeneralPage() const { return generalOnly_; }

protected:
    void done(int r) override;

private:
    QWidget* buildHeader();
    QWidget* buildUsersPage();
    QWidget* buildGeneralPage();
    QWidget* buildSpecialtiesPage();
    // A page of one lookup table: a grid of its description (and more columns) over the bar.
    QWidget* buildLookupPage(const char* name, const QString& caption, db::DataSource* ds, ui::DBGrid*& grid,
        ui::RecordToolbar*& bar, const QList<QPair<QString, QString>>& columns);
    // Before post of a lookup table: the key on insert, and the description it cannot do without.
    void lookupBeforePost(db::Query* q, const QString& refusal);
    void showPage(int index);
    // Colour dialog for a colour column of a row being edited (stored number as decimal text).
    void pickColour(db::Field& field);
    void showHolidayColour();

    QColor ColorDialog1 = Qt::black; // the colour dialog's colour, kept while the window is open
    QString passwordMessage_; // shown once the post that stores the new password succeeded
    QVariant accountOwner_; // the user whose account is being edited or inserted
    bool generalOnly_ = false;
};

extern TFconfig* Fconfig;

// The settings window on its general page, shown modally and destroyed (booking confirmation).
void openGeneralSettings();

} // namespace clinic
