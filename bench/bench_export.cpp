// The patient list's export to an .xls workbook, through the list window's own button: a list
// longer than a sheet holds (65,536 rows) is refused on the database's count of its rows, timed
// against that count run bare (the very statement the refusal runs, with the list's values); a
// shorter list is written whole, timed against the bare fetch of all its rows. The main program's
// peak memory at the list and after the export is read in a process of its own. The verdicts: a
// list that fits is also written at a tenth of its rows first, and ten times the rows take at
// most twenty times the time (bench::growthVerdict); a refusal runs the count and nothing that
// grows with the list, so it takes at most twice the count run bare.
//
//   bench_export [patients]   (default 100000)
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchUi.h"
#include "excel/XlsWriter.h"
#include "ui/Dialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstdio>

using clinic::Fcrm;

namespace
{

// The save dialog answers `file`; an error box is kept in `error`.
void answerExport(const QString& file, QString* error)
{
    ui::Dialogs::setHandler([file, error](ui::BoxKind kind, const QString& text) {
        if (kind == ui::BoxKind::Error)
            *error = text;
        return ui::Answer { true, kind == ui::BoxKind::SaveFile ? file : QString(), {} };
    });
}

// In a process of its own, so nothing else of the bench counts: the list shown, then exported.
int peakThroughExport(const QString& database)
{
    QTemporaryDir work;
    bench::workIn(work, database);
    clinic::TFpai* main = bench::loggedInMain();
    if (!main)
        return 1;
    std::printf("%-46s %9.1f MiB peak\n", "main program at the patient list", bench::peakResidentBytes() / 1048576.0);
    QString error;
    answerExport(work.filePath(QStringLiteral("pacientes.xls")), &error);
    ui::guarded([] { Fcrm->cxButton9Click(); });
    std::printf("%-46s %9.1f MiB peak\n", "main program after the export", bench::peakResidentBytes() / 1048576.0);
    delete main;
    return 0;
}

struct Export {
    int rows = 0;
    double ms = 0;
    double bareMs = 0; // the refusal's count, or the fetch of every row written, run bare
    bool refused = false;
};

// The list as it opens exported (best of three runs), and its bare baseline.
Export exportList(db::Connection& c, const QString& file)
{
    QString error;
    answerExport(file, &error);
    Export e;
    e.ms = 1e300;
    for (int run = 0; run < 3; ++run) {
        ui::guarded([] { Fcrm->cxButton7Click(); });
        QApplication::processEvents();
        QFile::remove(file);
        QElapsedTimer t;
        t.start();
        ui::guarded([] { Fcrm->cxButton9Click(); });
        e.ms = std::min(e.ms, t.nsecsElapsed() / 1e6);
    }
    const bench::Statement list = bench::statementOf(*Fcrm->Qcrm);
    e.rows = bench::bareFetch(c, list);
    e.refused = !error.isEmpty();
    if (e.refused) {
        std::printf("box: %s\n", qPrintable(error));
        // The list as the refusal left it: its count is the statement the refusal ran.
        const bench::Statement count { Fcrm->Qcrm->rowCountStatement(), list.params };
        e.bareMs = bench::timeMs([&] { bench::bareFetch(c, count); });
    } else {
        if (!QFile::exists(file))
            std::printf("no workbook written\n");
        e.bareMs = bench::timeMs([&] { bench::bareFetch(c, list); });
    }
    return e;
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    bench::answerBoxes(false);
    if (argc > 2 && QByteArray(argv[1]) == "--peak")
        return peakThroughExport(QString::fromLocal8Bit(argv[2]));
    const int patients = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    auto c = bench::scratchDatabase(QStringLiteral("export"));
    QTemporaryDir work;
    bench::workIn(work, c->databaseName);
    const auto seed = [&](int to, int from) {
        QElapsedTimer t;
        t.start();
        bench::seedPatients(*c, to, from);
        std::fprintf(stderr, "%d patients seeded in %.1f s\n", to - from, t.elapsed() / 1000.0);
    };
    // A list that fits a sheet is first written at a tenth of its rows.
    const int tenth = patients < excel::Workbook::MaxRows ? patients / 10 : 0;
    seed(tenth > 0 ? tenth : patients, 0);
    clinic::TFpai* main = bench::loggedInMain();
    if (!main) {
        std::printf("login failed\n");
        return 1;
    }
    const QString file = work.filePath(QStringLiteral("pacientes.xls"));
    Export small;
    if (tenth > 0) {
        small = exportList(*c, file);
        seed(patients, tenth);
    }
    // Peak memory in its own process: the same database, the same start.
    bench::runAlone({ QStringLiteral("--peak"), c->databaseName });
    const Export whole = exportList(*c, file);
    if (whole.refused) {
        bench::report(
            QStringLiteral("export refused past the sheet (%1 rows)").arg(whole.rows), whole.ms, whole.bareMs);
        const QLocale en(QLocale::English);
        bench::verdict(QStringLiteral("export refused past the sheet"), whole.ms <= 2 * whole.bareMs,
            QStringLiteral("%1 ms against %2 ms for its count run bare at %3 rows; limit twice")
                .arg(whole.ms, 0, 'f', 1)
                .arg(whole.bareMs, 0, 'f', 1)
                .arg(en.toString(whole.rows)),
            "no more than its count", "does more than its count");
    } else {
        bench::report(QStringLiteral("export written (%1 rows)").arg(whole.rows), whole.ms, whole.bareMs);
        if (small.rows > 0 && !small.refused)
            bench::growthVerdict(
                QStringLiteral("export written"), QStringLiteral("rows"), small.rows, small.ms, whole.rows, whole.ms);
    }
    delete main;
    return 0;
}
