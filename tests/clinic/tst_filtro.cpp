// The patient filter window: its criteria against the patients they must list (and what a
// restricted user may see), typed numbers refused before any SQL, the patient card and the search
// from the list; the sales view's sums, bounds and highlighting, its grouping by professional, its
// print-out read back from a PDF and its export read back with libfreexl and python3-xlrd.
#include "CrmFixture.h"
#include "FocusMark.h"
#include "GridClicks.h"
#include "PdfPage.h"
#include "ProgramMain.h"
#include "ReadBack.h"
#include "Ufiltro.h"
#include "ui/DBGrid.h"
#include "ui/GroupedGrid.h"
#include "ui/SideBar.h"
#include "ui/VerticalGrid.h"

#include <QAction>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>

using namespace crmtest;
using clinic::Ffiltro;
using clinic::TFcrm;
using testing::DialogScript;
using testing::ModalQueue;
using testing::XlsFile;
using ui::BoxKind;

// Registers QList<int> with the meta-type system so it can travel as the "keys" and "expected"
// data columns that QFETCH reads back.
Q_DECLARE_METATYPE(QList<int>)

namespace
{

// Returns the first row whose caption matches exactly. Returns -1 when no caption matches, and
// callers check for that before using the row.
int rowOf(const ui::VerticalGrid* g, const QString& caption)
{
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->caption(r) == caption)
            return r;
    return -1;
}

// Criteria as "caption=value" (check rows "caption=1"); the value goes in as the user leaves it.
void setCriteria(ui::VerticalGrid* g, const QStringList& criteria)
{
    for (const QString& c : criteria) {
        // The caption is the text before the first '='.
        const QString caption = c.section(QLatin1Char('='), 0, 0);
        // The value is everything after the first '=', so "Localidade=x' or '1'='1" gives the
        // value "x' or '1'='1" with its quotes and later '=' signs intact.
        const QString value = c.section(QLatin1Char('='), 1);
        const int row = rowOf(g, caption);
        // A failed check here returns from this helper only. The running test is still marked
        // failed, and the remaining criteria are not set.
        QVERIFY2(row >= 0, qPrintable(caption));
        const auto kind = g->rowKind(row);
        // Check rows become true only for the value "1". Date rows take a valid ISO value such as
        // "2030-01-15" as a QDate. Anything else on a date row, such as "31/02/2030", is put into
        // the row's line edit as raw text, so the window's own validation is what judges it. Every
        // other row gets the string unchanged, so " 5 " keeps its spaces.
        if (kind == ui::VerticalGrid::Check)
            g->setValue(row, value == QStringLiteral("1"));
        else if (kind == ui::VerticalGrid::Date && QDate::fromString(value, Qt::ISODate).isValid())
            g->setValue(row, QDate::fromString(value, Qt::ISODate));
        else if (kind == ui::VerticalGrid::Date) // typed, not a date
            static_cast<QLineEdit*>(g->editor(row))->setText(value);
        else
            g->setValue(row, value);
    }
}

// The control with the focus as the user knows it: a criterion by its caption, a side-bar item by
// its name, anything else by its component name.
QString focusName()
{
    // With no focused widget the result is "(none)", so a comparison fails with a readable name
    // instead of crashing.
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return QStringLiteral("(none)");
    // Side-bar items are told apart by their tool tip, e.g. "Filtro Dados".
    if (Fpai->Barra_menus->isAncestorOf(w))
        return w->toolTip();
    // Criterion editors carry their row caption as accessible name. Buttons and grids fall back to
    // their object name, e.g. "cxButton5".
    return w->accessibleName().isEmpty() ? w->objectName() : w->accessibleName();
}

// From the side bar by keyboard: its tab stop takes the focus as Tab gives it from any window,
// Down goes to "Filtro Dados" and Enter chooses it.
void chooseFilterByKeyboard()
{
    // Down is pressed at most once per side-bar item, so a missing "Filtro Dados" ends the loop
    // and the QCOMPARE below reports it.
    QVERIFY(Fpai->Barra_menus->takeFocus(Qt::TabFocusReason));
    for (int i = 0; i < Fpai->Barra_menus->count() && focusName() != QStringLiteral("Filtro Dados"); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QCOMPARE(focusName(), QStringLiteral("Filtro Dados"));
    // Enter on that item must leave the global Ffiltro set and visible.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
    QVERIFY(Ffiltro && Ffiltro->isVisible());
}

QString amount(const QVariant& v)
{
    // A null stays "null", so a missing target is told apart from a zero one. Other values get two
    // decimals: 1100 gives "1100.00" and -750 gives "-750.00".
    return v.isNull() ? QStringLiteral("null") : QString::number(v.toDouble(), 'f', 2);
}

// The sales rows as "NOME|ANO|MES|VALOR|OBJECTIVO|DIFERENCA".
QStringList salesRows(db::Query* q)
{
    QStringList out;
    // An inactive query gives an empty list. This is how a refused run before any sales search
    // still compares equal.
    if (!q->active())
        return out;
    for (int r = 0; r < q->rowCount(); ++r) {
        // Each value is fetched by column name, so the order of the fields in the query does not
        // matter.
        auto v = [&](const char* f) { return q->valueAt(r, q->field(QString::fromLatin1(f)).index()); };
        out << QStringLiteral("%1|%2|%3|%4|%5|%6")
                   .arg(v("NOME").toString(), v("ANO").toString(), v("MES").toString(), amount(v("VALOR")),
                       amount(v("OBJECTIVO")), amount(v("DIFERENCA")));
    }
    return out;
}

// Worked from seedSales: Ana's January bookings are 400+700=1100 against her target of 1000,
// giving 100. February's 250 gives -750. Rui's 500 against 300 gives 200, and his November 100
// gives -200. Externo has no user, so target and difference are null. Ana's target is 1000, not
// the 5000 of the second user with her name.
const QString annaJan = QStringLiteral("Ana Sá|2030|1|1100.00|1000.00|100.00");
const QString ruiJan = QStringLiteral("Rui D'Almeida|2030|1|500.00|300.00|200.00");
const QString annaFeb = QStringLiteral("Ana Sá|2030|2|250.00|1000.00|-750.00");
const QString externoFeb = QStringLiteral("Externo|2030|2|50.00|null|null");
const QString ruiNov = QStringLiteral("Rui D'Almeida|2030|11|100.00|300.00|-200.00");

} // namespace

// Each test function sets up its own clinic through clinic_, opens the filter window and leaves
// teardown to cleanup().
class TestFiltro : public QObject
{
    Q_OBJECT
    Clinic clinic_;

