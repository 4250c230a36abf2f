#include "GridReport.h"

#include "Preview.h"

#include <numeric>

namespace reports
{

namespace
{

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
    const double widths = std::accumulate(table.widths.begin(), table.widths.end(), 0.0);
    const double portrait = (210 - 20) * unitsPerMm;
    if (widths > portrait * 1.2)
        std::swap(page.paperWidth, page.paperHeight);
    const double avail = (page.paperWidth - page.leftMargin - page.rightMargin) * unitsPerMm;
    const double scale = widths > 0 ? std::min(1.0, avail / widths) : 1.0;

    Band titleBand = band(Band::ReportTitle, QStringLiteral("ReportTitle1"), 0, 34);
    titleBand.objects << text(QStringLiteral("Titulo"), QRectF(0, 0, avail, 26), title, 14, true);

    Band header = band(Band::PageHeader, QStringLiteral("PageHeader1"), 40, 22);
    Band rows = band(Band::MasterData, QStringLiteral("MasterData1"), 70, 18);
    rows.dataSet = QStringLiteral("grid");
    QStringList fields;
    double x = 0;
    for (int i = 0; i < table.captions.size(); ++i) {
        const double w = table.widths.value(i, 80) * scale;
        ReportObject caption = text(QStringLiteral("Titulo%1").arg(i), QRectF(x, 0, w, 20), table.captions[i], 9, true);
        caption.frame = FrameBottom;
        header.objects << caption;
        ReportObject cell = text(QStringLiteral("Coluna%1").arg(i), QRectF(x, 0, w, 18), QString(), 9, false);
        cell.dataSet = QStringLiteral("grid");
        cell.dataField = QStringLiteral("C%1").arg(i);
        rows.objects << cell;
        fields << cell.dataField;
        x += w;
    }

    Band footer = band(Band::PageFooter, QStringLiteral("PageFooter1"), 100, 22);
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
