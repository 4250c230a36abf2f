// The colour combo box, the spin edit and the button edit bound to a real table, driven as a user
// drives them: what reaches the database, what is refused, and what the dataset shows back.
#include "DialogScript.h"
#include "TestDb.h"
#include "db/Query.h"
#include "ui/Guard.h"
#include "ui/ValueEditors.h"

#include <QAbstractItemView>
#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace testing;
using ui::BoxKind;

// Each test starts from its own database copy holding one newsletter row, bound through a query
// and a data source, and checks what the controls post back to that row.
class TestValueEditors : public QObject
{
    Q_OBJECT
    std::unique_ptr<db::Connection> conn;
    // Holds the boxes a test expects, each with the answer to give; cleanup fails the test when
    // one of them was never shown.
    std::unique_ptr<DialogScript> script;
    std::unique_ptr<db::Query> q;
    std::unique_ptr<db::DataSource> ds;

    // The table holds only the row inserted in init, so the scalar is that row's value of the
    // column.
    QVariant stored(const QString& column)
    {
        return conn->scalar(QStringLiteral("select %1 from newsletter").arg(column));
    }
    // QVERIFY returns from this helper only, so a refused post is recorded as a failure while the
    // calling test goes on to its next line.
    void post()
    {
        QVERIFY(ui::guarded([&] { q->post(); }));
    }

private Q_SLOTS:
    void init()
    {
        // A fresh copy for each test keeps the writes of one test away from the next.
        conn = TestDb::connect(TestDb::freshCopy());
        // The background colour goes in as a number and the letter colour as decimal text, the two
        // stored forms the colour tests read and write back.
        conn->execute(QStringLiteral("insert into newsletter (id, assunto, cor_fundo, cor_letra, tamanho_letra) "
                                     "values (0, 'Primavera', 255, '8388608', 12)"));
        script = std::make_unique<DialogScript>();
        q = std::make_unique<db::Query>(conn.get());
        q->sql().add(QStringLiteral("select * from newsletter"));
        q->open();
        ds = std::make_unique<db::DataSource>(q.get());
        // With automatic edit off, a control changed while the query browses is refused, so every
        // test that writes calls q->edit() first.
        ds->autoEdit = false;
    }
    void cleanup()
    {
        // Checked before teardown, while the script still knows which answers were left over.
        QVERIFY2(script->allAnswered(), "a box that was expected was not shown");
        // The data source was built on the query and the query on the connection, so they are
        // released in the reverse order of their creation.
        ds.reset();
        q.reset();
        script.reset();
        conn.reset();
    }

    // ------------------------------------------------------------ colour combo box

