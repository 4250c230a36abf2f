// The scheduler widget over a real bookings table: storage mapping, resource columns, hit testing,
// mouse selection, the keys, cell colours, views, and following the dataset.
#include "DialogScript.h"
#include "FocusMark.h"
#include "TestDb.h"
#include "db/Query.h"
#include "scheduler/DateNavigator.h"
#include "scheduler/Scheduler.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace testing;
using sched::HitInfo;
using sched::Scheduler;
using sched::ViewType;

namespace
{
// 12 May 2025 is a Monday, so it is the first day of its week view and kMonday.addDays(6) is that
// week's Sunday.
const QDate kMonday(2025, 5, 12);

// Builds a local date-time with zero seconds, the form the cell and event bounds are compared in.
QDateTime at(const QDate& d, int h, int m = 0)
{
    return QDateTime(d, QTime(h, m));
}
} // namespace

class TestScheduler : public QObject
{
    Q_OBJECT
    std::unique_ptr<db::Connection> conn;
    // openScheduler builds these in order, each over the one before: the query over the
    // connection, the data source over the query, and the scheduler's storage over the data
    // source. cleanup releases them in reverse.
    std::unique_ptr<db::Query> q;
    std::unique_ptr<db::DataSource> ds;
    std::unique_ptr<Scheduler> w;

    // Inserts a booking through the connection, not through q, and returns the id the database
    // gives back. An invalid start and an empty text are stored as null, and num_paciente is
    // always 7, which storageMapsBookingRows reads back as parentId.
    int book(const QDateTime& start, const QDateTime& finish, const QString& title, const QVariant& resource,
        const QVariant& colour = QVariant(), const QString& text = QString())
    {
        return conn
            ->scalar(
                QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, titulo, texto, resource_id, "
                               "cor, num_paciente) values (0, ?, ?, ?, ?, ?, ?, 7) returning id"),
                { start.isValid() ? QVariant(start) : QVariant(), finish, title,
                    text.isEmpty() ? QVariant() : QVariant(text), resource, colour })
            .toInt();
    }

    // A shown scheduler over "select * from agenda": resources A, B, C, Monday 12 May 2025, 30 minutes.
    void openScheduler(int perPage = 0)
    {
        q = std::make_unique<db::Query>(conn.get());
        q->sql().add(QStringLiteral("select * from agenda"));
        q->open();
        ds = std::make_unique<db::DataSource>(q.get());
        w = std::make_unique<Scheduler>();
        w->addResource(QStringLiteral("A"), QStringLiteral("Ana"));
        w->addResource(QStringLiteral("B"), QStringLiteral("Bruno"));
        w->addResource(QStringLiteral("C"), QStringLiteral("Carla"));
        // perPage 0 shows all three columns; a positive value pages them, as resourceColumns does
        // with 2.
        w->setResourcesPerPage(perPage);
        w->setTimeScale(30);
        w->goToDate(kMonday);
        w->storage()->setDataSource(ds.get());
        w->resize(1000, 760);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Called once the window is exposed, so the day view's top row is 08:00 when the tests
        // start.
        w->scrollToTime(QTime(8, 0));
    }

    // Looks an event up by its stored id and returns null when none has it.
    const sched::Event* event(int id) const { return w->storage()->findEvent(id); }

