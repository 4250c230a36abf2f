#pragma once

// Whether a widget shows that it has the focus.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>

namespace testing
{

// The widget is drawn without the focus and with the focus Tab gives it, its window made active
// first: true when the two differ, that is when a keyboard user sees where the focus is.
inline bool drawsItsFocus(QWidget* w)
{
    QWidget* window = w->window();
    window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window))
        return false;
    w->clearFocus();
    const QImage without = w->grab().toImage();
    w->setFocus(Qt::TabFocusReason);
    if (!w->hasFocus())
        return false;
    return w->grab().toImage() != without;
}

} // namespace testing
