#pragma once

#include "ui/Styles.h"

#include "Storage.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QTime>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <functional>

class QScrollBar;
class QPainter;

namespace sched
{

class DateNavigator;

enum class ViewType { Day, Week, Month, Year };

// What the window answers when a cell is painted; an invalid colour keeps the default.
struct CellStyle {
    QColor background;
    QColor text;
};
// The colours of one of the shared styles, as a cell style.
CellStyle cellStyleOf(const ui::Style& s);

struct Resource {
    QString id;
    QString name;
    QColor colour; // optional strip above the resource's column
};

// What lies under a point of the widget.
struct HitInfo {
    enum Kind {
        Nothing,
        Cell, // a time cell (day view) or a day cell (week and month views)
        Event, // an event; start/finish/resourceId are those of the cell under it
        More, // the "+n" line of a full day cell; date is that day
        TimeRuler,
        ResourceHeader,
        DayHeader,
        YearDay, // a day of the year view
        PreviousButton,
        NextButton,
        TodayButton,
        Title
    };
    Kind kind = Nothing;
    QDateTime start, finish;
    QString resourceId;
    QVariant eventId;
    QDate date;
};

// The scheduler: events of a Storage in resource columns, with day, week, month and year views.
// Events are read-only here (no in-place editing, moving or sizing); the window reacts to the
// signals. Every handler the widget calls back into (content style, work time, connected slots
// of its signals) runs inside ui::guarded.
//
// Day view: a time ruler and one column per visible resource, a row per time-scale step.
// Week view: the seven days (Monday first) as rows, one column per visible resource, events listed.
// Month view: a grid of weeks, events of the visible resources listed per day.
// Year view: twelve small months; clicking a day opens that day's day view.
//
// Keys: the arrows move the chosen cell (by time-scale step, across the resources' columns and on
// to the neighbouring days; Shift+Up/Down stretches the selection in the day view), selecting it and
// the booking under it, and the view follows. Tab and Shift+Tab go from booking to booking and on
// out of the widget past the last (first) one. Return on a booking is a double click on it, Space a
// click; Return on a free cell asks for a new event there (newEventRequested). Insert, Return and
// Space first select the chosen cell when the selection does not hold it. With the focus, the chosen
// cell or booking is framed.
class Scheduler : public QWidget
{
    Q_OBJECT
public:
    // start..finish is the cell: one time-scale step in the day view, a whole day elsewhere.
    using ContentStyleFunction
        = std::function<CellStyle(const QDateTime& start, const QDateTime& finish, const QString& resourceId)>;
    using WorkTimeFunction = std::function<bool(const QDateTime& time, const QString& resourceId)>;

    explicit Scheduler(QWidget* parent = nullptr);
    ~Scheduler() override;

    // The events. The widget has its own storage; setStorage() shows another one (not owned,
    // null goes back to the own one).
    Storage* storage() const { return storage_; }
    void setStorage(Storage* storage);

    // Resources: the columns, in the order added. Without resources there is one column with
    // every event.
    void addResource(const QString& id, const QString& name, const QColor& colour = QColor());
    void clearResources();
    const QVector<Resource>& resources() const { return resources_; }
    int resourceCount() const { return int(resources_.size()); }
    // How many resource columns show at once (0: all); a scroll bar pages through the rest.
    void setResourcesPerPage(int count);
    int resourcesPerPage() const { return perPage_; }
    void setFirstVisibleResource(int index);
    int firstVisibleResource() const { return firstResource_; }
    QStringList visibleResourceIds() const;
    // Events whose resource is empty show in every column.
    void setShowEventsWithoutResource(bool show);
    bool showEventsWithoutResource() const { return showUnassigned_; }

    // Views and dates.
    void setViewType(ViewType view);
    ViewType viewType() const { return view_; }
    QDate selectedDate() const { return date_; }
    void goToDate(const QDate& date);
    void goToToday() { goToDate(QDate::currentDate()); }
    // Month view over the weeks that hold first..last, those days marked as selected.
    void selectDays(const QDate& first, const QDate& last);
    QDate firstSelectedDay() const;
    QDate lastSelectedDay() const;
    // The first and last day the current view shows.
    QDate periodStart() const;
    QDate periodFinish() const;
    void nextPeriod();
    void previousPeriod();

    // Day view time scale in minutes (1..60; 5, 10, 15, 30, 60 read best).
    void setTimeScale(int minutes);
    int timeScale() const { return scale_; }
    void setWorkStart(const QTime& t);
    void setWorkFinish(const QTime& t);
    QTime workStart() const { return workStart_; }
    QTime workFinish() const { return workFinish_; }
    // Day view: scrolls so that this time of day is at the top.
    void scrollToTime(const QTime& t);
    QTime topVisibleTime() const;

