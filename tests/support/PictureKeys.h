#pragma once

// The pictures a window shows on its buttons and actions, each as the pixmap it paints. A window
// built again must paint the very pixmaps it painted before: every new pixmap painted through an
// icon leaves entries in Qt's pixmap cache that nothing looks up again, so a window drawing its
// pictures anew at each opening makes the heap grow with use.

#include <QAbstractButton>
#include <QAction>
#include <QIcon>
#include <QList>
#include <QWidget>
#include <algorithm>

namespace testing
{

inline QList<qint64> pictureKeys(const QWidget& window)
{
    QList<qint64> keys;
    auto add = [&](const QIcon& icon, const QSize& size) {
        if (!icon.isNull())
            keys << icon.pixmap(size).cacheKey();
    };
    for (const QAbstractButton* b : window.findChildren<QAbstractButton*>())
        add(b->icon(), b->iconSize());
    for (const QAction* a : window.findChildren<QAction*>())
        add(a->icon(), QSize(16, 16));
    std::sort(keys.begin(), keys.end());
    return keys;
}

} // namespace testing
