/*
 * A calendar widget that paints day, week, month or year views of the events in a Storage, with
 * resource columns paged by a horizontal scroll bar, an optional title bar and an embedded
 * DateNavigator. Setters change state and then call relayout, which recomputes the screen
 * rectangles, or invalidate, which marks the event layout dirty and repaints. layoutEvents
 * rebuilds the cached pieces (placed_, more_, yearMonths_, busyDays_) only when dirty or when the
 * storage version changes; painting, hit testing and keyboard moves all read them. Mouse and key
 * input goes through hitTest, updates the selection range, the keyboard cell keyCell_ and the
 * selected event, and emits signals; emitPeriodIfChanged reports changes of the visible date
 * range.
 */
#include "Scheduler.h"

#include "DateNavigator.h"
#include "db/Query.h"
#include "ui/Guard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace sched
{

namespace
{

// Sizes in pixels.
constexpr int kTitleHeight = 36;
// The month view draws its weekday header 4 px lower than this.
constexpr int kHeaderHeight = 30;
constexpr int kRulerWidth = 64;
constexpr int kDayLabelWidth = 118;
// Even a zero-length event is drawn at least this tall in the day view.
constexpr int kMinEventHeight = 16;

// Palette: light grid, quiet headers, the period's colours come from the events.
const QColor kBackground(0xFF, 0xFF, 0xFF);
// Background of day-view slots outside working time when no style function gives a colour.
const QColor kOffTime(0xEE, 0xF0, 0xF3);
// Month-view days outside the shown month or range, when their style has the default background.
const QColor kOtherMonth(0xF6, 0xF7, 0xF9);
const QColor kGridHour(0xD2, 0xD8, 0xE0);
const QColor kGridSub(0xEC, 0xEF, 0xF3);
const QColor kColumnLine(0xB4, 0xBD, 0xC9);
const QColor kHeaderBg(0xF3, 0xF5, 0xF8);
const QColor kHeaderBorder(0xC6, 0xCE, 0xD8);
const QColor kHeaderText(0x2D, 0x37, 0x48);
const QColor kMutedText(0x71, 0x80, 0x96);
const QColor kTodayBg(0xDB, 0xE9, 0xFB);
const QColor kAccent(0x1F, 0x5F, 0xBF);
const QColor kNowLine(0xE0, 0x3E, 0x3E);
// Translucent, so the grid and the cell colours show through the selection.
const QColor kSelectionFill(0x2F, 0x80, 0xED, 95);
const QColor kSelectionLine(0x31, 0x82, 0xCE);
const QColor kDefaultEvent(0x6B, 0x9B, 0xD1);
const QColor kEventText(0x1A, 0x20, 0x2C);
const QColor kFocusMark(0xE0, 0x7B, 0x00); // unlike any fill or line of the grid

// Used for every day and month name and every date format in the widget.
QLocale ptLocale()
{
    return QLocale(QLocale::Portuguese, QLocale::Portugal);
}

QDate mondayOf(const QDate& d)
{
    // dayOfWeek runs from 1 (Monday) to 7, so a Wednesday moves back 2 days and a Sunday back 6.
    return d.addDays(1 - d.dayOfWeek());
}

QColor mix(const QColor& a, const QColor& b, double t) // t of a, the rest of b
{
    // Linear blend per channel; alpha is dropped. mix(base, white, 0.42) keeps 42 % of the event
    // colour.
    return QColor(int(a.red() * t + b.red() * (1 - t)), int(a.green() * t + b.green() * (1 - t)),
        int(a.blue() * t + b.blue() * (1 - t)));
}

// Minutes of `t` within `day`, clamped to the day (independent of daylight-saving jumps).
double minuteOfDay(const QDateTime& t, const QDate& day)
{
    // Days before `day` give 0 and later days give 1440, so an event from 22:00 yesterday to 02:00
    // today spans minutes 0 to 120 today.
    if (t.date() < day)
        return 0;
    if (t.date() > day)
        return 24 * 60;
    return t.time().msecsSinceStartOfDay() / 60000.0;
}
double minuteOfDay(qint64 wall, const QDate& day)
{
    // The same clamp for a wall-clock millisecond value: offsets outside [0, msPerDay] become the
    // start or end of the day.
    const qint64 start = wallTime(day);
    return std::clamp(wall - start, qint64(0), msPerDay) / 60000.0;
}

QString capitalised(QString s)
{
    // Upper-cases only the first character, for locale names that start a title or header.
    if (!s.isEmpty())
        s[0] = s[0].toUpper();
    return s;
}

QString timeText(const QTime& t)
{
    return t.toString(QStringLiteral("HH:mm"));
}

QFont smallFont(const QFont& base)
{
    QFont f = base;
    // Point-sized fonts shrink to 88 % but not below 7 pt (10 pt gives 8.8 pt); pixel-sized fonts
    // shrink to 88 % but not below 9 px.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(std::max(7.0, f.pointSizeF() * 0.88));
    else
        f.setPixelSize(std::max(9, int(f.pixelSize() * 0.88)));
    return f;
}

QFont boldFont(const QFont& base)
{
    QFont f = base;
    f.setBold(true);
    return f;
}

QFont scaledFont(const QFont& base, double factor, bool bold)
{
    QFont f = base;
    // Unlike smallFont, there is no lower bound here.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * factor);
    else
        f.setPixelSize(int(f.pixelSize() * factor));
    f.setBold(bold);
    return f;
}

void reportLater(QObject* context, std::exception_ptr e)
{
    // Queued on the widget, so the error is reported after the current paint has returned.
    QMetaObject::invokeMethod(
        context, [e] { ui::reportError(e); }, Qt::QueuedConnection);
}

} // namespace

// ------------------------------------------------------------------------------------ setup

Scheduler::Scheduler(QWidget* parent)
    : QWidget(parent)
    , ownStorage_(new Storage(this))
    , storage_(ownStorage_)
    , date_(QDate::currentDate())
{
    // ViewType is registered so it can travel through QVariant and queued connections.
    qRegisterMetaType<sched::ViewType>();
    setFocusPolicy(Qt::StrongFocus);
    // paintEvent fills the whole rectangle itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);

    vScroll_ = new QScrollBar(Qt::Vertical, this);
    hScroll_ = new QScrollBar(Qt::Horizontal, this);
    vScroll_->hide();
    hScroll_->hide();
    connect(vScroll_, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(
        hScroll_, &QScrollBar::valueChanged, this, [this](int v) { ui::guarded([&] { setFirstVisibleResource(v); }); });

    navigator_ = new DateNavigator(this);
    navigator_->hide();
    // Hidden until setDateNavigatorVisible; attaching it now makes it follow this widget's date.
    navigator_->setScheduler(this);

    storageLink_ = connect(storage_, &Storage::eventsChanged, this, [this] { eventsChanged(); });
    // Starting from the present period, emitPeriodIfChanged reports only real changes later.
    lastPeriodStart_ = periodStart();
    lastPeriodFinish_ = periodFinish();
    // The day view opens at the start of working hours once it is shown and its height is known.
    pendingTop_ = workStart_;
    // The "now" line moves.
    auto* clock = new QTimer(this);
    clock->setInterval(60 * 1000);
    // Repaints once a minute, only while the day view shows today, so the line for the current
    // time moves.
    connect(clock, &QTimer::timeout, this, [this] {
        if (view_ == ViewType::Day && date_ == QDate::currentDate())
            update();
    });
    clock->start();
}

Scheduler::~Scheduler() = default;

void Scheduler::setStorage(Storage* storage)
{
    // A null storage means the widget's own.
    if (!storage)
        storage = ownStorage_;
    if (storage_ == storage)
        return;
    disconnect(storageLink_);
    storage_ = storage;
    storageLink_ = connect(storage_, &Storage::eventsChanged, this, [this] { eventsChanged(); });
    // When the storage on view is destroyed, the widget falls back to its own. These connections
    // are never removed, so the handler acts only when the destroyed storage is still the one
    // shown.
    connect(storage_, &QObject::destroyed, this, [this, storage] {
        if (storage_ == storage || !storage_)
            setStorage(nullptr);
    });
    // The navigator's bold days and this widget's layout and selected event follow the new
    // storage.
    navigator_->refresh();
    eventsChanged();
}

// ------------------------------------------------------------------------------------ resources

void Scheduler::addResource(const QString& id, const QString& name, const QColor& colour)
{
    // Duplicate ids are not checked; resourceIndex finds the first. relayout, since the column
    // count and the need for the paging bar may change.
    resources_.append(Resource { id, name, colour });
    relayout();
}

void Scheduler::clearResources()
{
    resources_.clear();
    // The first visible index is reset directly, without resourcePageChanged.
    firstResource_ = 0;
    relayout();
}

void Scheduler::setResourcesPerPage(int count)
{
    // Negative counts become 0, which shows every resource. The first visible index is clamped
    // again for the new page size.
    perPage_ = std::max(0, count);
    setFirstVisibleResource(firstResource_);
    relayout();
}

void Scheduler::setFirstVisibleResource(int index)
{
    const int shown = shownResourceCount();
    // Clamped so a full page stays in view: 10 resources 4 at a time allow first indexes 0 to 6.
    // resourcePageChanged is emitted only on a real change.
    index = std::clamp(index, 0, std::max(0, resourceCount() - shown));
    if (index == firstResource_)
        return;
    firstResource_ = index;
    if (hScroll_->value() != index)
        hScroll_->setValue(index);
    invalidate();
    Q_EMIT resourcePageChanged(index);
}

int Scheduler::shownResourceCount() const
{
    return perPage_ > 0 ? std::min(perPage_, resourceCount()) : resourceCount();
}

int Scheduler::resourceIndex(const QString& id) const
{
    for (int i = 0; i < resourceCount(); ++i)
        if (resources_[i].id == id)
            return i;
    return -1;
}

QVector<Scheduler::Column> Scheduler::visibleColumns() const
{
    QVector<Column> cols;
    // Without resources, one column with an empty id lets the day and week views still draw a
    // column.
    if (resources_.isEmpty()) {
        cols.append(Column {});
        return cols;
    }
    const int shown = shownResourceCount();
    for (int i = firstResource_; i < firstResource_ + shown && i < resourceCount(); ++i)
        cols.append(Column { resources_[i].id, resources_[i].name, resources_[i].colour });
    return cols;
}

QStringList Scheduler::visibleResourceIds() const
{
    QStringList ids;
    // Empty when there are no resources, not one empty id.
    if (!resources_.isEmpty())
        for (const Column& c : visibleColumns())
            ids << c.resourceId;
    return ids;
}

void Scheduler::setShowEventsWithoutResource(bool show)
{
    showUnassigned_ = show;
    invalidate();
}

QVector<int> Scheduler::columnResources(const QVector<Column>& cols) const
{
    QVector<int> r;
    for (const Column& c : cols)
        r << (c.resourceId.isEmpty() ? -2 : storage_->resourceIndex(c.resourceId));
    return r;
}

bool Scheduler::eventInColumn(const Storage::Item& e, int columnResource) const
{
    // Without resources every event shows. Events without a resource show in every column when
    // showUnassigned_ is set. Otherwise the indexes must match exactly, which -2 never does, since
    // e.resource is not negative by then.
    if (resources_.isEmpty())
        return true;
    if (e.resource < 0)
        return showUnassigned_;
    return e.resource == columnResource;
}

// ------------------------------------------------------------------------------------ views and dates

void Scheduler::setViewType(ViewType view)
{
    if (view_ == view)
        return;
    // The test is taken before view_ changes: the scroll bars are set for the day view only after
    // relayout has measured its body.
    const bool toDay = view == ViewType::Day;
    view_ = view;
    keyCell_ = KeyCell {}; // a cell of the other view's kind
    // A custom day range belongs to the month view only.
    if (view != ViewType::Month)
        rangeFirst_ = rangeLast_ = QDate();
    relayout();
    if (toDay)
        updateScrollBars();
    Q_EMIT viewTypeChanged(view);
    emitPeriodIfChanged();
}

void Scheduler::goToDate(const QDate& date)
{
    if (!date.isValid())
        return;
    // A custom month range survives while the date stays in the weeks it shows, from the Monday of
    // rangeFirst_'s week to the Sunday of rangeLast_'s; otherwise the month view falls back to the
    // date's calendar month.
    if (rangeFirst_.isValid() && (date < mondayOf(rangeFirst_) || date > mondayOf(rangeLast_).addDays(6)))
        rangeFirst_ = rangeLast_ = QDate();
    const bool changed = date != date_;
    date_ = date;
    // Invalidated even for the same date, so the layout is rebuilt.
    invalidate();
    if (changed)
        Q_EMIT dateChanged(date_);
    emitPeriodIfChanged();
}

void Scheduler::selectDays(const QDate& first, const QDate& last)
{
    if (!first.isValid() || !last.isValid())
        return;
    // The ends may come in either order.
    rangeFirst_ = std::min(first, last);
    rangeLast_ = std::max(first, last);
    // date_ moves to the range's first day only when it lies outside the range.
    const bool changed = date_ < rangeFirst_ || date_ > rangeLast_;
    if (changed)
        date_ = rangeFirst_;
    // The view is switched here directly: viewTypeChanged comes before dateChanged and
    // periodChanged, and the range just set is kept.
    if (view_ != ViewType::Month) {
        view_ = ViewType::Month;
        keyCell_ = KeyCell {};
        relayout();
        Q_EMIT viewTypeChanged(view_);
    } else {
        invalidate();
    }
    if (changed)
        Q_EMIT dateChanged(date_);
    emitPeriodIfChanged();
}

QDate Scheduler::firstSelectedDay() const
{
    return rangeFirst_.isValid() ? rangeFirst_ : periodStart();
}

QDate Scheduler::lastSelectedDay() const
{
    return rangeLast_.isValid() ? rangeLast_ : periodFinish();
}

QDate Scheduler::periodStart() const
{
    switch (view_) {
    case ViewType::Day:
        return date_;
    case ViewType::Week:
        return mondayOf(date_);
    case ViewType::Month:
        // The month grid starts on the Monday of the week holding the 1st, or holding rangeFirst_.
        return rangeFirst_.isValid() ? mondayOf(rangeFirst_) : mondayOf(QDate(date_.year(), date_.month(), 1));
    case ViewType::Year:
        return QDate(date_.year(), 1, 1);
    }
    return date_;
}

QDate Scheduler::periodFinish() const
{
    switch (view_) {
    case ViewType::Day:
        return date_;
    case ViewType::Week:
        return mondayOf(date_).addDays(6);
    case ViewType::Month: {
        // It ends on the Sunday of the week holding the month's last day, or rangeLast_, so the
        // grid always shows whole weeks.
        const QDate last = rangeFirst_.isValid() ? rangeLast_ : QDate(date_.year(), date_.month(), date_.daysInMonth());
        return mondayOf(last).addDays(6);
    }
    case ViewType::Year:
        return QDate(date_.year(), 12, 31);
    }
    return date_;
}

void Scheduler::nextPeriod()
{
    switch (view_) {
    case ViewType::Day:
        goToDate(date_.addDays(1));
        break;
    case ViewType::Week:
        goToDate(date_.addDays(7));
        break;
    case ViewType::Month:
        if (rangeFirst_.isValid()) {
            // A custom range moves by the whole grid it shows: a range spread over two grid weeks
            // gives days = 14 and moves both ends 14 days.
            const int days = int(periodStart().daysTo(periodFinish())) + 1;
            selectDays(rangeFirst_.addDays(days), rangeLast_.addDays(days));
        } else {
            // QDate::addMonths keeps the day within the new month, so 31 January moves to the end
            // of February.
            goToDate(date_.addMonths(1));
        }
        break;
    case ViewType::Year:
        goToDate(date_.addYears(1));
        break;
    }
}

void Scheduler::previousPeriod()
{
    switch (view_) {
    case ViewType::Day:
        goToDate(date_.addDays(-1));
        break;
    case ViewType::Week:
        goToDate(date_.addDays(-7));
        break;
    case ViewType::Month:
        if (rangeFirst_.isValid()) {
            const int days = int(periodStart().daysTo(periodFinish())) + 1;
            selectDays(rangeFirst_.addDays(-days), rangeLast_.addDays(-days));
        } else {
            goToDate(date_.addMonths(-1));
        }
        break;
    case ViewType::Year:
        goToDate(date_.addYears(-1));
        break;
    }
}

void Scheduler::emitPeriodIfChanged()
{
    const QDate s = periodStart(), f = periodFinish();
    // Emitted only when the first or last day actually changed, however many setters ran.
    if (s == lastPeriodStart_ && f == lastPeriodFinish_)
        return;
    lastPeriodStart_ = s;
    lastPeriodFinish_ = f;
    Q_EMIT periodChanged(s, f);
}

// ------------------------------------------------------------------------------------ time scale

void Scheduler::setTimeScale(int minutes)
{
    // The scale is kept within 1 to 60 minutes per slot.
    if (minutes <= 0)
        return;
    minutes = std::min(minutes, 60);
    if (minutes == scale_)
        return;
    // The time at the top is read before relayout changes the slot height and restored after it,
    // so the view stays on the same hour.
    const QTime top = topVisibleTime();
    scale_ = minutes;
    relayout();
    scrollToTime(top);
}

void Scheduler::setWorkStart(const QTime& t)
{
    if (!t.isValid())
        return;
    workStart_ = t;
    scrollToTime(t);
    update();
}

void Scheduler::setWorkFinish(const QTime& t)
{
    if (!t.isValid())
        return;
    workFinish_ = t;
    update();
}

// Until the widget is shown its height is unknown: the time is kept and applied once it is.
void Scheduler::scrollToTime(const QTime& t)
{
    if (!t.isValid())
        return;
    pendingTop_ = t;
    applyPendingScroll();
}

void Scheduler::applyPendingScroll()
{
    if (!pendingTop_.isValid())
        return;
    // Slot of the pending time times the slot height: 08:30 with 15-minute slots is slot 510 / 15
    // = 34.
    const int slot = pendingTop_.msecsSinceStartOfDay() / 60000 / scale_;
    vScroll_->setValue(slot * slotHeight());
    // The time stays pending until the day view is visible with a real body height. An earlier
    // setValue may be clamped by an empty range, and updateScrollBars applies it again.
    if (isVisible() && view_ == ViewType::Day && bodyRect_.height() > 0)
        pendingTop_ = QTime();
}

QTime Scheduler::topVisibleTime() const
{
    // max(1, …) keeps the division defined before any layout.
    const int slot = dayScroll() / std::max(1, slotHeight());
    return QTime(0, 0).addSecs(slot * scale_ * 60);
}

int Scheduler::slotHeight() const
{
    const int minimum = fontMetrics().height() + 6;
    // 48 px per hour, but never less than the font height plus 6: with a 16 px font, 15-minute
    // slots are 22 px rather than 12.
    return std::max(minimum, 48 * scale_ / 60);
}

int Scheduler::dayScroll() const
{
    // A hidden bar keeps its last value, which must not shift the grid.
    return vScroll_->isVisible() ? vScroll_->value() : 0;
}

QDateTime Scheduler::dayCellStart(int slot) const
{
    return QDateTime(date_, QTime(0, 0).addSecs(qint64(slot) * scale_ * 60));
}

QDateTime Scheduler::dayCellAt(const QDateTime& t) const
{
    // Integer division rounds down to the slot that holds the time.
    return dayCellStart(int(minuteOfDay(t, date_)) / scale_);
}

int Scheduler::slotAtY(int y, bool clamp) const
{
    // In content coordinates: the y inside the body plus the scroll offset. Points above the body
    // give -1.
    const int contentY = y - bodyRect_.top() + dayScroll();
    int slot = contentY >= 0 ? contentY / slotHeight() : -1;
    // With clamp (dragging) the result is pinned to the first or last slot; without it, any point
    // outside the slots gives -1.
    if (clamp)
        slot = std::clamp(slot, 0, slotCount() - 1);
    else if (slot < 0 || slot >= slotCount())
        return -1;
    return slot;
}

// ------------------------------------------------------------------------------------ styles

void Scheduler::setContentStyleFunction(ContentStyleFunction f)
{
    // A new function starts with a clean record, so its first failure is reported.
    contentStyle_ = std::move(f);
    styleFailed_ = false;
    update();
}

void Scheduler::setWorkTimeFunction(WorkTimeFunction f)
{
    workTime_ = std::move(f);
    styleFailed_ = false;
    update();
}

bool Scheduler::isWorkTime(const QDateTime& time, const QString& resourceId) const
{
    if (workTime_)
        return workTime_(time, resourceId);
    const QTime t = time.time();
    // The default working window is [workStart_, workFinish_).
    return t >= workStart_ && t < workFinish_;
}

// The window's handlers run while painting; a failure is reported once, after the paint, and the
// cell keeps the default colour.
CellStyle Scheduler::cellStyle(const QDateTime& start, const QDateTime& finish, const QString& resourceId) const
{
    // The style function's background comes first; without one, working time decides in the day
    // view only, and every other view uses the plain background.
    CellStyle style;
    try {
        if (contentStyle_)
            style = contentStyle_(start, finish, resourceId);
        if (!style.background.isValid()) {
            if (view_ == ViewType::Day)
                style.background = isWorkTime(start, resourceId) ? kBackground : kOffTime;
            else
                style.background = kBackground;
        }
    } catch (...) {
        // paintFailure_ marks this paint as failed; styleFailed_ keeps further failures of the
        // same run of paints from being reported again.
        paintFailure_ = true;
        if (!styleFailed_) {
            styleFailed_ = true;
            // The const_cast only supplies the QObject context for the queued report.
            reportLater(const_cast<Scheduler*>(this), std::current_exception());
        }
        style = CellStyle {};
        style.background = kBackground;
    }
    return style;
}

// ------------------------------------------------------------------------------------ selection

void Scheduler::setSelectionInternal(const QDateTime& start, const QDateTime& finish, const QString& resource)
{
    // An unchanged selection neither repaints nor emits selectionChanged.
    if (start == selStart_ && finish == selFinish_ && resource == selResource_)
        return;
    selStart_ = start;
    selFinish_ = finish;
    selResource_ = resource;
    update();
    Q_EMIT selectionChanged();
}

void Scheduler::selectRange(const QDateTime& start, const QDateTime& finish, const QString& resourceId)
{
    if (!start.isValid()) {
        clearSelection();
        return;
    }
    // An invalid finish gives an empty range at the start; reversed ends are swapped.
    QDateTime s = start, f = finish.isValid() ? finish : start;
    if (f < s)
        std::swap(s, f);
    // Moves to the start's day when it lies outside the shown period.
    if (s.date() < periodStart() || s.date() > periodFinish())
        goToDate(s.date());
    if (view_ == ViewType::Day) {
        // In the day view, a start row outside the visible part is scrolled to one slot below the
        // top edge.
        const int y = int(minuteOfDay(s, date_) / scale_) * slotHeight();
        if (vScroll_->isVisible() && (y < vScroll_->value() || y >= vScroll_->value() + bodyRect_.height()))
            vScroll_->setValue(y - slotHeight());
    }
    // The keyboard cell follows the range's start: its slot in the day view, its day otherwise.
    keyCell_ = KeyCell { view_ == ViewType::Day ? dayCellAt(s) : QDateTime(s.date(), QTime(0, 0)), resourceId };
    setSelectionInternal(s, f, resourceId);
}

void Scheduler::clearSelection()
{
    keyCell_ = KeyCell {};
    setSelectionInternal(QDateTime(), QDateTime(), QString());
}

void Scheduler::setSelectedEventInternal(const QVariant& id)
{
    // Two null ids count as the same, and so do two equal valid ids; anything else is a change.
    const bool same = (selectedEvent_.isNull() && id.isNull()) || (selectedEvent_.isValid() && selectedEvent_ == id);
    if (same)
        return;
    selectedEvent_ = id;
    update();
    Q_EMIT eventSelectionChanged(id);
}

void Scheduler::selectEvent(const QVariant& id)
{
    // An id the storage does not hold clears the selected event.
    setSelectedEventInternal(storage_->findEvent(id) ? id : QVariant());
}

// ------------------------------------------------------------------------------------ keyboard

Scheduler::KeyCell Scheduler::keyCell() const
{
    // A stored cell is kept only while its day lies in the period and, in the day and week views
    // with resources, its resource is on the current page.
    const QStringList shown = visibleResourceIds();
    const bool byDay = view_ == ViewType::Month || view_ == ViewType::Year;
    if (keyCell_.isValid()) {
        const QDate d = keyCell_.start.date();
        if (d >= periodStart() && d <= periodFinish()
            && (byDay || resources_.isEmpty() || shown.contains(keyCell_.resourceId)))
            return KeyCell { view_ == ViewType::Day ? dayCellAt(keyCell_.start) : QDateTime(d, QTime(0, 0)),
                keyCell_.resourceId }; // on the cells of the present time scale
    }
    // Nothing chosen on view: the first cell the view shows.
    if (view_ == ViewType::Day) {
        const int sh = slotHeight();
        // Rounds up to the first slot fully in view: scroll 50 and slot height 22 give (50 + 21) /
        // 22 = 3, which starts at 66.
        const int slot = std::min(slotCount() - 1, (dayScroll() + sh - 1) / sh);
        return KeyCell { dayCellStart(slot), shown.value(0) };
    }
    // Other views use date_ when it lies in the period, else the period's first day.
    const QDate d = date_ >= periodStart() && date_ <= periodFinish() ? date_ : periodStart();
    QString resource;
    if (view_ == ViewType::Week || (view_ == ViewType::Month && shown.size() == 1))
        resource = shown.value(0); // as a click on the cell gives it
    return KeyCell { QDateTime(d, QTime(0, 0)), resource };
}

QDateTime Scheduler::keyCellFinish(const KeyCell& c) const
{
    // One slot in the day view, one whole day in the others.
    return view_ == ViewType::Day ? c.start.addSecs(scale_ * 60) : QDateTime(c.start.date().addDays(1), QTime(0, 0));
}

bool Scheduler::selectionHoldsKeyCell() const
{
    const KeyCell c = keyCell();
    // True when the selection, for the same resource, covers the whole cell.
    return hasSelection() && selResource_ == c.resourceId && selStart_ <= c.start && selFinish_ >= keyCellFinish(c);
}

// Only with the focus: without it no mark shows, and the selection is what the user chose.
void Scheduler::takeKeyCell(bool withBooking)
{
    if (!hasFocus())
        return;
    // A selection that does not cover the cell is replaced by the cell, with the booking under it
    // selected. One that does cover it is kept, and with withBooking only the booking under the
    // cell is selected.
    if (!selectionHoldsKeyCell())
        chooseKeyCell(keyCell());
    else if (withBooking)
        setSelectedEventInternal(bookingAt(keyCell()));
}

void Scheduler::moveKeyCell(int key, bool extend)
{
    KeyCell c = keyCell();
    QDate day = c.start.date();
    QTime time = c.start.time();
    // Only the day and week views have resource columns to step through.
    const bool columns = view_ == ViewType::Day || view_ == ViewType::Week;
    if (key == Qt::Key_Left || key == Qt::Key_Right) {
        const int step = key == Qt::Key_Left ? -1 : 1;
        const int r = resourceIndex(c.resourceId);
        // Steps over all resources, not only those on the page; revealKeyCell pages to it
        // afterwards. Example: in the week view with A, B and C, Right from C on Monday goes to A
        // on Tuesday.
        if (columns && r >= 0 && r + step >= 0 && r + step < resourceCount()) {
            c.resourceId = resources_[r + step].id;
        } else {
            // On to the neighbouring day, in its last (first) column.
            day = day.addDays(step);
            if (columns && !resources_.isEmpty())
                c.resourceId = resources_[step < 0 ? resourceCount() - 1 : 0].id;
        }
        // Shift only stretches the selection for Up and Down in the day view.
        extend = false;
    } else {
        const int step = key == Qt::Key_Up ? -1 : 1;
        if (view_ == ViewType::Day) {
            // One slot, kept within the day.
            const int slot = std::clamp(time.msecsSinceStartOfDay() / 60000 / scale_ + step, 0, slotCount() - 1);
            time = QTime(0, 0).addSecs(qint64(slot) * scale_ * 60);
        } else {
            // Up and Down move one day in the week view (rows are days) and one week in the month
            // and year views.
            day = day.addDays(view_ == ViewType::Week ? step : 7 * step);
            extend = false;
        }
    }
    c.start = QDateTime(day, time);
    chooseKeyCell(c, extend);
}

// The cell becomes the chosen one and the selection (stretched from its other end when
// `extend`), with the booking under it, or the `placed` piece's booking, as the selected event.
void Scheduler::chooseKeyCell(const KeyCell& c, bool extend, int placed)
{
    // The booking's id is read before revealKeyCell, which may change the date and so mark the
    // layout dirty; placed_ is rebuilt later, and `placed` refers to the present layout.
    const QVariant booking = placed >= 0 ? storage_->event(placed_[placed].event).id : QVariant();
    revealKeyCell(c);
    QDateTime s = c.start, f = keyCellFinish(c);
    // Stretches only within one day and one resource in the day view.
    if (extend && view_ == ViewType::Day && hasSelection() && selResource_ == c.resourceId
        && selStart_.date() == s.date()) {
        const QDateTime lastCell = selFinish_.addSecs(-scale_ * 60);
        // The anchor is the selection's far end from the previous keyboard cell. With 09:00–10:00
        // selected in 15-minute slots and the cell at 09:45, the anchor is 09:00, and Down to
        // 10:00 gives 09:00–10:15.
        const QDateTime anchor = keyCell_.start == selStart_ ? lastCell : selStart_;
        s = std::min(anchor, c.start);
        f = std::max(anchor, c.start).addSecs(scale_ * 60);
    }
    keyCell_ = c;
    setSelectionInternal(s, f, c.resourceId);
    setSelectedEventInternal(placed < 0 ? bookingAt(c) : booking);
    update();
}

// The cell's column among those shown (0 in the month view, where the columns are days).
int Scheduler::keyColumn(const KeyCell& c) const
{
    // A resource that is not on view counts as column 0.
    return view_ == ViewType::Month ? 0 : std::max(0, int(visibleResourceIds().indexOf(c.resourceId)));
}

// Whether the piece is laid out in the cell's column and day.
bool Scheduler::inKeyCell(const Placed& p, const KeyCell& c) const
{
    // Matches a laid-out piece by its day and column index.
    return p.day == c.start.date() && p.column == keyColumn(c);
}

// The first booking laid out in the cell (none in the year view).
QVariant Scheduler::bookingAt(const KeyCell& c) const
{
    // layoutEvents first, since the cached pieces may be stale.
    layoutEvents();
    const qint64 from = wallTime(c.start), to = wallTime(keyCellFinish(c));
    for (const Placed& p : placed_) {
        const Storage::Item& e = storage_->item(p.event);
        // Zero-length bookings count as one minute long, so one at the cell's start is found. The
        // first matching piece in layout order wins.
        if (inKeyCell(p, c) && e.start < to && std::max(e.finish, e.start + 60000) > from)
            return storage_->event(p.event).id;
    }
    return {};
}

// The view follows the chosen cell: its day, its resource's page, its time.
void Scheduler::revealKeyCell(const KeyCell& c)
{
    const QDate d = c.start.date();
    // In the year view date_ is the ringed day, so even a day within the year is moved to.
    if (d < periodStart() || d > periodFinish() || (view_ == ViewType::Year && d != date_))
        goToDate(d);
    const int r = resourceIndex(c.resourceId);
    // Pages the resources as little as needed for the cell's column to be in view.
    if ((view_ == ViewType::Day || view_ == ViewType::Week) && r >= 0) {
        if (r < firstResource_)
            setFirstVisibleResource(r);
        else if (r >= firstResource_ + shownResourceCount())
            setFirstVisibleResource(r - shownResourceCount() + 1);
    }
    // Scrolls only as far as needed for the whole slot to be in view.
    if (view_ == ViewType::Day && vScroll_->isVisible()) {
        const int sh = slotHeight();
        const int y = int(minuteOfDay(c.start, date_)) / scale_ * sh;
        if (y < vScroll_->value())
            vScroll_->setValue(y);
        else if (y + sh > vScroll_->value() + bodyRect_.height())
            vScroll_->setValue(y + sh - bodyRect_.height());
    }
}

// Nothing selected, or a null id, gives -1.
int Scheduler::currentPlaced() const
{
    if (!selectedEvent_.isValid() || selectedEvent_.isNull())
        return -1;
    layoutEvents();
    const KeyCell c = keyCell();
    int found = -1;
    // A booking spanning several days or columns has several pieces; the one in the keyboard cell
    // is preferred, otherwise the first.
    for (int i = 0; i < placed_.size(); ++i) {
        if (!(storage_->event(placed_[i].event).id == selectedEvent_))
            continue;
        if (inKeyCell(placed_[i], c))
            return i;
        if (found < 0)
            found = i;
    }
    return found;
}

// The next (previous) booking on view, in the order they are laid out (by column, day and start),
// from the selected one or else from the chosen cell; false when there is none.
bool Scheduler::stepBooking(bool next)
{
    // Moves through the laid-out pieces in their order in placed_.
    layoutEvents();
    const int n = int(placed_.size());
    const int step = next ? 1 : -1;
    int target = -1;
    const int current = currentPlaced();
    if (current >= 0) {
        // From the current piece, pieces of the same booking are passed over, so a booking laid
        // out in several cells counts once.
        for (int i = current + step; i >= 0 && i < n && target < 0; i += step)
            if (!(storage_->event(placed_[i].event).id == selectedEvent_))
                target = i;
    } else {
        const KeyCell c = keyCell();
        // Outside the day view y is -1, so every piece in the keyboard cell's own day and column
        // counts as not before it.
        const double y = view_ == ViewType::Day ? minuteOfDay(c.start, date_) / scale_ * slotHeight() : -1;
        const auto here = std::make_tuple(c.start.date(), keyColumn(c), y);
        // Next takes the first piece not before the keyboard cell; previous, scanning from the
        // end, takes the last piece before it.
        for (int i = next ? 0 : n - 1; i >= 0 && i < n && target < 0; i += step) {
            const auto at = std::make_tuple(placed_[i].day, placed_[i].column, placed_[i].rect.top());
            if (next ? !(at < here) : at < here)
                target = i;
        }
    }
    if (target < 0)
        return false;
    const Placed& p = placed_[target];
    const QStringList shown = visibleResourceIds();
    KeyCell c;
    // In the month view the columns are weekdays, so the keyboard cell keeps its resource;
    // otherwise the piece's column gives the resource.
    c.resourceId = view_ == ViewType::Month ? keyCell().resourceId : shown.value(p.column);
    if (view_ == ViewType::Day)
        c.start = dayCellAt(storage_->event(p.event).start);
    else
        c.start = QDateTime(p.day, QTime(0, 0));
    chooseKeyCell(c, false, target);
    return true;
}

// ------------------------------------------------------------------------------------ geometry

void Scheduler::setNavigationBarVisible(bool visible)
{
    // The title bar takes its height from the content, so the layout is redone.
    navBar_ = visible;
    relayout();
}

void Scheduler::setDateNavigatorVisible(bool visible)
{
    navigator_->setVisible(visible);
    relayout();
}

bool Scheduler::dateNavigatorVisible() const
{
    // isHidden reflects the setting even while this widget itself is not yet shown, which
    // isVisible would not.
    return !navigator_->isHidden();
}

void Scheduler::resizeEvent(QResizeEvent*)
{
    relayout();
}

void Scheduler::showEvent(QShowEvent*)
{
    // Also the first point where the real height is known, so relayout applies a pending scroll
    // time.
    relayout();
}

void Scheduler::changeEvent(QEvent* e)
{
    // Slot heights and the list entries depend on the font.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange)
        relayout();
    QWidget::changeEvent(e);
}

// A deleted booking must not stay selected: the window would act on another row next time.
void Scheduler::eventsChanged()
{
    // Any change in the storage invalidates the layout.
    invalidate();
    if (selectedEvent_.isValid() && !storage_->findEvent(selectedEvent_))
        ui::guarded([&] { setSelectedEventInternal(QVariant()); });
}

void Scheduler::invalidate()
{
    // Only marks the layout stale; layoutEvents rebuilds it the next time it is needed.
    layoutDirty_ = true;
    update();
}

void Scheduler::relayout()
{
    // The widget is carved from the outside in: the navigator on the right, the title bar on top,
    // the paging bar at the bottom, and what remains for the view.
    QRect r = rect();
    if (dateNavigatorVisible()) {
        const QSize hint = navigator_->sizeHint();
        // Width clamped to 220–260; height at least 190 but no more than the widget, with a 4 px
        // gap to the content.
        const int w = std::clamp(hint.width(), 220, 260);
        navigator_->setGeometry(r.right() - w + 1, r.top(), w, std::min(r.height(), std::max(hint.height(), 190)));
        r.setRight(r.right() - w - 4);
    }
    if (navBar_) {
        titleRect_ = QRect(r.left(), r.top(), r.width(), kTitleHeight);
        // Centres the 26 px buttons in the 36 px bar: 5 px above and below.
        const int by = titleRect_.top() + (kTitleHeight - 26) / 2;
        prevRect_ = QRect(titleRect_.left() + 8, by, 30, 26);
        nextRect_ = QRect(prevRect_.right() + 5, by, 30, 26);
        todayRect_ = QRect(nextRect_.right() + 9, by, 62, 26);
        r.setTop(titleRect_.bottom() + 1);
    } else {
        titleRect_ = prevRect_ = nextRect_ = todayRect_ = QRect();
    }
    const int shown = shownResourceCount();
    // Paging is needed only when some resources do not fit; the year view has no columns.
    const bool paging = view_ != ViewType::Year && resourceCount() > shown;
    if (paging) {
        const int h = hScroll_->sizeHint().height();
        hScroll_->setGeometry(r.left(), r.bottom() - h + 1, r.width(), h);
        hScroll_->setRange(0, resourceCount() - shown);
        hScroll_->setPageStep(shown);
        hScroll_->setSingleStep(1);
        hScroll_->setValue(firstResource_);
        r.setBottom(r.bottom() - h);
    }
    hScroll_->setVisible(paging);
    contentRect_ = r;
    columnCount_ = int(visibleColumns().size());

    headerRect_ = rulerRect_ = bodyRect_ = QRect();
    bool needV = false;
    switch (view_) {
    case ViewType::Day: {
        const int bodyH = r.height() - kHeaderHeight;
        // The vertical bar is shown only when all the slots do not fit the body, and header and
        // body then narrow by its width.
        needV = slotCount() * slotHeight() > bodyH;
        const int sw = needV ? vScroll_->sizeHint().width() : 0;
        headerRect_ = QRect(r.left() + kRulerWidth, r.top(), r.width() - kRulerWidth - sw, kHeaderHeight);
        rulerRect_ = QRect(r.left(), r.top() + kHeaderHeight, kRulerWidth, bodyH);
        bodyRect_ = QRect(rulerRect_.right() + 1, rulerRect_.top(), headerRect_.width(), bodyH);
        // The bar also runs along the header, down the full content height.
        if (needV)
            vScroll_->setGeometry(r.right() - sw + 1, r.top(), sw, r.height());
        break;
    }
    case ViewType::Week:
        headerRect_ = QRect(r.left() + kDayLabelWidth, r.top(), r.width() - kDayLabelWidth, kHeaderHeight);
        rulerRect_ = QRect(r.left(), r.top() + kHeaderHeight, kDayLabelWidth, r.height() - kHeaderHeight);
        bodyRect_ = QRect(rulerRect_.right() + 1, rulerRect_.top(), headerRect_.width(), rulerRect_.height());
        break;
    case ViewType::Month:
        headerRect_ = QRect(r.left(), r.top(), r.width(), kHeaderHeight - 4);
        bodyRect_ = QRect(r.left(), headerRect_.bottom() + 1, r.width(), r.height() - headerRect_.height());
        break;
    case ViewType::Year:
        bodyRect_ = r;
        break;
    }
    vScroll_->setVisible(needV);
    updateScrollBars();
    invalidate();
}

void Scheduler::updateScrollBars()
{
    if (view_ != ViewType::Day)
        return;
    const int total = slotCount() * slotHeight();
    // The range is the part of the slot column that does not fit the body.
    vScroll_->setRange(0, std::max(0, total - bodyRect_.height()));
    vScroll_->setPageStep(std::max(1, bodyRect_.height()));
    vScroll_->setSingleStep(slotHeight());
    // With the range set, a pending scroll time can now take effect.
    applyPendingScroll();
}

QRect Scheduler::dayColumnRect(int col) const
{
    const int n = std::max(1, columnCount_);
    // Integer division hands the remainder to the later columns: a width of 301 in 3 columns gives
    // edges 0, 100, 200, 301, so widths 100, 100, 101.
    const int x0 = bodyRect_.left() + col * bodyRect_.width() / n;
    const int x1 = bodyRect_.left() + (col + 1) * bodyRect_.width() / n;
    return QRect(x0, bodyRect_.top(), x1 - x0, bodyRect_.height());
}

QVector<QDate> Scheduler::monthWeeks() const
{
    QVector<QDate> weeks;
    // The Monday of each grid row, from periodStart to periodFinish: 4 to 6 entries.
    const QDate last = periodFinish();
    for (QDate d = periodStart(); d <= last; d = d.addDays(7))
        weeks << d;
    return weeks;
}

// Week view: row = day, col = resource column; month view: row = week, col = weekday.
QRect Scheduler::listCellRect(int row, int col) const
{
    // The same integer division as dayColumnRect, so the cells tile the body without gaps.
    const int rows = view_ == ViewType::Week ? 7 : std::max(1, int(monthWeeks().size()));
    const int cols = view_ == ViewType::Week ? std::max(1, columnCount_) : 7;
    const int x0 = bodyRect_.left() + col * bodyRect_.width() / cols;
    const int x1 = bodyRect_.left() + (col + 1) * bodyRect_.width() / cols;
    const int y0 = bodyRect_.top() + row * bodyRect_.height() / rows;
    const int y1 = bodyRect_.top() + (row + 1) * bodyRect_.height() / rows;
    return QRect(x0, y0, x1 - x0, y1 - y0);
}

QString Scheduler::titleText() const
{
    const QLocale loc = ptLocale();
    switch (view_) {
    case ViewType::Day:
        return capitalised(loc.toString(date_, QStringLiteral("dddd, d 'de' MMMM 'de' yyyy")));
    case ViewType::Week:
    case ViewType::Month: {
        // A plain month shows its name and year; a custom range or a week shows its first and last
        // days, with the month and year written only where they differ.
        if (view_ == ViewType::Month && !rangeFirst_.isValid())
            return capitalised(loc.toString(date_, QStringLiteral("MMMM 'de' yyyy")));
        const QDate a = view_ == ViewType::Week ? periodStart() : rangeFirst_;
        const QDate b = view_ == ViewType::Week ? periodFinish() : rangeLast_;
        if (a.year() != b.year())
            return loc.toString(a, QStringLiteral("d 'de' MMMM 'de' yyyy")) + QStringLiteral(" – ")
                + loc.toString(b, QStringLiteral("d 'de' MMMM 'de' yyyy"));
        if (a.month() != b.month())
            return loc.toString(a, QStringLiteral("d 'de' MMMM")) + QStringLiteral(" – ")
                + loc.toString(b, QStringLiteral("d 'de' MMMM 'de' yyyy"));
        return QString::number(a.day()) + QStringLiteral(" – ")
            + loc.toString(b, QStringLiteral("d 'de' MMMM 'de' yyyy"));
    }
    case ViewType::Year:
        return QString::number(date_.year());
    }
    return {};
}

// ------------------------------------------------------------------------------------ layout of events

void Scheduler::layoutEvents() const
{
    // const but rebuilds the mutable caches: when invalidated, or when the storage's version has
    // moved on.
    if (!layoutDirty_ && layoutVersion_ == storage_->version())
        return;
    layoutDirty_ = false;
    layoutVersion_ = storage_->version();
    placed_.clear();
    more_.clear();
    yearMonths_.clear();
    busyDays_.clear();
    switch (view_) {
    case ViewType::Day:
        layoutDayEvents();
        break;
    case ViewType::Week:
    case ViewType::Month:
        layoutListEvents();
        break;
    case ViewType::Year: {
        const QDate first(date_.year(), 1, 1), last(date_.year(), 12, 31);
        const QVector<int> cols = columnResources(visibleColumns());
        for (int i = 0; i < storage_->eventCount(); ++i) {
            const Storage::Item& e = storage_->item(i);
            const QDate startDay = wallDate(e.start), finishDay = wallDate(e.finish);
            const QDate a = std::max(startDay, first);
            QDate b = std::min(finishDay, last);
            // An event ending exactly at midnight does not mark its end day.
            if (wallMsecs(e.finish) == 0 && finishDay > startDay)
                b = std::min(b, finishDay.addDays(-1));
            if (a > b)
                continue;
            bool shown = false;
            // A day counts as busy only when the event shows in at least one visible column.
            for (int c : cols)
                shown = shown || eventInColumn(e, c);
            if (!shown)
                continue;
            for (QDate d = a; d <= b; d = d.addDays(1))
                busyDays_.insert(d);
        }
        const QRect r = bodyRect_.adjusted(10, 8, -10, -8);
        // Months per row: 6 when the body is more than 2.2 times as wide as tall, 4 when wider
        // than tall, else 3; rows = 12 / that, i.e. 2, 3 or 4. Example: 1000 × 400 gives 6 × 2.
        const int cols3 = r.width() >= r.height() ? (r.width() > 2.2 * r.height() ? 6 : 4) : 3;
        const int rows = 12 / cols3;
        for (int m = 0; m < 12; ++m) {
            const int c = m % cols3, row = m / cols3;
            const int x0 = r.left() + c * r.width() / cols3, x1 = r.left() + (c + 1) * r.width() / cols3;
            const int y0 = r.top() + row * r.height() / rows, y1 = r.top() + (row + 1) * r.height() / rows;
            // The cell is inset 6 px by 4 px, leaving gaps between months.
            yearMonths_.append(
                YearMonth { QRect(x0, y0, x1 - x0, y1 - y0).adjusted(6, 4, -6, -4), QDate(date_.year(), m + 1, 1) });
        }
        break;
    }
    }
}

void Scheduler::layoutDayEvents() const
{
    const QVector<Column> cols = visibleColumns();
    const QVector<int> colResources = columnResources(cols);
    const qint64 dayStart = wallTime(date_);
    const qint64 dayEnd = dayStart + msPerDay;
    // Pixels per minute: a 22 px slot of 15 minutes gives about 1.47.
    const double pxPerMinute = double(slotHeight()) / scale_;
    const Storage& events = *storage_;

    // Events of the day once, then per column.
    QVector<int> today;
    for (int i = 0; i < events.eventCount(); ++i) {
        const Storage::Item& e = events.item(i);
        // Zero-length events count as one minute, so one at midnight still belongs to the day.
        const qint64 end = std::max(e.finish, e.start + 60000);
        if (e.start < dayEnd && end > dayStart)
            today << i;
    }
    struct Item {
        int event;
        double y0, y1;
        int lane = 0;
    };
    for (int c = 0; c < cols.size(); ++c) {
        QVector<Item> items;
        for (int i : today) {
            const Storage::Item& e = events.item(i);
            if (!eventInColumn(e, colResources[c]))
                continue;
            // y is in content coordinates; painting and hit testing add the body top and subtract
            // the scroll.
            const double y0 = minuteOfDay(e.start, date_) * pxPerMinute;
            double y1 = minuteOfDay(e.finish, date_) * pxPerMinute;
            y1 = std::max(y1, y0 + kMinEventHeight);
            items.append(Item { i, y0, y1 });
        }
        // Ordered by top, then longer first at the same top, then by storage row, so the layout is
        // the same on every pass.
        std::sort(items.begin(), items.end(), [&](const Item& a, const Item& b) {
            if (a.y0 != b.y0)
                return a.y0 < b.y0;
            if (a.y1 != b.y1)
                return a.y1 > b.y1;
            return events.item(a.event).row < events.item(b.event).row;
        });
        const QRect col = dayColumnRect(c);
        // A strip on the right, up to 12 px or a sixth of the column, is left without events.
        const int margin = std::min(12, col.width() / 6);
        const double usable = col.width() - margin - 3;
        int i = 0;
        while (i < items.size()) {
            // A cluster: events that overlap one another directly or through others.
            int j = i;
            double clusterEnd = items[i].y1;
            QVector<double> laneEnds;
            // The cluster grows while the next item starts before the latest end seen so far.
            while (j < items.size() && (j == i || items[j].y0 < clusterEnd)) {
                Item& it = items[j];
                int lane = 0;
                // First lane whose last item has ended, with a 0.01 px tolerance for touching
                // edges. Example: A 9–11, B 9:30–10, C 10–10:30 gives A lane 0, B lane 1, and C
                // lane 1 again, since B ends at 10; two lanes, each half the width.
                while (lane < laneEnds.size() && laneEnds[lane] > it.y0 + 0.01)
                    ++lane;
                if (lane == laneEnds.size())
                    laneEnds.append(it.y1);
                else
                    laneEnds[lane] = it.y1;
                it.lane = lane;
                clusterEnd = std::max(clusterEnd, it.y1);
                ++j;
            }
            const int lanes = int(laneEnds.size());
            // Every item of a cluster takes the same width, even one that overlaps only part of
            // the cluster.
            const double w = usable / lanes;
            for (int k = i; k < j; ++k) {
                const Item& it = items[k];
                const Storage::Item& e = events.item(it.event);
                Placed p;
                p.event = it.event;
                // 2 px from the column's left, at least 4 px wide, with a 1 px gap above and
                // below.
                p.rect = QRectF(col.left() + 2 + it.lane * w, it.y0 + 1, std::max(4.0, w - 2), it.y1 - it.y0 - 2);
                p.day = date_;
                p.column = c;
                p.continuesBefore = e.start < dayStart;
                p.continuesAfter = e.finish > dayEnd;
                placed_.append(p);
            }
            i = j;
        }
    }
}

void Scheduler::layoutListEvents() const
{
    const QVector<Column> cols = visibleColumns();
    const QDate first = periodStart(), last = periodFinish();
    const int days = int(first.daysTo(last)) + 1;
    const QVector<int> colResources = columnResources(cols);
    const Storage& events = *storage_;

    // Bucket the period's events by day.
    QVector<QVector<int>> byDay(days);
    for (int i = 0; i < events.eventCount(); ++i) {
        const Storage::Item& e = events.item(i);
        QDate a = wallDate(e.start), b = wallDate(e.finish);
        // Ending at midnight does not touch the next day.
        if (b > a && wallMsecs(e.finish) == 0)
            b = b.addDays(-1);
        if (b < first || a > last)
            continue;
        a = std::max(a, first);
        b = std::min(b, last);
        // An event is listed on every day it touches within the period.
        for (QDate d = a; d <= b; d = d.addDays(1))
            byDay[int(first.daysTo(d))] << i;
    }
    auto byStart = [&](int a, int b) {
        const Storage::Item &ea = events.item(a), &eb = events.item(b);
        if (ea.start != eb.start)
            return ea.start < eb.start;
        // At the same start, items sort by resource id, with items without a resource as an empty
        // id and so first, then by storage row.
        if (ea.resource != eb.resource) {
            const QString none;
            const QString& ra = ea.resource >= 0 ? events.resourceId(ea.resource) : none;
            const QString& rb = eb.resource >= 0 ? events.resourceId(eb.resource) : none;
            if (ra != rb)
                return ra < rb;
        }
        return ea.row < eb.row;
    };
    // Two-line entries (times, then the caption) while a day has room for them, else one line each.
    const int lineH = fontMetrics().height() + 5;
    const int tallH = fontMetrics().height() + QFontMetrics(smallFont(font())).height() + 8;

    auto place = [&](const QRect& area, const QDate& day, int column, QVector<int> list) {
        std::sort(list.begin(), list.end(), byStart);
        // Two-line entries only when every entry fits at that height; otherwise all of them take
        // one line.
        const int h = int(list.size()) * tallH <= area.height() ? tallH : lineH;
        const int fit = std::max(0, area.height() / h);
        // When not everything fits, one line is given up to the "+n mais" mark. Example: 100 px,
        // one-line entries of 21 px and 6 events give fit 4, 3 shown and a mark for 3. When
        // nothing fits, the mark holds them all.
        const int shown = int(list.size()) <= fit ? int(list.size()) : std::max(0, fit - 1);
        for (int k = 0; k < shown; ++k) {
            const Storage::Item& e = events.item(list[k]);
            Placed p;
            p.event = list[k];
            p.rect = QRectF(area.left(), area.top() + k * h, area.width(), h - 2);
            p.day = day;
            p.column = column;
            // A piece carries marks for continuing from the day before or into the next day, which
            // the painter shows as "…".
            p.continuesBefore = wallDate(e.start) < day;
            p.continuesAfter = e.finish > wallTime(day.addDays(1));
            placed_.append(p);
        }
        if (shown < list.size())
            more_.append(MoreMark {
                QRect(area.left(), area.top() + shown * h, area.width(), lineH - 2), day, int(list.size()) - shown });
    };

    if (view_ == ViewType::Week) {
        for (int d = 0; d < 7; ++d)
            for (int c = 0; c < cols.size(); ++c) {
                QVector<int> list;
                for (int i : byDay[d])
                    if (eventInColumn(events.item(i), colResources[c]))
                        list << i;
                place(listCellRect(d, c).adjusted(3, 3, -4, -2), first.addDays(d), c, list);
            }
        return;
    }
    // The period runs Monday to Sunday, so days is a whole number of weeks.
    const int weeks = days / 7;
    const int dayNumberH = fontMetrics().height() + 6;
    for (int w = 0; w < weeks; ++w)
        for (int wd = 0; wd < 7; ++wd) {
            const int d = w * 7 + wd;
            QVector<int> list;
            // In the month view an event shows when any visible column would show it; everything
            // goes into column 0.
            for (int i : byDay[d]) {
                bool shown = false;
                for (int c : colResources)
                    shown = shown || eventInColumn(events.item(i), c);
                if (shown)
                    list << i;
            }
            // The top of each cell is kept free for the day number.
            place(listCellRect(w, wd).adjusted(3, dayNumberH, -4, -2), first.addDays(d), 0, list);
        }
}

// ------------------------------------------------------------------------------------ hit testing

HitInfo Scheduler::hitTest(const QPoint& pos) const
{
    HitInfo h;
    // Title first, then the content; the result stays "nothing" outside both.
    if (navBar_ && titleRect_.contains(pos)) {
        h.kind = prevRect_.contains(pos) ? HitInfo::PreviousButton
            : nextRect_.contains(pos)    ? HitInfo::NextButton
            : todayRect_.contains(pos)   ? HitInfo::TodayButton
                                         : HitInfo::Title;
        return h;
    }
    if (!contentRect_.contains(pos))
        return h;
    layoutEvents();
    const QVector<Column> cols = visibleColumns();

    switch (view_) {
    case ViewType::Day: {
        if (headerRect_.contains(pos)) {
            h.kind = HitInfo::ResourceHeader;
            // The last column whose edges hold x wins; the columns are tiled, so at most a shared
            // edge could match two.
            for (int c = 0; c < cols.size(); ++c)
                if (pos.x() >= dayColumnRect(c).left() && pos.x() <= dayColumnRect(c).right())
                    h.resourceId = cols[c].resourceId;
            h.date = date_;
            return h;
        }
        if (rulerRect_.contains(pos)) {
            h.kind = HitInfo::TimeRuler;
            const int slot = slotAtY(pos.y(), false);
            if (slot >= 0) {
                h.start = dayCellStart(slot);
                h.finish = dayCellStart(slot + 1);
            }
            h.date = date_;
            return h;
        }
        if (!bodyRect_.contains(pos))
            return h;
        const int slot = slotAtY(pos.y(), false);
        if (slot < 0)
            return h;
        int col = -1;
        for (int c = 0; c < cols.size(); ++c)
            if (pos.x() >= dayColumnRect(c).left() && pos.x() <= dayColumnRect(c).right())
                col = c;
        if (col < 0)
            return h;
        h.kind = HitInfo::Cell;
        h.start = dayCellStart(slot);
        h.finish = dayCellStart(slot + 1);
        h.resourceId = cols[col].resourceId;
        h.date = date_;
        // Only y changes to content coordinates; the pieces' x is already in widget coordinates.
        const QPointF content(pos.x(), pos.y() - bodyRect_.top() + dayScroll());
        // Backwards, so a piece painted over another is found first.
        for (int i = int(placed_.size()) - 1; i >= 0; --i)
            if (placed_[i].rect.contains(content)) {
                h.kind = HitInfo::Event;
                h.eventId = storage_->event(placed_[i].event).id;
                break;
            }
        return h;
    }
    case ViewType::Week:
    case ViewType::Month: {
        if (headerRect_.contains(pos)) {
            h.kind = HitInfo::ResourceHeader;
            if (view_ == ViewType::Week)
                for (int c = 0; c < cols.size(); ++c) {
                    const QRect cell = listCellRect(0, c);
                    if (pos.x() >= cell.left() && pos.x() <= cell.right())
                        h.resourceId = cols[c].resourceId;
                }
            return h;
        }
        if (view_ == ViewType::Week && rulerRect_.contains(pos)) {
            h.kind = HitInfo::DayHeader;
            // Row from the y position among 7 equal bands, clamped to 0–6.
            const int row = std::clamp((pos.y() - bodyRect_.top()) * 7 / std::max(1, bodyRect_.height()), 0, 6);
            h.date = periodStart().addDays(row);
            return h;
        }
        if (!bodyRect_.contains(pos))
            return h;
        const int rows = view_ == ViewType::Week ? 7 : int(monthWeeks().size());
        const int ncols = view_ == ViewType::Week ? int(cols.size()) : 7;
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < ncols; ++c) {
                if (!listCellRect(row, c).contains(pos))
                    continue;
                h.kind = HitInfo::Cell;
                h.date = view_ == ViewType::Week ? periodStart().addDays(row) : periodStart().addDays(row * 7 + c);
                h.start = QDateTime(h.date, QTime(0, 0));
                h.finish = QDateTime(h.date.addDays(1), QTime(0, 0));
                if (view_ == ViewType::Week)
                    h.resourceId = cols[c].resourceId;
                else if (!resources_.isEmpty() && cols.size() == 1)
                    h.resourceId = cols[0].resourceId;
            }
        if (h.kind != HitInfo::Cell)
            return h;
        // A "+n mais" mark is tested before the event pieces and covers the space under them.
        for (const MoreMark& m : more_)
            if (m.rect.contains(pos)) {
                h.kind = HitInfo::More;
                h.date = m.day;
                return h;
            }
        for (int i = int(placed_.size()) - 1; i >= 0; --i)
            if (placed_[i].rect.contains(pos)) {
                h.kind = HitInfo::Event;
                h.eventId = storage_->event(placed_[i].event).id;
                break;
            }
        return h;
    }
    case ViewType::Year: {
        for (const YearMonth& ym : yearMonths_) {
            if (!ym.rect.contains(pos))
                continue;
            const int titleH = fontMetrics().height() + 8;
            // Two rows of title height above the grid: the month name and the weekday letters.
            const QRect grid = ym.rect.adjusted(0, titleH * 2, 0, 0);
            if (!grid.contains(pos))
                return h;
            const int col = (pos.x() - grid.left()) * 7 / std::max(1, grid.width());
            const int row = (pos.y() - grid.top()) * 6 / std::max(1, grid.height());
            // 6 rows × 7 from the Monday of the week holding the 1st; cells of other months give
            // nothing.
            const QDate d = mondayOf(ym.first).addDays(row * 7 + col);
            if (d.month() != ym.first.month())
                return h;
            h.kind = HitInfo::YearDay;
            h.date = d;
            h.start = QDateTime(d, QTime(0, 0));
            h.finish = QDateTime(d.addDays(1), QTime(0, 0));
            return h;
        }
        return h;
    }
    }
    return h;
}

QVariant Scheduler::eventAt(const QPoint& pos) const
{
    const HitInfo h = hitTest(pos);
    return h.kind == HitInfo::Event ? h.eventId : QVariant();
}

QRect Scheduler::cellRect(const QDateTime& start, const QString& resourceId) const
{
    const QVector<Column> cols = visibleColumns();
    int col = -1;
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].resourceId == resourceId || resources_.isEmpty())
            col = c;
    switch (view_) {
    case ViewType::Day: {
        if (col < 0 || start.date() != date_)
            return {};
        const int slot = int(minuteOfDay(start, date_)) / scale_;
        const QRect c = dayColumnRect(col);
        const QRect r(c.left(), bodyRect_.top() + slot * slotHeight() - dayScroll(), c.width(), slotHeight());
        // Clipped to the body, so a slot scrolled out of view gives an empty rectangle.
        return r.intersected(bodyRect_);
    }
    case ViewType::Week: {
        const int row = int(periodStart().daysTo(start.date()));
        if (col < 0 || row < 0 || row > 6)
            return {};
        return listCellRect(row, col);
    }
    case ViewType::Month: {
        const int d = int(periodStart().daysTo(start.date()));
        if (d < 0 || start.date() > periodFinish())
            return {};
        return listCellRect(d / 7, d % 7);
    }
    case ViewType::Year:
        // The year's month rectangles come from the layout, which may need a rebuild.
        layoutEvents();
        for (const YearMonth& ym : yearMonths_)
            if (ym.first.year() == start.date().year() && ym.first.month() == start.date().month())
                return yearDayRect(ym, int(mondayOf(ym.first).daysTo(start.date())));
        return {};
    }
    return {};
}

