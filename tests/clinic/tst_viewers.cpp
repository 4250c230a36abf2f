// The three read-only viewers on a real database and a real browser engine: the access log of
// the patient shown (date bounds, order, other patients and the export's -1 rows), the time clock
// with "Actualizar", and the web-page window loading from a local HTTP server and reloading.

#include "CardFixture.h"
#include "HttpRecorder.h"
#include "ProgramMain.h"
#include "Ubrowser.h"
#include "Ulogs.h"
#include "Urelogio_ponto.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace cardtest;
using testing::DialogScript;

namespace
{

// Display texts of one column of a grid, top to bottom.
QStringList column(ui::DBGrid* grid, const QString& field)
{
    // Reads the row count afresh on each call, so the list reflects whatever the grid holds at
    // that moment; columnOf turns the field name into the view column that displayText expects,
    // and a grid with no rows gives an empty list.
    QStringList out;
    const int c = grid->columnOf(field);
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->displayText(r, c);
    return out;
}

// Turns the page's asynchronous toPlainText callback into a blocking call: the lambda sets text
// and done by reference, and the loop runs the event loop in 20 ms steps for up to 10 seconds so
// the callback can arrive. If it never does, the marker "(no text)" comes back, so the comparison
// fails with a readable value instead of hanging.
QString pageText(QWebEngineView* view)
{
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString& t) {
        text = t;
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000)
        QTest::qWait(20);
    return done ? text : QStringLiteral("(no text)");
}

// Each request adds the bool result of the path comparison, 0 or 1, so only requests for the SMS
// log page are counted and any other request the engine sends is left out.
int pageRequests(const testing::HttpRecorder& server)
{
    int n = 0;
    for (const auto& r : server.requests())
        n += r.path == QStringLiteral("/smsapi/smslog.php");
    return n;
}

} // namespace

// QtTest runs init before each test function, and before each data row, and cleanup after it, so
// k.setUp() and k.tearDown() bracket every case. The helpers below insert rows through k.db() and
// must run after init.
class TestViewers : public QObject
{
    Q_OBJECT
    Clinic k;

    // Inserts one access-log row for patient num with a fixed user; when must be in yyyy-MM-dd
    // hh:mm:ss form to parse, and origem defaults to the card's origin text. The export rows use
    // -1 as num, which the viewer must never list.
    void log(
        int num, const QString& when, const QString& text, const QString& origem = QStringLiteral("Ficha Paciente"))
    {
        k.db().execute(
            QStringLiteral("insert into log_cliente (id, num_cliente, descricao, utilizador, datahora, origem) "
                           "values (0, ?, ?, 'Ana Sá', ?, ?)"),
            { num, text, QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd hh:mm:ss")), origem });
    }

private Q_SLOTS:
    // The viewer and browser windows these tests show and close must not end the application's
    // event loop before the next test runs.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }
    void init() { k.setUp(); }
    void cleanup() { k.tearDown(); }

    // Bounds are dd/MM/yyyy text and an empty string leaves that side open. The expected lists are
    // newest first and come from the seven rows accessLog inserts. For example, "up to a day,
    // included" with 05/03/2024 keeps B at 23:59:59 of that day, so the upper bound covers the
    // whole day and not only its midnight.
    void accessLog_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("listed");
        // Five of the seven inserted rows: the other patient's row and the export row never
        // appear, and "Texto rico" is the visible text of the RTF description.
        const QStringList all = { "Texto rico", "D", "C", "B", "A" };
        QTest::newRow("no dates: every entry, newest first") << ""
                                                             << "" << all;
        QTest::newRow("up to a day, included") << ""
                                               << "05/03/2024" << QStringList { "B", "A" };
        QTest::newRow("both bounds included") << "05/03/2024"
                                              << "06/03/2024" << QStringList { "C", "B" };
        QTest::newRow("one day") << "01/03/2024"
                                 << "01/03/2024" << QStringList { "A" };
        QTest::newRow("from a day on") << "11/03/2024"
                                       << "" << QStringList { "Texto rico" };
        // With the start after the end nothing can match, so the grid stays empty; the bounds are
        // not swapped.
        QTest::newRow("from after to") << "06/03/2024"
                                       << "05/03/2024" << QStringList();
    }

    // The patient shown's rows only (never another patient's, never the export's -1 rows).
    void accessLog()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, listed);
        // The timestamps sit on the edges the data rows test: midnight of the 1st, the last second
        // of the 5th and midnight of the 6th.
        log(joao, "2024-03-01 00:00:00", "A");
        log(joao, "2024-03-05 23:59:59", "B");
        log(maria, "2024-03-05 10:00:00", "other patient");
        log(-1, "2024-03-05 11:00:00", "Exportação de Base de Dados de Pacientes para Excel", "BD Pacientes");
        log(joao, "2024-03-06 00:00:00", "C");
        log(joao, "2024-03-10 12:00:00", "D", "Ficha Cliente");
        // The description is stored as RTF markup; the expected list holds only its plain words,
        // so the viewer must show the text without the markup.
        log(joao, "2024-03-12 09:30:00", "{\\rtf1\\ansi{\\fonttbl{\\f0 Tahoma;}}\\f0 Texto \\b rico\\b0\\par}");
        // Selects the patient whose rows the viewer lists; the rows are inserted first so that one
        // press of Ok reads them all.
        Clinic::select(joao);

