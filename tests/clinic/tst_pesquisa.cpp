// The patient search dialog, opened from the patient list as a user opens it.
#include "CrmFixture.h"
#include "ProgramMain.h"
#include "Upesquisa.h"
#include "ui/Guard.h"

#include <QDialog>
#include <QPushButton>

using namespace crmtest;
using clinic::TFcrm;
using clinic::TFpesquisa;
using testing::DialogScript;
using ui::BoxKind;

// Registers QList<int> as a meta-type so QTest::addColumn and QFETCH can carry the sorted lists of
// patient numbers that the data rows expect.
Q_DECLARE_METATYPE(QList<int>)

namespace
{

// Opens the search from the list's button and runs `body` on it while it is shown; returns
// whether the dialog closed itself (a pick).
bool withSearch(const std::function<void(TFpesquisa&)>& body)
{
    // The handler pushed below runs when the next modal dialog comes up; shownNames() afterwards
    // tells which dialogs were shown, so a missing or extra dialog is caught at the check below.
    testing::ModalQueue modals;
    bool closed = false;
    modals.push([&](QDialog& d) {
        auto& p = static_cast<TFpesquisa&>(d);
        p.show();
        body(p);
        // Read after body returns: a dialog that hid itself during body, as a double-clicked pick
        // does, gives true; one still shown after a search or a warning gives false.
        closed = p.isHidden();
        return p.result();
    });
    // Clicking the patient list's button is what opens the dialog, so the handler and body run
    // inside this call and the outcome is known when it returns.
    QTest::mouseClick(Fcrm->cxButton1, Qt::LeftButton);
    // Exactly one dialog, named "Fpesquisa", may have been shown; none or any other fails the test
    // here.
    if (modals.shownNames() != QStringList { "Fpesquisa" })
        QTest::qFail("the search dialog was not shown", __FILE__, __LINE__);
    return closed;
}

// Sets the kind by combo index, then the text, then presses Return in the text field. In the rows
// below index 0 is the one shown as "Nome"; the other indexes follow the row names: number, town,
// phone, e-mail.
void search(TFpesquisa& p, int kind, const QString& text)
{
    p.cxtipo_pesquisa->setCurrentIndex(kind);
    p.cxpesquisa->setText(text);
    QTest::keyClick(p.cxpesquisa, Qt::Key_Return); // the default button
}

// Collects NUM_PACIENTE from each row the query holds and sorts them, so comparisons do not depend
// on the order the query gave. An inactive query yields an empty list, as does one with no rows.
QList<int> found(TFpesquisa& p)
{
    QList<int> out;
    db::Query* q = p.Qpesquisa;
    if (!q->active())
        return out;
    // The column is found once by name and the loop reads by position; rowCount() covers only the
    // rows read so far, which longResultReadsAsItScrolls relies on.
    const int col = q->field(QStringLiteral("NUM_PACIENTE")).index();
    for (int r = 0; r < q->rowCount(); ++r)
        out << q->valueAt(r, col).toInt();
    std::sort(out.begin(), out.end());
    return out;
}

// Row -1 aims at a fixed spot near the viewport's top left, where no row lies before any search or
// on an empty result; a real row is hit at the centre of its column 1 cell.
void doubleClickRow(TFpesquisa& p, int row)
{
    auto* grid = p.cxGrid1DBTableView1;
    const QRect cell = row >= 0 ? grid->visualRect(grid->model()->index(row, 1)) : QRect(5, 5, 2, 2);
    // A user's double click begins with a click, which makes the row current.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Each test function builds its own clinic through clinic_.setUp, and cleanup tears it down after
// every function and every data row.
class TestPesquisa : public QObject
{
    Q_OBJECT
    Clinic clinic_;

private Q_SLOTS:
    void cleanup() { clinic_.tearDown(); }

    // Each row gives the user who logs in, the kind index, the typed text and the sorted patient
    // numbers expected; an empty list stands for the information box shown when nothing is found.
    void kinds_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("expected"); // empty: "Não foi encontrado nenhum registo!"
        QTest::newRow("name without accents, other case") << "Ana Sá" << 0 << "CONCEICAO" << QList<int> { maria };
        QTest::newRow("name with accents typed") << "Ana Sá" << 0 << "álvaro" << QList<int> { jose };
        QTest::newRow("name with apostrophe") << "Ana Sá" << 0 << "d'almeida" << QList<int> { ana };
        // 10, 11 and 12 are literal patient numbers rather than named constants; a part of the
        // name that is not at its start matches all three.
        QTest::newRow("part of a name anywhere") << "Ana Sá" << 0 << "ciente 1" << QList<int> { 10, 11, 12 };
        QTest::newRow("number: only that patient") << "Ana Sá" << 1 << "1" << QList<int> { joao };
        QTest::newRow("number with blanks around") << "Ana Sá" << 1 << " 12 " << QList<int> { 12 };
        QTest::newRow("town without accent") << "Ana Sá" << 2 << "evora" << QList<int> { ana };
        QTest::newRow("town with apostrophe") << "Ana Sá" << 2 << "sant'ana" << QList<int> { pedro };
        QTest::newRow("phone in groups, stored whole") << "Ana Sá" << 3 << "936 666 666" << QList<int> { joao };
        QTest::newRow("phone whole, stored in groups") << "Ana Sá" << 3 << "912345678" << QList<int> { joao };
        // The row expects the first part of a phone number to find nobody.
        QTest::newRow("first six digits: nobody") << "Ana Sá" << 3 << "936 666" << QList<int> {};
        QTest::newRow("e-mail part") << "Ana Sá" << 4 << "exemplo" << QList<int> { joao, rita };
        // Blanks alone are searched as typed rather than treated as an empty field: the not-found
        // box comes up, not the empty-field warning.
        QTest::newRow("blanks are searched") << "Ana Sá" << 0 << "  " << QList<int> {};
        QTest::newRow("restricted user: his patients only") << "Rui D'Almeida" << 0 << "a" << QList<int> { maria, ana };
        QTest::newRow("restricted user: another's number") << "Rui D'Almeida" << 1 << "1" << QList<int> {};
    }
    void kinds()
    {
        QFETCH(QString, user);
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QList<int>, expected);
        // The password follows the user name, since these rows use only two users.
        clinic_.setUp(user, user == "Ana Sá" ? QStringLiteral("ana123") : QStringLiteral("rui123"));
        withSearch([&](TFpesquisa& p) {
            // Before any search the kind combo starts on "Nome" and is not editable, so only the
            // listed kinds can be chosen.
            QCOMPARE(p.cxtipo_pesquisa->currentText(), QStringLiteral("Nome"));
            QVERIFY(!p.cxtipo_pesquisa->isEditable());
            DialogScript boxes;
            // The not-found box is expected exactly when the row expects no patients;
            // allAnswered() then checks that each expected box was shown.
            if (expected.isEmpty())
                boxes.expect(BoxKind::Information, QStringLiteral("Não foi encontrado nenhum registo!"));
            search(p, kind, text);
            QVERIFY(boxes.allAnswered());
            QCOMPARE(found(p), expected);
            // The query's SQL is kept as lines: the first is the plain select on paciente, and the
            // restricted user's search carries one line more, 3 against 2.
            QCOMPARE(p.Qpesquisa->sql()[0], QStringLiteral("Select * from paciente"));
            QCOMPARE(p.Qpesquisa->sql().count(), user == "Ana Sá" ? 2 : 3);
        });
    }