    // Cell colours. The content style wins; without it (or with an invalid colour) working time is
    // white and the rest grey, working time by the work-time function or else workStart..workFinish.
    void setContentStyleFunction(ContentStyleFunction f);
    void setWorkTimeFunction(WorkTimeFunction f);
    bool isWorkTime(const QDateTime& time, const QString& resourceId) const;

    // The selected cells: a range in one resource's column (resource empty in the month view or
    // without resources).
    QDateTime selectionStart() const { return selStart_; }
    QDateTime selectionFinish() const { return selFinish_; }
    QString selectionResource() const { return selResource_; }
    bool hasSelection() const { return selStart_.isValid(); }
    void selectRange(const QDateTime& start, const QDateTime& finish, const QString& resourceId = QString());
    void clearSelection();

    // The selected event (null when none).
    QVariant selectedEventId() const { return selectedEvent_; }
    void selectEvent(const QVariant& id);

    // Geometry in widget coordinates, for the windows and their tests.
    HitInfo hitTest(const QPoint& pos) const;
    QVariant eventAt(const QPoint& pos) const;
    // The cell that starts at `start` in the resource's column (the day cell in week, month and
    // year views); empty when it is not on screen.
    QRect cellRect(const QDateTime& start, const QString& resourceId = QString()) const;
    // Where the event is drawn (its first piece on screen); empty when it is not on screen.
    QRect eventRect(const QVariant& id) const;

    // The bar with the period's title and the previous / today / next buttons.
    void setNavigationBarVisible(bool visible);
    bool navigationBarVisible() const { return navBar_; }
    // A calendar beside the views (right side), following and driving the selected date.
    void setDateNavigatorVisible(bool visible);
    bool dateNavigatorVisible() const;
    DateNavigator* dateNavigator() const { return navigator_; }

    // Shown on a right click on cells, after contextMenuRequested.
    void setCellPopupMenu(QMenu* menu) { cellMenu_ = menu; }
    QMenu* cellPopupMenu() const { return cellMenu_; }

    QSize sizeHint() const override { return { 900, 600 }; }
    QSize minimumSizeHint() const override { return { 240, 160 }; }

Q_SIGNALS:
    void dateChanged(const QDate& date);
    void periodChanged(const QDate& first, const QDate& last);
    void viewTypeChanged(sched::ViewType view);
    void selectionChanged();
    void eventClicked(const QVariant& id);
    // The selected event changed; id is null when no event is selected any more.
    void eventSelectionChanged(const QVariant& id);
    void eventDoubleClicked(const QVariant& id);
    // Return on a free cell: a new event there (the selection is that cell).
    void newEventRequested(const QDateTime& start, const QDateTime& finish, const QString& resourceId);
    void cellDoubleClicked(const QDateTime& start, const QDateTime& finish, const QString& resourceId);
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);
    void contextMenuRequested(const QPoint& globalPos);
    void resourcePageChanged(int firstVisibleResource);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool focusNextPrevChild(bool next) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    void changeEvent(QEvent*) override;
    bool event(QEvent*) override;

private:
    struct Column {
        QString resourceId; // empty without resources
        QString name;
        QColor colour;
    };
    // An event as placed on screen (content coordinates for the day view, widget otherwise).
    struct Placed {
        int event; // index of the storage's event
        QRectF rect;
        QDate day;
        int column = 0; // visible column (0 in the month view)
        bool continuesBefore = false, continuesAfter = false;
    };
    struct MoreMark {
        QRect rect;
        QDate day;
        int hidden;
    };
    struct YearMonth {
        QRect rect;
        QDate first;
    };

    void relayout();
    void invalidate();
    void eventsChanged();
    void layoutEvents() const;
    void layoutDayEvents() const;
    void layoutListEvents() const;
    // The storage's resource index of each column (-2: none); see eventInColumn.
    QVector<int> columnResources(const QVector<Column>& cols) const;
    bool eventInColumn(const Storage::Item& e, int columnResource) const;
    QVector<Column> visibleColumns() const;
    int shownResourceCount() const;
    int resourceIndex(const QString& id) const; // -1 when none
    void updateScrollBars();
    void applyPendingScroll();
    void emitPeriodIfChanged();
    void setSelectionInternal(const QDateTime& start, const QDateTime& finish, const QString& resource);
    void setSelectedEventInternal(const QVariant& id);
    CellStyle cellStyle(const QDateTime& start, const QDateTime& finish, const QString& resourceId) const;
    QString titleText() const;
    int slotHeight() const;
    int slotCount() const { return 24 * 60 / scale_; }
    int dayScroll() const;
    QVector<QDate> monthWeeks() const; // Mondays of the rows
    QRect listCellRect(int row, int col) const;
    QRect dayColumnRect(int col) const;
    QRect yearDayRect(const YearMonth& month, int index) const; // index: days from the grid's first Monday
    QDateTime dayCellStart(int slot) const;
    QDateTime dayCellAt(const QDateTime& t) const; // the selected day's cell holding t (clamped to the day)
    int slotAtY(int y, bool clamp) const;

