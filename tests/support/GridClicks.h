#pragma once

// A user's clicks on grid cells, and headers dragged into and out of a grid's group-by box.

#include "ui/DBGrid.h"
#include "ui/GroupedGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

namespace testing
{

// A click on the check box drawn in a cell of the grid.
inline void clickCheck(QTableView* view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    view->scrollTo(index);
    QStyleOptionViewItem opt;
    opt.initFrom(view->viewport());
    opt.rect = view->visualRect(index);
    opt.features |= QStyleOptionViewItem::HasCheckIndicator;
    opt.checkState = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    opt.displayAlignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    const QRect box = view->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &opt, view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, box.center());
}

// Drops what a drag carries on `target`, as the end of a drag and drop does.
inline bool drop(QWidget* target, QMimeData* mime)
{
    const QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::MoveAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(at), Qt::MoveAction, mime, Qt::LeftButton, {});
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

// The header of `column` dragged into the group-by box.
inline bool groupByHeader(ui::DBGrid* grid, int column)
{
    QMimeData* mime = ui::GroupBox::columnMime(grid, column, false);
    const bool ok = grid->groupByBox() && drop(grid->groupByBox(), mime);
    delete mime;
    return ok;
}

// A grouped column's caption dragged from the box back onto the headers.
inline bool ungroupToHeaders(ui::DBGrid* grid, int column)
{
    QMimeData* mime = ui::GroupBox::columnMime(grid, column, true);
    const bool ok = drop(grid->horizontalHeader()->viewport(), mime);
    delete mime;
    return ok;
}

} // namespace testing
