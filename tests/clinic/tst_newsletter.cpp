// The newsletter window on a real database, opened from the side bar and driven as a user drives
// it: definitions kept with their rules, the editors each format enables, the sending account,
// the rich-text toolbar and the recipient filter against the patients it must select.
#include "DialogScript.h"
#include "MainSession.h"
#include "ProgramMain.h"
#include "Unewsletter.h"
#include "fRTFtoHTML.h"
#include "richtext/Rtf.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/ValueEditors.h"
#include "ui/Windows.h"

#include <QAction>
#include <QApplication>
#include <QFontComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineView>

using clinic::Fnewsletter;
using clinic::Fpai;
using testing::DialogScript;
using ui::BoxKind;

namespace
{

// Codes written to cod_utilizador by seed(); the same values are the owners of patients
// (responsavel) and of sending accounts, which is how the restricted user ends up with patients 2
// and 3 and the first user with two accounts.
enum User { anaSa = 1, rui = 2, marta = 3 };

// Each test gets its own seeded database copy and a logged-in main session; the path is the only
// state that ties prepare(), newsletter() and setUp() to one copy.
struct Clinic : testing::MainSession {
    // A seeded copy, once per test.
    void prepare()
    {
        // A copy already made in this test is reused, so definitions inserted by newsletter()
        // before setUp() are in the database the session opens; tearDown() clears the path so the
        // next test starts from a fresh copy.
        if (!dbPath.isEmpty())
            return;
        dbPath = testing::TestDb::freshCopy();
        auto c = testing::TestDb::connect(dbPath);
        seed(*c);
    }
    void setUp(const QString& user = QStringLiteral("Ana Sá"), const QString& password = QStringLiteral("ana123"))
    {
        prepare();
        start(QStringLiteral("newsletter-wd"), QSize(1200, 900));
        login(user, password);
    }
    void tearDown()
    {
        // The window pointer must be null once the session has stopped; a failed check here fails
        // the current test.
        stop();
        dbPath.clear();
        QVERIFY(Fnewsletter == nullptr);
    }

    // The side bar's "Newsletter".
    clinic::TFnewsletter* open()
    {
        // Side-bar item 9 is the newsletter entry. The guard keeps a box or error from escaping
        // the test. The global pointer is returned rather than anything from the click, so it
        // stays null when the user lacks the right.
        ui::guarded([&] { main->Barra_menusItemClick(9); });
        return Fnewsletter;
    }

    // Builds one insert with ID 0 and a fixed subject, then one column and one placeholder per map
    // entry, in the map's key order; e.g. {SEXO: 1} gives "insert into newsletter
    // (ID,ASSUNTO,SEXO) values (0,'Novidades',?)". The id actually stored is read back as the
    // largest id.
    int newsletter(const QVariantMap& columns)
    {
        QStringList names { QStringLiteral("ID"), QStringLiteral("ASSUNTO") };
        QStringList marks { QStringLiteral("0"), QStringLiteral("'Novidades'") };
        QVariantList values;
        for (auto it = columns.begin(); it != columns.end(); ++it) {
            names << it.key();
            marks << QStringLiteral("?");
            values << it.value();
        }
        // prepare() is called here too, so a test may add definitions before setUp(); a separate
        // connection writes them, not the session's.
        prepare();
        auto c = testing::TestDb::connect(dbPath);
        c->execute(
            QStringLiteral("insert into newsletter (%1) values (%2)").arg(names.join(','), marks.join(',')), values);
        return c->scalar(QStringLiteral("select max(id) from newsletter")).toInt();
    }

    // Birth dates are derived from the run day, so the age rows of the filter give the same lists
    // on any day.
    static QDate today() { return QDate::currentDate(); }

    static void seed(db::Connection& c)
    {
        // Every user gets all data rights, administrator and agenda set to 1; only the
        // all-patients flag and the newsletter right vary.
        auto user = [&](int code, const QString& name, const QString& pass, int todos, int newsletter) {
            c.execute(
                QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                               "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo, "
                               "ver_newsletter) values (?, ?, ?, 1, 1, 1, 1, ?, 1, 1, ?)"),
                { code, name, pass, todos, newsletter });
        };
        // The first user sees all patients; the second only his own; the third lacks the
        // newsletter right, which the side-bar test expects to be refused.
        user(anaSa, QStringLiteral("Ana Sá"), QStringLiteral("ana123"), 1, 1);
        user(rui, QStringLiteral("Rui D'Almeida"), QStringLiteral("rui123"), 0, 1); // his own patients only
        user(marta, QStringLiteral("Marta"), QStringLiteral("marta123"), 1, 0);

