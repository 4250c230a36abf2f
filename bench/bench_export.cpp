// The patient list's export to an .xls workbook, through the list window's own button: a list
// longer than a sheet holds (65,536 rows) is refused on the database's count of its rows, timed
// against that count run bare (the very statement the refusal runs, with the list's values); a
// shorter list is written whole, timed against the bare fetch of all its rows. The main program's
// peak memory at the list and after the export is read in a process of its own.
//
//   bench_export [patients]   (default 100000)
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchUi.h"
#include "ui/Dialogs.h"

#include <QElapsedTimer>
#include <QFile>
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
    {
        QElapsedTimer t;
        t.start();
        bench::seedPatients(*c, patients);
        std::fprintf(stderr, "%d patients seeded in %.1f s\n", patients, t.elapsed() / 1000.0);
    }
    QTemporaryDir work;
    bench::workIn(work, c->databaseName);

    // Peak memory first, in its own process: the same database, the same start.
    bench::runAlone({ QStringLiteral("--peak"), c->databaseName });

    clinic::TFpai* main = bench::loggedInMain();
    if (!main) {
        std::printf("login failed\n");
        return 1;
    }
    const QString file = work.filePath(QStringLiteral("pacientes.xls"));
    QString error;
    answerExport(file, &error);
    // Each run from the list as it opens: the rows it shows first.
    double ms = 1e300;
    for (int run = 0; run < 3; ++run) {
        ui::guarded([] { Fcrm->cxButton7Click(); });
        QApplication::processEvents();
        QFile::remove(file);
        QElapsedTimer t;
        t.start();
        ui::guarded([] { Fcrm->cxButton9Click(); });
        ms = std::min(ms, t.nsecsElapsed() / 1e6);
    }
    const bench::Statement list = bench::statementOf(*Fcrm->Qcrm);
    const int rows = bench::bareFetch(*c, list);
    if (!error.isEmpty()) {
        std::printf("box: %s\n", qPrintable(error));
        // The list as the refusal left it: its count is the statement the refusal ran.
        const bench::Statement count { Fcrm->Qcrm->rowCountStatement(), list.params };
        bench::report(QStringLiteral("export refused past the sheet (%1 rows)").arg(rows), ms,
            bench::timeMs([&] { bench::bareFetch(*c, count); }));
    } else {
        if (!QFile::exists(file))
            std::printf("no workbook written\n");
        bench::report(QStringLiteral("export written (%1 rows)").arg(rows), ms,
            bench::timeMs([&] { bench::bareFetch(*c, list); }));
    }
    delete main;
    return 0;
}
