// The consultation record dialog on a real database, driven as a user drives it: the rich
// description, the professional box, the access-log rows, the close question and printing.
#include "CardFixture.h"
#include "ProgramMain.h"
#include "StyledPrint.h"
#include "Uconsulta.h"
#include "reports/Preview.h"
#include "richtext/Rtf.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/RecordToolbar.h"
#include "ui/RichEdit.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QToolButton>

using namespace cardtest;
using clinic::TFconsulta;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

// The separator is added after cleanPath because cleanPath drops any trailing one; the printing
// tests store this value in config.caminho_reports.
const QString reportsDir = QDir::cleanPath(QStringLiteral(TAVOMERA_SCHEMA_DIR "/../demo/reports")) + QLatin1Char('/');

// The dialog as the card shows it: `act` works on it; if it is still open afterwards the user
// closes it. `closedByItself` tells whether it had closed before that.
void onConsulta(ModalQueue& modals, std::function<void(TFconsulta&)> act, bool* closedByItself = nullptr)
{
    // The handler has to be queued before the call that opens the dialog, so it is waiting when
    // the modal window appears; its return value is passed on as that window's result.
    modals.push([act, closedByItself](QDialog& d) {
        // If some other modal window shows up first, the cast yields null and the test fails
        // without touching the wrong window.
        auto* dialog = qobject_cast<TFconsulta*>(&d);
        if (!dialog) {
            QTest::qFail("the modal window is not the consultation dialog", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        // Showing the dialog makes isVisible meaningful and lets the simulated mouse clicks reach
        // its buttons.
        d.show();
        act(*dialog);
        // This is read before the forced close below; otherwise it would always report closed.
        if (closedByItself)
            *closedByItself = !d.isVisible();
        // The close goes through the dialog's own close handling, so a record still in edit asks
        // its save question again; closeAsksToSave scripts that second answer.
        if (d.isVisible())
            d.close();
        // Reports whatever result the dialog itself set when it closed.
        return d.result();
    });
}

// Copies the text of each prepared page into `pages`, then accepts the preview; a report with no
// pages adds nothing, and `pages` must outlive the call that prints.
void onPreview(ModalQueue& modals, QStringList* pages)
{
    modals.push([pages](QDialog& d) {
        auto* preview = qobject_cast<reports::PreviewDialog*>(&d);
        if (!preview) {
            QTest::qFail("the modal window is not the report preview", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        for (int i = 0; i < preview->prepared().pageCount(); ++i)
            pages->append(preview->prepared().pageText(i));
        return int(QDialog::Accepted);
    });
}

void click(QAbstractButton* b)
{
    // A real left click, so the button's signals fire as they do when a user presses it.
    QTest::mouseClick(b, Qt::LeftButton);
}

// Types at the end of the description.
void typeAtEnd(ui::DBRichEdit* e, const QString& text)
{
    // The caret is moved to End and set on the editor first; otherwise typing would land wherever
    // the caret happened to be.
    QTextCursor c(e->document());
    c.movePosition(QTextCursor::End);
    e->setTextCursor(c);
    typeText(e, text);
}

} // namespace

// Each test function gets a fresh DialogScript and ModalQueue from init, and cleanup checks that
// both were used up before tearing down the clinic.
class TestConsulta : public QObject
{
    Q_OBJECT
    Clinic k;
    // `script` holds the message boxes a test expects, with their answers; `modals` holds the
    // handlers for modal windows, in the order they are expected.
    std::unique_ptr<DialogScript> script;
    std::unique_ptr<ModalQueue> modals;

    // The highest id among the patient's history rows is the newest record; with no rows the null
    // converts to 0, which is why callers check id > 0.
    int recordOf(int patient)
    {
        return k.scalar(QStringLiteral("select max(id) from historico_paciente where num_paciente = ?"), { patient })
            .toInt();
    }
    // Returns the stored rich text as is; callers decode it with richtext::read or
    // richtext::plainText.
    QString stored(int id)
    {
        return k.scalar(QStringLiteral("select descricao_consulta from historico_paciente where id = ?"), { id })
            .toString();
    }

private Q_SLOTS:
    // Qt Test runs this before every test function and before every data row.
    void init()
    {
        script = std::make_unique<DialogScript>();
        modals = std::make_unique<ModalQueue>();
    }
    void cleanup()
    {
        // Both flags are captured before the reset and teardown because a failing QVERIFY returns
        // at once; checking last still lets the clinic be torn down.
        const bool answered = script->allAnswered(), allShown = modals->empty();
        modals.reset();
        script.reset();
        k.tearDown();
        QVERIFY2(answered, "a box that was expected was not shown");
        QVERIFY2(allShown, "a window that was expected was not shown");
    }

    // A new consultation typed with bold and coloured words saves, closes the dialog, and opens
    // again with its styles; opening it logs the view, the new one logged nothing.
    void newConsultationWithStylesSavesAndReopens()
    {
        k.setUp();
        Clinic::select(rita);
        // Baseline for k.logRows, so only rows written after this point are compared.
        const int log = k.lastLogId();
        bool closedByItself = false;
        onConsulta(
            *modals,
            [](TFconsulta& d) {
                // The Insert state shows that newRecord opened the dialog on a fresh row.
                QCOMPARE(Fcrm->Qhistorico->state(), db::Query::Insert);
                QVERIFY(!d.RichEdit1->isReadOnly());
                typeAtEnd(d.RichEdit1, QStringLiteral("Dor forte no joelho"));
                QTextCursor c(d.RichEdit1->document());
                // In "Dor forte no joelho", positions 4 to 9 cover characters 4 through 8, which
                // is exactly "forte".
                c.setPosition(4);
                c.setPosition(9, QTextCursor::KeepAnchor);
                d.RichEdit1->setTextCursor(c);
                click(d.BoldButton);
                // activated is emitted by hand because setCurrentIndex alone never emits it, and
                // the dialog reacts to that signal.
                const int red = d.cxDBColorComboBox5->findText(QStringLiteral("Red"));
                d.cxDBColorComboBox5->setCurrentIndex(red);
                Q_EMIT d.cxDBColorComboBox5->activated(red);
                // This button saves the record, which also closes the dialog (checked with
                // closedByItself).
                click(d.cxButton5);
            },
            &closedByItself);
        QVERIFY(ui::guarded([] { TFconsulta::newRecord(); }));
        QVERIFY(closedByItself);
        const int id = recordOf(rita);
        QVERIFY(id > 0);
        const richtext::RichText saved = richtext::read(stored(id));
        QCOMPARE(saved.plainText(), QStringLiteral("Dor forte no joelho"));
        // Three runs: the plain text before, the bold red "forte", and the plain text after.
        QCOMPARE(saved.paragraphs[0].runs.size(), 3);
        QVERIFY(saved.paragraphs[0].runs[1].style.bold);
        QCOMPARE(saved.paragraphs[0].runs[1].style.colour, QColor(255, 0, 0));
        QCOMPARE(saved.paragraphs[0].runs[1].text, QStringLiteral("forte"));
        // The professional saved is the logged-in user from the default setUp.
        QCOMPARE(
            k.scalar(QStringLiteral("select medico from historico_paciente where id = ?"), { id }).toInt(), int(anaSa));
        // Creating the record writes no log row.
        QCOMPARE(k.logRows(log), QStringList());

        // Reopening shows the saved record read-only, in browse.
        onConsulta(*modals, [](TFconsulta& d) {
            QCOMPARE(d.RichEdit1->toPlainText(), QStringLiteral("Dor forte no joelho"));
            QVERIFY(d.RichEdit1->isReadOnly());
            QTextCursor c(d.RichEdit1->document());
            // charFormat reports the format of the character before the cursor, so position 6
            // reads the 'o' inside "forte".
            c.setPosition(6);
            QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
            // The grid shows the description as plain text in row 0, column 2.
            QCOMPARE(d.cxGrid1DBTableView1->displayText(0, 2), QStringLiteral("Dor forte no joelho"));
        });
        QVERIFY(ui::guarded([] { TFconsulta::openRecord(); }));
        // A view row has the layout patient|message|user|form.
        QCOMPARE(k.logRows(log),
            QStringList { QStringLiteral("%1|Visualização dos Dados da Consulta nº %2|Ana Sá|Ficha Consulta")
                              .arg(int(rita))
                              .arg(id) });
    }

    // The change log of an edited description holds its plain text; only administrators may
    // change the professional.
    void editLogsPlainTextAndProfessionalIsForAdministrators_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("professionalEditable");
        // Each row logs in as a different user, so the log rows must name that user.
        QTest::newRow("administrator") << "Ana Sá"
                                       << "ana123" << true;
        QTest::newRow("not an administrator") << "Marta"
                                              << "marta123" << false;
    }
    void editLogsPlainTextAndProfessionalIsForAdministrators()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, professionalEditable);
        k.setUp(user, password);
        Clinic::select(maria);
        // Maria's record starts with the description "Dor lombar" and the professional Rui Lopes.
        const int id = recordOf(maria);
        const int log = k.lastLogId();
        onConsulta(*modals, [&](TFconsulta& d) {
            QCOMPARE(!d.cxDBLookupComboBox1->isReadOnly(), professionalEditable);
            QCOMPARE(d.cxDBLookupComboBox1->currentText(), QStringLiteral("Rui Lopes"));
            // This button puts the record into edit, the state the other tests check after
            // pressing it.
            click(d.cxButton3);
            typeAtEnd(d.RichEdit1, QStringLiteral(" e ciática"));
            click(d.cxButton5);
        });
        QVERIFY(ui::guarded([] { TFconsulta::openRecord(); }));
        QCOMPARE(richtext::plainText(stored(id)), QStringLiteral("Dor lombar e ciática"));
        const QStringList rows = k.logRows(log);
        // The view row comes first, followed by the change row for the edited field.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0],
            QStringLiteral("%1|Visualização dos Dados da Consulta nº %2|%3|Ficha Consulta")
                .arg(int(maria))
                .arg(id)
                .arg(user));
        // The change row names the field and gives its old and new plain text separated by " - ",
        // e.g. "Dor lombar - Dor lombar e ciática".
        QCOMPARE(rows[1],
            QStringLiteral("%1|Consulta nº %2 DESCRICAO_CONSULTA Dor lombar - Dor lombar e ciática|%3|Ficha Consulta")
                .arg(int(maria))
                .arg(id)
                .arg(user));
    }

    // Closing over an edit asks; a refused save keeps the dialog open with the record in edit.
    void closeAsksToSave_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QString>("expected"); // the stored text afterwards
        // Yes keeps the appended "!".
        QTest::newRow("yes saves") << true << false << "Dor lombar!";
        QTest::newRow("no discards") << false << false << "Dor lombar";
        // Emptying the description makes the save fail validation after Yes, so the stored text
        // stays unchanged.
        QTest::newRow("yes with a refused save stays open") << true << true << "Dor lombar";
    }
    void closeAsksToSave()
    {
        QFETCH(bool, yes);
        QFETCH(bool, empty);
        QFETCH(QString, expected);
        k.setUp();
        Clinic::select(maria);
        const int id = recordOf(maria);
        bool stayedOpen = false;
        onConsulta(*modals, [&](TFconsulta& d) {
            click(d.cxButton3);
            if (empty) {
                d.RichEdit1->selectAll();
                QTest::keyClick(d.RichEdit1, Qt::Key_Delete);
            } else {
                typeAtEnd(d.RichEdit1, QStringLiteral("!"));
            }
            // Expectations have to be registered before d.close(), since the boxes appear while
            // the close is being handled.
            script->expect(BoxKind::Question, QStringLiteral("Deseja guardar este registo?"), yes);
            if (empty)
                script->expect(
                    BoxKind::Warning, QStringLiteral("Atenção Descrição da Consulta é um campo obrigatório!!"));
            d.close();
            stayedOpen = d.isVisible();
            if (stayedOpen) {
                QCOMPARE(Fcrm->Qhistorico->state(), db::Query::Edit);
                // The dialog stays in edit, so the helper's close asks again; answering No
                // discards the edit and lets the dialog close.
                script->expect(BoxKind::Question, QStringLiteral("Deseja guardar este registo?"), false);
            }
        });
        QVERIFY(ui::guarded([] { TFconsulta::openRecord(); }));
        // The dialog stays open only in the case where the save is refused.
        QCOMPARE(stayedOpen, empty);
        QCOMPARE(richtext::plainText(stored(id)), expected);
        // Once the dialog is gone, the history query is back in Browse and again lists the
        // patient's records, newest first.
        QCOMPARE(Fcrm->Qhistorico->state(), db::Query::Browse);
        QCOMPARE(Fcrm->Qhistorico->sql().text(),
            QStringLiteral(
                "select * from historico_paciente\nwhere num_paciente=:num_paciente\norder by data desc,hora desc"));
    }

    // A mistyped date is refused with the date warning and the edit kept.
    void mistypedDateIsRefused()
    {
        k.setUp();
        Clinic::select(maria);
        onConsulta(*modals, [&](TFconsulta& d) {
            click(d.cxButton3);
            // Registered before retyping, because the warning appears as soon as the typed value
            // is committed.
            script->expect(BoxKind::Warning, QStringLiteral("O valor de «Data» ('31/02/2024') não é uma data válida."));
            retype(d.cxDBDateEdit1, QStringLiteral("31/02/2024"));
            QVERIFY(d.isVisible());
            QCOMPARE(Fcrm->Qhistorico->state(), db::Query::Edit);
            // The refused date never reaches the field, which keeps its original value while the
            // record stays in edit.
            QCOMPARE(Fcrm->Qhistorico->field(QStringLiteral("DATA")).asDate(), QDate(2024, 3, 1));
            click(d.cxButton4);
        });
        QVERIFY(ui::guarded([] { TFconsulta::openRecord(); }));
        // The stored date is still the original after the button press and the close.
        QCOMPARE(
            k.scalar(QStringLiteral("select data from historico_paciente where num_paciente = ?"), { maria }).toDate(),
            QDate(2024, 3, 1));
    }

    // Printing: browsing prints and stays; editing saves, prints the saved record and closes;
    // a refused save prints nothing. Each print writes one log row.
    void printsTheRecord_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("browsing") << "browse";
        QTest::newRow("editing") << "edit";
        QTest::newRow("refused save") << "refused";
    }
    void printsTheRecord()
    {
        QFETCH(QString, how);
        k.setUp();
        // Points the report lookup at the demo templates.
        k.db().execute(QStringLiteral("update config set caminho_reports = ?"), { reportsDir });
        // Lesion 4 and group 7 have to exist for the page to show "Patologia: Hérnia discal" and
        // "Grupo: Coluna"; group 7 is assigned to every history row.
        k.db().execute(QStringLiteral("insert into lesao (id, descricao) values (4, 'Hérnia discal')"));
        k.db().execute(QStringLiteral("insert into lesao (id, descricao) values (5, 'Tendinite')"));
        k.db().execute(QStringLiteral("insert into grupo_lesao (id, descricao) values (7, 'Coluna')"));
        k.db().execute(QStringLiteral("update historico_paciente set cod_grupo_lesao = 7"));
        // The card's query is refreshed so it sees the rows changed directly through SQL.
        Fpai->Qregisto->refresh();
        Clinic::select(maria);
        const int id = recordOf(maria);
        // Starting after the view row that opening the dialog writes leaves only print rows, so
        // the refused case expects none.
        const int log = k.lastLogId() + 1; // after the view row
        QStringList pages;
        bool closedByItself = false;
        onConsulta(
            *modals,
            [&](TFconsulta& d) {
                if (how != QLatin1String("browse")) {
                    click(d.cxButton3);
                    if (how == QLatin1String("refused")) {
                        d.RichEdit1->selectAll();
                        QTest::keyClick(d.RichEdit1, Qt::Key_Delete);
                        script->expect(
                            BoxKind::Warning, QStringLiteral("Atenção Descrição da Consulta é um campo obrigatório!!"));
                    } else {
                        typeAtEnd(d.RichEdit1, QStringLiteral(" agravada"));
                        // Pushed from inside the running handler, this becomes the next modal
                        // window and waits for the preview opened by the print button.
                        onPreview(*modals, &pages);
                    }
                } else {
                    onPreview(*modals, &pages);
                }
                // This button prints; while editing it saves first, and a refused save stops the
                // print.
                click(d.cxButton7);
                // After the refused save the record is still in edit, so the helper's close asks,
                // and No discards the edit.
                if (how == QLatin1String("refused"))
                    script->expect(BoxKind::Question, QStringLiteral("Deseja guardar este registo?"), false);
            },
            &closedByItself);
        QVERIFY(ui::guarded([] { TFconsulta::openRecord(); }));
        const QStringList rows = k.logRows(log);
        if (how == QLatin1String("refused")) {
            QVERIFY(pages.isEmpty());
            QCOMPARE(rows, QStringList());
            return;
        }
        // Only the editing case closes by itself; browsing stays open until the helper closes it.
        QCOMPARE(closedByItself, how == QLatin1String("edit"));
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages[0].contains(QStringLiteral("Patologia: Hérnia discal")), qPrintable(pages[0]));
        QVERIFY(pages[0].contains(QStringLiteral("Grupo: Coluna")));
        QVERIFY(pages[0].contains(QStringLiteral("Maria Sousa")));
        QVERIFY(pages[0].contains(
            how == QLatin1String("edit") ? QStringLiteral("Dor lombar agravada") : QStringLiteral("Dor lombar")));
        // value() returns an empty string on an empty list instead of asserting, so a missing row
        // shows up as a failed comparison.
        QCOMPARE(rows.value(rows.size() - 1),
            QStringLiteral("%1|Impressão da Consulta nº %2|Ana Sá|Ficha Consulta").arg(int(maria)).arg(id));
    }

    // A description styled in the editor prints as the editor shows it, under the template's logo.
    void styledRecordPrintsAsWritten()
    {
        k.setUp();
        k.db().execute(QStringLiteral("update config set caminho_reports = ?"), { reportsDir });
        // Stores the fixture's styled description directly, bypassing the editor.
        k.db().execute(QStringLiteral("update historico_paciente set descricao_consulta = ? where num_paciente = ?"),
            { styled::description(), int(maria) });
        Fpai->Qregisto->refresh();
        Clinic::select(maria);
        // The temporary directory and the exported file are removed when the test returns.
        QTemporaryDir dir;
        // A base name only; the file that gets checked is this name with ".pdf" appended.
        const QString pdf = dir.filePath(QStringLiteral("registo"));
        onConsulta(*modals, [&](TFconsulta& d) {
            // Queued before the print click so it is waiting for the preview; any other modal
            // window is simply accepted.
            modals->push([&](QDialog& preview) {
                if (auto* p = qobject_cast<reports::PreviewDialog*>(&preview))
                    styled::exportPreview(*p, pdf);
                return int(QDialog::Accepted);
            });
            click(d.cxButton7);
        });
        QVERIFY(ui::guarded([] { TFconsulta::openRecord(); }));
        styled::checkPage(pdf + QStringLiteral(".pdf"));
    }

    // Delete asks; Yes deletes and closes. On a patient without records it does nothing.
    void deleteAsksAndCloses()
    {
        k.setUp();
        Clinic::select(maria);
        bool closedByItself = false;
        onConsulta(
            *modals,
            [&](TFconsulta& d) {
                // Yes confirms the delete, which removes the record and closes the dialog.
                script->expect(BoxKind::Question, QStringLiteral("Deseja eliminar este registo?"), true);
                click(d.cxButton6);
            },
            &closedByItself);
        QVERIFY(ui::guarded([] { TFconsulta::openRecord(); }));
        QVERIFY(closedByItself);
        // Maria had a single record, so none remain after the delete.
        QCOMPARE(
            k.count(QStringLiteral("select count(*) from historico_paciente where num_paciente = ?"), { maria }), 0);

        // With no records left, no question is expected: the click does nothing and the dialog
        // stays open until the helper closes it.
        onConsulta(
            *modals, [&](TFconsulta& d) { click(d.cxButton6); }, &closedByItself);
        QVERIFY(ui::guarded([] { TFconsulta::openRecord(); }));
        QVERIFY(!closedByItself);
    }
};

// Expands to the test executable's main for this class.
TAVOMERA_TEST_MAIN(TestConsulta)
#include "tst_consulta.moc"
