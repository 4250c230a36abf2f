// The kiosk's start-up, staff login, footer and footer settings, on a real database.
#include "KioskFixture.h"
#include "ProgramMain.h"
#include "Uconfig.h"
#include "ui/Windows.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

using namespace kiosk;
using namespace waitroom;

namespace
{
// The warning text that every refused login is expected to raise, whatever the reason for the
// refusal.
const QString wrongPassword = QStringLiteral("Password incorrecta.");
}

// Each test function prepares its own database through the Kiosk fixture, starts the program and
// drives its windows; the answers for message boxes and modal dialogs must be queued before the
// click that opens them.
class TestKiosk : public QObject
{
    Q_OBJECT
    Kiosk k;
    // Message boxes the test expects, each with its kind and text; cleanup fails the test if any
    // was not answered.
    std::unique_ptr<testing::DialogScript> boxes;
    // Handlers for modal dialogs, used in the order pushed; each one receives the dialog and
    // returns its result, and cleanup requires the queue to be empty.
    std::unique_ptr<testing::ModalQueue> modals;
    // Tells cleanup whether the kiosk was started, so that it stops the kiosk or only drops the
    // connection.
    bool started = false;

    // Users are inserted out of code order, so the list order is the program's doing; the login
    // rows refer to them by list index: 0 Ana (a1), 1 Bruno (inactive, b2), 2 Carla (Segredo), 3
    // Duarte (null password).
    void users()
    {
        auto& c = *k.conn;
        c.execute("insert into utilizador (cod_utilizador, nome, password_utilizador, activo) values (3, 'Carla Reis', "
                  "'Segredo', 1)");
        c.execute("insert into utilizador (cod_utilizador, nome, password_utilizador, activo) values (1, 'Ana Sousa', "
                  "'a1', 1)");
        c.execute("insert into utilizador (cod_utilizador, nome, password_utilizador, activo) values (2, 'Bruno "
                  "Costa', 'b2', 0)");
        c.execute("insert into utilizador (cod_utilizador, nome, password_utilizador, activo) values (4, 'Duarte "
                  "Lima', null, 1)");
    }

    void start()
    {
        k.start();
        started = true;
    }

private Q_SLOTS:
    // Tests close and destroy windows, and an accepted login ends the program with the waiting
    // room, so the application must not quit on the last window and take the later tests with it.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    // Fresh scripts for each test function and each data row, so expectations never leak from one
    // row to the next.
    void init()
    {
        boxes = std::make_unique<testing::DialogScript>();
        modals = std::make_unique<testing::ModalQueue>();
        started = false;
    }

    void cleanup()
    {
        // Read before the scripts are destroyed; the check itself comes last because a failing
        // QVERIFY2 returns at once and would otherwise skip stopping the kiosk.
        const bool allShown = modals->empty() && boxes->allAnswered();
        modals.reset();
        boxes.reset();
        // Without start only the connection opened by prepare exists, so only that is released.
        if (started)
            k.stop();
        else
            k.conn.reset();
        QVERIFY2(allShown, "an expected window or box did not appear");
    }