QRect Scheduler::yearDayRect(const YearMonth& month, int index) const
{
    const int titleH = fontMetrics().height() + 8;
    const QRect grid = month.rect.adjusted(0, titleH * 2, 0, 0);
    // 7 columns and 6 rows cover any month.
    return QRect(grid.left() + (index % 7) * grid.width() / 7, grid.top() + (index / 7) * grid.height() / 6,
        grid.width() / 7, grid.height() / 6);
}

QRect Scheduler::eventRect(const QVariant& id) const
{
    layoutEvents();
    for (const Placed& p : placed_) {
        if (!(storage_->event(p.event).id == id))
            continue;
        QRect r = p.rect.toAlignedRect();
        if (view_ == ViewType::Day)
            r.translate(0, bodyRect_.top() - dayScroll());
        // The first piece with a part inside the body; an empty result means no part is on screen.
        r = r.intersected(bodyRect_);
        if (!r.isEmpty())
            return r;
    }
    return {};
}

// ------------------------------------------------------------------------------------ painting

void Scheduler::paintEvent(QPaintEvent*)
{
    layoutEvents();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(rect(), kBackground);
    // Reset before painting; a cell style that throws during this paint sets it again.
    paintFailure_ = false;
    if (navBar_) {
        p.save();
        paintTitle(p);
        p.restore();
    }
    switch (view_) {
    case ViewType::Day:
        paintDay(p);
        break;
    case ViewType::Week:
        paintWeek(p);
        break;
    case ViewType::Month:
        paintMonth(p);
        break;
    case ViewType::Year:
        paintYear(p);
        break;
    }
    paintFocusMark(p);
    // A failure already reported keeps quiet until a paint runs cleanly again.
    if (!paintFailure_)
        styleFailed_ = false;
}

