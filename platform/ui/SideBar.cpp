#include "SideBar.h"

#include "Guard.h"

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
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty("tag", tag);
    b->setObjectName(QStringLiteral("sideBarItem%1").arg(tag));
    b->setStyleSheet(QStringLiteral("QToolButton { background: black; border: 1px solid black; }"
                                    "QToolButton:hover { border: 1px solid #787878; }"
                                    "QToolButton:checked { border: 1px solid #E00B00; }"));
    connect(b, &QToolButton::clicked, this, [this, tag] {
        setSelectedTag(tag);
        Q_EMIT itemClicked(tag);
    });
    layout_->insertWidget(layout_->count() - 1, b, 0, Qt::AlignHCenter);
    items_ << b;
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
    if (QToolButton* b = itemByTag(tag))
        b->setVisible(visible);
}

void SideBar::clear()
{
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
    selected_ = -1;
    for (QToolButton* b : items_) {
        const bool on = b->property("tag").toInt() == tag;
        b->setChecked(on);
        if (on)
            selected_ = tag;
    }
}

} // namespace ui