    void startUpShowsOnlyTheMainWindow()
    {
        k.prepare();
        users();
        start();
        // All four windows exist after start, although only the main one is shown.
        QVERIFY(Fprincipal && Fsala_espera && Fmensagem && Fconfig);
        QVERIFY(Fprincipal->isVisible());
        QVERIFY(!Fsala_espera->isVisible() && !Fmensagem->isVisible() && !Fconfig->isVisible());
        QCOMPARE(ui::findWindow(QStringLiteral("fsala_espera")), static_cast<QWidget*>(Fsala_espera));
        // The waiting room's clock runs from its creation.
        QVERIFY(Fsala_espera->Timer1->isActive());
        QCOMPARE(Fsala_espera->Timer1->interval(), 500);
        QVERIFY(Fprincipal->Panel1->isVisible());
        QVERIFY(!Fprincipal->Image7->isVisible());
        QVERIFY(!Fprincipal->Label1->isVisible());
        // Every user, active or not, by code; the first one chosen.
        QStringList names;
        for (int i = 0; i < Fprincipal->cxutilizador->count(); ++i)
            names << Fprincipal->cxutilizador->itemText(i);
        QCOMPARE(names, (QStringList { "Ana Sousa", "Bruno Costa", "Carla Reis", "Duarte Lima" }));
        QCOMPARE(Fprincipal->cxutilizador->currentText(), QStringLiteral("Ana Sousa"));

        // The patient-facing windows at their own sizes, whatever the screen, with 19-pixel
        // buttons and message text.
        QCOMPARE(Fsala_espera->size(), QSize(696, 495));
        QCOMPARE(Fmensagem->size(), QSize(475, 177));
        QCOMPARE(Fmensagem->Label3->font().pixelSize(), 19);
        for (QWidget* w : { static_cast<QWidget*>(Fsala_espera), static_cast<QWidget*>(Fmensagem) })
            for (QPushButton* b : w->findChildren<QPushButton*>())
                QVERIFY2(b->font().pixelSize() == 19, qPrintable(b->objectName()));
    }

    void login_data()
    {
        QTest::addColumn<int>("user"); // index in the list
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enterKey"); // Enter in the password field instead of the OK picture
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right password") << 0 << "a1" << false << true;
        QTest::newRow("enter key") << 0 << "a1" << true << true;
        QTest::newRow("wrong password") << 0 << "b2" << false << false;
        QTest::newRow("other user's password") << 1 << "a1" << false << false;
        // Bruno is inactive (activo 0) yet his own password is accepted: the flag does not bar a
        // login.
        QTest::newRow("inactive user") << 1 << "b2" << false << true;
        QTest::newRow("case matters") << 2 << "segredo" << false << false;
        QTest::newRow("case exact") << 2 << "Segredo" << true << true;
        // Duarte's null stored password matches only an empty field; typing anything is refused.
        QTest::newRow("no stored password, empty field") << 3 << "" << false << true;
        QTest::newRow("no stored password, something typed") << 3 << "x" << false << false;
        QTest::newRow("empty field, stored password") << 0 << "" << true << false;
    }
    void login()
    {
        QFETCH(int, user);
        QFETCH(QString, typed);
        QFETCH(bool, enterKey);
        QFETCH(bool, accepted);
        k.prepare();
        users();
        start();
        QPointer<QDialog> shown;
        // An accepted login opens the waiting room modally; the handler checks the hand-over,
        // closes it by its close box and returns the dialog's result to the caller.
        if (accepted) {
            modals->push([&](QDialog& d) {
                shown = &d;
                d.show();
                // The waiting room of this login, over the main window with its logo.
                if (Fsala_espera != &d || Fprincipal->Panel1->isVisible() || !Fprincipal->Image7->isVisible())
                    QTest::qFail("the login did not hand over to the waiting room", __FILE__, __LINE__);
                d.close(); // its close box
                return d.result();
            });
        } else {
            boxes->expect(ui::BoxKind::Warning, wrongPassword);
        }
        Fprincipal->cxutilizador->setCurrentIndex(user);
        QTest::keyClicks(Fprincipal->cxpassword, typed);
        // Return in the password field and a click on the OK picture (Image2) must lead to the
        // same check.
        if (enterKey)
            QTest::keyClick(Fprincipal->cxpassword, Qt::Key_Return);
        else
            QTest::mouseClick(Fprincipal->Image2, Qt::LeftButton);

        if (accepted) {
            // The waiting room was destroyed when it closed, and the program ended with it.
            QVERIFY(shown.isNull());
            QVERIFY(!Fprincipal->isVisible());
            QVERIFY(!Fsala_espera);
        } else {
            QVERIFY(Fprincipal->isVisible());
            QVERIFY(Fprincipal->Panel1->isVisible());
            QCOMPARE(Fprincipal->focusWidget(), static_cast<QWidget*>(Fprincipal->cxpassword));
        }
    }