    void paintTitle(QPainter& p) const;
    void paintDay(QPainter& p) const;
    void paintWeek(QPainter& p) const;
    void paintMonth(QPainter& p) const;
    void paintYear(QPainter& p) const;
    void paintDayEvent(QPainter& p, const Event& e, const QRectF& r, bool selected) const;
    void paintListEvent(QPainter& p, const Event& e, const Placed& pl, bool selected, bool showResource) const;
    void paintMore(QPainter& p, const MoreMark& m) const;
    void paintFocusMark(QPainter& p) const;

    // The keyboard's chosen cell: where the keys act and the focus mark is drawn.
    struct KeyCell {
        QDateTime start; // the cell's start (midnight outside the day view)
        QString resourceId;
        bool isValid() const { return start.isValid(); }
    };
    KeyCell keyCell() const; // the chosen one while on view, else the first one shown
    QDateTime keyCellFinish(const KeyCell& c) const;
    void moveKeyCell(int key, bool extend);
    void chooseKeyCell(const KeyCell& c, bool extend = false, int placed = -1);
    void revealKeyCell(const KeyCell& c);
    bool selectionHoldsKeyCell() const;
    void takeKeyCell(bool withBooking);
    int keyColumn(const KeyCell& c) const;
    bool inKeyCell(const Placed& p, const KeyCell& c) const;
    QVariant bookingAt(const KeyCell& c) const;
    int currentPlaced() const; // the placed piece of the selected event at the chosen cell, -1
    bool stepBooking(bool next);
    void paintHeaderCell(QPainter& p, const QRect& r, const QString& text, bool today, const QColor& strip,
        Qt::Alignment align = Qt::AlignCenter) const;

    Storage* ownStorage_;
    QPointer<Storage> storage_;
    QMetaObject::Connection storageLink_;
    QVector<Resource> resources_;
    int perPage_ = 0;
    int firstResource_ = 0;
    bool showUnassigned_ = true;

    ViewType view_ = ViewType::Day;
    QDate date_;
    QDate rangeFirst_, rangeLast_; // the month view's selected days (selectDays)
    QDate lastPeriodStart_, lastPeriodFinish_;
    int scale_ = 30;
    QTime pendingTop_;
    QTime workStart_ { 9, 0 }, workFinish_ { 19, 0 };
    ContentStyleFunction contentStyle_;
    WorkTimeFunction workTime_;
    mutable bool styleFailed_ = false; // reported; quiet until a clean paint
    mutable bool paintFailure_ = false;

    QDateTime selStart_, selFinish_;
    QString selResource_;
    QVariant selectedEvent_;
    KeyCell keyCell_;

    // Mouse
    enum class Drag { None, DayCells, ListCells, Event };
    Drag drag_ = Drag::None;
    QDateTime dragAnchor_;
    QDate dragAnchorDay_;
    QString dragResource_;
    QVariant pressedEvent_;
    QPoint pressPos_;

    bool navBar_ = true;
    QPointer<QMenu> cellMenu_;
    QScrollBar* vScroll_;
    QScrollBar* hScroll_;
    DateNavigator* navigator_;

    // Geometry, recomputed by relayout().
    QRect titleRect_, prevRect_, todayRect_, nextRect_;
    QRect contentRect_; // everything the view paints
    QRect headerRect_; // column headers
    QRect rulerRect_; // day view time ruler / week view day labels
    QRect bodyRect_; // the cells
    int columnCount_ = 1;

    // Events on screen, rebuilt when stale.
    mutable bool layoutDirty_ = true;
    mutable quint64 layoutVersion_ = ~quint64(0);
    mutable QVector<Placed> placed_;
    mutable QVector<MoreMark> more_;
    mutable QVector<YearMonth> yearMonths_;
    mutable QSet<QDate> busyDays_;
};

} // namespace sched

Q_DECLARE_METATYPE(sched::ViewType)
