/*
 * Grid-cell delegates that keep track of the editors they open, so a button in the grid can write
 * pending typing before it acts, and a delegate that draws a clickable ellipsis button at a cell's
 * right edge. CellDelegate holds weak pointers to its editors: createEditor adds one,
 * destroyEditor removes it, and finishEdit commits and closes whatever is still open.
 * EllipsisDelegate filters the viewport's mouse events ahead of the view. A left press on a button
 * records that cell, and a release on the same button calls click, which runs finishEdits over the
 * view before calling the row callback.
 */
#include "CellDelegates.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>

namespace ui
{

QWidget* CellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Editors deleted without passing through destroyEditor leave null pointers behind; pruning
    // them on each create keeps the list from growing.
    editors_.removeIf([](const QPointer<QWidget>& w) { return w.isNull(); });
    if (editor)
        editors_ << editor;
    return editor;
}

void CellDelegate::destroyEditor(QWidget* editor, const QModelIndex& index) const
{
    // The view hands back every editor it closes, however it closed it.
    editors_.removeIf([editor](const QPointer<QWidget>& w) { return w.isNull() || w == editor; });
    QStyledItemDelegate::destroyEditor(editor, index);
}

void CellDelegate::finishEdit()
{
    // The loop runs over a copy because commitData and closeEditor lead the view into
    // destroyEditor, which removes entries from editors_ while the loop is still going.
    const auto open = editors_;
    for (const QPointer<QWidget>& w : open) {
        if (!w)
            continue;
        Q_EMIT commitData(w);
        if (w) // writing may have reset the view, which closes its editors
            Q_EMIT closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

void CellDelegate::finishEdits(QAbstractItemView* view)
{
    if (!view || !view->model())
        return;
    // Column delegates are visited first, then the view-wide delegate, so every CellDelegate the
    // view uses gets the call.
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (auto* d = qobject_cast<CellDelegate*>(view->itemDelegateForColumn(c)))
            d->finishEdit();
    if (auto* d = qobject_cast<CellDelegate*>(view->itemDelegate()))
        d->finishEdit();
}

bool CellDelegate::eventFilter(QObject* editor, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* w = qobject_cast<QWidget*>(editor);
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return and Enter both commit the text and move on with the same hint Tab gives;
        // returning true keeps the key from the editor itself and from the base filter.
        if (w && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            Q_EMIT commitData(w);
            Q_EMIT closeEditor(w, QAbstractItemDelegate::EditNextItem);
            return true;
        }
        // Escape belongs to the cell: what was typed goes, the card is not closed.
        if (w && key == Qt::Key_Escape) {
            // RevertModelCache closes the editor without a commitData, so the model keeps its
            // stored value; the key is consumed so it goes no further.
            Q_EMIT closeEditor(w, QAbstractItemDelegate::RevertModelCache);
            return true;
        }
    }
    // Every other event, Tab included, gets the base class's handling.
    return QStyledItemDelegate::eventFilter(editor, e);
}

EllipsisDelegate::EllipsisDelegate(QAbstractItemView* view, bool alone, std::function<void(int)> clicked)
    : CellDelegate(view)
    , view_(view)
    , viewport_(view->viewport())
    , alone_(alone)
    , clicked_(std::move(clicked))
{
    // The view keeps a click on a cell whose editor is open (or was just closed) to itself; the
    // button must answer every click, so it sees them first.
    viewport_->installEventFilter(this);
}

// The button takes at most 22 pixels at the cell's right edge, inset one pixel at the top, bottom
// and left. For a cell spanning x 100..199, with top 10 and height 20: w = 22, so the rect is left
// 178, top 11, width 21, height 18.
QRect EllipsisDelegate::buttonRect(const QRect& cell)
{
    const int w = qMin(22, cell.width());
    return QRect(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
}

void EllipsisDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // With text, the cell's value is painted only in the space left of the button.
    if (!alone_) {
        QStyleOptionViewItem o = option;
        o.rect.setRight(buttonRect(option.rect).left() - 1);
        QStyledItemDelegate::paint(p, o, index);
    } else {
        // Alone, the cell's own value is not drawn: the fill covers the whole cell in the
        // highlight colour when selected, otherwise in the base colour.
        QStyledItemDelegate::paint(p, option, QModelIndex());
        p->fillRect(
            option.rect, option.state & QStyle::State_Selected ? option.palette.highlight() : option.palette.base());
    }
    QStyleOptionButton b;
    b.rect = buttonRect(option.rect);
    b.text = QStringLiteral("...");
    // The button is always drawn enabled and raised; presses do not change how it looks.
    b.state = QStyle::State_Enabled | QStyle::State_Raised;
    const QWidget* w = option.widget;
    (w ? w->style() : QApplication::style())->drawControl(QStyle::CE_PushButton, &b, p, w);
}

QWidget* EllipsisDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // With no editor, an alone cell cannot be typed in, and its clicks serve only the button.
    if (alone_)
        return nullptr;
    return CellDelegate::createEditor(parent, option, index);
}