    void enterInUserListGoesToPassword()
    {
        k.prepare();
        users();
        start();
        Fprincipal->cxutilizador->setFocus();
        QTest::keyClick(Fprincipal->cxutilizador, Qt::Key_Return);
        QCOMPARE(Fprincipal->focusWidget(), static_cast<QWidget*>(Fprincipal->cxpassword));
    }

    void emptyUserListRefuses()
    {
        // No users are inserted, so the list is empty and a login with nobody chosen gets the same
        // wrong-password warning.
        k.prepare();
        start();
        QCOMPARE(Fprincipal->cxutilizador->count(), 0);
        boxes->expect(ui::BoxKind::Warning, wrongPassword);
        QTest::mouseClick(Fprincipal->Image2, Qt::LeftButton);
        QVERIFY(Fprincipal->Panel1->isVisible());
    }

    // ini.ini names a database that cannot be opened: one warning, the window still opens, and
    // logins are refused.
    void databaseNotFound()
    {
        // A file under a directory that does not exist in the temporary directory, so the database
        // cannot be opened.
        k.prepare(testing::TestDb::location(testing::TestDb::tempDir() + QStringLiteral("/nao/existe.fdb")));
        boxes->expect(ui::BoxKind::Warning, QStringLiteral("Base de dados não foi encontrada!!"));
        start();
        // Start-up raises exactly one box, the not-found warning.
        QCOMPARE(boxes->shown().size(), 1);
        QVERIFY(Fprincipal->isVisible());
        QCOMPARE(Fprincipal->cxutilizador->count(), 0);
        QVERIFY(!Fprincipal->Qregisto->active());
        boxes->expect(ui::BoxKind::Warning, wrongPassword);
        QTest::keyClick(Fprincipal->cxpassword, Qt::Key_Return);
        // The refused login adds the second box, without any further database error.
        QCOMPARE(boxes->shown().size(), 2);
    }

    void loginPanelCentred()
    {
        k.prepare();
        start();
        Fprincipal->showNormal();
        Fprincipal->resize(1024, 768);
        const QRect outer = Fprincipal->frameGeometry();
        // Centred on the outer frame, half-sizes rounded, less 250 and 140; if the frame were 1024
        // by 768 the panel would sit at (262, 244) and Label1 at y 693.
        QCOMPARE(
            Fprincipal->Panel1->pos(), QPoint(qRound(outer.width() / 2.0) - 250, qRound(outer.height() / 2.0) - 140));
        QCOMPARE(Fprincipal->Label1->y(), outer.height() - 75);
    }

