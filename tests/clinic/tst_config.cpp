// The settings window on a real database, driven as an administrator drives it: users with their
// rights, shifts, passwords and mail accounts; the live settings row; the specialties; and the
// booking confirmation that sends a user there to fill in the SMS account.
#include "BookingFixture.h"
#include "FocusMark.h"
#include "ProgramMain.h"
#include "Uagenda.h"
#include "Uconfig.h"
#include "ui/DBGrid.h"
#include "ui/RecordToolbar.h"
#include "ui/SideBar.h"

#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QToolButton>

using namespace bookingtest;
using clinic::TFconfig;
using testing::clickCheck;
using testing::DialogScript;
using testing::HttpRecorder;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

// Warning and confirmation texts shared by several tests; each must match the box the window shows
// exactly, since the dialog script compares whole texts.
const QString noInsert = QStringLiteral("Não tem permissões para inserir dados!");
const QString noEdit = QStringLiteral("Não tem permissões para editar dados!");
const QString noDelete = QStringLiteral("Não tem permissões para eliminar dados!");
const QString clockInUse = QStringLiteral("Atenção este código de relógio de ponto já está em uso!!!");
const QString created = QStringLiteral("Password criada com sucesso!!");
const QString changed = QStringLiteral("Password alterada com sucesso!!");

// Opens the settings window from the side bar, runs `act` on it and closes it.
bool inSettings(ModalQueue& modal, const std::function<void(TFconfig&)>& act)
{
    // Set only when the queued handler actually receives the settings dialog; a different dialog
    // leaves it false and is rejected unopened.
    bool shown = false;
    // The handler runs while the modal settings window is executing: it performs the test's
    // actions inside that window, then closes it and hands back the window's own result code.
    modal.push([&shown, act](QDialog& d) {
        auto* w = qobject_cast<TFconfig*>(&d);
        if (!w)
            return int(QDialog::Rejected);
        shown = true;
        activate(w);
        act(*w);
        w->close();
        return w->result();
    });
    // Item 5 of the main window's side bar opens the settings window; guarded keeps an exception
    // thrown from the click from escaping into the test.
    ui::guarded([] { Fpai->Barra_menusItemClick(5); });
    // True only if the settings window really came up and the global settings pointer was cleared
    // again once it closed, so a window left alive after the test counts as a failure.
    return shown && clinic::Fconfig == nullptr;
}

// The user types into a grid cell and presses Enter.
void typeCell(ui::DBGrid* g, int row, int column, const QString& text)
{
    // Selecting the index before editing makes the typed cell the current one, which the record
    // operations that follow act on.
    const QModelIndex i = g->model()->index(row, column);
    g->setCurrentIndex(i);
    g->edit(i);
    QWidget* editor = g->indexWidget(i);
    // A QVERIFY failure returns from this helper only; the calling test still records the failure.
    QVERIFY2(editor, "no cell editor");
    // Single-line cells are typed like any line edit; the remaining path covers multi-line memo
    // cells.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        typeInto(line, text);
        return;
    }
    auto* memo = qobject_cast<QPlainTextEdit*>(editor);
    QVERIFY(memo);
    memo->setFocus();
    // Selecting everything first makes the typed text replace the cell's old content rather than
    // add to it.
    memo->selectAll();
    QTest::keyClicks(memo, text);
    // Return commits the memo editor's text to the model, as a user finishing the cell would.
    QTest::keyClick(memo, Qt::Key_Return);
}

// The user's click on the "..." of a grid cell.
void clickEllipsis(QTableView* view, int row, int column)
{
    // The cell's rectangle in viewport coordinates; the click lands six pixels inside its right
    // edge at mid-height.
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(cell.right() - 6, cell.center().y()));
}

void moveToUser(TFconfig& w, const QString& name)
{
    // Fails the test unless a user row with exactly this name exists; locate also makes it the
    // current record of the users query.
    QVERIFY(w.Qutilizador->locate(QStringLiteral("NOME"), name));
}

} // namespace

// Each test slot gets a freshly set-up clinic database from init and drops it in cleanup, so a row
// or setting changed in one test never reaches the next.
class TestConfig : public QObject
{
    Q_OBJECT
    Clinic clinic;

    // Reads one value straight from the database, bypassing the window's queries, so the
    // assertions see only what was actually committed.
    QVariant column(const QString& sql, const QVariantList& params = {}) { return clinic.scalar(sql, params); }
    QVariant userValue(const QString& name, const QString& col)
    {
        // The column name is pasted into the SQL text, while the user's name is bound as a
        // parameter, which keeps names containing an apostrophe working.
        return clinic.scalar(QStringLiteral("select %1 from utilizador where nome = ?").arg(col), { name });
    }
    // Rights of the logged-in user, changed as another administrator would.
    void setOwnRight(const QString& col, const QVariant& v)
    {
        // The logged-in user is matched by name; the main window's copy of that row is re-read
        // right after, so its permission checks see the new value.
        clinic.db().execute(QStringLiteral("update utilizador set %1 = ? where nome = 'Ana Sá'").arg(col), { v });
        Fpai->Qutilizador->refreshRecord();
    }

private Q_SLOTS:
    // The settings window is often the only one visible; without this, closing it would end the
    // application mid-test.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    void init() { clinic.setUp(); }
    void cleanup() { clinic.tearDown(); }