void EllipsisDelegate::updateEditorGeometry(
    QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const
{
    QRect r = option.rect;
    // The editor stops one pixel left of the button, so the button stays visible and clickable
    // while typing.
    r.setRight(buttonRect(option.rect).left() - 1);
    editor->setGeometry(r);
}

QModelIndex EllipsisDelegate::buttonAt(const QPoint& pos) const
{
    const QModelIndex index = view_->indexAt(pos);
    // Only enabled cells drawn by this delegate count, so a press in another column, or on a
    // disabled cell, goes to the view as usual.
    if (!index.isValid() || view_->itemDelegateForIndex(index) != this || !(index.flags() & Qt::ItemIsEnabled))
        return {};
    return buttonRect(view_->visualRect(index)).contains(pos) ? index : QModelIndex();
}

bool EllipsisDelegate::eventFilter(QObject* watched, QEvent* e)
{
    if (watched != viewport_)
        return CellDelegate::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton)
            return false;
        // A press on a button is remembered and consumed, so the view neither selects nor starts
        // editing; a double-click is handled the same way, so the second press of a quick pair
        // also counts.
        pressed_ = buttonAt(me->position().toPoint());
        return pressed_.isValid(); // the release clicks
    }
    case QEvent::MouseMove:
        // While a button press is held, moves are swallowed so the view does not drag a selection.
        return pressed_.isValid();
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (me->button() != Qt::LeftButton || !pressed_.isValid())
            return false;
        // The pending press is cleared before the click runs, so an event arriving during the
        // callback finds none.
        const QModelIndex pressed = pressed_;
        pressed_ = QPersistentModelIndex();
        // The click fires only when the release lands on the same cell's button; a release
        // anywhere else cancels it but is still consumed.
        if (buttonAt(me->position().toPoint()) == pressed)
            click(pressed);
        return true;
    }
    default:
        return false;
    }
}

void EllipsisDelegate::click(const QModelIndex& index)
{
    // A persistent index survives finishEdits writing to the model, and it turns invalid when that
    // write resets the model or removes the row, in which case no click happens.
    const QPersistentModelIndex target(index);
    // What was typed in a cell is written first, as leaving the cell writes it: an editor left
    // open would write its old text over what the button chose.
    CellDelegate::finishEdits(view_);
    if (!target.isValid())
        return;
    if (clicked_)
        clicked_(target.row());
    // When the callback leaves the current row unchanged, the current cell moves to the button's
    // own cell.
    if (target.isValid() && view_->currentIndex().row() == target.row())
        view_->setCurrentIndex(target);
}

QPushButton* newItemRow(QWidget* parent, const QString& objectName)
{
    auto* b = new QPushButton(QStringLiteral("inserir novo registo"), parent);
    b->setObjectName(objectName);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { text-align: center; color: #808080; background: #F4F4F4; border: none;"
                       " border-bottom: 1px solid #D0D0D0; padding: 3px; }"
                       "QPushButton:hover { color: #404040; }"));
    return b;
}

} // namespace ui
