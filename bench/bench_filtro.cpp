// The patient filter window over many patients: no criterion, and town + age range + consent row,
// each run through the window itself (its SQL, the live query and the grid) and printed next to
// the bare client loop fetching the rows the grid shows first, and next to the same filter written with a
// "select distinct" over every column, whose rows it must equal.
//
//   bench_filtro [patients]   (default 100000)
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchUi.h"
#include "Ufiltro.h"
#include "fprincipal.h"
#include "ui/Guard.h"
#include "ui/VerticalGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

using clinic::Ffiltro;

namespace
{

QList<int> keys(db::Connection& c, const QString& sql)
{
    db::Query q(&c);
    q.setReadOnly(true);
    q.sql().add(sql);
    q.open();
    QList<int> out;
    const int col = q.field(QStringLiteral("NUM_PACIENTE")).index();
    for (int r = 0; r < q.rowCount(); ++r)
        out << q.valueAt(r, col).toInt();
    return out;
}

// The filter's statement as a distinct over every column of the patient.
QString withDistinct(QString sql)
{
    return sql.replace(
        QStringLiteral("select a.* from paciente a"), QStringLiteral("select distinct a.* from paciente a"));
}

void measure(db::Connection& c, const QString& what)
{
    const double live = bench::timeMs([] {
        ui::guarded([] { Ffiltro->cxButton5Click(); });
        QApplication::processEvents(); // the grid's layout and paint of the new rows
    });
    const QString sql = Ffiltro->Qcrm->sql().text();
    const int rows = Ffiltro->Qcrm->recordCount();
    const double bare = bench::timeMs([&] { bench::bareFetch(c, sql, {}, db::Query::fetchBatch); });
    bench::report(QStringLiteral("%1 (%2 rows)").arg(what).arg(rows), live, bare);
    const QString distinct = withDistinct(sql);
    const double bareDistinct = bench::timeMs([&] { bench::bareFetch(c, distinct, {}, db::Query::fetchBatch); });
    bench::report(QStringLiteral("  same with distinct a.*, bare loop"), bareDistinct, bare);
    std::printf("  same rows as with distinct: %s\n", keys(c, sql) == keys(c, distinct) ? "yes" : "NO");
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    const int patients = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    bench::answerBoxes(false);

    auto c = bench::scratchDatabase(QStringLiteral("filtro"));
    {
        QElapsedTimer t;
        t.start();
        bench::seedPatients(*c, patients);
        std::printf("%d patients seeded in %.1f s\n", patients, t.elapsed() / 1000.0);
    }
    QTemporaryDir work;
    bench::workIn(work, c->databaseName);

    clinic::TFpai* main = bench::loggedInMain();
    if (main)
        ui::guarded([&] { main->Barra_menusItemClick(10); });
    QApplication::processEvents();
    if (!Ffiltro) {
        std::printf("the filter window did not open\n");
        return 1;
    }

    measure(*c, QStringLiteral("filter, no criterion"));

    ui::VerticalGrid* g = Ffiltro->cxVerticalGrid1;
    g->setValue(Ffiltro->cxVerticalGridLocalidade, QStringLiteral("porto"));
    g->setValue(Ffiltro->cxVerticalGrid_da_idade, QStringLiteral("20"));
    g->setValue(Ffiltro->cxVerticalGrid_a_idade, QStringLiteral("60"));
    g->setValue(Ffiltro->cxVerticalGrid1Nao_Assinou, true); // every patient in Porto is one without
    measure(*c, QStringLiteral("filter, town + ages + no consent"));

    delete main;
    return 0;
}
