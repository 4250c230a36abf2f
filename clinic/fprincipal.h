#pragma once

#include "ui/PictureButton.h"

#include "db/Query.h"
#include "ui/Styles.h"

#include <QLabel>
#include <QMainWindow>
#include <QString>
#include <functional>

class QMdiArea;
class QTimer;
class QComboBox;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QFrame;
class QGroupBox;
class QScrollArea;
class QStatusBar;
class QDialog;

namespace ui
{
class SideBar;
}

namespace clinic
{

// Unit-level variables of the main window that the other windows share.
extern QString nome_utilizador;
extern int sincroniza_agenda;
extern int modo_remoto;

// Holds sincroniza_agenda at 0 for its scope and puts the earlier value back, also when an
// exception passes: the bookings cursor may move meanwhile without moving the patient list.
class AgendaFollowingHeld
{
public:
    AgendaFollowingHeld()
        : saved_(sincroniza_agenda)
    {
        sincroniza_agenda = 0;
    }
    ~AgendaFollowingHeld() { sincroniza_agenda = saved_; }
    AgendaFollowingHeld(const AgendaFollowingHeld&) = delete;
    AgendaFollowingHeld& operator=(const AgendaFollowingHeld&) = delete;

private:
    int saved_;
};

// How the main window reaches the windows that other units build: the menu items and the login's
// last step call these. A unit fills its hooks once, e.g. from a static initialiser in its .cpp
// (the program links every unit whole). An empty hook leaves its item doing nothing.
struct WindowHooks {
    // MDI children: create the window, store it in its global instance (Fcrm, Fagenda, ...) and
    // return it; the main window shows it with showChild(). Each window names itself after its
    // global (ui::markWindow) and clears that global in its destructor.
    std::function<QWidget*()> createCrm; // TFcrm: login, "Base de Dados"
    std::function<QWidget*()> createAgenda; // TFagenda: "Agenda"
    std::function<QWidget*()> createFiltro; // TFfiltro: "Filtro Dados"
    std::function<QWidget*()> createNewsletter; // TFnewsletter: "Newsletter"
    std::function<QWidget*()> createSms; // TFsms: "Sms"
    // Modal windows: create and return it (global set); the main window shows it through
    // ui::showModal and destroys it.
    std::function<QDialog*()> createSalaEspera; // TFsala_espera: "Sala Espera", "Ver Sala Espera"
    std::function<QDialog*()> createConfig; // TFconfig: "Configurações"
    // The patient list's handlers: its creation handler (run again by "Agenda") and its grid's
    // double-click, which opens the current patient's card ("Ficha Médica").
    std::function<void()> crmFormCreate;
    std::function<void()> crmOpenPatientCard;
};
WindowHooks& openWindowHooks();

using ui::PictureButton;

// The main window: the MDI frame, the one connection, the logged-in user and the live settings.
class TFpai : public QMainWindow
{
    Q_OBJECT
public:
    explicit TFpai(QWidget* parent = nullptr);
    ~TFpai() override;

    // Connection and transaction shared by every query of every window.
    db::Connection* IBODatabase1;
    db::Query* Qutilizador; // active users; after login its current row is the logged-in user
    db::DataSource* Ds_utilizador;
    db::Query* Qregisto; // the live settings row (config with the highest ID)
    db::DataSource* Ds_config; // does not start editing when a bound editor is typed into

    // Permission checks called from the before-insert / before-edit / before-delete events.
    void verifica_inserir();
    void verifica_editar();
    void verifica_eliminar();

    QMdiArea* mdiArea() const { return mdi_; }
    // Shows a window as an MDI child of the main window (again, if it already is one). A window
    // whose state is Qt::WindowMaximized before its first show opens maximised.
    void showChild(QWidget* w);
    // Destroys a window (with its MDI frame, when it has one).
    void destroyWindow(QWidget* w);

    // True once a login has succeeded; there is no log-out.
    bool loggedIn() const { return logado_; }

    // Status bar panels (the patient list writes the user and the date).
    QStatusBar* dxStatusBar1 = nullptr;
    QLabel* statusFirst = nullptr; // empty, as wide as the side bar
    QLabel* statusUser = nullptr;
    QLabel* statusDate = nullptr;

    // Side-bar menu and the divider beside it.
    ui::SideBar* Barra_menus = nullptr;
    QScrollArea* Barra_menusArea = nullptr; // scrolls the tiles on short screens
    QFrame* Panel2 = nullptr;

