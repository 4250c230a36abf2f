#pragma once

// Whether a widget shows that it has the focus.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <optional>
#include <utility>

namespace testing
{

// Shows the widget's window and makes it active, so that the focus can be given inside it.
inline bool activateWindowOf(QWidget* w)
{
    QWidget* window = w->window();
    window->show();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// `drawn` as drawn while `w` has not the focus, then while it has the focus Tab gives it, its
// window made active first; nothing when `w` cannot take the focus.
inline std::optional<std::pair<QImage, QImage>> drawnWithoutAndWithFocus(QWidget* w, QWidget* drawn)
{
    if (!activateWindowOf(w))
        return std::nullopt;
    w->clearFocus();
    const QImage without = drawn->grab().toImage();
    w->setFocus(Qt::TabFocusReason);
    if (!w->hasFocus())
        return std::nullopt;
    return std::pair { without, drawn->grab().toImage() };
}

// True when the widget is drawn otherwise with the focus, that is when a keyboard user sees where
// the focus is.
inline bool drawsItsFocus(QWidget* w)
{
    const auto images = drawnWithoutAndWithFocus(w, w);
    return images && images->first != images->second;
}

// The same for an item of a dark bar, clearly seen: with the focus, the item is framed in a light
// colour where the bar was dark, at least two pixels deep on each side, just outside the item,
// where no picture on it can hide the frame.
inline bool framesItsFocus(QWidget* bar, QWidget* item)
{
    const auto images = drawnWithoutAndWithFocus(item, bar);
    if (!images)
        return false;
    const auto& [without, with] = *images;
    const QRect r = item->geometry();
    const QPoint sides[4][2]
        = { { { r.left(), r.center().y() }, { -1, 0 } }, { { r.right(), r.center().y() }, { 1, 0 } },
              { { r.center().x(), r.top() }, { 0, -1 } }, { { r.center().x(), r.bottom() }, { 0, 1 } } };
    for (const auto& [edge, outward] : sides) {
        int light = 0;
        for (int d = 1; d <= 5; ++d) {
            const QPoint at = edge + outward * d;
            if (qGray(with.pixel(at)) >= 200 && qGray(without.pixel(at)) < 64)
                ++light;
        }
        if (light < 2)
            return false;
    }
    return true;
}

} // namespace testing
