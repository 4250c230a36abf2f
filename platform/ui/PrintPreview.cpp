/*
 * Prints a table model page by page through Qt's print preview. applyPageSetup and pageRects turn
 * a millimetre PageSetup into device-pixel rectangles for the body and the header and footer
 * bands. showPrintPreview runs a paint callback, guarded, inside a preview dialog.
 * GridPrint::print measures every visible column across all rows and fits the widths to the body
 * with fitColumnWidths. It then draws captions, rows and an optional footer row using the same
 * Layout that pageCount reports, so the page totals match what is drawn. TextWidths caches glyph
 * advances so that measuring every row stays cheap.
 */
#include "PrintPreview.h"

#include "Dialogs.h"
#include "GroupedGrid.h"
#include "Guard.h"
#include "Windows.h"

#include <QAbstractItemModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QMap>
#include <QPainter>
#include <QPainterPath>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTableView>
#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ui
{

void applyPageSetup(QPrinter& printer, const PageSetup& page)
{
    printer.setPageLayout(QPageLayout(QPageSize(page.paper), page.orientation, page.margins, QPageLayout::Millimeter));
    // The header and the footer lie inside the margins: the painter works on the whole sheet.
    printer.setFullPage(true);
}

PageRects pageRects(const QPrinter& printer, const PageSetup& page)
{
    PageRects r;
    r.paper = printer.paperRect(QPrinter::DevicePixel);
    // Device pixels per millimetre: the resolution in dots per inch divided by 25.4.
    r.mm = printer.resolution() / 25.4;
    const QMarginsF& m = page.margins;
    const double mm = r.mm;
    r.body = QRectF(r.paper.left() + m.left() * mm, r.paper.top() + m.top() * mm,
        r.paper.width() - (m.left() + m.right()) * mm, r.paper.height() - (m.top() + m.bottom()) * mm);
    // The header band runs from page.header mm below the paper's top down to the top margin; when
    // page.header is not below the margin, its height is zero.
    r.headerBand = QRectF(
        r.body.left(), r.paper.top() + page.header * mm, r.body.width(), std::max(0.0, m.top() - page.header) * mm);
    // The footer band starts at the bottom margin and ends page.footer mm above the paper's edge:
    // a 15 mm margin with footer 5 gives a band 10 mm tall.
    r.footerBand = QRectF(r.body.left(), r.paper.bottom() - m.bottom() * mm, r.body.width(),
        std::max(0.0, m.bottom() - page.footer) * mm);
    return r;
}

QString documentName(const QString& title, const QWidget* from)
{
    QString name = title.trimmed();
    if (name.isEmpty() && from)
        name = from->window()->windowTitle().trimmed();
    if (name.isEmpty())
        name = QStringLiteral("Relatório");
    // Slashes become hyphens, so a title "A/B" gives the document name "A-B".
    return name.replace(QLatin1Char('/'), QLatin1Char('-'));
}

bool refuseNamelessFile(const QString& path)
{
    // Only the last path component is checked: ".pdf" starts with a dot and is refused, while
    // "a.pdf" passes.
    const QString name = QFileInfo(path).fileName();
    if (!name.startsWith(QLatin1Char('.')))
        return false;
    Dialogs::warning(QStringLiteral("\"%1\" é só uma extensão: indique o nome do ficheiro.").arg(name));
    return true;
}

int showPrintPreview(
    QWidget* parent, const QString& title, const PageSetup& page, const std::function<void(QPrinter&)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    applyPageSetup(printer, page);
    printer.setDocName(documentName(title, parent));
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    fitToScreen(&preview, QSize(900, 1000));
    // Every paint request runs the callback, so it may run more than once; an exception inside it
    // is reported instead of crossing into Qt.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&paint](QPrinter* p) {
        guarded([&] {
            // Printed to a file named in the print dialog: a name that is only an extension is
            // refused and nothing is written.
            if (p->outputFormat() == QPrinter::PdfFormat && refuseNamelessFile(p->outputFileName()))
                return;
            paint(*p);
        });
    });
    return showModal(preview);
}

// ---------------------------------------------------------------- column widths

