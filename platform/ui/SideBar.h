#pragma once

// A vertical bar of large picture items on black, 6 pixels apart; clicking one emits its tag.

#include <QIcon>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

namespace ui
{

class SideBar : public QWidget
{
    Q_OBJECT
public:
    explicit SideBar(QWidget* parent = nullptr);

    // Adds an item drawn by the picture, at the bottom. Returns its position.
    int addItem(const QPixmap& picture, int tag, const QString& toolTip = {});
    int addItem(const QIcon& icon, int tag, const QString& toolTip = {});
    int count() const { return int(items_.size()); }
    int tag(int position) const;
    QToolButton* item(int position) const;
    QToolButton* itemByTag(int tag) const;
    void setItemVisible(int tag, bool visible);
    void clear();

    void setBarWidth(int w); // fixed width of the bar
    void setIconSize(const QSize& s);
    QSize iconSize() const { return iconSize_; }
    int selectedTag() const { return selected_; } // -1 when none
    void setSelectedTag(int tag);

Q_SIGNALS:
    void itemClicked(int tag);

private:
    QVBoxLayout* layout_;
    QList<QToolButton*> items_;
    QSize iconSize_ { 106, 102 };
    int selected_ = -1;
};

} // namespace ui
