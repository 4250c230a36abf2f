#include "Windows.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QWidget>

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

} // namespace ui