    void start(const QString& user = QStringLiteral("Ana Sá"), const QString& password = QStringLiteral("ana123"))
    {
        // Logs in as the given user, then adds the sales data before the window is opened.
        clinic_.setUp(user, password);
        seedSales();
        // Clicking side-bar item 10 is what creates Ffiltro. The QVERIFY fails the calling test if
        // it stays null.
        Fpai->Barra_menusItemClick(10);
        QVERIFY(Ffiltro);
    }

    // Monthly targets, a second user who shares Ana's name, and booking values over three months.
    void seedSales()
    {
        // Users 1 and 2 get targets of 1000 and 300. User 4 repeats the name 'Ana Sá' with a
        // target of 5000, so a name-based lookup sees two candidates.
        db::Connection& c = clinic_.db();
        c.execute(QStringLiteral("update utilizador set valor=1000 where cod_utilizador=1"));
        c.execute(QStringLiteral("update utilizador set valor=300 where cod_utilizador=2"));
        c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, agenda, activo, "
                                 "valor) values (4, 'Ana Sá', 'x', 0, 0, 5000)"));
        booking("2030-01-07T09:00:00", QStringLiteral("Ana Sá"), 400);
        booking("2030-01-20T09:00:00", QStringLiteral("Ana Sá"), 700);
        booking("2030-02-03T09:00:00", QStringLiteral("Ana Sá"), 250);
        booking("2030-01-10T09:00:00", QStringLiteral("Rui D'Almeida"), 500);
        booking("2030-11-05T09:00:00", QStringLiteral("Rui D'Almeida"), 100);
        booking("2030-02-14T09:00:00", QStringLiteral("Externo"), 50);
    }

    void booking(const char* at, const QString& who, double value)
    {
        // Each booking lasts one hour. resource_id holds the professional's name as text, which is
        // the only link from a booking to a user's target.
        const QDateTime start = QDateTime::fromString(QString::fromLatin1(at), Qt::ISODate);
        clinic_.db().execute(QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, resource_id, "
                                            "valor_marcacao) values (0, ?, ?, ?, ?)"),
            { start, start.addSecs(3600), who, value });
    }

    // March in cents, and a professional without a user: the sums of the value and the difference
    // are not exact in binary (3403.4399999999996 and -646.6600000000001).
    void seedCents()
    {
        // Sums as the tests expect them: March's value is 1003.33+100.10+300.01=1403.44, and with
        // the 2000 of seedSales the total is 3403.44. The difference total is
        // -650+3.33+0.01=-646.66, because the professional without a user adds nothing to it.
        booking("2030-03-04T09:00:00", QStringLiteral("Ana Sá"), 1003.33);
        booking("2030-03-05T09:00:00", QStringLiteral("Dra. Inês Magalhães"), 100.10);
        booking("2030-03-06T09:00:00", QStringLiteral("Rui D'Almeida"), 300.01);
    }

    void runSales(const QStringList& criteria)
    {
        // cxButton2Click runs before the criteria are set. The search itself is a real mouse click
        // on cxButton1.
        Ffiltro->cxButton2Click();
        setCriteria(Ffiltro->cxVerticalGrid2, criteria);
        QTest::mouseClick(Ffiltro->cxButton1, Qt::LeftButton);
    }

