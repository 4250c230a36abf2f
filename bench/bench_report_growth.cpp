// The report engine as its work grows: each layout prepared at a few rows and at ten times as
// many (a text at a few lines and at ten times as many), its time beside the growth of the work.
// A layout is in proportion when ten times the work takes at most twenty times as long (a fixed
// cost makes the smaller run dearer per row, so the proportion itself shows as ten or less); a
// layout whose work per row grows with the rows before it shows as a hundred.
//
//   bench_report_growth [rows]   (default 300: the few; the many are ten times as many)
#include "BenchSupport.h"
#include "reports/Prepared.h"
#include "reports/Report.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <functional>

using reports::TableDataSet;

namespace
{

constexpr int factor = 10;
constexpr double limit = 2.0 * factor;

QString memo(const QString& name, double left, double width, const QString& text, const QString& extra = {})
{
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="%2" Top="0" Width="%3" Height="18" Font.Name="Arial" )"
                          R"(Font.Height="-12" Text="%4" %5/>)")
        .arg(name)
        .arg(left)
        .arg(width)
        .arg(text.toHtmlEscaped(), extra);
}

// One A4 page with a page footer and one data band of `objects` over the dataset "ds".
QByteArray layout(const QString& objects, const QString& bandExtra = {})
{
    return (QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport>)"
                           R"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="15" )"
                           R"(RightMargin="15" TopMargin="15" BottomMargin="15">)")
        + QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Top="20" Height="18" DataSetName="ds" %1>%2)"
                         R"(</TfrxMasterData>)")
              .arg(bandExtra, objects)
        + QStringLiteral(R"(<TfrxPageFooter Name="PageFooter1" Top="200" Height="20">%1</TfrxPageFooter>)")
              .arg(memo(QStringLiteral("Pagina"), 0, 680, QStringLiteral("Página [Page#] de [TotalPages#]")))
        + QStringLiteral("</TfrxReportPage></TfrxReport>"))
        .toUtf8();
}

// A listing's rows: a number, a name, a date and an amount.
std::shared_ptr<TableDataSet> listingRows(int rows)
{
    auto ds = std::make_shared<TableDataSet>(QStringList { "N", "NOME", "DATA", "VALOR" });
    for (int i = 1; i <= rows; ++i)
        ds->addRow(
            { i, QStringLiteral("Paciente nº %1").arg(i), QDate(2026, 1, 1).addDays(-i % 3650), 12.5 + (i % 40) });
    return ds;
}

QString listingObjects()
{
    return memo(QStringLiteral("N"), 0, 60, QStringLiteral("[ds.\"N\"]"))
        + memo(QStringLiteral("Nome"), 60, 300, QStringLiteral("[ds.\"NOME\"]"))
        + memo(QStringLiteral("Data"), 360, 100, QStringLiteral("[ds.\"DATA\"]"))
        + memo(QStringLiteral("Valor"), 460, 100, QStringLiteral("[ds.\"VALOR\"]"));
}

// One row whose text has `lines` lines of words, printed by a stretching text over many pages.
std::shared_ptr<TableDataSet> longText(int lines)
{
    QStringList text;
    for (int i = 1; i <= lines; ++i)
        text << QStringLiteral("Linha %1 da evolução clínica, sessão de fisioterapia.").arg(i);
    auto ds = std::make_shared<TableDataSet>(QStringList { "TEXTO" });
    ds->addRow({ text.join(QLatin1Char('\n')) });
    return ds;
}

struct Case {
    const char* what;
    const char* unit;
    QByteArray xml;
    std::function<std::shared_ptr<TableDataSet>(int)> rows;
};

struct Run {
    double ms = 0;
    int pages = 0;
};

Run prepared(const Case& k, int size)
{
    reports::Report r;
    r.loadFromXml(k.xml, QStringLiteral("crescimento.fr3"));
    r.setDataSet(QStringLiteral("ds"), k.rows(size));
    Run run;
    run.pages = r.prepare().pageCount(); // the first builds what every later one shares
    run.ms = bench::timeMs([&] { r.prepare(); }, 2);
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int few = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 300;

    const Case cases[] = {
        { "many-page listing", "rows", layout(listingObjects()), listingRows },
        { "running sum in the data band", "rows",
            layout(listingObjects()
                + memo(QStringLiteral("Soma"), 560, 120, QStringLiteral("[SUM(<ds.\"VALOR\">, MasterData1)]"))),
            listingRows },
        { "long stretching text", "lines",
            layout(memo(QStringLiteral("Texto"), 0, 680, QStringLiteral("[ds.\"TEXTO\"]"),
                       QStringLiteral(R"(StretchMode="smActualHeight")")),
                QStringLiteral(R"(Stretched="True")")),
            longText },
    };
    for (const Case& k : cases) {
        const Run small = prepared(k, few);
        const Run large = prepared(k, few * factor);
        const double growth = small.ms > 0 ? large.ms / small.ms : 0;
        std::printf("%-30s %7d %-5s %9.1f ms (%d pages)   %7d %-5s %9.1f ms (%d pages)   x%.1f\n", k.what, few, k.unit,
            small.ms, small.pages, few * factor, k.unit, large.ms, large.pages, growth);
        bench::verdict(QString::fromUtf8(k.what), growth <= limit,
            QStringLiteral("x%1 for %2 times the %3, limit x%4")
                .arg(growth, 0, 'f', 1)
                .arg(factor)
                .arg(QString::fromUtf8(k.unit))
                .arg(limit, 0, 'f', 0));
        std::fflush(stdout);
    }
    return 0;
}
