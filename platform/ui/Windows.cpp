#include "Windows.h"

#include <QApplication>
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

} // namespace ui
