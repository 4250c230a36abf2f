// One long stretching text over many A4 pages: plain text of so many lines and an RTF field of a
// quarter as many paragraphs, each report prepared beside the bare layout of the same text in
// the same font and width, once (what laying it out costs at the least). The verdicts, for each
// kind of text: prepared within three times its bare layout at every size, and from the first
// size to the last in proportion (bench::growthVerdict); a text laid out again for every page
// fails both.
//
//   bench_longtext [lines...]   (default 8000 32000)
#include "BenchSupport.h"
#include "reports/Prepared.h"
#include "reports/Render.h"
#include "reports/Report.h"

#include <QGuiApplication>
#include <QLocale>
#include <cstdio>

namespace
{

QString line(int i)
{
    QString l = QStringLiteral("Consulta %1: dor lombar há três semanas").arg(i);
    if (i % 3 == 0) // two lines on the page
        l += QStringLiteral(", agravada ao levantar pesos; ressonância magnética pedida, fisioterapia marcada "
                            "para a semana seguinte e reavaliação em quinze dias");
    return l;
}

QByteArray longTextTemplate(const QString& object)
{
    return (
        QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport>)"
                       R"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" )"
                       R"(RightMargin="10" TopMargin="10" BottomMargin="10">)"
                       R"(<TfrxMasterData Name="MasterData1" Top="0" Height="20" DataSetName="ds" Stretched="True">)")
        + object
        + QStringLiteral(
            R"(</TfrxMasterData><TfrxPageFooter Name="PageFooter1" Top="100" Height="20">)"
            R"(<TfrxMemoView Name="Pagina" Left="0" Top="0" Width="600" Height="18" Text="página [Page]"/>)"
            R"(</TfrxPageFooter></TfrxReportPage></TfrxReport>)"))
        .toUtf8();
}

struct Run {
    double ms = 0, bare = 0;
};

Run run(const QString& what, const QString& object, const QString& value, reports::PreparedItem item)
{
    reports::Report report;
    report.loadFromXml(longTextTemplate(object), QStringLiteral("longo.fr3"));
    auto ds = std::make_shared<reports::TableDataSet>(QStringList { QStringLiteral("T") });
    ds->addRow({ value });
    report.setDataSet(QStringLiteral("ds"), ds);
    int pages = 0;
    const double ms = bench::timeMs([&] { pages = report.prepare().pageCount(); });
    // The object as the report builds it: its font, its width, its gaps.
    item.rect = QRectF(0, 0, 600, 18);
    const double bare = bench::timeMs([&] { reports::detail::TextLines lines(item); });
    bench::report(QStringLiteral("%1: %2 pages").arg(what).arg(pages), ms, bare);
    return { ms, bare };
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes << QString::fromLocal8Bit(argv[i]).toInt();
    if (sizes.isEmpty())
        sizes = { 8000, 32000 };
    constexpr double limit = 3;
    QList<Run> plainRuns, richRuns;
    const QString field = QStringLiteral(R"(DataSetName="ds" DataField="T" StretchMode="smActualHeight")");
    for (const int lines : sizes) {
        QStringList plain, paragraphs;
        for (int i = 0; i < lines; ++i)
            plain << line(i);
        for (int i = 0; i < lines / 4; ++i)
            paragraphs << (i % 2 ? QStringLiteral("\\pard\\qj ") : QStringLiteral("\\pard\\ql {\\b Nota} "))
                    + line(i)
                          .replace(QStringLiteral("á"), QStringLiteral("\\'e1"))
                          .replace(QStringLiteral("ê"), QStringLiteral("\\'ea"));
        const QString rtf = QStringLiteral("{\\rtf1\\ansi ") + paragraphs.join(QStringLiteral("\\par\n")) + "}";

        reports::PreparedItem text;
        text.text = plain.join(QLatin1Char('\n'));
        plainRuns << run(QStringLiteral("plain text, %1 lines").arg(lines),
            QStringLiteral(R"(<TfrxMemoView Name="Longo" Left="0" Top="0" Width="600" Height="18" %1/>)").arg(field),
            text.text, text);

        reports::PreparedItem rich;
        rich.kind = reports::PreparedItem::RichText;
        rich.rich = richtext::read(rtf);
        rich.text = rich.rich.plainText();
        richRuns << run(QStringLiteral("RTF, %1 paragraphs").arg(lines / 4),
            QStringLiteral(R"(<TfrxRichView Name="Rico" Left="0" Top="0" Width="600" Height="18" %1/>)").arg(field),
            rtf, rich);
    }
    const QLocale en(QLocale::English);
    const struct {
        const char* what;
        const char* unit;
        int per; // lines of the input per unit
        const QList<Run>& runs;
    } kinds[] = { { "plain text", "lines", 1, plainRuns }, { "RTF", "paragraphs", 4, richRuns } };
    for (const auto& k : kinds) {
        QStringList ratios;
        bool held = true;
        for (int i = 0; i < sizes.size(); ++i) {
            const double ratio = k.runs[i].bare > 0 ? k.runs[i].ms / k.runs[i].bare : 0;
            held = held && ratio <= limit;
            ratios
                << QStringLiteral("x%1 at %2 %3").arg(ratio, 0, 'f', 1).arg(en.toString(sizes[i] / k.per)).arg(k.unit);
        }
        const QString what = QString::fromUtf8(k.what);
        bench::verdict(what + QStringLiteral(" prepared against one bare layout"), held,
            ratios.join(QStringLiteral(", ")) + QStringLiteral("; limit x%1").arg(limit), "within the limit",
            "over the limit");
        if (sizes.size() > 1)
            bench::growthVerdict(what + QStringLiteral(" prepared"), QString::fromUtf8(k.unit), sizes.first() / k.per,
                k.runs.first().ms, sizes.last() / k.per, k.runs.last().ms);
    }
    return 0;
}
