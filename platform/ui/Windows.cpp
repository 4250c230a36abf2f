#include "Windows.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>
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
    outer.moveLeft(std::max(room.left(), std::min(outer.left(), room.left() + room.width() - outer.width())));
    outer.moveTop(std::max(room.top(), std::min(outer.top(), room.top() + room.height() - outer.height())));
    w->move(outer.topLeft()); // a window's position is its frame's
}

} // namespace ui
