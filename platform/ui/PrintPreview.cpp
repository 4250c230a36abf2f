#include "PrintPreview.h"

#include "Dialogs.h"
#include "GroupedGrid.h"
#include "Guard.h"
#include "Windows.h"

#include <QAbstractItemModel>
#include <QHeaderView>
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
    r.mm = printer.resolution() / 25.4;
    const QMarginsF& m = page.margins;
    const double mm = r.mm;
    r.body = QRectF(r.paper.left() + m.left() * mm, r.paper.top() + m.top() * mm,
        r.paper.width() - (m.left() + m.right()) * mm, r.paper.height() - (m.top() + m.bottom()) * mm);
    r.headerBand = QRectF(
        r.body.left(), r.paper.top() + page.header * mm, r.body.width(), std::max(0.0, m.top() - page.header) * mm);
    r.footerBand = QRectF(r.body.left(), r.paper.bottom() - m.bottom() * mm, r.body.width(),
        std::max(0.0, m.bottom() - page.footer) * mm);
    return r;
}

int showPrintPreview(
    QWidget* parent, const QString& title, const PageSetup& page, const std::function<void(QPrinter&)>& paint)
{
    QPrinter printer(QPrinter::HighResolution);
    applyPageSetup(printer, page);
    printer.setDocName(title);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(title);
    fitToScreen(&preview, QSize(900, 1000));
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview,
        [&paint](QPrinter* p) { guarded([&] { paint(*p); }); });
    return showModal(preview);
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
    for (int c = 0; model && c < model->columnCount(); ++c)
        if (!view->isColumnHidden(c)) {
            columns << c;
            widths << std::max(1, view->columnWidth(c));
        }
}

static Layout layoutOf(const GridPrint& g, const QPrinter& printer)
{
    const PageRects r = pageRects(printer, g.page);
    const QFont text = g.font.family().isEmpty() ? printFont(8) : g.font;
    const QFont title = g.titleFont.family().isEmpty() ? printFont(12, true) : g.titleFont;
    Layout l;
    // The font metrics need a paint device of the printer's resolution.
    auto* device = const_cast<QPrinter*>(&printer);
    l.rowHeight = QFontMetricsF(text, device).height() * 1.6;
    l.titleHeight = g.title.isEmpty() ? 0 : QFontMetricsF(title, device).height() * 2.0;
    l.firstPageRows = std::max(1, int((r.body.height() - l.titleHeight - l.rowHeight) / l.rowHeight));
    l.otherPageRows = std::max(1, int((r.body.height() - l.rowHeight) / l.rowHeight));
    l.lines = (g.model ? g.model->rowCount() : 0) + (g.footer.isEmpty() ? 0 : 1);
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
    if (!p.begin(&printer))
        throw std::runtime_error("Não foi possível imprimir.");

    const PageRects r = pageRects(printer, page);
    const double mm = r.mm;
    const Layout l = layoutOf(*this, printer);
    const QFont text = font.family().isEmpty() ? printFont(8) : font;
    QFont heading = text;
    heading.setBold(true);
    const QFont titleF = titleFont.family().isEmpty() ? printFont(12, true) : titleFont;

    double total = 0;
    for (int k = 0; k < columns.size(); ++k)
        total += k < widths.size() ? std::max(0.01, widths[k]) : 1.0;
    QVector<double> w;
    for (int k = 0; k < columns.size(); ++k)
        w << r.body.width() * (k < widths.size() ? std::max(0.01, widths[k]) : 1.0) / std::max(0.01, total);

    const QPen grid(QColor(0xA0, 0xA0, 0xA0), 0);
    const int rows = model ? model->rowCount() : 0;
    auto inner = [mm](const QRectF& cell) { return cell.adjusted(1.5 * mm, 0, -1.5 * mm, 0); };
    auto alignmentOf = [](const QVariant& v) {
        const Qt::Alignment a = v.isValid() ? Qt::Alignment(v.toInt()) : Qt::AlignLeft;
        return (a & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    };

    int next = 0; // next line: rows, then the footer row
    for (int pageNo = 1; pageNo <= l.pages; ++pageNo) {
        if (pageNo > 1)
            printer.newPage();
        p.setFont(text);
        p.setPen(Qt::black);
        if (!headerText.isEmpty())
            p.drawText(r.headerBand, Qt::AlignRight | Qt::AlignVCenter, headerText);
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
                model->headerData(columns[k], Qt::Horizontal, Qt::DisplayRole).toString());
            x += w[k];
        }
        y += l.rowHeight;

        p.setFont(text);
        const int capacity = pageNo == 1 ? l.firstPageRows : l.otherPageRows;
        for (int n = 0; n < capacity && next < l.lines; ++n, ++next) {
            x = r.body.left();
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
                    p.drawText(inner(cell), Qt::AlignRight | Qt::AlignVCenter, footer.value(k));
                    p.setFont(text);
                    continue;
                }
                const QModelIndex idx = model->index(next, columns[first]);
                const QVariant bg = model->data(idx, Qt::BackgroundRole);
                if (bg.canConvert<QBrush>() && bg.isValid())
                    p.fillRect(cell, bg.value<QBrush>());
                p.setPen(grid);
                p.drawRect(cell);
                if (paintCell && paintCell(p, cell, next, columns[first]))
                    continue;
                const QVariant check = model->data(idx, Qt::CheckStateRole);
                if (check.isValid()) {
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
                    model->data(idx, Qt::DisplayRole).toString());
            }
            y += l.rowHeight;
        }
    }
    p.end();
}

} // namespace ui