// With the focus, the chosen booking or cell is framed.
void Scheduler::paintFocusMark(QPainter& p) const
{
    // With the focus, the current piece is framed just outside its edges; without a current piece,
    // the keyboard cell is framed just inside.
    if (!hasFocus())
        return;
    QRectF r;
    const int current = currentPlaced();
    if (current >= 0) {
        r = placed_[current].rect.adjusted(-1.5, -1.5, 1.5, 1.5);
        if (view_ == ViewType::Day)
            r.translate(0, bodyRect_.top() - dayScroll());
    } else {
        const KeyCell c = keyCell();
        r = QRectF(cellRect(c.start, c.resourceId)).adjusted(1.5, 1.5, -1.5, -1.5);
    }
    if (r.isEmpty())
        return;
    p.save();
    // The year view has no separate body, so its frame is clipped to the content.
    p.setClipRect(view_ == ViewType::Year ? contentRect_ : bodyRect_);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kFocusMark, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(r, 3, 3);
    p.restore();
}

void Scheduler::paintHeaderCell(
    QPainter& p, const QRect& r, const QString& text, bool today, const QColor& strip, Qt::Alignment align) const
{
    // Today's header gets a tinted fill and an accent bar along its bottom; a valid strip colour
    // draws a 3 px band on top.
    p.fillRect(r, today ? kTodayBg : kHeaderBg);
    p.setPen(kHeaderBorder);
    p.drawLine(r.topRight(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.bottomRight());
    if (strip.isValid())
        p.fillRect(QRect(r.left(), r.top(), r.width(), 3), strip);
    if (today)
        p.fillRect(QRect(r.left(), r.bottom() - 2, r.width(), 3), kAccent);
    p.setFont(boldFont(font()));
    p.setPen(today ? kAccent : kHeaderText);
    const QRect tr = r.adjusted(6, 0, -6, 0);
    // Measured in the bold font it is drawn in: a text wider than the cell would be clipped at
    // both ends when centred.
    p.drawText(tr, align | Qt::AlignVCenter, p.fontMetrics().elidedText(text, Qt::ElideRight, tr.width()));
}

void Scheduler::paintTitle(QPainter& p) const
{
    p.fillRect(titleRect_, kBackground);
    p.setPen(kHeaderBorder);
    p.drawLine(titleRect_.bottomLeft(), titleRect_.bottomRight());
    p.setRenderHint(QPainter::Antialiasing, true);
    auto button = [&](const QRect& r) {
        p.setPen(QPen(kHeaderBorder, 1));
        p.setBrush(kHeaderBg);
        p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    };
    auto chevron = [&](const QRect& r, bool left) {
        const QPointF c = QRectF(r).center();
        QPainterPath path;
        const double d = left ? 1 : -1;
        path.moveTo(c.x() + 2.5 * d, c.y() - 5);
        path.lineTo(c.x() - 2.5 * d, c.y());
        path.lineTo(c.x() + 2.5 * d, c.y() + 5);
        p.setPen(QPen(kHeaderText, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    };
    button(prevRect_);
    chevron(prevRect_, true);
    button(nextRect_);
    chevron(nextRect_, false);
    button(todayRect_);
    p.setFont(font());
    p.setPen(kHeaderText);
    p.drawText(todayRect_, Qt::AlignCenter, QStringLiteral("Hoje"));
    p.setRenderHint(QPainter::Antialiasing, false);

    p.setFont(scaledFont(font(), 1.25, true));
    p.setPen(kHeaderText);
    // The title runs from 16 px right of the "Hoje" button to 8 px short of the bar's right end.
    const QRect tr(
        todayRect_.right() + 16, titleRect_.top(), titleRect_.right() - todayRect_.right() - 24, titleRect_.height());
    p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, titleText());
}

void Scheduler::paintDay(QPainter& p) const
{
    const QVector<Column> cols = visibleColumns();
    const QDate today = QDate::currentDate();
    const bool isToday = date_ == today;
    const QLocale loc = ptLocale();
    const int sh = slotHeight();
    const int scroll = dayScroll();

    // Column headers.
    p.fillRect(QRect(contentRect_.left(), headerRect_.top(), kRulerWidth, kHeaderHeight), kHeaderBg);
    p.setPen(kHeaderBorder);
    p.drawLine(contentRect_.left(), headerRect_.bottom(), contentRect_.left() + kRulerWidth - 1, headerRect_.bottom());
    p.drawLine(contentRect_.left() + kRulerWidth - 1, headerRect_.top(), contentRect_.left() + kRulerWidth - 1,
        headerRect_.bottom());
    for (int c = 0; c < cols.size(); ++c) {
        const QRect col = dayColumnRect(c);
        const QRect hr(col.left(), headerRect_.top(), col.width(), headerRect_.height());
        const QString text = resources_.isEmpty()
            ? capitalised(loc.toString(date_, QStringLiteral("dddd, d 'de' MMMM")))
            : cols[c].name;
        paintHeaderCell(p, hr, text, isToday, cols[c].colour);
    }

    // Visible rows only.
    const int firstSlot = std::max(0, scroll / sh);
    const int lastSlot = std::min(slotCount() - 1, (scroll + bodyRect_.height()) / sh);

    // Time ruler.
    p.save();
    p.setClipRect(rulerRect_);
    p.fillRect(rulerRect_, kHeaderBg);
    const QFont hourFont = scaledFont(font(), 1.1, true);
    const QFont minuteFont = smallFont(font());
    for (int s = firstSlot; s <= lastSlot; ++s) {
        const int y = bodyRect_.top() + s * sh - scroll;
        const int minutes = s * scale_;
        const bool hour = minutes % 60 == 0;
        p.setPen(hour ? kGridHour : kGridSub);
        // Hour lines cross the whole ruler, other slot lines only its last 14 px.
        p.drawLine(rulerRect_.right() - (hour ? kRulerWidth : 14), y, rulerRect_.right(), y);
        const QRect label(rulerRect_.left() + 4, y + 2, kRulerWidth - 12, sh - 2);
        if (hour) {
            p.setFont(hourFont);
            p.setPen(kHeaderText);
            p.drawText(label, Qt::AlignRight | Qt::AlignTop,
                QStringLiteral("%1:00").arg(minutes / 60, 2, 10, QLatin1Char('0')));
        } else if (sh >= QFontMetrics(minuteFont).height()) {
            p.setFont(minuteFont);
            p.setPen(kMutedText);
            p.drawText(
                label, Qt::AlignRight | Qt::AlignTop, QStringLiteral("%1").arg(minutes % 60, 2, 10, QLatin1Char('0')));
        }
    }
    p.setPen(kHeaderBorder);
    p.drawLine(rulerRect_.topRight(), rulerRect_.bottomRight());
    p.restore();

    // Cells.
    p.save();
    p.setClipRect(bodyRect_);
    for (int c = 0; c < cols.size(); ++c) {
        const QRect col = dayColumnRect(c);
        for (int s = firstSlot; s <= lastSlot; ++s) {
            const QRect cell(col.left(), bodyRect_.top() + s * sh - scroll, col.width(), sh);
            const QDateTime start = dayCellStart(s);
            // The style function is called for every visible slot of every column on each paint.
            const CellStyle st = cellStyle(start, dayCellStart(s + 1), cols[c].resourceId);
            p.fillRect(cell, st.background);
        }
    }
    for (int s = firstSlot; s <= lastSlot; ++s) {
        const int y = bodyRect_.top() + s * sh - scroll;
        const bool hour = (s * scale_) % 60 == 0;
        p.setPen(hour ? kGridHour : kGridSub);
        p.drawLine(bodyRect_.left(), y, bodyRect_.right(), y);
    }
    p.setPen(kColumnLine);
    for (int c = 0; c < cols.size(); ++c) {
        const QRect col = dayColumnRect(c);
        p.drawLine(col.right(), bodyRect_.top(), col.right(), bodyRect_.bottom());
    }

    // The selected cells.
    if (hasSelection() && selStart_.date() <= date_ && selFinish_ > QDateTime(date_, QTime(0, 0))) {
        for (int c = 0; c < cols.size(); ++c) {
            // With resources only the selected resource's column is marked, otherwise the single
            // column.
            if (!resources_.isEmpty() && cols[c].resourceId != selResource_)
                continue;
            const QRect col = dayColumnRect(c);
            const double y0 = minuteOfDay(selStart_, date_) * sh / scale_;
            const double y1 = minuteOfDay(selFinish_, date_) * sh / scale_;
            const QRect r(
                col.left() + 1, bodyRect_.top() + int(y0) - scroll + 1, col.width() - 2, std::max(2, int(y1 - y0) - 1));
            p.fillRect(r, kSelectionFill);
            p.setPen(kSelectionLine);
            p.setBrush(Qt::NoBrush);
            p.drawRect(r.adjusted(0, 0, -1, -1));
        }
    }

    // Events.
    for (const Placed& pl : placed_) {
        const QRectF r = pl.rect.translated(0, bodyRect_.top() - scroll);
        // Pieces wholly above or below the visible body are skipped.
        if (r.bottom() < bodyRect_.top() || r.top() > bodyRect_.bottom())
            continue;
        const Event& e = storage_->event(pl.event);
        paintDayEvent(p, e, r, selectedEvent_.isValid() && e.id == selectedEvent_);
    }

    // Now.
    if (isToday) {
        const double y = bodyRect_.top() - scroll + QTime::currentTime().msecsSinceStartOfDay() / 60000.0 * sh / scale_;
        if (y >= bodyRect_.top() && y <= bodyRect_.bottom()) {
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kNowLine, 2));
            p.drawLine(QPointF(bodyRect_.left(), y), QPointF(bodyRect_.right(), y));
            p.setBrush(kNowLine);
            // The dot is drawn without clipping so it reaches into the ruler.
            p.setClipping(false);
            p.drawEllipse(QPointF(bodyRect_.left(), y), 4, 4);
            p.setRenderHint(QPainter::Antialiasing, false);
        }
    }
    p.restore();
}