private Q_SLOTS:
    // Each test opens a fresh copy of the database, so bookings from one test never reach another.
    void init() { conn = TestDb::connect(TestDb::freshCopy()); }
    void cleanup()
    {
        w.reset();
        ds.reset();
        q.reset();
        conn.reset();
    }

    void colourDecoding_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QColor>("expected");
        // Stored colours are 24-bit integers with red in the low byte. 255 is pure red and
        // 0xFF0000 pure blue; 0x123456 gives red 0x56, green 0x34 and blue 0x12.
        QTest::newRow("red is the low byte") << QVariant(255) << QColor(255, 0, 0);
        QTest::newRow("green middle") << QVariant(0x00FF00) << QColor(0, 255, 0);
        QTest::newRow("blue high") << QVariant(0xFF0000) << QColor(0, 0, 255);
        QTest::newRow("mixed") << QVariant(0x123456) << QColor(0x56, 0x34, 0x12);
        // Text is read as a decimal number after trimming. 8421631 is 0x8080FF, so red is 0xFF and
        // green and blue are 0x80.
        QTest::newRow("decimal text") << QVariant(QStringLiteral(" 8421631 ")) << QColor(0xFF, 0x80, 0x80);
        QTest::newRow("black") << QVariant(0) << QColor(0, 0, 0);
        // Null, non-numeric and empty text all give an invalid colour, which stands for no colour.
        QTest::newRow("null") << QVariant() << QColor();
        QTest::newRow("not a number") << QVariant(QStringLiteral("vermelho")) << QColor();
        QTest::newRow("empty text") << QVariant(QString()) << QColor();
        // Negative values, and any value from 0x1000000 up, fall outside the 24 bits and also give
        // no colour.
        QTest::newRow("system colour (negative)") << QVariant(-16777201) << QColor();
        QTest::newRow("above 24 bits") << QVariant(qint64(0x1000000)) << QColor();
    }
    void colourDecoding()
    {
        QFETCH(QVariant, stored);
        QFETCH(QColor, expected);
        QCOMPARE(sched::colourFromValue(stored), expected);
        // For each valid colour, colourToInt and colourFromInt must round-trip.
        if (expected.isValid())
            QCOMPARE(sched::colourFromInt(sched::colourToInt(expected)), expected);
    }

    // Every mapped column reaches the event; COR is decoded with red in the low byte.
    void storageMapsBookingRows()
    {
        // 0x3366CC, read with red in the low byte, is red 0xCC, green 0x66 and blue 0x33.
        const int id = book(at(kMonday, 10), at(kMonday, 11, 30), QStringLiteral("Consulta João"), QStringLiteral("B"),
            0x3366CC, QStringLiteral("trazer exames"));
        const int noColour = book(at(kMonday, 14), at(kMonday, 15), QStringLiteral("Sem cor"), QVariant());
        // A row with a null start is not counted, so only two of the three rows become events.
        book(QDateTime(), at(kMonday, 9), QStringLiteral("Sem início"), QStringLiteral("A")); // not an event
        openScheduler();
        QCOMPARE(w->storage()->eventCount(), 2);
        const sched::Event* e = event(id);
        QVERIFY(e);
        QCOMPARE(e->start, at(kMonday, 10));
        QCOMPARE(e->finish, at(kMonday, 11, 30));
        QCOMPARE(e->caption, QStringLiteral("Consulta João"));
        QCOMPARE(e->text, QStringLiteral("trazer exames"));
        QCOMPARE(e->resourceId, QStringLiteral("B"));
        QCOMPARE(e->colour, QColor(0xCC, 0x66, 0x33));
        // The parent id comes from num_paciente, which book() always sets to 7.
        QCOMPARE(e->parentId.toInt(), 7);
        // Each event keeps its row in the query, and the ID at that row must be the booking's id.
        QCOMPARE(q->valueAt(e->row, q->field("ID").index()).toInt(), id);
        QVERIFY(event(noColour));
        QVERIFY(!event(noColour)->colour.isValid());
        // A null resource_id gives an empty resource id, the case resourceColumns shows in every
        // column.
        QVERIFY(event(noColour)->resourceId.isEmpty());

        // The mapping is by field name: another column for the caption.
        sched::FieldNames names;
        // Only the caption's field is changed and the colour's is cleared. The events are rebuilt
        // at once, with RESOURCE_ID's value as the caption and no colour.
        names.caption = QStringLiteral("RESOURCE_ID");
        names.colour = QString();
        w->storage()->setFieldNames(names);
        QCOMPARE(event(id)->caption, QStringLiteral("B"));
        QVERIFY(!event(id)->colour.isValid());
    }

    // Each booking lands in its professional's column; one without a professional in all of them;
    // one of a professional who is not a column in none. Paging moves the columns.
    void resourceColumns()
    {
        const int a = book(at(kMonday, 9), at(kMonday, 10), QStringLiteral("a"), QStringLiteral("A"));
        const int c = book(at(kMonday, 9), at(kMonday, 10), QStringLiteral("c"), QStringLiteral("C"));
        const int none = book(at(kMonday, 12), at(kMonday, 13), QStringLiteral("geral"), QVariant());
        const int other = book(at(kMonday, 9), at(kMonday, 10), QStringLiteral("x"), QStringLiteral("Xavier"));
        // Two columns per page: A and B show, and C is on the next page.
        openScheduler(2);
        QCOMPARE(w->visibleResourceIds(), (QStringList { "A", "B" }));
        const QRect colA = w->cellRect(at(kMonday, 9), QStringLiteral("A"));
        const QRect colB = w->cellRect(at(kMonday, 9), QStringLiteral("B"));
        QVERIFY(!colA.isEmpty() && !colB.isEmpty());
        // Columns run left to right in the order the resources were added.
        QVERIFY(colA.right() < colB.left());
        const QRect ra = w->eventRect(a);
        QVERIFY(ra.left() >= colA.left() && ra.right() <= colA.right());
        // The event's top may sit one pixel above its cell.
        QVERIFY(ra.top() >= colA.top() - 1 && ra.top() <= colA.bottom());
        QVERIFY(w->eventRect(c).isEmpty()); // C is on the next page
        // The other booking's resource is not a column, so it has no place on any page.
        QVERIFY(w->eventRect(other).isEmpty());
        // The booking with no resource shows at 12:00 in A and in B alike.
        QCOMPARE(w->eventAt(w->cellRect(at(kMonday, 12), "A").center()), QVariant(none));
        QCOMPARE(w->eventAt(w->cellRect(at(kMonday, 12), "B").center()), QVariant(none));

        QSignalSpy page(w.get(), &Scheduler::resourcePageChanged);
        // With three resources and two per page, the last full page starts at index 1. So 5 is
        // clamped to 1, and the page signal fires once.
        w->setFirstVisibleResource(5); // clamped to the last full page
        QCOMPARE(w->firstVisibleResource(), 1);
        QCOMPARE(page.count(), 1);
        QCOMPARE(w->visibleResourceIds(), (QStringList { "B", "C" }));
        QVERIFY(w->eventRect(a).isEmpty());
        const QRect rc = w->eventRect(c);
        const QRect colC = w->cellRect(at(kMonday, 9), QStringLiteral("C"));
        QVERIFY(rc.left() >= colC.left() && rc.right() <= colC.right());

        // With this off, a booking with no resource is hidden from every column.
        w->setShowEventsWithoutResource(false);
        QVERIFY(w->eventAt(w->cellRect(at(kMonday, 12), "B").center()).isNull());

        // Without resources: one column with every booking.
        w->clearResources();
        // With no columns left, even the booking whose resource was never a column gets a place.
        QVERIFY(!w->eventRect(other).isEmpty());
        QVERIFY(!w->eventRect(a).isEmpty());
    }

    // A professional's name in its column header: whole where it fits, otherwise its beginning
    // with "…" at its end, never clipped at both ends.
    void longNameInTheColumnHeader_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("whole");
        // At 1400 px each of the two columns fits the whole name in bold; the narrower widths
        // force it to be cut.
        QTest::newRow("room") << 1400 << true;
        for (int width : { 640, 540, 470 })
            QTest::newRow(qPrintable(QStringLiteral("%1 px").arg(width))) << width << false;
    }
    void longNameInTheColumnHeader()
    {
        QFETCH(int, width);
        QFETCH(bool, whole);
        const QString name = QStringLiteral("Dra. Margarida Albuquerque Vasconcelos");
        w = std::make_unique<Scheduler>();
        w->addResource(QStringLiteral("L"), name);
        w->addResource(QStringLiteral("B"), QStringLiteral("Bruno"));
        w->goToDate(kMonday);
        w->resize(width, 500);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        const QRect cell = w->cellRect(at(kMonday, 9), QStringLiteral("L"));
        // Scans down the cell's centre column until the hit test reports the resource header, then
        // on to its last row, to find the header's height.
        int top = 0;
        while (top < cell.top() && w->hitTest(QPoint(cell.center().x(), top)).kind != HitInfo::ResourceHeader)
            ++top;
        int bottom = top;
        while (bottom < cell.top() && w->hitTest(QPoint(cell.center().x(), bottom + 1)).kind == HitInfo::ResourceHeader)
            ++bottom;
        // The header must be over 10 pixels tall to leave rows for the ink search.
        QVERIFY(bottom > top + 10);

        // The text's ink, between the colour strip and the lines that close the cell.
        const QImage shot = w->grab().toImage();
        // Starts with left and right crossed, so if no pixel is darker than grey 150 the check
        // below fails.
        int left = cell.right(), right = cell.left();
        // Skips 4 rows at the top, 3 at the bottom and the cell's edge columns, leaving out the
        // colour strip and the closing lines.
        for (int y = top + 4; y < bottom - 3; ++y)
            for (int x = cell.left() + 1; x < cell.right(); ++x)
                if (qGray(shot.pixel(x, y)) < 150) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        QVERIFY2(right > left, "no text in the header");
        // The header is drawn in the widget's font made bold. The room is the cell's width less 6
        // pixels a side, so the text's room starts at cell.left() + 6.
        QFont bold = w->font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        const int room = cell.width() - 12;
        QCOMPARE(fm.horizontalAdvance(name) <= room, whole);
        const QString where
            = QStringLiteral("ink %1..%2 in a cell %3..%4").arg(left).arg(right).arg(cell.left()).arg(cell.right());
        // Clipped text reaches both edges of the text's room; a fitting one has a margin on a side.
        QVERIFY2(left > cell.left() + 6 || right < cell.left() + 6 + room - 1, qPrintable(where));
        // A whole name's ink may be up to 4 pixels narrower than its advance, for glyph bearings;
        // a cut name must fill at least half the room.
        if (whole)
            QVERIFY2(right - left + 1 >= fm.horizontalAdvance(name) - 4, qPrintable(where));
        else
            QVERIFY2(right - left + 1 >= room / 2, qPrintable(where));
    }

    void hitTesting()
    {
        // One booking, 10:00 to 11:00 in B, on a 30-minute scale.
        const int id = book(at(kMonday, 10), at(kMonday, 11), QStringLiteral("Fisioterapia"), QStringLiteral("B"));
        openScheduler();
        const QRect r = w->eventRect(id);
        QVERIFY(!r.isEmpty());
        // The hit at the event's centre gives the event kind, its id and its column's resource,
        // and eventAt agrees.
        HitInfo h = w->hitTest(r.center());
        QCOMPARE(h.kind, HitInfo::Event);
        QCOMPARE(h.eventId, QVariant(id));
        QCOMPARE(h.resourceId, QStringLiteral("B"));
        QCOMPARE(w->eventAt(r.center()), QVariant(id));

        // The free strip at the right of the column is a cell, so a new booking can start beside it.
        h = w->hitTest(QPoint(w->cellRect(at(kMonday, 10), "B").right() - 2, r.center().y()));
        QCOMPARE(h.kind, HitInfo::Cell);
        // A free cell reports one slot's bounds: 14:00 to 14:30 on the 30-minute scale.
        h = w->hitTest(w->cellRect(at(kMonday, 14), "A").center());
        QCOMPARE(h.kind, HitInfo::Cell);
        QCOMPARE(h.start, at(kMonday, 14));
        QCOMPARE(h.finish, at(kMonday, 14, 30));
        QCOMPARE(h.resourceId, QStringLiteral("A"));
        QVERIFY(w->eventAt(w->cellRect(at(kMonday, 11), "B").center()).isNull()); // finish is exclusive
    }

    // Shown for the first time, the day view starts at the clinic's work start.
    void opensAtWorkStart()
    {
        // There is no goToDate, so the view shows today, and the cell asked for is 07:30 of the
        // current date.
        w = std::make_unique<Scheduler>();
        w->setTimeScale(15);
        w->setWorkStart(QTime(7, 30));
        w->resize(600, 400);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The top visible row is the work start, not midnight.
        QCOMPARE(w->topVisibleTime(), QTime(7, 30));
        QCOMPARE(
            w->hitTest(w->cellRect(at(QDate::currentDate(), 7, 30)).center()).start, at(QDate::currentDate(), 7, 30));
    }

    // Overlapping bookings of one professional sit side by side; one after them takes the width.
    void overlappingEventsSideBySide()
    {
        // e1 (10–11) and e2 (10:30–11:30) overlap, so they take two lanes. e3 (11–12) overlaps e2
        // but not e1, because a finish is exclusive, so it can use e1's lane.
        const int e1 = book(at(kMonday, 10), at(kMonday, 11), QStringLiteral("1"), QStringLiteral("A"));
        const int e2 = book(at(kMonday, 10, 30), at(kMonday, 11, 30), QStringLiteral("2"), QStringLiteral("A"));
        const int e3 = book(at(kMonday, 11), at(kMonday, 12), QStringLiteral("3"), QStringLiteral("A"));
        const int later = book(at(kMonday, 13), at(kMonday, 14), QStringLiteral("4"), QStringLiteral("A"));
        openScheduler();
        const QRect r1 = w->eventRect(e1), r2 = w->eventRect(e2), r3 = w->eventRect(e3), r4 = w->eventRect(later);
        QVERIFY(!r1.intersects(r2));
        QVERIFY(!r2.intersects(r3));
        QCOMPARE(r3.left(), r1.left()); // 3 starts when 1 ends: it reuses 1's lane
        // The 13:00 booking overlaps none, so it spans the column, clearly wider than a shared
        // lane.
        QVERIFY(r4.width() > r1.width() * 3 / 2);
        const QRect col = w->cellRect(at(kMonday, 10), "A");
        for (const QRect& r : { r1, r2, r3, r4 })
            QVERIFY(r.left() >= col.left() && r.right() <= col.right());
        // The point at e2's centre belongs to e2, not to a neighbour.
        QCOMPARE(w->eventAt(r2.center()), QVariant(e2));
    }

    void mouseSelection_data()
    {
        // The same drag on three scales, so the last cell before 11:00 is 10:45, 10:30 and 10:00
        // in turn.
        QTest::addColumn<int>("scale");
        QTest::newRow("15 minutes") << 15;
        QTest::newRow("30 minutes") << 30;
        QTest::newRow("60 minutes") << 60;
    }
    // Press on 10:00 in the second professional's column, drag to the last cell before 11:00.
    void mouseSelection()
    {
        QFETCH(int, scale);
        openScheduler();
        w->setTimeScale(scale);
        w->scrollToTime(QTime(8, 0));
        QSignalSpy changed(w.get(), &Scheduler::selectionChanged);
        const QPoint from = w->cellRect(at(kMonday, 10), "B").center();
        // The release point is the centre of the last cell before 11:00, 2 pixels lower; at 60
        // minutes that is the press's own cell. Either way the selection ends at that cell's
        // finish, 11:00.
        const QPoint to = w->cellRect(at(kMonday, 11).addSecs(-scale * 60), "B").center() + QPoint(0, 2);
        QTest::mousePress(w.get(), Qt::LeftButton, {}, from);
        QTest::mouseMove(w.get(), to);
        QTest::mouseRelease(w.get(), Qt::LeftButton, {}, to);
        QCOMPARE(w->selectionStart(), at(kMonday, 10));
        QCOMPARE(w->selectionFinish(), at(kMonday, 11));
        QCOMPARE(w->selectionResource(), QStringLiteral("B"));
        // At least one change must be reported; the exact count is not fixed.
        QVERIFY(changed.count() >= 1);
        // The selected cells are highlighted (blue over the white cell), the others not.
        const QImage img = w->grab().toImage();
        const QRect sel = w->cellRect(at(kMonday, 10), "B");
        const QColor inside = img.pixelColor(sel.left() + 6, sel.center().y());
        // Blue must exceed red by more than 40: the highlight over white.
        QVERIFY2(inside.blue() > inside.red() + 40, qPrintable(inside.name()));
        const QRect free = w->cellRect(at(kMonday, 10), "A");
        // The unselected cell at the same time in A must stay pure white, the work-time
        // background.
        QCOMPARE(img.pixelColor(free.left() + 6, free.center().y()), QColor(Qt::white));

        // Dragging upwards from 11:30 to 10:10 snaps to the cells: 10:00 .. 12:00 (30 min scale).
        if (scale == 30) {
            // The press at 11:30 and the release near the top of the 10:00 cell select both ends:
            // from 10:00 to the 11:30 cell's finish, 12:00.
            const QPoint a = w->cellRect(at(kMonday, 11, 30), "C").center();
            const QPoint b = w->cellRect(at(kMonday, 10), "C").topLeft() + QPoint(5, 4);
            QTest::mousePress(w.get(), Qt::LeftButton, {}, a);
            QTest::mouseMove(w.get(), b);
            QTest::mouseRelease(w.get(), Qt::LeftButton, {}, b);
            QCOMPARE(w->selectionStart(), at(kMonday, 10));
            QCOMPARE(w->selectionFinish(), at(kMonday, 12));
            QCOMPARE(w->selectionResource(), QStringLiteral("C"));
        }
    }

    // Clicking a booking selects it and reports the click; an empty cell deselects; a deleted
    // booking does not stay selected.
    void clicksAndKeys()
    {
        const int id = book(at(kMonday, 10), at(kMonday, 11), QStringLiteral("Consulta"), QStringLiteral("A"));
        openScheduler();
        // Spies on every signal the clicks and keys may raise, so the counts also show what did
        // not fire.
        QSignalSpy clicked(w.get(), &Scheduler::eventClicked);
        QSignalSpy selection(w.get(), &Scheduler::eventSelectionChanged);
        QSignalSpy dbl(w.get(), &Scheduler::eventDoubleClicked);
        QSignalSpy cellDbl(w.get(), &Scheduler::cellDoubleClicked);
        QSignalSpy keys(w.get(), &Scheduler::keyPressed);
        QSignalSpy menu(w.get(), &Scheduler::contextMenuRequested);

        // One click on the booking reports eventClicked with its id and changes the booking
        // selection once.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, w->eventRect(id).center());
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(clicked.at(0).at(0), QVariant(id));
        QCOMPARE(w->selectedEventId(), QVariant(id));
        QCOMPARE(selection.count(), 1);

        QTest::mouseDClick(w.get(), Qt::LeftButton, {}, w->eventRect(id).center());
        QCOMPARE(dbl.count(), 1);

        // Delete, Insert and F5 each reach keyPressed, in the order pressed.
        QTest::keyClick(w.get(), Qt::Key_Delete);
        QTest::keyClick(w.get(), Qt::Key_Insert);
        QTest::keyClick(w.get(), Qt::Key_F5);
        QCOMPARE(keys.count(), 3);
        QCOMPARE(keys.at(0).at(0).toInt(), int(Qt::Key_Delete));
        QCOMPARE(keys.at(2).at(0).toInt(), int(Qt::Key_F5));

        const QPoint empty = w->cellRect(at(kMonday, 15), "C").center();
        // A click on an empty cell clears the selected booking and reports a null id, without
        // another eventClicked.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, empty);
        QVERIFY(w->selectedEventId().isNull());
        QCOMPARE(selection.count(), 2);
        QVERIFY(selection.at(1).at(0).isNull());
        QCOMPARE(clicked.count(), 1);
        // A double click on that empty cell reports its slot, 15:00 to 15:30, and its resource C.
        QTest::mouseDClick(w.get(), Qt::LeftButton, {}, empty);
        QCOMPARE(cellDbl.count(), 1);
        QCOMPARE(cellDbl.at(0).at(0).toDateTime(), at(kMonday, 15));
        QCOMPARE(cellDbl.at(0).at(1).toDateTime(), at(kMonday, 15, 30));
        QCOMPARE(cellDbl.at(0).at(2).toString(), QStringLiteral("C"));

        // A right click outside the selection selects that cell first.
        const QPoint other = w->cellRect(at(kMonday, 16), "A").center();
        // The menu event goes straight to the widget, with the position in widget coordinates and
        // its global copy.
        QContextMenuEvent ctx(QContextMenuEvent::Mouse, other, w->mapToGlobal(other));
        QApplication::sendEvent(w.get(), &ctx);
        QCOMPARE(menu.count(), 1);
        QCOMPARE(w->selectionStart(), at(kMonday, 16));
        QCOMPARE(w->selectionResource(), QStringLiteral("A"));

        // The booking is deleted: its selection goes.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, w->eventRect(id).center());
        QCOMPARE(w->selectedEventId(), QVariant(id));
        // The row is removed through the query, which the storage follows. The selection then
        // drops, and the last selection signal carries null.
        QVERIFY(q->locate("ID", id));
        q->remove();
        QVERIFY(w->selectedEventId().isNull());
        QVERIFY(selection.last().at(0).isNull());
    }

    // Keys from the cell the focus mark starts on (the day view's top cell, 08:00, in A's column; the
    // selected day elsewhere), between a control before and one after: the cell and the booking
    // they choose, what they report, and where the focus is. Shift in a key's value is held.
    void keys_data()
    {
        // view holds a ViewType as an int; perPage 0 shows all three columns.
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QDateTime>("start"); // the selection
        QTest::addColumn<QDateTime>("finish");
        QTest::addColumn<QString>("resource");
        QTest::addColumn<QString>("booking"); // the selected one's caption
        QTest::addColumn<QStringList>("reports"); // what the last key reported
        QTest::addColumn<QString>("focus"); // "before", "scheduler" or "after"
        const int day = int(ViewType::Day), week = int(ViewType::Week), month = int(ViewType::Month),
                  year = int(ViewType::Year);
        // Shift is folded into the key's int; keys() splits it off again with
        // Qt::KeyboardModifierMask.
        const int up = Qt::Key_Up, down = Qt::Key_Down, left = Qt::Key_Left, right = Qt::Key_Right, tab = Qt::Key_Tab,
                  backtab = int(Qt::Key_Backtab) | int(Qt::ShiftModifier),
                  shiftDown = int(Qt::Key_Down) | int(Qt::ShiftModifier);
        const QDate tuesday = kMonday.addDays(1), sunday = kMonday.addDays(-1);
        // From 08:00 on a 30-minute scale, 16 ups reach midnight and 31 downs reach 23:30, so 20
        // and 40 test the clamping at each end.
        const QList<int> ups(20, up), downs(40, down);
        const QStringList none;
        // Two downs from 08:00 go to 08:30, then 09:00, where A has no booking.
        QTest::newRow("down by slot") << day << 0 << QList<int> { down, down } << at(kMonday, 9) << at(kMonday, 9, 30)
                                      << "A"
                                      << "" << none << "scheduler";
        QTest::newRow("down onto a booking")
            << day << 0 << QList<int> { down, down, down, down } << at(kMonday, 10) << at(kMonday, 10, 30) << "A"
            << "a10" << none << "scheduler";
        // Down twice and then right lands on 09:00 in B, where b9 starts, so b9 is selected.
        QTest::newRow("right to the next column")
            << day << 0 << QList<int> { down, down, right } << at(kMonday, 9) << at(kMonday, 9, 30) << "B"
            << "b9" << none << "scheduler";
        // Past C the mark goes on to A on the next day, keeping 08:00.
        QTest::newRow("right past the last column: next day")
            << day << 0 << QList<int> { right, right, right } << at(tuesday, 8) << at(tuesday, 8, 30) << "A"
            << "" << none << "scheduler";
        QTest::newRow("left before the first column: day before")
            << day << 0 << QList<int> { left } << at(sunday, 8) << at(sunday, 8, 30) << "C"
            << "" << none << "scheduler";
        // With two per page, right from B moves onto the page that holds C.
        QTest::newRow("right onto the next page of columns")
            << day << 2 << QList<int> { right, right } << at(kMonday, 8) << at(kMonday, 8, 30) << "C"
            << "" << none << "scheduler";
        QTest::newRow("up to midnight, and no further")
            << day << 0 << ups << at(kMonday, 0) << at(kMonday, 0, 30) << "A"
            << "" << none << "scheduler";
        QTest::newRow("down to the last cell") << day << 0 << downs << at(kMonday, 23, 30) << at(tuesday, 0) << "A"
                                               << "" << none << "scheduler";
        // Four downs reach 10:00. Each shift+down moves the finish one slot, from 10:30 to 11:30,
        // while the start stays.
        QTest::newRow("shift stretches the selection")
            << day << 0 << QList<int> { down, down, down, down, shiftDown, shiftDown } << at(kMonday, 10)
            << at(kMonday, 11, 30) << "A"
            << "" << none << "scheduler";
        // The rows expect Tab to visit bookings column by column: a10 in A, then b9 in B, then c14
        // in C.
        QTest::newRow("tab from booking to booking")
            << day << 0 << QList<int> { tab, tab } << at(kMonday, 9) << at(kMonday, 9, 30) << "B"
            << "b9" << none << "scheduler";
        // A fourth Tab finds no booking left, so the focus goes to the control after, with c14
        // still selected.
        QTest::newRow("tab past the last booking leaves")
            << day << 0 << QList<int> { tab, tab, tab, tab } << at(kMonday, 14) << at(kMonday, 14, 30) << "C"
            << "c14" << none << "after";
        // Eight downs reach 12:00 and two rights reach C. Shift+Tab goes back to b9, then a10,
        // then out to the control before.
        QTest::newRow("shift+tab back, then out")
            << day << 0
            << QList<int> { down, down, down, down, down, down, down, down, right, right, backtab, backtab, backtab }
            << at(kMonday, 10) << at(kMonday, 10, 30) << "A"
            << "a10" << none << "before";
        // Return on a booking reports a click and then a double click.
        QTest::newRow("return on a booking: a double click")
            << day << 0 << QList<int> { tab, Qt::Key_Return } << at(kMonday, 10) << at(kMonday, 10, 30) << "A"
            << "a10" << QStringList { "clicked", "double clicked" } << "scheduler";
        QTest::newRow("space on a booking: a click") << day << 0 << QList<int> { down, down, right, Qt::Key_Space }
                                                     << at(kMonday, 9) << at(kMonday, 9, 30) << "B"
                                                     << "b9" << QStringList { "clicked" } << "scheduler";
        // Return on a free cell asks for a new booking over that cell's slot and resource.
        QTest::newRow("return on a free cell: a new booking there")
            << day << 0 << QList<int> { right, Qt::Key_Return } << at(kMonday, 8) << at(kMonday, 8, 30) << "B"
            << "" << QStringList { "new booking" } << "scheduler";
        // Insert first makes the marked cell the selection, so the keyPressed handler sees the
        // start it checks for.
        QTest::newRow("insert selects the marked cell first")
            << day << 0 << QList<int> { Qt::Key_Insert } << at(kMonday, 8) << at(kMonday, 8, 30) << "A"
            << "" << QStringList { "key" } << "scheduler";
        // In the week view each cell is a whole day: down moves to Tuesday and right to column B.
        QTest::newRow("week: down a day, right a column")
            << week << 0 << QList<int> { down, right } << at(tuesday, 0) << at(kMonday.addDays(2), 0) << "B"
            << "" << none << "scheduler";
        // Right twice reaches C on Monday, the day of c14, which becomes selected.
        QTest::newRow("week: onto the day of a booking")
            << week << 0 << QList<int> { right, right } << at(kMonday, 0) << at(tuesday, 0) << "C"
            << "c14" << none << "scheduler";
        // In the month view down adds a week and left takes a day away: the 19th, then the 18th,
        // with no resource.
        QTest::newRow("month: down a week, left a day")
            << month << 0 << QList<int> { down, left } << at(kMonday.addDays(6), 0) << at(kMonday.addDays(7), 0) << ""
            << "" << none << "scheduler";
        // Right moves to Tuesday, and Return opens that day in the day view; keys() checks the
        // view and the date and stops there.
        QTest::newRow("year: return opens the day")
            << year << 0 << QList<int> { right, Qt::Key_Return } << at(tuesday, 0) << at(kMonday.addDays(2), 0) << ""
            << "" << none << "scheduler";
    }
    void keys()
    {
        QFETCH(int, view);
        QFETCH(int, perPage);
        QFETCH(QList<int>, keys);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, finish);
        QFETCH(QString, resource);
        QFETCH(QString, booking);
        QFETCH(QStringList, reports);
        QFETCH(QString, focus);
        // Three bookings, named by their captions: a10 in A at 10:00, b9 in B at 09:00 and c14 in
        // C at 14:00.
        const QMap<QString, int> ids { { "a10", book(at(kMonday, 10), at(kMonday, 11), "a10", QStringLiteral("A")) },
            { "b9", book(at(kMonday, 9), at(kMonday, 9, 30), "b9", QStringLiteral("B")) },
            { "c14", book(at(kMonday, 14), at(kMonday, 15), "c14", QStringLiteral("C")) } };
        openScheduler(perPage);
        w->setViewType(ViewType(view));
        // The host puts line edits before and after the scheduler, so Tab can enter it and leave
        // it.
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        auto* before = new QLineEdit(&host);
        column->addWidget(before);
        column->addWidget(w.get());
        // The layout makes host the scheduler's parent. The guard is destroyed before host and
        // takes the scheduler back, so host does not delete what w owns.
        const auto giveBack = qScopeGuard([&] { w->setParent(nullptr); });
        w->show();
        auto* after = new QLineEdit(&host); // after it in the tab order
        column->addWidget(after);
        host.resize(1000, 820);
        host.show();
        QApplication::setActiveWindow(&host);
        QVERIFY(QTest::qWaitForWindowActive(&host));
        w->scrollToTime(QTime(8, 0));
        before->setFocus(Qt::TabFocusReason);
        // Tab from the first line edit must focus the scheduler before any key of the row is sent.
        QTest::keyClick(before, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.get());

        QStringList reported;
        connect(w.get(), &Scheduler::eventClicked, &host, [&] { reported << "clicked"; });
        connect(w.get(), &Scheduler::eventDoubleClicked, &host, [&] { reported << "double clicked"; });
        // Only Insert is recorded, and it checks the selection's start at the moment the key is
        // reported.
        connect(w.get(), &Scheduler::keyPressed, &host, [&](int key) {
            if (key == Qt::Key_Insert) // the window books at the selection
                reported << (w->selectionStart() == start ? "key" : "key before the selection");
        });
        // Records whether a new-booking request carries the row's expected start, finish and
        // resource.
        connect(w.get(), &Scheduler::newEventRequested, &host,
            [&](const QDateTime& s, const QDateTime& f, const QString& r) {
                reported << (s == start && f == finish && r == resource ? "new booking" : "new booking elsewhere");
            });
        // Each key goes to whatever holds the focus at that moment, so keys after one that moved
        // the focus out go to that control. reported keeps only the last key's reports.
        for (int key : keys) {
            reported.clear();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key & ~Qt::KeyboardModifierMask),
                Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
        }
        QCOMPARE(w->selectionStart(), start);
        QCOMPARE(w->selectionFinish(), finish);
        QCOMPARE(w->selectionResource(), resource);
        QCOMPARE(w->selectedEventId(), booking.isEmpty() ? QVariant() : QVariant(ids.value(booking)));
        QCOMPARE(reported, reports);
        QWidget* expected = focus == "before" ? static_cast<QWidget*>(before)
            : focus == "after"                ? static_cast<QWidget*>(after)
                                              : w.get();
        QCOMPARE(QApplication::focusWidget(), expected);
        // Return in the year view leaves it for the day view, so only the view and the date are
        // checked.
        if (view == int(ViewType::Year)) {
            QCOMPARE(w->viewType(), ViewType::Day);
            QCOMPARE(w->selectedDate(), start.date());
            return;
        }
        // The view follows: the chosen cell is on screen.
        QVERIFY(!w->cellRect(start, resource).isEmpty());
    }

    // The chosen cell, and the chosen booking, show a mark while the scheduler has the focus.
    void focusMark()
    {
        book(at(kMonday, 10), at(kMonday, 11), QStringLiteral("Consulta"), QStringLiteral("A"));
        openScheduler();
        // drawsItsFocus checks that a mark is painted for the marked cell; after Tab a booking is
        // selected and must show the mark as well.
        QVERIFY(testing::drawsItsFocus(w.get()));
        QTest::keyClick(w.get(), Qt::Key_Tab);
        QVERIFY(w->selectedEventId().isValid());
        QVERIFY(testing::drawsItsFocus(w.get()));
    }

    // The window's colour for a cell is asked with the cell's bounds and resource, and painted.
    void contentStyleColoursCells()
    {
        openScheduler();
        // Records each call's start, finish and resource, so the checks can see how the widget
        // asks.
        QList<std::tuple<QDateTime, QDateTime, QString>> asked;
        const QColor holiday(0x40, 0xC0, 0x80);
        w->setContentStyleFunction([&](const QDateTime& s, const QDateTime& f, const QString& r) {
            asked.append({ s, f, r });
            sched::CellStyle st;
            // Only B at 10:00 gets the holiday colour; every other cell keeps the default style.
            if (r == QLatin1String("B") && s.time() == QTime(10, 0))
                st.background = holiday;
            return st;
        });
        const QImage img = w->grab().toImage();
        // In the day view the function is asked once per 30-minute cell and resource.
        QVERIFY(asked.contains(std::make_tuple(at(kMonday, 10), at(kMonday, 10, 30), QStringLiteral("B"))));
        QVERIFY(asked.contains(std::make_tuple(at(kMonday, 10), at(kMonday, 10, 30), QStringLiteral("A"))));
        const QRect b10 = w->cellRect(at(kMonday, 10), "B");
        const QRect a10 = w->cellRect(at(kMonday, 10), "A");
        const QRect b1030 = w->cellRect(at(kMonday, 10, 30), "B");
        QCOMPARE(img.pixelColor(b10.left() + 4, b10.center().y()), holiday);
        QCOMPARE(img.pixelColor(a10.left() + 4, a10.center().y()), QColor(Qt::white)); // work time
        QCOMPARE(img.pixelColor(b1030.left() + 4, b1030.center().y()), QColor(Qt::white));
        // Outside work time the default is grey.
        w->scrollToTime(QTime(20, 0));
        const QImage late = w->grab().toImage();
        // 20:00 onwards is outside work time, so the cell at 21:00 must not be white.
        const QRect a21 = w->cellRect(at(kMonday, 21), "A");
        QVERIFY(late.pixelColor(a21.left() + 4, a21.center().y()) != QColor(Qt::white));

        // Week view: one call per day and professional, with the whole day.
        asked.clear();
        w->setViewType(ViewType::Week);
        w->grab();
        // In the week view a call spans a whole day, Monday 00:00 to Tuesday 00:00, and Sunday
        // (kMonday + 6) is asked for too.
        QVERIFY(asked.contains(std::make_tuple(at(kMonday, 0), at(kMonday.addDays(1), 0), QStringLiteral("C"))));
        QVERIFY(
            asked.contains(std::make_tuple(at(kMonday.addDays(6), 0), at(kMonday.addDays(7), 0), QStringLiteral("A"))));
    }

    // A failing colour handler (a database error while painting) is reported once, not per cell.
    void failingContentStyleReportedOnce()
    {
        openScheduler();
        // The script expects one error box whose text holds the exception's message, and answers
        // it.
        DialogScript script;
        script.expect(ui::BoxKind::Error, QStringLiteral("sem ligação"));
        int calls = 0;
        // Every call throws, yet painting keeps asking for the other cells.
        w->setContentStyleFunction([&](const QDateTime&, const QDateTime&, const QString&) -> sched::CellStyle {
            ++calls;
            throw std::runtime_error("sem ligação");
        });
        w->grab();
        w->grab();
        // Gives the event loop a moment before the boxes are counted.
        QTest::qWait(20);
        // Two paints call the function for many cells, yet only one box is shown.
        QVERIFY(calls > 10);
        QCOMPARE(script.shown().size(), 1);
        QVERIFY(script.allAnswered());
    }

    void viewsSwitch()
    {
        const int id = book(
            at(kMonday.addDays(2), 10), at(kMonday.addDays(2), 11), QStringLiteral("Quarta"), QStringLiteral("B"));
        openScheduler();
        QSignalSpy period(w.get(), &Scheduler::periodChanged);
        QSignalSpy date(w.get(), &Scheduler::dateChanged);

        // The week view covers Monday to Sunday and reports the new period once.
        w->setViewType(ViewType::Week);
        QCOMPARE(w->periodStart(), kMonday);
        QCOMPARE(w->periodFinish(), kMonday.addDays(6));
        QCOMPARE(period.count(), 1);
        // A day cell of the week: the whole day in that professional's column.
        HitInfo h = w->hitTest(w->cellRect(at(kMonday.addDays(3), 0), "C").center());
        QCOMPARE(h.kind, HitInfo::Cell);
        QCOMPARE(h.start, at(kMonday.addDays(3), 0));
        QCOMPARE(h.finish, at(kMonday.addDays(4), 0));
        QCOMPARE(h.resourceId, QStringLiteral("C"));
        // The Wednesday booking sits inside its whole-day cell in B.
        QCOMPARE(w->eventAt(w->eventRect(id).center()), QVariant(id));
        QVERIFY(w->cellRect(at(kMonday.addDays(2), 0), "B").contains(w->eventRect(id)));
        // A click in a week cell selects the whole day, Friday 00:00 to Saturday 00:00, in that
        // column.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, w->cellRect(at(kMonday.addDays(4), 0), "A").center());
        QCOMPARE(w->selectionStart(), at(kMonday.addDays(4), 0));
        QCOMPARE(w->selectionFinish(), at(kMonday.addDays(5), 0));
        QCOMPARE(w->selectionResource(), QStringLiteral("A"));

        w->setViewType(ViewType::Month);
        // The month view spans whole weeks. May 2025 starts on a Thursday, so the view starts on
        // Monday 28 April; it ends on Saturday the 31st, so the view ends on Sunday 1 June.
        QCOMPARE(w->periodStart(), QDate(2025, 4, 28));
        QCOMPARE(w->periodFinish(), QDate(2025, 6, 1));
        QVERIFY(!w->eventRect(id).isEmpty());
        // Here the cell is asked for with no resource, and the booking fits inside its day's cell.
        QVERIFY(w->cellRect(at(kMonday.addDays(2), 0)).contains(w->eventRect(id)));

        // The days around a date, as the agenda's month setting asks.
        w->selectDays(kMonday.addDays(-15), kMonday.addDays(15));
        // 15 days either side runs from Sunday 27 April to 27 May. The view stays a month view,
        // starts on Monday 21 April and still ends on 1 June.
        QCOMPARE(w->viewType(), ViewType::Month);
        QCOMPARE(w->firstSelectedDay(), kMonday.addDays(-15));
        QCOMPARE(w->periodStart(), QDate(2025, 4, 21));
        QCOMPARE(w->periodFinish(), QDate(2025, 6, 1));

        w->setViewType(ViewType::Year);
        // The year view spans the calendar year of the selected date.
        QCOMPARE(w->periodStart(), QDate(2025, 1, 1));
        QCOMPARE(w->periodFinish(), QDate(2025, 12, 31));
        // Clicking a day of the year opens its day view.
        QPoint dayPoint;
        // Scans the widget in 2-pixel steps for a point the hit test maps to 19 March. The inner
        // break ends the row, and the outer condition then ends the scan.
        for (int y = 0; y < w->height() && dayPoint.isNull(); y += 2)
            for (int x = 0; x < w->width(); x += 2) {
                const HitInfo yh = w->hitTest(QPoint(x, y));
                if (yh.kind == HitInfo::YearDay && yh.date == QDate(2025, 3, 19)) {
                    dayPoint = QPoint(x, y);
                    break;
                }
            }
        QVERIFY(!dayPoint.isNull());
        // Earlier view changes may have emitted dateChanged, so the spy is cleared to count only
        // the click.
        date.clear();
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, dayPoint);
        QCOMPARE(w->viewType(), ViewType::Day);
        QCOMPARE(w->selectedDate(), QDate(2025, 3, 19));
        QCOMPARE(date.count(), 1);

        // The navigation bar and the date navigator move the date.
        const QRect next = [&] {
            // Looks along y = 15, within the first 200 pixels, for the navigation bar's next
            // button.
            for (int x = 0; x < 200; ++x)
                if (w->hitTest(QPoint(x, 15)).kind == HitInfo::NextButton)
                    return QRect(x, 15, 1, 1);
            return QRect();
        }();
        QVERIFY(!next.isEmpty());
        // In the day view next moves one day: 19 March becomes 20 March.
        QTest::mouseClick(w.get(), Qt::LeftButton, {}, next.topLeft() + QPoint(4, 0));
        QCOMPARE(w->selectedDate(), QDate(2025, 3, 20));
        // The date navigator shows the scheduler's date, and a click on it moves the scheduler.
        w->setDateNavigatorVisible(true);
        QCOMPARE(w->dateNavigator()->selectedDate(), QDate(2025, 3, 20));
        Q_EMIT w->dateNavigator()->clicked(QDate(2025, 3, 25));
        QCOMPARE(w->selectedDate(), QDate(2025, 3, 25));
    }

    // The storage follows the dataset: a re-opened query, a posted insert and an edit show without
    // being asked; an unposted row does not; fullRefresh() reads what happened behind its back.
    void followsTheDataset()
    {
        // book() writes through the connection, so the open query does not see the new row until
        // it is re-opened.
        const int first = book(at(kMonday, 9), at(kMonday, 10), QStringLiteral("1"), QStringLiteral("A"));
        openScheduler();
        QCOMPARE(w->storage()->eventCount(), 1);

        const int second = book(at(kMonday, 11), at(kMonday, 12), QStringLiteral("2"), QStringLiteral("B"));
        QCOMPARE(w->storage()->eventCount(), 1);
        q->close();
        q->open();
        // The re-opened query is picked up without any call on the storage.
        QCOMPARE(w->storage()->eventCount(), 2);
        QVERIFY(!w->eventRect(second).isEmpty());

        // Insert through the dataset: nothing until the post.
        q->append();
        q->field("DATAHORA_INICIO").setValue(at(kMonday, 15));
        q->field("DATAHORA_FIM").setValue(at(kMonday, 16));
        q->field("RESOURCE_ID").setValue(QStringLiteral("C"));
        q->field("TITULO").setValue(QStringLiteral("nova"));
        // Field values on an appended row count for nothing until the post.
        QCOMPARE(w->storage()->eventCount(), 2);
        q->post();
        QCOMPARE(w->storage()->eventCount(), 3);
        // After the post the query holds the id the database gave the row.
        const int third = q->field("ID").asInteger();
        QVERIFY(third > 0);
        QCOMPARE(w->eventAt(w->cellRect(at(kMonday, 15), "C").center()), QVariant(third));

        // An edit shows the stored row until it is posted; a cancelled one stays as it was.
        QVERIFY(q->locate("ID", first));
        q->edit();
        q->field("DATAHORA_INICIO").setValue(at(kMonday, 13));
        q->field("DATAHORA_FIM").setValue(at(kMonday, 14));
        // While the edit is pending, the event keeps the stored 09:00 start.
        QCOMPARE(event(first)->start, at(kMonday, 9));
        q->cancel();
        QCOMPARE(event(first)->start, at(kMonday, 9));
        q->edit();
        q->field("DATAHORA_INICIO").setValue(at(kMonday, 13));
        q->field("DATAHORA_FIM").setValue(at(kMonday, 14));
        q->post();
        QCOMPARE(event(first)->start, at(kMonday, 13));
        QCOMPARE(w->eventAt(w->cellRect(at(kMonday, 13), "A").center()), QVariant(first));
        // After the post, A's 09:00 cell is free and the booking shows at 13:00.
        QVERIFY(w->eventAt(w->cellRect(at(kMonday, 9), "A").center()).isNull());

        // A cancelled insert leaves no event behind.
        q->append();
        q->field("DATAHORA_INICIO").setValue(at(kMonday, 17));
        q->cancel();
        QCOMPARE(w->storage()->eventCount(), 3);

        // Changes the dataset did not announce: only a full refresh reads them.
        q->disableControls();
        // With controls disabled, this change and the refresh are not announced, so the storage
        // keeps B until fullRefresh reads the data again.
        conn->execute(QStringLiteral("update agenda set resource_id = 'C' where id = ?"), { second });
        q->refresh();
        QCOMPARE(event(second)->resourceId, QStringLiteral("B"));
        w->storage()->fullRefresh();
        QCOMPARE(event(second)->resourceId, QStringLiteral("C"));
        q->enableControls();

        // Detached: no events.
        w->storage()->setDataSource(nullptr);
        // With no data source the storage is empty, and no event has a rectangle.
        QCOMPARE(w->storage()->eventCount(), 0);
        QVERIFY(w->eventRect(first).isEmpty());
    }

    // Events placed from other shapes of rows: text ids, a date for the start, bookings across and
    // up to midnight, a missing or earlier end, and an accented professional posted by the dataset.
    void placesEventsOfOtherRowShapes()
    {
        // Four bookings for the accented resource: 22:00 Monday to 02:00 Tuesday, 20:00 to
        // midnight, one whose finish is then set to null, and one whose 11:00 finish is before its
        // 12:00 start.
        const QDate tuesday = kMonday.addDays(1);
        const int night = book(at(kMonday, 22), at(tuesday, 2), QStringLiteral("noite"), QStringLiteral("Sá"));
        const int toMidnight = book(at(kMonday, 20), at(tuesday, 0), QStringLiteral("até à meia-noite"), "Sá");
        const int noEnd = book(at(kMonday, 10), at(kMonday, 11), QStringLiteral("sem fim"), QStringLiteral("Sá"));
        conn->execute(QStringLiteral("update agenda set datahora_fim = null where id = ?"), { noEnd });
        const int backwards = book(at(kMonday, 12), at(kMonday, 11), QStringLiteral("ao contrário"), "Sá");
        // The query casts id to text and adds the start's date as DIA, so events are keyed by
        // strings and the start can be switched to a date column.
        q = std::make_unique<db::Query>(conn.get());
        q->sql().add(QStringLiteral("select cast(id as varchar(12)) as id, datahora_inicio, datahora_fim, titulo, "
                                    "resource_id, cast(datahora_inicio as date) as dia from agenda"));
        q->open();
        ds = std::make_unique<db::DataSource>(q.get());
        w = std::make_unique<Scheduler>();
        w->addResource(QStringLiteral("Sá"), QStringLiteral("Sá"));
        w->addResource(QStringLiteral("B"), QStringLiteral("Bruno"));
        w->storage()->setDataSource(ds.get());
        w->goToDate(kMonday);
        w->resize(1000, 760);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Event ids are strings here, so every lookup uses the number's text form.
        auto key = [](int id) { return QVariant(QString::number(id)); };

        QCOMPARE(w->storage()->eventCount(), 4);
        // A null finish becomes the start, 10:00, and a finish before the start also becomes the
        // start, 12:00.
        QCOMPARE(w->storage()->findEvent(key(noEnd))->finish, at(kMonday, 10));
        QCOMPARE(w->storage()->findEvent(key(backwards))->finish, at(kMonday, 12));
        QCOMPARE(w->storage()->findEvent(key(night))->resourceId, QStringLiteral("Sá"));
        w->scrollToTime(QTime(19, 0));
        QCOMPARE(w->eventAt(w->cellRect(at(kMonday, 22), "Sá").center()), key(night));
        // The night booking shows only in its own resource's column.
        QVERIFY(w->eventAt(w->cellRect(at(kMonday, 22), "B").center()).isNull());

        // The week: the night on both days, the one ending at midnight on Monday only.
        w->setViewType(ViewType::Week);
        // toMidnight ends at Tuesday 00:00, which is exclusive, so it shows on Monday only. The
        // night booking shows on both days, and eventRect gives its Monday part.
        const QRect monday = w->cellRect(at(kMonday, 0), "Sá"), tue = w->cellRect(at(tuesday, 0), "Sá");
        QVERIFY(!w->eventRect(key(toMidnight)).isEmpty());
        QVERIFY(monday.contains(w->eventRect(key(toMidnight))));
        QVariantList onTuesday;
        // Scans Tuesday's cell in 2-pixel steps and keeps each distinct id, so a booking shown
        // there is listed once.
        for (int y = tue.top(); y <= tue.bottom(); y += 2) {
            const QVariant id = w->eventAt(QPoint(tue.center().x(), y));
            if (!id.isNull() && !onTuesday.contains(id))
                onTuesday << id;
        }
        QCOMPARE(onTuesday, QVariantList { key(night) });
        QVERIFY(monday.contains(w->eventRect(key(night))));

        // A date column as the start: the event starts at midnight.
        sched::FieldNames names;
        // DIA holds a date, so the start becomes that day's midnight; the finish column is
        // unchanged.
        names.start = QStringLiteral("DIA");
        w->storage()->setFieldNames(names);
        QCOMPARE(w->storage()->findEvent(key(night))->start, at(kMonday, 0));
        QCOMPARE(w->storage()->findEvent(key(night))->finish, at(tuesday, 2));
    }

    // Over a dataset that reads its rows as they are looked at, every booking is an event.
    void readsEveryRowOfADatasetReadOnDemand()
    {
        // Ten rows more than one fetch batch, so some rows are still unread after open.
        const int n = db::Query::fetchBatch + 10;
        conn->execute(
            QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                           "insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id) "
                           "values (0, timestamp '2025-05-12 09:00', timestamp '2025-05-12 10:00', 'x', 'A'); "
                           "i = i + 1; end end")
                .arg(n));
        q = std::make_unique<db::Query>(conn.get());
        q->setFetchOnDemand(true);
        q->sql().add(QStringLiteral("select * from agenda"));
        q->open();
        QVERIFY(!q->allFetched());
        ds = std::make_unique<db::DataSource>(q.get());
        w = std::make_unique<Scheduler>();
        w->storage()->setDataSource(ds.get());
        // The storage must read the unread rows too, and read them all again after the query is
        // re-opened.
        QCOMPARE(w->storage()->eventCount(), n);
        q->close();
        q->open();
        QCOMPARE(w->storage()->eventCount(), n);
    }

    // A week of five professionals with many bookings paints at once.
    void paintsAFullWeekQuickly()
    {
        // Sets of 50 and 40 numbers give i from 0 to 1999. Each booking lasts an hour, on day i
        // mod 7 of the week, at 8 + i mod 11 o'clock, for P0 to P4 by i mod 5, with a colour kept
        // below 2^24 by the mod.
        conn->execute(QStringLiteral(
            "insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, cor) "
            "with recursive a(x) as (select 0 from rdb$database union all select x + 1 from a where x < 49), "
            "b(y) as (select 0 from rdb$database union all select y + 1 from b where y < 39), "
            "n(i) as (select x * 40 + y from a cross join b) "
            "select 0, dateadd(mod(i, 7) day to dateadd(8 + mod(i, 11) hour to timestamp '2025-05-12 00:00')), "
            "dateadd(mod(i, 7) day to dateadd(9 + mod(i, 11) hour to timestamp '2025-05-12 00:00')), "
            "'Paciente ' || i, 'P' || mod(i, 5), mod(i * 40503, 16777216) from n"));
        q = std::make_unique<db::Query>(conn.get());
        q->sql().add(QStringLiteral("select * from agenda"));
        q->open();
        ds = std::make_unique<db::DataSource>(q.get());
        w = std::make_unique<Scheduler>();
        for (int i = 0; i < 5; ++i)
            w->addResource(QStringLiteral("P%1").arg(i), QStringLiteral("Profissional %1").arg(i));
        w->storage()->setDataSource(ds.get());
        w->goToDate(kMonday);
        w->resize(1280, 900);
        // All 2000 rows become events, since each has a start.
        QCOMPARE(w->storage()->eventCount(), 2000);
        QElapsedTimer t;
        t.start();
        // Each view is set and painted once, and the timer also counts the view switches.
        for (ViewType v : { ViewType::Week, ViewType::Day, ViewType::Month, ViewType::Year }) {
            w->setViewType(v);
            w->grab();
        }
        // All four views must be switched to and painted within 1.5 seconds in total.
        QVERIFY2(t.elapsed() < 1500, qPrintable(QStringLiteral("%1 ms").arg(t.elapsed())));
    }
};

QTEST_MAIN(TestScheduler)
#include "tst_scheduler.moc"
