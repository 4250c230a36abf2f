#pragma once

// Page set-up and the modal print preview shared by the windows that print what they show
// (grids, charts, coded listings). The preview is Qt's, shown through ui::showModal so that
// tests drive it like any other modal window.

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class QAbstractItemModel;
class QPainter;
class QPaintDevice;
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

// The name a printout goes by, and its PDF is offered under: its title, else the title of the
// window it is printed from, else "Relatório"; a slash, which a file name cannot hold, as "-".
QString documentName(const QString& title, const QWidget* from);
// A file named by an extension only (".pdf") is hidden from the user's folders: warns that the
// file needs a name and returns true. False for any other path, an empty one included.
bool refuseNamelessFile(const QString& path);

// Shows the preview of `paint` (which draws every page on the printer it is given) modally.
// `paint` runs guarded: an error is shown and the preview stays empty. The printout goes by
// documentName(title, parent), the name the print dialog offers for printing to a file; a file
// named by an extension only is refused.
int showPrintPreview(
    QWidget* parent, const QString& title, const PageSetup& page, const std::function<void(QPrinter&)>& paint);

// Widths of a printed table's columns from the widths their texts need (`natural`). Columns that
// fit in `room` keep their widths, the room left shared out in proportion to them; columns that do
// not fit give up room from the widest down, all cut ones to one common width, so a short column
// stays whole rather than taking an even share of the page.
QVector<double> fitColumnWidths(const QVector<double>& natural, double room);

// Widths of texts in one font on one device, summed from each character's advance (measured once
// per character), so a long list is measured for about the cost of reading its texts. In the
// faces we print with, kerning only brings letters closer: a text never prints wider than this.
class TextWidths
{
public:
    // Without a device, the one the font was made for.
    explicit TextWidths(const QFont& font, QPaintDevice* device = nullptr);
    double width(const QString& text);

private:
    QFontMetricsF metrics_;
    QVector<double> latin_; // advances of U+0000 to U+024F, negative until measured
    QHash<char32_t, double> other_;
};

// A grid as a printed table: a title on the first page, the date at the top right and
// "Página n de m" at the bottom right of every page, the column captions on every page, the rows,
// and an optional footer row (sums) after the last one. Cells print their display text with the
// model's alignment and background; check-box cells print a ticked or empty box. Each column is as
// wide as its caption and texts need (fitColumnWidths on the page's width); a text still too long
// for its column ends in "…".
class GridPrint
{
public:
    GridPrint() = default;
    // The view's model and its visible columns.
    explicit GridPrint(const QTableView* view);

    const QAbstractItemModel* model = nullptr;
    QVector<int> columns; // model columns, in print order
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