    void colourShowsStoredNumber_data()
    {
        // Stored numbers keep red in the low byte: 0x336699 splits into red 0x99, green 0x66 and
        // blue 0x33, shown as #996633, and 8388608 is 0x800000, blue 0x80 alone, which is navy.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("colour");
        QTest::newRow("red in the low byte") << QVariant(255) << "Red"
                                             << "#ff0000";
        QTest::newRow("navy as decimal text") << QVariant(QStringLiteral("8388608")) << "Navy"
                                              << "#000080";
        QTest::newRow("black") << QVariant(0) << "Black"
                               << "#000000";
        QTest::newRow("custom colour") << QVariant(0x336699) << "#996633"
                                       << "#996633";
        // No value shows no text and an invalid colour, compared below as an empty name.
        QTest::newRow("empty") << QVariant() << ""
                               << "";
    }
    void colourShowsStoredNumber()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QFETCH(QString, colour);
        ui::DBColorComboBox box;
        box.setValue(value);
        QCOMPARE(box.currentText(), shown);
        QCOMPARE(box.colour().isValid() ? box.colour().name() : QString(), colour);
        // The dialog's item stays last, whatever is shown.
        QCOMPARE(box.itemText(box.count() - 1), ui::DBColorComboBox::customItemText());
    }

    void colourWritesNumberOrTextByColumn()
    {
        ui::DBColorComboBox fundo, letra;
        fundo.setDataBinding(ds.get(), QStringLiteral("COR_FUNDO"));
        letra.setDataBinding(ds.get(), QStringLiteral("COR_LETRA"));
        QCOMPARE(fundo.currentText(), QStringLiteral("Red"));
        QCOMPARE(letra.currentText(), QStringLiteral("Navy"));

        // Browsing without automatic edit: a choice is refused and the stored colour stays.
        Q_EMIT fundo.activated(fundo.findText(QStringLiteral("Lime")));
        // The refused choice leaves the query browsing and the box back on the stored colour.
        QCOMPARE(q->state(), db::Query::Browse);
        QCOMPARE(fundo.currentText(), QStringLiteral("Red"));

        q->edit();
        Q_EMIT fundo.activated(fundo.findText(QStringLiteral("Lime")));
        // The last item opens the colour dialog; the script accepts it with #123456.
        script->expect(BoxKind::Colour, QString(), true, QStringLiteral("#123456"));
        Q_EMIT letra.activated(letra.count() - 1);
        QCOMPARE(letra.currentText(), QStringLiteral("#123456"));
        post();
        // Lime is 0x00FF00 either way round; #123456 becomes 0x563412 with red in the low byte,
        // and the letter column gets it back as decimal text, as it held it.
        QCOMPARE(stored(QStringLiteral("COR_FUNDO")).toInt(), 0x00FF00);
        QCOMPARE(stored(QStringLiteral("COR_LETRA")).toString(), QString::number(0x563412));

        // A cancelled dialog keeps the colour; Delete empties it.
        q->edit();
        // Answered with a cancel, so the box stays on Lime, the colour chosen before.
        script->expect(BoxKind::Colour, QString(), false);
        Q_EMIT fundo.activated(fundo.count() - 1);
        QCOMPARE(fundo.currentText(), QStringLiteral("Lime"));
        fundo.setFocus();
        // Delete leaves no item chosen, and the post stores NULL.
        QTest::keyClick(&fundo, Qt::Key_Delete);
        QCOMPARE(fundo.currentIndex(), -1);
        post();
        QVERIFY(stored(QStringLiteral("COR_FUNDO")).isNull());
    }

    // ------------------------------------------------------------ spin edit

    void spinSteps()
    {
        ui::DBSpinEdit spin;
        spin.setRange(0, 13);
        spin.setDataBinding(ds.get(), QStringLiteral("TAMANHO_LETRA"));
        QCOMPARE(spin.text(), QStringLiteral("12"));
        // While browsing, the step is refused and the value stays 12.
        spin.stepBy(1); // browsing: nothing happens
        QCOMPARE(spin.value().toInt(), 12);
        QCOMPARE(q->state(), db::Query::Browse);

        q->edit();
        QSignalSpy edited(&spin, &ui::DBSpinEdit::valueEdited);
        // From 12, five steps clamp at the range's top of 13, and valueEdited is emitted once, not
        // once per step.
        spin.stepBy(5); // stops at the top of the range
        QCOMPARE(spin.value().toInt(), 13);
        QCOMPARE(edited.count(), 1);
        post();
        QCOMPARE(stored(QStringLiteral("TAMANHO_LETRA")).toInt(), 13);
    }

    void spinTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("expected");
        QTest::addColumn<QString>("warning");
        QTest::newRow("number") << "9" << QVariant(9) << "";
        QTest::newRow("empty is NULL") << "" << QVariant() << "";
        // Text that is not a whole number is refused on the save with this warning, and the row
        // keeps its 12.
        QTest::newRow("not a number") << "dez" << QVariant(12)
                                      << "O valor de «TAMANHO_LETRA» ('dez') não é um número válido.";
        QTest::newRow("decimal") << "9,5" << QVariant(12)
                                 << "O valor de «TAMANHO_LETRA» ('9,5') não é um número válido.";
    }
    void spinTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, expected);
        QFETCH(QString, warning);
        ui::DBSpinEdit spin;
        spin.setDataBinding(ds.get(), QStringLiteral("TAMANHO_LETRA"));
        q->edit();
        auto* line = spin.findChild<QLineEdit*>();
        // Selecting first makes the typing replace the shown 12; Backspace on the selection
        // empties the field, which is saved as NULL.
        line->selectAll();
        if (typed.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
        else
            QTest::keyClicks(line, typed);
        // The warning box comes up during the post, so it must be expected before it.
        if (!warning.isEmpty())
            script->expect(BoxKind::Warning, warning);
        // The save hands over what was typed; a refused text stops the save and keeps the edit,
        // with the text as typed.
        const bool saved = ui::guarded([&] { q->post(); });
        QCOMPARE(saved, warning.isEmpty());
        if (!saved) {
            QCOMPARE(q->state(), db::Query::Edit);
            QCOMPARE(spin.text(), typed);
            // Cancelling the edit shows the row's stored 12 again.
            q->cancel();
            QCOMPARE(spin.text(), QStringLiteral("12"));
        }
        const QVariant v = stored(QStringLiteral("TAMANHO_LETRA"));
        // Checking null first tells an emptied field apart from a stored 0.
        QCOMPARE(v.isNull(), expected.isNull());
        QCOMPARE(v.toInt(), expected.toInt());
    }

    // ------------------------------------------------------------ button edit

    void buttonEditSignalsAndEdits()
    {
        ui::DBButtonEdit edit;
        edit.setDataBinding(ds.get(), QStringLiteral("FICHEIRO_ANEXO"));
        QSignalSpy clicked(&edit, &ui::DBButtonEdit::buttonClicked);
        // Triggering the button's action emits buttonClicked but leaves the query browsing.
        edit.button()->trigger();
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(q->state(), db::Query::Browse); // the button itself changes nothing
        q->edit();
        edit.setFocus();
        QTest::keyClicks(&edit, "/tmp/a.pdf");
        post();
        QCOMPARE(stored(QStringLiteral("FICHEIRO_ANEXO")).toString(), QStringLiteral("/tmp/a.pdf"));
    }
};

QTEST_MAIN(TestValueEditors)
#include "tst_valueeditors.moc"
