/*
 * Builds a record window's footer strip holding a record toolbar. It hands the toolbar and five of
 * its buttons back through the caller's pointers, renaming each button.
 */
#include "RecordBand.h"

#include "ui/RecordToolbar.h"
#include "ui/Styles.h"

#include <QBoxLayout>
#include <QFrame>
#include <QToolButton>

namespace clinic
{

QFrame* addRecordBand(QWidget* parent, QBoxLayout* root, const QString& name, int height, db::DataSource* ds,
    ui::RecordToolbar*& toolbar, const RecordButtons& buttons)
{
    auto* band = new QFrame(parent);
    band->setObjectName(name);
    band->setFixedHeight(height);
    ui::applyStyle(band, ui::Style { QColor(Qt::white), std::nullopt, std::nullopt });
    auto* bar = new QHBoxLayout(band);
    bar->setContentsMargins(6, 2, 6, 2);
    // The toolbar is written to the caller's reference before the buttons are looked up.
    toolbar = new ui::RecordToolbar(ds, band);
    toolbar->setNavigatorVisible(false);
    bar->addWidget(toolbar);
    bar->addStretch(1);
    root->addWidget(band);
    // Pairs each slot with its toolbar button and name. The numbering is not in button order: Save
    // is cxButton5, Cancel is cxButton4.
    const struct {
        QToolButton** slot;
        ui::RecordToolbar::Button which;
        const char* name;
    } named[] = { { buttons.cxButton2, ui::RecordToolbar::New, "cxButton2" },
        { buttons.cxButton3, ui::RecordToolbar::Edit, "cxButton3" },
        { buttons.cxButton5, ui::RecordToolbar::Save, "cxButton5" },
        { buttons.cxButton4, ui::RecordToolbar::Cancel, "cxButton4" },
        { buttons.cxButton6, ui::RecordToolbar::Delete, "cxButton6" } };
    // Every slot in `buttons` must point somewhere; each receives the toolbar's own button.
    for (const auto& n : named) {
        *n.slot = toolbar->button(n.which);
        (*n.slot)->setObjectName(QString::fromLatin1(n.name));
    }
    return band;
}

} // namespace clinic
