// The treatment-session packs dialog and its group editor on a real database, driven as a user.
#include "CardFixture.h"
#include "ProgramMain.h"
#include "Ugrupo_sessao.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ulancamento_sessoes.h"

#include <QPushButton>
#include <QToolButton>

using namespace cardtest;
using clinic::TFgrupo_sessao;
using clinic::TFsessoes;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

// Queues a handler for the next modal window. It fails the test when that window is not the packs
// dialog, and it shows the dialog before the test's actions drive it. QTest::qFail is called
// directly because QFAIL's bare return would not compile in a lambda that returns int. The
// Rejected result is returned so the code that opened the window still gets an answer.
void onSessoes(ModalQueue& modals, std::function<void(TFsessoes&)> act)
{
    modals.push([act](QDialog& d) {
        auto* dialog = qobject_cast<TFsessoes*>(&d);
        if (!dialog) {
            QTest::qFail("the modal window is not the packs dialog", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        d.show();
        act(*dialog);
        // The handler closes the dialog here only when the test's actions left it open, for
        // example after a plain save. Cases that expect a save question rely on this close to
        // raise it. Whatever result the dialog recorded is passed back to the caller that opened
        // it.
        if (d.isVisible())
            d.close();
        return d.result();
    });
}

// Clicks at the button's centre. Unlike the SMS tests' helper, it does not first check that the
// button is visible and enabled.
void click(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

} // namespace

// Each private slot is one Qt Test function and runs once per data row. Between init and cleanup
// it logs in, seeds rows, queues the dialog's actions and then opens the dialog. The queued
// actions run while the modal window is up.
class TestSessoes : public QObject
{
    Q_OBJECT
    Clinic k;
    // Holds the message boxes a test expects, each with the answer to give. cleanup checks that
    // every expected box was consumed.
    std::unique_ptr<DialogScript> script;
    // Holds the queued modal-window handlers. cleanup requires the queue to be empty, so a handler
    // that never ran fails the test.
    std::unique_ptr<ModalQueue> modals;

    // The packs as "NUM_PACIENTE|NOME|GRUPO|NUM_SESSOES|SESSOES_UTILIZADAS|VALIDADO|ORIGEM|UTILIZADOR".
    QStringList packs()
    {
        // Rows are read in id order, so the list follows the order in which packs were inserted. A
        // null field is written as the word null, so an expected string can tell a null from an
        // empty value.
        db::Query q(&k.db());
        q.sql() << QStringLiteral("select * from lancamento_sessoes order by id");
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            QStringList v;
            for (const char* f : { "NUM_PACIENTE", "NOME", "GRUPO", "NUM_SESSOES", "SESSOES_UTILIZADAS", "VALIDADO",
                     "UTILIZADOR_ORIGEM", "UTILIZADOR" })
                v << (q.field(QString::fromLatin1(f)).isNull() ? QStringLiteral("null")
                                                               : q.field(QString::fromLatin1(f)).asString());
            out << v.join(QLatin1Char('|'));
        }
        return out;
    }
    // Seeds one group and one pack with 10 sessions, 2 of them used, and the same user as both
    // origin and last editor. Only the approval flag varies, so each test can see which of these
    // values an action changes.
    void seedPack(int validado)
    {
        k.db().execute(QStringLiteral("insert into grupo_lesao (id, descricao, alertas) values (0, 'Joelho', 0)"));
        k.db().execute(QStringLiteral("insert into lancamento_sessoes (id, num_paciente, nome, grupo, num_sessoes, "
                                      "sessoes_utilizadas, validado, utilizador_origem, utilizador) values (0, ?, "
                                      "'Maria Sousa', 1, 10, 2, ?, 'Rui Lopes', 'Rui Lopes')"),
            { maria, validado });
    }

private Q_SLOTS:
    // Qt calls init before every test function and every data row. Fresh objects keep one row's
    // unanswered expectations from leaking into the next.
    void init()
    {
        script = std::make_unique<DialogScript>();
        modals = std::make_unique<ModalQueue>();
    }
    void cleanup()
    {
        // Both results are read before the objects are destroyed. The teardown runs before the
        // verifications, because a failing QVERIFY2 returns from cleanup at once and would
        // otherwise skip it.
        const bool answered = script->allAnswered(), allShown = modals->empty();
        modals.reset();
        script.reset();
        k.tearDown();
        QVERIFY2(answered, "a box that was expected was not shown");
        QVERIFY2(allShown, "a window that was expected was not shown");
    }

    // New packs need no right and no field; only an administrator's tick approves them.
    void newPackAndApproval_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("expected");
        // An administrator who ticks approval saves VALIDADO as 1. Group and session count stay
        // null, used sessions start at 0, and both user columns hold the logged-in user.
        QTest::newRow("administrator approves") << "Ana Sá"
                                                << "ana123"
                                                << "2|Maria Sousa|null|null|0|1|Ana Sá|Ana Sá";
        // The same clicks by a user without rights leave VALIDADO null, even though the approval
        // box was clicked.
        QTest::newRow("no rights, not approved") << "Marta"
                                                 << "marta123"
                                                 << "2|Maria Sousa|null|null|0|null|Marta|Marta";
    }
    void newPackAndApproval()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, expected);
        k.setUp(user, password);
        Clinic::select(maria);
        onSessoes(*modals, [](TFsessoes& d) {
            // cxButton2 starts a new pack, which comes filled with the selected patient's name.
            // cxButton5 then posts it, and the Browse state afterwards shows the insert was
            // written.
            click(d.cxButton2);
            QCOMPARE(d.cxDBTextEdit2->text(), QStringLiteral("Maria Sousa"));
            click(d.cxaprovado);
            click(d.cxButton5);
            QCOMPARE(d.Qsessoes->state(), db::Query::Browse);
        });
        // The queued handler runs inside this call. A failed QCOMPARE in the handler returns only
        // from that lambda, and the failure stays recorded. The test requires ui::guarded to
        // report true.
        QVERIFY(ui::guarded([] { TFsessoes::openForPatient(); }));
        QCOMPARE(packs(), QStringList { expected });
    }

    // Editing stamps the user, keeps the origin, and a non-administrator keeps the approval.
    void editKeepsOriginAndApproval()
    {
        k.setUp(QStringLiteral("Marta"), QStringLiteral("marta123"));
        seedPack(1);
        Clinic::select(maria);
        onSessoes(*modals, [](TFsessoes& d) {
            // The seeded pack refers to group 1, and its lookup must show the group seeded as
            // Joelho.
            QCOMPARE(d.cxDBLookupComboBox1->currentText(), QStringLiteral("Joelho"));
            // cxButton3 puts the seeded pack into edit. The session count goes from 10 to 12, and
            // the approval tick is clicked by a user without rights.
            click(d.cxButton3);
            retype(d.cxDBSpinEdit1, QStringLiteral("12"));
            click(d.cxaprovado);
            click(d.cxButton5);
        });
        QVERIFY(ui::guarded([] { TFsessoes::openForPatient(); }));
        // Expected after the edit: sessions 12, used still 2, approval still 1, the origin user
        // unchanged and the last-editor column set to the logged-in user.
        QCOMPARE(packs(), QStringList { QStringLiteral("2|Maria Sousa|1|12|2|1|Rui Lopes|Marta") });
    }

    // A session count the column cannot hold, below none or no number at all is refused with a
    // clear message: the pack stays in edit with what was typed, nothing is written; the bounds
    // themselves are saved.
    void sessionCountInRange_data()
    {
        // 2147483647 is the largest signed 32-bit value, the bound this message names.
        const QString range
            = QStringLiteral("Atenção o Nº sessões tem de ser um número inteiro entre 0 e 2147483647!!");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning"); // empty: saved
        QTest::addColumn<int>("times"); // text that is no number is refused on Enter and on Save
        // 99999999999 is far past the 32-bit range and must be refused with the range message,
        // once.
        QTest::newRow("past the column") << "99999999999" << range << 1;
        QTest::newRow("one past the column") << "2147483648" << range << 1;
        QTest::newRow("negative") << "-5" << range << 1;
        QTest::newRow("letters") << "abc"
                                 << "O valor de «Nº sessões» ('abc') não é um número válido." << 2;
        // The exact upper bound and zero are both accepted, so no warning is expected and times is
        // 0.
        QTest::newRow("the column's largest") << "2147483647" << QString() << 0;
        QTest::newRow("none") << "0" << QString() << 0;
    }
    void sessionCountInRange()
    {
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        QFETCH(int, times);
        const bool saved = warning.isEmpty();
        k.setUp();
        seedPack(1);
        Clinic::select(maria);
        onSessoes(*modals, [&](TFsessoes& d) {
            // The seeded pack is edited first, then a new pack is tried. For a value that is
            // accepted, the edit already rewrote the seeded row, so the final check reads typed
            // there. For a value that is refused, both attempts are cancelled and the row keeps
            // 10.
            for (const bool newPack : { false, true }) {
                click(newPack ? d.cxButton2 : d.cxButton3);
                // Letters produce two warnings on each attempt, so the same message is queued
                // twice. The other refused values queue it once.
                for (int i = 0; i < times; ++i)
                    script->expect(BoxKind::Warning, warning);
                retype(d.cxDBSpinEdit1, typed);
                click(d.cxButton5);
                // After a refusal the query stays in Edit for an existing pack or in Insert for a
                // new one. After a save it is back in Browse.
                QCOMPARE(d.Qsessoes->state(),
                    saved         ? db::Query::Browse
                        : newPack ? db::Query::Insert
                                  : db::Query::Edit);
                QCOMPARE(d.cxDBSpinEdit1->text(), typed);
                // cxButton4 cancels the refused attempt so that the next iteration starts from
                // Browse.
                if (!saved)
                    click(d.cxButton4);
            }
        });
        QVERIFY(ui::guarded([] { TFsessoes::openForPatient(); }));
        QVERIFY(script->allAnswered());
        // An accepted value leaves the seeded pack plus the new one, 2 rows. A refused value
        // leaves only the seed. With rows 1 and order by id, the scalar reads the seeded pack.
        QCOMPARE(k.count(QStringLiteral("select count(*) from lancamento_sessoes")), saved ? 2 : 1);
        QCOMPARE(k.scalar(QStringLiteral("select num_sessoes from lancamento_sessoes order by id rows 1")).toString(),
            saved ? typed : QStringLiteral("10"));
    }

    // Cancel drops the edit with no question; Delete asks; closing over an edit asks to save.
    void cancelDeleteAndClose_data()
    {
        QTest::addColumn<QString>("how");
        // For the rows that keep the pack the value is the session count. A null scalar means the
        // table is empty.
        QTest::addColumn<int>("expectedSessions"); // -1: the pack is gone
        QTest::newRow("cancel") << "cancel" << 10;
        // cxButton6 asks before deleting, and the third argument is the answer the script gives.
        // With No the pack keeps its 10 sessions.
        QTest::newRow("delete, no") << "delete no" << 10;
        QTest::newRow("delete, yes") << "delete yes" << -1;
        // Closing the dialog while it is in edit asks whether to save. Yes stores the 15 typed
        // here, and No drops it, leaving 10.
        QTest::newRow("close, yes saves") << "close yes" << 15;
        QTest::newRow("close, no drops") << "close no" << 10;
    }
    void cancelDeleteAndClose()
    {
        QFETCH(QString, how);
        QFETCH(int, expectedSessions);
        k.setUp();
        seedPack(1);
        Clinic::select(maria);
        onSessoes(*modals, [&](TFsessoes& d) {
            // The delete cases return without editing, and onSessoes then closes the dialog in
            // Browse, which asks nothing.
            if (how.startsWith(QLatin1String("delete"))) {
                script->expect(BoxKind::Question, QStringLiteral("Deseja eliminar este registo?"), how.endsWith("yes"));
                click(d.cxButton6);
                return;
            }
            click(d.cxButton3);
            retype(d.cxDBSpinEdit1, QStringLiteral("15"));
            // Cancel must restore the stored 10 on screen and return to Browse with no box. No
            // expectation is queued for it.
            if (how == QLatin1String("cancel")) {
                click(d.cxButton4);
                QCOMPARE(d.Qsessoes->state(), db::Query::Browse);
                QCOMPARE(d.cxDBSpinEdit1->text(), QStringLiteral("10"));
                return;
            }
            // The question is queued just before returning, because the save question only appears
            // when onSessoes closes the dialog over the open edit.
            script->expect(BoxKind::Question, QStringLiteral("Deseja guardar este registo?"), how.endsWith("yes"));
        });
        QVERIFY(ui::guarded([] { TFsessoes::openForPatient(); }));
        const QVariant sessions = k.scalar(QStringLiteral("select num_sessoes from lancamento_sessoes"));
        // With the pack deleted, the scalar is null and is mapped to -1 to match the data row.
        QCOMPARE(sessions.isNull() ? -1 : sessions.toInt(), expectedSessions);
    }

    // A pack for a patient still being typed: the patient is saved first and owns the pack; a
    // patient its rules refuse gets no pack.
    void packOfANewPatient_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("saved first") << "Nuno Pires";
        // An empty name makes the patient fail its required-field rule when the pack is started,
        // so no pack may be created.
        QTest::newRow("refused patient") << "";
    }
    void packOfANewPatient()
    {
        QFETCH(QString, name);
        k.setUp();
        // The patient record is left in insert, not yet posted, when the packs dialog opens.
        QVERIFY(ui::guarded([] { Fcrm->Qcrm->append(); }));
        if (!name.isEmpty())
            Fcrm->Qcrm->field(QStringLiteral("NOME")).setValue(name);
        // The warning is queued before cxButton2 because starting the pack first tries to save the
        // pending patient.
        onSessoes(*modals, [&](TFsessoes& d) {
            if (name.isEmpty())
                script->expect(BoxKind::Warning, QStringLiteral("Nome é um campo obrigatório!!"));
            click(d.cxButton2);
            if (!name.isEmpty())
                click(d.cxButton5);
        });
        QVERIFY(ui::guarded([] { TFsessoes::openForPatient(); }));
        if (name.isEmpty()) {
            QCOMPARE(packs(), QStringList());
            // The refused patient is still in insert, so the test cancels it after checking that
            // no pack was written.
            QVERIFY(ui::guarded([] { Fcrm->Qcrm->cancel(); }));
            return;
        }
        // The new patient's number exists only after saving, so it is read back by name and must
        // appear in the pack.
        const int patient
            = k.scalar(QStringLiteral("select num_paciente from paciente where nome = ?"), { name }).toInt();
        QVERIFY(patient > rita);
        QCOMPARE(
            packs(), QStringList { QStringLiteral("%1|%2|null|null|0|null|Ana Sá|Ana Sá").arg(patient).arg(name) });
    }

    // Groups added in the new-item row or changed in place are saved with their alerts on, and the
    // packs dialog lists them; the grid's delete command asks first.
    void groupEditor()
    {
        k.setUp();
        seedPack(1);
        Clinic::select(maria);
        onSessoes(*modals, [&](TFsessoes& d) {
            // The group editor opens from inside the packs dialog, so its handler is queued while
            // the packs handler is running. The click on Image6 below then consumes it.
            modals->push([&](QDialog& g) {
                auto* editor = qobject_cast<TFgrupo_sessao*>(&g);
                if (!editor)
                    return int(QDialog::Rejected);
                g.show();
                // The checks run in an immediately called lambda. A failing QVERIFY or QCOMPARE
                // then leaves only that lambda, and the editor is still closed and returns a
                // result.
                [&] {
                    click(editor->cxGrid1DBTableView1NewItemRow);
                    // Clicking the new-item row should leave focus in an in-place editor cell, not
                    // on the view itself. Typing into that cell and pressing Return posts the new
                    // group.
                    QWidget* cell = editor->cxGrid1DBTableView1->focusWidget();
                    QVERIFY(cell && cell != editor->cxGrid1DBTableView1);
                    typeText(cell, QStringLiteral("Ombro"));
                    QTest::keyClick(cell, Qt::Key_Return);
                    QCOMPARE(d.Qgrupo->state(), db::Query::Browse);
                    // The older group: changed in place.
                    QVERIFY(d.Qgrupo->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Joelho")));
                    // The view's model row is taken from the query's current row after locate, and
                    // column 0 holds the description.
                    const QModelIndex joelho = editor->cxGrid1DBTableView1->model()->index(d.Qgrupo->currentRow(), 0);
                    editor->cxGrid1DBTableView1->setCurrentIndex(joelho);
                    editor->cxGrid1DBTableView1->edit(joelho);
                    cell = editor->cxGrid1DBTableView1->indexWidget(joelho);
                    QVERIFY(cell);
                    // End moves past the existing text, so the typed suffix gives Joelho direito.
                    QTest::keyClick(cell, Qt::Key_End);
                    typeText(cell, QStringLiteral(" direito"));
                    QTest::keyClick(cell, Qt::Key_Return);
                    QCOMPARE(d.Qgrupo->state(), db::Query::Browse);
                    // Both the added group and the changed group must be saved with alerts set to
                    // 1.
                    QCOMPARE(k.count(QStringLiteral("select count(*) from grupo_lesao where alertas = 1")), 2);
                    // The packs dialog's group lookup must already list the new group without
                    // being reopened.
                    QVERIFY(d.cxDBLookupComboBox1->findText(QStringLiteral("Ombro")) >= 0);
                    // Ctrl+Delete on "Ombro": No keeps it, Yes deletes it.
                    QVERIFY(d.Qgrupo->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Ombro")));
                    // Ctrl+Delete asks twice: the first No keeps Ombro, and the following Yes
                    // deletes it. The final query therefore sees only the renamed group.
                    script->expect(BoxKind::Question, QStringLiteral("Deseja eliminar este registo?"), false);
                    QTest::keyClick(editor->cxGrid1DBTableView1, Qt::Key_Delete, Qt::ControlModifier);
                    script->expect(BoxKind::Question, QStringLiteral("Deseja eliminar este registo?"), true);
                    QTest::keyClick(editor->cxGrid1DBTableView1, Qt::Key_Delete, Qt::ControlModifier);
                }();
                g.close();
                return g.result();
            });
            QTest::mouseClick(d.Image6, Qt::LeftButton);
        });
        QVERIFY(ui::guarded([] { TFsessoes::openForPatient(); }));
        // list() joins every remaining row as description:alerts, so exactly one group with alerts
        // on must remain.
        QCOMPARE(k.scalar(QStringLiteral("select list(descricao || ':' || alertas, ',') from grupo_lesao")).toString(),
            QStringLiteral("Joelho direito:1"));
    }
};

// The class is declared in this source file, so its moc output is included below for Q_OBJECT to
// link.
TAVOMERA_TEST_MAIN(TestSessoes)
#include "tst_sessoes.moc"
