#pragma once

#include "db/Query.h"

#include <QString>

class QBoxLayout;
class QFrame;
class QToolButton;
class QWidget;

namespace ui
{
class RecordToolbar;
}

namespace clinic
{

// Where a window keeps the record toolbar's New, Edit, Save, Cancel and Delete buttons; they take
// the names the windows give them (cxButton2, cxButton3, cxButton5, cxButton4, cxButton6).
struct RecordButtons {
    QToolButton** cxButton2;
    QToolButton** cxButton3;
    QToolButton** cxButton5;
    QToolButton** cxButton4;
    QToolButton** cxButton6;
};

// The white strip at the foot of a record window, `height` high and named `name`, added to `root`:
// a record toolbar over ds without its navigator, followed by free space. Returns the strip.
QFrame* addRecordBand(QWidget* parent, QBoxLayout* root, const QString& name, int height, db::DataSource* ds,
    ui::RecordToolbar*& toolbar, const RecordButtons& buttons);

} // namespace clinic