        // Groups are inserted with id 0 and found again by description. One name is a prefix of
        // another, so a filter on part of the name can match two groups (patients 1 and 7).
        for (const char* g : { "Fisioterapia", "Pilates", "Fisioterapia Desportiva" })
            c.execute(QStringLiteral("insert into grupo (id, descricao) values (0, ?)"), { QString::fromUtf8(g) });
        auto group = [&](const char* name) {
            return c.scalar(QStringLiteral("select id from grupo where descricao = ?"), { QString::fromUtf8(name) });
        };
        // A null QVariant, written as SQL NULL.
        const QVariant none;
        auto patient
            = [&](int n, const QString& name, const QVariant& town, const QVariant& birthplace, const QVariant& email,
                  const QVariant& born, int sex, const QVariant& consent, const QVariant& grupo, int owner) {
                  c.execute(QStringLiteral("insert into paciente (num_paciente, nome, localidade, naturalidade, email, "
                                           "data_nascimento, sexo, receber_newsletter, cod_grupo, responsavel) "
                                           "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      { n, name, town, birthplace, email, born, sex, consent, grupo, owner });
              };
        // With today's date t, patient 1 turns 30 today, patient 2 turns 30 tomorrow, patient 9 is
        // born today and patient 10 tomorrow; the age rows below depend on these edges.
        const QDate t = today();
        patient(1, QStringLiteral("Ana Ramos"), QStringLiteral("Porto"), QStringLiteral("Lisboa"),
            QStringLiteral("ana@exemplo.pt"), t.addYears(-30), 2, 1, group("Fisioterapia"), anaSa);
        // Thirty tomorrow.
        patient(2, QStringLiteral("Bruno Sá"), QStringLiteral("Lisboa"), QStringLiteral("Porto"),
            QStringLiteral("bruno@exemplo.pt"), t.addYears(-30).addDays(1), 1, 1, group("Pilates"), rui);
        patient(3, QStringLiteral("Carla D'Ávila"), QStringLiteral("Sant'Ana"), none,
            QStringLiteral("carla@exemplo.pt"), t.addYears(-45), 2, 1, none, rui);
        // Patients 4 to 8 are the ones the filter must never select: 4 has an empty e-mail, 5 has
        // consent 0, 6 null consent, 8 a null e-mail; 7 is kept despite its null birth date. This
        // leaves everyone = {1, 2, 3, 7, 9, 10}.
        patient(4, QStringLiteral("Duarte"), QStringLiteral("Porto"), none, QString(""), t.addYears(-40), 1, 1, none,
            anaSa);
        patient(5, QStringLiteral("Eva"), QStringLiteral("Porto"), none, QStringLiteral("eva@exemplo.pt"),
            t.addYears(-40), 2, 0, none, anaSa);
        patient(6, QStringLiteral("Filipe"), QStringLiteral("porto"), none, QStringLiteral("filipe@exemplo.pt"),
            t.addYears(-40), 1, none, none, anaSa);
        patient(7, QStringLiteral("Gil"), QStringLiteral("Évora"), none, QStringLiteral("gil@exemplo.pt"), none, 1, 1,
            group("Fisioterapia Desportiva"), anaSa);
        patient(8, QStringLiteral("Hugo"), QStringLiteral("Porto"), none, none, t.addYears(-40), 1, 1, none, anaSa);
        patient(9, QStringLiteral("Inês"), QStringLiteral("Faro"), none, QStringLiteral("ines@exemplo.pt"), t, 2, 1,
            group("Pilates"), anaSa);
        // A birth date typed in the future.
        patient(10, QStringLiteral("João"), QStringLiteral("Braga"), none, QStringLiteral("joao@exemplo.pt"),
            t.addDays(1), 1, 1, none, anaSa);

        // Accounts are all inserted with id 0; the first user gets two and the second one, so the
        // account list depends on who is logged in.
        auto account = [&](int owner, const QString& email) {
            c.execute(QStringLiteral("insert into email_utilizador (id, cod_utilizador, email, host, porta_smtp) "
                                     "values (0, ?, ?, 'localhost', 25)"),
                { owner, email });
        };
        account(anaSa, QStringLiteral("ana@clinica.pt"));
        account(anaSa, QStringLiteral("geral@clinica.pt"));
        account(rui, QStringLiteral("rui@clinica.pt"));
    }
};

// Patient numbers in the recipient list, in its order.
QList<int> recipients(clinic::TFnewsletter* w)
{
    // An inactive query (e.g. after the age error) gives an empty list rather than stale rows.
    QList<int> out;
    db::Query* q = w->Qdados_newsletter;
    if (!q->active())
        return out;
    // The column index is looked up once and rows read in query order, so the tests compare the
    // order of recipients too, not only the set.
    const int col = q->field(QStringLiteral("NUM_PACIENTE")).index();
    for (int r = 0; r < q->rowCount(); ++r)
        out << q->valueAt(r, col).toInt();
    return out;
}

// Runs a script in the page and waits for its result.
QVariant evaluate(QWebEngineView& view, const QString& script)
{
    // runJavaScript answers asynchronously through the callback; the loop keeps the event loop
    // running in 20 ms steps for at most 10 s. On timeout the result stays an invalid QVariant, so
    // the comparison fails instead of hanging.
    QVariant out;
    bool done = false;
    view.page()->runJavaScript(script, [&](const QVariant& v) {
        out = v;
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QTest::qWait(20);
    return out;
}

// Reads the current row of the accounts query, not the combo text; the two differ when the
// definition's address is no account of the user.
QString accountShown(clinic::TFnewsletter* w)
{
    return w->Qemail_utilizador->field(QStringLiteral("EMAIL")).asString();
}

} // namespace

// Needed so QList<int> can be a QTest data column.
Q_DECLARE_METATYPE(QList<int>)

class TestNewsletter : public QObject
{
    Q_OBJECT
    Clinic k;
    // Recreated in init() so box expectations never carry over from one test to the next.
    std::unique_ptr<DialogScript> script;

private Q_SLOTS:
    // Without this, the last window closing while a session stops would quit the application
    // between tests.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }
    void init() { script = std::make_unique<DialogScript>(); }
    void cleanup()
    {
        // Checked before tearDown so that a box expected but never shown fails the test that set
        // it up.
        QVERIFY2(script->allAnswered(), "a box that was expected was not shown");
        k.tearDown();
        script.reset();
    }

    void sideBarOpensOnceWithTheRight()
    {
        // The user without the newsletter right: the warning is expected and no window may exist;
        // the session is stopped before logging in again.
        k.setUp(QStringLiteral("Marta"), QStringLiteral("marta123"));
        script->expect(BoxKind::Warning, QStringLiteral("Não tem permissões para aceder ao menu Newsletter!!"));
        QVERIFY(k.open() == nullptr);
        k.stop();

        // 600 history rows for one patient; the window opens this query but must hold only the
        // first fetch batch, not all of them.
        k.setUp();
        // Years of consultation records, which the window opens and never shows: it holds the first.
        k.db().execute(
            QStringLiteral("execute block as declare n integer = 0; begin while (n < 600) do begin n = n + 1; "
                           "insert into historico_paciente (id, num_paciente, data, descricao_consulta) "
                           "values (0, (select min(num_paciente) from paciente), current_date, 'Consulta'); end end"));
        clinic::TFnewsletter* w = k.open();
        QVERIFY(w);
        QVERIFY(ui::findWindow(QStringLiteral("fnewsletter")) == w);
        QCOMPARE(w->cxPageControl1->currentIndex(), 0);
        QVERIFY(w->Qnewsletter->active());
        QVERIFY(w->Qhistorico_cliente->active());
        QCOMPARE(w->Qhistorico_cliente->rowCount(), int(db::Query::fetchBatch));
        QVERIFY(!w->Qdados_newsletter->active());
        QVERIFY(!w->Qgrupo->active());
        // A second click must return the same window, not create another.
        QCOMPARE(k.open(), w); // shown again, not created again
        // Buttons 16 and 19 move between the definition page (0) and the filter page (1).
        w->cxButton16->click();
        QCOMPARE(w->cxPageControl1->currentIndex(), 1);
        w->cxButton19->click();
        QCOMPARE(w->cxPageControl1->currentIndex(), 0);
    }

    // The header's four navigation pictures and the banner keep their distance from the window's
    // own right edge, whatever window was opened before (the filter window first here), also once
    // the user makes the window wider.
    void headerPicturesFromTheOwnWidth()
    {
        k.setUp();
        // Item 10 opens the filter window first, so any layout it leaves behind is in place when
        // the newsletter window opens.
        QVERIFY(ui::guarded([&] { k.main->Barra_menusItemClick(10); }));
        QVERIFY(ui::findWindow(QStringLiteral("Ffiltro")));
        clinic::TFnewsletter* w = k.open();
        QVERIFY(w);
        auto check = [w](const char* when) {
            const int width = w->width();
            // Each picture's x must equal the window's own width minus its distance; e.g. a window
            // 900 wide puts the first picture at 841 and the banner at 475.
            const QList<QPair<QLabel*, int>> fromRight { { w->Image6, 59 }, { w->Image5, 93 }, { w->Image4, 134 },
                { w->Image3, 170 }, { w->Image7, 425 } };
            for (const auto& [picture, distance] : fromRight)
                QVERIFY2(picture->x() == width - distance,
                    qPrintable(QStringLiteral("%1, %2: %3 in a window %4 wide")
                                   .arg(QLatin1String(when), picture->toolTip())
                                   .arg(picture->x())
                                   .arg(width)));
        };
        // The heading as the band shows it: nothing over it, none of its text under the navigation
        // pictures; the right end of its text.
        auto heading = [w](const char* when) {
            // The band is grabbed as painted and compared pixel by pixel with the heading's own
            // image, but only over the room before the first navigation picture or the label's
            // width, whichever is smaller.
            const QImage band = w->Panel2->grab().toImage();
            const QImage title = w->Image1->pixmap().toImage();
            const QRect at = w->Image1->geometry();
            // E.g. a heading at x 10, 400 wide, with the picture at x 300, gives room 290; ink
            // ending at column 250 returns "250".
            const int room = std::min(at.width(), w->Image3->x() - at.x());
            int ink = -1;
            for (int y = 0; y < title.height(); ++y)
                for (int x = 0; x < title.width(); ++x) {
                    // The rightmost pixel darker than grey 200 marks where the text ends; a
                    // heading without such pixels, or with text running past the room, returns an
                    // error text.
                    if (qGray(title.pixel(x, y)) < 200)
                        ink = std::max(ink, x);
                    if (x < room && band.pixel(at.x() + x, at.y() + y) != title.pixel(x, y))
                        return QStringLiteral("%1: covered at %2,%3").arg(QLatin1String(when)).arg(x).arg(y);
                }
            if (ink < 0 || ink >= room)
                return QStringLiteral("%1: text to %2 in %3 pixels").arg(QLatin1String(when)).arg(ink).arg(room);
            return QString::number(ink);
        };
        QTRY_VERIFY(w->isVisible());
        check("opened");
        const QString whole = heading("opened");
        // An error text converts to 0, so this also fails when the heading was covered or cut.
        QVERIFY2(whole.toInt() > 0, qPrintable(whole));
        const int before = w->width();
        QWidget* frame = w->parentWidget();
        QVERIFY(frame);
        // The window sits inside a frame; the frame is resized and the wait lasts until the window
        // itself follows.
        frame->resize(frame->width() + 120, frame->height());
        QTRY_VERIFY(w->width() != before);
        check("resized");
        // Narrower, as restored in a small main window: the heading still reads whole.
        frame->resize(frame->width() - w->width() + 740, frame->height());
        QTRY_VERIFY(w->width() < before);
        check("narrowed");
        QCOMPARE(heading("narrowed"), whole);
    }

    void definitionsKeepTheirRules()
    {
        k.setUp();
        clinic::TFnewsletter* w = k.open();
        db::Query* q = w->Qnewsletter;
        // Browsing: the editors do not start an edit.
        w->cxTextEdit1->setFocus();
        QTest::keyClicks(w->cxTextEdit1, "x");
        QCOMPARE(q->state(), db::Query::Browse);

        w->cxButton3->click();
        QCOMPARE(q->state(), db::Query::Insert);
        // A new definition starts with size 10 and the remove-from-list box checked; the saved row
        // is checked for both below.
        QCOMPARE(w->cxDBSpinEdit1->text(), QStringLiteral("10"));
        QVERIFY(w->cxDBCheckBox2->isChecked());
        // Saving without a subject warns, stays in Insert and writes nothing.
        script->expect(BoxKind::Warning, QStringLiteral("Assunto é um campo obrigatório!!"));
        w->cxButton5->click();
        QCOMPARE(q->state(), db::Query::Insert);
        QCOMPARE(k.count(QStringLiteral("select count(*) from newsletter")), 0);

        w->cxTextEdit1->setFocus();
        QTest::keyClicks(w->cxTextEdit1, "Campanha d'Outono");
        w->cxComboBox1->setCurrentIndex(w->cxComboBox1->findText(QStringLiteral("IMAGEM")));
        // setCurrentIndex does not emit activated, so the signal is emitted by hand as a user
        // choice would.
        Q_EMIT w->cxComboBox1->activated(w->cxComboBox1->currentIndex());
        w->cxButton5->click();
        QCOMPARE(q->state(), db::Query::Browse);
        const int id = k.scalar(QStringLiteral("select max(id) from newsletter")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(q->field(QStringLiteral("ID")).asInteger(), id);
        QCOMPARE(
            k.scalar(QStringLiteral("select assunto from newsletter")).toString(), QStringLiteral("Campanha d'Outono"));
        QCOMPARE(k.scalar(QStringLiteral("select tipo_envio from newsletter")).toString(), QStringLiteral("IMAGEM"));
        QCOMPARE(k.scalar(QStringLiteral("select tamanho_letra from newsletter")).toInt(), 10);
        QCOMPARE(k.scalar(QStringLiteral("select remover_da_lista from newsletter")).toInt(), 1);

        // A second one; after its save the window stays on it, in key order.
        w->cxButton3->click();
        w->cxTextEdit1->setFocus();
        QTest::keyClicks(w->cxTextEdit1, "Segunda");
        w->cxButton5->click();
        // After the second save the window is on the second record in key order; the first
        // navigation picture goes back to the first.
        QCOMPARE(q->recNo(), 2);
        w->Image3Click();
        QCOMPARE(q->field(QStringLiteral("ID")).asInteger(), id);

        // Edit, then cancel.
        w->cxButton4->click();
        QCOMPARE(q->state(), db::Query::Edit);
        w->cxTextEdit1->selectAll();
        QTest::keyClicks(w->cxTextEdit1, "Outro");
        // Cancel must restore the stored subject in the editor, not keep the typed text.
        w->cxButton10->click();
        QCOMPARE(q->state(), db::Query::Browse);
        QCOMPARE(w->cxTextEdit1->text(), QStringLiteral("Campanha d'Outono"));

        // Delete asks first; No keeps it.
        script->expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar esta newsletter?"), false);
        w->cxButton11->click();
        QCOMPARE(k.count(QStringLiteral("select count(*) from newsletter")), 2);
        script->expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar esta newsletter?"), true);
        w->cxButton11->click();
        QCOMPARE(k.count(QStringLiteral("select count(*) from newsletter where id = ?"), { id }), 0);
        QCOMPARE(k.count(QStringLiteral("select count(*) from newsletter")), 1);
    }

    void attachmentChosenOnlyWhileEditing()
    {
        k.newsletter({});
        k.setUp();
        clinic::TFnewsletter* w = k.open();
        // While browsing no file box is expected; from Edit a cancelled box leaves the field empty
        // and an accepted one stores the chosen path.
        w->cxDBButtonEdit1->button()->trigger(); // browsing: no dialog
        w->cxButton4->click();
        script->expect(BoxKind::OpenFile, QStringLiteral("Anexo"), false);
        w->cxDBButtonEdit1->button()->trigger();
        QVERIFY(w->cxDBButtonEdit1->text().isEmpty());
        script->expect(BoxKind::OpenFile, QStringLiteral("Anexo"), true, QStringLiteral("/docs/tabela preços.pdf"));
        w->cxDBButtonEdit1->button()->trigger();
        w->cxButton5->click();
        QCOMPARE(k.scalar(QStringLiteral("select ficheiro_anexo from newsletter")).toString(),
            QStringLiteral("/docs/tabela preços.pdf"));
    }

    void formatEnablesItsEditors_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("text"); // RichEdit1
        QTest::addColumn<bool>("image"); // picture, link, colour, alignment
        QTest::addColumn<bool>("page"); // the older web-page address
        QTest::newRow("formatted text") << "TEXTO FORMATADO" << true << false << false;
        QTest::newRow("image") << "IMAGEM" << false << true << false;
        QTest::newRow("older web page") << "HTML" << false << false << true;
    }
    void formatEnablesItsEditors()
    {
        QFETCH(QString, format);
        QFETCH(bool, text);
        QFETCH(bool, image);
        QFETCH(bool, page);
        // The second definition has a format the list does not know; moving to it must leave the
        // editors as the first set them.
        k.newsletter({ { QStringLiteral("TIPO_ENVIO"), format } });
        k.newsletter({ { QStringLiteral("TIPO_ENVIO"), QStringLiteral("outro") } });
        k.setUp();
        clinic::TFnewsletter* w = k.open();
        auto check = [&] {
            QCOMPARE(w->RichEdit1->isEnabled(), text);
            // The image format enables picture, link, colour and alignment together, so all four
            // are checked against the one flag.
            for (QWidget* e : std::initializer_list<QWidget*> {
                     w->cxDBimage, w->cxDBHyperLinkEdit1, w->cxDBColorComboBox1, w->cxDBComboBox1 })
                QCOMPARE(e->isEnabled(), image);
            QCOMPARE(w->cxTextEdit2->isEnabled(), page);
        };
        QCOMPARE(w->cxComboBox1->currentText(), format);
        check();
        // A text of no format changes nothing.
        w->Image5Click();
        QCOMPARE(w->cxComboBox1->currentText(), QStringLiteral("outro"));
        check();
    }

    void sendingAccountFollowsTheDefinition()
    {
        k.newsletter({ { QStringLiteral("EMAIL_ENVIO"), QStringLiteral("geral@clinica.pt") } });
        k.newsletter({ { QStringLiteral("EMAIL_ENVIO"), QStringLiteral("antigo@clinica.pt") } });
        k.newsletter({ { QStringLiteral("EMAIL_ENVIO"), QStringLiteral("ana@clinica.pt") } });
        k.setUp();
        clinic::TFnewsletter* w = k.open();
        // Two rows: only accounts owned by the logged-in user, not the other user's.
        QCOMPARE(w->Qemail_utilizador->recordCount(), 2); // only the logged-in user's accounts
        QCOMPARE(accountShown(w), QStringLiteral("geral@clinica.pt"));
        QCOMPARE(w->cxDBLookupComboBox1->currentText(), QStringLiteral("geral@clinica.pt"));
        // The second definition's address is no account of this user: the query falls on its first
        // account and the combo shows nothing; the previous picture goes back to the first
        // definition.
        w->Image5Click(); // an address that is no account of the user: the first
        QCOMPARE(accountShown(w), QStringLiteral("ana@clinica.pt"));
        QCOMPARE(w->cxDBLookupComboBox1->currentText(), QString());
        w->Image4Click();
        QCOMPARE(accountShown(w), QStringLiteral("geral@clinica.pt"));

        // Choosing another account while editing makes it the sending account.
        w->cxButton4->click();
        const int i = w->cxDBLookupComboBox1->findText(QStringLiteral("ana@clinica.pt"));
        w->cxDBLookupComboBox1->setCurrentIndex(i);
        // The choice made while editing moves the accounts query, and the save writes that
        // account's address into email_envio.
        Q_EMIT w->cxDBLookupComboBox1->activated(i);
        QCOMPARE(accountShown(w), QStringLiteral("ana@clinica.pt"));
        w->cxButton5->click();
        QCOMPARE(k.scalar(QStringLiteral("select email_envio from newsletter where id = ?"),
                      { w->Qnewsletter->field(QStringLiteral("ID")).value() })
                     .toString(),
            QStringLiteral("ana@clinica.pt"));

        // An account added meanwhile is there when the window is active again.
        k.db().execute(QStringLiteral("insert into email_utilizador (id, cod_utilizador, email) values (0, 1, "
                                      "'novo@clinica.pt')"));
        // The activation reloads accounts (now 3) while keeping the one already current.
        w->FormActivate();
        QCOMPARE(w->Qemail_utilizador->recordCount(), 3);
        QCOMPARE(accountShown(w), QStringLiteral("ana@clinica.pt"));
    }

    void toolbarFormatsTheSelection()
    {
        k.newsletter({ { QStringLiteral("TIPO_ENVIO"), QStringLiteral("TEXTO FORMATADO") },
            { QStringLiteral("TEXTO"), QStringLiteral("Olá mundo") } });
        k.setUp();
        clinic::TFnewsletter* w = k.open();
        QTextEdit* e = w->RichEdit1;
        QCOMPARE(e->toPlainText(), QStringLiteral("Olá mundo"));
        // Browsing: the text is read-only and the tool bar changes nothing.
        QVERIFY(e->isReadOnly());
        e->selectAll();
        w->BoldButton->click();
        QVERIFY(e->document()->firstBlock().charFormat().fontWeight() != int(QFont::Bold));
        QVERIFY(!e->document()->isModified());
        w->BoldButton->click(); // up again

        w->cxButton4->click();
        QVERIFY(!e->isReadOnly());
        QTextCursor c = e->textCursor();
        // Positions 4 to 9 select "mundo" in "Olá mundo" (three letters and a space before it).
        c.setPosition(4);
        c.setPosition(9, QTextCursor::KeepAnchor);
        e->setTextCursor(c);

        w->BoldButton->click();
        w->UnderlineButton->click();
        // Four steps from the default 10 give the 14 pt checked below.
        w->cxSpinEdit1->stepBy(4);
        script->expect(BoxKind::Colour, QString(), true, QStringLiteral("#336699"));
        // The colour list's last item opens the colour box, answered here with a colour.
        Q_EMIT w->cxDBColorComboBox5->activated(w->cxDBColorComboBox5->count() - 1);
        w->CenterAlign->click();
        w->UnderlineButton->click(); // up again: underline off, bold kept

        // charFormat() at a position gives the format of the character before it, so 9 reads the
        // last letter of "mundo" and 3 the last of "Olá".
        auto formatAt = [&](int pos) {
            QTextCursor at(e->document());
            at.setPosition(pos);
            return at.charFormat();
        };
        const QTextCharFormat word = formatAt(9), before = formatAt(3);
        QCOMPARE(word.fontWeight(), int(QFont::Bold));
        QVERIFY(!word.fontUnderline());
        QCOMPARE(word.fontPointSize(), 14.0);
        QCOMPARE(word.foreground().color(), QColor(QStringLiteral("#336699")));
        QVERIFY(before.fontWeight() != int(QFont::Bold));
        QCOMPARE(e->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);

        // Saved as rich text, read back with its styles.
        w->cxButton5->click();
        // The stored text must be RTF whose last run is the styled word, with the paragraph
        // centred.
        const richtext::RichText stored
            = richtext::read(k.scalar(QStringLiteral("select texto from newsletter")).toString());
        QVERIFY(stored.rtf);
        QCOMPARE(stored.plainText(), QStringLiteral("Olá mundo"));
        QCOMPARE(stored.paragraphs.at(0).alignment, Qt::AlignHCenter);
        const richtext::Run& last = stored.paragraphs.at(0).runs.last();
        QCOMPARE(last.text, QStringLiteral("mundo"));
        QVERIFY(last.style.bold);
        QVERIFY(!last.style.underline);
        QCOMPARE(last.style.size, 14.0);
    }

    // The formatted text as a page a browser shows with the same words, accents and styles.
    void formattedTextBecomesAPage()
    {
        k.newsletter({ { QStringLiteral("TIPO_ENVIO"), QStringLiteral("TEXTO FORMATADO") } });
        k.setUp();
        clinic::TFnewsletter* w = k.open();
        w->cxButton4->click();
        QTextCursor c(w->RichEdit1->document());
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        // The text carries HTML-special characters, bold red text and a centred second paragraph
        // with a double space and a euro sign, all of which must survive as text.
        c.insertText(QStringLiteral("Olá <clientes> & \"amigos\" "));
        QTextCharFormat red;
        red.setFontWeight(QFont::Bold);
        red.setForeground(QColor(Qt::red));
        c.insertText(QStringLiteral("caros"), red);
        QTextBlockFormat centred;
        centred.setAlignment(Qt::AlignHCenter);
        c.insertBlock(centred, QTextCharFormat());
        c.insertText(QStringLiteral("Promoção:  10€"));

        // The conversion writes the page into the memo; its header and default font are checked
        // before a browser loads it.
        w->Button2Click();
        const QString html = w->Memo3->toPlainText();
        QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2")));
        QVERIFY(html.contains(QLatin1String("font-family:'Verdana';font-size:10pt")));

        QWebEngineView view;
        view.resize(600, 400);
        QSignalSpy loaded(&view, &QWebEngineView::loadFinished);
        view.setHtml(html);
        // A page load can be slow, so the wait here is longer than evaluate()'s.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
        // innerText sets paragraphs apart by a blank line; the kept blank is a non-breaking one.
        QCOMPARE(evaluate(view, QStringLiteral("document.body.innerText")).toString().replace(QChar::Nbsp, ' '),
            QStringLiteral("Olá <clientes> & \"amigos\" caros\n\nPromoção:  10€"));
        // The special characters must stay text: no element built from them may appear.
        QCOMPARE(evaluate(view, QStringLiteral("document.querySelectorAll('script').length")).toInt(), 0);
        const QString bold = QStringLiteral("getComputedStyle(document.getElementsByTagName('b')[0])");
        QCOMPARE(evaluate(view, bold + QStringLiteral(".fontWeight")).toString(), QStringLiteral("700"));
        QCOMPARE(evaluate(view, bold + QStringLiteral(".color")).toString(), QStringLiteral("rgb(255, 0, 0)"));
        // The second paragraph, the one created with centred alignment.
        QCOMPARE(evaluate(view, QStringLiteral("getComputedStyle(document.getElementsByTagName('p')[1]).textAlign"))
                     .toString(),
            QStringLiteral("center"));
    }

    // As a user: a new newsletter typed with formatted text, a format and a town; saved, filtered
    // and turned into a page.
    void newsletterFromStartToPage()
    {
        k.setUp();
        clinic::TFnewsletter* w = k.open();
        w->cxButton3->click();
        w->cxTextEdit1->setFocus();
        QTest::keyClicks(w->cxTextEdit1, "Dicas de inverno");
        const int f = w->cxComboBox1->findText(QStringLiteral("TEXTO FORMATADO"));
        w->cxComboBox1->setCurrentIndex(f);
        Q_EMIT w->cxComboBox1->activated(f);
        QVERIFY(w->RichEdit1->isEnabled());
        w->RichEdit1->setFocus();
        QTest::keyClicks(w->RichEdit1, "Beba ");
        w->BoldButton->click();
        // The accented letter goes in as one key event carrying its text; Bold is down only around
        // it and the next three letters.
        QTest::sendKeyEvent(QTest::Click, w->RichEdit1, Qt::Key_unknown, QStringLiteral("á"), Qt::NoModifier);
        QTest::keyClicks(w->RichEdit1, "gua");
        w->BoldButton->click();
        QTest::keyClicks(w->RichEdit1, " & descanse");
        // Page 1 holds the town field; "PORTO" must match only patient 1, whatever its case.
        w->cxButton16->click();
        w->cxDBTextEdit3->setFocus();
        QTest::keyClicks(w->cxDBTextEdit3, "PORTO");
        w->cxButton5->click();
        QCOMPARE(w->Qnewsletter->state(), db::Query::Browse);
        QCOMPARE(richtext::plainText(k.scalar(QStringLiteral("select texto from newsletter")).toString()),
            QStringLiteral("Beba água & descanse"));

        script->expect(BoxKind::Information, QStringLiteral("Nº Registos Filtrados 1"));
        w->cxButton1->click();
        QCOMPARE(recipients(w), QList<int> { 1 });

        w->Button2Click();
        const QString html = w->Memo3->toPlainText();
        // Bold wraps only the letters typed while it was down, and the ampersand is escaped.
        QVERIFY2(html.contains(QStringLiteral(">Beba <b>água</b> &amp; descanse</font>")), qPrintable(html));
        QVERIFY(html.trimmed().endsWith(QLatin1String("</html>")));
    }

    void converterWindow()
    {
        k.setUp();
        clinic::TForm_Rtf_Html f;
        QVERIFY(!f.isVisible());
        QCOMPARE(f.cmbType->currentText(), QStringLiteral("XHTML"));
        // The combo shows its first item while the options block keeps 1; only a user choice
        // changes it.
        QCOMPARE(f.options.outputFormat, 1); // the list's first item does not change the block
        QCOMPARE(f.options.htmlParts, 0);
        QCOMPARE(f.styleName->text(), QStringLiteral("ts"));
        QCOMPARE(f.styleName->maxLength(), 119);

        f.cmbType->setCurrentIndex(2);
        Q_EMIT f.cmbType->activated(2);
        QCOMPARE(f.options.outputFormat, 2);
        f.cmbParts->setCurrentIndex(1);
        QCOMPARE(f.options.htmlParts, 1);
        // Index -1 stands for typed text; the block keeps the last chosen value.
        f.cmbParts->setCurrentIndex(-1); // typed text: the block keeps its value
        QCOMPARE(f.options.htmlParts, 1);

        f.styleName->setText(QStringLiteral("nl"));
        // RTF sizes are in half points, so \fs30 must come out as 15 pt.
        f.rtfInput->setPlainText(QStringLiteral("{\\rtf1 a{\\f0\\cf0\\fs30 b}}"));
        f.Button2->click();
        QVERIFY(f.memOutput->toPlainText().contains(QLatin1String("<span style=\"font-size:15pt\">b</span>")));

        QTemporaryDir dir;
        // A missing input file reports its own text; once the file exists, the output appears in
        // the HTML folder named after the input with .htm.
        f.RtfName->setText(dir.filePath(QStringLiteral("nada.rtf")));
        f.HtmlName->setText(dir.path());
        f.Button1->click();
        QCOMPARE(f.result->text(), QStringLiteral("Can't open RTF file"));
        QFile rtf(dir.filePath(QStringLiteral("a.rtf")));
        QVERIFY(rtf.open(QIODevice::WriteOnly));
        rtf.write("{\\rtf1 ol\\'e1}");
        rtf.close();
        f.RtfName->setText(rtf.fileName());
        f.Button1->click();
        QCOMPARE(f.result->text(), QStringLiteral("Converting OK"));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("a.htm"))));
        // Codes without their own message, such as 1 and 7, fall back to the unknown-error text.
        const std::pair<int, const char*> codes[] = { { 2, "Not enough memory" }, { 3, "Can't create HTML file" },
            { 5, "RTF file has zero length" }, { 1, "Unknown Error" }, { 7, "Unknown Error" } };
        for (const auto& [code, text] : codes)
            QCOMPARE(clinic::TForm_Rtf_Html::resultText(code), QString::fromLatin1(text));
    }