private Q_SLOTS:
    // Runs after every test function and every data row, so each start() begins from a fresh
    // clinic.
    void cleanup() { clinic_.tearDown(); }

    void opensOnThePatientFilter()
    {
        start();
        // The window must open on the patient page, with the sales tab and Panel3 hidden.
        QCOMPARE(Ffiltro->cxPageControl1->currentIndex(), 0);
        QVERIFY(!Ffiltro->cxPageControl1->isTabVisible(1));
        QVERIFY(Ffiltro->Panel3->isHidden());
        // These members are row indices of cxVerticalGrid1, used here as ints, and all four rows
        // start hidden.
        for (int row : { Ffiltro->cxVerticalGridGrupo, Ffiltro->cxVerticalGridsessoes_aprovar,
                 Ffiltro->cxVerticalGridaltas_aprovar, Ffiltro->cxVerticalGridsessoes_activas })
            QVERIFY(!Ffiltro->cxVerticalGrid1->isRowVisible(row));
        // The side bar shows the same window again.
        clinic::TFfiltro* first = Ffiltro;
        // Choosing the side-bar item again must reuse the window, not create a second one.
        Fpai->Barra_menusItemClick(10);
        QCOMPARE(Ffiltro, first);
        // The hidden selector switches both pages.
        Ffiltro->cxComboBox1->setCurrentIndex(1);
        QCOMPARE(Ffiltro->cxPageControl1->currentIndex(), 1);
        QCOMPARE(Ffiltro->cxPageControl2->currentIndex(), 1);
    }

    // By keyboard alone: chosen from the side bar, the window opens on its first criterion, which
    // shows the focus; Tab goes down the criteria, the buttons and the grid and on to the side bar,
    // Shift+Tab the other way round; the same once the window is brought back from minimised.
    void keyPaths_data()
    {
        // When true, the window is minimised and chosen again before any key is pressed.
        QTest::addColumn<bool>("minimisedFirst");
        QTest::addColumn<QList<int>>("keys"); // Qt::Key_Tab or Qt::Key_Backtab
        QTest::addColumn<QStringList>("focus"); // where the focus is after each key
        // Thirteen Tabs from "Paciente": the eight other criteria, two buttons, the grid and the
        // side-bar item, then back into the window at "Paciente".
        const QStringList down { "Localidade", "Sexo", "da idade", "à idade", "Profissão", "E-Mail", "Consent. RGPD",
            "Sem Consent. RGPD", "cxButton5", "cxButton8", "cxGrid1DBTableView1", "Filtro Dados", "Paciente" };
        // Five Shift+Tabs from "Paciente" walk the same path backwards, as far as the last
        // criterion.
        const QStringList up { "Filtro Dados", "cxGrid1DBTableView1", "cxButton8", "cxButton5", "Sem Consent. RGPD" };
        for (const bool minimised : { false, true }) {
            const char* again = minimised ? ", brought back from minimised" : "";
            // QList<int>(n, key) repeats one key once per expected focus stop.
            QTest::addRow("Tab to the bar and in again%s", again)
                << minimised << QList<int>(down.size(), Qt::Key_Tab) << down;
            QTest::addRow("Shift+Tab to the bar and in again%s", again)
                << minimised << QList<int>(up.size(), Qt::Key_Backtab) << up;
        }
    }
    void keyPaths()
    {
        QFETCH(bool, minimisedFirst);
        QFETCH(QList<int>, keys);
        QFETCH(QStringList, focus);
        clinic_.setUp();
        QVERIFY(testing::activateWindowOf(Fpai));
        chooseFilterByKeyboard();
        QCOMPARE(focusName(), QStringLiteral("Paciente"));
        if (minimisedFirst) {
            auto* frame = qobject_cast<QMdiSubWindow*>(Ffiltro->parentWidget());
            QVERIFY(frame);
            // Closing the MDI frame is expected only to minimise it. Choosing the item again must
            // restore it and put the focus back on "Paciente".
            frame->close(); // which only minimises it
            QVERIFY(frame->isMinimized());
            chooseFilterByKeyboard();
            QVERIFY(!frame->isMinimized());
            QCOMPARE(focusName(), QStringLiteral("Paciente"));
        }
        // The starting control must visibly show its focus, not merely hold it.
        QVERIFY(testing::drawsItsFocus(QApplication::focusWidget()));

        QStringList reached;
        for (int key : keys) {
            // Backtab is sent with Shift held, as a real Shift+Tab arrives.
            QTest::keyClick(
                QApplication::focusWidget(), Qt::Key(key), key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            reached << focusName();
        }
        // The whole path is compared at once, so a failure shows every stop reached.
        QCOMPARE(reached, focus);
    }

    // A row with a button shows a box like the text rows, its button inside it, and what is typed
    // there is the row's value.
    void buttonRowsAreBoxes_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("textRow"); // a plain text row of the same grid
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("value");
        // A patient row keeps what is typed as a string. The date rows turn dd/MM/yyyy text such
        // as "05/03/2030" into a QDate.
        QTest::newRow("Paciente") << 0 << "Paciente"
                                  << "Localidade"
                                  << "12" << QVariant(QStringLiteral("12"));
        QTest::newRow("Da data") << 1 << "Da data"
                                 << "Do Ano"
                                 << "05/03/2030" << QVariant(QDate(2030, 3, 5));
        QTest::newRow("à data") << 1 << QStringLiteral("à data") << "ao Ano"
                                << "31/03/2030" << QVariant(QDate(2030, 3, 31));
    }
    void buttonRowsAreBoxes()
    {
        QFETCH(int, page);
        QFETCH(QString, caption);
        QFETCH(QString, textRow);
        QFETCH(QString, typed);
        QFETCH(QVariant, value);
        start();
        // Index 1 of the selector brings up the sales page, whose grid holds the date rows.
        Ffiltro->cxComboBox1->setCurrentIndex(page);
        QVERIFY(QTest::qWaitForWindowExposed(Ffiltro));
        ui::VerticalGrid* g = page == 0 ? Ffiltro->cxVerticalGrid1 : Ffiltro->cxVerticalGrid2;
        const int row = rowOf(g, caption);
        auto* box = qobject_cast<QLineEdit*>(g->editor(row));
        auto* text = qobject_cast<QLineEdit*>(g->editor(rowOf(g, textRow)));
        QVERIFY(box && text && box->isVisible());
        QVERIFY(box->hasFrame() && text->hasFrame());
        // The boxed row must be as tall as a plain text row of the same grid.
        QCOMPARE(box->height(), text->height());
        // The single action is the ellipsis button shown inside the box.
        QCOMPARE(box->actions().size(), 1);
        // The box must accept typing, not only the button.
        QVERIFY(!box->isReadOnly());
        box->setFocus();
        QTest::keyClicks(box, typed);
        QCOMPARE(g->value(row), value);
    }

    // ---- the patient filter

    void filter_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("criteria");
        QTest::addColumn<QList<int>>("expected");
        const QString anna = QStringLiteral("Ana Sá"), rui = QStringLiteral("Rui D'Almeida");
        // With no criterion every patient is listed. A restricted user sees only his own two,
        // maria and ana.
        QTest::newRow("no criterion") << anna << QStringList {} << Clinic::all();
        QTest::newRow("restricted: no criterion") << rui << QStringList {} << QList<int> { maria, ana };
        // A town matches whole and in any case: "PORTO" finds Porto, but "Port" finds nothing.
        QTest::newRow("town whole, any case")
            << anna << QStringList { "Localidade=PORTO" } << QList<int> { joao, jose, rita };
        QTest::newRow("part of a town") << anna << QStringList { "Localidade=Port" } << QList<int> {};
        QTest::newRow("town with an apostrophe")
            << anna << QStringList { "Localidade=sant'ana" } << QList<int> { pedro };
        QTest::newRow("male") << anna << QStringList { "Sexo=M" } << QList<int> { joao, jose, pedro };
        QTest::newRow("female") << anna << QStringList { "Sexo=F" } << QList<int> { maria, ana, rita, sofia };
        QTest::newRow("from age 30") << anna << QStringList { "da idade=30" } << QList<int> { joao, maria, rita };
        QTest::newRow("up to age 25") << anna << QStringList { "à idade=25" } << QList<int> { ana };
        QTest::newRow("profession") << anna << QStringList { "Profissão=professor" } << QList<int> { joao };
        QTest::newRow("e-mail filled") << anna << QStringList { "E-Mail=Preenchido" } << QList<int> { joao, rita };
        // An empty or null e-mail lists every patient without one, including the extra patients
        // numbered 8 to 12.
        QTest::newRow("e-mail empty or null") << anna << QStringList { "E-Mail=Vazio" }
                                              << QList<int> { maria, ana, jose, pedro, sofia, 8, 9, 10, 11, 12 };
        QTest::newRow("consent") << anna << QStringList { "Consent. RGPD=1" } << QList<int> { joao, rita };
        // Consent and no consent together contradict each other, so nobody is listed.
        QTest::newRow("both consent rows")
            << anna << QStringList { "Consent. RGPD=1", "Sem Consent. RGPD=1" } << QList<int> {};
        QTest::newRow("town, age range and consent")
            << anna << QStringList { "Localidade=porto", "da idade=30", "à idade=50", "Consent. RGPD=1" }
            << QList<int> { joao, rita };
        // The spaces around a typed patient number are accepted.
        QTest::newRow("patient number") << anna << QStringList { "Paciente= 5 " } << QList<int> { rita };
        QTest::newRow("restricted: his patient") << rui << QStringList { "Paciente=3" } << QList<int> { ana };
        QTest::newRow("restricted: another's patient") << rui << QStringList { "Paciente=1" } << QList<int> {};
        // The quoted value is matched as a literal town, so it lists nobody rather than every
        // patient.
        QTest::newRow("restricted: quoted text stays text")
            << rui << QStringList { "Localidade=x' or '1'='1" } << QList<int> {};
        // Rows the window keeps hidden still filter when set.
        QTest::newRow("packs to approve") << anna << QStringList { "Sessões por aprovar=1" } << QList<int> { jose };
        QTest::newRow("few sessions left, not validated")
            << anna << QStringList { "Pacientes menos de x sessões=8" } << QList<int> {};
        QTest::newRow("both pack rows with a patient number")
            << anna << QStringList { "Sessões por aprovar=1", "Pacientes menos de x sessões=9", "Paciente=4" }
            << QList<int> {};
    }
    void filter()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, criteria);
        QFETCH(QList<int>, expected);
        // Each user logs in with their own password.
        start(user, user == QStringLiteral("Ana Sá") ? QStringLiteral("ana123") : QStringLiteral("rui123"));
        // Records every message box shown from here on. The final check wants none.
        DialogScript boxes;
        setCriteria(Ffiltro->cxVerticalGrid1, criteria);
        QTest::mouseClick(Ffiltro->cxButton5, Qt::LeftButton);
        // The listed patients and the grid's row count must both match the expected set.
        QCOMPARE(Clinic::listed(Ffiltro->Qcrm), expected);
        QCOMPARE(Ffiltro->cxGrid1DBTableView1->model()->rowCount(), expected.size());
        // The patient list is not touched.
        QCOMPARE(Fcrm->Qcrm->rowCount(), user == QStringLiteral("Ana Sá") ? int(last) : 2);
        QVERIFY(boxes.shown().isEmpty());
    }

    void packFiltersWithValidatedPacks()
    {
        start();
        // Every existing pack becomes validated and asks for a discharge.
        clinic_.db().execute(QStringLiteral("update lancamento_sessoes set validado=1, pedido_alta=1"));
        // Rita gets two validated packs: one with 4 of 5 sessions used, the other with none used.
        clinic_.db().execute(QStringLiteral("insert into lancamento_sessoes (id, num_paciente, num_sessoes, "
                                            "sessoes_utilizadas, validado) values (0, ?, 5, 4, 1)"),
            { rita });
        clinic_.db().execute(QStringLiteral("insert into lancamento_sessoes (id, num_paciente, num_sessoes, "
                                            "sessoes_utilizadas, validado) values (0, ?, 5, 0, 1)"),
            { rita });
        setCriteria(Ffiltro->cxVerticalGrid1, { "Pacientes menos de x sessões=1" });
        Ffiltro->cxButton5Click();
        // Rita is listed once even though both packs join her.
        QCOMPARE(Clinic::listed(Ffiltro->Qcrm), QList<int> { rita }); // listed once although two packs join
        // Setting both rows together lists only jose.
        setCriteria(Ffiltro->cxVerticalGrid1, { "Pacientes menos de x sessões=8", "Altas por aprovar=1" });
        Ffiltro->cxButton5Click();
        QCOMPARE(Clinic::listed(Ffiltro->Qcrm), QList<int> { jose });
    }

    void typedNumbersAreRefused_data()
    {
        QTest::addColumn<QString>("criterion");
        QTest::addColumn<QString>("warning");
        const QString whole = QStringLiteral("O campo \"%1\" tem de ser um número inteiro igual ou superior a 0!!");
        const QString age = QStringLiteral("O campo \"%1\" tem de ser uma idade em anos (um número inteiro)!!");
        // Each row below mixes SQL, a sign, a decimal or text into a number row.
        QTest::newRow("SQL in the patient row") << "Paciente=1 or 1=1" << whole.arg("Paciente");
        QTest::newRow("negative patient") << "Paciente=-1" << whole.arg("Paciente");
        QTest::newRow("decimal patient") << "Paciente=2,5" << whole.arg("Paciente");
        QTest::newRow("text age") << "da idade=trinta" << age.arg("da idade");
        QTest::newRow("negative age") << "à idade=-3" << age.arg("à idade");
        QTest::newRow("decimal age") << "à idade=30.5" << age.arg("à idade");
        QTest::newRow("sessions") << "Pacientes menos de x sessões=0) or (1=1"
                                  << whole.arg("Pacientes menos de x sessões");
        // The largest 64-bit integer passes a digit check but not the 32-bit range, so it gets its
        // own warning.
        QTest::newRow("age past any integer the SQL compares")
            << "da idade=9223372036854775807"
            << "O valor de «da idade» tem de ser um número inteiro entre 0 e 2147483647.";
    }
    void typedNumbersAreRefused()
    {
        QFETCH(QString, criterion);
        QFETCH(QString, warning);
        start(QStringLiteral("Rui D'Almeida"), QStringLiteral("rui123"));
        // A good search first, so there is a last valid statement and result to compare against.
        setCriteria(Ffiltro->cxVerticalGrid1, { "Localidade=Lisboa" });
        Ffiltro->cxButton5Click();
        QCOMPARE(Clinic::listed(Ffiltro->Qcrm), QList<int> { maria });
        // The SQL text of the last good run, compared after the refusal.
        const QString sql = Ffiltro->Qcrm->sql().text();

        DialogScript boxes;
        boxes.expect(BoxKind::Warning, warning);
        // Localidade=Lisboa stays set. Only the bad criterion is added to it.
        setCriteria(Ffiltro->cxVerticalGrid1, { criterion });
        QTest::mouseClick(Ffiltro->cxButton5, Qt::LeftButton);
        QVERIFY(boxes.allAnswered());
        // Nothing ran: the statement and the rows on screen are the last good ones.
        QCOMPARE(Ffiltro->Qcrm->sql().text(), sql);
        QCOMPARE(Clinic::listed(Ffiltro->Qcrm), QList<int> { maria });
    }

    void clearKeepsTheResult()
    {
        start();
        setCriteria(Ffiltro->cxVerticalGrid1,
            { "Paciente=1", "Localidade=Porto", "Sexo=M", "da idade=1", "E-Mail=Preenchido", "Consent. RGPD=1",
                "Sessões por aprovar=1" });
        // The hidden Grupo row is set directly by its index so the clear must reset it too.
        Ffiltro->cxVerticalGrid1->setValue(Ffiltro->cxVerticalGridGrupo, 1);
        QTest::mouseClick(Ffiltro->cxButton8, Qt::LeftButton);
        // After clearing, every row reads either empty or "0", and its caption names any row that
        // fails.
        for (int r = 0; r < Ffiltro->cxVerticalGrid1->rowCount(); ++r)
            QVERIFY2(Ffiltro->cxVerticalGrid1->text(r).isEmpty() || Ffiltro->cxVerticalGrid1->text(r) == "0",
                qPrintable(Ffiltro->cxVerticalGrid1->caption(r)));
        Ffiltro->cxButton5Click();
        // With everything cleared the search lists every patient again.
        QCOMPARE(Clinic::listed(Ffiltro->Qcrm), Clinic::all());
        setCriteria(Ffiltro->cxVerticalGrid1, { "Localidade=Lisboa" });
        Ffiltro->cxButton5Click();
        // Clearing alone does not rerun the search, so the Lisboa result stays on screen.
        Ffiltro->cxButton8Click();
        QCOMPARE(Clinic::listed(Ffiltro->Qcrm), QList<int> { maria });
    }

    void patientCardFromTheList()
    {
        start();
        QList<int> shownOn;
        // Replaces the card opener and records the patient current in the patient list when it is
        // called. This proves the double-click first moved that list to the chosen patient.
        TFcrm::openPatientCard = [&](int mode) {
            QCOMPARE(mode, int(TFcrm::CardView));
            shownOn << Fcrm->Qcrm->field(QStringLiteral("NUM_PACIENTE")).asInteger();
        };
        setCriteria(Ffiltro->cxVerticalGrid1, { "Localidade=porto" });
        Ffiltro->cxButton5Click();
        // The grid's current row decides which patient the double-click means.
        Ffiltro->Qcrm->locate(QStringLiteral("num_paciente"), int(rita));
        Ffiltro->cxGrid1DBTableView1DblClick();
        QCOMPARE(shownOn, QList<int> { rita });

        // The patient list shows another selection: the card is not shown.
        Fcrm->cxbd->setText(QStringLiteral("Maria"));
        Fcrm->cxButton26Click();
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("Atenção este cliente não está visivel na base de dados!!"));
        // Rita is still current in the filter grid. The warning appears and the card is not opened
        // a second time.
        Ffiltro->cxGrid1DBTableView1DblClick();
        QVERIFY(boxes.allAnswered());
        QCOMPARE(shownOn, QList<int> { rita });
    }

    // Every patient matches: the grid shows the first ones and reads on as it scrolls, and the
    // card of the last finds him in the patient list by his number alone.
    void unfilteredListReadsAsItScrolls()
    {
        // Must be set before start(), which builds the clinic with 1000 extra patients.
        clinic_.morePatients = 1000;
        start();
        const int total = int(last) + 1000;
        const int batch = int(db::Query::fetchBatch);
        Ffiltro->cxButton5Click();
        // The first run reads a single batch.
        QCOMPARE(Ffiltro->Qcrm->rowCount(), batch);
        auto* grid = Ffiltro->cxGrid1DBTableView1;
        // Scrolling to the bottom and letting events run makes the grid read the next batch. At
        // most 50 rounds are tried before the count check fails.
        for (int i = 0; i < 50 && !Ffiltro->Qcrm->allFetched(); ++i) {
            grid->scrollToBottom();
            QCoreApplication::processEvents();
        }
        const QList<int> listed = Clinic::listed(Ffiltro->Qcrm);
        QCOMPARE(listed.size(), total);
        // Every patient arrives once and in number order.
        QCOMPARE(listed, Clinic::sorted(listed));

        QList<int> shownOn;
        TFcrm::openPatientCard = [&](int) { shownOn << Fcrm->Qcrm->field(QStringLiteral("NUM_PACIENTE")).asInteger(); };
        // The last row is the highest patient number, total.
        Ffiltro->Qcrm->last();
        Ffiltro->cxGrid1DBTableView1DblClick();
        QCOMPARE(shownOn, QList<int> { total });
        // The patient list found him without reading every patient before him, at most two batches
        // and one row.
        QVERIFY(Fcrm->Qcrm->rowCount() <= 2 * batch + 1); // not every patient before him
        QCOMPARE(Fcrm->Qcrm->field(QStringLiteral("NUM_PACIENTE")).asInteger(), total);
    }

    void patientFromTheSearch()
    {
        start();
        // Ana becomes the patient list's current patient.
        QVERIFY(Fcrm->Qcrm->locate(QStringLiteral("num_paciente"), int(ana)));
        ModalQueue modal;
        // The search window Fpesquisa is closed without a choice. Any other dialog is accepted.
        modal.push([](QDialog& d) {
            // Closed without a choice: the patient list's current patient is taken.
            return int(d.objectName() == QStringLiteral("Fpesquisa") ? QDialog::Rejected : QDialog::Accepted);
        });
        // The row's ellipsis button.
        const auto actions = Ffiltro->cxVerticalGrid1->editor(Ffiltro->cxVerticalGridPaciente)->actions();
        QCOMPARE(actions.size(), 1);
        // Triggers the ellipsis button as a click would.
        actions.first()->trigger();
        QVERIFY(modal.empty());
        // Only the search window was shown.
        QCOMPARE(modal.shownNames(), QStringList { "Fpesquisa" });
        // The rejected search takes the patient list's current patient, ana, into the row.
        QCOMPARE(Ffiltro->cxVerticalGrid1->text(Ffiltro->cxVerticalGridPaciente), QString::number(ana));
        Ffiltro->cxButton5Click();
        QCOMPARE(Clinic::listed(Ffiltro->Qcrm), QList<int> { ana });
    }

    // ---- the sales view

    void sales_data()
    {
        QTest::addColumn<QStringList>("criteria");
        QTest::addColumn<QStringList>("expected");
        // All five month rows from seedSales, ordered by year, month and then name.
        QTest::newRow("everything") << QStringList {} << QStringList { annaJan, ruiJan, annaFeb, externoFeb, ruiNov };
        QTest::newRow("one professional")
            << QStringList { "Utilizador=Rui D'Almeida" } << QStringList { ruiJan, ruiNov };
        // The bounds compare each month's sum: "Do Valor=1000" keeps only Ana's January at 1100.
        QTest::newRow("from 1000") << QStringList { "Do Valor=1000" } << QStringList { annaJan };
        QTest::newRow("up to 100, bound included")
            << QStringList { "Ao Valor=100" } << QStringList { externoFeb, ruiNov };
        QTest::newRow("between, bounds included")
            << QStringList { "Do Valor=100", "Ao Valor=500,00" } << QStringList { ruiJan, annaFeb, ruiNov };
        // An upper bound of 0 on its own sets no limit.
        QTest::newRow("zero upper bound alone is no bound")
            << QStringList { "Ao Valor=0" } << QStringList { annaJan, ruiJan, annaFeb, externoFeb, ruiNov };
        QTest::newRow("months apart: November to February")
            << QStringList { "Do Mês=11", "ao Mês=2" } << QStringList {};
        QTest::newRow("from February") << QStringList { "Do Mês=2" } << QStringList { annaFeb, externoFeb, ruiNov };
        QTest::newRow("years") << QStringList { "Do Ano=2030", "ao Ano=2030" }
                               << QStringList { annaJan, ruiJan, annaFeb, externoFeb, ruiNov };
        QTest::newRow("later year") << QStringList { "Do Ano=2031" } << QStringList {};
        // Dates bound single bookings before summing: only Ana's 700 of 20 January and her 250 of
        // 3 February fall between 15 January and 10 February.
        QTest::newRow("dates") << QStringList { "Da data=2030-01-15", "à data=2030-02-10" }
                               << QStringList { "Ana Sá|2030|1|700.00|1000.00|-300.00", annaFeb };
    }
    void sales()
    {
        QFETCH(QStringList, criteria);
        QFETCH(QStringList, expected);
        start();
        DialogScript boxes;
        runSales(criteria);
        QCOMPARE(salesRows(Ffiltro->QVendas), expected);
        QVERIFY(boxes.shown().isEmpty());
    }

    void salesSumsAndHighlighting()
    {
        start();
        runSales({});
        ui::DBGrid* grid = Ffiltro->cxGrid2DBTableView1;
        // Footer sums: value 1100+500+250+50+100=2000, target 1000+300+1000+300=2600 with
        // Externo's null left out, and difference 100+200-750-200=-650. All are shown in the euro
        // format with a dot for thousands.
        QCOMPARE(grid->footerTexts(), (QStringList { "", "", "", "2.000,00 €", "2.600,00 €", "-650,00 €" }));
        QCOMPARE(grid->displayText(0, grid->columnOf("VALOR")), QStringLiteral("1.100,00 €"));
        QCOMPARE(grid->displayText(2, grid->columnOf("DIFERENCA")), QStringLiteral("-750,00 €"));
        // A null target shows as empty text.
        QCOMPARE(grid->displayText(3, grid->columnOf("OBJECTIVO")), QString());
        // Below a set target: button face; the rest, the professional without a user included: white.
        const QList<bool> below { false, false, true, false, true };
        for (int r = 0; r < below.size(); ++r) {
            const QColor bg = grid->model()->index(r, 0).data(Qt::BackgroundRole).value<QBrush>().color();
            QCOMPARE(bg, below[r] ? *ui::cxStyle(17).background : QColor(Qt::white));
        }
    }

    void salesRefusals_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("criteria");
        QTest::addColumn<QString>("warning");
        QTest::newRow("not an administrator")
            << "Marta" << QStringList {} << "Não tem permissões para aceder ao menu Configurações!!";
        QTest::newRow("SQL in a year") << "Ana Sá" << QStringList { "Do Ano=2030 or 1=1" }
                                       << "O campo \"Do Ano\" tem de ser um número inteiro igual ou superior a 0!!";
        QTest::newRow("decimal month") << "Ana Sá" << QStringList { "ao Mês=1.5" }
                                       << "O campo \"ao Mês\" tem de ser um número inteiro igual ou superior a 0!!";
        QTest::newRow("text value") << "Ana Sá" << QStringList { "Do Valor=mil" }
                                    << "O campo \"Do Valor\" tem de ser um valor numérico!!";
        // The date row receives this text raw, so the window itself must reject 31 February.
        QTest::newRow("a date that is not one") << "Ana Sá" << QStringList { "Da data=31/02/2030" }
                                                << "O valor de «Da data» ('31/02/2030') não é uma data válida.";
        QTest::newRow("value past what the SQL takes")
            << "Ana Sá" << QStringList { "Do Valor=100000000000000000000" }
            << "O valor de «Do Valor» tem de ser um número entre -9999999999999999,99 e 9999999999999999,99.";
    }
    void salesRefusals()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, criteria);
        QFETCH(QString, warning);
        // Only Ana has the rights to the sales view.
        const bool admin = user == QStringLiteral("Ana Sá");
        start(user, admin ? QStringLiteral("ana123") : QStringLiteral("marta123"));
        // An administrator gets a Rui-only result first, so the refusal must leave those two rows
        // in place. For Marta the query never ran and stays empty.
        if (admin)
            runSales({ "Utilizador=Rui D'Almeida" });
        const QStringList before = salesRows(Ffiltro->QVendas);
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, warning);
        runSales(criteria);
        QVERIFY(boxes.allAnswered());
        QCOMPARE(salesRows(Ffiltro->QVendas), before);
    }

    void salesPrintOut()
    {
        start();
        runSales({});
        const QString pdf = testing::TestDb::tempDir() + QStringLiteral("/vendas.pdf");
        ModalQueue modal;
        QString title;
        // The queued handler answers the print preview by writing it to pdf and records the window
        // title.
        modal.push(testing::printPreviewToPdf(pdf, &title));
        DialogScript boxes;
        Ffiltro->ve->trigger();
        QVERIFY(modal.empty());
        QCOMPARE(title, QStringLiteral("Volume de Vendas"));
        const QString text = testing::pdfText(pdf);
        QVERIFY2(!text.trimmed().isEmpty(), "the PDF has no text");
        // Captions, names, amounts, the totals and the page count must all appear in the PDF text.
        for (const char* t : { "Volume de Vendas", "Técnico", "Valor Mensal", "Objectivo Mensal", "Diferença",
                 "Rui D'Almeida", "Externo", "1.100,00 €", "-750,00 €", "2.600,00 €", "-650,00 €", "Página 1 de 1" })
            QVERIFY2(text.contains(QString::fromUtf8(t)), t);
        const QString info = testing::pdfInfo(pdf);
        // 595 x 842 points is A4 portrait. Both the rounded and the exact reading are accepted.
        QVERIFY2(info.contains(QStringLiteral("595 x 842")) || info.contains(QStringLiteral("595.276 x 841.89")),
            qPrintable(info));
        QVERIFY(boxes.shown().isEmpty());
    }

    // Every caption and name prints whole, each column as wide as what it shows; a name longer than
    // the portrait page takes the room the short columns leave and ends in "…" at its column's end.
    void salesPrintKeepsTextsWhole()
    {
        start();
        seedCents();
        // A name with no user and far wider than the page, booked in April for 75.
        booking("2030-04-01T09:00:00",
            QStringLiteral("Prof. Doutora Maria da Conceição Albuquerque Vasconcelos de Sá Pereira Gonçalves "
                           "Teixeira Lopes"),
            75);
        runSales({});
        const QString pdf = testing::TestDb::tempDir() + QStringLiteral("/vendas-inteiras.pdf");
        ModalQueue modal;
        modal.push(testing::printPreviewToPdf(pdf));
        Ffiltro->ve->trigger();
        QVERIFY(modal.empty());
        // Each text inside its column, as pdftotext reads the page: a line's words in order, each
        // ending before the next begins (a text running into the next column is clipped on paper).
        const QList<testing::PdfWord> words = testing::pdfWords(pdf);
        // Collects the words whose top lies within 1 point of the given word's top, ordered from
        // left to right. An unknown word gives an empty box and so an empty line.
        auto lineOf = [&](const QString& first) {
            const QRectF box = testing::pdfWordBox(words, first);
            QList<testing::PdfWord> line;
            for (const testing::PdfWord& w : words)
                if (!box.isEmpty() && std::abs(w.box.top() - box.top()) < 1)
                    line << w;
            std::sort(
                line.begin(), line.end(), [](const auto& a, const auto& b) { return a.box.left() < b.box.left(); });
            return line;
        };
        // Joins the words with spaces and inserts "<overlap>" wherever one word's right edge
        // reaches the next word's left edge.
        auto shown = [](const QList<testing::PdfWord>& line) {
            QStringList texts;
            for (int i = 0; i < line.size(); ++i) {
                texts << line[i].text;
                if (i > 0 && line[i - 1].box.right() >= line[i].box.left())
                    texts << QStringLiteral("<overlap>");
            }
            return texts.join(QLatin1Char(' '));
        };
        QCOMPARE(shown(lineOf(QStringLiteral("Técnico"))),
            QStringLiteral("Técnico Ano Mês Valor Mensal Objectivo Mensal Diferença"));
        QCOMPARE(shown(lineOf(QStringLiteral("Dra."))), QStringLiteral("Dra. Inês Magalhães 2030 3 100,10 €"));
        // The footer line: 3403.44+75=3478.44, targets 3900, and the difference stays -646.66
        // because the long name has no target.
        QCOMPARE(shown(lineOf(QStringLiteral("-646,66"))), QStringLiteral("3.478,44 € 3.900,00 € -646,66 €"));

        // The long name: far wider than an even share of the page, cut up to the year's column.
        const QList<testing::PdfWord> line = lineOf(QStringLiteral("Prof."));
        const auto year = std::find_if(line.begin(), line.end(), [](const auto& w) { return w.text == "2030"; });
        QVERIFY(year != line.end() && year != line.begin());
        const testing::PdfWord& cut = *(year - 1);
        QVERIFY2(cut.text.endsWith(QChar(0x2026)), qPrintable(cut.text));
        // A4 width minus two 12.7 mm margins, each 36 points, leaves a body of 523.28 points.
        const double body = 595.28 - 2 * 12.7 / 25.4 * 72;
        // The cut name must span more than a third of the body, about 174 points.
        QVERIFY2(cut.box.right() - line.first().box.left() > body / 3, qPrintable(QString::number(cut.box.right())));
        // It must end less than 20 points before the year column begins.
        QVERIFY2(year->box.left() - cut.box.right() < 20, qPrintable(QString::number(year->box.left())));
        QVERIFY2(shown(line).endsWith(QStringLiteral(" 2030 4 75,00 €")), qPrintable(shown(line)));
    }

    // Amounts leave as euros to the cent: the euro format on every amount, the rows', the group
    // rows' and the footer's, read back by python3-xlrd.
    void salesWorkbookKeepsMoney()
    {
        start();
        seedCents();
        runSales({ "Do Mês=3", "ao Mês=3" });
        ui::DBGrid* grid = Ffiltro->cxGrid2DBTableView1;
        QTemporaryDir dir;
        // Each export answers the save dialog with the file in dir and expects the success
        // message. If either box goes unanswered, a marker list is returned so the comparison
        // shows the failure.
        auto exportTo = [&](const QString& file) {
            DialogScript boxes;
            boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), true, dir.filePath(file));
            boxes.expect(BoxKind::Information, QStringLiteral("Exportação concluída com sucesso!"));
            Ffiltro->Exportarpara1->trigger();
            return boxes.allAnswered() ? testing::xlsFormatted(dir.filePath(file)) : QStringList { "not exported" };
        };
        // The euro number format that must accompany every amount cell.
        const QString euro = QStringLiteral(" [#,##0.00 \"€\"]");
        // March only: Ana 1003.33-1000=3.33, Dra. Inês without a target leaves target and
        // difference empty, Rui 300.01-300=0.01. The sums are 1403.44, 1300 and 3.34.
        QCOMPARE(exportTo(QStringLiteral("marco.xls")),
            (QStringList { "Técnico|Ano|Mês|Valor Mensal|Objectivo Mensal|Diferença",
                "Ana Sá|2030.0 [General]|3.0 [General]|1003.33" + euro + "|1000.0" + euro + "|3.33" + euro,
                "Dra. Inês Magalhães|2030.0 [General]|3.0 [General]|100.1" + euro + "||",
                "Rui D'Almeida|2030.0 [General]|3.0 [General]|300.01" + euro + "|300.0" + euro + "|0.01" + euro,
                "|||1403.44" + euro + "|1300.0" + euro + "|3.34" + euro }));

        // Every month, grouped by professional: the footer's sums to the cent, the group rows' too.
        runSales({});
        QVERIFY(testing::groupByHeader(grid, grid->columnOf("NOME")));
        const QStringList lines = exportTo(QStringLiteral("grupos.xls"));
        // Ana's group covers three months: 1100+250+1003.33=2353.33 against 3×1000=3000. The
        // group's difference cell is empty.
        QCOMPARE(lines.value(1), "Técnico: Ana Sá (3)|||2353.33" + euro + "|3000.0" + euro + "|");
        QCOMPARE(lines.last(), "|||3403.44" + euro + "|3900.0" + euro + "|-646.66" + euro);
    }

    void salesExport()
    {
        start();
        runSales({ "Do Mês=2" });
        QTemporaryDir dir;
        DialogScript boxes;
        // The name typed ends in .txt, yet the file read back is vendas.xls, and the .txt file
        // must not exist afterwards.
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), true, dir.filePath("vendas.txt"));
        boxes.expect(BoxKind::Information, QStringLiteral("Exportação concluída com sucesso!"));
        Ffiltro->Exportarpara1->trigger();
        QVERIFY(boxes.allAnswered());
        XlsFile x(dir.filePath("vendas.xls"));
        QCOMPARE(x.status(), FREEXL_OK);
        // From February on: Ana 250, Externo 50 and Rui's November 100, so the value sum is 400
        // and the target sum is 1000+300=1300.
        QCOMPARE(x.rows(), 5u); // captions, three rows, sums
        QCOMPARE(x.cols(), 6u);
        QCOMPARE(x.cell(0, 0), QStringLiteral("text:Técnico"));
        QCOMPARE(x.cell(0, 5), QStringLiteral("text:Diferença"));
        QCOMPARE(x.cell(1, 0), QStringLiteral("text:Ana Sá"));
        QCOMPARE(x.cell(1, 2), QStringLiteral("number:2"));
        QCOMPARE(x.cell(1, 5), QStringLiteral("number:-750"));
        // Externo's missing target leaves the cell empty, not zero.
        QCOMPARE(x.cell(2, 4), QStringLiteral("null"));
        QCOMPARE(x.cell(3, 3), QStringLiteral("number:100"));
        QCOMPARE(x.cell(4, 3), QStringLiteral("number:400"));
        QCOMPARE(x.cell(4, 4), QStringLiteral("number:1300"));
        // The sums row has no caption in the name column.
        QCOMPARE(x.cell(4, 0), QStringLiteral("null"));
        QVERIFY(!QFile::exists(dir.filePath("vendas.txt")));
        // No access-log row for this export.
        QCOMPARE(clinic_.count(QStringLiteral("select count(*) from log_cliente")), 0);
    }

    // Grouped by "Técnico": each professional's rows under a group row that sums the value and the
    // target as the SQL does (a refund makes one value negative); printed as shown, exported whole.
    void salesGrouped()
    {
        start();
        // A refund of -80 in March makes Externo's group sum 50-80=-30.
        clinic_.db().execute(QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, resource_id, "
                                            "valor_marcacao) values (0, '2030-03-02 09:00', '2030-03-02 10:00', "
                                            "'Externo', -80)"));
        runSales({});
        ui::DBGrid* grid = Ffiltro->cxGrid2DBTableView1;
        // The group-by box must be shown before a header is dragged into it.
        QVERIFY(grid->groupByBox()->isVisibleTo(grid));
        QVERIFY(testing::groupByHeader(grid, grid->columnOf("NOME")));
        ui::GroupModel* groups = grid->groupModel();
        const int valor = grid->columnOf("VALOR"), objectivo = grid->columnOf("OBJECTIVO"),
                  diferenca = grid->columnOf("DIFERENCA");
        db::Query own(&clinic_.db());
        // Recomputes each professional's group row independently. Each month takes the target of
        // the lowest-numbered user with that name, and a group without any target sums to 0.
        own.sql() << QStringLiteral(
            "select nome, sum(valor) as valor, coalesce(sum(objectivo), 0) as objectivo, count(*) as meses from "
            "(select a.resource_id as nome, sum(a.valor_marcacao) as valor, (select first 1 b.valor from "
            "utilizador b where b.nome = a.resource_id order by b.cod_utilizador) as objectivo from agenda a "
            "group by a.resource_id, extract(year from a.datahora_inicio), extract(month from a.datahora_inicio)) "
            "group by nome order by nome");
        own.open();
        QStringList expected, shown;
        // Builds "Técnico: name (months)|value|target" per professional, in the grid's currency
        // format.
        for (own.first(); !own.eof(); own.next())
            expected << QStringLiteral("Técnico: %1 (%2)|%3|%4")
                            .arg(own.field("NOME").asString(), own.field("MESES").asString(),
                                ui::currencyText(own.field("VALOR").value()),
                                ui::currencyText(own.field("OBJECTIVO").value()));
        QVector<int> groupRows;
        // Walks the visible rows and keeps only group rows, whose difference cell must stay empty.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (groups->isGroupRow(r)) {
                groupRows << r;
                const int g = groups->groupAt(r);
                shown << groups->groupText(g) + QLatin1Char('|') + groups->groupSumText(g, valor) + QLatin1Char('|')
                        + groups->groupSumText(g, objectivo);
                QCOMPARE(grid->model()->index(r, diferenca).data().toString(), QString());
            }
        QCOMPARE(shown, expected);
        QCOMPARE(shown.value(1), QStringLiteral("Técnico: Externo (2)|-30,00 €|0,00 €"));
        // Ana's group: 1100+250=1350.
        QCOMPARE(grid->model()->index(groupRows[0], valor).data().toString(), QStringLiteral("1.350,00 €"));
        // The footer still sums every row.
        QCOMPARE(grid->footerTexts().value(valor), QStringLiteral("1.920,00 €"));

        // Printed as on screen: the group rows with their sums.
        const QString pdf = testing::TestDb::tempDir() + QStringLiteral("/vendas-grupos.pdf");
        {
            ModalQueue modal;
            modal.push(testing::printPreviewToPdf(pdf));
            Ffiltro->ve->trigger();
            QVERIFY(modal.empty());
        }
        const QString text = testing::pdfText(pdf);
        for (const char* t : { "Técnico: Ana Sá (2)", "Técnico: Externo (2)", "Técnico: Rui D'Almeida (2)",
                 "1.350,00 €", "2.000,00 €", "-30,00 €", "600,00 €" })
            QVERIFY2(text.contains(QString::fromUtf8(t)), t);

        // Exported whole, groups expanded: each group row, then its rows.
        grid->setAllGroupsExpanded(false);
        QTemporaryDir dir;
        DialogScript boxes;
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), true, dir.filePath("vendas.xls"));
        boxes.expect(BoxKind::Information, QStringLiteral("Exportação concluída com sucesso!"));
        Ffiltro->Exportarpara1->trigger();
        QVERIFY(boxes.allAnswered());
        XlsFile x(dir.filePath("vendas.xls"));
        QCOMPARE(x.status(), FREEXL_OK);
        QStringList lines;
        // Skips the caption row and the sums row. The text after ':' drops the cell's type, and an
        // empty cell reads "null", which has no ':' and so becomes "".
        for (unsigned r = 1; r + 1 < x.rows(); ++r) {
            QStringList cells;
            for (unsigned c = 0; c < x.cols(); ++c)
                cells << x.cell(r, c).section(QLatin1Char(':'), 1);
            lines << cells.join(QLatin1Char('|'));
        }
        QCOMPARE(lines,
            (QStringList { "Técnico: Ana Sá (2)|||1350|2000|", "Ana Sá|2030|1|1100|1000|100",
                "Ana Sá|2030|2|250|1000|-750", "Técnico: Externo (2)|||-30|0|", "Externo|2030|2|50||",
                "Externo|2030|3|-80||", "Técnico: Rui D'Almeida (2)|||600|600|", "Rui D'Almeida|2030|1|500|300|200",
                "Rui D'Almeida|2030|11|100|300|-200" }));
        // The sums row still holds the 1920 total.
        QCOMPARE(x.cell(x.rows() - 1, 3), QStringLiteral("number:1920"));
    }

    void salesExportCancelledOrFailing()
    {
        start();
        runSales({});
        QTemporaryDir dir;
        DialogScript boxes;
        // Cancelling the save dialog shows nothing further and writes no file.
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), false, QString());
        Ffiltro->Exportarpara1->trigger();
        QVERIFY(boxes.allAnswered());
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());

        // A folder that does not exist: an error, never the success message.
        boxes.clear();
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para Excel"), true, dir.filePath("nada/vendas.xls"));
        // Lenient, because the box after the save dialog is not scripted. It must be an Error, not
        // the success message.
        boxes.setLenient(true);
        Ffiltro->Exportarpara1->trigger();
        QCOMPARE(boxes.shown().size(), 2);
        QCOMPARE(boxes.shown()[1].kind, BoxKind::Error);
        // No file is created in a folder that does not exist.
        QVERIFY(!QFile::exists(dir.filePath("nada/vendas.xls")));
    }
};

TAVOMERA_TEST_MAIN(TestFiltro)
#include "tst_filtro.moc"