    // Login panel.
    QFrame* Panel1 = nullptr;
    QLabel* Image1 = nullptr; // banner with the OK button drawn on it
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* cxutilizador = nullptr; // active users by NOME; the choice moves Qutilizador
    QLineEdit* cxpassword = nullptr;
    QLabel* Label6 = nullptr;
    PictureButton* Image2 = nullptr; // lies over the drawn OK button
    QPushButton* Button1 = nullptr; // hidden; its click is the login
    PictureButton* Image6 = nullptr; // padlock: change password
    QCheckBox* cxremoto = nullptr; // hidden
    PictureButton* Image3 = nullptr; // credit link
    QLabel* Label4 = nullptr;

    // Waiting-room notice.
    QFrame* Panel4 = nullptr;
    QFrame* Panel5 = nullptr;
    QPushButton* cxButton1 = nullptr; // "X"
    QLabel* Label5 = nullptr;
    QPushButton* cxButton2 = nullptr; // "Ver Sala Espera"

    // Change-password panel.
    QFrame* Panel6 = nullptr;
    QFrame* Panel7 = nullptr;
    QPushButton* cxButton3 = nullptr; // "X"
    QGroupBox* cxaltera_password = nullptr;
    QLineEdit* cxold_pass = nullptr;
    QLineEdit* cxnewpass = nullptr;
    QLineEdit* cxnewpass1 = nullptr;
    QPushButton* cxButton4 = nullptr; // "Aplicar"
    QPushButton* cxButton5 = nullptr; // "Cancelar"

    QTimer* Timer1 = nullptr; // waiting-room poll, 60000 ms

    // Shared styles of the other windows' grids, schedulers and editors.
    const ui::Style& cxStyle1 = ui::cxStyle(1);
    const ui::Style& cxStyle2 = ui::cxStyle(2);
    const ui::Style& cxStyle3 = ui::cxStyle(3);
    const ui::Style& cxStyle4 = ui::cxStyle(4);
    const ui::Style& cxStyle5 = ui::cxStyle(5);
    const ui::Style& cxStyle6 = ui::cxStyle(6);
    const ui::Style& cxStyle7 = ui::cxStyle(7);
    const ui::Style& cxStyle8 = ui::cxStyle(8);
    const ui::Style& cxStyle9 = ui::cxStyle(9);
    const ui::Style& cxStyle10 = ui::cxStyle(10);
    const ui::Style& cxStyle11 = ui::cxStyle(11);
    const ui::Style& cxStyle12 = ui::cxStyle(12);
    const ui::Style& cxStyle13 = ui::cxStyle(13);
    const ui::Style& cxStyle14 = ui::cxStyle(14);
    const ui::Style& cxStyle15 = ui::cxStyle(15);
    const ui::Style& cxStyle16 = ui::cxStyle(16);
    const ui::Style& cxStyle17 = ui::cxStyle(17);
    const ui::Style& cxStyle18 = ui::cxStyle(18);
    const ui::Style& cxStyle19 = ui::cxStyle(19);
    const ui::GridStyleSheet& cxGridTableViewStyleSheet1 = ui::cxGridTableViewStyleSheet1();

    // Handlers.
    void FormCreate();
    void FormShow();
    void FormActivate();
    void FormResize();
    void FormClose(); // throws db::Abort when the user stays
    void Barra_menusItemClick(int tag);
    void Timer1Timer();
    void cxButton1Click();
    void cxButton2Click();
    void QregistoBeforePost();
    void Image3Click();
    void cxutilizadorKeyDown();
    void cxpasswordKeyDown();
    void Image2Click();
    void Button1Click();
    void Image6Click();
    void cxButton3Click();
    void cxButton4Click();
    void cxButton5Click();

Q_SIGNALS:
    // A window shown modally over this one (settings, waiting room) has closed: the sub-window
    // under it is active again, though the MDI area saw no change of sub-window.
    void modalClosed();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

    QMdiArea* mdi_ = nullptr;

private:
    void buildLoginPanel();
    void buildNoticePanel();
    void buildPasswordPanel();
    void buildSideBar();
    void fillUserList();
    void userChosen(int index);
    void clearAlert();
    void openModal(const std::function<QDialog*()>& create);
    void fitSideBar();
    // Tab (Shift+Tab when !next) out of the side bar: to the active window's first (last) control.
    bool tabIntoActiveWindow(bool next);
    bool logado_ = false;
    bool shown_ = false;
};

extern TFpai* Fpai;

} // namespace clinic
