// A grid grouped by a column: many cancelled bookings grouped by their professional (40 of them),
// then by their title (one group per row), every group expanded, through the grid itself, printed
// next to sorting the same rows by the same column in the same run; and the memory the grouping
// adds per row.
//
//   bench_grouping [rows]   (default 100000)
#include "BenchSupport.h"
#include "BenchUi.h"
#include "ui/DBGrid.h"
#include "ui/GroupedGrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    bench::answerBoxes(false);

    auto c = bench::scratchDatabase(QStringLiteral("grouping"));
    c->execute(
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                       "insert into agendamentos_anulados (id, datahora_inicio, titulo, resource_id, utilizador) "
                       "values (0, dateadd(:i minute to timestamp '2020-01-06 09:00'), 'Marcação ' || :i, "
                       "'Técnico ' || mod(:i * 7, 40), 'Utilizador ' || mod(:i, 5)); i = i + 1; end end")
            .arg(rows));

    db::Query q(c.get());
    q.setReadOnly(true);
    q.sql() << QStringLiteral("select * from agendamentos_anulados") << QStringLiteral("order by id");
    q.setFetchOnDemand(true);
    q.open();
    q.fetchAll(); // read alike for both figures
    db::DataSource ds(&q);
    ui::DBGrid grid;
    grid.setGroupByBox(true);
    grid.addColumn(QStringLiteral("DATAHORA_INICIO"), QStringLiteral("Inicio"), 130);
    grid.addColumn(QStringLiteral("TITULO"), QStringLiteral("Título"), 300);
    grid.addColumn(QStringLiteral("RESOURCE_ID"), QStringLiteral("Técnico"), 120);
    grid.addColumn(QStringLiteral("UTILIZADOR"), QStringLiteral("Utilizador"), 120);
    grid.setDataSource(&ds);
    grid.resize(900, 600);
    grid.show();
    QApplication::processEvents();

    // By the professional (40 groups), and by the title (a group per row: the worst case).
    for (const char* field : { "RESOURCE_ID", "TITULO" }) {
        const int column = grid.columnOf(QString::fromLatin1(field));
        // Grouped and expanded, from ungrouped each time; best of three.
        double grouped = 1e300;
        for (int run = 0; run < 3; ++run) {
            grid.ungroup(column);
            QApplication::processEvents();
            QElapsedTimer t;
            t.start();
            grid.groupBy(column);
            grid.setAllGroupsExpanded(true);
            QApplication::processEvents(); // the grid's layout and paint
            grouped = std::min(grouped, t.nsecsElapsed() / 1e6);
        }
        const int lines = grid.model()->rowCount();

        // The same rows sorted by the same column (stable, as the groups keep the rows' order).
        const int index = q.field(QString::fromLatin1(field)).index();
        const double sorted = bench::timeMs([&] {
            QVector<int> order(q.rowCount());
            for (int r = 0; r < order.size(); ++r)
                order[r] = r;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return q.valueAt(a, index).toString().compare(q.valueAt(b, index).toString()) < 0;
            });
        });
        bench::report(QStringLiteral("group by %1, all expanded (%2 lines), vs sorting")
                          .arg(QString::fromLatin1(field))
                          .arg(lines),
            grouped, sorted);

        // What the grouping holds per row: the groups, the shown lines and their indexes.
        grid.ungroup(column);
        QApplication::processEvents();
        const qint64 before = bench::heapBytes();
        grid.groupBy(column);
        grid.setAllGroupsExpanded(true);
        QApplication::processEvents();
        const qint64 after = bench::heapBytes();
        std::printf(
            "memory of the grouping by %-20s %9.0f bytes per row\n", field, double(after - before) / q.rowCount());
        grid.ungroup(column);
    }
    return 0;
}