void Scheduler::paintDayEvent(QPainter& p, const Event& e, const QRectF& r, bool selected) const
{
    const QColor base = e.colour.isValid() ? e.colour : kDefaultEvent;
    // 42 % of the event colour on white, with a 5 px bar of the full colour on the left.
    const QColor fill = mix(base, Qt::white, 0.42);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    p.fillPath(path, fill);
    p.setClipPath(path);
    p.fillRect(QRectF(r.left(), r.top(), 5, r.height()), base);
    p.setClipping(false);
    // A selected event gets a thicker dark outline, others a darker edge of their own colour.
    p.setPen(QPen(selected ? kEventText : base.darker(135), selected ? 2 : 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setRenderHint(QPainter::Antialiasing, false);

    const QRectF tr = r.adjusted(8, 2, -3, -1);
    p.setClipRect(tr.adjusted(0, 0, 0, 1));
    const QFontMetrics fm(font());
    const QFont small = smallFont(font());
    const QFontMetrics sfm(small);
    QString times = timeText(e.start.time()) + QStringLiteral(" – ") + timeText(e.finish.time());
    // When start and end do not fit, only the start is shown.
    if (QFontMetrics(boldFont(small)).horizontalAdvance(times) > tr.width())
        times = timeText(e.start.time()); // narrow: the start is what matters
    p.setPen(kEventText);
    // Too short for the time line and a caption line: start time and caption share one line.
    if (tr.height() < fm.height() + sfm.height()) {
        // One line: time and caption.
        p.setFont(boldFont(small));
        const QString t = timeText(e.start.time()) + QLatin1Char(' ');
        p.drawText(tr, Qt::AlignLeft | Qt::AlignTop, t);
        const double tw = QFontMetrics(boldFont(small)).horizontalAdvance(t);
        p.setFont(font());
        const QRectF cr = tr.adjusted(tw, 0, 0, 0);
        p.drawText(cr, Qt::AlignLeft | Qt::AlignTop, fm.elidedText(e.caption, Qt::ElideRight, int(cr.width())));
    } else {
        p.setFont(boldFont(small));
        p.setPen(kEventText.lighter(160));
        p.drawText(tr, Qt::AlignLeft | Qt::AlignTop, sfm.elidedText(times, Qt::ElideRight, int(tr.width())));
        QRectF rest = tr.adjusted(0, sfm.height() + 1, 0, 0);
        p.setPen(kEventText);
        p.setFont(boldFont(font()));
        const QFontMetrics bfm(boldFont(font()));
        // Lines that fit under the time, at least 1.
        const int lines = std::max(1, int(rest.height() / bfm.lineSpacing()));
        const QRect bounded
            = bfm.boundingRect(rest.toRect().adjusted(0, 0, 0, 10000), Qt::TextWordWrap | Qt::AlignLeft, e.caption);
        const int captionLines = std::min(lines, std::max(1, bounded.height() / bfm.lineSpacing()));
        // A one-line caption is elided with "…"; a longer one is wrapped and clipped by the text
        // rectangle.
        if (captionLines == 1 || bounded.height() > rest.height())
            p.drawText(rest, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                captionLines == 1 ? bfm.elidedText(e.caption, Qt::ElideRight, int(rest.width())) : e.caption);
        else
            p.drawText(rest, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, e.caption);
        // Any room left below the caption takes the description, on one line with its spacing
        // collapsed.
        rest.adjust(0, captionLines * bfm.lineSpacing() + 1, 0, 0);
        if (!e.text.trimmed().isEmpty() && rest.height() >= sfm.height()) {
            p.setFont(small);
            p.setPen(kMutedText.darker(130));
            p.drawText(rest, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, e.text.simplified());
        }
    }
    p.restore();
}

void Scheduler::paintListEvent(QPainter& p, const Event& e, const Placed& pl, bool selected, bool showResource) const
{
    const QRectF r = pl.rect;
    const QColor base = e.colour.isValid() ? e.colour : kDefaultEvent;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath path;
    path.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // Lighter than the day view's fill: 30 % of the colour.
    p.fillPath(path, mix(base, Qt::white, 0.30));
    p.setClipPath(path);
    p.fillRect(QRectF(r.left(), r.top(), 4, r.height()), base);
    p.setClipping(false);
    if (selected) {
        p.setPen(QPen(kEventText, 1.6));
        p.drawPath(path);
    }
    p.setRenderHint(QPainter::Antialiasing, false);
    const QRectF tr = r.adjusted(8, 0, -3, 0);
    p.setClipRect(tr);
    const QFont small = smallFont(font());
    const QFont smallBold = boldFont(small);
    const QFontMetrics sbm(smallBold);
    // Matches the two-line height from layoutListEvents: entries that tall get times and caption
    // on separate lines.
    const bool tall = r.height() >= fontMetrics().height() * 2;
    // A booking that spans midnight shows on each of its days, its ends marked where they are.
    const QString from = pl.continuesBefore ? QStringLiteral("…") : timeText(e.start.time());
    const QString to = pl.continuesAfter ? QStringLiteral("…") : timeText(e.finish.time());
    p.setPen(kEventText);
    if (tall) {
        QString when = from + QStringLiteral(" – ") + to;
        // The resource is named only where several columns share one cell (the month view).
        if (showResource && !e.resourceId.isEmpty())
            when += QStringLiteral("  ·  ") + e.resourceId;
        const QRectF top(tr.left(), tr.top() + 2, tr.width(), sbm.height());
        p.setFont(smallBold);
        p.setPen(kEventText.lighter(170));
        p.drawText(top, Qt::AlignLeft | Qt::AlignVCenter, sbm.elidedText(when, Qt::ElideRight, int(top.width())));
        const QRectF bottom(tr.left(), top.bottom() + 1, tr.width(), tr.bottom() - top.bottom() - 2);
        p.setFont(font());
        p.setPen(kEventText);
        p.drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter,
            fontMetrics().elidedText(e.caption, Qt::ElideRight, int(bottom.width())));
    } else {
        p.setFont(smallBold);
        p.drawText(tr, Qt::AlignLeft | Qt::AlignVCenter, from);
        const double w = sbm.horizontalAdvance(from + QLatin1Char(' '));
        p.setFont(font());
        const QRectF cr = tr.adjusted(w, 0, 0, 0);
        p.drawText(
            cr, Qt::AlignLeft | Qt::AlignVCenter, fontMetrics().elidedText(e.caption, Qt::ElideRight, int(cr.width())));
    }
    p.restore();
}

void Scheduler::paintMore(QPainter& p, const MoreMark& m) const
{
    p.setFont(boldFont(smallFont(font())));
    p.setPen(kAccent);
    p.drawText(
        m.rect.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("+%1 mais").arg(m.hidden));
}

void Scheduler::paintWeek(QPainter& p) const
{
    const QVector<Column> cols = visibleColumns();
    const QDate today = QDate::currentDate();
    const QLocale loc = ptLocale();
    const QDate monday = periodStart();

    p.fillRect(QRect(contentRect_.left(), headerRect_.top(), kDayLabelWidth, kHeaderHeight), kHeaderBg);
    p.setPen(kHeaderBorder);
    p.drawLine(
        contentRect_.left(), headerRect_.bottom(), contentRect_.left() + kDayLabelWidth - 1, headerRect_.bottom());
    for (int c = 0; c < cols.size(); ++c) {
        const QRect cell = listCellRect(0, c);
        // Without resources, the single column's header shows the week's title.
        const QString text = resources_.isEmpty() ? titleText() : cols[c].name;
        paintHeaderCell(
            p, QRect(cell.left(), headerRect_.top(), cell.width(), headerRect_.height()), text, false, cols[c].colour);
    }
    for (int d = 0; d < 7; ++d) {
        const QDate day = monday.addDays(d);
        const QRect row = listCellRect(d, 0);
        const QRect label(rulerRect_.left(), row.top(), kDayLabelWidth, row.height());
        const bool isToday = day == today;
        p.fillRect(label, isToday ? kTodayBg : kHeaderBg);
        if (isToday)
            p.fillRect(QRect(label.right() - 3, label.top(), 3, label.height()), kAccent);
        p.setPen(kHeaderBorder);
        p.drawLine(label.bottomLeft(), label.bottomRight());
        p.drawLine(label.topRight(), label.bottomRight());
        const QRect tr = label.adjusted(10, 6, -8, -4);
        p.setFont(scaledFont(font(), 1.6, true));
        p.setPen(isToday ? kAccent : kHeaderText);
        const QFontMetrics big(p.font());
        p.drawText(tr, Qt::AlignLeft | Qt::AlignTop, QString::number(day.day()));
        const int bw = big.horizontalAdvance(QString::number(day.day())) + 6;
        p.setFont(boldFont(font()));
        p.drawText(tr.adjusted(bw, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
            capitalised(loc.dayName(day.dayOfWeek(), QLocale::ShortFormat)));
        p.setFont(smallFont(font()));
        p.setPen(kMutedText);
        p.drawText(tr.adjusted(bw, 2 + fontMetrics().height(), 0, 0), Qt::AlignLeft | Qt::AlignTop,
            loc.toString(day, QStringLiteral("MMM yyyy")));
    }
    for (int d = 0; d < 7; ++d) {
        const QDate day = monday.addDays(d);
        const QDateTime s(day, QTime(0, 0)), f(day.addDays(1), QTime(0, 0));
        for (int c = 0; c < cols.size(); ++c) {
            const QRect cell = listCellRect(d, c);
            p.fillRect(cell, cellStyle(s, f, cols[c].resourceId).background);
            // The selection is filled in each day cell it overlaps, in its resource's column only.
            if (hasSelection() && selStart_ < f && selFinish_ > s
                && (resources_.isEmpty() || selResource_ == cols[c].resourceId))
                p.fillRect(cell, kSelectionFill);
            p.setPen(kGridHour);
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            p.setPen(kColumnLine);
            p.drawLine(cell.topRight(), cell.bottomRight());
        }
    }
    for (const Placed& pl : placed_) {
        const Event& e = storage_->event(pl.event);
        paintListEvent(p, e, pl, selectedEvent_.isValid() && e.id == selectedEvent_, false);
    }
    for (const MoreMark& m : more_)
        paintMore(p, m);
}

void Scheduler::paintMonth(QPainter& p) const
{
    const QVector<Column> cols = visibleColumns();
    const QDate today = QDate::currentDate();
    const QLocale loc = ptLocale();
    const QDate first = periodStart();
    const QVector<QDate> weeks = monthWeeks();
    // Full weekday names when a column is wider than 110 px.
    const bool wide = bodyRect_.width() / 7 > 110;
    for (int wd = 0; wd < 7; ++wd) {
        const QRect cell = listCellRect(0, wd);
        const QString name = loc.dayName(wd + 1, wide ? QLocale::LongFormat : QLocale::ShortFormat);
        paintHeaderCell(p, QRect(cell.left(), headerRect_.top(), cell.width(), headerRect_.height()), capitalised(name),
            false, QColor());
    }
    // With a single resource column, cell styles are asked for that resource; otherwise for none.
    const QString onlyResource = !resources_.isEmpty() && cols.size() == 1 ? cols[0].resourceId : QString();
    for (int w = 0; w < weeks.size(); ++w)
        for (int wd = 0; wd < 7; ++wd) {
            const QDate day = first.addDays(w * 7 + wd);
            const QRect cell = listCellRect(w, wd);
            const bool inside
                = rangeFirst_.isValid() ? (day >= rangeFirst_ && day <= rangeLast_) : day.month() == date_.month();
            const QDateTime s(day, QTime(0, 0)), f(day.addDays(1), QTime(0, 0));
            QColor bg = cellStyle(s, f, onlyResource).background;
            // Days outside the month or range are greyed only while their style gives the plain
            // background.
            if (!inside && bg == kBackground)
                bg = kOtherMonth;
            p.fillRect(cell, bg);
            if (hasSelection() && selStart_ < f && selFinish_ > s)
                p.fillRect(cell, kSelectionFill);
            p.setPen(kGridHour);
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            p.drawLine(cell.topRight(), cell.bottomRight());
            // Day number, today in a filled circle.
            const QString num
                = day.day() == 1 ? loc.toString(day, QStringLiteral("d MMM")) : QString::number(day.day());
            const QFont nf = boldFont(font());
            const QFontMetrics nfm(nf);
            p.setFont(nf);
            const QRect nr(cell.left() + 5, cell.top() + 3, nfm.horizontalAdvance(num) + 10, nfm.height() + 2);
            if (day == today) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(Qt::NoPen);
                p.setBrush(kAccent);
                p.drawRoundedRect(QRectF(nr), nr.height() / 2.0, nr.height() / 2.0);
                p.setRenderHint(QPainter::Antialiasing, false);
                p.setPen(Qt::white);
            } else {
                p.setPen(inside ? kHeaderText : kMutedText);
            }
            p.drawText(nr, Qt::AlignCenter, num);
        }
    const bool showResource = cols.size() > 1;
    for (const Placed& pl : placed_) {
        const Event& e = storage_->event(pl.event);
        paintListEvent(p, e, pl, selectedEvent_.isValid() && e.id == selectedEvent_, showResource);
    }
    for (const MoreMark& m : more_)
        paintMore(p, m);
}

void Scheduler::paintYear(QPainter& p) const
{
    const QDate today = QDate::currentDate();
    const QLocale loc = ptLocale();
    const int titleH = fontMetrics().height() + 8;
    for (const YearMonth& ym : yearMonths_) {
        const QRect r = ym.rect;
        p.setFont(scaledFont(font(), 1.1, true));
        p.setPen(ym.first.month() == today.month() && ym.first.year() == today.year() ? kAccent : kHeaderText);
        p.drawText(QRect(r.left(), r.top(), r.width(), titleH), Qt::AlignLeft | Qt::AlignVCenter,
            capitalised(loc.standaloneMonthName(ym.first.month())));
        const QRect grid = r.adjusted(0, titleH * 2, 0, 0);
        const int cw = grid.width() / 7;
        p.setFont(smallFont(font()));
        p.setPen(kMutedText);
        for (int wd = 0; wd < 7; ++wd)
            p.drawText(QRect(grid.left() + wd * grid.width() / 7, r.top() + titleH, cw, titleH), Qt::AlignCenter,
                loc.dayName(wd + 1, QLocale::NarrowFormat));
        p.setPen(kGridSub);
        p.drawLine(r.left(), grid.top() - 2, r.right(), grid.top() - 2);
        const QDate start = mondayOf(ym.first);
        // 42 cells are 6 weeks from the Monday before the 1st; days of other months are skipped.
        for (int i = 0; i < 42; ++i) {
            const QDate d = start.addDays(i);
            if (d.month() != ym.first.month())
                continue;
            const QRect cell = yearDayRect(ym, i);
            const int dia = std::min(cell.width(), cell.height()) - 2;
            const QRectF circle(cell.center().x() - dia / 2.0 + 0.5, cell.center().y() - dia / 2.0 + 0.5, dia, dia);
            const bool busy = busyDays_.contains(d);
            p.setRenderHint(QPainter::Antialiasing, true);
            // Today is filled with the accent colour, other days with events with a light tint,
            // and date_ also gets a ring.
            if (d == today) {
                p.setPen(Qt::NoPen);
                p.setBrush(kAccent);
                p.drawEllipse(circle);
            } else if (busy) {
                p.setPen(Qt::NoPen);
                p.setBrush(kTodayBg);
                p.drawEllipse(circle);
            }
            if (d == date_) {
                p.setPen(QPen(kHeaderText, 1.5));
                p.setBrush(Qt::NoBrush);
                p.drawEllipse(circle);
            }
            p.setRenderHint(QPainter::Antialiasing, false);
            QFont f = smallFont(font());
            f.setBold(busy || d == today);
            p.setFont(f);
            p.setPen(d == today ? QColor(Qt::white) : d.dayOfWeek() >= 6 ? kMutedText : kHeaderText);
            p.drawText(cell, Qt::AlignCenter, QString::number(d.day()));
        }
    }
}

// ------------------------------------------------------------------------------------ input

void Scheduler::mousePressEvent(QMouseEvent* ev)
{
    ui::guarded([&] {
        // The focus is taken first so keyboard moves and the focus mark follow the click.
        setFocus(Qt::MouseFocusReason);
        if (ev->button() != Qt::LeftButton)
            return;
        const QPoint pos = ev->position().toPoint();
        pressPos_ = pos;
        const HitInfo h = hitTest(pos);
        switch (h.kind) {
        case HitInfo::PreviousButton:
            previousPeriod();
            return;
        case HitInfo::NextButton:
            nextPeriod();
            return;
        case HitInfo::TodayButton:
            goToToday();
            return;
        case HitInfo::YearDay:
        case HitInfo::More:
            // A year-view day or a "+n mais" mark opens that day in the day view.
            goToDate(h.date);
            setViewType(ViewType::Day);
            return;
        case HitInfo::Event:
            drag_ = Drag::Event;
            pressedEvent_ = h.eventId;
            // The keyboard cell follows the press: its slot in the day view, the day's midnight in
            // the others.
            keyCell_ = KeyCell { h.start, h.resourceId };
            setSelectedEventInternal(h.eventId);
            return;
        case HitInfo::Cell:
            setSelectedEventInternal(QVariant());
            keyCell_ = KeyCell { h.start, h.resourceId };
            if (view_ == ViewType::Day) {
                drag_ = Drag::DayCells;
                dragResource_ = h.resourceId;
                dragAnchor_ = h.start;
                // Shift-click stretches the existing selection of this resource on this day from
                // its start.
                if ((ev->modifiers() & Qt::ShiftModifier) && hasSelection() && selResource_ == h.resourceId
                    && selStart_.date() == date_)
                    dragAnchor_ = selStart_;
                // From the earlier cell's start to the later cell's end: anchor 09:00 and a click
                // at 08:00 with 30-minute slots select 08:00–09:30.
                setSelectionInternal(std::min(dragAnchor_, h.start),
                    std::max(dragAnchor_.addSecs(scale_ * 60), h.finish), dragResource_);
            } else {
                drag_ = Drag::ListCells;
                dragResource_ = h.resourceId;
                dragAnchorDay_ = h.date;
                setSelectionInternal(h.start, h.finish, dragResource_);
            }
            return;
        default:
            return;
        }
    });
}

void Scheduler::mouseMoveEvent(QMouseEvent* ev)
{
    ui::guarded([&] {
        const QPoint pos = ev->position().toPoint();
        if (drag_ == Drag::DayCells) {
            // Dragging past the edges scrolls.
            if (pos.y() < bodyRect_.top())
                vScroll_->setValue(vScroll_->value() - slotHeight());
            else if (pos.y() > bodyRect_.bottom())
                vScroll_->setValue(vScroll_->value() + slotHeight());
            const int slot = slotAtY(std::clamp(pos.y(), bodyRect_.top(), bodyRect_.bottom()), true);
            const QDateTime cell = dayCellStart(slot);
            keyCell_ = KeyCell { cell, dragResource_ };
            setSelectionInternal(std::min(dragAnchor_, cell),
                std::max(dragAnchor_.addSecs(scale_ * 60), cell.addSecs(scale_ * 60)), dragResource_);
        } else if (drag_ == Drag::ListCells) {
            QPoint clamped(std::clamp(pos.x(), bodyRect_.left(), bodyRect_.right()),
                std::clamp(pos.y(), bodyRect_.top(), bodyRect_.bottom()));
            // The x is held at the centre of the column the drag began in, so the drag stays with
            // one resource.
            if (view_ == ViewType::Week) {
                // Stay in the column the drag began in.
                const QRect anchorCell = cellRect(QDateTime(dragAnchorDay_, QTime(0, 0)), dragResource_);
                if (!anchorCell.isEmpty())
                    clamped.setX(anchorCell.center().x());
            }
            const HitInfo h = hitTest(clamped);
            if (!h.date.isValid() || !h.start.isValid())
                return;
            const QDate a = std::min(dragAnchorDay_, h.date), b = std::max(dragAnchorDay_, h.date);
            keyCell_ = KeyCell { h.start, dragResource_ };
            // Whole days from the earlier to the later day, inclusive.
            setSelectionInternal(QDateTime(a, QTime(0, 0)), QDateTime(b.addDays(1), QTime(0, 0)), dragResource_);
        }
    });
}

void Scheduler::mouseReleaseEvent(QMouseEvent* ev)
{
    ui::guarded([&] {
        const Drag was = drag_;
        drag_ = Drag::None;
        if (ev->button() != Qt::LeftButton || was != Drag::Event)
            return;
        const QVariant id = pressedEvent_;
        pressedEvent_ = QVariant();
        const QPoint pos = ev->position().toPoint();
        // A click counts only when the release stays within twice the drag distance and lands on
        // the same event.
        if ((pos - pressPos_).manhattanLength() > QApplication::startDragDistance() * 2)
            return;
        if (eventAt(pos) == id)
            Q_EMIT eventClicked(id);
    });
}

void Scheduler::mouseDoubleClickEvent(QMouseEvent* ev)
{
    ui::guarded([&] {
        if (ev->button() != Qt::LeftButton)
            return;
        const HitInfo h = hitTest(ev->position().toPoint());
        if (h.kind == HitInfo::Event) {
            Q_EMIT eventDoubleClicked(h.eventId);
        } else if (h.kind == HitInfo::Cell) {
            drag_ = Drag::None;
            // A double click inside the selection passes the whole selection; elsewhere only that
            // cell.
            const bool inSelection
                = hasSelection() && selStart_ <= h.start && selFinish_ >= h.finish && selResource_ == h.resourceId;
            if (inSelection)
                Q_EMIT cellDoubleClicked(selStart_, selFinish_, selResource_);
            else
                Q_EMIT cellDoubleClicked(h.start, h.finish, h.resourceId);
        } else if (h.kind == HitInfo::YearDay || h.kind == HitInfo::More) {
            goToDate(h.date);
            setViewType(ViewType::Day);
        } else if (h.kind == HitInfo::DayHeader) {
            goToDate(h.date);
            setViewType(ViewType::Day);
        }
    });
}

void Scheduler::wheelEvent(QWheelEvent* ev)
{
    // In the day view the wheel scrolls the time axis, when there is room to scroll.
    if (view_ == ViewType::Day && vScroll_->isVisible()) {
        QApplication::sendEvent(vScroll_, ev);
        return;
    }
    QWidget::wheelEvent(ev);
}

void Scheduler::keyPressEvent(QKeyEvent* ev)
{
    bool handled = false;
    ui::guarded([&] {
        // The signal handlers may delete the widget; after each emit, `alive` tells whether it
        // still exists.
        const QPointer<Scheduler> alive(this);
        const int key = ev->key();
        // Keys with Ctrl, Alt or Meta are only passed on through keyPressed.
        const bool plain = !(ev->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        // Insert, Return and Space act where the mark is: on that cell, selected first, and on the
        // booking there.
        if (plain && (key == Qt::Key_Insert || ((enter || key == Qt::Key_Space) && currentPlaced() < 0)))
            takeKeyCell(key != Qt::Key_Insert);
        // Taken after takeKeyCell, which may have just selected the booking under the cell.
        const bool onBooking = currentPlaced() >= 0;
        // Emitted for every key, whether or not the widget then handles it.
        Q_EMIT keyPressed(key, ev->modifiers());
        if (!alive || !plain)
            return;
        switch (key) {
        case Qt::Key_PageUp:
            previousPeriod();
            handled = true;
            break;
        case Qt::Key_PageDown:
            nextPeriod();
            handled = true;
            break;
        case Qt::Key_Home:
            goToToday();
            handled = true;
            break;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
            moveKeyCell(key, ev->modifiers() & Qt::ShiftModifier);
            handled = true;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: {
            if (view_ == ViewType::Year) {
                // As a click on the day: its day view.
                goToDate(keyCell().start.date());
                setViewType(ViewType::Day);
                handled = true;
            } else if (onBooking) {
                // A click on the booking; Return is a double click.
                const QVariant id = selectedEvent_;
                Q_EMIT eventClicked(id);
                if (alive && key != Qt::Key_Space)
                    Q_EMIT eventDoubleClicked(id);
                handled = true;
            } else if (key != Qt::Key_Space && hasSelection()) {
                Q_EMIT newEventRequested(selStart_, selFinish_, selResource_);
                handled = true;
            }
            break;
        }
        default:
            break;
        }
    });
    // Unhandled keys are ignored so the parent receives them.
    if (!handled)
        ev->ignore();
}

void Scheduler::focusInEvent(QFocusEvent* ev)
{
    QWidget::focusInEvent(ev);
    // Repaints to show or hide the focus mark.
    update();
}

void Scheduler::focusOutEvent(QFocusEvent* ev)
{
    QWidget::focusOutEvent(ev);
    update();
}

// Tab goes on to the next booking; past the last one it leaves the widget.
bool Scheduler::focusNextPrevChild(bool next)
{
    bool moved = false;
    if (hasFocus()) // not for a child's own Tab (the date navigator)
        ui::guarded([&] { moved = stepBooking(next); });
    return moved || QWidget::focusNextPrevChild(next);
}

void Scheduler::contextMenuEvent(QContextMenuEvent* ev)
{
    ui::guarded([&] {
        const HitInfo h = hitTest(ev->pos());
        // A day of the year view is a cell too: the menu is the way back to the other views.
        if (h.kind != HitInfo::Cell && h.kind != HitInfo::YearDay)
            return;
        const bool inSelection
            = hasSelection() && selStart_ <= h.start && selFinish_ >= h.finish && selResource_ == h.resourceId;
        // A right click outside the selection first selects the clicked cell.
        if (!inSelection) {
            keyCell_ = KeyCell { h.start, h.resourceId };
            setSelectionInternal(h.start, h.finish, h.resourceId);
        }
        const QPointer<Scheduler> alive(this);
        // The signal comes first; the menu opens only if the widget still exists afterwards.
        Q_EMIT contextMenuRequested(ev->globalPos());
        if (alive && cellMenu_)
            cellMenu_->exec(ev->globalPos());
    });
}

bool Scheduler::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const HitInfo h = hitTest(help->pos());
        const Event* ev = h.kind == HitInfo::Event ? storage_->findEvent(h.eventId) : nullptr;
        // Outside an event any tooltip is hidden, and the event still counts as handled.
        if (!ev) {
            QToolTip::hideText();
            e->ignore();
            return true;
        }
        QString tip = QStringLiteral("<b>%1</b><br>%2 – %3")
                          .arg(ev->caption.toHtmlEscaped(), db::formatDateTime(ev->start), timeText(ev->finish.time()));
        // The end shows as a time alone on the same day; across days both ends show in full. The
        // caption and description are escaped, the description cut to 300 characters.
        if (ev->start.date() != ev->finish.date())
            tip = QStringLiteral("<b>%1</b><br>%2 – %3")
                      .arg(ev->caption.toHtmlEscaped(), db::formatDateTime(ev->start), db::formatDateTime(ev->finish));
        if (!ev->resourceId.isEmpty())
            tip += QStringLiteral("<br>") + ev->resourceId.toHtmlEscaped();
        if (!ev->text.trimmed().isEmpty())
            tip += QStringLiteral("<br><i>") + ev->text.left(300).toHtmlEscaped() + QStringLiteral("</i>");
        QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(e);
}

CellStyle cellStyleOf(const ui::Style& s)
{
    // Only members that ui::Style sets are copied; the others stay unset.
    CellStyle c;
    if (s.background)
        c.background = *s.background;
    if (s.text)
        c.text = *s.text;
    return c;
}

} // namespace sched