    // An empty text searches nothing and leaves the last result; a patient number that is not a
    // number ends the search with an empty list.
    void emptyTextAndBadNumberSendNothing_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QList<int>>("after");
        QTest::newRow("empty") << 0 << ""
                               << "O campo pesquisa está vazio!!" << QList<int> { joao };
        QTest::newRow("number with letters") << 1 << "12a"
                                             << "O Nº Utente tem de ser um número inteiro!!" << QList<int> {};
        QTest::newRow("number with SQL") << 1 << "1 or 1=1"
                                         << "O Nº Utente tem de ser um número inteiro!!" << QList<int> {};
    }
    // A first search for "gonçalves" leaves joao as a known result; the second, bad search then
    // shows whether that result survives. Empty text keeps it; a number that is not an integer
    // clears it, and the grid's model must agree row for row.
    void emptyTextAndBadNumberSendNothing()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, warning);
        QFETCH(QList<int>, after);
        clinic_.setUp();
        withSearch([&](TFpesquisa& p) {
            DialogScript boxes;
            search(p, 0, QStringLiteral("gonçalves"));
            QCOMPARE(found(p), QList<int> { joao });
            boxes.expect(BoxKind::Warning, warning);
            search(p, kind, text);
            QVERIFY(boxes.allAnswered());
            QCOMPARE(found(p), after);
            QCOMPARE(p.cxGrid1DBTableView1->model()->rowCount(), int(after.size()));
        });
    }

    // A part of a name most patients share: the dialog holds the first rows, reads on as its grid
    // scrolls, and a patient far down the list is picked as any other.
    void longResultReadsAsItScrolls()
    {
        clinic_.morePatients = 600;
        clinic_.setUp();
        // With last - 4 as the first match, the expected list runs from last - 4 to last + 600,
        // 605 numbers in all.
        const int total = int(last) + 600;
        QList<int> every;
        for (int n = last - 4; n <= total; ++n) // "Paciente 8" onwards
            every << n;
        int picked = 0;
        // Replaced with a no-op so the pick below opens no card while the test checks the cursor.
        TFcrm::openPatientCard = [](int) {};
        const bool closed = withSearch([&](TFpesquisa& p) {
            search(p, 0, QStringLiteral("paciente"));
            // Right after the search only the first batch is held, which shows the rows are read
            // in batches.
            QCOMPARE(p.Qpesquisa->rowCount(), int(db::Query::fetchBatch));
            auto* grid = p.cxGrid1DBTableView1;
            // Each scroll to the bottom is followed by event processing so the grid can ask for
            // the next batch; 50 rounds bound the loop if reading never ends.
            for (int i = 0; i < 50 && !p.Qpesquisa->allFetched(); ++i) {
                grid->scrollToBottom();
                QCoreApplication::processEvents();
            }
            QCOMPARE(found(p), every);
            const int lastRow = grid->model()->rowCount() - 1;
            QCOMPARE(lastRow, every.size() - 1);
            QCoreApplication::processEvents(); // the grid lays out the last rows read
            grid->scrollToBottom();
            // Read by position from the query so picked is the number actually held in the last
            // row.
            picked = p.Qpesquisa->valueAt(lastRow, p.Qpesquisa->field(QStringLiteral("NUM_PACIENTE")).index()).toInt();
            doubleClickRow(p, lastRow);
        });
        QVERIFY(closed);
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), picked);
    }

    // The card callback checks that Fcrm's cursor is already on rita when the card opens, so the
    // cursor moves before the card is asked for; modes records each opening.
    void pickOpensTheCard()
    {
        clinic_.setUp();
        QList<int> modes;
        TFcrm::openPatientCard = [&](int mode) {
            modes << mode;
            QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), int(rita));
        };
        const bool closed = withSearch([&](TFpesquisa& p) {
            // Nothing can be picked before a search, so the dialog must still be visible
            // afterwards.
            doubleClickRow(p, -1); // before any search: nothing
            QVERIFY(p.isVisible());
            search(p, 0, QStringLiteral("an"));
            QCOMPARE(found(p), (QList<int> { ana, rita }));
            // Searching again replaces the result.
            search(p, 0, QStringLiteral("antunes"));
            QCOMPARE(found(p), QList<int> { rita });
            doubleClickRow(p, 0);
            QCOMPARE(p.result(), int(QDialog::Accepted));
        });
        QVERIFY(closed);
        // Exactly one card was opened, in CardView mode.
        QCOMPARE(modes, QList<int> { TFcrm::CardView });
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), int(rita));
        QCOMPARE(clinic_.logRows(), QStringList {}); // the dialog writes nothing
    }

    void pickWithAnotherWindowOpen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::newRow("booking dialog") << "Fmarcacao";
        QTest::newRow("patient card") << "Fpaciente";
    }
    // With a window marked with one of the data rows' names present, a pick still closes the
    // dialog and moves Fcrm's cursor to the patient, but no card is opened. The town search for
    // "lisboa" is expected to list maria first.
    void pickWithAnotherWindowOpen()
    {
        QFETCH(QString, window);
        clinic_.setUp();
        QWidget other;
        ui::markWindow(&other, window);
        bool cardOpened = false;
        TFcrm::openPatientCard = [&](int) { cardOpened = true; };
        const bool closed = withSearch([&](TFpesquisa& p) {
            search(p, 2, QStringLiteral("lisboa"));
            doubleClickRow(p, 0);
        });
        QVERIFY(closed);
        QVERIFY(!cardOpened);
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), int(maria));
    }

    void pickOfAPatientNotInTheList_data()
    {
        QTest::addColumn<bool>("emptyResult");
        QTest::newRow("list narrowed by its own search") << false;
        QTest::newRow("double click on an empty result") << true;
    }
    // The patient list is narrowed by its own search field and button to the single record joao,
    // so maria is not in its cursor. Picking her, or double-clicking an empty result, shows the
    // not-visible warning, keeps the dialog open, opens no card and leaves the cursor on joao.
    void pickOfAPatientNotInTheList()
    {
        QFETCH(bool, emptyResult);
        clinic_.setUp();
        Fcrm->cxbd->setText(QStringLiteral("gonçalves"));
        QTest::mouseClick(Fcrm->cxButton26, Qt::LeftButton);
        QCOMPARE(Fcrm->Qcrm->recordCount(), 1);
        bool cardOpened = false;
        TFcrm::openPatientCard = [&](int) { cardOpened = true; };
        const bool closed = withSearch([&](TFpesquisa& p) {
            DialogScript boxes;
            if (emptyResult) {
                boxes.expect(BoxKind::Information, QStringLiteral("Não foi encontrado nenhum registo!"));
                search(p, 0, QStringLiteral("ninguém"));
            } else {
                search(p, 0, QStringLiteral("maria"));
            }
            boxes.expect(BoxKind::Warning, QStringLiteral("Atenção este cliente não está visivel na base de dados!!"));
            doubleClickRow(p, emptyResult ? -1 : 0);
            QVERIFY(boxes.allAnswered());
            QVERIFY(p.isVisible());
        });
        QVERIFY(!closed);
        QVERIFY(!cardOpened);
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), int(joao));
    }
};

TAVOMERA_TEST_MAIN(TestPesquisa)
#include "tst_pesquisa.moc"
