/*
 * Outputs prepared pages as plain text, as painted pages, as a PDF file or on a printer. Text
 * extraction puts text items into reading order. paintPage scales report units (96 per inch) to
 * the device, and exportPdf and print both call it for each page. Both set a page's own paper size
 * before starting that page, so one report can mix page sizes.
 */
#include "Prepared.h"

#include "Render.h"

#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <algorithm>
#include <cmath>

namespace reports
{

QString PreparedPage::text() const
{
    QList<const PreparedItem*> texts;
    for (const PreparedItem& it : items)
        if ((it.kind == PreparedItem::Text || it.kind == PreparedItem::RichText) && !it.text.isEmpty())
            texts.append(&it);
    // Tops within 0.5 units count as the same line and are ordered by left edge. Items at tops
    // 10.2 and 10.5 share a line. The stable sort keeps equal items in their original order.
    std::stable_sort(texts.begin(), texts.end(), [](const PreparedItem* a, const PreparedItem* b) {
        if (std::abs(a->rect.top() - b->rect.top()) > 0.5)
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList lines;
    for (const PreparedItem* it : texts)
        lines << it->text;
    return lines.join(QLatin1Char('\n'));
}

QString PreparedReport::text() const
{
    QStringList all;
    for (const PreparedPage& p : pages)
        all << p.text();
    return all.join(QLatin1Char('\f'));
}

void PreparedReport::paintPage(int index, QPainter& painter, double scale) const
{
    if (index < 0 || index >= pages.size())
        return;
    // Save and restore keep the scale and render hints from leaking into the caller's painter.
    painter.save();
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    for (const PreparedItem& item : pages[index].items)
        detail::paintItem(painter, item);
    painter.restore();
}

void PreparedReport::exportPdf(const QString& path) const
{
    const auto failed
        = [&] { return ReportError(QStringLiteral("Não foi possível gravar o ficheiro PDF: %1").arg(path)); };
    {
        QPdfWriter writer(path);
        writer.setCreator(QStringLiteral("Tavomera"));
        writer.setTitle(title);
        writer.setResolution(600);
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        const auto size = [&](int i) {
            // An empty report falls back to 210×297 mm, so page size 0 can be asked for without
            // indexing pages.
            const QSizeF mm = pages.isEmpty() ? QSizeF(210, 297) : pages[i].paperSize;
            return QPageSize(mm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
        };
        writer.setPageSize(size(0));
        QPainter painter;
        if (!painter.begin(&writer))
            throw failed();
        // At 600 dpi the scale is 600 / 96 = 6.25 device pixels per report unit.
        const double scale = writer.resolution() / 96.0;
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0) {
                // The size is set before newPage, so the new page gets its own paper size.
                writer.setPageSize(size(i));
                writer.newPage();
            }
            paintPage(i, painter, scale);
        }
        if (!painter.end())
            throw failed();
    }
    // A missing or zero-length file also counts as a failed write.
    if (QFileInfo(path).size() <= 0)
        throw failed();
}

void PreparedReport::print(QPrinter& printer) const
{
    printer.setFullPage(true);
    printer.setDocName(title);
    // The printer's page numbers are 1-based and 0 means unset, so 0 becomes the first or last
    // index. The end is clamped to the last page. When from ends up past to, as with an empty
    // report, nothing is printed.
    int from = printer.fromPage() > 0 ? printer.fromPage() - 1 : 0;
    int to = printer.toPage() > 0 ? printer.toPage() - 1 : int(pages.size()) - 1;
    to = std::min(to, int(pages.size()) - 1);
    if (from > to)
        return;
    printer.setPageSize(QPageSize(pages[from].paperSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("Não foi possível imprimir o relatório."));
    const double scale = printer.resolution() / 96.0;
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            printer.setPageSize(QPageSize(pages[i].paperSize, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
            printer.newPage();
        }
        paintPage(i, painter, scale);
    }
    painter.end();
}

} // namespace reports