    // ------------------------------------------------------------ recipient filter

    void groupNames_data()
    {
        // Read from the rows: digits are dropped first, then the first two characters, and the
        // rest splits on colons; e.g. "12::34Fisio" becomes "::Fisio", then "Fisio".
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("first two left after the digits dropped")
            << ":Fisio:Pilates" << QStringList { "isio", "Pilates" };
        QTest::newRow("digits go first") << "12::34Fisio" << QStringList { "Fisio" };
        QTest::newRow("two characters or fewer") << "1:a" << QStringList {};
        QTest::newRow("empty") << "" << QStringList {};
        // "1:2:Pilates:" becomes "::Pilates:", then "Pilates:"; the last colon adds no empty name,
        // while "::" inside keeps one.
        QTest::newRow("a last colon ends the list") << "1:2:Pilates:" << QStringList { "Pilates" };
        QTest::newRow("empty name between colons") << "xxPilates::Fisio" << QStringList { "Pilates", "", "Fisio" };
    }
    void groupNames()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, names);
        QCOMPARE(clinic::TFnewsletter::groupNames(stored), names);
    }

    void filterSelects_data()
    {
        QTest::addColumn<QVariantMap>("definition");
        QTest::addColumn<bool>("restricted");
        QTest::addColumn<QList<int>>("expected");
        // The patients with a non-empty e-mail and consent 1; every row below can only narrow this
        // set.
        const QList<int> everyone { 1, 2, 3, 7, 9, 10 };
        auto row = [](const char* name, const QVariantMap& d, const QList<int>& expected, bool restricted = false) {
            QTest::newRow(name) << d << restricted << expected;
        };
        row("no criteria: e-mail and consent only", {}, everyone);
        // The restricted user owns patients 2 and 3, both eligible.
        row("only his own patients", {}, { 2, 3 }, true);
        row("sex all", { { "SEXO", 3 } }, everyone);
        row("sex zero", { { "SEXO", 0 } }, everyone);
        row("men", { { "SEXO", 1 } }, { 2, 7, 10 });
        row("women, his own", { { "SEXO", 2 } }, { 3 }, true);
        // Patient 6 shares the town in lower case but lacks consent, so only patient 1 is left.
        row("town without regard to case", { { "LOCALIDADE", "pORTO" } }, { 1 });
        row("town must match whole", { { "LOCALIDADE", "Port" } }, {});
        // Typed wildcards pass through: "%o%" matches every eligible town containing an o, "_aro"
        // only one.
        row("town with a typed wildcard", { { "LOCALIDADE", "%o%" } }, { 1, 2, 7, 9 });
        row("town with one-letter wildcard", { { "LOCALIDADE", "_aro" } }, { 9 });
        row("town with an apostrophe", { { "LOCALIDADE", "sant'ana" } }, { 3 });
        row("town with accents", { { "LOCALIDADE", QStringLiteral("Évora") } }, { 7 });
        row("birthplace", { { "NATURALIDADE", "lisboa" } }, { 1 });
        // Age at least 30 keeps patient 1, who turns 30 today, and drops patient 2, who turns 30
        // tomorrow; patient 7's null birth date never matches an age bound.
        row("at least 30", { { "DA_IDADE", 30 } }, { 1, 3 });
        row("at least 0: born by today", { { "DA_IDADE", 0 } }, { 1, 2, 3, 9 });
        // Born on or after today minus 30 years: 1 exactly on the edge, 2, 9 and the future date
        // of 10; 3 is 45.
        row("born on or after 30 years ago", { { "A_IDADE", 30 } }, { 1, 2, 9, 10 });
        row("age range", { { "DA_IDADE", 29 }, { "A_IDADE", 30 } }, { 1, 2 });
        row("from patient 3", { { "INICIAR_CLIENTE_N", 3 } }, { 3, 7, 9, 10 });
        row("up to patient 3", { { "AO_CLIENTE_N", 3 } }, { 1, 2, 3 });
        row("range of 0 and less adds nothing", { { "INICIAR_CLIENTE_N", 0 }, { "AO_CLIENTE_N", -1 } }, everyone);
        // "12:Fisioterapia" leaves "isioterapia", part of two group names, so patients 1 and 7.
        row("one group, part of the name", { { "GRUPO", "12:Fisioterapia" } }, { 1, 7 });
        row("two groups", { { "GRUPO", ":Fisio:Pilates" } }, { 1, 2, 7, 9 });
        // "1:" leaves no name at all, so no group condition is added.
        row("no group left", { { "GRUPO", "1:" } }, everyone);
        row("an empty group name: any group", { { "GRUPO", "xx::Pilates" } }, { 1, 2, 7, 9 });
        // Female, Porto, 18 or older, numbers 1 to 5 and a group containing "isio": only patient
        // 1.
        row("everything together",
            { { "SEXO", 2 }, { "LOCALIDADE", "porto" }, { "DA_IDADE", 18 }, { "INICIAR_CLIENTE_N", 1 },
                { "AO_CLIENTE_N", 5 }, { "GRUPO", "1:Fisio" } },
            { 1 });
    }
    void filterSelects()
    {
        QFETCH(QVariantMap, definition);
        QFETCH(bool, restricted);
        QFETCH(QList<int>, expected);
        // The definition is inserted before login so the window opens on it; the filter reports
        // the count in a box, switches to page 1, and list and grid must agree.
        k.newsletter(definition);
        if (restricted)
            k.setUp(QStringLiteral("Rui D'Almeida"), QStringLiteral("rui123"));
        else
            k.setUp();
        clinic::TFnewsletter* w = k.open();
        script->expect(BoxKind::Information, QStringLiteral("Nº Registos Filtrados %1").arg(expected.size()));
        w->cxButton1->click();
        QCOMPARE(w->cxPageControl1->currentIndex(), 1);
        QCOMPARE(recipients(w), expected);
        QCOMPARE(w->cxGrid1->model()->rowCount(), expected.size());
    }

    void filterTakesWhatIsTypedAndKeepsItsResult()
    {
        k.setUp();
        clinic::TFnewsletter* w = k.open();
        // No definition yet: everyone who may receive.
        script->expect(BoxKind::Information, QStringLiteral("Nº Registos Filtrados 6"));
        // With no definition at all, the filter selects every eligible patient.
        w->cxButton1->click();
        QCOMPARE(recipients(w), (QList<int> { 1, 2, 3, 7, 9, 10 }));

        // Values typed and not saved count.
        w->cxButton3->click();
        w->cxDBTextEdit3->setFocus();
        QTest::keyClicks(w->cxDBTextEdit3, "Lisboa");
        script->expect(BoxKind::Information, QStringLiteral("Nº Registos Filtrados 1"));
        w->cxButton1->click();
        QCOMPARE(recipients(w), QList<int> { 2 });
        QCOMPARE(w->cxGrid1->displayText(0, 1), QStringLiteral("Bruno Sá"));

        // An age no date can hold: the error's text, and no list.
        w->cxDBTextEdit1->setFocus();
        // An age of 5000 years gives no valid date: the error box names it and the recipient query
        // is left inactive.
        QTest::keyClicks(w->cxDBTextEdit1, "5000");
        script->expect(BoxKind::Error, QStringLiteral("A idade 5000 não dá uma data válida."));
        w->cxButton1->click();
        QVERIFY(!w->Qdados_newsletter->active());
        QVERIFY(recipients(w).isEmpty());
    }
};

TAVOMERA_TEST_MAIN(TestNewsletter)

#include "tst_newsletter.moc"
