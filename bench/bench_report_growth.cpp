// The report engine as its rows grow: a listing and a running sum in the data band, each prepared
// at a few rows and at ten times as many, with the verdict that ten times the rows take at most
// twenty times as long (bench::growthVerdict). A long stretching text is bench_longtext's.
//
//   bench_report_growth [rows]   (default 300: the few; the many are ten times as many)
#include "BenchSupport.h"
#include "reports/Prepared.h"
#include "reports/Report.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

using reports::TableDataSet;

namespace
{

constexpr int factor = 10;

using bench::reportMemo;

// One A4 page with a page footer and one data band of `objects` over the dataset "ds".
QByteArray layout(const QString& objects)
{
    return bench::a4Report(QStringLiteral(
        R"(<TfrxMasterData Name="MasterData1" Top="20" Height="18" DataSetName="ds">%1</TfrxMasterData>)")
                               .arg(objects));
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
    return reportMemo(QStringLiteral("N"), 0, 60, QStringLiteral("[ds.\"N\"]"))
        + reportMemo(QStringLiteral("Nome"), 60, 300, QStringLiteral("[ds.\"NOME\"]"))
        + reportMemo(QStringLiteral("Data"), 360, 100, QStringLiteral("[ds.\"DATA\"]"))
        + reportMemo(QStringLiteral("Valor"), 460, 100, QStringLiteral("[ds.\"VALOR\"]"));
}

struct Case {
    const char* what;
    QByteArray xml;
};

struct Run {
    double ms = 0;
    int pages = 0;
};

Run prepared(const Case& k, int size)
{
    reports::Report r;
    r.loadFromXml(k.xml, QStringLiteral("crescimento.fr3"));
    r.setDataSet(QStringLiteral("ds"), listingRows(size));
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
        { "many-page listing", layout(listingObjects()) },
        { "running sum in the data band",
            layout(listingObjects()
                + reportMemo(QStringLiteral("Soma"), 560, 120, QStringLiteral("[SUM(<ds.\"VALOR\">, MasterData1)]"))) },
    };
    for (const Case& k : cases) {
        const Run small = prepared(k, few);
        const Run large = prepared(k, few * factor);
        std::printf("%-30s %7d rows %9.1f ms (%d pages)   %7d rows %9.1f ms (%d pages)\n", k.what, few, small.ms,
            small.pages, few * factor, large.ms, large.pages);
        bench::growthVerdict(QString::fromUtf8(k.what), QStringLiteral("rows"), few, small.ms, few * factor, large.ms);
    }
    return 0;
}
