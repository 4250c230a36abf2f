#include "Windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMdiSubWindow>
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

// Resizes and moves a shown top-level window so that it and its frame lie in its screen's
// available area.
void fitShownToScreen(QWidget* w)
{
    const QScreen* screen = w->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    const QMargins frame = frameOf(w, nullptr);
    const QSize size = w->size().boundedTo(room.size().shrunkBy(frame));
    if (size != w->size())
        w->resize(size);
    const QPoint place = placeInside(QRect(w->frameGeometry().topLeft(), size.grownBy(frame)), room);
    if (place != w->frameGeometry().topLeft())
        w->move(place);
}

// Fits its window to the screen each time the window returns from maximised to normal. The
// window system hands over the restored place and the restored frame after the state, in steps of
// its own: each move or resize of the next two seconds is fitted again.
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
    bool eventFilter(QObject*, QEvent* e) override
    {
        const auto shown = w_->windowState();
        const bool normal = !(shown & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
        if (e->type() == QEvent::WindowStateChange && normal
            && (static_cast<QWindowStateChangeEvent*>(e)->oldState() & Qt::WindowMaximized)) {
            restored_.start();
            queueFit();
        } else if ((e->type() == QEvent::Move || e->type() == QEvent::Resize) && normal && restored_.isValid()
            && restored_.elapsed() < 2000) {
            queueFit();
        }
        return false;
    }

private:
    void queueFit()
    {
        if (queued_)
            return;
        queued_ = true;
        QTimer::singleShot(0, this, [this] {
            queued_ = false;
            fitShownToScreen(w_);
        });
    }

    QWidget* w_;
    QElapsedTimer restored_;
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
