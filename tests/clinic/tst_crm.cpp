// The patient list: what each user sees, the quick search, the filter, the patient and
// consultation-record rules with their change log, delete refusals and the Excel export.
#include "CrmFixture.h"
#include "FocusMark.h"
#include "PrivateServer.h"
#include "ProgramMain.h"
#include "excel/XlsWriter.h"
#include "ui/Guard.h"
#include "ui/VerticalGrid.h"

#include "ReadBack.h"
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QWheelEvent>

using namespace crmtest;
using clinic::TFcrm;
using testing::DialogScript;
using testing::drawsItsFocus;
using testing::XlsFile;
using ui::BoxKind;

// Drives the clinic program's patient list window through Qt Test, acting on its widgets and
// queries the way a user would. Each slot logs in through the Clinic fixture, then checks the
// listed patient numbers, the query's SQL, the message boxes shown and the rows written to the
// database and change log. Data-driven slots pair a _data table with a body that fetches its
// columns. DialogScript and ModalQueue are set up before the click that raises a box or dialog.
// TFcrm::openPatientCard is replaced so the card's typing and saving run inline. The metatype
// declaration lets QList<int> serve as a QTest column type for the expected patient numbers.
Q_DECLARE_METATYPE(QList<int>)

namespace
{

// Goes through QTest's mouse press and release rather than a direct call, so the button reacts as
// it would to a user's click, through its own mouse events.
void click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// Focus, then text, then Return, in that order: the tests treat the Return key in cxbd as what
// starts the quick search, so setting the text alone would leave the list as it was. Callers
// expect the list to be re-read by the time this returns.
void typeSearch(const QString& text)
{
    Fcrm->cxbd->setFocus();
    Fcrm->cxbd->setText(text);
    QTest::keyClick(Fcrm->cxbd, Qt::Key_Return);
}

// Joins the query's SQL lines into one text. Tests take it before and after an action and compare
// the two, which proves that a refused or failed action left the statement unchanged.
QString sqlOf(db::Query* q)
{
    return q->sql().text();
}

// A stand-in for the patient card: a window of that name with the age label, as the rules see it.
struct FakeCard {
    // Marked with the card's window name below, so code that looks the card up by that name
    // reaches this widget.
    QWidget window;
    QLabel* label;
    // The label is a child of the window and carries the object name the age rules write to. Its
    // non-empty starting text means a later empty text shows the label was actually written, not
    // left untouched.
    FakeCard()
    {
        ui::markWindow(&window, QStringLiteral("Fpaciente"));
        label = new QLabel(&window);
        label->setObjectName(QStringLiteral("Label16"));
        label->setText(QStringLiteral("antes"));
    }
};

} // namespace

// Holds one Clinic fixture that every slot reuses. start logs in and cleanup tears down after each
// slot, so nothing carries over from one slot to the next. Fcrm and Fpai, used without an owner,
// point at the list window and the main window once start has run.
class TestCrm : public QObject
{
    Q_OBJECT
    Clinic clinic_;

    // Defaults to the user who sees every patient and holds every right. Slots that test the
    // restricted user or the user without rights pass that user's name and password explicitly.
    void start(const QString& user = QStringLiteral("Ana Sá"), const QString& pass = QStringLiteral("ana123"))
    {
        clinic_.setUp(user, pass);
    }

    // The whole list again, read through a private server as a workstation of the network reads it.
    bool listThroughServer(testing::PrivateServer& server)
    {
        // Fails before touching the connection, so a server that cannot start leaves the embedded
        // attachment as it was. The caller's QVERIFY then stops the slot.
        if (!server.start())
            return false;
        // The open attachment is dropped and the ini rewritten to the server's location before the
        // show-all click. The re-read that click makes therefore reconnects over the network, not
        // embedded.
        clinic_.db().disconnect();
        testing::TestDb::writeIni(clinic_.workDir, server.location(clinic_.dbPath));
        click(Fcrm->cxButton7);
        return true;
    }

private Q_SLOTS:
    // Qt Test calls this after every slot, including one that stopped at a failed QVERIFY, so the
    // next slot always starts from a fresh fixture.
    void cleanup() { clinic_.tearDown(); }

    // ---- the window and what each user sees

    void loginOpensTheList()
    {
        start();
        // The window registry and the Fcrm global must name the same object; other windows reach
        // the list through either one.
        QVERIFY(ui::findWindow(QStringLiteral("Fcrm")) == Fcrm);
        auto* sub = qobject_cast<QMdiSubWindow*>(Fcrm->parentWidget());
        QVERIFY(sub);
        QVERIFY(sub->isMaximized());
        // The login list is the whole table in patient-number order. This is compared unsorted,
        // unlike the data-driven checks, which sort first.
        QCOMPARE(Clinic::listed(), Clinic::all()); // ordered by number
        // recNo is 1-based, so 1 means the cursor stands on the first patient after login.
        QCOMPARE(Fcrm->Qcrm->recNo(), 1);
        QCOMPARE(Fpai->statusUser->text(), QStringLiteral("Utilizador: Ana Sá"));
        QCOMPARE(Fpai->statusDate->text(), QStringLiteral("Data: ") + QDate::currentDate().toString("dd/MM/yyyy"));
        QCOMPARE(clinic::sincroniza_agenda, 1);
        // The history, agenda, group and cancelled-booking queries are all opened at login,
        // alongside the patient list.
        QVERIFY(Fcrm->Qhistorico->active() && Fcrm->Qagenda->active() && Fcrm->Qgrupo->active()
            && Fcrm->Qagendamentos_anulados->active());
        // At login the filter panel stays hidden and only the grid is shown. The filter test opens
        // the panel with cxButton4 first.
        QVERIFY(!Fcrm->Pfiltro->isVisible());
        QVERIFY(Fcrm->cxGrid1DBTableView1->isVisible());

        // Closing the window only minimises it: it lives until the program ends.
        sub->close();
        // The global stays set after close because the subwindow is only minimised. Other windows
        // can go on reaching the list through Fcrm.
        QVERIFY(Fcrm != nullptr);
        QVERIFY(sub->isMinimized());

        // The navigation pictures keep their distance from the right edge.
        QCOMPARE(Fcrm->Image6->x(), Fcrm->width() - 59);
        // Both offsets are measured from the window's current width, so the check holds at
        // whatever size the maximised window has.
        QCOMPARE(Fcrm->Image3->x(), Fcrm->width() - 170);
    }

