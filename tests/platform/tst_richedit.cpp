// The data-bound rich editor, its tool bar and the rich-text grid cells, on a real database.
#include "DialogScript.h"
#include "TestDb.h"
#include "db/Query.h"
#include "richtext/Rtf.h"
#include "ui/DBGrid.h"
#include "ui/RichEdit.h"

#include <QComboBox>
#include <QHeaderView>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>

using namespace testing;

namespace
{

// Runs of the stored text as "[attrs]text", paragraphs joined by " | ".
QString runs(const QVariant& stored)
{
    const richtext::RichText r = richtext::read(stored.toString());
    QStringList out;
    for (const richtext::Paragraph& p : r.paragraphs) {
        // A NULL cell converts to an empty string before parsing. Only a centred paragraph gets a
        // prefix, "C:"; other alignments print nothing.
        QString d = p.alignment == Qt::AlignHCenter ? QStringLiteral("C:") : QString();
        for (const richtext::Run& run : p.runs) {
            QStringList a;
            if (run.style.bold)
                a << QStringLiteral("b");
            if (run.style.italic)
                a << QStringLiteral("i");
            if (run.style.underline)
                a << QStringLiteral("u");
            // Black and size 8 are left out, so a run with no formatting of its own prints as bare
            // text once the test has set every run to 8 points.
            if (run.style.colour.isValid() && run.style.colour != Qt::black)
                a << run.style.colour.name();
            // Only this one font name is printed. Fonts that come with the stored record, such as
            // Arial, never show, so the expected strings do not depend on them.
            if (run.style.font == QStringLiteral("Fonte Inexistente"))
                a << run.style.font;
            if (run.style.size != 8)
                a << QString::number(run.style.size);
            // Attributes print in a fixed order: b, i, u, colour, font, size. For example, a bold
            // run "direito" at size 8 gives "[b]direito", and an italic red 14-point run gives
            // "[i,#ff0000,14]" before its text.
            d += (a.isEmpty() ? QString() : QLatin1Char('[') + a.join(QLatin1Char(',')) + QLatin1Char(']')) + run.text;
        }
        out << d;
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

// Each slot gets a freshly copied database from init, with three known rows, a query, a data
// source, a bound editor and its tool bar. cleanup tears all of them down again.
class TestRichEdit : public QObject
{
    Q_OBJECT
    std::unique_ptr<db::Connection> conn;
    // Holds the message boxes a slot expects. cleanup fails the slot if any expected box was never
    // shown.
    std::unique_ptr<DialogScript> script;
    // Query over historico_paciente in id order. ds wraps it, and edit shows its
    // DESCRICAO_CONSULTA field.
    std::unique_ptr<db::Query> q;
    std::unique_ptr<db::DataSource> ds;
    std::unique_ptr<ui::DBRichEdit> edit;
    std::unique_ptr<ui::RichTextToolBar> bar;

    // Reads the column straight through the connection rather than through q, so it shows what
    // post actually wrote. row indexes ids.
    QVariant stored(int row)
    {
        return conn->scalar(
            QStringLiteral("select descricao_consulta from historico_paciente where id = ?"), { ids.value(row) });
    }
    // Ids of the three rows inserted by init, in ascending order: row 0 holds plain text, row 1
    // holds RTF, row 2 holds NULL.
    QList<int> ids;

    // Selects the characters [from, from + length) of the editor.
    void select(int from, int length)
    {
        // The anchor sits at from and the position at from + length, so the selection runs
        // forwards over exactly length characters.
        QTextCursor c(edit->document());
        c.setPosition(from);
        c.setPosition(from + length, QTextCursor::KeepAnchor);
        edit->setTextCursor(c);
    }

private Q_SLOTS:
    void init()
    {
        // A fresh copy for every slot keeps changes posted by one slot from reaching the next.
        conn = TestDb::connect(TestDb::freshCopy());
        script = std::make_unique<DialogScript>();
        const QString ins
            = QStringLiteral("insert into historico_paciente (id, num_paciente, descricao_consulta) values (0, 1, ?)");
        conn->execute(ins, { QStringLiteral("Dor lombar aguda") }); // older plain text
        conn->execute(
            ins, { QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Joelho \\b direito\\b0\\par}") });
        conn->execute(ins, { QVariant() });
        ids.clear();
        // Walks upwards three times, starting from 0, each step taking the smallest id above the
        // previous one. With ids 5, 6, 7 the queries find 5, then 6, then 7.
        for (int k = 0; k < 3; ++k)
            ids << conn->scalar(QStringLiteral("select min(id) from historico_paciente where id > ?"),
                           { ids.isEmpty() ? 0 : ids.last() })
                       .toInt();
        q = std::make_unique<db::Query>(conn.get());
        // Ordering by id makes record order match ids, so record row + 1 is the row read by
        // stored(row).
        q->sql().add(QStringLiteral("select * from historico_paciente order by id"));
        q->open();
        ds = std::make_unique<db::DataSource>(q.get());
        edit = std::make_unique<ui::DBRichEdit>();
        edit->setDataBinding(ds.get(), QStringLiteral("DESCRICAO_CONSULTA"));
        bar = std::make_unique<ui::RichTextToolBar>(edit.get(), true);
    }
    // The script is checked before anything is destroyed. Objects then go in reverse order of use:
    // bar works on edit, edit on ds, ds on q, and q on conn.
    void cleanup()
    {
        QVERIFY2(script->allAnswered(), "a box that was expected was not shown");
        bar.reset();
        edit.reset();
        ds.reset();
        q.reset();
        script.reset();
        conn.reset();
    }

    // Browsing: shown, read-only, and neither typing nor the tool bar starts an edit or changes it.
    void browsingShowsAndChangesNothing()
    {
        // The query opens on the first record, the older plain-text row, which is shown unchanged.
        QCOMPARE(edit->toPlainText(), QStringLiteral("Dor lombar aguda"));
        QVERIFY(edit->isReadOnly());
        // Every editing path is tried while the query is in Browse state. None of them may switch
        // it to Edit or alter the text.
        QTest::keyClicks(edit.get(), QStringLiteral("xyz"));
        select(0, 3);
        bar->bold->click();
        bar->fontSize->setValue(20);
        bar->colour->setCurrentIndex(5);
        // setCurrentIndex does not emit activated, which Qt only sends for a user's choice, so the
        // signal is emitted by hand to act like one.
        Q_EMIT bar->colour->activated(5);
        bar->alignCentre->click();
        bar->undo->click();
        QCOMPARE(q->state(), db::Query::Browse);
        QCOMPARE(edit->toPlainText(), QStringLiteral("Dor lombar aguda"));
        QVERIFY(!edit->document()->isModified());
        QVERIFY(bar->bold->isChecked()); // the button keeps its own down state
        // The next record is the RTF row, shown as its plain text. Loading it must leave no undo
        // history behind.
        q->next();
        QCOMPARE(edit->toPlainText(), QStringLiteral("Joelho direito"));
        QVERIFY(!edit->document()->isUndoAvailable());
    }

    // Each tool acts on the selection only and adds or removes its own attribute.
    void toolsFormatTheSelection_data()
    {
        // Row 1 holds "Joelho " plain and "direito" bold. Selecting the first 6 characters formats
        // only "Joelho". Bold therefore prints "[b]Joelho" + " " + "[b]direito", which reads as
        // "[b]Joelho [b]direito".
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("expected");
        QTest::newRow("bold") << "bold"
                              << "[b]Joelho [b]direito";
        QTest::newRow("italic") << "italic"
                                << "[i]Joelho [b]direito";
        QTest::newRow("underline") << "underline"
                                   << "[u]Joelho [b]direito";
        // Bold switched on and then off again must leave the italic from the first click in place.
        QTest::newRow("bold on and off keeps italic") << "italic,bold,bold"
                                                      << "[i]Joelho [b]direito";
        QTest::newRow("font kept though not installed") << "font"
                                                        << "[Fonte Inexistente]Joelho [b]direito";
        QTest::newRow("size") << "size"
                              << "[14]Joelho [b]direito";
        // A size of 0 must leave the runs exactly as setSelectionSize made them, so only the
        // stored bold shows.
        QTest::newRow("size 0 changes nothing") << "size0"
                                                << "Joelho [b]direito";
        QTest::newRow("named colour") << "red"
                                      << "[#ff0000]Joelho [b]direito";
        QTest::newRow("alignment of the paragraph") << "centre"
                                                    << "C:Joelho [b]direito";
    }
    void toolsFormatTheSelection()
    {
        QFETCH(QString, tool);
        QFETCH(QString, expected);
        q->next();
        q->edit();
        QVERIFY(!edit->isReadOnly());
        // 14 characters cover all of "Joelho direito", so every run gets the new size.
        select(0, 14);
        edit->setSelectionSize(8); // the record's 10 points made 8, the size the comparison omits
        select(0, 6);
        for (const QString& t : tool.split(QLatin1Char(','))) {
            if (t == QLatin1String("bold")) {
                bar->bold->click();
            } else if (t == QLatin1String("italic")) {
                bar->italic->click();
            } else if (t == QLatin1String("underline")) {
                bar->underline->click();
            } else if (t == QLatin1String("font")) {
                // Acts like a typed name being confirmed. The text, the modified flag and the
                // editingFinished signal are each set by hand.
                bar->fontName->setEditText(QStringLiteral("Fonte Inexistente"));
                bar->fontName->lineEdit()->setModified(true);
                Q_EMIT bar->fontName->lineEdit()->editingFinished();
            } else if (t == QLatin1String("size")) {
                bar->fontSize->setValue(14);
            } else if (t == QLatin1String("size0")) {
                bar->fontSize->setValue(0);
            } else if (t == QLatin1String("red")) {
                const int red = bar->colour->findText(QStringLiteral("Red"));
                bar->colour->setCurrentIndex(red);
                Q_EMIT bar->colour->activated(red);
                QCOMPARE(bar->colourValue(), 255);
            } else if (t == QLatin1String("centre")) {
                bar->alignCentre->click();
            }
        }
        // post writes the field. stored(1) then reads what reached the database, not the editor's
        // view of it.
        q->post();
        QCOMPARE(runs(stored(1)), expected);
        // Only formatting changed, so the visible text must be the same after posting.
        QCOMPARE(edit->toPlainText(), QStringLiteral("Joelho direito"));
    }

    // A style chosen at the insertion point applies to what is typed next.
    void styleAtInsertionPointAppliesToTyping()
    {
        // Row 0 is the plain-text row. With the cursor at its end and nothing selected, italic
        // sets the style at the insertion point.
        q->edit();
        QTextCursor c(edit->document());
        c.movePosition(QTextCursor::End);
        edit->setTextCursor(c);
        bar->italic->click();
        QTest::keyClicks(edit.get(), QStringLiteral(" forte"));
        q->post();
        // The earlier text stays bare. Only the typed " forte" carries [i].
        QCOMPARE(runs(stored(0)), QStringLiteral("Dor lombar aguda[i] forte"));
    }

    // Only a change by the user writes; an emptied text is NULL; Cancel shows the stored text.
    void writesOnlyWhatTheUserChanged_data()
    {
        // An invalid expected value means the stored value must stay as it was. An empty string
        // means NULL must be written.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QVariant>("expected"); // invalid: the stored value stays as it was
        QTest::newRow("no change keeps older plain text") << 0 << "none" << QVariant();
        QTest::newRow("no change keeps foreign RTF") << 1 << "none" << QVariant();
        QTest::newRow("emptied is NULL") << 1 << "empty" << QVariant(QString());
        QTest::newRow("typed then undone writes nothing") << 0 << "undo" << QVariant();
    }
    void writesOnlyWhatTheUserChanged()
    {
        QFETCH(int, row);
        QFETCH(QString, action);
        QFETCH(QVariant, expected);
        const QVariant before = stored(row);
        // Record numbers here are row + 1, so row 0 is the first record.
        q->setRecNo(row + 1);
        q->edit();
        if (action == QLatin1String("empty")) {
            edit->selectAll();
            QTest::keyClick(edit.get(), Qt::Key_Delete);
        } else if (action == QLatin1String("undo")) {
            QTest::keyClicks(edit.get(), QStringLiteral("ab"));
            // One undo click for each typed character. After both, the text must match the stored
            // text again.
            bar->undo->click();
            bar->undo->click();
            QCOMPARE(edit->toPlainText(), QStringLiteral("Dor lombar aguda"));
        }
        // updateRecord moves the editor's content into the field before modified() is checked.
        // Only the emptied case may count as a change.
        q->updateRecord();
        QCOMPARE(q->modified(), expected.isValid());
        q->post();
        if (expected.isValid())
            QVERIFY(stored(row).isNull());
        else
            QCOMPARE(stored(row), before);
    }

    void cancelShowsTheStoredTextAgain()
    {
        q->edit();
        QTest::keyClicks(edit.get(), QStringLiteral("nova "));
        QVERIFY(edit->toPlainText().startsWith(QStringLiteral("nova ")));
        // Cancel must reload the stored text, make the editor read-only again and leave no undo
        // history.
        q->cancel();
        QCOMPARE(edit->toPlainText(), QStringLiteral("Dor lombar aguda"));
        QVERIFY(edit->isReadOnly());
        QVERIFY(!edit->document()->isUndoAvailable());
    }

    // A new record starts empty, a record with Portuguese text and the euro sign saves as ASCII RTF.
    void newRecordSavesAsciiRtf()
    {
        // append starts a new record, which the editor must show empty.
        q->append();
        QVERIFY(edit->toPlainText().isEmpty());
        // Each character is sent as key-event text with Qt::Key_unknown, so letters with no key
        // code, such as ç, ã and €, still reach the editor as typed text.
        for (QChar ch : QStringLiteral("Ação 40€"))
            QTest::sendKeyEvent(QTest::Click, edit.get(), Qt::Key_unknown, QString(ch), Qt::NoModifier);
        q->field(QStringLiteral("NUM_PACIENTE")).setValue(1);
        q->post();
        // The appended row is the one with the highest id.
        const QString v = conn->scalar(QStringLiteral("select descricao_consulta from historico_paciente where id = "
                                                      "(select max(id) from historico_paciente)"))
                              .toString();
        QVERIFY(richtext::isRtf(v));
        // Every character below 128 shows that all non-ASCII letters and the euro sign were
        // written as escapes.
        for (QChar c : v)
            QVERIFY(c.unicode() < 128);
        // Reading the stored RTF back must give exactly the typed characters.
        QCOMPARE(richtext::plainText(v), QStringLiteral("Ação 40€"));
    }

    void tooLongIsRefusedAndStaysInEdit()
    {
        q->edit();
        edit->selectAll();
        QTextCursor c = edit->textCursor();
        // Each character escaped: plainly beyond the column's 7500 characters once written.
        c.insertText(QString(3000, QChar(0x00E7)));
        // The expected message carries the length of writeRtf for the editor's document, so it
        // matches only if post measures the same output. If each ç is written as \'e7, 3000 of
        // them alone take 12000 characters.
        script->expect(ui::BoxKind::Warning,
            QStringLiteral("O texto formatado é demasiado longo para ser guardado (%1 caracteres; o máximo é 7500). "
                           "Encurte o texto ou retire formatação.")
                .arg(richtext::writeRtf(*edit->document()).size()));
        // The refusal throws db::Abort, leaves the query in Edit so the text can be shortened, and
        // leaves the database row untouched.
        QVERIFY_THROWS_EXCEPTION(db::Abort, q->post());
        QCOMPARE(q->state(), db::Query::Edit);
        QCOMPARE(stored(0), QVariant(QStringLiteral("Dor lombar aguda")));
    }

    // Rich cells draw the stored text and rows grow with it.
    void gridRowsAreAsTallAsTheirText()
    {
        // Row 2, NULL until now, gets four paragraphs.
        conn->execute(QStringLiteral("update historico_paciente set descricao_consulta = ? where id = ?"),
            { QStringLiteral("{\\rtf1 um\\par dois\\par tr\\'eas\\par quatro\\par}"), ids[2] });
        // Closing and reopening makes the query see the update made through the connection.
        q->close();
        q->open();
        ui::DBGrid grid;
        grid.addColumn(QStringLiteral("ID"), QStringLiteral("Nº"), 40);
        const int col = grid.addColumn(QStringLiteral("DESCRICAO_CONSULTA"), QStringLiteral("Histórico"), 300);
        // The display function gives the cell its plain text, with \par as a line break.
        // showRichText is set up separately to draw the formatted text.
        grid.setColumnDisplay(col, [](const QVariant& v, int) { return richtext::plainText(v.toString()); });
        ui::showRichText(&grid, col);
        grid.setDataSource(ds.get());
        grid.resize(400, 400);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // Row 0 holds one line of plain text. Row 2 holds four lines. If one line is 20 px tall,
        // the four-line row must exceed 50 px; the 10 px allowance absorbs padding.
        const int one = grid.rowHeight(0), four = grid.rowHeight(2);
        QVERIFY2(four > 3 * one - 10, qPrintable(QStringLiteral("%1 vs %2").arg(one).arg(four)));
        QCOMPARE(grid.displayText(2, col), QStringLiteral("um\ndois\ntrês\nquatro"));
        // Rendering onto a white image means any dark pixel found was drawn by the grid.
        QImage shot(grid.viewport()->size(), QImage::Format_ARGB32);
        shot.fill(Qt::white);
        grid.viewport()->render(&shot);
        // Something was drawn in the rich cell of the last row.
        const QRect cell = grid.visualRect(grid.model()->index(2, col));
        bool ink = false;
        // The scan stops before the right and bottom edges of the cell and ends at the first pixel
        // darker than mid grey.
        for (int y = cell.top(); y < cell.bottom() && !ink; ++y)
            for (int x = cell.left(); x < cell.right() && !ink; ++x)
                ink = qGray(shot.pixel(x, y)) < 128;
        QVERIFY(ink);
    }
};

// QTEST_MAIN builds the application and runs each private slot, with init before it and cleanup
// after it.
QTEST_MAIN(TestRichEdit)
#include "tst_richedit.moc"