        DialogScript boxes;
        clinic::TFlogs viewer(Fpai);
        viewer.show();
        QCOMPARE(viewer.cxGrid17->model()->rowCount(), 0); // empty until "Ok"
        // Retyping an empty string clears the date, which leaves that bound open.
        retype(viewer.cxDateEdit1, from);
        retype(viewer.cxDateEdit2, to);
        QTest::mouseClick(viewer.cxButton45, Qt::LeftButton);
        QCOMPARE(column(viewer.cxGrid17, QStringLiteral("DESCRICAO")), listed);
        // Only data rows that list D check its other columns: DATAHORA shows as dd/MM/yyyy hh:mm
        // without seconds, and ORIGEM shows that row's different origin text.
        if (listed.contains(QStringLiteral("D"))) {
            const int d = listed.indexOf(QStringLiteral("D"));
            QCOMPARE(column(viewer.cxGrid17, QStringLiteral("DATAHORA")).at(d), QStringLiteral("10/03/2024 12:00"));
            QCOMPARE(column(viewer.cxGrid17, QStringLiteral("ORIGEM")).at(d), QStringLiteral("Ficha Cliente"));
            QCOMPARE(column(viewer.cxGrid17, QStringLiteral("UTILIZADOR")).at(d), QStringLiteral("Ana Sá"));
        }
        // Pressing it again with other dates reads the log again.
        retype(viewer.cxDateEdit1, QString());
        retype(viewer.cxDateEdit2, QString());
        QTest::mouseClick(viewer.cxButton45, Qt::LeftButton);
        // Five is the patient's whole list, the same as the undated data row, whatever bounds the
        // first press used.
        QCOMPARE(viewer.cxGrid17->model()->rowCount(), 5);
    }

    // The user's column shows its caption and the names in it whole, the list loaded or not.
    void accessLogUserColumnShowsWhole()
    {
        // current_timestamp keeps the one row inside the open bounds; the checks below compare the
        // user column's width with its caption before Ok and with this name after it.
        k.db().execute(
            QStringLiteral("insert into log_cliente (id, num_cliente, descricao, utilizador, datahora, "
                           "origem) values (0, ?, 'A', 'Administrador', current_timestamp, 'Ficha Paciente')"),
            { joao });
        Clinic::select(joao);
        DialogScript boxes;
        clinic::TFlogs viewer(Fpai);
        viewer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&viewer));
        ui::DBGrid* grid = viewer.cxGrid17;
        const int user = grid->columnOf(QStringLiteral("UTILIZADOR"));
        // Before Ok the grid has no rows, so this checks that the caption alone fits.
        QVERIFY(grid->columnWidth(user) >= grid->horizontalHeader()->sectionSizeHint(user));
        QTest::mouseClick(viewer.cxButton45, Qt::LeftButton);
        QCOMPARE(column(grid, QStringLiteral("UTILIZADOR")), QStringList { QStringLiteral("Administrador") });
        QVERIFY(grid->columnWidth(user) >= grid->horizontalHeader()->sectionSizeHint(user));
        // Called through the QAbstractItemView type; with the row now loaded, the hint is the
        // width the column's cell texts need, and the column must be at least that wide.
        const int names = static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(user);
        QVERIFY2(grid->columnWidth(user) >= names,
            qPrintable(QStringLiteral("%1 < %2").arg(grid->columnWidth(user)).arg(names)));
    }

    // The card's "LOGS" opens the viewer on the patient shown.
    void accessLogFromTheCard()
    {
        log(maria, "2024-03-05 10:00:00", "M");
        Clinic::select(maria);
        DialogScript boxes;
        testing::ModalQueue modals;
        QStringList seen;
        // Handlers answer the modal dialogs in the order they were pushed: the first dialog shown
        // gets cxButton17 clicked, which is expected to open the log viewer as the next modal
        // before the first one closes.
        modals.push([](QDialog& d) -> int {
            d.show();
            QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("cxButton17")), Qt::LeftButton);
            d.close();
            return QDialog::Rejected;
        });
        // A dialog that is not the log viewer is rejected without reading anything, so seen stays
        // empty and the comparison at the end fails.
        modals.push([&seen](QDialog& d) -> int {
            auto* viewer = qobject_cast<clinic::TFlogs*>(&d);
            if (!viewer)
                return QDialog::Rejected;
            QTest::mouseClick(viewer->cxButton45, Qt::LeftButton);
            seen = column(viewer->cxGrid17, QStringLiteral("DESCRICAO"));
            return QDialog::Rejected;
        });
        // guarded returns false if the double-click handler throws; modals.empty() then shows both
        // queued handlers ran.
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(modals.empty());
        // The card's own row comes first: it was written when the card was shown.
        QCOMPARE(seen, (QStringList { QStringLiteral("Consulta da Ficha de Paciente"), QStringLiteral("M") }));
    }

    void timeClock()
    {
        // Takes the connection as a parameter so one insert serves both the test's own connection
        // and the second one below; entrada, saida and invalido are QVariants so a NULL can be
        // bound, as for invalido on the first punch.
        auto punch = [this](db::Connection& c, const QString& who, QVariant entrada, QVariant saida,
                         const QString& when, QVariant invalido) {
            c.execute(QStringLiteral("insert into relogio_ponto (id, utilizador, entrada, saida, data_hora, invalido) "
                                     "values (0, ?, ?, ?, ?, ?)"),
                { who, entrada, saida, QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd hh:mm")), invalido });
        };
        punch(k.db(), QStringLiteral("Ana Sá"), 1, 0, QStringLiteral("2024-03-01 09:00"), QVariant());
        punch(k.db(), QStringLiteral("Rui Lopes"), QVariant(), 1, QStringLiteral("2024-03-01 18:05"), 1);

        clinic::TFrelogio_ponto viewer(Fpai);
        viewer.show();
        ui::DBGrid* g = viewer.cxGrid1;
        QCOMPARE(column(g, QStringLiteral("UTILIZADOR")),
            (QStringList { QStringLiteral("Ana Sá"), QStringLiteral("Rui Lopes") }));
        QCOMPARE(column(g, QStringLiteral("DATA_HORA")),
            (QStringList { QStringLiteral("01/03/2024 09:00"), QStringLiteral("01/03/2024 18:05") }));
        // Reads the check-state role; an empty QVariant converts to 0, which is Qt::Unchecked, so
        // a NULL column counts as not ticked here.
        auto ticked = [g](int row, const QString& field) {
            return g->model()->index(row, g->columnOf(field)).data(Qt::CheckStateRole).toInt() == Qt::Checked;
        };
        QVERIFY(ticked(0, QStringLiteral("ENTRADA")));
        QVERIFY(!ticked(0, QStringLiteral("SAIDA")));
        QVERIFY(!ticked(0, QStringLiteral("INVALIDO"))); // NULL shows unticked
        QVERIFY(!ticked(1, QStringLiteral("ENTRADA")));
        QVERIFY(ticked(1, QStringLiteral("SAIDA")));
        QVERIFY(ticked(1, QStringLiteral("INVALIDO")));

        // A punch the clock writes meanwhile appears with "Actualizar".
        auto other = testing::TestDb::connect(k.dbPath);
        punch(*other, QStringLiteral("Marta"), 1, 0, QStringLiteral("2024-03-02 08:55"), 0);
        QCOMPARE(g->model()->rowCount(), 2);
        QTest::mouseClick(viewer.cxButton1, Qt::LeftButton);
        QCOMPARE(column(g, QStringLiteral("UTILIZADOR")),
            (QStringList { QStringLiteral("Ana Sá"), QStringLiteral("Rui Lopes"), QStringLiteral("Marta") }));
    }

    // A real browser engine: the page its opener names, and the reload button.
    void webPage()
    {
        // The server answers every request with replyBody and records each one; changing replyBody
        // before the reload lets the test tell the two loads apart.
        testing::HttpRecorder server;
        server.replyBody = "Registo de SMS: 3 mensagens";
        clinic::TFbrowser window(Fpai);
        window.show();
        // The spy is attached before navigate so the first loadFinished cannot be missed.
        QSignalSpy loaded(window.WebBrowser1, &QWebEngineView::loadFinished);
        window.navigate(QUrl(server.baseUrl() + QStringLiteral("/smsapi/smslog.php?user=clinica&pass=segredo")));
        // Waits up to 30 seconds for exactly one finished load; loadFinished carries true only
        // when the load succeeded.
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 30000);
        QCOMPARE(loaded.at(0).at(0).toBool(), true);
        QCOMPARE(pageText(window.WebBrowser1), QStringLiteral("Registo de SMS: 3 mensagens"));
        QCOMPARE(pageRequests(server), 1); // the engine also asks for a favicon
        QCOMPARE(server.requests().at(0).path, QStringLiteral("/smsapi/smslog.php"));
        // The query string reaches the server as sent, so the recorded request exposes its user
        // parameter.
        QCOMPARE(server.requests().at(0).value(QStringLiteral("user")), QStringLiteral("clinica"));

        server.replyBody = "Registo de SMS: 4 mensagens";
        // The reload button cxButton7 must cause a second finished load and a second request to
        // the page, and the page must show the new body rather than a cached one.
        QTest::mouseClick(window.cxButton7, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 2, 30000);
        QCOMPARE(pageText(window.WebBrowser1), QStringLiteral("Registo de SMS: 4 mensagens"));
        QCOMPARE(pageRequests(server), 2);
    }
};

TAVOMERA_TEST_MAIN(TestViewers)

#include "tst_viewers.moc"
