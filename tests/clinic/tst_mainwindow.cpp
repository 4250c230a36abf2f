// The main window as a receptionist meets it: start-up on ini.ini, login, the change-password
// panel, the rights of the menu and of the data windows, and the waiting-room notice, each
// against a real database.

#include "DialogScript.h"
#include "FocusMark.h"
#include "ProgramMain.h"
#include "TestDb.h"
#include "fprincipal.h"
#include "ui/SideBar.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using testing::DialogScript;
using testing::TestDb;
using ui::BoxKind;

namespace
{

// The weak-password question is asked on login. It shows for a NULL password with an empty field,
// a password equal to the user's name, and an empty new password.
const QString weakQuestion = QStringLiteral("A sua Password é pouco segura, deseja alterar a Password!!");

// QVariant fields let a right be stored as NULL. By default insert, edit and delete are granted,
// and administration, newsletter and SMS are not.
struct Rights {
    QVariant inserir = 1, editar = 1, eliminar = 1, administrador = 0, newsletter = 0, sms = 0;
};

// A clean database, a working folder whose ini.ini names it, and a second connection for fixture
// rows and for reading back what the program wrote.
struct Clinic {
    // oldDir holds the working folder from before prepare(), restored on destruction; it stays
    // empty if prepare() never ran.
    QString dbPath, folder, oldDir;
    std::unique_ptr<db::Connection> conn;

    // Each call gets its own copy of the database and its own numbered folder. ini.ini is written
    // there naming the copy, and that folder becomes the current one, where the program looks for
    // ini.ini.
    void prepare()
    {
        static int n = 0;
        dbPath = TestDb::freshCopy();
        folder = TestDb::tempDir() + QStringLiteral("/main%1").arg(++n);
        QDir().mkpath(folder);
        TestDb::writeIni(folder, TestDb::location(dbPath));
        oldDir = QDir::currentPath();
        QDir::setCurrent(folder);
        conn = TestDb::connect(dbPath);
    }

    // The fixture connection is closed before the working folder is restored, and the folder is
    // restored only if prepare() had changed it.
    ~Clinic()
    {
        conn.reset();
        if (!oldDir.isEmpty())
            QDir::setCurrent(oldDir);
    }

    // The row is inserted with code 0, and the code returned is the table's largest one after the
    // insert. ALERTA always starts at 0.
    int addUser(const QString& name, const QVariant& password, const Rights& r = {}, int activo = 1)
    {
        conn->execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, activo, "
                                     "inserir_dados, editar_dados, eliminar_dados, administrador, ver_newsletter, "
                                     "ver_sms, alerta) values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
            { name, password, activo, r.inserir, r.editar, r.eliminar, r.administrador, r.newsletter, r.sms });
        return conn->scalar(QStringLiteral("select max(cod_utilizador) from utilizador")).toInt();
    }

    QVariant column(int cod, const QString& col)
    {
        // The column name is spliced into the SQL text, while the user's code is bound as a
        // parameter.
        return conn->scalar(QStringLiteral("select %1 from utilizador where cod_utilizador = ?").arg(col), { cod });
    }
};

// The program's main window as Project1 creates it.
std::unique_ptr<clinic::TFpai> start()
{
    auto w = std::make_unique<clinic::TFpai>();
    w->resize(1024, 768);
    w->show();
    QApplication::setActiveWindow(w.get());
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("main window not active");
    return w;
}

void chooseUser(clinic::TFpai& w, const QString& name)
{
    // QVERIFY here returns only from this helper. The failure is still recorded, so the test fails
    // even though it carries on.
    const int i = w.cxutilizador->findText(name);
    QVERIFY2(i >= 0, qPrintable(name));
    w.cxutilizador->setCurrentIndex(i);
}

void typePassword(QLineEdit* e, const QString& text)
{
    e->clear();
    QTest::keyClicks(e, text);
}

void clickOk(clinic::TFpai& w)
{
    // The OK control is clicked at a fixed point inside Image2 rather than at its centre.
    QTest::mouseClick(w.Image2, Qt::LeftButton, {}, QPoint(46, 20));
}

void logIn(clinic::TFpai& w, const QString& name, const QString& password)
{
    chooseUser(w, name);
    typePassword(w.cxpassword, password);
    clickOk(w);
}

// Stands in for a window that lives until the program ends: closing it only minimises it.
class KeptWindow : public QWidget
{
protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        ui::minimiseWindow(this);
    }
};

// Windows of the later units, stood in for by plain widgets named like them.
struct FakeWindows {
    // Each counter counts calls of one hook, so tests can tell a reused window from a recreated
    // one.
    int crmCreated = 0, agendaCreated = 0, crmFormCreates = 0, cards = 0, smsCreated = 0, newsletterCreated = 0,
        filtroCreated = 0;
    QStringList modals;
    // A value of -1 means the agenda hook never ran. Otherwise it holds sincroniza_agenda as it
    // was while the agenda was being created.
    int syncDuringAgenda = -1;

    // The patient list, the filter and the newsletter window are kept when closed, and all others
    // are plain widgets. Every window is marked with its name so ui::findWindow can find it.
    static QWidget* make(const char* name)
    {
        // The patient list, the filter and the newsletter window are kept when closed.
        const bool kept = QByteArrayList({ "Fcrm", "Ffiltro", "Fnewsletter" }).contains(name);
        QWidget* w = kept ? new KeptWindow : new QWidget;
        ui::markWindow(w, QString::fromLatin1(name));
        w->resize(300, 200);
        return w;
    }
    static QDialog* makeDialog(const char* name)
    {
        auto* d = new QDialog(clinic::Fpai);
        ui::markWindow(d, QString::fromLatin1(name));
        return d;
    }

    // Each lambda captures this, so the hooks must be cleared before the object dies, as the
    // destructor does. The waiting-room and settings dialogs are not counted.
    void install()
    {
        auto& h = clinic::openWindowHooks();
        h.createCrm = [this] {
            ++crmCreated;
            return make("Fcrm");
        };
        h.crmFormCreate = [this] { ++crmFormCreates; };
        h.crmOpenPatientCard = [this] { ++cards; };
        h.createAgenda = [this] {
            ++agendaCreated;
            syncDuringAgenda = clinic::sincroniza_agenda;
            return make("Fagenda");
        };
        h.createFiltro = [this] {
            ++filtroCreated;
            return make("Ffiltro");
        };
        h.createNewsletter = [this] {
            ++newsletterCreated;
            return make("Fnewsletter");
        };
        h.createSms = [this] {
            ++smsCreated;
            return make("Fsms");
        };
        h.createSalaEspera = [] { return makeDialog("Fsala_espera"); };
        h.createConfig = [] { return makeDialog("Fconfig"); };
    }
    // Resetting the hooks stops later code from calling lambdas that hold this dead object.
    ~FakeWindows() { clinic::openWindowHooks() = clinic::WindowHooks {}; }
};

