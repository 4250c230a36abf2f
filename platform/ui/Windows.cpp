#include "Windows.h"

#include <QApplication>
#include <QEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>

namespace ui
{

void markWindow(QWidget* w, const QString& name)
{
    w->setObjectName(name);
    w->setProperty("tavomeraWindow", true);
}

QWidget* findWindow(const QString& name)
{
    const auto all = QApplication::allWidgets();
    for (QWidget* w : all)
        if (w->property("tavomeraWindow").toBool() && w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

void minimiseWindow(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->showMinimized();
    else
        w->showMinimized();
}

namespace
{

// The frame the window system draws around a window: its own once it has a native window, else
// that of the window it opens over, which the same window manager frames. It never asks for a
// window id: that makes the widget native, and with it the widgets beside it and beside each of
// its ancestors (the main window's panels, for a preview over a dialog over the main window):
// windows of their own, which a main window drawing through OpenGL (once a web view has been in
// it) no longer puts on the screen.
QMargins frameOf(const QWidget* w, const QWidget* over)
{
    QMargins m;
    if (const QWindow* own = w->windowHandle())
        m = own->frameMargins();
    if (m.isNull() && over && over->windowHandle())
        m = over->windowHandle()->frameMargins();
    return m;
}

// Where a window's frame of that size goes: at `outer`'s place, moved the least to lie inside
// `room` (at its top left where it is bigger).
QPoint placeInside(const QRect& outer, const QRect& room)
{
    return QPoint(std::max(room.left(), std::min(outer.left(), room.left() + room.width() - outer.width())),
        std::max(room.top(), std::min(outer.top(), room.top() + room.height() - outer.height())));
}

// Where a shown top-level window and the frame the window system draws around it lie now. The
// frame is read from the window system each time: the widget's own copy of it is taken only when
// its place or size changes, and a window manager may change the frame alone.
QRect frameNow(const QWidget* w)
{
    return w->geometry().marginsAdded(frameOf(w, nullptr));
}

// Resizes and moves a shown top-level window so that it and its frame lie in `room`.
void fitShownInside(QWidget* w, const QRect& room)
{
    const QMargins frame = frameOf(w, nullptr);
    const QSize size = w->size().boundedTo(room.size().shrunkBy(frame));
    const QPoint place = placeInside(QRect(frameNow(w).topLeft(), size.grownBy(frame)), room);
    w->setGeometry(QRect(place + QPoint(frame.left(), frame.top()), size));
}

// Fits its window to the screen each time the window returns from maximised to normal. The
// window system hands over the restored place and the restored frame after the state, in steps of
// its own and as late as it likes: each of its answers (a place, a size, the state confirmed,
// which can come with a new frame alone) that leaves the frame off the screen is fitted, until
// the window system has reported the window restored and the frame lies on the screen away from
// the maximised place. From then on the window stays where the user, or the window manager at the
// user's request, puts it, partly past the screen's edge too; only what no user asks for is
// still fitted for as long as the window stays restored (a frame larger than the screen, a title
// bar above it): a window system's restore that comes after it accepted a fit. The answers are
// what the window system reports to the native window, never our own moves and resizes; a frame
// fitted once is not fitted again where the window system keeps it: the two never take turns.
class FitWhenRestored : public QObject
{
public:
    explicit FitWhenRestored(QWidget* w)
        : QObject(w)
        , w_(w)
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == w_ && w_->windowHandle() != window_) {
            window_ = w_->windowHandle(); // made anew when the widget's native window is
            if (window_)
                window_->installEventFilter(this);
        }
        const auto type = e->type();
        if (o == w_ && type == QEvent::WindowStateChange) {
            const bool fromMaximised = static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMaximized;
            if (!normal())
                restored_ = false;
            else if (fromMaximised) {
                restored_ = true;
                answered_ = false;
                maximisedAt_ = w_->geometry();
                fitted_ = QRect();
                queueFit();
            }
        } else if (o != w_) {
            if (type == QEvent::WindowStateChange) // the window system's own word on the state
                systemSaysNormal_ = !(static_cast<QWindow*>(o)->windowStates()
                    & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
            if (restored_ && (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowStateChange))
                queueFit();
        }
        return false;
    }

private:
    bool normal() const
    {
        return !(w_->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
    }

    void queueFit()
    {
        if (queued_)
            return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            fit();
        });
    }

    void fit()
    {
        const QScreen* screen = w_->screen();
        if (!restored_ || !normal() || !screen)
            return;
        const QRect room = screen->availableGeometry();
        const QRect frame = frameNow(w_);
        if (room.contains(frame)) {
            // Answered once the window system has taken the window out of maximised, and the
            // frame is away from the maximised place (a fit there, in the maximised frame, comes
            // before the restored frame). Before that the frame on the screen is only our own fit,
            // and the window system's restore may still put it elsewhere.
            answered_ = answered_ || (systemSaysNormal_ && w_->geometry() != maximisedAt_);
            fitted_ = QRect();
            return;
        }
        const bool userCouldPutItThere
            = frame.top() >= room.top() && frame.width() <= room.width() && frame.height() <= room.height();
        if (answered_ && userCouldPutItThere)
            return;
        if (frame == fitted_)
            return; // the window system keeps it there, or answers late: its next answer is fitted
        fitted_ = frame;
        fitShownInside(w_, room);
    }

    QWidget* w_;
    QPointer<QWindow> window_;
    bool restored_ = false; // restored from maximised, and normal since
    bool answered_ = false; // the window system has answered the restore
    QRect maximisedAt_; // the window's place when it was restored
    bool systemSaysNormal_ = false; // the window system has last reported the window restored
    QRect fitted_; // the last frame fitted, off the screen
    bool queued_ = false;
};

} // namespace

void fitToScreen(QWidget* w, const QSize& wanted)
{
    const QWidget* over = w->parentWidget() ? w->parentWidget()->window() : nullptr;
    const QScreen* screen = over ? over->screen() : w->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QMargins frame = frameOf(w, over);
    const QSize size = wanted.boundedTo(room.size().shrunkBy(frame));
    w->resize(size);
    QRect outer(QPoint(), size.grownBy(frame));
    outer.moveCenter(over ? over->frameGeometry().center() : room.center());
    w->move(placeInside(outer, room)); // a window's position is its frame's
}

void showMaximisedOnScreen(QWidget* w)
{
    // Covers the screen also where no window manager maximises. A window manager remembers this
    // geometry, frameless, as the one to restore: the filter fits it and its frame to the screen.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        w->setGeometry(screen->availableGeometry());
    new FitWhenRestored(w);
    w->showMaximized();
}

} // namespace ui
