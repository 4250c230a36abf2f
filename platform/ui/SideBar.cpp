/*
 * Builds a fixed-width black column of checkable tool buttons, each carrying an integer tag as a
 * dynamic property. Clicking a button checks it alone through setSelectedTag, then emits
 * itemClicked. Keyboard use is off until setKeyboardReach is called. From then on, updateTabStop
 * runs after every add, visibility change and selection, and keeps at most one shown button with
 * TabFocus. The event filter on each button handles Enter and the arrow keys, and repaints on
 * focus changes so paintEvent can frame the focused button.
 */
#include "SideBar.h"

#include "Guard.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui
{

SideBar::SideBar(QWidget* parent)
    : QWidget(parent)
    , layout_(new QVBoxLayout(this))
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
    layout_->setContentsMargins(6, 6, 6, 6);
    layout_->setSpacing(6);
    // The stretch stays the last layout entry, so items inserted before it stack from the top and
    // the spare height stays below them.
    layout_->addStretch(1);
    setFixedWidth(126);
}

int SideBar::addItem(const QPixmap& picture, int tag, const QString& toolTip)
{
    return addItem(QIcon(picture), tag, toolTip);
}

int SideBar::addItem(const QIcon& icon, int tag, const QString& toolTip)
{
    auto* b = new QToolButton(this);
    b->setIcon(icon);
    b->setIconSize(iconSize_);
    b->setToolTip(toolTip);
    b->setAutoRaise(true);
    b->setCheckable(true);
    // Stays NoFocus until updateTabStop makes this the bar's single tab stop.
    b->setFocusPolicy(Qt::NoFocus); // a click leaves the focus where it was
    b->installEventFilter(this);
    b->setCursor(Qt::PointingHandCursor);
    // Every lookup reads the tag back from this property. With duplicate tags, itemByTag finds the
    // first such button, but setSelectedTag checks all of them.
    b->setProperty("tag", tag);
    b->setObjectName(QStringLiteral("sideBarItem%1").arg(tag));
    b->setStyleSheet(QStringLiteral("QToolButton { background: black; border: 1px solid black; }"
                                    "QToolButton:hover { border: 1px solid #787878; }"
                                    "QToolButton:checked { border: 1px solid #E00B00; }"));
    connect(b, &QToolButton::clicked, this, [this, tag] {
        // The selection is set before the signal, so a handler already sees selectedTag() equal to
        // this tag.
        setSelectedTag(tag);
        Q_EMIT itemClicked(tag);
    });
    // Example: with two items and the stretch, count() is 3, so the new button goes in at index 2,
    // just ahead of the stretch.
    layout_->insertWidget(layout_->count() - 1, b, 0, Qt::AlignHCenter);
    items_ << b;
    if (keyboard_)
        updateTabStop();
    // The position is the index in items_, so it follows the order of adding.
    return int(items_.size()) - 1;
}

int SideBar::tag(int position) const
{
    return position >= 0 && position < items_.size() ? items_[position]->property("tag").toInt() : -1;
}

QToolButton* SideBar::item(int position) const
{
    return position >= 0 && position < items_.size() ? items_[position] : nullptr;
}

QToolButton* SideBar::itemByTag(int tag) const
{
    for (QToolButton* b : items_)
        if (b->property("tag").toInt() == tag)
            return b;
    return nullptr;
}

void SideBar::setItemVisible(int tag, bool visible)
{
    // An unknown tag changes nothing, but the tab stop is still recomputed, since hiding the
    // current stop must pass the role to another shown item.
    if (QToolButton* b = itemByTag(tag))
        b->setVisible(visible);
    if (keyboard_)
        updateTabStop();
}

void SideBar::clear()
{
    // Deleting the buttons also takes them out of the layout, and the trailing stretch remains.
    qDeleteAll(items_);
    items_.clear();
    selected_ = -1;
}

void SideBar::setBarWidth(int w)
{
    setFixedWidth(w);
}

void SideBar::setIconSize(const QSize& s)
{
    iconSize_ = s;
    for (QToolButton* b : items_)
        b->setIconSize(s);
}

void SideBar::setSelectedTag(int tag)
{
    // If no item has the tag, every item ends unchecked and selected_ stays -1.
    selected_ = -1;
    for (QToolButton* b : items_) {
        const bool on = b->property("tag").toInt() == tag;
        b->setChecked(on);
        if (on)
            selected_ = tag;
    }
    if (keyboard_)
        updateTabStop();
}