QToolButton* menuItem(clinic::TFpai& w, int tag)
{
    return w.Barra_menus->itemByTag(tag);
}

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Tests close the main window and modal dialogs, and the application must not quit when the
    // last of them closes.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // The units linked in here fill the hooks at start-up; each test decides which windows exist.
    void init() { clinic::openWindowHooks() = clinic::WindowHooks {}; }
    void cleanup() { clinic::openWindowHooks() = clinic::WindowHooks {}; }

    // There are two settings rows, 3 then 7, and the one with the higher ID must win. The inactive
    // user must not be offered.
    void startUpShowsOnlyTheLogin()
    {
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Ana"), QStringLiteral("1"));
        c.addUser(QStringLiteral("Inactivo"), QStringLiteral("1"), {}, 0);
        c.addUser(QStringLiteral("Bruno"), QStringLiteral("2"));
        c.conn->execute(QStringLiteral("insert into config (id, num_max_marcacoes) values (0, 3)"));
        c.conn->execute(QStringLiteral("insert into config (id, num_max_marcacoes) values (0, 7)"));
        DialogScript boxes;
        auto w = start();

        QCOMPARE(clinic::Fpai, w.get());
        QCOMPARE(w->windowTitle(), QStringLiteral("Tavomera"));
        QVERIFY(w->Panel1->isVisible());
        QVERIFY(!w->Barra_menus->isVisible());
        QVERIFY(!w->Panel4->isVisible());
        QVERIFY(!w->Panel6->isVisible());
        QVERIFY(w->dxStatusBar1->isVisible());
        QCOMPARE(w->statusUser->text(), QStringLiteral("Utilizador:"));
        QCOMPARE(w->statusDate->text(), QStringLiteral("Data:"));
        // The password field starts pre-filled with "625", hidden by password echo.
        QCOMPARE(w->cxpassword->text(), QStringLiteral("625"));
        QCOMPARE(w->cxpassword->echoMode(), QLineEdit::Password);
        QVERIFY(!w->Button1->isVisible());
        QVERIFY(!w->cxremoto->isVisible());
        // Active users only, in code order, the first one chosen and current.
        QStringList names;
        for (int i = 0; i < w->cxutilizador->count(); ++i)
            names << w->cxutilizador->itemText(i);
        QCOMPARE(names, QStringList({ QStringLiteral("Ana"), QStringLiteral("Bruno") }));
        QCOMPARE(w->cxutilizador->currentText(), QStringLiteral("Ana"));
        // The user query follows the chosen name, and choosing another name moves its current row
        // to match.
        QCOMPARE(w->Qutilizador->field(QStringLiteral("NOME")).asString(), QStringLiteral("Ana"));
        // Choosing a name moves the list's current row.
        chooseUser(*w, QStringLiteral("Bruno"));
        QCOMPARE(w->Qutilizador->field(QStringLiteral("NOME")).asString(), QStringLiteral("Bruno"));
        // Showing opened the live settings: the row with the highest ID first.
        QVERIFY(w->Qregisto->active());
        QCOMPARE(w->Qregisto->field(QStringLiteral("NUM_MAX_MARCACOES")).asInteger(), 7);
        QVERIFY(w->Timer1->isActive());
        // The waiting-room poll runs once a minute; tests call its handler directly instead of
        // waiting for it.
        QCOMPARE(w->Timer1->interval(), 60000);
        // The tiles, top to bottom, by tag.
        QList<int> tags;
        for (int i = 0; i < w->Barra_menus->count(); ++i)
            tags << w->Barra_menus->tag(i);
        // Tags 3 and 4 have no tile, and the tiles' order is not the tags' numeric order.
        QCOMPARE(tags, QList<int>({ 1, 2, 6, 8, 10, 9, 7, 5 }));
        QVERIFY(boxes.shown().isEmpty());
    }

    void login_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("preFilled"); // leave the field as the program fills it
        QTest::addColumn<int>("question"); // -1 none, 0 asked and answered No, 1 answered Yes
        QTest::addColumn<bool>("refused");
        QTest::addColumn<bool>("loggedIn");

        QTest::newRow("right password") << QVariant(QStringLiteral("Segredo1")) << "Segredo1" << false << -1 << false
                                        << true;
        QTest::newRow("pre-filled 625") << QVariant(QStringLiteral("625")) << "" << true << -1 << false << true;
        QTest::newRow("wrong password") << QVariant(QStringLiteral("Segredo1")) << "Outra" << false << -1 << true
                                        << false;
        QTest::newRow("case differs") << QVariant(QStringLiteral("Segredo1")) << "segredo1" << false << -1 << true
                                      << false;
        QTest::newRow("no trimming") << QVariant(QStringLiteral("Segredo1")) << "Segredo1 " << false << -1 << true
                                     << false;
        // A NULL stored password is matched by an empty field, and the weak-password question
        // follows; answering No completes the login.
        QTest::newRow("NULL password, empty field, No") << QVariant() << "" << false << 0 << false << true;
        // The pre-filled "625" does not match a NULL stored password, so the login is refused.
        QTest::newRow("NULL password, 625 typed") << QVariant() << "625" << true << -1 << true << false;
        QTest::newRow("name as password, No")
            << QVariant(QStringLiteral("Carla Dias")) << "Carla Dias" << false << 0 << false << true;
        // Answering Yes to the question stops the login and opens the change-password panel
        // instead.
        QTest::newRow("name as password, Yes")
            << QVariant(QStringLiteral("Carla Dias")) << "Carla Dias" << false << 1 << false << false;
    }

    void login()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, typed);
        QFETCH(bool, preFilled);
        QFETCH(int, question);
        QFETCH(bool, refused);
        QFETCH(bool, loggedIn);

        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Ana"), QStringLiteral("Ana123"));
        c.addUser(QStringLiteral("Carla Dias"), stored);
        FakeWindows fakes;
        // Hooks are installed so the patient list that a completed login creates can be counted.
        fakes.install();
        DialogScript boxes;
        auto w = start();
        // Expectations queue in the order the boxes come: a refusal first, then the question.
        if (refused)
            boxes.expect(BoxKind::Warning, QStringLiteral("Password incorrecta."));
        if (question >= 0)
            boxes.expect(BoxKind::Information, weakQuestion, question == 1);

        chooseUser(*w, QStringLiteral("Carla Dias"));
        if (!preFilled)
            typePassword(w->cxpassword, typed);
        clickOk(*w);

        QVERIFY(boxes.allAnswered());
        QCOMPARE(w->loggedIn(), loggedIn);
        QCOMPARE(w->Panel1->isVisible(), !loggedIn);
        QCOMPARE(w->Barra_menus->isVisible(), loggedIn);
        QVERIFY(w->dxStatusBar1->isVisible());
        // nome_utilizador is set only by a completed login and stays empty after a refusal or a
        // Yes.
        QCOMPARE(clinic::nome_utilizador, loggedIn ? QStringLiteral("Carla Dias") : QString());
        // The last step of the login creates and shows the patient list.
        QCOMPARE(fakes.crmCreated, loggedIn ? 1 : 0);
        if (loggedIn) {
            QWidget* crm = ui::findWindow(QStringLiteral("Fcrm"));
            QVERIFY(crm && crm->isVisible());
            QCOMPARE(w->mdiArea()->subWindowList().size(), 1);
        }
        if (refused)
            QCOMPARE(QApplication::focusWidget(), w->cxpassword);
        // Answering Yes to the question opens the change-password panel over the login.
        QCOMPARE(w->Panel6->isVisible(), question == 1);
    }

    // Return on the user list moves the focus to the password field. Return and the keypad's Enter
    // there both act as OK.
    void enterKeys()
    {
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Ana"), QStringLiteral("x1"));
        DialogScript boxes;
        auto w = start();
        w->cxutilizador->setFocus();
        QTest::keyClick(w->cxutilizador, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), w->cxpassword);
        // Enter in the password field is the OK button.
        typePassword(w->cxpassword, QStringLiteral("x2"));
        boxes.expect(BoxKind::Warning, QStringLiteral("Password incorrecta."));
        QTest::keyClick(w->cxpassword, Qt::Key_Return);
        QVERIFY(boxes.allAnswered());
        typePassword(w->cxpassword, QStringLiteral("x1"));
        QTest::keyClick(w->cxpassword, Qt::Key_Enter);
        QVERIFY(w->loggedIn());
    }

    // A refusal's box takes the activation from the main window while it is shown; once the
    // window is active again, the focus is where the refusal put it, not on the user list, so
    // the user types the password again at once.
    void refusalFocusOutlivesTheBox_data()
    {
        QTest::addColumn<bool>("changePassword");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("focus");
        QTest::newRow("wrong password, Enter") << false << "Password incorrecta."
                                               << "cxpassword";
        QTest::newRow("wrong old password") << true << "Password errada!!"
                                            << "cxold_pass";
    }
    void refusalFocusOutlivesTheBox()
    {
        QFETCH(bool, changePassword);
        QFETCH(QString, refusal);
        QFETCH(QString, focus);
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Ana"), QStringLiteral("x1"));
        DialogScript boxes;
        auto w = start();
        QWidget box; // the box's own window
        boxes.expect(BoxKind::Warning, refusal).whileShown([&] {
            box.show();
            QApplication::setActiveWindow(&box);
            QVERIFY(QTest::qWaitForWindowActive(&box));
        });
        if (changePassword) {
            // Image6 opens the change-password panel, where cxButton4 confirms the change.
            QTest::mouseClick(w->Image6, Qt::LeftButton);
            typePassword(w->cxold_pass, QStringLiteral("x2"));
            QTest::mouseClick(w->cxButton4, Qt::LeftButton);
        } else {
            typePassword(w->cxpassword, QStringLiteral("x2"));
            QTest::keyClick(w->cxpassword, Qt::Key_Return);
        }
        QVERIFY(boxes.allAnswered());
        box.hide();
        QApplication::setActiveWindow(w.get());
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
    }

    void remoteModeFollowsTheHiddenBox_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::newRow("unchecked") << false;
        QTest::newRow("checked") << true;
    }

    // modo_remoto is first set to the opposite of the box, so the check proves the login wrote it:
    // 1 when the hidden box is checked, 0 when it is not.
    void remoteModeFollowsTheHiddenBox()
    {
        QFETCH(bool, checked);
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Ana"), QStringLiteral("x1"));
        DialogScript boxes;
        auto w = start();
        clinic::modo_remoto = checked ? 0 : 1;
        w->cxremoto->setChecked(checked);
        logIn(*w, QStringLiteral("Ana"), QStringLiteral("x1"));
        QVERIFY(w->loggedIn());
        QCOMPARE(clinic::modo_remoto, checked ? 1 : 0);
    }

    // The old password is compared case-sensitively. A mismatched confirmation puts the focus on
    // the new-password field, and an empty new password is accepted.
    void changePassword_data()
    {
        QTest::addColumn<QString>("oldPass");
        QTest::addColumn<QString>("newPass");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("focus");

        QTest::newRow("wrong old") << "errada"
                                   << "Nova9"
                                   << "Nova9"
                                   << "Password errada!!"
                                   << "cxold_pass";
        // The old password is stored as "velha7", so "VELHA7" must be refused.
        QTest::newRow("old differs in case") << "VELHA7"
                                             << "Nova9"
                                             << "Nova9"
                                             << "Password errada!!"
                                             << "cxold_pass";
        QTest::newRow("confirmation differs") << "velha7"
                                              << "Nova9"
                                              << "Nova8"
                                              << "Nova Password diferente da Confirmação da Password!!"
                                              << "cxnewpass";
        QTest::newRow("changed") << "velha7"
                                 << "Nova9"
                                 << "Nova9"
                                 << ""
                                 << "";
        QTest::newRow("changed to empty") << "velha7"
                                          << ""
                                          << ""
                                          << ""
                                          << "";
    }

    // A user without any editing right changes his own password from the login panel.
    void changePassword()
    {
        QFETCH(QString, oldPass);
        QFETCH(QString, newPass);
        QFETCH(QString, confirm);
        QFETCH(QString, refusal);
        QFETCH(QString, focus);

        Clinic c;
        c.prepare();
        Rights none;
        // With no insert, edit or delete right, the user can still change his own password.
        none.inserir = none.editar = none.eliminar = 0;
        const int cod = c.addUser(QStringLiteral("Dora"), QStringLiteral("velha7"), none);
        DialogScript boxes;
        auto w = start();

        QTest::mouseClick(w->Image6, Qt::LeftButton);
        QVERIFY(w->Panel6->isVisible());
        QVERIFY(w->cxold_pass->text().isEmpty());
        typePassword(w->cxold_pass, oldPass);
        typePassword(w->cxnewpass, newPass);
        typePassword(w->cxnewpass1, confirm);
        if (refusal.isEmpty())
            boxes.expect(BoxKind::Confirmation, QStringLiteral("Password alterada com sucesso!!"));
        else
            boxes.expect(BoxKind::Warning, refusal);
        QTest::mouseClick(w->cxButton4, Qt::LeftButton);
        QVERIFY(boxes.allAnswered());

        if (!refusal.isEmpty()) {
            // On a refusal the stored password is untouched and the panel stays open with the
            // focus as given.
            QCOMPARE(c.column(cod, QStringLiteral("password_utilizador")).toString(), QStringLiteral("velha7"));
            QVERIFY(w->Panel6->isVisible());
            QCOMPARE(QApplication::focusWidget()->objectName(), focus);
            return;
        }
        QCOMPARE(c.column(cod, QStringLiteral("password_utilizador")).toString(), newPass);
        QVERIFY(!w->Panel6->isVisible());
        // After a successful write the user query is back in Browse state, not left editing.
        QCOMPARE(w->Qutilizador->state(), db::Query::Browse);
        // The old password no longer opens; the new one does (an empty one after the question).
        boxes.expect(BoxKind::Warning, QStringLiteral("Password incorrecta."));
        logIn(*w, QStringLiteral("Dora"), QStringLiteral("velha7"));
        if (newPass.isEmpty())
            boxes.expect(BoxKind::Information, weakQuestion, false);
        logIn(*w, QStringLiteral("Dora"), newPass);
        QVERIFY(boxes.allAnswered());
        QVERIFY(w->loggedIn());
    }

    // The database refuses the new password: its own message, no success, nothing half-stored.
    void changePasswordFailedWrite()
    {
        Clinic c;
        c.prepare();
        const int cod = c.addUser(QStringLiteral("Dora"), QStringLiteral("velha7"));
        c.conn->execute(QStringLiteral("alter table utilizador add constraint ck_teste_password "
                                       "check (password_utilizador <> 'proibida')"));
        DialogScript boxes;
        boxes.setLenient(true);
        auto w = start();
        w->Image6Click();
        typePassword(w->cxold_pass, QStringLiteral("velha7"));
        typePassword(w->cxnewpass, QStringLiteral("proibida"));
        typePassword(w->cxnewpass1, QStringLiteral("proibida"));
        QTest::mouseClick(w->cxButton4, Qt::LeftButton);

        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().kind, BoxKind::Error);
        // The error box shows the database's own message, which names the constraint, in any
        // letter case.
        QVERIFY2(boxes.shown().first().text.contains(QStringLiteral("CK_TESTE_PASSWORD"), Qt::CaseInsensitive),
            qPrintable(boxes.shown().first().text));
        QCOMPARE(c.column(cod, QStringLiteral("password_utilizador")).toString(), QStringLiteral("velha7"));
        QVERIFY(w->Panel6->isVisible());
        // The failed edit is cancelled, so the query is back in Browse state.
        QCOMPARE(w->Qutilizador->state(), db::Query::Browse);
        // The login still checks what the database holds.
        boxes.clear();
        boxes.setLenient(false);
        boxes.expect(BoxKind::Warning, QStringLiteral("Password incorrecta."));
        logIn(*w, QStringLiteral("Dora"), QStringLiteral("proibida"));
        logIn(*w, QStringLiteral("Dora"), QStringLiteral("velha7"));
        QVERIFY(boxes.allAnswered());
        QVERIFY(w->loggedIn());
    }

    void passwordPanelCloses_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("Cancelar") << "cxButton5";
        QTest::newRow("X") << "cxButton3";
    }

    // Both Cancel and the X close the panel without writing, and reopening the panel starts with
    // all three fields empty.
    void passwordPanelCloses()
    {
        QFETCH(QString, button);
        Clinic c;
        c.prepare();
        const int cod = c.addUser(QStringLiteral("Dora"), QStringLiteral("velha7"));
        DialogScript boxes;
        auto w = start();
        w->Image6Click();
        typePassword(w->cxold_pass, QStringLiteral("velha7"));
        typePassword(w->cxnewpass, QStringLiteral("n"));
        typePassword(w->cxnewpass1, QStringLiteral("n"));
        QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(!w->Panel6->isVisible());
        QCOMPARE(c.column(cod, QStringLiteral("password_utilizador")).toString(), QStringLiteral("velha7"));
        // Opened again, it starts empty.
        w->Image6Click();
        QVERIFY(w->cxold_pass->text().isEmpty() && w->cxnewpass->text().isEmpty() && w->cxnewpass1->text().isEmpty());
    }

    // Only 0 and NULL refuse a data right. Any other value, 2 and -1 included, grants it.
    void permissionChecks_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("refusal"); // empty: passes

        const QString ins = QStringLiteral("Não tem permissões para inserir dados!");
        const QString edi = QStringLiteral("Não tem permissões para editar dados!");
        const QString eli = QStringLiteral("Não tem permissões para eliminar dados!");
        QTest::newRow("inserir 0") << "inserir_dados" << QVariant(0) << ins;
        QTest::newRow("inserir NULL") << "inserir_dados" << QVariant() << ins;
        QTest::newRow("inserir 2") << "inserir_dados" << QVariant(2) << "";
        QTest::newRow("editar 0") << "editar_dados" << QVariant(0) << edi;
        QTest::newRow("editar NULL") << "editar_dados" << QVariant() << edi;
        QTest::newRow("editar -1") << "editar_dados" << QVariant(-1) << "";
        QTest::newRow("eliminar 0") << "eliminar_dados" << QVariant(0) << eli;
        QTest::newRow("eliminar NULL") << "eliminar_dados" << QVariant() << eli;
        QTest::newRow("eliminar 1") << "eliminar_dados" << QVariant(1) << "";
    }

    void permissionChecks()
    {
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, refusal);
        Clinic c;
        c.prepare();
        const int cod = c.addUser(QStringLiteral("Eva"), QStringLiteral("e1"));
        c.conn->execute(
            QStringLiteral("update utilizador set %1 = ? where cod_utilizador = ?").arg(column), { value, cod });
        DialogScript boxes;
        auto w = start();
        logIn(*w, QStringLiteral("Eva"), QStringLiteral("e1"));
        QVERIFY(w->loggedIn());

        // The right under test is checked by its own verifier; the other two are checked after it.
        auto check = [&] {
            if (column == QStringLiteral("inserir_dados"))
                w->verifica_inserir();
            else if (column == QStringLiteral("editar_dados"))
                w->verifica_editar();
            else
                w->verifica_eliminar();
        };
        if (refusal.isEmpty()) {
            check(); // returns, no box
        } else {
            boxes.expect(BoxKind::Warning, refusal);
            // A refusal shows its warning and then throws db::Abort, which stops the caller's
            // action.
            QVERIFY_THROWS_EXCEPTION(db::Abort, check());
        }
        QVERIFY(boxes.allAnswered());
        // The other two rights stay granted.
        if (column != QStringLiteral("inserir_dados"))
            w->verifica_inserir();
        if (column != QStringLiteral("eliminar_dados"))
            w->verifica_eliminar();
    }

    // For newsletter and administration, only 1 grants access: 0, NULL and 2 all refuse, unlike
    // the data rights.
    void menuRights_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("refusal"); // empty: the window opens

        const QString nw = QStringLiteral("Não tem permissões para aceder ao menu Newsletter!!");
        const QString sms = QStringLiteral("Não tem permissões para aceder ao menu SMS!!");
        const QString cfg = QStringLiteral("Não tem permissões para aceder ao menu Configurações!!");
        QTest::newRow("newsletter 0") << 9 << "ver_newsletter" << QVariant(0) << nw;
        QTest::newRow("newsletter NULL") << 9 << "ver_newsletter" << QVariant() << nw;
        QTest::newRow("newsletter 2") << 9 << "ver_newsletter" << QVariant(2) << nw;
        QTest::newRow("newsletter 1") << 9 << "ver_newsletter" << QVariant(1) << "";
        QTest::newRow("sms 0") << 7 << "ver_sms" << QVariant(0) << sms;
        QTest::newRow("sms 1") << 7 << "ver_sms" << QVariant(1) << "";
        QTest::newRow("configurações 0") << 5 << "administrador" << QVariant(0) << cfg;
        QTest::newRow("configurações 2") << 5 << "administrador" << QVariant(2) << cfg;
        QTest::newRow("configurações 1") << 5 << "administrador" << QVariant(1) << "";
    }

    void menuRights()
    {
        QFETCH(int, tag);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(QString, refusal);
        Clinic c;
        c.prepare();
        const int cod = c.addUser(QStringLiteral("Rui"), QStringLiteral("r1"));
        c.conn->execute(
            QStringLiteral("update utilizador set %1 = ? where cod_utilizador = ?").arg(column), { value, cod });
        FakeWindows fakes;
        fakes.install();
        DialogScript boxes;
        testing::ModalQueue modals;
        auto w = start();
        logIn(*w, QStringLiteral("Rui"), QStringLiteral("r1"));
        QVERIFY(w->loggedIn());

        const QString name = tag == 9 ? QStringLiteral("Fnewsletter")
            : tag == 7                ? QStringLiteral("Fsms")
                                      : QStringLiteral("Fconfig");
        if (!refusal.isEmpty())
            boxes.expect(BoxKind::Warning, refusal);
        else if (tag == 5)
            modals.push([](QDialog&) { return int(QDialog::Accepted); });
        QTest::mouseClick(menuItem(*w, tag), Qt::LeftButton);
        QVERIFY(boxes.allAnswered());
        // The settings window must have been shown modally, only when granted, and destroyed after
        // it closes.
        if (tag == 5) {
            QCOMPARE(modals.shownNames(), refusal.isEmpty() ? QStringList({ name }) : QStringList());
            QVERIFY(!ui::findWindow(name)); // destroyed once closed
        } else {
            // The SMS and newsletter windows exist afterwards only when the right was granted.
            QCOMPARE(ui::findWindow(name) != nullptr, refusal.isEmpty());
        }
    }

    // A user with SMS and without newsletter: the SMS window opens, the newsletter item refuses.
    void smsWithoutNewsletter()
    {
        Clinic c;
        c.prepare();
        Rights r;
        r.sms = 1;
        r.newsletter = 0;
        c.addUser(QStringLiteral("Rui"), QStringLiteral("r1"), r);
        FakeWindows fakes;
        fakes.install();
        DialogScript boxes;
        auto w = start();
        logIn(*w, QStringLiteral("Rui"), QStringLiteral("r1"));
        QTest::mouseClick(menuItem(*w, 7), Qt::LeftButton);
        QVERIFY(ui::findWindow(QStringLiteral("Fsms")));
        boxes.expect(BoxKind::Warning, QStringLiteral("Não tem permissões para aceder ao menu Newsletter!!"));
        QTest::mouseClick(menuItem(*w, 9), Qt::LeftButton);
        QVERIFY(boxes.allAnswered());
        // A refusal happens before the newsletter hook would run, so nothing is created.
        QCOMPARE(fakes.newsletterCreated, 0);
    }

    void windowsReusedOrRecreated()
    {
        Clinic c;
        c.prepare();
        Rights r;
        r.sms = 1;
        r.newsletter = 1;
        c.addUser(QStringLiteral("Rui"), QStringLiteral("r1"), r);
        FakeWindows fakes;
        fakes.install();
        DialogScript boxes;
        testing::ModalQueue modals;
        auto w = start();
        logIn(*w, QStringLiteral("Rui"), QStringLiteral("r1"));
        QCOMPARE(fakes.crmCreated, 1);

        // "Base de Dados": the patient list created at login is shown again, not made anew.
        QPointer<QWidget> crm = ui::findWindow(QStringLiteral("Fcrm"));
        // Activating the previous sub-window leaves the patient list's sub-window as it may be
        // before the menu click re-activates it.
        w->mdiArea()->activatePreviousSubWindow();
        // Tag 1 shows the patient list created at login again, without calling the creation hook a
        // second time.
        QTest::mouseClick(menuItem(*w, 1), Qt::LeftButton);
        QCOMPARE(fakes.crmCreated, 1);
        QCOMPARE(w->mdiArea()->activeSubWindow()->widget(), crm.data());

        // "Agenda" twice: a fresh window each time, the old one destroyed; the patient list's
        // creation handler runs first and following the bookings is off while it is built.
        QTest::mouseClick(menuItem(*w, 6), Qt::LeftButton);
        QPointer<QWidget> agenda1 = ui::findWindow(QStringLiteral("Fagenda"));
        QVERIFY(agenda1 && agenda1->isVisible());
        // sincroniza_agenda reads 0 while the agenda is being built and is back to 1 once it is
        // done.
        QCOMPARE(fakes.syncDuringAgenda, 0);
        QCOMPARE(clinic::sincroniza_agenda, 1);
        QCOMPARE(fakes.crmFormCreates, 1);
        QTest::mouseClick(menuItem(*w, 6), Qt::LeftButton);
        // Pending events are processed before checking, so the first agenda's destruction has
        // taken effect.
        QCoreApplication::processEvents();
        QPointer<QWidget> agenda2 = ui::findWindow(QStringLiteral("Fagenda"));
        QVERIFY(!agenda1);
        QVERIFY(agenda2 && agenda2->isVisible());
        QCOMPARE(fakes.agendaCreated, 2);
        QCOMPARE(fakes.crmFormCreates, 2);

        // "Filtro Dados" and "Newsletter" twice: the same window.
        QTest::mouseClick(menuItem(*w, 10), Qt::LeftButton);
        // The filter and the newsletter are created once and reused on the second click.
        QPointer<QWidget> filtro = ui::findWindow(QStringLiteral("Ffiltro"));
        QTest::mouseClick(menuItem(*w, 10), Qt::LeftButton);
        QCOMPARE(fakes.filtroCreated, 1);
        QCOMPARE(ui::findWindow(QStringLiteral("Ffiltro")), filtro.data());
        QTest::mouseClick(menuItem(*w, 9), Qt::LeftButton);
        QTest::mouseClick(menuItem(*w, 9), Qt::LeftButton);
        QCOMPARE(fakes.newsletterCreated, 1);

        // "Sms" twice: recreated.
        QTest::mouseClick(menuItem(*w, 7), Qt::LeftButton);
        QPointer<QWidget> sms1 = ui::findWindow(QStringLiteral("Fsms"));
        QTest::mouseClick(menuItem(*w, 7), Qt::LeftButton);
        // The second SMS click destroys the first window and creates another.
        QVERIFY(!sms1);
        QCOMPARE(fakes.smsCreated, 2);

        // "Ficha Médica": the patient list's double-click action.
        QTest::mouseClick(menuItem(*w, 2), Qt::LeftButton);
        QCOMPARE(fakes.cards, 1);

        // "Sala Espera": a modal window, destroyed when it closes.
        modals.push([](QDialog&) { return int(QDialog::Rejected); });
        QTest::mouseClick(menuItem(*w, 8), Qt::LeftButton);
        QCOMPARE(modals.shownNames(), QStringList({ QStringLiteral("Fsala_espera") }));
        QVERIFY(!ui::findWindow(QStringLiteral("Fsala_espera")));

        // The MDI children stay inside the main window.
        QCOMPARE(w->mdiArea()->subWindowList().size(), 5); // crm, agenda, filtro, newsletter, sms
        QVERIFY(boxes.shown().isEmpty());
    }

    // A window that closing only minimised comes back by its item as it was before: its size
    // (the whole area, when it was maximised), in front and active.
    void itemBringsBackAClosedWindow_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("maximised");
        QTest::newRow("Base de Dados") << 1 << "Fcrm" << false;
        QTest::newRow("Base de Dados, maximised") << 1 << "Fcrm" << true;
        QTest::newRow("Filtro Dados") << 10 << "Ffiltro" << false;
        QTest::newRow("Filtro Dados, maximised") << 10 << "Ffiltro" << true;
        QTest::newRow("Newsletter") << 9 << "Fnewsletter" << false;
    }

    void itemBringsBackAClosedWindow()
    {
        QFETCH(int, tag);
        QFETCH(QString, name);
        QFETCH(bool, maximised);
        Clinic c;
        c.prepare();
        Rights r;
        // The newsletter right lets tag 9 open its window; the patient list needs none.
        r.newsletter = 1;
        c.addUser(QStringLiteral("Rui"), QStringLiteral("r1"), r);
        FakeWindows fakes;
        fakes.install();
        DialogScript boxes;
        auto w = start();
        logIn(*w, QStringLiteral("Rui"), QStringLiteral("r1"));
        // The patient list already exists from the login, and the other windows are opened by
        // their item first.
        if (tag != 1)
            QTest::mouseClick(menuItem(*w, tag), Qt::LeftButton);
        QPointer<QWidget> window = ui::findWindow(name);
        QVERIFY(window);
        // Each window is wrapped in a QMdiSubWindow, and it is the wrapper's size and state that
        // are checked.
        auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget());
        QVERIFY(sub);
        if (maximised)
            sub->showMaximized();
        else
            sub->resize(420, 260);
        // Events are processed so the maximised or resized geometry has settled before it is
        // recorded.
        QCoreApplication::processEvents();
        const QSize former = sub->size();

        // A kept window only minimises on close, so the guarded pointer must still be set.
        sub->close();
        QVERIFY(window);
        QVERIFY(sub->isMinimized());
        // Opening the agenda puts another window in front before the item is used again.
        QTest::mouseClick(menuItem(*w, 6), Qt::LeftButton); // another window in front
        QVERIFY(w->mdiArea()->activeSubWindow() != sub);

        QTest::mouseClick(menuItem(*w, tag), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(ui::findWindow(name), window.data());
        QVERIFY(!sub->isMinimized());
        QCOMPARE(sub->isMaximized(), maximised);
        QCOMPARE(sub->size(), former);
        QVERIFY(window->isVisible());
        QCOMPARE(w->mdiArea()->activeSubWindow(), sub);
        QVERIFY(boxes.shown().isEmpty());
    }

    // From the window the login opens, Tab reaches the side bar, Up and Down move between its
    // items, and Enter or Space chooses one as a click does, rights included.
    void menuByKeyboard_data()
    {
        // The bar's order is 1, 2, 6, 8, 10, 9, 7, 5. Two Downs from 1 reach 6, and five Downs
        // then an Up end on 10.
        QTest::addColumn<QList<int>>("moves"); // Qt::Key_Down or Qt::Key_Up, in turn
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("tag"); // the item the focus is on when the key comes
        QTest::addColumn<QString>("window"); // empty: none opens
        QTest::addColumn<QString>("refusal");
        const int down = Qt::Key_Down, up = Qt::Key_Up;
        QTest::newRow("Enter on Agenda") << QList<int> { down, down } << int(Qt::Key_Enter) << 6 << "Fagenda"
                                         << "";
        QTest::newRow("Space on Filtro Dados")
            << QList<int> { down, down, down, down, down, up } << int(Qt::Key_Space) << 10 << "Ffiltro"
            << "";
        // Six Downs from 1 reach 7, the SMS item. Rui has no SMS right by default, so Return
        // refuses.
        QTest::newRow("Return on Sms, no right")
            << QList<int> { down, down, down, down, down, down } << int(Qt::Key_Return) << 7 << ""
            << "Não tem permissões para aceder ao menu SMS!!";
        QTest::newRow("Up at the top stays") << QList<int> { up } << int(Qt::Key_Return) << 1 << "Fcrm"
                                             << "";
    }

    void menuByKeyboard()
    {
        QFETCH(QList<int>, moves);
        QFETCH(int, key);
        QFETCH(int, tag);
        QFETCH(QString, window);
        QFETCH(QString, refusal);
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Rui"), QStringLiteral("r1"));
        FakeWindows fakes;
        fakes.install();
        DialogScript boxes;
        auto w = start();
        logIn(*w, QStringLiteral("Rui"), QStringLiteral("r1"));
        QVERIFY(QApplication::focusWidget());

        // From the focused window, one Tab reaches the bar's first item.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), menuItem(*w, 1));
        for (int move : moves)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(move));
        QCOMPARE(QApplication::focusWidget(), menuItem(*w, tag));
        if (!refusal.isEmpty())
            boxes.expect(BoxKind::Warning, refusal);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QVERIFY(boxes.allAnswered());
        if (window.isEmpty()) {
            // After the refusal no SMS window may exist.
            QVERIFY(!ui::findWindow(QStringLiteral("Fsms")));
            return;
        }
        QWidget* opened = ui::findWindow(window);
        QVERIFY(opened && opened->isVisible());
        // The opened window's sub-window must be the active one.
        QCOMPARE(w->mdiArea()->activeSubWindow(), opened->parentWidget());
    }

    // The item with the focus shows it, framed clearly on the dark bar.
    void menuItemsShowTheirFocus()
    {
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Rui"), QStringLiteral("r1"));
        DialogScript boxes;
        auto w = start();
        logIn(*w, QStringLiteral("Rui"), QStringLiteral("r1"));
        // The first, third and last items are each checked with the focus on them.
        for (int tag : { 1, 6, 5 })
            QVERIFY2(testing::framesItsFocus(w->Barra_menus, menuItem(*w, tag)), qPrintable(QString::number(tag)));
    }

    // A window's own controls keep their tab order; past the last one (before the first with
    // Shift+Tab) comes the side bar, and from the bar the window's other end.
    void tabGoesRoundTheWindowAndTheMenu()
    {
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Rui"), QStringLiteral("r1"));
        FakeWindows fakes;
        fakes.install();
        QLineEdit *first = nullptr, *last = nullptr;
        // This hook replaces the patient list installed above. The label between the two fields
        // takes no focus, so Tab goes straight from the first field to the last.
        clinic::openWindowHooks().createCrm = [&] {
            QWidget* crm = FakeWindows::make("Fcrm");
            auto* column = new QVBoxLayout(crm);
            column->addWidget(first = new QLineEdit(crm));
            column->addWidget(new QLabel(QStringLiteral("sem paragem"), crm));
            column->addWidget(last = new QLineEdit(crm));
            return crm;
        };
        DialogScript boxes;
        auto w = start();
        logIn(*w, QStringLiteral("Rui"), QStringLiteral("r1"));
        first->setFocus();
        // The focus reaches the field only after events run, so the comparison is retried until it
        // holds.
        QTRY_COMPARE(QApplication::focusWidget(), first);

        // Forward, Tab goes from the first field to the last, then to item 1, then to the first
        // field. Backward, Shift+Tab goes from the first field to item 1, then the last field,
        // then the first field again.
        const QList<std::pair<bool, QWidget*>> steps { { true, last }, { true, menuItem(*w, 1) }, { true, first },
            { false, menuItem(*w, 1) }, { false, last }, { false, first } };
        for (const auto& [forward, expected] : steps) {
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                forward ? Qt::NoModifier : Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), expected);
        }
    }

    // At the main window's smallest, a window bigger than the area it opens in is reached by
    // scrolling: its far corner, then its top left again.
    void biggerWindowScrolls()
    {
        Clinic c;
        c.prepare();
        Rights r;
        r.newsletter = 1;
        c.addUser(QStringLiteral("Rui"), QStringLiteral("r1"), r);
        FakeWindows fakes;
        fakes.install();
        clinic::openWindowHooks().createNewsletter = [] {
            QWidget* newsletter = FakeWindows::make("Fnewsletter");
            // A window of 978 x 860 at least cannot fit inside an 800 x 600 main window's area.
            newsletter->setMinimumSize(978, 860);
            return newsletter;
        };
        DialogScript boxes;
        auto w = start();
        w->resize(800, 600);
        logIn(*w, QStringLiteral("Rui"), QStringLiteral("r1"));
        QTest::mouseClick(menuItem(*w, 9), Qt::LeftButton);
        QCoreApplication::processEvents();
        QMdiArea* area = w->mdiArea();
        QMdiSubWindow* sub = area->activeSubWindow();
        QCOMPARE(sub->widget()->objectName(), QStringLiteral("Fnewsletter"));
        const QRect room = area->viewport()->rect();
        QVERIFY(sub->width() > room.width() && sub->height() > room.height());
        // Both scroll bars must be shown. At their maximum the window's bottom-right corner is
        // inside the viewport, and at their minimum its top-left corner is.
        const QList<QScrollBar*> bars { area->horizontalScrollBar(), area->verticalScrollBar() };
        for (QScrollBar* bar : bars) {
            QVERIFY(bar->isVisible());
            bar->setValue(bar->maximum());
        }
        QVERIFY(room.contains(sub->geometry().bottomRight()));
        for (QScrollBar* bar : bars)
            bar->setValue(bar->minimum());
        QVERIFY(room.contains(sub->geometry().topLeft()));
        QVERIFY(boxes.shown().isEmpty());
    }

    // Until its unit exists, an item does nothing.
    void itemsWithoutWindowsDoNothing()
    {
        Clinic c;
        c.prepare();
        Rights r;
        r.sms = r.newsletter = r.administrador = 1;
        c.addUser(QStringLiteral("Rui"), QStringLiteral("r1"), r);
        DialogScript boxes;
        auto w = start();
        logIn(*w, QStringLiteral("Rui"), QStringLiteral("r1"));
        for (int tag : { 1, 2, 6, 8, 10, 9, 7, 5 })
            QTest::mouseClick(menuItem(*w, tag), Qt::LeftButton);
        // Tag 3 has no item, and a click handler given it does nothing.
        w->Barra_menusItemClick(3); // no such item
        QVERIFY(boxes.shown().isEmpty());
        QVERIFY(w->mdiArea()->subWindowList().isEmpty());
        // Without an agenda hook the agenda item leaves sincroniza_agenda at 0.
        QCOMPARE(clinic::sincroniza_agenda, 0);
    }

    void waitingRoomNotice()
    {
        Clinic c;
        c.prepare();
        const int cod = c.addUser(QStringLiteral("Sara"), QStringLiteral("s1"));
        FakeWindows fakes;
        fakes.install();
        DialogScript boxes;
        testing::ModalQueue modals;
        auto w = start();
        auto setAlert = [&] {
            c.conn->execute(QStringLiteral("update utilizador set alerta = 1 where cod_utilizador = ?"), { cod });
        };

        // Before login the notice never shows, whatever ALERTA holds.
        setAlert();
        // The poll handler is called directly. Before login it ignores ALERTA.
        w->Timer1Timer();
        QVERIFY(!w->Panel4->isVisible());

        logIn(*w, QStringLiteral("Sara"), QStringLiteral("s1"));
        c.conn->execute(QStringLiteral("update utilizador set alerta = 0 where cod_utilizador = ?"), { cod });
        w->Timer1Timer();
        QVERIFY(!w->Panel4->isVisible());

        // Set from outside after login: the poll re-reads the row and shows the notice at the
        // bottom right.
        setAlert();
        w->Timer1Timer();
        QVERIFY(w->Panel4->isVisible());
        const QSize outer = w->frameGeometry().size();
        // The notice sits at a fixed offset from the outer frame's bottom-right corner; for a 1024
        // x 768 frame that would be (791, 653).
        QCOMPARE(w->Panel4->pos(), QPoint(outer.width() - 216 - 17, outer.height() - 80 - 35));
        QCOMPARE(w->Label5->text(), QStringLiteral("Novo Paciente na Sala de Espera"));

        // "X": hidden, ALERTA back to 0 in the database, and the next poll stays quiet.
        QTest::mouseClick(w->cxButton1, Qt::LeftButton);
        QVERIFY(!w->Panel4->isVisible());
        QCOMPARE(c.column(cod, QStringLiteral("alerta")).toInt(), 0);
        w->Timer1Timer();
        QVERIFY(!w->Panel4->isVisible());

        // While the waiting-room view is open the notice does not appear.
        setAlert();
        {
            // While a window marked as the waiting-room view exists the notice stays hidden. Once
            // the scope destroys that window, ALERTA is still 1 and the next poll shows it.
            std::unique_ptr<QWidget> view(FakeWindows::make("Fsala_espera"));
            w->Timer1Timer();
            QVERIFY(!w->Panel4->isVisible());
        }
        w->Timer1Timer();
        QVERIFY(w->Panel4->isVisible());

        // "Ver Sala Espera": ALERTA back to 0, then the waiting-room view, modal, destroyed after.
        modals.push([&](QDialog&) {
            // Already written before the view opens.
            [&] { QCOMPARE(c.column(cod, QStringLiteral("alerta")).toInt(), 0); }();
            return int(QDialog::Rejected);
        });
        QTest::mouseClick(w->cxButton2, Qt::LeftButton);
        QVERIFY(modals.empty());
        QVERIFY(!w->Panel4->isVisible());
        QVERIFY(!ui::findWindow(QStringLiteral("Fsala_espera")));
        QCOMPARE(c.column(cod, QStringLiteral("alerta")).toInt(), 0);
        QVERIFY(boxes.shown().isEmpty());
    }

    // With the database gone the poll says so, once: ticks that come while its box is still open
    // (nobody at the screen) add no box inside it; once the database is back the poll is quiet.
    void pollWhileTheDatabaseIsGone()
    {
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Sara"), QStringLiteral("s1"));
        auto w = start();
        logIn(*w, QStringLiteral("Sara"), QStringLiteral("s1"));
        QVERIFY(w->loggedIn());
        // The program's own attachment ID is read through its connection and then deleted from
        // Firebird's monitoring table, which cuts that connection.
        const QVariant mine = w->IBODatabase1->scalar(QStringLiteral("select current_connection from rdb$database"));
        c.conn->execute(QStringLiteral("delete from mon$attachments where mon$attachment_id = ?"), { mine });
        // ini.ini now names port 1 on the local host, so reconnecting fails while the database
        // counts as gone.
        TestDb::writeIni(c.folder, QStringLiteral("127.0.0.1/1:") + c.dbPath);

        QStringList shown;
        // The first box starts zero-interval ticks and waits 200 ms while it is still open. Any
        // box those ticks raised would be added to the list.
        ui::Dialogs::setHandler([&](ui::BoxKind, const QString& text) {
            shown << text;
            if (shown.size() == 1) {
                w->Timer1->start(0); // ticks while this box is open
                QTest::qWait(200);
                w->Timer1->stop();
            }
            return ui::Answer {};
        });
        // The guard restores the default box handler however the test ends.
        const auto restore = qScopeGuard([] { ui::Dialogs::setHandler({}); });
        w->Timer1->start(0);
        QTRY_COMPARE(shown.size(), 1);
        w->Timer1->stop();
        QTest::qWait(50);
        QCOMPARE(shown,
            QStringList { QStringLiteral("Não foi possível comunicar com o servidor da base de dados. Verifique se o "
                                         "servidor está ligado e a rede a funcionar e tente de novo.") });

        // With ini.ini naming the database again, the ticks must reconnect without showing another
        // box.
        TestDb::writeIni(c.folder, TestDb::location(c.dbPath));
        w->Timer1->start(0);
        QTest::qWait(100);
        w->Timer1->stop();
        QCOMPARE(shown.size(), 1);
        QVERIFY(w->IBODatabase1->connected());
    }

    void loginPanelCentred_data()
    {
        QTest::addColumn<QSize>("outer");
        QTest::addColumn<QPoint>("login");
        QTest::addColumn<QPoint>("password");
        QTest::newRow("1024 x 768") << QSize(1024, 768) << QPoint(262, 244) << QPoint(389, 305);
        // Halves go to the even integer: 512.5 -> 512, 384.5 -> 384, 513.5 -> 514, 385.5 -> 386.
        QTest::newRow("1025 x 769") << QSize(1025, 769) << QPoint(262, 244) << QPoint(389, 305);
        // Both halves round up, to 514 and 386, so every coordinate is two more than in the 1024 x
        // 768 row.
        QTest::newRow("1027 x 771") << QSize(1027, 771) << QPoint(264, 246) << QPoint(391, 307);
    }

    void loginPanelCentred()
    {
        QFETCH(QSize, outer);
        QFETCH(QPoint, login);
        QFETCH(QPoint, password);
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Ana"), QStringLiteral("a"));
        DialogScript boxes;
        auto w = start();
        // The outer size counts the window frame.
        w->resize(outer - (w->frameGeometry().size() - w->size()));
        QCoreApplication::processEvents();
        QCOMPARE(w->frameGeometry().size(), outer);
        QCOMPARE(w->Panel1->pos(), login);
        QTest::mouseClick(w->Image6, Qt::LeftButton);
        QCOMPARE(w->Panel6->pos(), password);
    }

    void closeAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps it") << false;
        QTest::newRow("Yes closes") << true;
    }

    void closeAsks()
    {
        QFETCH(bool, yes);
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Ana"), QStringLiteral("a1"));
        FakeWindows fakes;
        fakes.install();
        DialogScript boxes;
        auto w = start();
        logIn(*w, QStringLiteral("Ana"), QStringLiteral("a1"));
        boxes.expect(BoxKind::Information, QStringLiteral("Deseja sair do programa?"), yes);
        // close() reports whether the window really closed, which follows the answer to the
        // question.
        QCOMPARE(w->close(), yes);
        QVERIFY(boxes.allAnswered());
        QCOMPARE(w->isVisible(), !yes);
        if (!yes) {
            // After No, the patient list and the menu are still shown.
            QVERIFY(ui::findWindow(QStringLiteral("Fcrm"))->isVisible());
            QVERIFY(w->Barra_menus->isVisible());
        }
    }

    // ini.ini missing: the file's own error, once; a location that cannot be opened: the
    // warning, once. OK then tries again once the file is right.
    void badLocation_data()
    {
        QTest::addColumn<bool>("missingFile");
        QTest::newRow("missing ini.ini") << true;
        QTest::newRow("database not found") << false;
    }

    void badLocation()
    {
        QFETCH(bool, missingFile);
        Clinic c;
        c.prepare();
        c.addUser(QStringLiteral("Ana"), QStringLiteral("a1"));
        if (missingFile)
            QFile::remove(QStringLiteral("ini.ini"));
        else
            TestDb::writeIni(
                QDir::currentPath(), TestDb::location(TestDb::tempDir() + QStringLiteral("/nao-existe/x.fdb")));
        DialogScript boxes;
        // Lenient mode records the start-up box without expecting it, so its kind and text can be
        // checked afterwards.
        boxes.setLenient(true);
        auto w = start();
        QCoreApplication::processEvents();

        QCOMPARE(boxes.shown().size(), 1);
        const auto box = boxes.shown().first();
        if (missingFile) {
            QCOMPARE(box.kind, BoxKind::Error);
            // In the users' words, with the folder it was looked for in; no system text.
            QCOMPARE(box.text,
                QStringLiteral("Não foi possível abrir o ficheiro \"ini.ini\" da pasta \"%1\": o ficheiro não existe.")
                    .arg(QDir::currentPath()));
        } else {
            QCOMPARE(box.kind, BoxKind::Warning);
            QCOMPARE(box.text, QStringLiteral("Base de dados não foi encontrada!!"));
        }
        QVERIFY(!w->IBODatabase1->connected());
        // Without a connection the user list is empty.
        QCOMPARE(w->cxutilizador->count(), 0);

        // Once ini.ini names the database, OK connects and fills the list; then the login works.
        TestDb::writeIni(QDir::currentPath(), TestDb::location(c.dbPath));
        boxes.clear();
        boxes.setLenient(false);
        // OK retries the connection from the rewritten ini.ini, fills the user list and opens the
        // settings query, all without a box.
        clickOk(*w);
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(w->cxutilizador->currentText(), QStringLiteral("Ana"));
        QVERIFY(w->Qregisto->active());
        logIn(*w, QStringLiteral("Ana"), QStringLiteral("a1"));
        QVERIFY(w->loggedIn());
    }

    // With no users, OK refuses with a wrong-password warning and no login happens.
    void noUsers()
    {
        Clinic c;
        c.prepare();
        DialogScript boxes;
        auto w = start();
        boxes.expect(BoxKind::Warning, QStringLiteral("Password incorrecta."));
        clickOk(*w);
        QVERIFY(boxes.allAnswered());
        QVERIFY(!w->loggedIn());
        // Nor can a password be changed (or a user row be created) without a user.
        boxes.expect(BoxKind::Warning, QStringLiteral("Password errada!!"));
        // Confirming a change with no user refuses as a wrong old password and creates no user
        // row.
        w->Image6Click();
        QTest::mouseClick(w->cxButton4, Qt::LeftButton);
        QVERIFY(boxes.allAnswered());
        QCOMPARE(c.conn->scalar(QStringLiteral("select count(*) from utilizador")).toInt(), 0);
    }
};

TAVOMERA_TEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