QVector<double> fitColumnWidths(const QVector<double>& natural, double room)
{
    QVector<double> w = natural;
    double total = 0;
    for (double n : natural)
        total += std::max(0.0, n);
    // Empty input, or no positive width at all, returns the widths unchanged.
    if (w.isEmpty() || total <= 0)
        return w;
    if (total <= room) {
        // When everything fits, each width grows in proportion to fill the room: natural {10, 30}
        // with room 80 gives {20, 60}; negative widths count as zero.
        for (double& x : w)
            x = std::max(0.0, x) * room / total;
        return w;
    }
    // The common width of the cut columns: the narrow ones whole, the rest share what is left.
    QVector<double> sorted = natural;
    std::sort(sorted.begin(), sorted.end());
    double left = room;
    qsizetype cut = sorted.size();
    double common = room / cut;
    // Narrow columns are taken whole while they fit under an equal share of what is left: natural
    // {10, 50, 60} in room 90 keeps 10, then 50 exceeds 80/2, so the common width is 40 and the
    // result is {10, 40, 40}.
    for (double n : std::as_const(sorted)) {
        if (n > left / cut) {
            common = left / cut;
            break;
        }
        left -= n;
        --cut;
    }
    // Columns no wider than the common width keep their natural width.
    for (double& x : w)
        x = std::min(x, common);
    return w;
}

// The table holds one advance per code unit below 0x250, with -1 meaning not measured yet.
TextWidths::TextWidths(const QFont& font, QPaintDevice* device)
    : metrics_(device ? QFontMetricsF(font, device) : QFontMetricsF(font))
    , latin_(0x250, -1)
{
}

double TextWidths::width(const QString& text)
{
    double w = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Each character in the table is measured once and looked up afterwards; summing
        // single-character advances leaves kerning out.
        if (c.unicode() < latin_.size()) {
            double& a = latin_[c.unicode()];
            if (a < 0)
                a = metrics_.horizontalAdvance(c);
            w += a;
            continue;
        }
        // A surrogate pair is measured as one character, keyed by its full code point, and its low
        // half is skipped.
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const char32_t code = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
        auto it = other_.constFind(code);
        if (it == other_.constEnd())
            it = other_.insert(code, metrics_.horizontalAdvance(text.mid(i, pair ? 2 : 1)));
        w += *it;
        i += pair ? 1 : 0;
    }
    return w;
}

// ---------------------------------------------------------------- GridPrint