    void eachUserSeesHisPatients_data()
    {
        // Each row pairs a user with the way the list is filled: list takes the login list as it
        // stands, search types into the quick box, town fills the filter's Localidade row.
        // Expected patient numbers are compared after sorting.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("all patients: whole list") << "Ana Sá"
                                                  << "ana123"
                                                  << "list"
                                                  << "" << Clinic::all();
        // The restricted user sees only patients 2 and 3, whether he lists everything or searches
        // for a single letter both names contain.
        QTest::newRow("restricted: whole list") << "Rui D'Almeida"
                                                << "rui123"
                                                << "list"
                                                << "" << QList<int> { maria, ana };
        QTest::newRow("restricted: search finds only his") << "Rui D'Almeida"
                                                           << "rui123"
                                                           << "search"
                                                           << "a" << QList<int> { maria, ana };
        // The phone belongs to patient 1, whom the unrestricted user finds in the next row. The
        // restricted user gets an empty list: his restriction holds inside the search too.
        QTest::newRow("restricted: search by another's phone") << "Rui D'Almeida"
                                                               << "rui123"
                                                               << "search"
                                                               << "912345678" << QList<int> {};
        QTest::newRow("all patients: search by phone") << "Ana Sá"
                                                       << "ana123"
                                                       << "search"
                                                       << "912345678" << QList<int> { joao };
        // Two town rows for the restricted user: another user's patients stay out even when the
        // town matches, while his own patient in the accented town is found.
        QTest::newRow("restricted: filter by another's town") << "Rui D'Almeida"
                                                              << "rui123"
                                                              << "town"
                                                              << "porto" << QList<int> {};
        QTest::newRow("restricted: filter by his town") << "Rui D'Almeida"
                                                        << "rui123"
                                                        << "town"
                                                        << "évora" << QList<int> { ana };
        // PORTO in capitals matches the three patients of that town, so the town filter ignores
        // case here as well as in the filter table.
        QTest::newRow("all patients: filter by town") << "Ana Sá"
                                                      << "ana123"
                                                      << "town"
                                                      << "PORTO" << QList<int> { joao, jose, rita };
    }
    void eachUserSeesHisPatients()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, action);
        QFETCH(QString, value);
        QFETCH(QList<int>, expected);
        start(user, password);
        // The list action needs no step here, because start has already shown the login list.
        if (action == "search") {
            typeSearch(value);
        } else if (action == "town") {
            // The panel is opened and checked visible before the row is set, so the filter runs
            // the way a user would reach it.
            click(Fcrm->cxButton4);
            QVERIFY(Fcrm->Pfiltro->isVisible());
            Fcrm->cxVerticalGrid1->setValue(Fcrm->cxVerticalGridLocalidade, value);
            click(Fcrm->cxButton5);
        }
        // Sorted because the search and the filter both order by number, while the data rows give
        // the patients in any order.
        QCOMPARE(Clinic::sorted(Clinic::listed()), expected);
    }

    // ---- quick search

    void quickSearch_data()
    {
        // Each row's text is typed into the box; expected is the set of patients shown. Names
        // ignore case and accents and match in part. Phone, ID card and tax numbers match whole,
        // with blanks ignored on both sides. E-mail matches exactly, case included.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("accents folded") << "conceicao" << QList<int> { maria };
        QTest::newRow("case and accents") << "GONCALVES" << QList<int> { joao };
        QTest::newRow("accented text, accented capitals stored") << "josé álvaro" << QList<int> { jose };
        // Four letters taken from inside an accented name still find its patient, so names match
        // by part, not only by prefix.
        QTest::newRow("part of a name") << "lvar" << QList<int> { jose };
        QTest::newRow("phone stored with blanks") << "912345678" << QList<int> { joao };
        QTest::newRow("phone typed with blanks") << "936 666 666" << QList<int> { joao };
        // Six of the nine digits find nobody, unlike the partial name above: phone numbers match
        // only whole.
        QTest::newRow("part of a phone finds nobody") << "936666" << QList<int> {};
        QTest::newRow("ID card stored with blanks") << "12345678" << QList<int> { ana };
        QTest::newRow("tax number") << "123 456 789" << QList<int> { ana };
        QTest::newRow("e-mail exactly") << "joao@exemplo.pt" << QList<int> { joao };
        // The same address in capitals finds nobody, so e-mail is the one field compared with its
        // case.
        QTest::newRow("e-mail in another case") << "JOAO@exemplo.pt" << QList<int> {};
        QTest::newRow("apostrophe") << "D'Almeida" << QList<int> { ana };
        QTest::newRow("apostrophe and accents") << "d'almeida" << QList<int> { ana };
        // The brackets, quote and dashes are searched for as ordinary characters. No patient holds
        // them, so the list comes back empty rather than whole.
        QTest::newRow("SQL in the box is just text") << "x') or (1=1) --" << QList<int> {};
        QTest::newRow("empty box: every named patient") << "" << Clinic::all();
    }
    void quickSearch()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        start();
        typeSearch(text);
        QVERIFY(Fcrm->Qcrm->active());
        QCOMPARE(Clinic::sorted(Clinic::listed()), expected);
        // The statement starts the same way for every text: the select, the where 1=1 line that
        // every condition joins with and, then the bracket that opens the search conditions.
        QVERIFY(sqlOf(Fcrm->Qcrm).startsWith("select * from paciente a\nwhere 1=1\nand\n("));
        QCOMPARE(Fcrm->Qcrm->sql().count(), 14); // no responsible-user line for Ana

        // "limpar" empties the box and shows the whole list again.
        click(Fcrm->cxButton27);
        // The box is checked before the list, so reloading the whole list while leaving the old
        // text in the box fails the test.
        QCOMPARE(Fcrm->cxbd->text(), QString());
        QCOMPARE(Clinic::listed(), Clinic::all());
    }

    void restrictedSearchHasItsLine()
    {
        start(QStringLiteral("Rui D'Almeida"), QStringLiteral("rui123"));
        typeSearch(QStringLiteral("almeida"));
        // The restricted user's statement has one line more than the 14 the unrestricted search
        // gives. That line sits at index 2, right after the where 1=1 anchor and before the
        // bracketed search, and names his user number.
        QCOMPARE(Fcrm->Qcrm->sql().count(), 15);
        QCOMPARE(Fcrm->Qcrm->sql()[2], QStringLiteral("and responsavel=2"));
        QCOMPARE(Clinic::listed(), QList<int> { ana });
    }

    // ---- filter

    void filter_data()
    {
        // Each criterion is split at its first equals sign: the caption finds the grid row and the
        // rest is the value, so a value may contain another equals sign.
        QTest::addColumn<QStringList>("criteria"); // "row=value"
        QTest::addColumn<QList<int>>("expected");
        const int y = Clinic::year();
        Q_UNUSED(y);
        // pOrTo finds the three patients of the town, while the next row's Port finds nobody: town
        // ignores case and matches the whole text.
        QTest::newRow("town ignores case, must match whole")
            << QStringList { "Localidade=pOrTo" } << QList<int> { joao, jose, rita };
        QTest::newRow("part of a town finds nobody") << QStringList { "Localidade=Port" } << QList<int> {};
        // A percent sign typed into the row acts as a wildcard, so Port% reaches the three
        // patients that Port alone misses.
        QTest::newRow("town with wildcard") << QStringList { "Localidade=Port%" } << QList<int> { joao, jose, rita };
        // The apostrophe in the town name is filtered as text and finds its one patient.
        QTest::newRow("town with apostrophe") << QStringList { "Localidade=sant'ana" } << QList<int> { pedro };
        QTest::newRow("accented town") << QStringList { "Localidade=ÉVORA" } << QList<int> { ana };
        QTest::newRow("sex") << QStringList { "Sexo=Feminino" } << QList<int> { maria, ana, rita, sofia };
        // Only patients 1, 2, 3 and 5 have a birth date, as the large-age row shows. Every age
        // criterion therefore leaves out all the others.
        QTest::newRow("from age") << QStringList { "da idade=30" } << QList<int> { joao, maria, rita };
        QTest::newRow("to age") << QStringList { "à idade=25" } << QList<int> { ana };
        QTest::newRow("age range") << QStringList { "da idade=25", "à idade=45" } << QList<int> { joao, maria, rita };
        // Any whole age is a year count: a large one keeps every patient with a birth date.
        QTest::newRow("large age") << QStringList { "à idade=250" } << QList<int> { joao, maria, ana, rita };
        QTest::newRow("from a large age") << QStringList { "da idade=250" } << QList<int> {};
        QTest::newRow("profession ignores case") << QStringList { "Profissão=professor" } << QList<int> { joao };
        // Vazio and the no-consent box list the same patients, numbers 8 to 12 included. Every
        // patient without an e-mail here also lacks consent.
        QTest::newRow("e-mail filled") << QStringList { "E-Mail=Preenchido" } << QList<int> { joao, rita };
        QTest::newRow("e-mail empty") << QStringList { "E-Mail=Vazio" }
                                      << QList<int> { maria, ana, jose, pedro, sofia, 8, 9, 10, 11, 12 };
        QTest::newRow("consent") << QStringList { "Consent. RGPD=1" } << QList<int> { joao, rita };
        QTest::newRow("no consent") << QStringList { "Sem Consent. RGPD=1" }
                                    << QList<int> { maria, ana, jose, pedro, sofia, 8, 9, 10, 11, 12 };
        // Both consent boxes together give an empty list, because criteria join with and, like the
        // town and sex row below, and no patient has and lacks consent at once.
        QTest::newRow("both consent boxes")
            << QStringList { "Consent. RGPD=1", "Sem Consent. RGPD=1" } << QList<int> {};
        QTest::newRow("town and sex") << QStringList { "Localidade=porto", "Sexo=Masculino" }
                                      << QList<int> { joao, jose };
        // With no row filled the filter adds no condition and lists every patient, whatever the
        // quick box holds.
        QTest::newRow("nothing filled") << QStringList {} << Clinic::all();
    }
    void filter()
    {
        QFETCH(QStringList, criteria);
        QFETCH(QList<int>, expected);
        start();
        // The filter does not look at the quick-search box.
        Fcrm->cxbd->setText(QStringLiteral("joão"));
        ui::VerticalGrid* g = Fcrm->cxVerticalGrid1;
        for (const QString& c : criteria) {
            const QString caption = c.section('=', 0, 0), value = c.section('=', 1);
            // Rows are found by caption, not by position, so reordering the panel keeps the table
            // valid. A caption that is not found fails with that caption as the message.
            int row = -1;
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->caption(r) == caption)
                    row = r;
            QVERIFY2(row >= 0, qPrintable(caption));
            // Check rows take a bool, where "1" ticks the box and any other text leaves it clear.
            // Text rows take the value as typed.
            if (g->rowKind(row) == ui::VerticalGrid::Check)
                g->setValue(row, value == "1");
            else
                g->setValue(row, value);
        }
        click(Fcrm->cxButton5);
        QCOMPARE(Clinic::sorted(Clinic::listed()), expected);
        // Whatever the criteria, the statement's last line orders by patient number.
        QCOMPARE(Fcrm->Qcrm->sql().lines().last(), QStringLiteral("order by num_paciente"));

        // Clearing the rows leaves the list as it is.
        const QList<int> before = Clinic::listed();
        // cxButton8 empties every row, text and check alike, but sends no new query: the list
        // shown stays the one the filter produced.
        click(Fcrm->cxButton8);
        QVERIFY(g->isEmpty(Fcrm->cxVerticalGridLocalidade));
        QVERIFY(!g->value(Fcrm->cxVerticalGrid1Assinou).toBool());
        QCOMPARE(Clinic::listed(), before);
    }

    // Every row of the filter panel is 24 pixels high; a text row shows a box to type in.
    void filterPanelRows()
    {
        start();
        click(Fcrm->cxButton4);
        QVERIFY(Fcrm->Pfiltro->isVisible());
        auto* tree = Fcrm->cxVerticalGrid1->findChild<QTreeWidget*>();
        QVERIFY(tree);
        int rows = 0;
        // Walks every item of the panel's tree, counting them while checking each row's drawn
        // height.
        for (QTreeWidgetItemIterator it(tree); *it; ++it, ++rows)
            QCOMPARE(tree->visualItemRect(*it).height(), 24);
        // The item count must equal the grid's rowCount, so no row is left out of the tree and
        // none appears twice.
        QCOMPARE(rows, Fcrm->cxVerticalGrid1->rowCount());
        // The four text rows: town, both age bounds and profession. Each must show a visible,
        // framed box to type in.
        for (int row : { Fcrm->cxVerticalGridLocalidade, Fcrm->cxVerticalGrid_da_idade, Fcrm->cxVerticalGrid_a_idade,
                 Fcrm->cxVerticalGridProfissao }) {
            auto* box = qobject_cast<QLineEdit*>(Fcrm->cxVerticalGrid1->editor(row));
            QVERIFY(box && box->isVisible() && box->hasFrame());
        }
    }

    void ageThatIsNotANumberSendsNoSql_data()
    {
        // Each value is refused before any SQL is built: letters, a number with a letter after it,
        // a signed number, a decimal comma, and a bracketed condition.
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("value");
        QTest::newRow("letters") << "da idade"
                                 << "trinta";
        QTest::newRow("number and letters") << "à idade"
                                            << "30a";
        QTest::newRow("negative, which would comment out the SQL") << "da idade"
                                                                   << "-5";
        QTest::newRow("decimal") << "à idade"
                                 << "3,5";
        QTest::newRow("SQL") << "da idade"
                             << "1) or (1=1";
    }
    void ageThatIsNotANumberSendsNoSql()
    {
        QFETCH(QString, row);
        QFETCH(QString, value);
        start();
        // A search first gives a statement and a list to compare against, so the check can show
        // that the refused filter changed neither.
        typeSearch(QStringLiteral("porto"));
        const QString sql = sqlOf(Fcrm->Qcrm);
        const QList<int> before = Clinic::listed();
        // The caption picks one of the two age rows and also fills the %1 of the expected warning,
        // so one table covers both bounds.
        const int r = row == "da idade" ? Fcrm->cxVerticalGrid_da_idade : Fcrm->cxVerticalGrid_a_idade;
        Fcrm->cxVerticalGrid1->setValue(r, value);
        DialogScript boxes;
        boxes.expect(BoxKind::Warning,
            QStringLiteral("O campo \"%1\" tem de ser uma idade em anos (um número inteiro)!!").arg(row));
        click(Fcrm->cxButton5);
        // Exactly the one warning was shown and answered; the checks after it show that no query
        // ran.
        QVERIFY(boxes.allAnswered());
        QCOMPARE(sqlOf(Fcrm->Qcrm), sql);
        QVERIFY(Fcrm->Qcrm->active());
        QCOMPARE(Clinic::listed(), before);
    }

    // A search or filter the database refuses shows why and leaves the list as it was.
    void refusedSearchKeepsTheList_data()
    {
        // Each row puts text into the search box or the filter's town row. The expected error
        // names the first character the database cannot hold, or says the text is too long.
        QTest::addColumn<QString>("how"); // "search" or "filter"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("search, character the database cannot hold")
            << "search" << QStringLiteral("Łódź")
            << QStringLiteral("O texto contém um carácter que a base de dados não aceita: «Ł».");
        // Nine thousand letters give a text longer than the database accepts, and the error says
        // so without naming a character.
        QTest::newRow("search, text too long") << "search" << QString(9000, QLatin1Char('a'))
                                               << QStringLiteral("O texto é mais longo do que a base de dados aceita.");
        QTest::newRow("filter, character the database cannot hold")
            << "filter" << QStringLiteral("東京")
            << QStringLiteral("O texto contém um carácter que a base de dados não aceita: «東».");
    }
    void refusedSearchKeepsTheList()
    {
        QFETCH(QString, how);
        QFETCH(QString, text);
        QFETCH(QString, message);
        start();
        // The single-letter search gives a list of several patients, and moving to its last row
        // lets the check show that the cursor did not jump back to row 1 after the refusal.
        typeSearch(QStringLiteral("o"));
        Fcrm->Qcrm->last();
        const QString sql = sqlOf(Fcrm->Qcrm);
        const QList<int> before = Clinic::listed();
        const int current = Fcrm->Qcrm->recNo();
        // A list of at least two rows is needed for the recNo check to tell the last row from the
        // first.
        QVERIFY(before.size() > 1);

        DialogScript boxes;
        boxes.expect(BoxKind::Error, message);
        if (how == "search") {
            typeSearch(text);
        } else {
            Fcrm->cxVerticalGrid1->setValue(Fcrm->cxVerticalGridLocalidade, text);
            click(Fcrm->cxButton5);
        }
        QVERIFY(boxes.allAnswered());
        QVERIFY(Fcrm->Qcrm->active());
        QCOMPARE(sqlOf(Fcrm->Qcrm), sql);
        QCOMPARE(Clinic::listed(), before);
        QCOMPARE(Fcrm->Qcrm->recNo(), current);
        // The grid's own row count must match the list held, so the grid was not emptied while the
        // query kept its rows.
        QCOMPARE(Fcrm->cxGrid1DBTableView1->model()->rowCount(), before.size());
    }

    // The database goes away mid-session: every action says so, ends nothing and loses nothing;
    // once it is back the next action works. Embedded, the attachment is cut and the location
    // names a server nobody answers on; through a server of our own, that server is stopped and
    // started again.
    void databaseGoneMidSession_data()
    {
        QTest::addColumn<bool>("throughServer");
        QTest::newRow("attachment cut, no server at the location") << false;
        QTest::newRow("server stopped and started again") << true;
    }
    void databaseGoneMidSession()
    {
        QFETCH(bool, throughServer);
        start();
        std::unique_ptr<testing::PrivateServer> server;
        if (throughServer) {
            // Only the server case starts a server and reconnects through it. The embedded case
            // keeps the connection start made.
            server = std::make_unique<testing::PrivateServer>(testing::TestDb::tempDir() + QStringLiteral("/server"));
            QVERIFY(server->start());
            clinic_.db().disconnect();
            testing::TestDb::writeIni(clinic_.workDir, server->location(clinic_.dbPath));
        }
        typeSearch(QStringLiteral("o"));
        const QList<int> before = Clinic::listed();
        const QString sql = sqlOf(Fcrm->Qcrm);
        QVERIFY(before.size() > 1);

        if (throughServer) {
            // A remote protocol that starts with TCP proves the attachment really goes through the
            // server before the server is stopped.
            QVERIFY(clinic_
                        .scalar("select mon$remote_protocol from mon$attachments "
                                "where mon$attachment_id = current_connection")
                        .toString()
                        .startsWith(QStringLiteral("TCP")));
            server->stop();
        } else {
            // This connection's number is read, then a second connection deletes it from
            // mon$attachments, which ends this session's attachment. The ini is rewritten to a
            // location nobody answers on, so every reconnect fails as well.
            const QVariant mine = clinic_.scalar("select current_connection from rdb$database");
            auto other = testing::TestDb::connect(clinic_.dbPath);
            other->execute("delete from mon$attachments where mon$attachment_id = ?", { mine });
            testing::TestDb::writeIni(clinic_.workDir, QStringLiteral("127.0.0.1/1:") + clinic_.dbPath);
        }

        const QString unreachable = QStringLiteral("Não foi possível comunicar com o servidor da base de dados. "
                                                   "Verifique se o servidor está ligado e a rede a funcionar e tente "
                                                   "de novo.");
        DialogScript boxes;
        // Runs one action and expects one error box. The box's detail must carry the network
        // error, and the list, the query's active state and its SQL must all be as before. The
        // script is cleared first, so one DialogScript serves every call.
        auto expectUnreachable = [&](const char* what, const std::function<void()>& action) {
            boxes.clear();
            boxes.expect(BoxKind::Error, unreachable);
            action();
            QVERIFY2(boxes.allAnswered(), what);
            QVERIFY2(boxes.shown().first().detail.contains(QStringLiteral("Unable to complete network request")),
                qPrintable(boxes.shown().first().detail));
            QVERIFY2(Fcrm->Qcrm->active(), what);
            QCOMPARE(Clinic::listed(), before);
            QCOMPARE(sqlOf(Fcrm->Qcrm), sql);
        };
        expectUnreachable("quick search", [] { typeSearch(QStringLiteral("lisboa")); });
        expectUnreachable("filter", [] {
            Fcrm->cxVerticalGrid1->setValue(Fcrm->cxVerticalGridLocalidade, QStringLiteral("Lisboa"));
            click(Fcrm->cxButton5);
        });
        expectUnreachable("show all", [] { click(Fcrm->cxButton7); });
        expectUnreachable("limpar", [] { click(Fcrm->cxButton27); });

        // A change typed meanwhile stays in the record until it can be saved.
        db::Query* q = Fcrm->Qcrm;
        q->first();
        const int num = q->field(QStringLiteral("NUM_PACIENTE")).asInteger();
        q->edit();
        q->field(QStringLiteral("PROFISSAO")).setValue(QStringLiteral("Enfermeiro"));
        // guarded turns the failed post into the error box. The record stays in Edit with the
        // typed profession, so nothing the user entered is lost.
        expectUnreachable("save", [q] { ui::guarded([q] { q->post(); }); });
        QCOMPARE(q->state(), db::Query::Edit);
        QCOMPARE(q->field(QStringLiteral("PROFISSAO")).asString(), QStringLiteral("Enfermeiro"));

        // Back again: the same save and the next search work.
        if (throughServer) {
            QVERIFY(server->start());
            testing::TestDb::writeIni(clinic_.workDir, server->location(clinic_.dbPath));
        } else {
            testing::TestDb::writeIni(clinic_.workDir, testing::TestDb::location(clinic_.dbPath));
        }
        boxes.clear();
        // The same query posts again with no new edit, and the database then holds the profession
        // typed during the outage.
        QVERIFY(ui::guarded([q] { q->post(); }));
        QCOMPARE(clinic_.scalar("select profissao from paciente where num_paciente = ?", { num }).toString(),
            QStringLiteral("Enfermeiro"));
        typeSearch(QStringLiteral("conceição"));
        QCOMPARE(Clinic::listed(), QList<int> { maria });
        // No box at all during the retried save and the search after it, since the script was
        // cleared just before.
        QVERIFY(boxes.shown().isEmpty());
    }

    // ---- patient rules through the list's buttons (the card is a stand-in that types and saves)

    void editWritesTheChangeLog_data()
    {
        // A field written FIELD= is set to null. The expected log joins FIELD old - new pairs with
        // " | " and shows null as vazio, in column order, not typing order.
        QTest::addColumn<QStringList>("changes"); // "FIELD=value", "FIELD=" clears
        QTest::addColumn<QString>("log"); // empty: no row
        QTest::newRow("town and a first profession") << QStringList { "LOCALIDADE=Braga", "PROFISSAO=Professor" }
                                                     << "LOCALIDADE Porto - Braga | PROFISSAO vazio - Professor";
        QTest::newRow("a cleared field") << QStringList { "EMAIL=" } << "EMAIL rita@exemplo.pt - vazio";
        // Apostrophes are dropped from the logged values: a new name with an apostrophe logs
        // without it. NOME comes before MORADA although it was typed second.
        QTest::newRow("apostrophes are removed") << QStringList { "MORADA=Rua d'Ouro", "NOME=Rita D'Antunes" }
                                                 << "NOME Rita Antunes - Rita DAntunes | MORADA vazio - Rua dOuro";
        // The date, decimal and number are typed in the order VALOR, DATA_NASCIMENTO, SEXO, yet
        // they are logged as DATA_NASCIMENTO, SEXO, VALOR. Dates are logged as dd/MM/yyyy and the
        // decimal keeps its comma.
        QTest::newRow("date, decimal, number in column order")
            << QStringList { "VALOR=12,5", "DATA_NASCIMENTO=01/03/1991", "SEXO=1" }
            << "DATA_NASCIMENTO 15/06/1990 - 01/03/1991 | SEXO 2 - 1 | VALOR vazio - 12,5";
        QTest::newRow("nothing changed") << QStringList {} << "";
        // Retyping the stored town changes nothing, so no log row is written.
        QTest::newRow("same value typed again") << QStringList { "LOCALIDADE=Porto" } << "";
        // The picture field is left out of the log while the path field is logged, so a photo
        // change leaves one FOTO pair.
        QTest::newRow("the photo picture is not logged, its path is") << QStringList { "FOTO_PACIENTE=BM-picture",
            "FOTO=C:\\fotos\\rita.bmp" } << "FOTO vazio - C:\\fotos\\rita.bmp";
    }
    void editWritesTheChangeLog()
    {
        QFETCH(QStringList, changes);
        QFETCH(QString, log);
        start();
        // Patient 5 is made current, so the edit button opens his card.
        QVERIFY(Fcrm->Qcrm->locate("NUM_PACIENTE", int(rita)));
        int cardShown = 0;
        // The hook plays the card: it must run once, in edit mode, with the query already in Edit.
        // It types the row's changes and posts them.
        TFcrm::openPatientCard = [&](int mode) {
            ++cardShown;
            QCOMPARE(mode, int(TFcrm::CardEdit));
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Edit);
            for (const QString& c : changes) {
                const QString f = c.section('=', 0, 0), v = c.section('=', 1);
                // An empty value becomes a null QVariant, which the log shows as vazio.
                Fcrm->Qcrm->field(f).setValue(v.isEmpty() ? QVariant() : QVariant(v));
            }
            Fcrm->Qcrm->post();
        };
        click(Fcrm->cxButton3);
        QCOMPARE(cardShown, 1);
        // After the post the query is back in Browse and still on patient 5, not moved by the
        // re-read.
        QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), int(rita));
        const QStringList rows = clinic_.logRows();
        if (log.isEmpty()) {
            QCOMPARE(rows, QStringList {});
        } else {
            // The log row reads patient number | changes | user | screen. Here the screen is the
            // client card.
            QCOMPARE(rows, QStringList { QStringLiteral("5|%1|Ana Sá|Ficha Cliente").arg(log) });
        }
        // The user stamp is written whatever changed.
        QCOMPARE(clinic_.scalar("select utilizador from paciente where num_paciente=5").toString(),
            QStringLiteral("Ana Sá"));
    }

    void failedPostLeavesNoLog()
    {
        start();
        QVERIFY(Fcrm->Qcrm->locate("NUM_PACIENTE", int(rita)));
        DialogScript boxes;
        // Lenient, because the error text comes from the database. Only the count and the kind of
        // box are checked.
        boxes.setLenient(true);
        TFcrm::openPatientCard = [&](int) {
            Fcrm->Qcrm->field("LOCALIDADE").setValue(QStringLiteral("Braga"));
            Fcrm->Qcrm->field("PASS_WEB").setValue(QString(40, QLatin1Char('x'))); // longer than the column
            // The post must fail inside the card; guarded shows the one error box.
            QVERIFY(!ui::guarded([&] { Fcrm->Qcrm->post(); }));
        };
        click(Fcrm->cxButton3);
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(boxes.shown().first().kind, BoxKind::Error);
        QCOMPARE(Fcrm->Qcrm->state(), db::Query::Edit); // the row stays in edit for correction
        QCOMPARE(clinic_.logRows(), QStringList {});
        // The town in the database is still the old one, so the failed post wrote nothing.
        QCOMPARE(
            clinic_.scalar("select localidade from paciente where num_paciente=5").toString(), QStringLiteral("Porto"));

        // Corrected and saved: one log row, for what was written.
        Fcrm->Qcrm->field("PASS_WEB").setValue(QStringLiteral("ok"));
        Fcrm->Qcrm->post();
        // One row with both changes. The town typed before the failure is logged as Porto - Braga:
        // the old side comes from the stored row, not from the failed attempt.
        QCOMPARE(
            clinic_.logRows(), QStringList { "5|LOCALIDADE Porto - Braga | PASS_WEB vazio - ok|Ana Sá|Ficha Cliente" });
    }

    void newPatientBecomesCurrent_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("name");
        QTest::newRow("whole list") << ""
                                    << "Zacarias D'Ávila";
        // After a search the re-read list ends with somebody else.
        QTest::newRow("after a search") << "almeida"
                                        << "Zacarias Novo";
    }
    // The second data row searches first, so the re-read after the post ends on another patient.
    // The check shows the new patient still becomes current.
    void newPatientBecomesCurrent()
    {
        QFETCH(QString, search);
        QFETCH(QString, name);
        start();
        if (!search.isEmpty())
            typeSearch(search);
        // The hook finds the query already in Insert with two defaults set: the origin user is the
        // logged-in user and the newsletter flag is 1. It types only the name before posting.
        TFcrm::openPatientCard = [&](int mode) {
            QCOMPARE(mode, int(TFcrm::CardNew));
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Insert);
            QCOMPARE(Fcrm->Qcrm->field("UTILIZADOR_ORIGEM").asString(), QStringLiteral("Ana Sá"));
            QCOMPARE(Fcrm->Qcrm->field("RECEBER_NEWSLETTER").asInteger(), 1);
            Fcrm->Qcrm->field("NOME").setValue(name);
            Fcrm->Qcrm->post();
        };
        click(Fcrm->cxButton2);
        // The new key is one past the highest seeded number.
        const int key = clinic_.scalar("select max(num_paciente) from paciente").toInt();
        QCOMPARE(key, int(last) + 1);
        QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
        // The new patient is current after the post, whether the list was whole or narrowed by a
        // search his name does not match.
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), key);
        QCOMPARE(Fcrm->Qcrm->field("NOME").asString(), name);
        QCOMPARE(clinic_.scalar("select nome from paciente where num_paciente=?", { key }).toString(), name);
        // Stored values are read back joined with slashes: the stamp user, the origin user and the
        // newsletter flag, all filled on insert.
        QCOMPARE(clinic_
                     .scalar("select utilizador||'/'||utilizador_origem||'/'||receber_newsletter from paciente "
                             "where num_paciente=?",
                         { key })
                     .toString(),
            QStringLiteral("Ana Sá/Ana Sá/1"));
        QCOMPARE(clinic_.logRows(), QStringList {}); // an insert writes no change log
    }

    void nameIsRequired()
    {
        start();
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("Nome é um campo obrigatório!!"));
        // The card types only a town and tries to save. The post is refused with the required-name
        // warning.
        TFcrm::openPatientCard = [&](int) {
            Fcrm->Qcrm->field("LOCALIDADE").setValue(QStringLiteral("Braga"));
            QVERIFY(!ui::guarded([&] { Fcrm->Qcrm->post(); }));
        };
        click(Fcrm->cxButton2);
        QVERIFY(boxes.allAnswered());
        // The refused post leaves the row in Insert for the user to complete, and the patient
        // count shows nothing was written.
        QCOMPARE(Fcrm->Qcrm->state(), db::Query::Insert);
        QCOMPARE(clinic_.count("select count(*) from paciente"), int(last));
        // Cancelled, so the slot ends with the query back in Browse.
        Fcrm->Qcrm->cancel();
    }

    void refusedRightsShowNoCard_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("text");
        QTest::newRow("new") << "cxButton2"
                             << "Não tem permissões para inserir dados!";
        QTest::newRow("edit") << "cxButton3"
                              << "Não tem permissões para editar dados!";
    }
    void refusedRightsShowNoCard()
    {
        QFETCH(QString, button);
        QFETCH(QString, text);
        start(QStringLiteral("Marta"), QStringLiteral("marta123"));
        bool shown = false;
        // The flag records whether the card was opened at all. The refusal must come before the
        // card, so the flag stays false.
        TFcrm::openPatientCard = [&](int) { shown = true; };
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, text);
        // The button is found by its object name from the data row, so one body covers both new
        // and edit.
        click(Fcrm->findChild<QPushButton*>(button));
        QVERIFY(boxes.allAnswered());
        QVERIFY(!shown);
        QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
        QCOMPARE(Clinic::listed(), Clinic::all());
    }

    // Tab reaches the bottom bar's picture buttons with a mark, so Space never presses an unseen one.
    void pictureButtonsShowTheirFocus()
    {
        start();
        // Checked for the new, edit and delete buttons of the bottom bar.
        for (const char* name : { "cxButton2", "cxButton3", "cxButton6" })
            QVERIFY2(drawsItsFocus(Fcrm->findChild<QPushButton*>(name)), name);
    }

    void viewOpensTheCardBrowsing()
    {
        start();
        QList<int> modes;
        // Viewing opens the card while the query stays in Browse; no edit starts.
        TFcrm::openPatientCard = [&](int mode) {
            modes << mode;
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
        };
        Fcrm->Qcrm->locate("NUM_PACIENTE", int(maria));
        auto* grid = Fcrm->cxGrid1DBTableView1;
        // recNo is 1-based and model rows 0-based, hence the minus one. Column 1 gives a cell
        // inside the current patient's row to double-click.
        const QRect cell = grid->visualRect(grid->model()->index(Fcrm->Qcrm->recNo() - 1, 1));
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::keyClick(grid, Qt::Key_Return);
        // The double click and the Return key must each open the card once, both in view mode.
        QCOMPARE(modes, (QList<int> { TFcrm::CardView, TFcrm::CardView }));
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), int(maria));
        // The side bar's "Ficha Médica" runs the same step.
        Fpai->Barra_menusItemClick(2);
        QCOMPARE(modes.size(), 3);
    }

    // ---- delete

    void deleteRefusals_data()
    {
        // Records, bookings and attachments each block the delete with their own warning after
        // Yes. Session packs alone do not block it. The user without rights is also asked first
        // and refused after answering Yes.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("patient");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("refusal"); // empty: deleted (on Yes)
        QTest::newRow("records") << "Ana Sá"
                                 << "ana123" << int(sofia) << true
                                 << "Não pode eliminar esta ficha médica, tem Consultas lançadas!!";
        QTest::newRow("bookings") << "Ana Sá"
                                  << "ana123" << int(rita) << true
                                  << "Não pode eliminar esta ficha médica, tem Agendamentos lançados!!";
        QTest::newRow("attachments") << "Ana Sá"
                                     << "ana123" << int(pedro) << true
                                     << "Não pode eliminar esta ficha médica, tem Anexos lançados!!";
        QTest::newRow("no right") << "Marta"
                                  << "marta123" << int(joao) << true << "Não tem permissões para eliminar dados!";
        QTest::newRow("only session packs: deleted") << "Ana Sá"
                                                     << "ana123" << int(jose) << true << "";
        QTest::newRow("answered No") << "Ana Sá"
                                     << "ana123" << int(joao) << false << "";
    }
    void deleteRefusals()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, patient);
        QFETCH(bool, yes);
        QFETCH(QString, refusal);
        start(user, password);
        QVERIFY(Fcrm->Qcrm->locate("NUM_PACIENTE", patient));
        // The name is read before the click because the confirmation question quotes it between
        // its fixed words.
        const QString name = Fcrm->Qcrm->field("NOME").asString();
        DialogScript boxes;
        boxes.expect(
            BoxKind::Confirmation, QStringLiteral("Deseja eliminar o paciente ") + name + QStringLiteral(" ?"), yes);
        if (!refusal.isEmpty())
            boxes.expect(BoxKind::Warning, refusal);
        click(Fcrm->cxButton6);
        QVERIFY(boxes.allAnswered());
        // A patient is gone only when the answer was Yes and no refusal followed. Both the table
        // count and the list are checked against that.
        const bool deleted = yes && refusal.isEmpty();
        QCOMPARE(clinic_.count("select count(*) from paciente where num_paciente=?", { patient }), deleted ? 0 : 1);
        QCOMPARE(Clinic::listed().contains(patient), !deleted);
        QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
    }

    void deleteOnAnEmptyListAsksNothing()
    {
        start();
        // A text no patient matches gives an empty list, so the delete has no patient to ask
        // about.
        typeSearch(QStringLiteral("ninguém com este nome"));
        QVERIFY(Fcrm->Qcrm->isEmpty());
        DialogScript boxes; // any box would fail
        click(Fcrm->cxButton6);
        QVERIFY(boxes.shown().isEmpty());
    }

    // ---- consultation records

    void recordRulesAndLog()
    {
        start();
        QVERIFY(Fcrm->Qcrm->locate("NUM_PACIENTE", int(joao)));
        db::Query* h = Fcrm->Qhistorico;
        QVERIFY(h->isEmpty());

        // A consultation dialog is open while the record is edited; saving closes it.
        QDialog consulta(Fpai);
        // The dialog is given the consultation window's name and a field with the professional
        // box's object name, because a refused save is expected to put the focus on that box.
        ui::markWindow(&consulta, QStringLiteral("Fconsulta"));
        auto* professional = new QLineEdit(&consulta);
        professional->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
        consulta.show();
        // The dialog is made the active window and waited for before any post. The focus check
        // below depends on it being active.
        QApplication::setActiveWindow(&consulta);
        QVERIFY(QTest::qWaitForWindowActive(&consulta));

        // Appending fills in today's date, a valid time and the logged-in user's number as the
        // doctor.
        h->append();
        QCOMPARE(h->field("DATA").asDate(), QDate::currentDate());
        QVERIFY(h->field("HORA").asTime().isValid());
        QCOMPARE(h->field("MEDICO").asInteger(), int(anaSa));
        {
            DialogScript boxes;
            boxes.expect(BoxKind::Warning, QStringLiteral("Atenção Descrição da Consulta é um campo obrigatório!!"));
            // The description is checked first: with every other field filled, its absence alone
            // blocks the post and moves the focus to the professional box.
            QVERIFY(!ui::guarded([&] { h->post(); }));
            QVERIFY(boxes.allAnswered());
            QCOMPARE(QApplication::focusWidget(), professional);
            // The required fields are tested one at a time: the description is filled while the
            // doctor is cleared, then the doctor is restored while the date is cleared. Each
            // missing field alone blocks the post with its own warning.
            h->field("DESCRICAO_CONSULTA")
                .setValue(QStringLiteral("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 Dor no joelho\\par}"));
            h->field("MEDICO").clear();
            boxes.expect(BoxKind::Warning, QStringLiteral("Utilizador é um campo obrigatório!!"));
            QVERIFY(!ui::guarded([&] { h->post(); }));
            h->field("MEDICO").setValue(int(anaSa));
            h->field("DATA").clear();
            boxes.expect(BoxKind::Warning, QStringLiteral("Atenção Data da Consulta é um campo obrigatório!!"));
            QVERIFY(!ui::guarded([&] { h->post(); }));
            QVERIFY(boxes.allAnswered());
            QCOMPARE(h->state(), db::Query::Insert);
        }
        // Any valid date is accepted once set, here a 29 February.
        h->field("DATA").setValue(QDate(2024, 2, 29));
        h->field("PESO").setValue(70);
        h->post();
        // The successful post closes the consultation dialog.
        QVERIFY(consulta.isHidden());
        QCOMPARE(h->recordCount(), 1);
        const int id = h->field("ID").asInteger();
        QVERIFY(id > 0);
        // The record takes the current patient's number and the user. Each of the two unfilled
        // text fields is stored as a single blank, as the blank between each pair of separators
        // shows.
        QCOMPARE(clinic_
                     .scalar("select num_paciente||'|'||utilizador||'|'||exames_clinicos||'|'||observacoes||'|' "
                             "from historico_paciente where id=?",
                         { id })
                     .toString(),
            QStringLiteral("1|Ana Sá| | |"));
        // The patient's last-note date becomes today, not the record's own date.
        QCOMPARE(
            clinic_.scalar("select ultima_nota from paciente where num_paciente=1").toDate(), QDate::currentDate());
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), int(joao));
        QCOMPARE(clinic_.logRows(), QStringList {}); // a new record writes no change log

        // Edits: weight, and the description's formatting only (same plain text on both sides).
        h->edit();
        h->field("PESO").setValue(72);
        h->field("DESCRICAO_CONSULTA")
            .setValue(QStringLiteral("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 {\\b Dor} no joelho\\par}"));
        h->field("OBSERVACOES").setValue(QStringLiteral("Melhor"));
        h->post();
        // The log names the record by its id. The description is logged as plain text, so a
        // bold-only change shows the same words on both sides. The old blank observation appears
        // as spaces before the dash.
        QCOMPARE(clinic_.logRows(),
            QStringList {
                QStringLiteral("1|Consulta nº %1 PESO 70 - 72 | DESCRICAO_CONSULTA Dor no joelho - Dor no joelho | "
                               "OBSERVACOES   - Melhor|Ana Sá|Ficha Consulta")
                    .arg(id) });
    }

    void recordOfAPatientStillBeingInserted()
    {
        start();
        typeSearch(QStringLiteral("almeida"));
        // The patient is still in Insert, with only a name, when the record is appended.
        Fcrm->Qcrm->append();
        Fcrm->Qcrm->field("NOME").setValue(QStringLiteral("Nuno Novo"));
        // Appending the record posts the pending patient first, so the record gets that patient's
        // new number.
        Fcrm->Qhistorico->append(); // posts the patient first
        QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
        const int key = Fcrm->Qcrm->field("NUM_PACIENTE").asInteger();
        QCOMPARE(Fcrm->Qcrm->field("NOME").asString(), QStringLiteral("Nuno Novo"));
        Fcrm->Qhistorico->field("DESCRICAO_CONSULTA").setValue(QStringLiteral("Primeira consulta"));
        Fcrm->Qhistorico->post();
        // The stored record points at the key the patient got on that implied post.
        QCOMPARE(
            clinic_.scalar("select num_paciente from historico_paciente where descricao_consulta='Primeira consulta'")
                .toInt(),
            key);
    }

    void recordRights_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("text");
        QTest::newRow("insert") << "insert"
                                << "Não tem permissões para inserir dados!";
        QTest::newRow("edit") << "edit"
                              << "Não tem permissões para editar dados!";
        QTest::newRow("delete") << "delete"
                                << "Não tem permissões para eliminar dados!";
    }
    void recordRights()
    {
        QFETCH(QString, action);
        QFETCH(QString, text);
        start(QStringLiteral("Marta"), QStringLiteral("marta123"));
        QVERIFY(Fcrm->Qcrm->locate("NUM_PACIENTE", int(sofia)));
        db::Query* h = Fcrm->Qhistorico;
        // Patient 7 has one record, so an edit or a delete has a row to act on.
        QCOMPARE(h->recordCount(), 1);
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, text);
        // Each action runs inside guarded and is refused with its warning. The query stays in
        // Browse and the record count is unchanged.
        QVERIFY(!ui::guarded([&] {
            if (action == "insert")
                h->append();
            else if (action == "edit")
                h->edit();
            else
                h->remove();
        }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(h->state(), db::Query::Browse);
        QCOMPARE(clinic_.count("select count(*) from historico_paciente"), 1);
    }

    // ---- age label of the open card

    void ageLabel()
    {
        start();
        {
            // Without a card, scrolling touches nothing (and does not fail).
            Fcrm->Qcrm->last();
            Fcrm->Qcrm->first();
        }
        FakeCard card;
        // Locating the patient scrolls the list, which writes the age into the open card's label.
        QVERIFY(Fcrm->Qcrm->locate("NUM_PACIENTE", int(rita)));
        const QDate birth(1990, 6, 15);
        // Years are the day count divided by 365.25 and truncated: 12000 days gives 32.85, shown
        // as 32.
        const int years = int(std::abs(birth.daysTo(QDate::currentDate())) / 365.25);
        QCOMPARE(card.label->text(), QStringLiteral("Idade: %1 anos").arg(years));
        QVERIFY(Fcrm->Qcrm->locate("NUM_PACIENTE", int(jose))); // no birth date
        // A patient without a birth date empties the label.
        QCOMPARE(card.label->text(), QString());
        // A birth date in the future still gives a positive age.
        Fcrm->Qcrm->edit();
        // A date 800 days ahead gives 800 / 365.25 = 2.19 once the sign is dropped by abs, so the
        // label shows 2.
        Fcrm->Qcrm->field("DATA_NASCIMENTO").setValue(QDate::currentDate().addDays(800));
        Fcrm->Qcrm->post();
        // Called directly, so the label check does not depend on the post having scrolled the
        // list.
        Fcrm->QcrmAfterScroll();
        QCOMPARE(card.label->text(), QStringLiteral("Idade: 2 anos"));
    }

    // ---- export

    void exportWritesAWorkbook()
    {
        start();
        QTemporaryDir dir;
        // The path has no extension; the export adds .xls, as the file opened below shows.
        const QString path = dir.filePath(QStringLiteral("pacientes"));
        // The date column shown, so the workbook carries dates as the grid shows them.
        Fcrm->cxGrid1DBTableView1->setColumnVisible(Fcrm->cxGrid1DBTableView1->columnOf("DATA_NASCIMENTO"), true);
        DialogScript boxes;
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), true, path);
        click(Fcrm->cxButton9);
        QVERIFY(boxes.allAnswered());
        QVERIFY(boxes.shown().size() == 1); // no message follows

        XlsFile x(path + QStringLiteral(".xls"));
        QCOMPARE(x.status(), FREEXL_OK);
        // One caption row plus one row per patient, and seven columns for the visible grid
        // columns.
        QCOMPARE(x.rows(), unsigned(last) + 1);
        QCOMPARE(x.cols(), 7u);
        QCOMPARE(x.cell(0, 0), QStringLiteral("text:Nº "));
        QCOMPARE(x.cell(0, 1), QStringLiteral("text:Nome"));
        QCOMPARE(x.cell(0, 6), QStringLiteral("text:Data Nascimento"));
        // Cells keep their types: the number stays a number, names and phone stay text (the phone
        // with its blanks), dates are dates, and a patient without a birth date gives an empty
        // cell.
        QCOMPARE(x.cell(2, 0), QStringLiteral("number:2"));
        QCOMPARE(x.cell(2, 1), QStringLiteral("text:Maria da Conceição"));
        QCOMPARE(x.cell(3, 1), QStringLiteral("text:Ana D'Almeida"));
        QCOMPARE(x.cell(3, 3), QStringLiteral("text:Évora"));
        QCOMPARE(x.cell(1, 5), QStringLiteral("text:912 345 678"));
        QCOMPARE(x.cell(5, 6), QStringLiteral("date:1990-06-15"));
        QCOMPARE(x.cell(4, 6), QStringLiteral("null"));
        // The export writes one log row with -1 in the patient column, since it concerns no single
        // patient.
        QCOMPARE(clinic_.logRows(),
            QStringList { "-1|Exportação de Base de Dados de Pacientes para Excel|Ana Sá|BD Pacientes" });
    }

    void exportOfTheRowsShown()
    {
        start();
        typeSearch(QStringLiteral("porto")); // no patient is named so: empty list
        // The second search decides the rows exported: the one patient found.
        typeSearch(QStringLiteral("gonçalves"));
        QTemporaryDir dir;
        // This path already ends in .xls, and the file is found under exactly that name.
        const QString path = dir.filePath(QStringLiteral("um.xls"));
        DialogScript boxes;
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), true, path);
        click(Fcrm->cxButton9);
        XlsFile x(path);
        QCOMPARE(x.status(), FREEXL_OK);
        // The caption row and the one patient shown, not the whole table.
        QCOMPARE(x.rows(), 2u);
        QCOMPARE(x.cell(1, 1), QStringLiteral("text:João Gonçalves"));
    }

    // A list longer than an .xls sheet holds is refused before its rows are read, naming the rows
    // the workbook would have had; one patient fewer and it is written whole.
    void exportAtTheSheetLimit()
    {
        // Seeded so that the caption row plus the patients come to one over MaxRows; that sum is
        // the row count the error names.
        clinic_.morePatients = excel::Workbook::MaxRows - int(last); // captions and patients: one row too many
        start();
        const int held = Fcrm->Qcrm->rowCount();
        // Fewer patients are held than MaxRows, so the list had not been read whole when the
        // export was asked for.
        QVERIFY(held < excel::Workbook::MaxRows);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("todos.xls"));
        DialogScript boxes;
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), true, path);
        boxes.expect(BoxKind::Error,
            QStringLiteral("O livro tem 65537 linhas, mas um ficheiro .xls admite no máximo 65536 linhas."));
        click(Fcrm->cxButton9);
        QVERIFY(boxes.allAnswered());
        // The row count is unchanged after the refusal, so the limit was checked before reading
        // the rest. No file and no log row were written.
        QCOMPARE(Fcrm->Qcrm->rowCount(), held);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(clinic_.logRows(), QStringList {});

        // Removes the highest-numbered patient, bringing captions plus patients exactly to
        // MaxRows.
        clinic_.db().execute(
            QStringLiteral("delete from paciente where num_paciente = %1").arg(excel::Workbook::MaxRows));
        // The list is re-read so it no longer holds the deleted patient.
        click(Fcrm->cxButton7);
        boxes.clear();
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), true, path);
        click(Fcrm->cxButton9);
        QVERIFY(boxes.allAnswered());
        XlsFile x(path);
        QCOMPARE(x.status(), FREEXL_OK);
        // Exactly MaxRows rows are written, and the last holds patient MaxRows - 1.
        QCOMPARE(x.rows(), unsigned(excel::Workbook::MaxRows));
        QCOMPARE(x.cell(x.rows() - 1, 1), QStringLiteral("text:Paciente %1").arg(excel::Workbook::MaxRows - 1));
    }

    void exportRefusedOrCancelled_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("not an administrator") << "Marta"
                                              << "marta123";
        QTest::newRow("dialog cancelled") << "Ana Sá"
                                          << "ana123";
    }
    void exportRefusedOrCancelled()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        start(user, password);
        DialogScript boxes;
        // The user without rights gets a warning and no file dialog. The unrestricted user gets
        // the save dialog, answered No.
        if (user == "Marta")
            boxes.expect(BoxKind::Warning, QStringLiteral("Não tem permissões para aceder a esta opção!!"));
        else
            boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), false);
        click(Fcrm->cxButton9);
        QVERIFY(boxes.allAnswered());
        // Just that one box in each case, and no log row without an export.
        QCOMPARE(boxes.shown().size(), 1);
        QCOMPARE(clinic_.logRows(), QStringList {});
    }

    // ---- keys and other buttons

    void f5OpensTheSearchWithoutReloading()
    {
        start();
        typeSearch(QStringLiteral("almeida"));
        testing::ModalQueue modals;
        // Each queued handler returns the dialog's current result without acting, so the dialog
        // closes as it opened.
        modals.push([](QDialog& d) { return int(d.result()); });
        QTest::keyClick(Fcrm->cxGrid1DBTableView1, Qt::Key_F5);
        // F5 on the grid opens the search dialog, and the list keeps the earlier search's one
        // patient: nothing was reloaded.
        QCOMPARE(modals.shownNames(), QStringList { "Fpesquisa" });
        QCOMPARE(Clinic::listed(), QList<int> { ana });
        modals.push([](QDialog& d) { return int(d.result()); });
        // The button opens the same dialog a second time.
        click(Fcrm->cxButton1);
        QCOMPARE(modals.shownNames().size(), 2);
    }

    void timeClockForAdministratorsOnly()
    {
        start(QStringLiteral("Marta"), QStringLiteral("marta123"));
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("Não tem permissões para aceder a este menu!!"));
        // click() is called directly because the button is hidden for this user and a mouse click
        // could not reach it. The refusal must come from the button's own step.
        Fcrm->cxButton12->click();
        QVERIFY(boxes.allAnswered());
        QVERIFY(Fcrm->cxButton12->isHidden());
    }

    void navigationPictures()
    {
        start();
        // The pictures are labels, so a mouse click is sent to each. The order used is last,
        // prior, first, next.
        auto press = [](QLabel* l) { QTest::mouseClick(l, Qt::LeftButton); };
        press(Fcrm->Image6);
        // Last goes to the last patient, prior to the row before it, first back to row 1 and next
        // to row 2.
        QCOMPARE(Fcrm->Qcrm->recNo(), int(last));
        press(Fcrm->Image4);
        QCOMPARE(Fcrm->Qcrm->recNo(), int(last) - 1);
        press(Fcrm->Image3);
        QCOMPARE(Fcrm->Qcrm->recNo(), 1);
        press(Fcrm->Image5);
        QCOMPARE(Fcrm->Qcrm->recNo(), 2);
        QCOMPARE(Fcrm->Image3->toolTip(), QStringLiteral("Primeiro registo"));
        QCOMPARE(Fcrm->Image6->toolTip(), QStringLiteral("Último registo"));
    }

    void agendaItemReloadsTheWholeList()
    {
        start();
        typeSearch(QStringLiteral("almeida"));
        Fcrm->FormCreate(); // what the side bar's "Agenda" runs first
        // The whole list comes back although a search had narrowed it.
        QCOMPARE(Clinic::listed(), Clinic::all());
    }

    // ---- a clinic with more patients than one read

    // The list holds what was looked at: its first rows at login, a patient sought by number read
    // alone, a save re-reading the rows held and the saved one, the rest as the grid scrolls; the
    // side bar's "Agenda" reloads the list at the cost of its first rows.
    void longListReadsWhatIsLookedAt()
    {
        clinic_.morePatients = 3000;
        start();
        const int total = int(last) + 3000;
        const int batch = int(db::Query::fetchBatch);
        db::Query* q = Fcrm->Qcrm;
        // At login only one batch is read, in number order from patient 1.
        QCOMPARE(q->rowCount(), batch);
        QCOMPARE(Clinic::listed().mid(0, 3), (QList<int> { joao, maria, ana }));
        QCOMPARE(q->recNo(), 1);

        // As the search dialog, the agenda and the waiting room seek a patient. The grid, brought
        // to him at the end of the rows held, may read one more batch.
        QVERIFY(q->locate(QStringLiteral("num_paciente"), total));
        QCOMPARE(q->field("NOME").asString(), QStringLiteral("Paciente %1").arg(total));
        const int held = q->rowCount();
        QVERIFY2(held <= 2 * batch + 1, qPrintable(QString::number(held)));

        // The hook renames and saves. The edit click below and the new click after it both go
        // through it.
        TFcrm::openPatientCard = [](int) {
            Fcrm->Qcrm->field("NOME").setValue(QStringLiteral("Último"));
            Fcrm->Qcrm->post();
        };
        click(Fcrm->cxButton3); // edit
        // The re-read after each save: the rows held and the saved one (and the grid, standing on
        // the last row held, a batch more each time), not every patient.
        QCOMPARE(q->field("NUM_PACIENTE").asInteger(), total);
        // A save re-reads the rows held plus the saved one, with at most one batch more, and the
        // list is still not read whole.
        QVERIFY2(q->rowCount() <= held + batch, qPrintable(QString::number(q->rowCount())));
        QVERIFY(!q->allFetched());
        QCOMPARE(clinic_.scalar("select nome from paciente where num_paciente=?", { total }).toString(),
            QStringLiteral("Último"));
        // The new patient takes the next number and, through the same hook, the same name.
        click(Fcrm->cxButton2); // new
        QCOMPARE(q->field("NUM_PACIENTE").asInteger(), total + 1);
        QCOMPARE(q->field("NOME").asString(), QStringLiteral("Último"));
        // Even after two saves less than half the table is held.
        QVERIFY2(q->rowCount() < total / 2, qPrintable(QString::number(q->rowCount())));
        QVERIFY(!q->allFetched());

        // Scrolled to its end, the grid shows every patient once, in number order.
        auto* grid = Fcrm->cxGrid1DBTableView1;
        // Scrolls at most 50 times until the query reports it has read everything, so a list that
        // never finishes fails the checks below instead of hanging.
        for (int i = 0; i < 50 && !q->allFetched(); ++i) {
            grid->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QList<int> every;
        // Every number from patient 1 to the new patient, in order, with none missing or repeated.
        for (int n = joao; n <= total + 1; ++n)
            every << n;
        QCOMPARE(Clinic::listed(), every);
        QCOMPARE(grid->model()->rowCount(), total + 1);

        // Side-bar item 6 opens the agenda and reloads the list to its first batch, with the
        // cursor on row 1.
        QVERIFY(ui::guarded([&] { clinic_.main->Barra_menusItemClick(6); }));
        QVERIFY(ui::findWindow(QStringLiteral("Fagenda")));
        QCOMPARE(q->rowCount(), batch);
        QCOMPARE(q->recNo(), 1);
    }

    // The server stops while the list holds its first rows: scrolling says so and keeps what is
    // shown. Once the server is back, the same gesture at the end of the list reads on from where
    // it stopped (the view has nowhere left to scroll), and every patient is shown once.
    void longListAcrossAServerRestart_data()
    {
        QTest::addColumn<QString>("gesture");
        QTest::newRow("mouse wheel") << "wheel";
        QTest::newRow("Down key on the last row") << "Down";
    }
    void longListAcrossAServerRestart()
    {
        QFETCH(QString, gesture);
        clinic_.morePatients = 1000;
        start();
        testing::PrivateServer server(testing::TestDb::tempDir() + QStringLiteral("/server-long"));
        // The list is read through the server, so stopping the server later cuts it off.
        QVERIFY(listThroughServer(server));
        db::Query* q = Fcrm->Qcrm;
        const int batch = int(db::Query::fetchBatch);
        QCOMPARE(q->rowCount(), batch);
        const QList<int> first = Clinic::listed();
        QCOMPARE(first.size(), batch);
        server.stop();

        QStringList shown;
        // Every box is recorded by its text and answered with a default Answer. The scope guard
        // puts back the previous handler when the slot ends, even on a failed check.
        ui::Dialogs::setHandler([&](BoxKind, const QString& text) {
            shown << text;
            return ui::Answer {};
        });
        const auto restore = qScopeGuard([] { ui::Dialogs::setHandler({}); });
        auto* grid = Fcrm->cxGrid1DBTableView1;
        grid->scrollToBottom();
        QCoreApplication::processEvents();
        // Exactly one box for the failed read, and the query stays active.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(
            shown[0].startsWith(QStringLiteral("Não foi possível comunicar com o servidor")), qPrintable(shown[0]));
        QVERIFY(q->active());
        // Scrolled on until nothing more comes: the list stands at its end.
        for (int held = -1; held != q->rowCount();) {
            held = q->rowCount();
            grid->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(grid->verticalScrollBar()->value(), grid->verticalScrollBar()->maximum());
        // What the client had already received is shown; nothing else, nothing twice.
        QList<int> every;
        for (int n = joao; n <= int(last) + 1000; ++n)
            every << n;
        const QList<int> held = Clinic::listed();
        QVERIFY(held.size() >= first.size() && held.size() < every.size());
        // What is held is the exact start of the full numbered list, with no gap and no repeat.
        QCOMPARE(held, every.mid(0, held.size()));
        if (gesture == "Down") { // gone down to the last row meanwhile
            // For the key gesture the current row is moved to the last row held.
            grid->setCurrentIndex(grid->model()->index(int(held.size()) - 1, 1));
            QCOMPARE(q->recNo(), int(held.size()));
            QCOMPARE(q->rowCount(), held.size());
        }

        QVERIFY(server.start());
        testing::TestDb::writeIni(clinic_.workDir, server.location(clinic_.dbPath));
        shown.clear();
        // The view is already at its end and cannot scroll, so the wheel notch or the Down key
        // must itself start the next read.
        if (gesture == "wheel") {
            const QPointF at = grid->viewport()->rect().center();
            // A delta of -120 is one notch away from the user, which scrolls the view down.
            QWheelEvent wheel(at, grid->viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                Qt::NoScrollPhase, false);
            QApplication::sendEvent(grid->viewport(), &wheel);
        } else {
            QTest::keyClick(grid, Qt::Key_Down);
            // Down on the last held row moves to the first newly read patient.
            QCOMPARE(q->recNo(), int(held.size()) + 1); // on the first patient read on
        }
        // No box once the server is back, both at the first gesture and through the scroll to the
        // end.
        QCOMPARE(shown, QStringList {});
        QVERIFY2(q->rowCount() > held.size(), qPrintable(QString::number(q->rowCount())));
        for (int i = 0; i < 50 && !q->allFetched(); ++i) {
            grid->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(shown, QStringList {});
        // The end result is every patient once, in number order, in both the list and the grid.
        QCOMPARE(Clinic::listed(), every);
        QCOMPARE(grid->model()->rowCount(), every.size());
    }

    // The server down when the list opens the card: one box for the one failure, however it is
    // opened, also once the card is the active window.
    void cardWithTheServerDown_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("double click") << "double click";
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("side bar") << "side bar";
        QTest::newRow("edit") << "edit";
    }
    void cardWithTheServerDown()
    {
        QFETCH(QString, how);
        start();
        testing::PrivateServer server(testing::TestDb::tempDir() + QStringLiteral("/server-card"));
        QVERIFY(listThroughServer(server));
        server.stop();

        DialogScript boxes;
        // Lenient, since only the texts shown are compared.
        boxes.setLenient(true);
        QStringList whileOpen;
        testing::ModalQueue modal;
        // The handler plays the card: it shows the dialog, makes it active and waits, runs pending
        // events, then records the boxes shown so far. It cancels the edit so the card closes
        // without asking, and rejects.
        modal.push([&](QDialog& d) {
            d.show();
            QApplication::setActiveWindow(&d);
            // QVERIFY returns from the function it is in, which cannot happen directly inside a
            // handler that returns int, so it runs in an inner lambda.
            [&] { QVERIFY(QTest::qWaitForWindowActive(&d)); }();
            QCoreApplication::processEvents();
            whileOpen = boxes.texts();
            Fcrm->Qcrm->cancel(); // closes without the question
            d.reject();
            return int(QDialog::Rejected);
        });
        auto* grid = Fcrm->cxGrid1DBTableView1;
        if (how == "double click") {
            const QRect cell = grid->visualRect(grid->model()->index(Fcrm->Qcrm->recNo() - 1, 1));
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        } else if (how == "Enter") {
            QTest::keyClick(grid, Qt::Key_Return);
        } else if (how == "side bar") {
            Fpai->Barra_menusItemClick(2);
        } else {
            click(Fcrm->cxButton3);
        }
        // The queue is empty, so the card was opened.
        QVERIFY(modal.empty());
        // Exactly one box while it was open, for whichever of the four ways opened it.
        QCOMPARE(whileOpen.size(), 1);
        QVERIFY2(whileOpen[0].startsWith(QStringLiteral("Não foi possível comunicar com o servidor")),
            qPrintable(whileOpen[0]));
    }

    // What needs every patient reads the rest first: the export, the last-row picture and the
    // grid's typed search.
    void longListWholeWhereNeeded()
    {
        clinic_.morePatients = 600;
        start();
        const int total = int(last) + 600;
        const int batch = int(db::Query::fetchBatch);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("todos.xls"));
        DialogScript boxes;
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), true, path);
        // The export reads the remaining rows before writing, so the file has every patient.
        click(Fcrm->cxButton9);
        QVERIFY(boxes.allAnswered());
        XlsFile x(path);
        QCOMPARE(x.status(), FREEXL_OK);
        // Captions plus every patient, the last row holding the highest number.
        QCOMPARE(x.rows(), unsigned(total) + 1);
        QCOMPARE(x.cell(unsigned(total), 1), QStringLiteral("text:Paciente %1").arg(total));

        // Called directly to go back to one batch before testing the last-row picture.
        Fcrm->cxButton7Click();
        QCOMPARE(Fcrm->Qcrm->rowCount(), batch);
        // The last-row picture reads the rest first, so it lands on the true last patient, not the
        // last row held.
        QTest::mouseClick(Fcrm->Image6, Qt::LeftButton);
        QCOMPARE(Fcrm->Qcrm->recNo(), total);
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), total);

        Fcrm->cxButton7Click();
        // Typing a number into the grid searches the number column, reaching a patient the batch
        // did not hold.
        QTest::keyClicks(Fcrm->cxGrid1DBTableView1, QString::number(total - 1)); // the "Nº " column
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), total - 1);
        QCOMPARE(Fcrm->Qcrm->recNo(), total - 1);
    }
};

TAVOMERA_TEST_MAIN(TestCrm)
#include "tst_crm.moc"
