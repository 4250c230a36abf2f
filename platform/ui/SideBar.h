#pragma once

// A vertical bar of large picture items on black, 6 pixels apart; clicking one emits its tag.

#include <QIcon>
#include <QWidget>
#include <functional>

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

    // Lets the keyboard reach the items: one of them (the selected one, else the first shown) is
    // the bar's tab stop, Up and Down move between the shown items, Enter or Space chooses one as a
    // click does, and the item with the focus is framed in white. Tab and Shift+Tab out of the
    // bar go to `leave` (true: it took the focus), else on along the window's tab order.
    void setKeyboardReach(std::function<bool(bool next)> leave = {});
    // Gives the focus to the bar's tab stop; false when the bar has no item shown.
    bool takeFocus(Qt::FocusReason reason);

Q_SIGNALS:
    void itemClicked(int tag);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QToolButton* tabStop() const;
    void updateTabStop();
    void focusItem(QToolButton* b, Qt::FocusReason reason);

    QVBoxLayout* layout_;
    QList<QToolButton*> items_;
    QSize iconSize_ { 106, 102 };
    int selected_ = -1;
    bool keyboard_ = false;
    std::function<bool(bool)> leave_;
};

} // namespace ui
