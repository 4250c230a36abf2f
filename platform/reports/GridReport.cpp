/*
 * Turns a grid's displayed table into a report design and shows it. Column widths are measured
 * from the caption and cell texts in the fonts the objects use, and the paper turns to landscape
 * when those widths exceed the portrait printable width. Title, page header, master data and
 * footer bands are laid out. The rows are loaded into a TableDataSet under the name "grid", with
 * one field per column named C0, C1, and so on. previewGrid builds the design, prepares it and
 * opens the preview.
 */
#include "GridReport.h"

#include "Preview.h"
#include "Render.h"
#include "ui/PrintPreview.h"

#include <numeric>

namespace reports
{

namespace
{

// Expressions and word wrap are turned off, so cell texts print exactly as shown, on one line.
ReportObject text(const QString& name, const QRectF& rect, const QString& value, double size, bool bold)
{
    ReportObject o;
    o.kind = ReportObject::Text;
    o.name = name;
    o.rect = rect;
    o.text = value;
    o.allowExpressions = false;
    o.wordWrap = false;
    o.font.pointSize = size;
    o.font.bold = bold;
    return o;
}

Band band(Band::Kind kind, const QString& name, double top, double height)
{
    Band b;
    b.kind = kind;
    b.name = name;
    b.top = top;
    b.height = height;
    return b;
}

} // namespace

void buildGridReport(Report& report, const QString& title, const ui::DBGrid::DisplayTable& table)
{
    report.clear();
    Page page;
    page.name = QStringLiteral("Page1");
    // Each column as wide as its caption and texts need, with the objects' gaps.
    const ReportObject sample = text(QString(), {}, QString(), 9, false);
    ReportObject boldSample = sample;
    boldSample.font.bold = true;
    ui::TextWidths textWidth(detail::qtFont(sample.font)), captionWidth(detail::qtFont(boldSample.font));
    QVector<double> natural;
    for (const QString& caption : table.captions)
        natural << captionWidth.width(caption);
    // Cells beyond the number of captions are ignored. A column with short or missing cells keeps
    // its caption's width.
    for (const QStringList& row : table.rows)
        for (int i = 0; i < row.size() && i < natural.size(); ++i)
            natural[i] = std::max(natural[i], textWidth.width(row[i]));
    for (double& n : natural)
        n += 2 * sample.gapX + 1;
    const double widths = std::accumulate(natural.begin(), natural.end(), 0.0);
    // Landscape paper when the texts need more than a portrait page.
    if (widths > (page.paperWidth - page.leftMargin - page.rightMargin) * unitsPerMm)
        std::swap(page.paperWidth, page.paperHeight);
    // Recomputed after the possible swap, so it is the width of the orientation actually used.
    const double avail = (page.paperWidth - page.leftMargin - page.rightMargin) * unitsPerMm;
    const QVector<double> w = ui::fitColumnWidths(natural, avail);

    Band titleBand = band(Band::ReportTitle, QStringLiteral("ReportTitle1"), 0, 34);
    titleBand.objects << text(QStringLiteral("Titulo"), QRectF(0, 0, avail, 26), title, 14, true);

    Band header = band(Band::PageHeader, QStringLiteral("PageHeader1"), 40, 22);
    Band rows = band(Band::MasterData, QStringLiteral("MasterData1"), 70, 18);
    rows.dataSet = QStringLiteral("grid");
    QStringList fields;
    double x = 0;
    for (int i = 0; i < table.captions.size(); ++i) {
        ReportObject caption
            = text(QStringLiteral("Titulo%1").arg(i), QRectF(x, 0, w[i], 20), table.captions[i], 9, true);
        caption.frame = FrameBottom;
        header.objects << caption;
        ReportObject cell = text(QStringLiteral("Coluna%1").arg(i), QRectF(x, 0, w[i], 18), QString(), 9, false);
        cell.dataSet = QStringLiteral("grid");
        // The field name C<i> matches the dataset's field list, which is built in the same loop
        // order.
        cell.dataField = QStringLiteral("C%1").arg(i);
        rows.objects << cell;
        fields << cell.dataField;
        x += w[i];
    }

    Band footer = band(Band::PageFooter, QStringLiteral("PageFooter1"), 100, 22);
    // The date and the page number each take half the width. Only these two objects evaluate
    // expressions, so [Date], [Page#] and [TotalPages#] get replaced.
    ReportObject date = text(QStringLiteral("Data"), QRectF(0, 4, avail / 2, 18), QStringLiteral("[Date]"), 8, false);
    date.allowExpressions = true;
    ReportObject number = text(QStringLiteral("Pagina"), QRectF(avail / 2, 4, avail / 2, 18),
        QStringLiteral("Página [Page#] de [TotalPages#]"), 8, false);
    number.allowExpressions = true;
    number.hAlign = HAlign::Right;
    footer.objects << date << number;

    page.bands << titleBand << header << rows << footer;
    report.pages() << page;

    auto data = std::make_shared<TableDataSet>(fields);
    for (const QStringList& row : table.rows) {
        QVariantList values;
        for (const QString& cell : row)
            values << cell;
        data->addRow(values);
    }
    report.setDataSet(QStringLiteral("grid"), data);
}

void previewGrid(const QString& title, const ui::DBGrid& grid, QWidget* parent)
{
    Report report;
    buildGridReport(report, title, grid.displayRows());
    PreparedReport prepared = report.prepare();
    prepared.title = title;
    showPreview(prepared, parent);
}

} // namespace reports