    // The footer settings edit the live row (highest ID) and write only the footer columns: what
    // the main program changed in the same row meanwhile stays.
    void settingsWriteOnlyTheFooter()
    {
        k.prepare();
        users();
        auto& c = *k.conn;
        // Row 1 is an older row; row 2 has the highest id and is the live one the kiosk reads.
        c.execute("insert into config (id, texto_rodape, num_max_marcacoes) values (1, 'Antiga', 2)");
        c.execute("insert into config (id, texto_rodape, font, tamanho_fonte, num_max_marcacoes, texto_sms, user_sms) "
                  "values (2, 'Bem-vindo', 'DejaVu Sans', 14, 3, 'Consulta [data]', 'clinica')");
        start();
        // The main program changes its own settings after the kiosk has read the row.
        c.execute(
            "update config set num_max_marcacoes = 9, texto_sms = 'Lembrete [hora]', font = 'Outra' where id = 2");

        modals->push([&](QDialog& d) {
            auto& w = static_cast<TFconfig&>(d);
            d.show();
            if (w.cxDBMemo1->toPlainText() != QStringLiteral("Bem-vindo") || w.cxDBSpinEdit1->value() != 14)
                QTest::qFail("the settings window does not show the live row", __FILE__, __LINE__);
            w.cxDBMemo1->selectAll();
            QTest::keyClicks(w.cxDBMemo1, "Hoje: consultas ate as 20h");
            w.cxDBSpinEdit1->setValue(22);
            d.close();
            return d.result();
        });
        // cxButton1 opens the settings dialog; the handler replaces the text, sets the size to 22
        // and closes, which saves.
        QTest::mouseClick(Fprincipal->cxButton1, Qt::LeftButton);
        QVERIFY(!Fconfig);
        // Browse again means the edit was posted and ended.
        QCOMPARE(Fprincipal->Qregisto->state(), db::Query::Browse);

        db::Query q(k.conn.get());
        q.sql() << QStringLiteral("select * from config order by id");
        q.open();
        // The older row is left untouched.
        QCOMPARE(q.field("TEXTO_RODAPE").asString(), QStringLiteral("Antiga"));
        q.next();
        QCOMPARE(q.field("TEXTO_RODAPE").asString(), QStringLiteral("Hoje: consultas ate as 20h"));
        QCOMPARE(q.field("TAMANHO_FONTE").asInteger(), 22);
        QCOMPARE(q.field("FONT").asString(), QStringLiteral("Outra")); // not touched, so not written
        QCOMPARE(q.field("NUM_MAX_MARCACOES").asInteger(), 9);
        QCOMPARE(q.field("TEXTO_SMS").asString(), QStringLiteral("Lembrete [hora]"));
        QCOMPARE(q.field("USER_SMS").asString(), QStringLiteral("clinica"));
        // The save updated row 2 and inserted no row.
        QCOMPARE(c.scalar("select count(*) from config").toInt(), 2);
    }

    // Closing without changes still ends the edit and writes nothing; empty columns stay empty.
    void settingsClosedUnchanged()
    {
        k.prepare();
        users();
        // Font and size are left null; num_max_marcacoes is then changed behind the kiosk's back.
        k.conn->execute("insert into config (id, texto_rodape, num_max_marcacoes) values (0, 'Bem-vindo', 3)");
        start();
        k.conn->execute("update config set num_max_marcacoes = 9");
        modals->push([&](QDialog& d) {
            d.show();
            if (!Fprincipal->Qregisto->isEditing())
                QTest::qFail("the live row is not in edit while the settings are shown", __FILE__, __LINE__);
            d.close();
            return d.result();
        });
        QTest::mouseClick(Fprincipal->cxButton1, Qt::LeftButton);
        QCOMPARE(Fprincipal->Qregisto->state(), db::Query::Browse);
        // One row still has null font and size and the later 9, so closing wrote none of its stale
        // or empty values.
        QCOMPARE(k.conn
                     ->scalar("select count(*) from config where texto_rodape = 'Bem-vindo' and font is null "
                              "and tamanho_fonte is null and num_max_marcacoes = 9")
                     .toInt(),
            1);
    }

    void settingsWithoutConfigRow()
    {
        k.prepare();
        start();
        boxes->expect(
            ui::BoxKind::Warning, QStringLiteral("Não existe nenhum registo de configuração na base de dados."));
        QTest::mouseClick(Fprincipal->cxButton1, Qt::LeftButton);
        // The warning is all that happens: no config row is created.
        QCOMPARE(k.conn->scalar("select count(*) from config").toInt(), 0);
    }

