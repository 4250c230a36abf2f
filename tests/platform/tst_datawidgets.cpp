// Data-bound editors, grid, record toolbar and criteria grid against a real database, driven as a
// user would: keys, clicks and the answers to the boxes.
#include "DialogScript.h"
#include "TestDb.h"
#include "db/Query.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/GroupedGrid.h"
#include "ui/Guard.h"
#include "ui/PrintPreview.h"
#include "ui/RecordToolbar.h"
#include "ui/SideBar.h"
#include "ui/Styles.h"
#include "ui/ValueEditors.h"
#include "ui/VerticalGrid.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace testing;
using ui::BoxKind;

// init gives every test function, and every data row, a fresh copy of the database, a new
// DialogScript and the seeded patients; cleanup fails the test if a box that was expected was
// never shown. Every box the code under test shows must therefore be expected, in order, before
// the action that shows it.
class TestDataWidgets : public QObject
{
    Q_OBJECT
    std::unique_ptr<db::Connection> conn;
    // Answers the message boxes in the order they were expected; shown() keeps what was displayed,
    // including each box's detail text, and clear() empties the queue.
    std::unique_ptr<DialogScript> script;

    // Patients 1..3: Ana (group A), Bruno (no group), Carla (group B).
    void seed()
    {
        // The group ids are read back by description because the inserts pass 0 for the id; later
        // tests compare against these stored ids.
        conn->execute(QStringLiteral("insert into grupo (id, descricao) values (0, 'Grupo A')"));
        conn->execute(QStringLiteral("insert into grupo (id, descricao) values (0, 'Grupo B')"));
        const int a = conn->scalar(QStringLiteral("select id from grupo where descricao = 'Grupo A'")).toInt();
        const int b = conn->scalar(QStringLiteral("select id from grupo where descricao = 'Grupo B'")).toInt();
        // Patients are later found by name or by recNo in num_paciente order, so the order of the
        // three inserts fixes recNo 1, 2 and 3.
        const QString ins = QStringLiteral("insert into paciente (num_paciente, nome, valor, data_nascimento, "
                                           "receber_newsletter, cod_grupo) values (0, ?, ?, ?, ?, ?)");
        // The three rows cover the NULL cases used later: the first has a NULL newsletter, the
        // second a NULL value, birth date and group, the third newsletter 1 and value 1000.
        conn->execute(ins, { QStringLiteral("Ana"), 12.5, QDate(1980, 3, 4), QVariant(), a });
        conn->execute(ins, { QStringLiteral("Bruno"), QVariant(), QVariant(), 0, QVariant() });
        conn->execute(ins, { QStringLiteral("Carla"), 1000, QDate(2001, 12, 31), 1, b });
    }

    // Returns an open query on the first patient, owned by the caller; tests declare it before
    // their DataSource so the DataSource is destroyed first.
    std::unique_ptr<db::Query> patients()
    {
        auto q = std::make_unique<db::Query>(conn.get());
        q->sql().add(QStringLiteral("select * from paciente order by num_paciente"));
        q->open();
        return q;
    }

    // column is pasted into the SQL text and must be a real column name; the name is bound. A NULL
    // column comes back as a null QVariant.
    QVariant stored(const QString& column, const QString& name)
    {
        return conn->scalar(QStringLiteral("select %1 from paciente where nome = ?").arg(column), { name });
    }

    // Key by key as a user types; keyClicks takes ASCII only.
    static void type(QWidget* w, const QString& keys)
    {
        // Characters outside ASCII go as a key event with Key_unknown and the character as its
        // text, which the editors insert like any typed key.
        for (QChar c : keys) {
            if (c.unicode() < 0x80)
                QTest::keyClicks(w, QString(c));
            else
                QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Ctrl+A selects all; typing then replaces the selection, and for empty keys Backspace deletes
    // it, so the old text never mixes with the new.
    static void selectAllAndType(QWidget* w, const QString& keys)
    {
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        if (keys.isEmpty())
            QTest::keyClick(w, Qt::Key_Backspace);
        else
            type(w, keys);
    }

private Q_SLOTS:
    // The order matters: seed needs the connection, and the script must exist before any box can
    // be shown.
    void init()
    {
        conn = TestDb::connect(TestDb::freshCopy());
        script = std::make_unique<DialogScript>();
        seed();
    }
    // The check runs before the script is reset, since allAnswered needs it; the script goes
    // before the connection.
    void cleanup()
    {
        QVERIFY2(script->allAnswered(), "a box that was expected was not shown");
        script.reset();
        conn.reset();
    }

    // ------------------------------------------------------------ text editors

    void editTypingEditsAndPosts_data()
    {
        // "emptied is NULL": clearing the editor writes NULL, not an empty string.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("appended") << "-Lima" << false << QVariant(QStringLiteral("Ana-Lima"));
        QTest::newRow("replaced, accents kept") << "Inês Ção" << true << QVariant(QStringLiteral("Inês Ção"));
        QTest::newRow("emptied is NULL") << "" << true << QVariant();
    }
    // Checks in turn the bound text, a maxLength of 120 on the NOME editor, the query entering
    // Edit on the first key, the field before post and the stored value after post, read back by
    // key.
    void editTypingEditsAndPosts()
    {
        QFETCH(QString, keys);
        QFETCH(bool, replace);
        QFETCH(QVariant, expected);
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBEdit edit;
        edit.setDataBinding(&ds, QStringLiteral("nome"));
        QCOMPARE(edit.text(), QStringLiteral("Ana"));
        QCOMPARE(edit.maxLength(), 120);
        if (replace) {
            selectAllAndType(&edit, keys);
        } else {
            // Moves the cursor to the end without selecting, so the keys append to the stored
            // name.
            edit.end(false);
            type(&edit, keys);
        }
        QCOMPARE(q->state(), db::Query::Edit);
        QCOMPARE(q->field(QStringLiteral("NOME")).value(), expected);
        q->post();
        const int key = q->field(QStringLiteral("NUM_PACIENTE")).asInteger();
        QCOMPARE(conn->scalar(QStringLiteral("select nome from paciente where num_paciente = ?"), { key }), expected);
    }

    // Five ways an edit is refused; in each the editors must show the stored values again and
    // nothing is written.
    void refusedEditPutsStoredValueBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("silent abort") << "abort";
        QTest::newRow("warning then abort") << "warn";
        QTest::newRow("database error") << "error";
        QTest::newRow("autoEdit off") << "noAutoEdit";
        QTest::newRow("data source disabled") << "disabled";
    }
    // Both editors get a key, so the refusal is hit twice; the warn and error rows therefore
    // expect two boxes each.
    void refusedEditPutsStoredValueBack()
    {
        QFETCH(QString, how);
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBEdit edit;
        ui::DBNumberEdit number;
        edit.setDataBinding(&ds, QStringLiteral("NOME"));
        number.setDataBinding(&ds, QStringLiteral("VALOR"));
        // Abort refuses silently: no box is expected for this row.
        if (how == "abort")
            q->events.beforeEdit = [](db::Query&) { throw db::Abort(); };
        if (how == "warn") {
            q->events.beforeEdit = [](db::Query&) {
                ui::Dialogs::warning(QStringLiteral("Não tem permissões para editar dados!!"));
                throw db::Abort();
            };
            script->expect(BoxKind::Warning, QStringLiteral("Não tem permissões para editar dados!!"));
            script->expect(BoxKind::Warning, QStringLiteral("Não tem permissões para editar dados!!"));
        }
        if (how == "error") {
            // A database error from beforeEdit is shown as an error box carrying its message text.
            q->events.beforeEdit
                = [](db::Query&) { throw db::DbError(335544558, -530, QStringLiteral("Operation violates CHECK")); };
            script->expect(BoxKind::Error, QStringLiteral("Operation violates CHECK"));
            script->expect(BoxKind::Error, QStringLiteral("Operation violates CHECK"));
        }
        if (how == "noAutoEdit")
            ds.autoEdit = false;
        if (how == "disabled")
            ds.setEnabled(false);

        // One key into each editor, then Return commits the number editor; afterwards the query
        // must still be browsing.
        QTest::keyClicks(&edit, "X");
        QTest::keyClicks(&number, "9");
        QTest::keyClick(&number, Qt::Key_Return);
        QCOMPARE(q->state(), db::Query::Browse);
        // With the data source disabled the editors are blank rather than showing the stored
        // values.
        QCOMPARE(edit.text(), how == "disabled" ? QString() : QStringLiteral("Ana"));
        // Numbers show with a comma and two decimals: 12.5 reads 12,50.
        QCOMPARE(number.text(), how == "disabled" ? QString() : QStringLiteral("12,50"));
        QCOMPARE(stored(QStringLiteral("nome"), QStringLiteral("Ana")).toString(), QStringLiteral("Ana"));
    }

    // What code puts in an editor is not the user's: nothing is written, the dataset stays put.
    void programmaticTextDoesNotWrite()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBEdit edit;
        ui::DBMemo memo;
        ui::DBNumberEdit number;
        ui::DBDateEdit date;
        edit.setDataBinding(&ds, QStringLiteral("NOME"));
        memo.setDataBinding(&ds, QStringLiteral("NOTAS"));
        number.setDataBinding(&ds, QStringLiteral("VALOR"));
        date.setDataBinding(&ds, QStringLiteral("DATA_NASCIMENTO"));
        // Setters called by code only change what is displayed; none of the four may start an
        // edit.
        edit.setText(QStringLiteral("outro"));
        memo.setPlainText(QStringLiteral("nota"));
        number.setValue(3);
        date.setDate(QDate(2000, 1, 1));
        QCOMPARE(q->state(), db::Query::Browse);

        // The memo writes what the user types, on each key.
        memo.moveCursor(QTextCursor::End);
        // Two keys at the end of the memo's text start the edit.
        QTest::keyClicks(&memo, "ok");
        QCOMPARE(q->state(), db::Query::Edit);
        // The field gets the memo's whole text, the "nota" set by code plus the typed "ok",
        // because the memo writes its current text on each key.
        QCOMPARE(q->field(QStringLiteral("NOTAS")).asString(), QStringLiteral("notaok"));
        q->post();
        QCOMPARE(stored(QStringLiteral("notas"), QStringLiteral("Ana")).toString(), QStringLiteral("notaok"));
        // VALOR stays 12.5 although setValue(3) was called on the number editor: only the memo's
        // field was written by the post.
        QCOMPARE(stored(QStringLiteral("valor"), QStringLiteral("Ana")).toDouble(), 12.5);
    }

