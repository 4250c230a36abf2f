#pragma once

// Grid cells typed in place (Enter moves on, Escape drops the typing), cells with an ellipsis
// button, and the new-item row above a grid.

#include <QPointer>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemView;
class QPushButton;

namespace ui
{

// Delegate of a grid's typed cells: Enter writes the cell and moves on to the next one, as Tab
// does; Escape drops what was typed and leaves the card alone. It knows its open editor, so a
// button of the grid can write what was typed before it acts.
class CellDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;
    // Writes the open editor's text into its cell and closes it; nothing when no editor is open.
    void finishEdit();
    // Does so for every CellDelegate of the view's columns.
    static void finishEdits(QAbstractItemView* view);

protected:
    bool eventFilter(QObject* editor, QEvent* e) override;

private:
    mutable QList<QPointer<QWidget>> editors_;
};

// Ellipsis button drawn at the right of a grid cell; clicking it calls `clicked` with the row.
// With `alone` the cell shows only the button. The button takes its clicks from the view's
// viewport before the view does, so it works whether or not a cell editor is open: an open edit
// is written first, as leaving the cell writes it.
class EllipsisDelegate : public CellDelegate
{
    Q_OBJECT
public:
    EllipsisDelegate(QAbstractItemView* view, bool alone, std::function<void(int row)> clicked);
    static QRect buttonRect(const QRect& cell);
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(
        QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QModelIndex buttonAt(const QPoint& pos) const; // the cell of this delegate whose button is at pos
    void click(const QModelIndex& index);
    QAbstractItemView* view_;
    QPointer<QWidget> viewport_;
    bool alone_;
    std::function<void(int)> clicked_;
    QPersistentModelIndex pressed_;
};

// The row above an editable grid that reads "inserir novo registo"; clicking it adds a row.
QPushButton* newItemRow(QWidget* parent, const QString& objectName);

} // namespace ui