    // An administrator creates a professional with rights, shifts, a password and a mail account;
    // the professional logs in with exactly those rights, has a column in the agenda and books
    // inside the shifts typed here.
    void newProfessional()
    {
        // Dialogs opened inside the test are handled in the order their handlers were pushed.
        ModalQueue modal;
        DialogScript boxes;
        // Exactly one box is expected here, the confirmation shown after the new password is
        // stored.
        boxes.expect(BoxKind::Confirmation, created);
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            QCOMPARE(w.cxPageControl1->currentIndex(), 0);
            click(w.cxButton2); // New
            // The New button starts an insert, and the new row starts out active and with the
            // all-patients right already ticked.
            QCOMPARE(w.Qutilizador->state(), db::Query::Insert);
            QVERIFY(w.cxActivo->isChecked());
            QCOMPARE(w.Qutilizador->field("TODOS_PACIENTES").asInteger(), 1);
            QCOMPARE(w.cxButton_pass->text(), QStringLiteral("Criar Password"));
            typeInto(w.cxDBTextEdit1, QStringLiteral("Sofia Reis"));
            typeInto(w.cxFuncao, QStringLiteral("Fisioterapeuta"));
            // Each click toggles a check box from off to on; with the active and all-patients
            // defaults this gives the rights pattern checked below.
            for (QAbstractButton* b : { (QAbstractButton*)w.cxInserir, (QAbstractButton*)w.cxEditar,
                     (QAbstractButton*)w.cxAgenda, (QAbstractButton*)w.cxNewsletter })
                click(b);
            const char* times[4] = { "08:00", "12:00", "13:00", "17:30" };
            // horario[0] holds the first weekday's four times; the fourth, 17:30, must arrive in
            // seg_saida2, and no other day gets any time.
            for (int r = 0; r < 4; ++r)
                typeInto(w.horario[0][r], QString::fromLatin1(times[r]));
            // With the user being inserted, the password button opens the create group.
            click(w.cxButton_pass);
            QVERIFY(!w.cxcriar_password->isHidden());
            QCOMPARE(w.cxcriar_password->x(), 76);
            typeInto(w.cxpass, QStringLiteral("sofia1"));
            typeInto(w.cxpass1, QStringLiteral("sofia1"));
            // Saving writes the user and the password together, after which the group hides and
            // the button switches to changing a password.
            click(w.cxButton5); // Save
            QCOMPARE(w.Qutilizador->state(), db::Query::Browse);
            QCOMPARE(w.Qutilizador->field("NOME").asString(), QStringLiteral("Sofia Reis"));
            QVERIFY(w.cxcriar_password->isHidden());
            QCOMPARE(w.cxButton_pass->text(), QStringLiteral("Alterar Password"));

            // Her mail account, typed in the grid.
            w.Inserir1->trigger();
            QCOMPARE(w.Qmail_utilizador->state(), db::Query::Insert);
            ui::DBGrid* g = w.cxGrid1DBTableView1;
            // A new account row shows 25 as its SMTP port before anything is typed, and that port
            // is stored unchanged below.
            QCOMPARE(g->displayText(0, TFconfig::mailSmtp), QStringLiteral("25"));
            typeCell(g, 0, TFconfig::mailEmail, QStringLiteral("sofia@clinica.pt"));
            typeCell(g, 0, TFconfig::mailUser, QStringLiteral("sofia"));
            typeCell(g, 0, TFconfig::mailHost, QStringLiteral("smtp.clinica.pt"));
            typeCell(g, 0, TFconfig::mailPassword, QStringLiteral("segredo"));
            // The model keeps the typed password text, whatever the grid cell displays.
            QCOMPARE(g->model()->index(0, TFconfig::mailPassword).data().toString(), QStringLiteral("segredo"));
            // Ticking SSL gives the final 1 in the stored account string.
            clickCheck(g, 0, TFconfig::mailSsl);
            w.Guardar1->trigger();
            QCOMPARE(w.Qmail_utilizador->state(), db::Query::Browse);
        }));
        QVERIFY(boxes.allAnswered());

        const QString sofia = QStringLiteral("Sofia Reis");
        // The password is stored as typed, so reading the column returns "sofia1" itself.
        QCOMPARE(userValue(sofia, "password_utilizador").toString(), QStringLiteral("sofia1"));
        QCOMPARE(userValue(sofia, "funcao").toString(), QStringLiteral("Fisioterapeuta"));
        const QStringList rights = { "inserir_dados", "editar_dados", "eliminar_dados", "administrador", "agenda",
            "ver_newsletter", "ver_sms", "ver_historico", "activo", "todos_pacientes" };
        QStringList got;
        for (const QString& r : rights)
            got << QString::number(userValue(sofia, r).toInt());
        // The digits follow the order of the list: insert 1, edit 1, delete 0, administrator 0,
        // agenda 1, newsletter 1, SMS 0, history 0, active 1, all patients 1, giving "1100110011".
        QCOMPARE(got.join(QString()), QStringLiteral("1100110011"));
        QCOMPARE(userValue(sofia, "seg_saida2").toTime(), QTime(17, 30));
        // Tuesday was left empty, so its entry time stays null rather than a zero time.
        QVERIFY(userValue(sofia, "ter_entrada").isNull());
        const int code = userValue(sofia, "cod_utilizador").toInt();
        // Reads the whole account as one pipe-joined string; the last two fields are the default
        // port 25 and the SSL flag.
        QCOMPARE(
            column(QStringLiteral("select email || '|' || user_email || '|' || host || '|' || password_mail || "
                                  "'|' || porta_smtp || '|' || ssl from email_utilizador where cod_utilizador = ?"),
                { code })
                .toString(),
            QStringLiteral("sofia@clinica.pt|sofia|smtp.clinica.pt|segredo|25|1"));

        // She logs in with her password and gets exactly those rights.
        clinic.stop();
        // The application is restarted before the new user logs in, so her rights come from the
        // stored row, not from the session of the administrator who typed them.
        clinic.start(QStringLiteral("config-wd"));
        clinic.login(sofia, QStringLiteral("sofia1"));
        DialogScript menus;
        menus.expect(BoxKind::Warning, QStringLiteral("Não tem permissões para aceder ao menu SMS!!"));
        menus.expect(BoxKind::Warning, QStringLiteral("Não tem permissões para aceder ao menu Configurações!!"));
        // The three warnings are expected in this order: SMS menu, settings menu, then the delete
        // check.
        menus.expect(BoxKind::Warning, noDelete);
        // The newsletter right was ticked, so this menu opens with no box and uses none of the
        // three expectations.
        ui::guarded([] { Fpai->Barra_menusItemClick(9); }); // Newsletter: allowed
        ui::guarded([] { Fpai->Barra_menusItemClick(7); });
        ui::guarded([] { Fpai->Barra_menusItemClick(5); });
        QVERIFY(ui::guarded([] { Fpai->verifica_inserir(); }));
        QVERIFY(ui::guarded([] { Fpai->verifica_editar(); }));
        // Only the delete right was left unticked, so this check alone refuses and raises the
        // noDelete warning.
        QVERIFY(!ui::guarded([] { Fpai->verifica_eliminar(); }));
        QVERIFY(menus.allAnswered());

        // Her column in the agenda, and her shifts in the booking dialog.
        ui::guarded([] { Fpai->Barra_menusItemClick(6); });
        QVERIFY(clinic::Fagenda);
        QStringList columns;
        // Agenda resources are keyed by the professional's name, so her name must appear among the
        // column ids.
        for (const auto& r : clinic::Fagenda->cxScheduler1->resources())
            columns << r.id;
        QVERIFY2(columns.contains(sofia), qPrintable(columns.join(',')));
        QVERIFY(newBooking(modal, [&](TFmarcacao& m) {
            pick(m.cxDBLookupComboBox1, sofia);
            QVERIFY(m.cxScheduler1IsWorkTime(at("08:30")));
            // 12:30 falls in the gap between the 12:00 exit and the 13:00 entry, so it is outside
            // work time.
            QVERIFY(!m.cxScheduler1IsWorkTime(at("12:30")));
            QVERIFY(m.cxScheduler1IsWorkTime(at("17:00")));
            // The optional second argument shifts the day; one day on is Tuesday, which has no
            // shift typed.
            QVERIFY(!m.cxScheduler1IsWorkTime(at("09:00", 1))); // Tuesday: no shift
        }));
    }

    // Password groups: every check before anything is stored; the success box only once the row
    // is written; a refusal keeps what was typed.
    void passwords_data()
    {
        QTest::addColumn<bool>("create");
        // The number of strings matches the fields of each group: two when creating, three when
        // changing.
        QTest::addColumn<QStringList>("typed"); // create: password, confirmation; change: current, new, confirmation
        QTest::addColumn<bool>("clockClash");
        QTest::addColumn<QString>("box"); // the one box shown
        QTest::addColumn<QVariant>("stored");
        // An invalid QVariant marks a password that must still be null afterwards, which differs
        // from an empty string.
        const QVariant none;
        // Two empty fields still create a password: the stored value becomes the empty string, not
        // null.
        QTest::newRow("create, both empty") << true << QStringList { "", "" } << false << created << QVariant("");
        QTest::newRow("create") << true << QStringList { "Nova1", "Nova1" } << false << created << QVariant("Nova1");
        QTest::newRow("create, confirmation differs")
            << true << QStringList { "Nova1", "nova1" } << false
            << QStringLiteral("Password diferente da Confirmação da Password!!") << none;
        QTest::newRow("create, clock code in use")
            << true << QStringList { "Nova1", "Nova1" } << true << clockInUse << none;
        QTest::newRow("change") << false << QStringList { "rui123", "outra", "outra" } << false << changed
                                << QVariant("outra");
        QTest::newRow("change to empty") << false << QStringList { "rui123", "", "" } << false << changed
                                         << QVariant("");
        // The wrong current password differs from the stored one only in case, and is reported
        // ahead of the mismatched new pair.
        QTest::newRow("change, wrong current before the comparison")
            << false << QStringList { "RUI123", "a", "b" } << false << QStringLiteral("Password errada!!")
            << QVariant("rui123");
        QTest::newRow("change, confirmation differs")
            << false << QStringList { "rui123", "a", "b" } << false
            << QStringLiteral("Nova Password diferente da Confirmação da Password!!") << QVariant("rui123");
        QTest::newRow("change, clock code in use")
            << false << QStringList { "rui123", "outra", "outra" } << true << clockInUse << QVariant("rui123");
    }
    void passwords()
    {
        QFETCH(bool, create);
        QFETCH(QStringList, typed);
        QFETCH(bool, clockClash);
        QFETCH(QString, box);
        QFETCH(QVariant, stored);
        const QString rui = QStringLiteral("Rui D'Almeida");
        // Clearing the stored password makes the test's user show the create button instead of the
        // change button.
        if (create)
            clinic.db().execute(
                QStringLiteral("update utilizador set password_utilizador = null where cod_utilizador = 2"));
        // Giving users 2 and 3 the same clock code makes any save of the edited user hit the
        // duplicate check.
        if (clockClash)
            clinic.db().execute(
                QStringLiteral("update utilizador set cod_relogio = '7' where cod_utilizador in (2, 3)"));
        // Any box other than the two success texts means the save was refused.
        const bool refused = box != created && box != changed;
        ModalQueue modal;
        DialogScript boxes;
        boxes.expect(refused ? BoxKind::Warning : BoxKind::Confirmation, box);
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            moveToUser(w, rui);
            QCOMPARE(w.cxButton_pass->text(),
                create ? QStringLiteral("Criar Password") : QStringLiteral("Alterar Password"));
            // In browse state the password button does nothing, so neither group appears until
            // Edit is pressed.
            click(w.cxButton_pass); // nothing while browsing
            QVERIFY(w.cxcriar_password->isHidden() && w.cxaltera_password->isHidden());
            click(w.cxButton3); // Edit
            click(w.cxButton_pass);
            QGroupBox* group = create ? w.cxcriar_password : w.cxaltera_password;
            QVERIFY(!group->isHidden());
            const QList<QLineEdit*> edits = create ? QList<QLineEdit*> { w.cxpass, w.cxpass1 }
                                                   : QList<QLineEdit*> { w.cxold_pass, w.cxnewpass, w.cxnewpass1 };
            for (int i = 0; i < edits.size(); ++i)
                typeInto(edits[i], typed[i]);
            click(w.cxButton5);
            // A refused save keeps the row in edit state for correction; an accepted one returns
            // to browse.
            QCOMPARE(w.Qutilizador->state(), refused ? db::Query::Edit : db::Query::Browse);
            QCOMPARE(group->isHidden(), !refused);
            if (refused) {
                for (int i = 0; i < edits.size(); ++i)
                    QCOMPARE(edits[i]->text(), typed[i]); // left for correction
                // After a refusal, Cancel ends the edit but leaves the group visible, since the
                // user is already saved.
                click(w.cxButton4); // Cancel: the group stays for a saved user
                QVERIFY(!group->isHidden());
            } else {
                // An empty new password leaves the user with no password, so the button offers to
                // create one again.
                QCOMPARE(w.cxButton_pass->text(),
                    typed.last().isEmpty() ? QStringLiteral("Criar Password") : QStringLiteral("Alterar Password"));
            }
        }));
        QVERIFY(boxes.allAnswered());
        const QVariant now = userValue(rui, "password_utilizador");
        // Null and empty are compared apart, so a row expected null fails if an empty string was
        // written.
        QCOMPARE(now.isNull(), stored.isNull());
        QCOMPARE(now.toString(), stored.toString());
    }

    // The time-clock code may not be shared; a missing code is compared as the empty text.
    void timeClockCode_data()
    {
        QTest::addColumn<QVariant>("mine");
        QTest::addColumn<QVariant>("other");
        QTest::addColumn<bool>("refused");
        const QVariant none;
        QTest::newRow("same code") << QVariant("A1") << QVariant("A1") << true;
        QTest::newRow("another code") << QVariant("A1") << QVariant("A2") << false;
        // No code on the edited user clashes with another user's empty code, while two missing
        // codes, or a code against a missing one, do not clash.
        QTest::newRow("none against empty") << none << QVariant("") << true;
        QTest::newRow("none against none") << none << none << false;
        QTest::newRow("code against none") << QVariant("A1") << none << false;
    }
    void timeClockCode()
    {
        QFETCH(QVariant, mine);
        QFETCH(QVariant, other);
        QFETCH(bool, refused);
        // The codes are written straight into the database before the window opens, so the window
        // reads them as stored values.
        clinic.db().execute(QStringLiteral("update utilizador set cod_relogio = ? where cod_utilizador = 2"), { mine });
        clinic.db().execute(
            QStringLiteral("update utilizador set cod_relogio = ? where cod_utilizador = 3"), { other });
        ModalQueue modal;
        DialogScript boxes;
        if (refused)
            boxes.expect(BoxKind::Warning, clockInUse);
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            moveToUser(w, QStringLiteral("Rui D'Almeida"));
            click(w.cxButton3);
            // Any ordinary field change will do; the clock check runs on every save of the user,
            // not only when the code itself changes.
            typeInto(w.cxContacto, QStringLiteral("912000000"));
            click(w.cxButton5);
            QCOMPARE(w.Qutilizador->state(), refused ? db::Query::Edit : db::Query::Browse);
        }));
        QVERIFY(boxes.allAnswered());
        // When refused, the contact is never written and reads back as the empty text.
        QCOMPARE(userValue(QStringLiteral("Rui D'Almeida"), "contacto").toString(),
            refused ? QString() : QStringLiteral("912000000"));
    }

    // "Limpar Password": at once on a saved user, also past a group left open by a cancelled edit;
    // nothing on a user still being inserted.
    void clearPassword()
    {
        ModalQueue modal;
        DialogScript boxes; // no box at all
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            moveToUser(w, QStringLiteral("Rui D'Almeida"));
            click(w.cxButton3);
            click(w.cxButton_pass);
            // A wrong current password is typed but never saved; Cancel discards it.
            typeInto(w.cxold_pass, QStringLiteral("errada"));
            click(w.cxButton4); // Cancel leaves the change group open
            QVERIFY(!w.cxaltera_password->isHidden());
            // Clearing the password acts at once on a saved user with no box, even with the change
            // group still open, and leaves the row in browse state.
            click(w.cxButton30);
            QCOMPARE(w.Qutilizador->state(), db::Query::Browse);
            QCOMPARE(w.cxButton_pass->text(), QStringLiteral("Criar Password"));

            click(w.cxButton2);
            typeInto(w.cxDBTextEdit1, QStringLiteral("Ainda por gravar"));
            // On a user still being inserted the clear button does nothing; the row stays in
            // insert state.
            click(w.cxButton30);
            QCOMPARE(w.Qutilizador->state(), db::Query::Insert);
        }));
        // Closing the window with the insert still pending does not write it, so the count stays
        // at three.
        QCOMPARE(userValue(QStringLiteral("Rui D'Almeida"), "password_utilizador").toString(), QString());
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from utilizador")), 3);
    }

    // The logged-in user's rights guard the users; the last user cannot be deleted.
    void userRights_data()
    {
        QTest::addColumn<QString>("right"); // column of the logged-in user set to `value`
        QTest::addColumn<QVariant>("value");
        // Stored as int because the data table holds plain columns; cast back to the toolbar's
        // enum when clicked.
        QTest::addColumn<int>("button"); // ui::RecordToolbar::Button
        QTest::addColumn<bool>("onlyOneUser");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<int>("users"); // rows left
        const QString ask = QStringLiteral("Deseja eliminar este utilizador?");
        QTest::newRow("insert refused") << "inserir_dados" << QVariant(0) << int(ui::RecordToolbar::New) << false
                                        << QStringList { noInsert } << 3;
        QTest::newRow("edit refused, none")
            << "editar_dados" << QVariant() << int(ui::RecordToolbar::Edit) << false << QStringList { noEdit } << 3;
        QTest::newRow("delete refused after the question")
            << "eliminar_dados" << QVariant(0) << int(ui::RecordToolbar::Delete) << false
            << QStringList { ask, noDelete } << 3;
        // Any non-zero value grants the right; 2 lets the delete go through, leaving two users.
        QTest::newRow("delete with any right but 0")
            << "eliminar_dados" << QVariant(2) << int(ui::RecordToolbar::Delete) << false << QStringList { ask } << 2;
        QTest::newRow("last user") << "eliminar_dados" << QVariant(1) << int(ui::RecordToolbar::Delete) << true
                                   << QStringList { ask,
                                          QStringLiteral("Não é permitido apagar o último utilizador!!") }
                                   << 1;
    }
    void userRights()
    {
        QFETCH(QString, right);
        QFETCH(QVariant, value);
        QFETCH(int, button);
        QFETCH(bool, onlyOneUser);
        QFETCH(QStringList, boxes);
        QFETCH(int, users);
        if (onlyOneUser)
            clinic.db().execute(QStringLiteral("delete from utilizador where cod_utilizador <> 1"));
        setOwnRight(right, value);
        ModalQueue modal;
        DialogScript script;
        for (const QString& b : boxes)
            script.expect(b.startsWith(QStringLiteral("Deseja")) ? BoxKind::Question : BoxKind::Warning, b);
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            // Moves to the last row, so the name compared afterwards is that row's and not the
            // first.
            w.Qutilizador->last();
            const QString before = w.Qutilizador->field("NOME").asString();
            click(w.toolbarUtilizadores->button(ui::RecordToolbar::Button(button)));
            // For a refused insert or edit the query must stay in browse on the same record;
            // delete rows are checked through the final count.
            if (boxes.size() == 1 && button != ui::RecordToolbar::Delete) {
                QCOMPARE(w.Qutilizador->state(), db::Query::Browse);
                QCOMPARE(w.Qutilizador->field("NOME").asString(), before);
            }
        }));
        QVERIFY(script.allAnswered());
        // The row count tells whether a delete happened: unchanged when refused, one fewer
        // otherwise.
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from utilizador")), users);
    }

    // Only an administrator opens the settings: the last active one (an inactive administrator does
    // not count) is not deleted, deactivated or stripped of the right, and the edit stays for the
    // user to undo; with another active administrator each of these goes through.
    void lastAdministratorStays_data()
    {
        QTest::addColumn<QString>("action"); // on Ana Sá, the logged-in administrator
        QTest::addColumn<bool>("another"); // Rui D'Almeida an active administrator too
        QTest::addColumn<QString>("refusal"); // empty: done
        QTest::newRow("delete the last") << "delete" << false
                                         << QStringLiteral("Não é permitido apagar o último administrador!!");
        QTest::newRow("untick the last") << "right" << false
                                         << QStringLiteral("Não é permitido retirar a permissão de Administrador "
                                                           "ao último administrador!!");
        QTest::newRow("deactivate the last")
            << "active" << false << QStringLiteral("Não é permitido desactivar o último administrador!!");
        QTest::newRow("delete, another stays") << "delete" << true << QString();
        QTest::newRow("untick, another stays") << "right" << true << QString();
        QTest::newRow("deactivate, another stays") << "active" << true << QString();
    }
    void lastAdministratorStays()
    {
        QFETCH(QString, action);
        QFETCH(bool, another);
        QFETCH(QString, refusal);
        // The third user becomes inactive, so even as an administrator that user does not count as
        // a remaining one.
        clinic.db().execute(QStringLiteral("update utilizador set activo = 0 where nome = 'Marta'"));
        clinic.db().execute(QStringLiteral("update utilizador set administrador = ? where nome = 'Rui D''Almeida'"),
            { another ? 1 : 0 });
        ModalQueue modal;
        DialogScript script;
        if (action == QLatin1String("delete"))
            script.expect(BoxKind::Question, QStringLiteral("Deseja eliminar este utilizador?"), true);
        if (!refusal.isEmpty())
            script.expect(BoxKind::Warning, refusal);
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            QCOMPARE(w.Qutilizador->field("NOME").asString(), QStringLiteral("Ana Sá"));
            if (action == QLatin1String("delete")) {
                // The delete button acts on the current row; no edit is started first.
                click(w.cxButton6);
                return;
            }
            click(w.cxButton3);
            // Both targets are check boxes currently ticked, so the click clears the administrator
            // right or the active flag.
            click(action == QLatin1String("right") ? static_cast<QAbstractButton*>(w.cxAdministrador) : w.cxActivo);
            click(w.cxButton5);
            QCOMPARE(w.Qutilizador->state(), refusal.isEmpty() ? db::Query::Browse : db::Query::Edit);
            if (!refusal.isEmpty()) {
                QCOMPARE(
                    w.Qutilizador->field(action == QLatin1String("right") ? "ADMINISTRADOR" : "ACTIVO").asInteger(), 0);
                click(w.cxButton4);
            }
        }));
        QVERIFY(script.allAnswered());
        const QString ana = QStringLiteral("select count(*) from utilizador where nome = 'Ana Sá'");
        const QString anaAdmin = ana + QStringLiteral(" and activo = 1 and administrador = 1");
        // Refused: the logged-in administrator still exists, active and with the right, giving 1;
        // accepted: the row is gone or no longer qualifies, giving 0.
        QCOMPARE(clinic.count(action == QLatin1String("delete") ? ana : anaAdmin), refusal.isEmpty() ? 0 : 1);
        // One active administrator left either way: Ana Sá when refused, Rui D'Almeida otherwise.
        QCOMPARE(
            clinic.count(QStringLiteral("select count(*) from utilizador where activo = 1 and administrador = 1")), 1);
    }

    // An account added to a user not yet saved saves the user first; a refused user stops it.
    // Accounts follow the user chosen with the header's pictures; "Eliminar" asks nothing.
    void accounts()
    {
        // Gives the second user one account before the window opens; id 0 is simply the value
        // written to that column.
        clinic.db().execute(QStringLiteral(
            "insert into email_utilizador (id, cod_utilizador, email, porta_smtp) values (0, 2, 'rui@c.pt', 587)"));
        ModalQueue modal;
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("Nome é um campo obrigatório!!"));
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            // Reads the e-mail column of every row the accounts grid currently holds, so each
            // check sees the accounts of the current user only.
            auto emails = [&] {
                QStringList out;
                for (int r = 0; r < w.Qmail_utilizador->rowCount(); ++r)
                    out << w.cxGrid1DBTableView1->displayText(r, TFconfig::mailEmail);
                return out;
            };
            QCOMPARE(w.Qutilizador->field("NOME").asString(), QStringLiteral("Ana Sá"));
            QCOMPARE(emails(), QStringList());
            // From the first user the header picture moves on to the second user, whose one stored
            // account appears.
            w.Image4->clicked(); // "Registo seguinte"
            QCOMPARE(w.Qutilizador->field("NOME").asString(), QStringLiteral("Rui D'Almeida"));
            QCOMPARE(emails(), QStringList { "rui@c.pt" });
            // One more picture click reaches the third user, who has no accounts.
            w.Image5->clicked();
            QCOMPARE(w.Qutilizador->field("NOME").asString(), QStringLiteral("Marta"));
            QCOMPARE(emails(), QStringList());

            // Without a name the user is refused and so is the account.
            click(w.cxButton2);
            // The user being inserted has no name, so saving it fails with the name warning and
            // the account insert never starts.
            w.Inserir1->trigger();
            QCOMPARE(w.Qutilizador->state(), db::Query::Insert);
            QCOMPARE(w.Qmail_utilizador->state(), db::Query::Browse);

            typeInto(w.cxDBTextEdit1, QStringLiteral("Nuno"));
            // With a name typed, adding an account first saves the user, which then gets a new
            // code above the three existing ones and goes back into edit.
            w.Inserir1->trigger();
            QCOMPARE(w.Qutilizador->state(), db::Query::Edit); // saved, and in edit again
            QVERIFY(w.Qutilizador->field("COD_UTILIZADOR").asInteger() > 3);
            QCOMPARE(w.Qmail_utilizador->state(), db::Query::Insert);
            typeCell(w.cxGrid1DBTableView1, 0, TFconfig::mailEmail, QStringLiteral("nuno@c.pt"));
            w.Guardar1->trigger();
            // Cancel on the user now only ends the renewed edit; the user and the saved account
            // stay.
            click(w.cxButton4);
            QCOMPARE(emails(), QStringList { "nuno@c.pt" });

            // Back to the first user, then forward to the second, whose account must be listed
            // again.
            w.Image2->clicked(); // "Primeiro registo"
            w.Image4->clicked();
            QCOMPARE(emails(), QStringList { "rui@c.pt" });
            // Deleting an account asks nothing, which matches the single box expected in this
            // test.
            w.Eliminar1->trigger();
            QCOMPARE(emails(), QStringList());
        }));
        QVERIFY(boxes.allAnswered());
        // list() joins every remaining account with its owner's name; only the new user's account
        // is left.
        QCOMPARE(
            column(QStringLiteral("select list(u.nome || ':' || e.email) from email_utilizador e join utilizador u "
                                  "on u.cod_utilizador = e.cod_utilizador"))
                .toString(),
            QStringLiteral("Nuno:nuno@c.pt"));
    }

    // The general page edits the main window's live row; closing re-reads it for every window.
    void generalSettings()
    {
        // A second settings row whose only value given is a booking limit of 1.
        clinic.db().execute(QStringLiteral("insert into config (id, num_max_marcacoes) values (9, 1)"));
        // Reopening the main window's settings query makes the new row its current one.
        Fpai->Qregisto->close(); // the live row is now the new one
        Fpai->Qregisto->open();
        ModalQueue modal;
        DialogScript boxes;
        // The boolean is the dialog's answer and the last string the colour chosen; the first
        // dialog is cancelled, the second picks red and the third is cancelled again.
        boxes.expect(BoxKind::Colour, QString(), false); // cancelled: stays empty
        boxes.expect(BoxKind::Colour, QString(), true, QStringLiteral("#ff0000"));
        boxes.expect(BoxKind::Colour, QString(), false);
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            click(w.Barra_menus->itemByTag(1));
            QCOMPARE(w.cxPageControl1->currentIndex(), 1);
            // Save and Cancel do nothing while the row is only browsed.
            click(w.cxButton9); // Save while browsing: nothing
            click(w.cxButton8);
            // The colour button opens no dialog outside an edit, so none of the three colour
            // expectations is used up here.
            click(w.cxCorFeriadoButton); // only while editing
            // Text typed while browsing does not start an edit, which the browse state below
            // confirms.
            typeInto(w.cxRemetente, QStringLiteral("Nada"));
            QCOMPARE(Fpai->Qregisto->state(), db::Query::Browse);

            click(w.cxButton7);
            typeInto(w.cxRemetente, QStringLiteral("ClinicaSaoJoao"));
            // The sender field accepts at most eleven characters, so "ClinicaSaoJoao" is cut to
            // "ClinicaSaoJ".
            QCOMPARE(w.cxRemetente->text(), QStringLiteral("ClinicaSaoJ"));
            typeInto(w.cxUserSms, QStringLiteral("conta"));
            typeInto(w.cxAntecedencia, QStringLiteral("01:30:15"));
            pick(w.cxVistaAgenda, QStringLiteral("Vista Mensal"));
            pick(w.cxEscalaTempo, QStringLiteral("30"));
            typeInto(w.cxHoraInicio, QStringLiteral("08:00"));
            typeInto(w.cxNumMaxMarcacoes, QStringLiteral("4"));
            typeInto(w.cxTempoEmail, QStringLiteral("1500"));
            // The first dialog is cancelled, so the colour stays empty.
            click(w.cxCorFeriadoButton);
            QCOMPARE(w.cxCorFeriado->text(), QString());
            click(w.cxCorFeriadoButton);
            // Red is chosen and comes out as 255, red in the low byte; the third dialog is
            // cancelled and leaves that 255 in place.
            click(w.cxCorFeriadoButton);
            QCOMPARE(w.cxCorFeriado->text(), QStringLiteral("255"));
            click(w.cxButton9);
            QCOMPARE(Fpai->Qregisto->state(), db::Query::Browse);

            // An edit left open when the window closes is not written.
            click(w.cxButton7);
            // An edit left open, closed by the window rather than saved, so the SMS password stays
            // null.
            typeInto(w.cxPassSms, QStringLiteral("perdida"));
        }));
        QVERIFY(boxes.allAnswered());
        // Times come back with four fraction digits, for example "01:30:15" as "01:30:15.0000",
        // and the null SMS password shows as "-" through coalesce.
        QCOMPARE(column(QStringLiteral("select remetente_sms || '|' || user_sms || '|' || antecedencia_sms || '|' || "
                                       "vista_agenda || '|' || escala_tempo || '|' || horario_inicio || '|' || "
                                       "num_max_marcacoes || '|' || tempo_espera_entre_emails || '|' || cor_feriado "
                                       "|| '|' || coalesce(pass_sms, '-') from config where id = 9"))
                     .toString(),
            QStringLiteral("ClinicaSaoJ|conta|01:30:15.0000|Vista Mensal|30|08:00:00.0000|4|1500|255|-"));
        // The older row, id 1, keeps its sender and user, since only the live row is edited.
        QCOMPARE(column(QStringLiteral("select remetente_sms || user_sms from config where id = 1")).toString(),
            QStringLiteral("Clínica+Sáclínica.sá")); // only the live row is edited
        QCOMPARE(Fpai->Qregisto->state(), db::Query::Browse);
        // Closing the window made the main window re-read its row, dropping the unsaved password
        // typed last.
        QCOMPARE(Fpai->Qregisto->field("PASS_SMS").asString(), QString());
        QCOMPARE(Fpai->Qregisto->field("VISTA_AGENDA").asString(), QStringLiteral("Vista Mensal"));
    }

    // Each page by keyboard alone: from where the window opens, Shift+Tab reaches the side bar, Down
    // goes to the page's tile, framed clearly, and Enter, Return or Space chooses it as a click does;
    // Tab goes on to the page's first control and Shift+Tab back to the tile.
    void pagesByKeyboard_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("first"); // the page's first control
        // Each row uses one of Return, Space and Enter, so every key that chooses a tile is tried
        // on some page.
        QTest::newRow("Utilizadores") << 0 << int(Qt::Key_Return) << "cxDBTextEdit1";
        QTest::newRow("Config. Extra") << 1 << int(Qt::Key_Space) << "cxRemetente";
        QTest::newRow("Especialidades") << 2 << int(Qt::Key_Enter) << "cxGrid2DBTableView1";
        QTest::newRow("Grupos") << 3 << int(Qt::Key_Return) << "cxGridTabSheet4";
        QTest::newRow("Patologia") << 4 << int(Qt::Key_Space) << "cxGridTabSheet5";
        QTest::newRow("Grupo Lesão") << 5 << int(Qt::Key_Return) << "cxGridTabSheet6";
    }
    void pagesByKeyboard()
    {
        QFETCH(int, page);
        QFETCH(int, key);
        QFETCH(QString, first);
        ModalQueue modal;
        DialogScript boxes;
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            auto focus = [] { return QApplication::focusWidget(); };
            // The window opens with focus on the user's name field.
            QCOMPARE(focus(), w.cxDBTextEdit1); // the window opens where it did
            QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focus(), w.Barra_menus->itemByTag(0));
            for (int i = 0; i < page; ++i)
                QTest::keyClick(focus(), Qt::Key_Down);
            QToolButton* tile = w.Barra_menus->itemByTag(page);
            QCOMPARE(focus(), tile);
            QVERIFY(testing::framesItsFocus(w.Barra_menus, tile));
            // The key chooses the page like a click but leaves focus on the tile.
            QTest::keyClick(tile, Qt::Key(key));
            QCOMPARE(w.cxPageControl1->currentIndex(), page);
            QCOMPARE(focus(), tile);
            QTest::keyClick(tile, Qt::Key_Tab);
            QCOMPARE(focus()->objectName(), first);
            QTest::keyClick(focus(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(focus(), tile);
        }));
        // Keyboard navigation alone must not bring up any box.
        QVERIFY(boxes.shown().isEmpty());
    }

    // The holiday colour's swatch shows the stored colour as soon as the page shows, and follows
    // the row while it is edited and cancelled.
    void holidayColourSwatch()
    {
        // 255 puts full red in the low byte, so the swatch must show pure red.
        clinic.db().execute(QStringLiteral("update config set cor_feriado = '255'")); // red, in the low byte
        Fpai->Qregisto->close();
        Fpai->Qregisto->open();
        const auto shown = [](TFconfig& w) {
            // Reads the colour at the swatch's centre pixel from a grab of the widget as drawn.
            return w.cxCorFeriadoAmostra->grab().toImage().pixelColor(w.cxCorFeriadoAmostra->rect().center());
        };
        ModalQueue modal;
        DialogScript boxes;
        boxes.expect(BoxKind::Colour, QString(), true, QStringLiteral("#0000ff"));
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            click(w.Barra_menus->itemByTag(1));
            QCOMPARE(shown(w), QColor(Qt::red));
            click(w.cxButton7);
            // Choosing blue during the edit repaints the swatch at once, before anything is saved.
            click(w.cxCorFeriadoButton);
            QCOMPARE(shown(w), QColor(Qt::blue));
            // Cancel brings back the stored red.
            click(w.cxButton8);
            QCOMPARE(shown(w), QColor(Qt::red));
        }));
        QVERIFY(boxes.allAnswered());
    }

    // A number its column cannot hold is refused at the save with a warning naming the field as
    // the window shows it: the edit goes on with the number as typed, and nothing is written.
    void numbersBeyondTheirColumns_data()
    {
        QTest::addColumn<QString>("caption");
        // Captions are the field names as the window labels them; each is inserted into the
        // warning text.
        QTest::newRow("general settings, booking limit") << "Nº Max. Marcações";
        QTest::newRow("general settings, pause between e-mails") << "Tempo esp. Email";
        QTest::newRow("mail account grid, port") << "SMTP";
    }
    void numbersBeyondTheirColumns()
    {
        QFETCH(QString, caption);
        // 99999999999 lies beyond 2147483647, the largest value a 32-bit integer column holds.
        const QString typed = QStringLiteral("99999999999");
        clinic.db().execute(QStringLiteral(
            "insert into email_utilizador (id, cod_utilizador, email, porta_smtp) values (0, 1, 'ana@c.pt', 587)"));
        // Reads every settings row and every account port in one string, through rdb$database, the
        // one-row system table, so any write shows as a change.
        const QString stored = QStringLiteral(
            "select (select list(num_max_marcacoes || '|' || coalesce(tempo_espera_entre_emails, '-')) from config) "
            "|| '|' || (select list(porta_smtp) from email_utilizador) from rdb$database");
        const QString before = column(stored).toString();
        ModalQueue modal;
        DialogScript boxes;
        boxes.expect(BoxKind::Warning,
            QStringLiteral("O valor de «%1» tem de ser um número inteiro entre -2147483648 e 2147483647.")
                .arg(caption));
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            // The port lives in the accounts grid and is saved with that grid's actions; the two
            // settings fields are saved from the general page.
            if (caption == QLatin1String("SMTP")) {
                w.Editar1->trigger();
                typeCell(w.cxGrid1DBTableView1, 0, TFconfig::mailSmtp, typed);
                w.Guardar1->trigger();
                // The account row stays in edit state and the grid still shows the number as
                // typed.
                QCOMPARE(w.Qmail_utilizador->state(), db::Query::Edit);
                QCOMPARE(w.cxGrid1DBTableView1->displayText(0, TFconfig::mailSmtp), typed);
                return;
            }
            QLineEdit* editor = caption == QLatin1String("Tempo esp. Email") ? w.cxTempoEmail : w.cxNumMaxMarcacoes;
            click(w.Barra_menus->itemByTag(1));
            click(w.cxButton7);
            typeInto(editor, typed);
            click(w.cxButton9);
            // The settings row stays in edit state, and the editor keeps the typed digits for
            // correction.
            QCOMPARE(Fpai->Qregisto->state(), db::Query::Edit);
            QCOMPARE(editor->text(), typed);
        }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(column(stored).toString(), before);
    }

    // Specialties: mandatory name and colour (a cancelled colour dialog gives none), the check
    // boxes, the SMS text of at most 160 characters; a new colour reaches the next booking.
    void specialties()
    {
        ModalQueue modal;
        DialogScript boxes;
        // The boxes arrive in this order: missing name, missing colour, a cancelled colour dialog,
        // missing colour again, green chosen, the colour for the second specialty, and the delete
        // question answered no.
        boxes.expect(BoxKind::Warning, QStringLiteral("A Especialidade é um campo obrigatório!!"));
        boxes.expect(BoxKind::Warning, QStringLiteral("A Cor é um campo obrigatório!!"));
        boxes.expect(BoxKind::Colour, QString(), false);
        boxes.expect(BoxKind::Warning, QStringLiteral("A Cor é um campo obrigatório!!"));
        boxes.expect(BoxKind::Colour, QString(), true, QStringLiteral("#00ff00"));
        boxes.expect(BoxKind::Colour, QString(), true, QStringLiteral("#102030")); // Pilates
        boxes.expect(BoxKind::Question, QStringLiteral("Deseja eliminar este registo?"), false);
        // 150 characters plus the 14 of " [data] [hora]" makes 164, so only the first 160 are
        // stored.
        const QString longText = QString(150, QLatin1Char('x')) + QStringLiteral(" [data] [hora]");
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            click(w.Barra_menus->itemByTag(2));
            QCOMPARE(
                w.LabelParametros->text(), QStringLiteral("Parâmetros Texto SMS - [data]  [hora]  [especialidade]"));
            ui::DBGrid* g = w.cxGrid2DBTableView1;
            click(w.cxButton1); // New
            // The new specialty's row is read once and used for every cell action of this insert.
            const int row = w.Qespecialidade->currentRow();
            // Saving with nothing typed gives the missing name warning and keeps the insert going.
            click(w.cxButton12);
            typeCell(g, row, TFconfig::espDescricao, QStringLiteral("Acupunctura"));
            click(w.cxButton12);
            // Cancelling the colour dialog leaves the colour empty, so the next save again warns
            // of the missing colour.
            clickEllipsis(g, row, TFconfig::espCor);
            click(w.cxButton12);
            QCOMPARE(w.Qespecialidade->state(), db::Query::Insert);
            clickEllipsis(g, row, TFconfig::espCor);
            // Green "#00ff00" is stored as 65280, 0xFF00, with green in the middle byte.
            QCOMPARE(g->displayText(row, TFconfig::espCor), QStringLiteral("65280"));
            clickCheck(g, row, TFconfig::espMulti);
            typeCell(g, row, TFconfig::espTexto, longText);
            clickCheck(g, row, TFconfig::espEnviaSms);
            click(w.cxButton12);
            QCOMPARE(w.Qespecialidade->state(), db::Query::Browse);

            // Pilates gets a new colour; Delete asks first.
            QVERIFY(w.Qespecialidade->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Pilates")));
            // Clicking the ellipsis while browsing opens no colour dialog.
            clickEllipsis(g, w.Qespecialidade->currentRow(), TFconfig::espCor); // browsing: nothing
            click(w.cxButton10);
            clickEllipsis(g, w.Qespecialidade->currentRow(), TFconfig::espCor);
            click(w.cxButton12);
            // Delete asks first; the answer no keeps the specialty, as the count of five checks.
            click(w.cxButton13);
        }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(column(QStringLiteral("select cor || '|' || multi_item || '|' || envia_sms || '|' || texto_sms from "
                                       "especialidade where descricao = 'Acupunctura'"))
                     .toString(),
            QStringLiteral("65280|1|1|") + longText.left(160));
        // "#102030" stores its blue byte 0x30 high and its red byte 0x10 low: 48·65536 + 32·256 +
        // 16 = 3153936.
        const qint64 pilates = 0x30 * 65536 + 0x20 * 256 + 0x10;
        QCOMPARE(
            column(QStringLiteral("select cor from especialidade where id = 2")).toString(), QString::number(pilates));
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from especialidade")), 5);

        // The next booking of that specialty carries the new colour.
        DialogScript none;
        // No specialty box is expected here; the new booking must copy the specialty's new colour
        // into its own row.
        QVERIFY(newBooking(modal, [&](TFmarcacao& m) {
            Entry e;
            e.start = at("10:00");
            e.end = at("11:00");
            e.especialidade = QStringLiteral("Pilates");
            fill(m, e);
            click(m.cxButton5);
        }));
        // The booking row carries 3153936, the colour just given to that specialty.
        QCOMPARE(column(QStringLiteral("select cor from agenda")).toLongLong(), pilates);
    }

    // Patient groups, injuries and injury groups: typed into the grid (a typed cell starts the
    // edit), the description mandatory; a new patient group reaches the patient windows at once.
    void lookupTables_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("patient groups") << 3 << "grupo"
                                        << "O Grupo é um campo obrigatório!!";
        QTest::newRow("injuries") << 4 << "lesao"
                                  << "A Lesão é um campo obrigatório!!";
        QTest::newRow("injury groups") << 5 << "grupo_lesao"
                                       << "O Grupo Lesão é um campo obrigatório!!";
    }
    void lookupTables()
    {
        QFETCH(int, page);
        QFETCH(QString, table);
        QFETCH(QString, refusal);
        const int before = clinic.count(QStringLiteral("select count(*) from %1").arg(table));
        ModalQueue modal;
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, refusal);
        QVERIFY(inSettings(modal, [&](TFconfig& w) {
            click(w.Barra_menus->itemByTag(page));
            // Each lookup page holds one grid and one toolbar; both are found inside the page now
            // shown.
            QWidget* sheet = w.cxPageControl1->currentWidget();
            auto* grid = sheet->findChild<ui::DBGrid*>();
            auto* bar = sheet->findChild<ui::RecordToolbar*>();
            QVERIFY(grid && bar);
            db::Query* q = grid->dataSource()->dataset();
            click(bar->button(ui::RecordToolbar::New));
            const int row = q->currentRow();
            // Saving an empty description is refused, the one warning expected, and the insert
            // stays open.
            click(bar->button(ui::RecordToolbar::Save));
            QCOMPARE(q->state(), db::Query::Insert);
            typeCell(grid, row, 1, QStringLiteral("Nova"));
            click(bar->button(ui::RecordToolbar::Save));
            QCOMPARE(q->state(), db::Query::Browse);
            // Typing into a browsed cell starts an edit on its own, with no Edit button pressed.
            typeCell(grid, q->currentRow(), 1, QStringLiteral("Nova Lesão"));
            QCOMPARE(q->state(), db::Query::Edit);
            // The injury-groups grid has a check box in column 2; ticking it is stored as alertas
            // 1.
            if (page == 5)
                clickCheck(grid, q->currentRow(), 2);
            click(bar->button(ui::RecordToolbar::Save));
            QCOMPARE(q->state(), db::Query::Browse);
        }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from %1").arg(table)), before + 1);
        // "rows 1" with descending id returns the newest row, the one just added.
        QCOMPARE(column(QStringLiteral("select descricao from %1 order by id desc rows 1").arg(table)).toString(),
            QStringLiteral("Nova Lesão"));
        if (page == 3)
            QVERIFY(Fcrm->Qgrupo->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Nova Lesão")));
        if (page == 5)
            QCOMPARE(column(QStringLiteral("select alertas from grupo_lesao order by id desc rows 1")).toInt(), 1);
    }

    // The booking confirmation's "Yes" to a missing SMS setting opens the general page: an
    // administrator can go on to every page, anyone else fills in the SMS account and reaches
    // nothing more. The booking stays unsaved; saved again it uses the account just typed.
    void smsAccountFromTheBooking_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::newRow("administrator") << true;
        QTest::newRow("not an administrator") << false;
    }
    void smsAccountFromTheBooking()
    {
        QFETCH(bool, administrator);
        HttpRecorder gateway;
        // SMS sends go to the local recorder instead of a real gateway.
        net::setSmsGatewayBase(gateway.baseUrl());
        setOwnRight(QStringLiteral("administrador"), administrator ? 1 : 0);
        // Clearing the SMS user makes the booking confirmation warn that it is missing.
        clinic.settings(QStringLiteral("user_sms"), QVariant());
        clinic.choosePatient(Clinic::joao);
        ModalQueue modal;
        DialogScript boxes;
        boxes.expect(BoxKind::Warning,
            QStringLiteral("Atenção o User não foi definido nas configurações do software, deseja definir agora?"));
        boxes.expect(BoxKind::Confirmation,
            QStringLiteral("Confirmação de Dados da Consulta:\nCliente: João Gonçalves | Contacto: 912 345 678\n"
                           "Especialidade: Fisioterapia | Data: %1")
                .arg(at("10:00").toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
        QVERIFY(newBooking(modal, [&](TFmarcacao& m) {
            Entry e;
            e.start = at("10:00");
            e.end = at("11:00");
            fill(m, e);
            bool settingsShown = false;
            // Queued during the booking, so it handles the settings window that the answer to the
            // warning opens from inside the booking dialog.
            modal.push([&](QDialog& d) {
                auto& w = static_cast<TFconfig&>(d);
                settingsShown = true;
                activate(&w);
                // The checks run in a lambda so that a failed QCOMPARE returns only from the
                // lambda and the window below is still closed.
                [&] {
                    QCOMPARE(w.cxPageControl1->currentIndex(), 1);
                    QCOMPARE(w.onlyGeneralPage(), !administrator);
                    QCOMPARE(w.Barra_menus->isHidden(), !administrator);
                    QCOMPARE(w.Image2->isHidden(), !administrator);
                    // Choosing the users page moves there only for an administrator; anyone else
                    // stays on the general page.
                    w.Barra_menusItemClick(0);
                    QCOMPARE(w.cxPageControl1->currentIndex(), administrator ? 0 : 1);
                    w.Barra_menusItemClick(1);
                    // The SMS user is typed and saved on the general page through its own Edit and
                    // Save buttons.
                    click(w.cxButton7);
                    typeInto(w.cxUserSms, QStringLiteral("nova.conta"));
                    click(w.cxButton9);
                }();
                w.close();
                return w.result();
            });
            // The first save stops at the missing account: the booking window stays open and its
            // row stays unsaved.
            click(m.cxButton5);
            QVERIFY(settingsShown);
            QVERIFY(m.isVisible());
            QCOMPARE(Fcrm->Qagenda->state(), db::Query::Insert);
            // The second save finds the new account and sends, closing the booking window.
            click(m.cxButton5); // again, now with the account
            QVERIFY(!m.isVisible());
        }));
        QVERIFY(boxes.allAnswered());
        QVERIFY(gateway.waitFor(1));
        // The first request sent carries the account just typed as its session value.
        QCOMPARE(gateway.requests().first().value("session"), QStringLiteral("nova.conta"));
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 1);
    }
};

TAVOMERA_TEST_MAIN(TestConfig)
#include "tst_config.moc"