    // The footer takes the live row's text, font and size when the waiting room is shown.
    void footerOnLogin_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("font");
        QTest::addColumn<int>("size"); // 0 = empty
        QTest::newRow("all set") << "Bem-vindo à clínica"
                                 << "DejaVu Serif" << 20;
        QTest::newRow("font and size empty") << "Bem-vindo"
                                             << "" << 0;
        QTest::newRow("text empty") << ""
                                    << "DejaVu Sans" << 12;
    }
    void footerOnLogin()
    {
        QFETCH(QString, texto);
        QFETCH(QString, font);
        QFETCH(int, size);
        k.prepare();
        users();
        // Empty strings and a zero size are stored as nulls, which are the cases the footer must
        // fall back on.
        k.conn->execute("insert into config (id, texto_rodape, font, tamanho_fonte) values (0, ?, ?, ?)",
            { texto.isEmpty() ? QVariant() : QVariant(texto), font.isEmpty() ? QVariant() : QVariant(font),
                size == 0 ? QVariant() : QVariant(size) });
        start();
        // The login with a1 opens the waiting room, and the check runs while it is shown.
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("a1"), [&](TFsala_espera& w) {
            QLabel* footer = Fprincipal->Label1;
            QVERIFY(footer->isVisible());
            QCOMPARE(footer->text(), texto);
            // A null font falls back to Verdana.
            QCOMPARE(footer->font().family(), font.isEmpty() ? QStringLiteral("Verdana") : font);
            // A null size gives a 13-pixel font; a stored size is read as points.
            if (size == 0)
                QCOMPARE(footer->font().pixelSize(), 13);
            else
                QCOMPARE(footer->font().pointSize(), size);
            // cxTextEdit2 shows today's date as dd/MM/yyyy.
            QCOMPARE(w.cxTextEdit2->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        }));
    }

    // Each tick moves the footer 40 pixels left; once the text has gone past the left edge it
    // enters again from the right. Both waiting rooms (start-up and login) have their timer.
    void footerScrolls_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<bool>("pastLeftEdge"); // from counts from minus the label's width
        QTest::addColumn<bool>("wraps");
        // 300 moves to 260.
        QTest::newRow("moves left") << 300 << false << false;
        // A footer already partly past the left edge keeps moving: -10 goes to -50.
        QTest::newRow("partly out on the left") << -10 << false << false;
        // At minus the width plus one a pixel is still visible, so it moves on to minus the width
        // less 39.
        QTest::newRow("one pixel still in") << 1 << true << false;
        // At exactly minus the width the text has fully gone and wraps to the main window's width
        // less 40.
        QTest::newRow("just gone") << 0 << true << true;
        QTest::newRow("far gone") << -7 << true << true;
    }
    void footerScrolls()
    {
        QFETCH(int, from);
        QFETCH(bool, pastLeftEdge);
        QFETCH(bool, wraps);
        k.prepare();
        users();
        k.conn->execute("insert into config (id, texto_rodape) values (0, 'Bem-vindo à nossa clínica')");
        start();
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("a1"), [&](TFsala_espera& w) {
            QLabel* footer = Fprincipal->Label1;
            const int width = footer->width();
            QVERIFY(width > 100);
            // Rows past the left edge are placed relative to minus the label's width, so they hold
            // for any footer width.
            const int x = pastLeftEdge ? -width + from : from;
            footer->move(x, footer->y());
            w.Timer1Timer();
            QCOMPARE(footer->x(), wraps ? Fprincipal->width() - 40 : x - 40);
            QVERIFY(!w.cxTimeEdit1->text().isEmpty());

            // Two waiting rooms are children of the main window: the start-up one and the one
            // opened by this login.
            const auto rooms = Fprincipal->findChildren<TFsala_espera*>();
            QCOMPARE(rooms.size(), 2);
            for (TFsala_espera* room : rooms)
                QVERIFY(room->Timer1->isActive());
            // The other (start-up) window's timer moves the same footer.
            TFsala_espera* other = rooms[0] == &w ? rooms[1] : rooms[0];
            footer->move(300, footer->y());
            other->Timer1Timer();
            w.Timer1Timer();
            // Both ticks move the one footer: 300 to 260 to 220.
            QCOMPARE(footer->x(), 220);
        }));
    }
};

TAVOMERA_TEST_MAIN(TestKiosk)
#include "tst_kiosk.moc"
