#pragma once

// Page set-up and the modal print preview shared by the windows that print what they show
// (grids, charts, coded listings). The preview is Qt's, shown through ui::showModal so that
// tests drive it like any other modal window.

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAbstractItemModel;
class QPainter;
class QPrinter;
class QTableView;
class QWidget;

namespace ui
{

// Paper, orientation and distances from the paper's edges, in millimetres. The header and the
// footer are drawn inside the top and bottom margins, `header` and `footer` from the edge.
struct PageSetup {
    QPageSize::PageSizeId paper = QPageSize::A4;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins { 12.7, 12.7, 12.7, 12.7 }; // left, top, right, bottom
    double header = 6.35;
    double footer = 6.35;
};

// The areas of one sheet, in the printer's device pixels.
struct PageRects {
    QRectF paper;
    QRectF body; // inside the margins
    QRectF headerBand; // from `header` down to the top margin
    QRectF footerBand; // from the bottom margin down to `footer`
    double mm = 1; // device pixels per millimetre
};

void applyPageSetup(QPrinter& printer, const PageSetup& page);
PageRects pageRects(const QPrinter& printer, const PageSetup& page);

// Shows the preview of `paint` (which draws every page on the printer it is given) modally.
// `paint` runs guarded: an error is shown and the preview stays empty.
int showPrintPreview(
    QWidget* parent, const QString& title, const PageSetup& page, const std::function<void(QPrinter&)>& paint);

// A grid as a printed table: a title on the first page, the date at the top right and
// "Página n de m" at the bottom right of every page, the column captions on every page, the rows,
// and an optional footer row (sums) after the last one. Cells print their display text with the
// model's alignment and background; check-box cells print a ticked or empty box.
class GridPrint
{
public:
    GridPrint() = default;
    // The view's model and its visible columns, with the view's column widths as proportions.
    explicit GridPrint(const QTableView* view);

    const QAbstractItemModel* model = nullptr;
    QVector<int> columns; // model columns, in print order
    QVector<double> widths; // proportions; the columns fill the body's width
    QString title;
    QFont titleFont;
    QFont font;
    QString headerText; // top right of every page
    QStringList footer; // one text per printed column; empty: no footer row
    PageSetup page;
    // Draws a cell itself (a picture, a colour) and returns true; false prints it as usual.
    std::function<bool(QPainter& p, const QRectF& cell, int row, int column)> paintCell;

    // Pages the rows need, counted as print() lays them out.
    int pageCount(const QPrinter& printer) const;
    void print(QPrinter& printer) const;
    int preview(QWidget* parent) const; // showPrintPreview with `title` and `page`
};

} // namespace ui
