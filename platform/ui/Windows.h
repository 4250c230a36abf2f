#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace ui
{

// Marks a widget as one of the program's windows under its component name ("Fcrm"). Its global
// instance (Fcrm) is set by the constructor's last statement and cleared by the destructor while
// it still names that window: a creation that throws leaves no global pointing at freed memory.
void markWindow(QWidget* w, const QString& name);
// The window of that component name (case-insensitive) that exists now, or null.
QWidget* findWindow(const QString& name);
// Minimises a window, or the MDI frame that holds it.
void minimiseWindow(QWidget* w);
// Sizes a top-level window to `wanted`, less where its screen has no room for that and the
// window's frame, and places it over its parent (or in the screen's middle) with the frame inside
// the screen's available area. Call before it is shown.
void fitToScreen(QWidget* w, const QSize& wanted);
// Shows a program's main window maximised, covering the primary screen's available area also
// where no window manager maximises it. Restored from maximised, it is fitted so that it and its
// frame lie in its screen's available area, however late the window manager answers the restore;
// after that it stays where the user moves it, unless larger than the area or above its top.
void showMaximisedOnScreen(QWidget* w);
inline bool windowExists(const QString& name)
{
    return findWindow(name) != nullptr;
}

} // namespace ui