namespace
{

QFont printFont(double points, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Row capacities exclude the caption row that every page draws.
struct Layout {
    double rowHeight = 0;
    double titleHeight = 0;
    int firstPageRows = 1;
    int otherPageRows = 1;
    int lines = 0; // rows plus the footer row
    int pages = 1;
};

} // namespace

GridPrint::GridPrint(const QTableView* view)
    : model(view->model())
{
    // Only the columns visible in the view are printed, in model column order.
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (!view->isColumnHidden(c))
            columns << c;
}

static Layout layoutOf(const GridPrint& g, const QPrinter& printer)
{
    const PageRects r = pageRects(printer, g.page);
    const QFont text = g.font.family().isEmpty() ? printFont(8) : g.font;
    const QFont title = g.titleFont.family().isEmpty() ? printFont(12, true) : g.titleFont;
    Layout l;
    // The font metrics need a paint device of the printer's resolution.
    auto* device = const_cast<QPrinter*>(&printer);
    // A row is 1.6 times the text font's height; the title takes twice its own font's height, and
    // only when there is a title.
    l.rowHeight = QFontMetricsF(text, device).height() * 1.6;
    l.titleHeight = g.title.isEmpty() ? 0 : QFontMetricsF(title, device).height() * 2.0;
    // Every page gives one row to the column captions and the first page also gives room to the
    // title; at least one row per page keeps the page count finite.
    l.firstPageRows = std::max(1, int((r.body.height() - l.titleHeight - l.rowHeight) / l.rowHeight));
    l.otherPageRows = std::max(1, int((r.body.height() - l.rowHeight) / l.rowHeight));
    l.lines = (g.model ? g.model->rowCount() : 0) + (g.footer.isEmpty() ? 0 : 1);
    // For example, 100 lines with 40 on the first page and 45 on the others give 1 + ceil(60 / 45)
    // = 3 pages.
    l.pages = l.lines <= l.firstPageRows ? 1 : 1 + int(std::ceil(double(l.lines - l.firstPageRows) / l.otherPageRows));
    return l;
}

int GridPrint::pageCount(const QPrinter& printer) const
{
    return layoutOf(*this, printer).pages;
}

int GridPrint::preview(QWidget* parent) const
{
    return showPrintPreview(parent, title, page, [this](QPrinter& p) { print(p); });
}

void GridPrint::print(QPrinter& printer) const
{
    QPainter p;
    // Through preview, the guarded callback reports this exception to the user.
    if (!p.begin(&printer))
        throw std::runtime_error("Não foi possível imprimir.");

    const PageRects r = pageRects(printer, page);
    const double mm = r.mm;
    const Layout l = layoutOf(*this, printer);
    const QFont text = font.family().isEmpty() ? printFont(8) : font;
    QFont heading = text;
    heading.setBold(true);
    const QFont titleF = titleFont.family().isEmpty() ? printFont(12, true) : titleFont;

    const int rows = model ? model->rowCount() : 0;
    const double padding = 1.5 * mm;
    auto inner = [padding](const QRectF& cell) { return cell.adjusted(padding, 0, -padding, 0); };

    // Each column as wide as its caption, texts and sum need, measured as they are printed: the
    // widths hold for every page, so every row is measured before the first is drawn.
    TextWidths textWidth(text, &printer), headingWidth(heading, &printer);
    QVector<double> natural;
    for (int k = 0; k < columns.size(); ++k) {
        // Captions and footer texts are measured in the bold heading font because they are printed
        // in it.
        double need = headingWidth.width(model->headerData(columns[k], Qt::Horizontal, Qt::DisplayRole).toString());
        need = std::max(need, headingWidth.width(footer.value(k)));
        natural << need;
    }
    QMap<QPair<int, int>, double> spans; // first and last printed column a caption reaches over: its width
    for (int row = 0; row < rows; ++row)
        for (int k = 0; k < columns.size(); ++k) {
            const QModelIndex idx = model->index(row, columns[k]);
            // Check-box cells are drawn as boxes, so their text does not widen the column.
            if (model->data(idx, Qt::CheckStateRole).isValid())
                continue;
            const double need = textWidth.width(model->data(idx, Qt::DisplayRole).toString());
            const int span = model->data(idx, ColumnSpanRole).toInt();
            const int first = k;
            // A spanning cell covers the following printed columns whose model index is below its
            // own plus the span; advancing k also skips those cells in this row. Span 3 at model
            // column 2, with printed columns {2, 3, 5}, covers 2 and 3.
            while (span > 1 && k + 1 < columns.size() && columns[k + 1] < columns[first] + span)
                ++k;
            // A caption that covers several columns is recorded per column range, keeping the
            // widest, instead of widening one column.
            if (k == first)
                natural[k] = std::max(natural[k], need);
            else
                spans[{ first, k }] = std::max(spans.value({ first, k }), need);
        }
    // A caption wider than the columns it reaches over widens the first of them.
    for (auto it = spans.cbegin(); it != spans.cend(); ++it) {
        double have = 0;
        for (int k = it.key().first; k <= it.key().second; ++k)
            have += natural[k] + 2 * padding;
        natural[it.key().first] += std::max(0.0, it.value() - have);
    }
    for (double& n : natural)
        n += 2 * padding + 0.5 * mm; // and a little for the rounding of glyph positions
    // The widths are scaled up when they fit the body, or capped at a common width when they do
    // not.
    const QVector<double> w = fitColumnWidths(natural, r.body.width());
    // A text longer than its column (a column cut to fit the page) shows where it is cut.
    auto fitted = [&](const QString& s, TextWidths& measure, const QFont& font, double width) {
        // The cached measure is tried first, so eliding metrics are built only for texts that do
        // not fit.
        return measure.width(s) <= width ? s : QFontMetricsF(font, &printer).elidedText(s, Qt::ElideRight, width);
    };

    const QPen grid(QColor(0xA0, 0xA0, 0xA0), 0);
    auto alignmentOf = [](const QVariant& v) {
        // Only the horizontal part of the model's alignment is kept and every cell is centred
        // vertically; with no alignment the text goes left.
        const Qt::Alignment a = v.isValid() ? Qt::Alignment(v.toInt()) : Qt::AlignLeft;
        return (a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    };

    // `next` carries over from page to page, so each page starts where the last one stopped.
    int next = 0; // next line: rows, then the footer row
    for (int pageNo = 1; pageNo <= l.pages; ++pageNo) {
        if (pageNo > 1)
            printer.newPage();
        p.setFont(text);
        p.setPen(Qt::black);
        if (!headerText.isEmpty())
            p.drawText(r.headerBand, Qt::AlignRight | Qt::AlignVCenter, headerText);
        // The page number, out of the total from layoutOf, goes in the footer band on every page.
        p.drawText(r.footerBand, Qt::AlignRight | Qt::AlignVCenter,
            QStringLiteral("Página %1 de %2").arg(pageNo).arg(l.pages));

        double y = r.body.top();
        if (pageNo == 1 && !title.isEmpty()) {
            p.setFont(titleF);
            p.drawText(QRectF(r.body.left(), y, r.body.width(), l.titleHeight), Qt::AlignCenter, title);
            y += l.titleHeight;
        }
        // Column captions.
        p.setFont(heading);
        double x = r.body.left();
        for (int k = 0; k < columns.size(); ++k) {
            const QRectF cell(x, y, w[k], l.rowHeight);
            p.fillRect(cell, QColor(0xE8, 0xE8, 0xE8));
            p.setPen(grid);
            p.drawRect(cell);
            p.setPen(Qt::black);
            p.drawText(inner(cell), Qt::AlignVCenter | Qt::AlignLeft,
                fitted(model->headerData(columns[k], Qt::Horizontal, Qt::DisplayRole).toString(), headingWidth, heading,
                    inner(cell).width()));
            x += w[k];
        }
        y += l.rowHeight;

        p.setFont(text);
        // The first page holds fewer rows when there is a title.
        const int capacity = pageNo == 1 ? l.firstPageRows : l.otherPageRows;
        for (int n = 0; n < capacity && next < l.lines; ++n, ++next) {
            x = r.body.left();
            // Indices at or past the model's row count stand for the footer row, which exists only
            // when lines exceeds rows.
            const bool footerRow = next >= rows;
            for (int k = 0; k < columns.size(); ++k) {
                // A cell that reaches over the next columns (a group row's caption).
                const int span = footerRow ? 1 : model->data(model->index(next, columns[k]), ColumnSpanRole).toInt();
                double width = w[k];
                const int first = k;
                while (span > 1 && k + 1 < columns.size() && columns[k + 1] < columns[first] + span)
                    width += w[++k];
                const QRectF cell(x, y, width, l.rowHeight);
                x += width;
                if (footerRow) {
                    p.fillRect(cell, QColor(0xF0, 0xF0, 0xF0));
                    p.setPen(grid);
                    p.drawRect(cell);
                    p.setPen(Qt::black);
                    p.setFont(heading);
                    p.drawText(inner(cell), Qt::AlignRight | Qt::AlignVCenter,
                        fitted(footer.value(k), headingWidth, heading, inner(cell).width()));
                    p.setFont(text);
                    continue;
                }
                // A spanning cell takes its roles from its first column.
                const QModelIndex idx = model->index(next, columns[first]);
                const QVariant bg = model->data(idx, Qt::BackgroundRole);
                if (bg.canConvert<QBrush>() && bg.isValid())
                    p.fillRect(cell, bg.value<QBrush>());
                p.setPen(grid);
                p.drawRect(cell);
                // A paintCell that returns true has drawn the cell's content itself, over the
                // background and grid already drawn.
                if (paintCell && paintCell(p, cell, next, columns[first]))
                    continue;
                const QVariant check = model->data(idx, Qt::CheckStateRole);
                if (check.isValid()) {
                    // The box side is 55% of the row height; only Checked draws a tick, and any
                    // other state shows an empty box.
                    const double side = l.rowHeight * 0.55;
                    const QRectF box(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
                    p.setPen(QPen(Qt::black, 0));
                    p.setBrush(Qt::NoBrush);
                    p.drawRect(box);
                    if (check.toInt() == Qt::Checked) {
                        p.setPen(QPen(Qt::black, side * 0.15));
                        QPainterPath tick;
                        tick.moveTo(box.left() + side * 0.2, box.top() + side * 0.55);
                        tick.lineTo(box.left() + side * 0.42, box.top() + side * 0.78);
                        tick.lineTo(box.left() + side * 0.82, box.top() + side * 0.22);
                        p.drawPath(tick);
                    }
                    continue;
                }
                p.setPen(Qt::black);
                p.drawText(inner(cell), alignmentOf(model->data(idx, Qt::TextAlignmentRole)),
                    fitted(model->data(idx, Qt::DisplayRole).toString(), textWidth, text, inner(cell).width()));
            }
            y += l.rowHeight;
        }
    }
    // The painter is ended only after the last page.
    p.end();
}

} // namespace ui