void SideBar::setKeyboardReach(std::function<bool(bool next)> leave)
{
    keyboard_ = true;
    leave_ = std::move(leave);
    // Runs at once so a stop exists before the first Tab reaches the bar.
    updateTabStop();
}

QToolButton* SideBar::tabStop() const
{
    QToolButton* checked = nullptr;
    QToolButton* first = nullptr;
    for (QToolButton* b : items_) {
        if (b->isHidden())
            continue;
        if (b->hasFocus())
            return b;
        if (b->isChecked() && !checked)
            checked = b;
        if (!first)
            first = b;
    }
    // The order of preference is the focused item, then the first checked one, then the first
    // shown one. Hidden items never qualify, and nullptr means none is shown.
    return checked ? checked : first;
}

void SideBar::updateTabStop()
{
    const QToolButton* stop = tabStop();
    for (QToolButton* b : items_)
        b->setFocusPolicy(b == stop ? Qt::TabFocus : Qt::NoFocus);
}

bool SideBar::takeFocus(Qt::FocusReason reason)
{
    QToolButton* b = tabStop();
    // A hidden bar cannot take the focus, even when it has a stop.
    if (!b || !isVisible())
        return false;
    focusItem(b, reason);
    // Reports whether the focus really landed, instead of assuming it did.
    return b->hasFocus();
}

// The item with the focus is the bar's one tab stop.
void SideBar::focusItem(QToolButton* b, Qt::FocusReason reason)
{
    b->setFocusPolicy(Qt::TabFocus);
    b->setFocus(reason);
    // Runs after setFocus, because tabStop prefers the focused item, so the single stop moves
    // here.
    updateTabStop();
    // The grandparent is checked because a bar placed in a scroll area sits inside its viewport.
    // The 6-pixel vertical margin keeps the frame, drawn 2 pixels outside the item, in view.
    if (auto* area = qobject_cast<QScrollArea*>(parentWidget() ? parentWidget()->parentWidget() : nullptr))
        area->ensureWidgetVisible(b, 0, layout_->spacing()); // the focus mark round it too
}

// The focus mark: a light frame in the black round the item, where a picture's own colours
// cannot hide it.
void SideBar::paintEvent(QPaintEvent*)
{
    for (const QToolButton* b : items_)
        if (b->hasFocus()) {
            QPainter p(this);
            p.setPen(QPen(Qt::white, 2));
            p.setBrush(Qt::NoBrush);
            // Drawn 2 pixels outside the button, inside the 6-pixel gap that the layout leaves
            // around it.
            p.drawRect(QRectF(b->geometry()).adjusted(-2, -2, 2, 2));
        }
}

bool SideBar::eventFilter(QObject* watched, QEvent* e)
{
    auto* b = qobject_cast<QToolButton*>(watched);
    // Repaints the bar so the frame follows the focus and disappears when the focus leaves.
    if (b && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        update();
    if (!keyboard_ || !b || e->type() != QEvent::KeyPress || !items_.contains(b))
        return QWidget::eventFilter(watched, e);
    const auto* k = static_cast<QKeyEvent*>(e);
    // Keys with any modifier except keypad pass through, so keypad Enter is still handled but
    // Shift or Ctrl combinations are not.
    if (k->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, e);
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Goes through the clicked connection, so the item is selected and itemClicked is emitted
        // as for a mouse click.
        b->click();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
        // To the next shown item that way; at either end the focus stays.
        const int step = k->key() == Qt::Key_Down ? 1 : -1;
        // Example: with items 0 to 3 and item 2 hidden, Down from item 1 goes to item 3. Down from
        // item 3 ends the loop with the focus unchanged.
        for (int i = int(items_.indexOf(b)) + step; i >= 0 && i < items_.size(); i += step)
            if (!items_[i]->isHidden()) {
                focusItem(items_[i], Qt::OtherFocusReason);
                break;
            }
        return true;
    }
    case Qt::Key_Left:
    case Qt::Key_Right:
        return true; // a button would take these for Tab
    default:
        return QWidget::eventFilter(watched, e);
    }
}

bool SideBar::focusNextPrevChild(bool next)
{
    // If leave_ is absent or returns false, normal tab-order navigation continues.
    if (keyboard_ && leave_ && leave_(next))
        return true;
    return QWidget::focusNextPrevChild(next);
}

} // namespace ui
