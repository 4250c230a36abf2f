/*
 * A month calendar in Portuguese, with weeks starting on Monday, that mirrors a Scheduler. A click
 * on a day calls the scheduler's goToDate, and the scheduler's dateChanged moves the selection
 * here. refresh bolds the days of the shown month that have events in the scheduler's storage; it
 * runs when the page changes, when a scheduler is attached, and when that storage reports changed
 * events. setScheduler must be called before any of this works; links_ holds its connections so a
 * new scheduler replaces the old.
 */
#include "DateNavigator.h"

#include "Scheduler.h"
#include "ui/DrawnOnce.h"
#include "ui/Guard.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>
#include <QToolButton>

namespace sched
{

namespace
{

QIcon chevron(bool left)
{
    // Built through ui::drawnOnce, keyed on the direction. d mirrors the x offsets: for left the
    // points are (10.5,3), (5.5,8), (10.5,13), a "<".
    return ui::drawnOnce(left, [&] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(QColor(0x2D, 0x37, 0x48), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        const double d = left ? 1 : -1;
        path.moveTo(8 + 2.5 * d, 3);
        path.lineTo(8 - 2.5 * d, 8);
        path.lineTo(8 + 2.5 * d, 13);
        p.drawPath(path);
        return QIcon(pm);
    });
}

} // namespace

DateNavigator::DateNavigator(QWidget* parent)
    : QCalendarWidget(parent)
{
    setLocale(QLocale(QLocale::Portuguese, QLocale::Portugal));
    setFirstDayOfWeek(Qt::Monday);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    setGridVisible(false);
    setStyleSheet(QStringLiteral(
        "QCalendarWidget QWidget#qt_calendar_navigationbar { background-color: #F3F5F8; "
        "border-bottom: 1px solid #C6CED8; }"
        "QCalendarWidget QToolButton { color: #2D3748; font-weight: bold; background: transparent; border: none; "
        "padding: 3px 6px; }"
        "QCalendarWidget QToolButton:hover { background: #E2E8F0; border-radius: 3px; }"
        "QCalendarWidget QAbstractItemView:enabled { color: #2D3748; background: white; "
        "selection-background-color: #1F5FBF; selection-color: white; }"
        "QCalendarWidget QAbstractItemView:disabled { color: #A0AEC0; }"));
    // The calendar's own month buttons are found by their Qt object names; if either is absent,
    // its icon stays the default.
    if (auto* b = findChild<QToolButton*>(QStringLiteral("qt_calendar_prevmonth")))
        b->setIcon(chevron(true));
    if (auto* b = findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth")))
        b->setIcon(chevron(false));
    // Weekends in the ordinary text colour; bold marks the days with events.
    QTextCharFormat weekend;
    weekend.setForeground(QColor(0x71, 0x80, 0x96));
    setWeekdayTextFormat(Qt::Saturday, weekend);
    setWeekdayTextFormat(Qt::Sunday, weekend);
    connect(this, &QCalendarWidget::currentPageChanged, this, [this] { refresh(); });
    connect(this, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        ui::guarded([&] {
            if (scheduler_)
                scheduler_->goToDate(d);
        });
    });
}

void DateNavigator::setScheduler(Scheduler* scheduler)
{
    // Dropping the old connections first keeps an earlier scheduler from still moving this
    // calendar; a null scheduler only detaches.
    for (auto& l : links_)
        disconnect(l);
    links_.clear();
    scheduler_ = scheduler;
    if (!scheduler)
        return;
    links_ << connect(scheduler, &Scheduler::dateChanged, this, [this](const QDate& d) {
        // Setting only a different date keeps an unchanged date from being set again.
        if (selectedDate() != d)
            setSelectedDate(d);
    });
    setSelectedDate(scheduler->selectedDate());
    refresh();
}

void DateNavigator::refresh()
{
    // An invalid date clears every per-date format, so days that no longer have events lose their
    // bold.
    setDateTextFormat(QDate(), QTextCharFormat());
    if (!scheduler_)
        return;
    // Follow whichever storage the scheduler shows.
    static const char* linkProperty = "sched_navigator_storage";
    Storage* storage = scheduler_->storage();
    // The storage is remembered in a dynamic property so eventsChanged is connected once per
    // storage. Older storages stay connected, which is why the handler checks that the scheduler
    // still shows that storage.
    if (property(linkProperty).value<QObject*>() != storage) {
        setProperty(linkProperty, QVariant::fromValue<QObject*>(storage));
        connect(storage, &Storage::eventsChanged, this, [this, storage] {
            if (scheduler_ && scheduler_->storage() == storage)
                refresh();
        });
    }
    const QDate first(yearShown(), monthShown(), 1);
    const QDate last = first.addMonths(1).addDays(-1);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(0x1F, 0x5F, 0xBF));
    // Each day of the month once, however many events it has.
    const int days = first.daysInMonth();
    QVector<bool> busy(days, false);
    for (int i = 0; i < storage->eventCount(); ++i) {
        const Storage::Item& e = storage->item(i);
        // Each event is clamped to the month as day indexes: a comes from the later of its start
        // day and the 1st, b from the earlier of its finish day and the last day. An event from
        // Feb 27 to Mar 2, with March shown, gives a = 0 and b = 1; an event outside the month
        // gives b < a, so no day is marked.
        const int a = int(first.daysTo(std::max(wallDate(e.start), first)));
        const int b = int(first.daysTo(std::min(wallDate(e.finish), last)));
        for (int d = a; d <= b; ++d)
            busy[d] = true;
    }
    for (int d = 0; d < days; ++d)
        if (busy[d])
            setDateTextFormat(first.addDays(d), bold);
}

} // namespace sched