    // Editors follow the dataset: moves, other editors' changes, cancel, close, disable.
    void editorsFollowTheDataset()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBEdit a, b;
        ui::DBLabel label;
        ui::DBDateEdit date;
        a.setDataBinding(&ds, QStringLiteral("NOME"));
        b.setDataBinding(&ds, QStringLiteral("NOME"));
        label.setDataBinding(&ds, QStringLiteral("DATA_NASCIMENTO"));
        date.setDataBinding(&ds, QStringLiteral("DATA_NASCIMENTO"));
        // A date shows as dd/MM/yyyy in a label as well as in the date editor.
        QCOMPARE(label.text(), QStringLiteral("04/03/1980"));
        q->next();
        QCOMPARE(a.text(), QStringLiteral("Bruno"));
        QCOMPARE(date.text(), QString()); // NULL date shows empty
        QVERIFY(date.date().isNull());
        QTest::keyClicks(&a, "X");
        // Two editors on one field: the second shows the first's keystroke at once, before any
        // post.
        QCOMPARE(b.text(), QStringLiteral("BrunoX"));
        // Cancel puts the stored value back into both editors.
        q->cancel();
        QCOMPARE(a.text(), QStringLiteral("Bruno"));
        QCOMPARE(b.text(), QStringLiteral("Bruno"));
        // Disabling blanks every bound editor and enabling fills them again from the current row.
        ds.setEnabled(false);
        QCOMPARE(a.text(), QString());
        ds.setEnabled(true);
        QCOMPARE(a.text(), QStringLiteral("Bruno"));
        // Closing the query blanks the editors, the label included.
        q->close();
        QCOMPARE(a.text(), QString());
        QCOMPARE(label.text(), QString());
        // Bound after open to a field the query does not have: it shows nothing, and typing into
        // it must not start an edit.
        ui::DBEdit missing;
        q->open();
        missing.setDataBinding(&ds, QStringLiteral("NAO_EXISTE"));
        QCOMPARE(missing.text(), QString());
        QTest::keyClicks(&missing, "x"); // no field: refused quietly
        QCOMPARE(q->state(), db::Query::Browse);
    }

    // ------------------------------------------------------------ numbers, dates, times

    void numberEdit_data()
    {
        // An empty warning means the text is accepted; shown is the editor's text after Return. A
        // refused row keeps the stored 12.5 and shows the text as typed.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("comma") << "7,25" << QString() << QVariant(7.25) << "7,25";
        QTest::newRow("point") << "7.5" << QString() << QVariant(7.5) << "7,50";
        // A point followed by a comma is read as thousands grouping: 1.234,5 becomes 1234.5, shown
        // 1234,50 without grouping.
        QTest::newRow("thousands") << "1.234,5" << QString() << QVariant(1234.5) << "1234,50";
        QTest::newRow("empty is NULL") << "" << QString() << QVariant() << "";
        QTest::newRow("letters refused") << "abc"
                                         << "O valor de «VALOR» ('abc') não é um número válido." << QVariant(12.5)
                                         << "abc";
        QTest::newRow("two commas refused")
            << "1,2,3"
            << "O valor de «VALOR» ('1,2,3') não é um número válido." << QVariant(12.5) << "1,2,3";
    }
    void numberEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        QFETCH(QVariant, expected);
        QFETCH(QString, shown);
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBNumberEdit number;
        number.setDataBinding(&ds, QStringLiteral("VALOR"));
        QCOMPARE(number.text(), QStringLiteral("12,50"));
        // Expected before typing, since Return is what shows the warning.
        if (!warning.isEmpty())
            script->expect(BoxKind::Warning, warning);
        selectAllAndType(&number, typed);
        QTest::keyClick(&number, Qt::Key_Return);
        QCOMPARE(number.text(), shown);
        // Refused text stays to be put right, and stops the save until it is.
        if (!warning.isEmpty())
            script->expect(BoxKind::Warning, warning);
        // checkBrowseMode posts the pending edit: it succeeds for accepted text, while refused
        // text shows the same warning again and fails, which guarded reports as false.
        QCOMPARE(ui::guarded([&] { q->checkBrowseMode(); }), warning.isEmpty());
        QCOMPARE(number.text(), shown);
        // After that attempt the stored value is NULL for the emptied row, the new number for
        // accepted rows and the old 12.5 for refused ones.
        const QVariant v = stored(QStringLiteral("valor"), QStringLiteral("Ana"));
        QCOMPARE(v.isNull(), expected.isNull());
        if (!expected.isNull())
            QCOMPARE(v.toDouble(), expected.toDouble());
    }

    // Typed but not finished: the post takes it; a bad number stops the post.
    void pendingNumberIsWrittenByPost()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBNumberEdit number;
        ui::DBEdit integer; // a line editor on an integer column converts as well
        number.setDataBinding(&ds, QStringLiteral("VALOR"));
        integer.setDataBinding(&ds, QStringLiteral("COD_GRUPO"));
        // No Return after either text: both are still pending in their editors when post runs, so
        // post must collect them.
        selectAllAndType(&number, "42");
        selectAllAndType(&integer, "77");
        q->post();
        QCOMPARE(stored(QStringLiteral("valor"), QStringLiteral("Ana")).toDouble(), 42.0);
        QCOMPARE(stored(QStringLiteral("cod_grupo"), QStringLiteral("Ana")).toInt(), 77);

        // x1 in the integer column: post warns and fails, the query stays in Edit, the text stays
        // for the user to correct and the stored group stays 77.
        selectAllAndType(&integer, "x1");
        script->expect(BoxKind::Warning, QStringLiteral("O valor de «COD_GRUPO» ('x1') não é um número válido."));
        QVERIFY(!ui::guarded([&] { q->post(); }));
        QCOMPARE(q->state(), db::Query::Edit);
        QCOMPARE(integer.text(), QStringLiteral("x1"));
        QCOMPARE(stored(QStringLiteral("cod_grupo"), QStringLiteral("Ana")).toInt(), 77);
    }

    // A number typed into a column that cannot hold it is refused at the save, after the rules of
    // beforePost, with a warning naming the caption the user reads beside the editor (in a grid
    // layout, placed by hand, a grid's column); the edit goes on with the number as typed and
    // nothing is written. A number at the column's edge is saved.
    void numbersBeyondTheirColumn_data()
    {
        // An empty warning means the number is saved; stored is the column read back as text,
        // "null" when nothing was written. For example, 99999999999 is above 2147483647, so
        // INTEIRO refuses it and the warning names the caption beside its editor.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // in the editor or cell once the save is refused
        QTest::addColumn<QString>("warning"); // empty: saved
        QTest::addColumn<QString>("stored");
        // Whole-number columns give their limits without decimals, decimal columns with two
        // decimals and a comma.
        const QString whole = QStringLiteral("O valor de «%1» tem de ser um número inteiro entre %2 e %3.");
        const QString decimal = QStringLiteral("O valor de «%1» tem de ser um número entre %2 e %3.");
        QTest::newRow("integer, past its type")
            << "INTEIRO"
            << "99999999999"
            << "99999999999" << whole.arg("Nº Max. Marcações", "-2147483648", "2147483647") << "null";
        QTest::newRow("integer, its largest") << "INTEIRO"
                                              << "2147483647" << QString() << QString() << "2147483647";
        QTest::newRow("smallint, past its type") << "PEQUENO"
                                                 << "40000"
                                                 << "40000" << whole.arg("Pequeno", "-32768", "32767") << "null";
        QTest::newRow("smallint, its lowest") << "PEQUENO"
                                              << "-32768" << QString() << QString() << "-32768";
        // Twenty digits do not fit 64 bits, so the text stays exactly as typed.
        QTest::newRow("bigint, past 64 bits")
            << "GRANDE"
            << "99999999999999999999"
            << "99999999999999999999" << whole.arg("Grande", "-9223372036854775808", "9223372036854775807") << "null";
        // numeric(15,2) allows 13 digits before the comma, so the 14 digits here are refused; the
        // cell shows the number formatted as 12345678901234,50.
        QTest::newRow("numeric(15,2), too many digits")
            << "DINHEIRO"
            << "12345678901234,5"
            << "12345678901234,50" << decimal.arg("Dinheiro", "-9999999999999,99", "9999999999999,99") << "null";
        // The stored text uses a point because the database casts it to varchar.
        QTest::newRow("numeric(15,2), its largest")
            << "DINHEIRO"
            << "9999999999999,99" << QString() << QString() << "9999999999999.99";
        // 150 fits the column's storage, but precision 4 with scale 2 caps it at 99,99; it shows
        // formatted as 150,00.
        QTest::newRow("numeric(4,2), past its precision though its storage holds it")
            << "CURTO"
            << "150"
            << "150,00" << decimal.arg("Curto", "-99,99", "99,99") << "null";
    }
    void numbersBeyondTheirColumn()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, warning);
        QFETCH(QString, stored);
        // Created in each data row; init gives every row a fresh database copy, so the create
        // never meets an existing table.
        conn->execute(QStringLiteral("create table medidas (id integer not null primary key, pequeno smallint, "
                                     "inteiro integer, grande bigint, dinheiro numeric(15,2), curto numeric(4,2))"));
        // One row with every measure NULL; the query opens on it, so the edits go to that row.
        conn->execute(QStringLiteral("insert into medidas (id) values (1)"));
        db::Query q(conn.get());
        q.sql().add(QStringLiteral("select * from medidas"));
        q.open();
        db::DataSource ds(&q);
        // Records whether beforePost ran, to check that the range check comes only after the
        // rules.
        bool ruled = false;
        q.events.beforePost = [&](db::Query&) { ruled = true; };

        // Captions come three ways here: a label to the left in the same grid-layout row, a label
        // placed by hand at the editor's height, and a grid column's caption.
        QWidget form;
        auto* layout = new QGridLayout;
        auto* byHand = new QWidget(&form);
        auto* main = new QVBoxLayout(&form);
        main->addLayout(layout);
        main->addWidget(byHand);
        auto* inteiro = new ui::DBNumberEdit(&form);
        layout->addWidget(new QLabel(QStringLiteral("Nº Max. Marcações"), &form), 0, 0);
        layout->addWidget(inteiro, 0, 1);
        auto* pequeno = new ui::DBSpinEdit(&form);
        layout->addWidget(new QLabel(QStringLiteral("Pequeno"), &form), 0, 2);
        layout->addWidget(pequeno, 0, 3);
        auto* dinheiro = new ui::DBNumberEdit(&form);
        // The label ends in a colon; the expected warning names "Dinheiro", so the trailing colon
        // is dropped.
        layout->addWidget(new QLabel(QStringLiteral("Dinheiro:"), &form), 1, 0);
        layout->addWidget(dinheiro, 1, 1);
        (new QLabel(QStringLiteral("Grande"), byHand))->setGeometry(10, 10, 80, 21);
        (new QLabel(QStringLiteral("Outro"), byHand))->setGeometry(10, 40, 80, 21);
        // Placed at y 10, just right of the 80 px wide "Grande" label, so that label is its
        // caption and "Outro", at y 40, is not.
        auto* grande = new ui::DBEdit(byHand);
        grande->setGeometry(92, 10, 200, 21);
        auto* grid = new ui::DBGrid(&form);
        main->addWidget(grid);
        // CURTO is the grid's only column, so its cell is column 0 of the model.
        grid->setColumnEditable(grid->addColumn(QStringLiteral("CURTO"), QStringLiteral("Curto")), true);
        inteiro->setDataBinding(&ds, QStringLiteral("INTEIRO"));
        pequeno->setDataBinding(&ds, QStringLiteral("PEQUENO"));
        dinheiro->setDataBinding(&ds, QStringLiteral("DINHEIRO"));
        grande->setDataBinding(&ds, QStringLiteral("GRANDE"));
        grid->setDataSource(&ds);
        form.show();

        const QHash<QString, QWidget*> editors { { QStringLiteral("INTEIRO"), inteiro },
            { QStringLiteral("PEQUENO"), pequeno }, { QStringLiteral("DINHEIRO"), dinheiro },
            { QStringLiteral("GRANDE"), grande } };
        // CURTO is read from the grid's cell, the others from their editor's text property.
        auto editorText = [&] {
            if (column == QLatin1String("CURTO"))
                return grid->model()->index(0, 0).data().toString();
            return editors[column]->property("text").toString();
        };
        if (column == QLatin1String("CURTO")) {
            // Written through the model as a grid edit; setData must accept 150 as a number and
            // leave the range check to the post.
            QVERIFY(grid->model()->setData(grid->model()->index(0, 0), typed, Qt::EditRole));
        } else {
            // Focus first, as a user would, so the keys reach this editor.
            editors[column]->setFocus();
            selectAllAndType(editors[column], typed);
        }
        if (!warning.isEmpty())
            script->expect(BoxKind::Warning, warning);
        // The post succeeds only when no warning is expected; refused, the query stays in Edit.
        QCOMPARE(ui::guarded([&] { q.post(); }), warning.isEmpty());
        QCOMPARE(q.state(), warning.isEmpty() ? db::Query::Browse : db::Query::Edit);
        if (!warning.isEmpty())
            QCOMPARE(editorText(), shown);
        // GRANDE is in a plain line editor, and its refusal comes before beforePost runs; every
        // other column, saved or refused, lets the rules run first.
        QCOMPARE(ruled, column != QLatin1String("GRANDE")); // the rules have their say first
        // The cast to varchar gives the exact decimal text, and coalesce gives "null" when nothing
        // was written.
        QCOMPARE(
            conn->scalar(QStringLiteral("select coalesce(cast(%1 as varchar(30)), 'null') from medidas").arg(column))
                .toString(),
            stored);
    }

    void dateEdit_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QDate>("expected");
        // Short years and bare digits are read too: 2-1-90 and 02011990 are both 2 January 1990.
        QTest::newRow("dd/MM/yyyy") << "02/01/1990" << QString() << QDate(1990, 1, 2);
        QTest::newRow("short year") << "2-1-90" << QString() << QDate(1990, 1, 2);
        QTest::newRow("digits") << "02011990" << QString() << QDate(1990, 1, 2);
        QTest::newRow("empty is NULL") << "" << QString() << QDate();
        // 31 February does not exist, so the text is refused and the stored 4 March 1980 stays.
        QTest::newRow("no such day") << "31/02/1990"
                                     << "O valor de «DATA_NASCIMENTO» ('31/02/1990') não é uma data válida."
                                     << QDate(1980, 3, 4);
        QTest::newRow("letters") << "ontem"
                                 << "O valor de «DATA_NASCIMENTO» ('ontem') não é uma data válida."
                                 << QDate(1980, 3, 4);
    }
    void dateEdit()
    {
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        QFETCH(QDate, expected);
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBDateEdit date;
        date.setDataBinding(&ds, QStringLiteral("DATA_NASCIMENTO"));
        QCOMPARE(date.text(), QStringLiteral("04/03/1980"));
        if (!warning.isEmpty())
            script->expect(BoxKind::Warning, warning);
        selectAllAndType(&date, typed);
        QTest::keyClick(&date, Qt::Key_Return);
        QCOMPARE(date.date(), expected);
        // Refused text stays to be put right, and stops the save until it is.
        QCOMPARE(date.text(),
            !warning.isEmpty()      ? typed
                : expected.isNull() ? QString()
                                    : expected.toString(QStringLiteral("dd/MM/yyyy")));
        if (!warning.isEmpty())
            script->expect(BoxKind::Warning, warning);
        // The save is refused while the bad text remains and succeeds otherwise.
        QCOMPARE(ui::guarded([&] { q->checkBrowseMode(); }), warning.isEmpty());
        // Refused rows leave 4 March 1980 stored; the emptied row stores NULL.
        QCOMPARE(stored(QStringLiteral("data_nascimento"), QStringLiteral("Ana")).toDate(), expected);
    }

    // Text that is no number, date or time is refused with a warning that names the field by the
    // caption the window shows beside it; the text stays as typed and the focus stays in the
    // editor (Tab does not take it on), for the user to put it right. A date and a time on one
    // timestamp: the refused part keeps its text when the other part is then typed, and the save
    // refuses it again.
    void refusedTextKeepsItsField_data()
    {
        // other is empty for editors alone. The caption comes from the label beside the editor
        // with any trailing colon dropped, as "Data Nascimento:" becomes «Data Nascimento».
        // Unbound editors warn by caption too. On the same integer column a DBNumberEdit says
        // "número inteiro válido" while a line editor or spin editor says "número válido".
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QString>("other"); // typed afterwards into the other part of the pair
        QTest::newRow("date") << "date"
                              << "31/02/2020"
                              << "O valor de «Data Nascimento» ('31/02/2020') não é uma data válida." << QString();
        QTest::newRow("date, unbound") << "free date"
                                       << "ontem"
                                       << "O valor de «Desde» ('ontem') não é uma data válida." << QString();
        QTest::newRow("time, unbound") << "time"
                                       << "25:00"
                                       << "O valor de «Hora» ('25:00') não é uma hora válida." << QString();
        QTest::newRow("decimal") << "number"
                                 << "abc"
                                 << "O valor de «Valor» ('abc') não é um número válido." << QString();
        QTest::newRow("whole number") << "integer"
                                      << "1e5"
                                      << "O valor de «Grupo» ('1e5') não é um número inteiro válido." << QString();
        QTest::newRow("number, unbound") << "free number"
                                         << "1,2,3"
                                         << "O valor de «Quantia» ('1,2,3') não é um número válido." << QString();
        QTest::newRow("whole number in a line editor")
            << "edit"
            << "x1"
            << "O valor de «Grupo» ('x1') não é um número válido." << QString();
        QTest::newRow("spin edit") << "spin"
                                   << "dez"
                                   << "O valor de «Grupo» ('dez') não é um número válido." << QString();
        QTest::newRow("time beside its date") << "pair time"
                                              << "9:75"
                                              << "O valor de «Início» ('9:75') não é uma hora válida." << QString();
        QTest::newRow("date in a vertical grid's row")
            << "grid date"
            << "32/01/2020"
            << "O valor de «Data de Início» ('32/01/2020') não é uma data válida." << QString();
        QTest::newRow("date of a timestamp, then its time")
            << "timestamp date"
            << "31/02/2020"
            << "O valor de «Início» ('31/02/2020') não é uma data válida."
            << "14:15";
        QTest::newRow("time of a timestamp, then its date") << "timestamp time"
                                                            << "9:75"
                                                            << "O valor de «Início» ('9:75') não é uma hora válida."
                                                            << "07/05/2024";
    }
    void refusedTextKeepsItsField()
    {
        QFETCH(QString, editor);
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        QFETCH(QString, other);
        auto q = patients();
        db::DataSource ds(q.get());
        // A booking starting 06/05/2024 09:30, being edited, for the date and time of one timestamp.
        const QDateTime stored(QDate(2024, 5, 6), QTime(9, 30));
        conn->execute(
            QStringLiteral("insert into agenda (id, titulo, datahora_inicio) values (0, 'x', ?)"), { stored });
        db::Query bookings(conn.get());
        bookings.sql().add(QStringLiteral("select * from agenda"));
        bookings.open();
        // Put into Edit before the editors are bound, so the date and time editors write into an
        // edit already open.
        bookings.edit();
        db::DataSource bookingDs(&bookings);
        QWidget form;
        auto* layout = new QGridLayout(&form);
        QWidget* e = nullptr;
        QWidget* otherPart = nullptr;
        // Puts the caption at row 0, column 0 and the widget beside it, binds the widget to a
        // patient field when one is named, and makes it the editor under test; the pair cases then
        // replace e with the part inside the container.
        auto put = [&](const QString& caption, QWidget* w, const char* field = nullptr) {
            layout->addWidget(new QLabel(caption, &form), 0, 0);
            layout->addWidget(w, 0, 1);
            if (field)
                dynamic_cast<ui::DataControl*>(w)->setDataBinding(&ds, QString::fromLatin1(field));
            e = w;
        };
        if (editor == "date")
            put(QStringLiteral("Data Nascimento:"), new ui::DBDateEdit(&form), "DATA_NASCIMENTO");
        else if (editor == "free date")
            put(QStringLiteral("Desde"), new ui::DBDateEdit(&form));
        else if (editor == "time")
            put(QStringLiteral("Hora"), new ui::DBTimeEdit(&form));
        else if (editor == "number")
            put(QStringLiteral("Valor"), new ui::DBNumberEdit(&form), "VALOR");
        else if (editor == "integer")
            put(QStringLiteral("Grupo"), new ui::DBNumberEdit(&form), "COD_GRUPO");
        else if (editor == "free number")
            put(QStringLiteral("Quantia"), new ui::DBNumberEdit(&form));
        else if (editor == "edit")
            put(QStringLiteral("Grupo"), new ui::DBEdit(&form), "COD_GRUPO");
        else if (editor == "spin")
            put(QStringLiteral("Grupo"), new ui::DBSpinEdit(&form), "COD_GRUPO");
        else if (editor == "pair time") {
            // An unbound date and time side by side under one caption; only the time is tested.
            auto* pair = new QWidget(&form);
            auto* line = new QHBoxLayout(pair);
            line->addWidget(new ui::DBDateEdit(pair));
            auto* time = new ui::DBTimeEdit(pair);
            line->addWidget(time);
            put(QStringLiteral("Início"), pair);
            e = time;
        } else if (editor.startsWith("timestamp")) {
            auto* pair = new QWidget(&form);
            auto* line = new QHBoxLayout(pair);
            auto* date = new ui::DBDateEdit(pair);
            auto* time = new ui::DBTimeEdit(pair);
            date->setDataBinding(&bookingDs, QStringLiteral("DATAHORA_INICIO"));
            time->setDataBinding(&bookingDs, QStringLiteral("DATAHORA_INICIO"));
            line->addWidget(date);
            line->addWidget(time);
            put(QStringLiteral("Início"), pair);
            // e is the part given the bad text and otherPart the part of the same timestamp typed
            // into afterwards.
            e = editor == "timestamp date" ? static_cast<QWidget*>(date) : time;
            otherPart = editor == "timestamp date" ? static_cast<QWidget*>(time) : date;
        } else {
            // Any other editor name is a vertical grid's date row, whose row caption names the
            // field.
            auto* rows = new ui::VerticalGrid(&form);
            layout->addWidget(rows, 0, 0, 1, 2);
            e = rows->editor(rows->addDateRow(QStringLiteral("Data de Início")));
        }
        // A second editor in row 1 is where focus would move if Tab were allowed to leave the
        // refused editor.
        layout->addWidget(new QLineEdit(&form), 1, 1); // where Tab would go
        form.show();
        // Keyboard focus and Tab only work in the active window, so the test waits until the form
        // is active.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        e->setFocus(Qt::TabFocusReason);
        selectAllAndType(e, typed);
        script->expect(BoxKind::Warning, warning);
        // Tab leaving the editor is what checks the text, so the warning is expected before the
        // key.
        QTest::keyClick(e, Qt::Key_Tab);
        QVERIFY(script->allAnswered());
        // The refused text stays as typed and the focus stays in that editor.
        QCOMPARE(e->property("text").toString(), typed);
        QCOMPARE(QApplication::focusWidget(), e);
        if (other.isEmpty())
            return;
        // Typing into the other part of the same timestamp must not overwrite the refused part's
        // text.
        otherPart->setFocus(Qt::MouseFocusReason);
        selectAllAndType(otherPart, other);
        QTest::keyClick(otherPart, Qt::Key_Tab);
        QCOMPARE(otherPart->property("text").toString(), other);
        QCOMPARE(e->property("text").toString(), typed);
        script->expect(BoxKind::Warning, warning);
        // The save refuses the same text with the same warning, returns focus to the refused part,
        // and the database keeps the original timestamp.
        QVERIFY(!ui::guarded([&] { bookings.post(); }));
        QVERIFY(script->allAnswered());
        QCOMPARE(bookings.state(), db::Query::Edit);
        QCOMPARE(QApplication::focusWidget(), e);
        QCOMPARE(conn->scalar(QStringLiteral("select datahora_inicio from agenda")).toDateTime(), stored);
    }

    void calendarPickWritesDate()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBDateEdit date;
        date.setDataBinding(&ds, QStringLiteral("DATA_NASCIMENTO"));
        // The second patient has a NULL birth date, so the calendar has no stored day to open on.
        q->next(); // Bruno: no date
        date.show();
        QVERIFY(QTest::qWaitForWindowExposed(&date));
        // A refused text does not keep the calendar shut: picking a day puts it right.
        script->expect(
            BoxKind::Warning, QStringLiteral("O valor de «DATA_NASCIMENTO» ('31/02/1975') não é uma data válida."));
        selectAllAndType(&date, "31/02/1975");
        QTest::keyClick(&date, Qt::Key_Return);
        // F4 opens the calendar even though the typed text was refused.
        QTest::keyClick(&date, Qt::Key_F4);
        auto* cal = date.findChild<QCalendarWidget*>(QStringLiteral("calendar"));
        QVERIFY(cal);
        // With the field NULL and the text refused, the calendar opens on today.
        QCOMPARE(cal->selectedDate(), QDate::currentDate());
        // Emitting clicked stands in for the user's click on that day; it must replace the refused
        // text and write the date.
        Q_EMIT cal->clicked(QDate(1975, 6, 1)); // the user's click on that day
        QCOMPARE(date.text(), QStringLiteral("01/06/1975"));
        q->post();
        QCOMPARE(stored(QStringLiteral("data_nascimento"), QStringLiteral("Bruno")).toDate(), QDate(1975, 6, 1));
    }

    // On a timestamp the date editor keeps the time and the time editor keeps the date.
    void dateAndTimeOnOneTimestamp()
    {
        conn->execute(QStringLiteral("insert into agenda (id, titulo, datahora_inicio) values (0, 'x', ?)"),
            { QDateTime(QDate(2024, 5, 6), QTime(9, 30)) });
        db::Query q(conn.get());
        q.sql().add(QStringLiteral("select * from agenda"));
        q.open();
        db::DataSource ds(&q);
        ui::DBDateEdit date;
        ui::DBTimeEdit time;
        date.setDataBinding(&ds, QStringLiteral("DATAHORA_INICIO"));
        time.setDataBinding(&ds, QStringLiteral("DATAHORA_INICIO"));
        QCOMPARE(date.text(), QStringLiteral("06/05/2024"));
        QCOMPARE(time.text(), QStringLiteral("09:30"));
        selectAllAndType(&date, "07/05/2024");
        QTest::keyClick(&date, Qt::Key_Return);
        // Bare digits are read as a time: 1415 becomes 14:15.
        selectAllAndType(&time, "1415");
        QTest::keyClick(&time, Qt::Key_Return);
        QCOMPARE(time.text(), QStringLiteral("14:15"));
        script->expect(
            BoxKind::Warning, QStringLiteral("O valor de «DATAHORA_INICIO» ('25:00') não é uma hora válida."));
        selectAllAndType(&time, "25:00");
        QTest::keyClick(&time, Qt::Key_Return);
        QCOMPARE(time.text(), QStringLiteral("25:00")); // to be put right
        selectAllAndType(&time, "14:15");
        QTest::keyClick(&time, Qt::Key_Return);
        q.post();
        // The date comes from the date editor and the time from the last accepted time; the
        // refused 25:00 left no trace.
        QCOMPARE(conn->scalar(QStringLiteral("select datahora_inicio from agenda")).toDateTime(),
            QDateTime(QDate(2024, 5, 7), QTime(14, 15)));
    }

    // ------------------------------------------------------------ check box, combos, radio, image

    void checkBox_data()
    {
        // recNo picks the seeded row: the first has a NULL flag, the second 0 and the third 1. A
        // NULL shows unchecked, so a click on it stores 1.
        QTest::addColumn<int>("recNo");
        QTest::addColumn<bool>("shownChecked");
        QTest::addColumn<int>("storedAfterClick");
        QTest::newRow("NULL shows unchecked") << 1 << false << 1;
        QTest::newRow("0 unchecked") << 2 << false << 1;
        QTest::newRow("1 checked") << 3 << true << 0;
    }
    void checkBox()
    {
        QFETCH(int, recNo);
        QFETCH(bool, shownChecked);
        QFETCH(int, storedAfterClick);
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBCheckBox box(QStringLiteral("Newsletter"));
        box.setDataBinding(&ds, QStringLiteral("RECEBER_NEWSLETTER"));
        // Sized to its hint, so the click at the widget's centre lands on the box and its text.
        box.resize(box.sizeHint());
        q->setRecNo(recNo);
        QCOMPARE(box.isChecked(), shownChecked);
        QTest::mouseClick(&box, Qt::LeftButton);
        QCOMPARE(q->state(), db::Query::Edit);
        q->post();
        const QString name = q->field(QStringLiteral("NOME")).asString();
        QCOMPARE(stored(QStringLiteral("receber_newsletter"), name).toInt(), storedAfterClick);
        QCOMPARE(box.isChecked(), storedAfterClick == 1);
    }

    void checkBoxRefusedStaysAsStored()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBCheckBox box;
        box.resize(box.sizeHint());
        box.setDataBinding(&ds, QStringLiteral("RECEBER_NEWSLETTER"));
        // The first patient's flag is NULL; the refused click must leave the box unchecked and the
        // query browsing.
        q->events.beforeEdit = [](db::Query&) { throw db::Abort(); };
        QTest::mouseClick(&box, Qt::LeftButton);
        QVERIFY(!box.isChecked());
        QCOMPARE(q->state(), db::Query::Browse);
    }

    void lookupComboStoresKey()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        db::Query groups(conn.get());
        groups.sql().add(QStringLiteral("select id, descricao from grupo order by descricao"));
        groups.open();
        db::DataSource dsGroups(&groups);
        ui::DBLookupCombo combo;
        // The combo stores ID and shows DESCRICAO; the list is sorted by description, so Grupo A
        // is its first item.
        combo.setListSource(&dsGroups, QStringLiteral("ID"), { QStringLiteral("DESCRICAO") });
        combo.setDataBinding(&ds, QStringLiteral("COD_GRUPO"));
        QCOMPARE(combo.currentText(), QStringLiteral("Grupo A"));
        q->next(); // Bruno: no group
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(combo.keyValue().isNull());

        QSignalSpy chosen(&combo, &ui::DBLookupCombo::keyChanged);
        // From no choice, the first Down picks the first group and the second moves on; each
        // change emits keyChanged.
        QTest::keyClick(&combo, Qt::Key_Down); // the first group
        QTest::keyClick(&combo, Qt::Key_Down); // the second
        QCOMPARE(combo.currentText(), QStringLiteral("Grupo B"));
        QCOMPARE(chosen.count(), 2);
        const int keyB = conn->scalar(QStringLiteral("select id from grupo where descricao = 'Grupo B'")).toInt();
        QCOMPARE(combo.keyValue().toInt(), keyB);
        // syncListCursor is off here, so choosing an item leaves the list query on its first row.
        QCOMPARE(groups.recNo(), 1); // the list's cursor stays unless asked
        q->post();
        QCOMPARE(stored(QStringLiteral("cod_grupo"), QStringLiteral("Bruno")).toInt(), keyB);

        // Delete clears the choice.
        QTest::keyClick(&combo, Qt::Key_Delete);
        q->post();
        QVERIFY(stored(QStringLiteral("cod_grupo"), QStringLiteral("Bruno")).isNull());
        QCOMPARE(combo.currentIndex(), -1);
    }

    void unboundLookupMovesListCursor()
    {
        db::Query groups(conn.get());
        groups.sql().add(QStringLiteral("select id, descricao from grupo order by descricao"));
        groups.open();
        db::DataSource dsGroups(&groups);
        ui::DBLookupCombo combo;
        // On, the list query's cursor follows the choice: two Downs from no choice leave it on
        // recNo 2.
        combo.syncListCursor = true;
        combo.setListSource(&dsGroups, QStringLiteral("ID"), { QStringLiteral("DESCRICAO"), QStringLiteral("ID") });
        QVERIFY(combo.keyValue().isNull());
        QTest::keyClick(&combo, Qt::Key_Down);
        QTest::keyClick(&combo, Qt::Key_Down);
        QCOMPARE(groups.recNo(), 2);
        QCOMPARE(combo.keyValue(), groups.field(QStringLiteral("ID")).value());
        // Re-reading the list keeps the choice shown.
        groups.refresh();
        QCOMPARE(combo.currentText(), QStringLiteral("Grupo B"));
        // A null key clears the choice, leaving no item selected.
        combo.setKeyValue(QVariant());
        QCOMPARE(combo.currentIndex(), -1);
    }

    void comboAndRadioStoreTheirValues()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBComboBox blood;
        // The combo stores the item text, and the radio group stores the value given with each
        // item.
        blood.addItems({ QStringLiteral("A+"), QStringLiteral("O-") });
        blood.setDataBinding(&ds, QStringLiteral("TIPO_SANGUE"));
        ui::DBRadioGroup sex(QStringLiteral("Sexo"));
        sex.addItem(QStringLiteral("Masculino"), 0);
        sex.addItem(QStringLiteral("Feminino"), 1);
        sex.setDataBinding(&ds, QStringLiteral("SEXO"));
        // The first patient has neither value stored, so nothing is selected at first.
        QCOMPARE(blood.currentIndex(), -1);
        QCOMPARE(sex.itemIndex(), -1);
        // From no item, two Downs end on index 1, "O-".
        QTest::keyClick(&blood, Qt::Key_Down);
        QTest::keyClick(&blood, Qt::Key_Down);
        QTest::mouseClick(sex.button(1), Qt::LeftButton);
        q->post();
        QCOMPARE(stored(QStringLiteral("tipo_sangue"), QStringLiteral("Ana")).toString(), QStringLiteral("O-"));
        QCOMPARE(stored(QStringLiteral("sexo"), QStringLiteral("Ana")).toInt(), 1);
        // The second patient has no sex stored, so moving there clears the radio group; moving
        // back shows the stored 1 again.
        q->next();
        QCOMPARE(sex.itemIndex(), -1);
        q->prior();
        QCOMPARE(sex.value().toInt(), 1);
        QCOMPARE(blood.currentText(), QStringLiteral("O-"));
    }

    void imageFromFileIntoBlob()
    {
        // A photograph-sized picture: well past one 32 KB segment.
        QImage img(300, 200, QImage::Format_RGB32);
        // Random 32-bit pixels barely compress: 300 × 200 pixels at three bytes each is 180,000
        // bytes of colour, so the PNG stays well above 64 KB.
        auto* rng = QRandomGenerator::global();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                img.setPixel(x, y, rng->generate());
        const QString path = TestDb::tempDir() + QStringLiteral("/foto.png");
        QVERIFY(img.save(path));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.size() > 64 * 1024);

        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBImage picture;
        picture.setDataBinding(&ds, QStringLiteral("FOTO_PACIENTE"));
        QVERIFY(picture.image().isNull());
        QVERIFY(picture.loadFromFile(path));
        q->post();
        // The column holds the file's bytes exactly, not a decoded and re-encoded picture.
        QCOMPARE(stored(QStringLiteral("foto_paciente"), QStringLiteral("Ana")).toByteArray(), bytes);
        q->close();
        // Reopening reads the picture back from the database; its size shows it was decoded from
        // the stored bytes.
        q->open();
        QCOMPARE(picture.image().size(), QSize(300, 200));

        const QString notPicture = TestDb::tempDir() + QStringLiteral("/nota.png");
        QFile t(notPicture);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("isto não é uma imagem");
        t.close();
        script->expect(BoxKind::Warning, QStringLiteral("O ficheiro '%1' não é uma imagem válida.").arg(notPicture));
        // A file that is not a picture warns, returns false, starts no edit and keeps the picture
        // shown.
        QVERIFY(!picture.loadFromFile(notPicture));
        QCOMPARE(q->state(), db::Query::Browse);
        QCOMPARE(picture.image().size(), QSize(300, 200));
    }

    // ------------------------------------------------------------ grid

    void gridShowsFieldKinds()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBGrid grid;
        grid.addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 120);
        grid.addColumn(QStringLiteral("DATA_NASCIMENTO"), QStringLiteral("Nascimento"));
        grid.addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"));
        grid.addCheckColumn(QStringLiteral("RECEBER_NEWSLETTER"), QStringLiteral("News"));
        // A column whose field the query lacks is shown with empty text instead of failing.
        grid.addColumn(QStringLiteral("NAO_EXISTE"), QStringLiteral("Nada"));
        // The fourth argument false hides the column; a printout leaves it out too.
        const int hidden = grid.addColumn(QStringLiteral("NUM_PACIENTE"), QStringLiteral("Nº"), 40, false);
        const int sex = grid.addColumn(QStringLiteral("SEXO"), QStringLiteral("Sexo"));
        // The display callback gets the value and the row; here it reads NOME at that row and
        // shows its first letter in place of SEXO.
        grid.setColumnDisplay(sex, [&](const QVariant&, int row) {
            return q->valueAt(row, q->field(QStringLiteral("NOME")).index()).toString().left(1);
        });
        grid.setDataSource(&ds);
        QVERIFY(grid.isColumnHidden(hidden));
        QCOMPARE(grid.columnWidth(0), 120);

        // The columns a printout shows, and each row's texts as the grid shows them.
        const QVector<int> shown = ui::GridPrint(&grid).columns;
        QStringList captions;
        for (int c : shown)
            captions << grid.model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(captions, (QStringList { "Nome", "Nascimento", "Valor", "News", "Nada", "Sexo" }));
        auto texts = [&](int row) {
            QStringList t;
            for (int c : shown)
                t << grid.displayText(row, c);
            return t;
        };
        QCOMPARE(grid.model()->rowCount(), 3);
        // The first patient's NULL newsletter shows as "0" in the check column's text.
        QCOMPARE(texts(0), (QStringList { "Ana", "04/03/1980", "12,50", "0", "", "A" }));
        QCOMPARE(texts(2), (QStringList { "Carla", "31/12/2001", "1000,00", "1", "", "C" }));
        // The model keeps the raw 1000.0; only the displayed text is formatted as 1000,00.
        QCOMPARE(grid.queryModel()->value(2, 2).toDouble(), 1000.0);
        const QModelIndex check = grid.model()->index(2, 3);
        QCOMPARE(check.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(grid.model()->index(1, 3).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Columns are read-only unless made editable.
        QVERIFY(!(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable));
    }

    void gridAndDatasetFollowEachOther()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBGrid grid;
        grid.addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
        grid.setDataSource(&ds);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // The grid's row is the dataset's recNo minus one.
        QCOMPARE(grid.currentIndex().row(), 0);

        q->last();
        QCOMPARE(grid.currentIndex().row(), 2);
        QVERIFY(grid.selectionModel()->isRowSelected(2, {}));

        // Clicking row 1 moves the dataset to recNo 2, and Up moves both back to recNo 1.
        const QRect r = grid.visualRect(grid.model()->index(1, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(q->recNo(), 2);
        QTest::keyClick(&grid, Qt::Key_Up);
        QCOMPARE(q->recNo(), 1);

        // Typing into an editor changes that row only: no reset of the whole grid.
        ui::DBEdit edit;
        edit.setDataBinding(&ds, QStringLiteral("NOME"));
        // Spies attached after the editor is bound, so only the typing and the cancel are counted.
        QSignalSpy resets(grid.model(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(grid.model(), &QAbstractItemModel::dataChanged);
        QTest::keyClicks(&edit, "Z");
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("AnaZ"));
        q->cancel();
        QCOMPARE(grid.model()->index(0, 0).data().toString(), QStringLiteral("Ana"));
        QCOMPARE(resets.count(), 0);
        QVERIFY(changes.count() > 0);

        // A rule that refuses the move keeps both on the dataset's row.
        q->events.beforeScroll = [](db::Query&) { throw db::Abort(); };
        const QRect r3 = grid.visualRect(grid.model()->index(2, 0));
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, r3.center());
        QCOMPARE(q->recNo(), 1);
        QTRY_COMPARE(grid.currentIndex().row(), 0);
        q->events.beforeScroll = nullptr;

        // Deleting through the dataset shrinks the grid.
        q->remove();
        QCOMPARE(grid.model()->rowCount(), 2);
        QCOMPARE(grid.currentIndex().row(), q->recNo() - 1);
    }

    void gridKeysAndDoubleClick()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBGrid grid;
        grid.addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
        grid.setDataSource(&ds);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // keyPressed carries the key code as its first argument.
        QSignalSpy keys(&grid, &ui::DBGrid::keyPressed);
        QSignalSpy dbl(&grid, qOverload<>(&ui::DBGrid::doubleClicked));
        QTest::keyClick(&grid, Qt::Key_Return);
        QTest::keyClick(&grid, Qt::Key_Delete);
        QCOMPARE(keys.count(), 2);
        QCOMPARE(keys[0][0].toInt(), int(Qt::Key_Return));
        QCOMPARE(keys[1][0].toInt(), int(Qt::Key_Delete));
        const QRect r = grid.visualRect(grid.model()->index(2, 0));
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(dbl.count(), 1);
        // The double-click also moves the dataset to that row, recNo 3.
        QCOMPARE(q->recNo(), 3);
        // Below the last of the three rows there is no cell, so no signal is emitted.
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, QPoint(200, 280)); // below the rows
        QCOMPARE(dbl.count(), 1);
        // A read-only grid does not start an edit from keys or double-clicks.
        QCOMPARE(q->state(), db::Query::Browse); // read-only grid
    }

    void gridIncrementalSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found");
        QTest::newRow("first letter") << "e"
                                      << "Elvas";
        // "ev": Elvas fails at the second letter, so the search goes on to Évora, matched without
        // its accent.
        QTest::newRow("accent-insensitive") << "ev"
                                            << "Évora";
        QTest::newRow("case-insensitive") << "FA"
                                          << "Faro";
        // "ex": the e finds Elvas, no name starts with "ex", so the x is ignored and Elvas stays
        // current.
        QTest::newRow("no match keeps the row, ignores the letter") << "ex"
                                                                    << "Elvas";
    }
    void gridIncrementalSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        for (const char* n : { "Aveiro", "Elvas", "Évora", "Faro" })
            conn->execute(QStringLiteral("insert into grupo (id, descricao) values (0, ?)"), { QString::fromUtf8(n) });
        db::Query q(conn.get());
        // Leaves out the seeded groups; order by id puts the four names in their insert order.
        q.sql().add(QStringLiteral("select * from grupo where descricao not like 'Grupo%' order by id"));
        q.open();
        db::DataSource ds(&q);
        ui::DBGrid grid;
        grid.addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"));
        grid.setIncrementalSearch(true);
        grid.setDataSource(&ds);
        QTest::keyClicks(&grid, typed);
        QCOMPARE(q.field(QStringLiteral("DESCRICAO")).asString(), found);
        QCOMPARE(grid.currentIndex().row(), q.recNo() - 1);
    }

    void gridEditableColumns()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBGrid grid;
        grid.addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
        const int c = grid.addCheckColumn(QStringLiteral("RECEBER_NEWSLETTER"), QStringLiteral("News"));
        const int v = grid.addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"));
        grid.setColumnEditable(c, true);
        grid.setColumnEditable(v, true);
        grid.setDataSource(&ds);
        QVERIFY(!(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(grid.model()->setData(grid.model()->index(1, c), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(q->recNo(), 2);
        QVERIFY(grid.model()->setData(grid.model()->index(1, v), QStringLiteral("3,5"), Qt::EditRole));
        script->expect(BoxKind::Warning, QStringLiteral("O valor de «Valor» ('três') não é um número válido."));
        QVERIFY(!grid.model()->setData(grid.model()->index(1, v), QStringLiteral("três"), Qt::EditRole));
        QCOMPARE(grid.model()->index(1, v).data().toString(), QStringLiteral("3,50"));
        q->post();
        QCOMPARE(stored(QStringLiteral("receber_newsletter"), QStringLiteral("Bruno")).toInt(), 1);
        QCOMPARE(stored(QStringLiteral("valor"), QStringLiteral("Bruno")).toDouble(), 3.5);
    }

    // 100,000 rows: moving, searching and re-reading one row stay quick.
    void gridWithManyRows()
    {
        db::Query q(conn.get());
        // Five copies of the ten digits cross-joined give 10^5 = 100,000 rows, num 0 to 99,999,
        // each with a name zero-padded to six digits.
        q.sql().add(QStringLiteral(
            "with d(n) as (select 0 from rdb$database union all select 1 from rdb$database union all "
            "select 2 from rdb$database union all select 3 from rdb$database union all select 4 from rdb$database "
            "union all select 5 from rdb$database union all select 6 from rdb$database union all "
            "select 7 from rdb$database union all select 8 from rdb$database union all select 9 from rdb$database) "
            "select a.n * 10000 + b.n * 1000 + c.n * 100 + e.n * 10 + f.n as num, "
            "'Nome ' || lpad(a.n * 10000 + b.n * 1000 + c.n * 100 + e.n * 10 + f.n, 6, '0') as nome "
            "from d a, d b, d c, d e, d f order by 1"));
        q.open();
        QCOMPARE(q.recordCount(), 100000);
        db::DataSource ds(&q);
        ui::DBGrid grid;
        grid.addColumn(QStringLiteral("NUM"), QStringLiteral("Nº"));
        grid.addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 200);
        grid.setIncrementalSearch(true);
        grid.resize(400, 300);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QElapsedTimer t;
        t.start();
        grid.setDataSource(&ds);
        // Two hundred jumps across the whole set: 7919 times i, modulo 100,000, plus one keeps
        // recNo between 1 and 100,000.
        for (int i = 0; i < 200; ++i)
            q.setRecNo(1 + (i * 7919) % 100000);
        q.last();
        QCOMPARE(grid.currentIndex().row(), 99999);
        grid.setCurrentIndex(grid.model()->index(99999, 1));
        // The search is case-blind and finds the first name in row order starting "Nome 009",
        // "Nome 009000": num 9000, recNo 9001.
        QTest::keyClicks(&grid, "nome 009");
        QCOMPARE(q.recNo(), 9001);
        // Every row's texts, as a printout measures them.
        for (int r = 0; r < grid.model()->rowCount(); ++r)
            for (int c = 0; c < grid.model()->columnCount(); ++c)
                grid.model()->index(r, c).data();
        QApplication::processEvents();
        qInfo("100000 rows: %lld ms", t.elapsed());
        // The limit covers attaching the data source, the moves, the search and reading every
        // cell.
        QVERIFY2(t.elapsed() < 5000, qPrintable(QStringLiteral("took %1 ms").arg(t.elapsed())));
    }

    // Groups count every row. When the rows not read yet cannot be read (here the 500th of 600
    // divides by the number of holidays), grouping says why and the grid stays ungrouped; read again
    // and grouped, it falls back to its rows ungrouped. Readable again, the counts are right.
    void groupingNeedsEveryRow()
    {
        db::Query q(conn.get());
        // Rows are read only as they are needed, so grouping has to read the rest of the 600
        // first.
        q.setFetchOnDemand(true);
        q.sql().add(QStringLiteral("with recursive r(n) as (select 1 from rdb$database union all "
                                   "select n + 1 from r where n < 600) "
                                   "select n, mod(n, 2) as par, iif(n = 500, 1 / (select count(*) from feriados), 0) "
                                   "as x from r"));
        q.open();
        db::DataSource ds(&q);
        ui::DBGrid grid;
        grid.setGroupByBox(true);
        grid.addColumn(QStringLiteral("N"), QStringLiteral("Nº"));
        const int par = grid.addColumn(QStringLiteral("PAR"), QStringLiteral("Par"));
        grid.setDataSource(&ds);
        const ui::GroupModel* groups = grid.groupModel();
        auto counts = [groups] {
            QStringList out;
            for (int g = 0; g < groups->groupCount(); ++g)
                out << groups->groupText(g);
            out.sort();
            return out;
        };
        const QString notGrouped = QStringLiteral("A grelha não foi agrupada porque não foi possível ler todos os "
                                                  "registos.");

        script->expect(BoxKind::Error, notGrouped);
        // Grouping tries to read every row, meets the division by zero, shows the error box with
        // the database's message as detail, and leaves the grid ungrouped with only the rows read
        // so far.
        grid.groupBy(par);
        QVERIFY(script->allAnswered());
        QVERIFY2(script->shown().first().detail.contains(QStringLiteral("divide by zero")),
            qPrintable(script->shown().first().detail));
        QCOMPARE(grid.groupColumns(), QVector<int> {});
        QCOMPARE(grid.model()->rowCount(), q.rowCount());

        // With one holiday the 500th row computes 1/1, so every row can be read and the groups
        // count 300 even and 300 odd numbers.
        conn->execute(QStringLiteral("insert into feriados (id, descricao) values (0, 'Um')"));
        grid.groupBy(par);
        QCOMPARE(counts(), (QStringList { "Par: 0 (300)", "Par: 1 (300)" }));

        // With no holidays again, reopening the query makes the grid try to group once more; it
        // fails the same way and falls back to its rows ungrouped.
        conn->execute(QStringLiteral("delete from feriados"));
        script->clear();
        script->expect(BoxKind::Error, notGrouped);
        q.close();
        q.open();
        QCoreApplication::processEvents(); // the box comes once the grid has its rows again
        QVERIFY(script->allAnswered());
        QCOMPARE(grid.groupColumns(), QVector<int> {});
        QCOMPARE(groups->groupCount(), 0);
        QCOMPARE(grid.model()->rowCount(), q.rowCount());
    }

    // ------------------------------------------------------------ record toolbar

    void toolbarDeleteAsks_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("No keeps the row") << false;
        QTest::newRow("Yes deletes it") << true;
    }
    void toolbarDeleteAsks()
    {
        QFETCH(bool, yes);
        auto q = patients();
        db::DataSource ds(q.get());
        ui::RecordToolbar bar(&ds);
        QSignalSpy after(&bar, &ui::RecordToolbar::afterDelete);
        // The third argument is the answer given to the question.
        script->expect(BoxKind::Question, QStringLiteral("Deseja eliminar este registo?"), yes);
        bar.button(ui::RecordToolbar::Delete)->click();
        QCOMPARE(conn->scalar(QStringLiteral("select count(*) from paciente where nome = 'Ana'")).toInt(), yes ? 0 : 1);
        // recordCount follows the delete, and afterDelete is emitted only when the row was
        // deleted.
        QCOMPARE(q->recordCount(), yes ? 2 : 3);
        QCOMPARE(after.count(), yes ? 1 : 0);
    }

    // Buttons are never disabled; in the wrong state they do nothing.
    void toolbarStateTests()
    {
        auto q = patients();
        db::DataSource ds(q.get());
        ui::RecordToolbar bar(&ds);
        ui::DBEdit edit;
        edit.setDataBinding(&ds, QStringLiteral("NOME"));
        // Walks every button from New to Last, so this needs those enum values to be contiguous.
        for (int b = ui::RecordToolbar::New; b <= ui::RecordToolbar::Last; ++b)
            QVERIFY(bar.button(ui::RecordToolbar::Button(b))->isEnabled());
        // In browse state Save and Cancel have nothing to do and return false.
        QVERIFY(!bar.doSave());
        QVERIFY(!bar.doCancel());
        QCOMPARE(q->state(), db::Query::Browse);

        QSignalSpy afterNew(&bar, &ui::RecordToolbar::afterNew);
        bar.button(ui::RecordToolbar::New)->click();
        QCOMPARE(q->state(), db::Query::Insert);
        QCOMPARE(afterNew.count(), 1);
        QVERIFY(!bar.doNew()); // already inserting
        QVERIFY(!bar.doEdit());
        QTest::keyClicks(&edit, "Duarte");
        bar.button(ui::RecordToolbar::Save)->click();
        QCOMPARE(q->state(), db::Query::Browse);
        QCOMPARE(conn->scalar(QStringLiteral("select count(*) from paciente where nome = 'Duarte'")).toInt(), 1);
        // The new row's key is assigned by the database and read back into the dataset after the
        // save.
        QVERIFY(q->field(QStringLiteral("NUM_PACIENTE")).asInteger() > 0);

        // A rule that refuses the save leaves the record in edit and emits nothing.
        QSignalSpy afterSave(&bar, &ui::RecordToolbar::afterSave);
        // Refuses a NULL name with a warning; the record must stay in edit and afterSave must not
        // be emitted.
        q->events.beforePost = [](db::Query& qq) {
            if (qq.field(QStringLiteral("NOME")).isNull()) {
                ui::Dialogs::warning(QStringLiteral("Nome é um campo obrigatório!!"));
                throw db::Abort();
            }
        };
        bar.button(ui::RecordToolbar::Edit)->click();
        QCOMPARE(q->state(), db::Query::Edit);
        // Emptying the editor writes NULL into NOME, which is what the rule refuses.
        selectAllAndType(&edit, QString());
        script->expect(BoxKind::Warning, QStringLiteral("Nome é um campo obrigatório!!"));
        bar.button(ui::RecordToolbar::Save)->click();
        QCOMPARE(q->state(), db::Query::Edit);
        QCOMPARE(afterSave.count(), 0);

        // Cancel asks when told to; No keeps editing.
        bar.setCancelQuestion(QStringLiteral("Deseja cancelar as alterações?"));
        // The answer No keeps the edit; Yes cancels it and puts the typed name back into the
        // editor.
        script->expect(BoxKind::Question, QStringLiteral("Deseja cancelar as alterações?"), false);
        bar.button(ui::RecordToolbar::Cancel)->click();
        QCOMPARE(q->state(), db::Query::Edit);
        script->expect(BoxKind::Question, QStringLiteral("Deseja cancelar as alterações?"), true);
        bar.button(ui::RecordToolbar::Cancel)->click();
        QCOMPARE(q->state(), db::Query::Browse);
        QCOMPARE(edit.text(), QStringLiteral("Duarte"));

        // Four rows now, the one just added being last.
        bar.button(ui::RecordToolbar::First)->click();
        QCOMPARE(q->recNo(), 1);
        bar.button(ui::RecordToolbar::Next)->click();
        QCOMPARE(q->recNo(), 2);
        bar.button(ui::RecordToolbar::Last)->click();
        QCOMPARE(q->recNo(), 4);
        bar.button(ui::RecordToolbar::Prior)->click();
        QCOMPARE(q->recNo(), 3);
    }

    void toolbarDeleteOnEmptySetDoesNothing()
    {
        db::Query q(conn.get());
        // The table is empty in the fresh copy, so the query has no row to delete.
        q.sql().add(QStringLiteral("select * from lesao"));
        q.open();
        db::DataSource ds(&q);
        ui::RecordToolbar bar(&ds);
        bar.button(ui::RecordToolbar::Delete)->click(); // no question, no error
        QVERIFY(script->shown().isEmpty());
    }

    // ------------------------------------------------------------ criteria grid, side bar, styles

    void verticalGridValues()
    {
        ui::VerticalGrid vg;
        vg.addCategory(QStringLiteral("Paciente"));
        const int name = vg.addTextRow(QStringLiteral("Nome"));
        const int born = vg.addDateRow(QStringLiteral("Nascimento"));
        const int sex
            = vg.addComboRow(QStringLiteral("Sexo"), { QStringLiteral("Masculino"), QStringLiteral("Feminino") });
        const int news = vg.addCheckRow(QStringLiteral("Newsletter"));
        const int value = vg.addNumberRow(QStringLiteral("Valor"), 2);
        // The category counts as a row: one category and five value rows make 6.
        QCOMPARE(vg.rowCount(), 6);
        QCOMPARE(vg.rowKind(0), ui::VerticalGrid::Category);
        for (int r : { name, born, sex, value })
            QVERIFY(vg.isEmpty(r));
        // An empty check row reads false, not null.
        QCOMPARE(vg.value(news), QVariant(false));

        QTest::keyClicks(vg.editor(name), "Ana");
        QTest::keyClicks(vg.editor(born), "04/03/1980");
        vg.setValue(sex, QStringLiteral("Feminino"));
        vg.setValue(news, true);
        QTest::keyClicks(vg.editor(value), "12,5");
        QCOMPARE(vg.value(name).toString(), QStringLiteral("Ana"));
        QCOMPARE(vg.value(born).toDate(), QDate(1980, 3, 4));
        QCOMPARE(vg.text(sex), QStringLiteral("Feminino"));
        QCOMPARE(vg.value(news).toBool(), true);
        QCOMPARE(vg.value(value).toDouble(), 12.5);
        // clear empties the values and keeps every row.
        vg.clear();
        for (int r : { name, born, sex, value })
            QVERIFY(vg.isEmpty(r));
        QCOMPARE(vg.value(news), QVariant(false));
        QCOMPARE(vg.rowCount(), 6);
    }

    void sideBarEmitsTags()
    {
        ui::SideBar bar;
        // The bar's width is set by setBarWidth, not by its tiles.
        bar.setBarWidth(126);
        QPixmap tile(106, 102);
        tile.fill(Qt::white);
        bar.addItem(tile, 1);
        bar.addItem(tile, 6);
        QCOMPARE(bar.width(), 126);
        QCOMPARE(bar.palette().color(QPalette::Window), QColor(Qt::black));
        QSignalSpy clicked(&bar, &ui::SideBar::itemClicked);
        bar.item(1)->click();
        QCOMPARE(clicked.count(), 1);
        // Each item carries the tag given to addItem: the second item's tag is 6.
        QCOMPARE(clicked[0][0].toInt(), 6);
        QCOMPARE(bar.selectedTag(), 6);
    }

    void stylesTable()
    {
        QCOMPARE(*ui::cxStyle(3).background, QColor(0xE0, 0x0B, 0x00));
        QCOMPARE(*ui::cxStyle(5).background, QColor(0x26, 0x26, 0x26));
        QCOMPARE(ui::cxStyle(1).font->family(), QStringLiteral("Verdana"));
        QVERIFY(ui::cxStyle(1).font->bold());
        QCOMPARE(ui::cxStyle(1).font->pointSize(), 9);
        // Style members are optional; a style may set no font or no text colour.
        QVERIFY(!ui::cxStyle(9).font.has_value());
        QVERIFY(!ui::cxStyle(19).text.has_value());
        const auto& sheet = ui::cxGridTableViewStyleSheet1();
        QCOMPARE(*sheet.header.background, QColor(0x50, 0x50, 0x50));

        auto q = patients();
        db::DataSource ds(q.get());
        ui::DBGrid grid;
        grid.addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"));
        grid.setDataSource(&ds);
        ui::applyGridStyleSheet(&grid, sheet);
        // Applying the sheet gives cells cxStyle(5)'s background and the selection highlight
        // cxStyle(3)'s.
        QCOMPARE(grid.model()->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0x26, 0x26, 0x26));
        QCOMPARE(grid.palette().color(QPalette::Active, QPalette::Highlight), QColor(0xE0, 0x0B, 0x00));
        QCOMPARE(grid.palette().color(QPalette::Base), QColor(0x78, 0x78, 0x78));
        // The callback returns a style for a cell, or nullptr to keep the sheet's; row 1 takes
        // cxStyle(17), whose background is colours::buttonFace.
        grid.setCellStyle([](int row, int) { return row == 1 ? &ui::cxStyle(17) : nullptr; });
        QCOMPARE(grid.model()->index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), ui::colours::buttonFace);
    }
};

// QTEST_MAIN creates the full application object these widget tests need, unlike the GUI-less main
// used elsewhere.
QTEST_MAIN(TestDataWidgets)
#include "tst_datawidgets.moc"
