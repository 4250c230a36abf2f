// The cancelled bookings window grouped by a column, as the user waits for it: the window opened
// from the agenda's button on the shared cursor as the login left it (its first rows), a header
// dropped on the group-by box, every row read and the groups shown; timed beside the bare fetch of
// every row of the same statement. By the professional (40 groups) and by the title (a group per
// row: the worst case). Then, on the rows read, the grouping alone beside sorting the same rows by
// the same column, and the memory the grouping adds per row.
//
//   bench_grouping [rows]   (default 100000)
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchUi.h"
#include "Uagenda.h"
#include "Uagendamento_anulado.h"
#include "Ucrm.h"
#include "ui/DBGrid.h"
#include "ui/GroupedGrid.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

using clinic::Fcrm;

namespace
{

void process()
{
    QApplication::processEvents(); // the window's layout and the paint of its rows
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    const int rows = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    bench::answerBoxes(false);

    auto c = bench::scratchDatabase(QStringLiteral("grouping"));
    bench::seedPatients(*c, 100);
    c->execute(
        QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                       "insert into agendamentos_anulados (id, datahora_inicio, titulo, resource_id, utilizador) "
                       "values (0, dateadd(:i minute to timestamp '2020-01-06 09:00'), 'Marcação ' || :i, "
                       "'Técnico ' || mod(:i * 7, 40), 'Utilizador ' || mod(:i, 5)); i = i + 1; end end")
            .arg(rows));
    QTemporaryDir work;
    bench::workIn(work, c->databaseName);

    clinic::TFpai* main = bench::loggedInMain();
    if (!main) {
        std::printf("login failed\n");
        return 1;
    }
    ui::guarded([&] { main->Barra_menusItemClick(6); });
    process();
    if (!clinic::Fagenda) {
        std::printf("the agenda did not open\n");
        return 1;
    }
    db::Query& q = *Fcrm->Qagendamentos_anulados;
    const bench::Statement statement = bench::statementOf(q);

    for (const char* field : { "RESOURCE_ID", "TITULO" }) {
        // In the window, modal: grouped by the field, as the header's drop on the box does.
        const std::function<void(ui::DBGrid&)>* inWindow = nullptr;
        ui::setModalDriver([&](QDialog& d) {
            if (auto* w = qobject_cast<clinic::TFagendamento_anulado*>(&d)) {
                d.show();
                process();
                if (inWindow)
                    (*inWindow)(*w->cxGrid1DBTableView1);
            }
            return 0;
        });
        auto groupIn = [&](ui::DBGrid& grid) {
            grid.groupBy(grid.columnOf(QString::fromLatin1(field)));
            process();
        };

        // Each run from the cursor as the login leaves it: its first rows read, the rest not.
        double ms = 1e300;
        int lines = 0, read = 0;
        const std::function<void(ui::DBGrid&)> timed = [&](ui::DBGrid& grid) {
            groupIn(grid);
            lines = grid.model()->rowCount();
            read = q.rowCount();
        };
        for (int run = 0; run < 3 && (run == 0 || ms < 2000); ++run) {
            q.close();
            q.open();
            inWindow = &timed;
            QElapsedTimer t;
            t.start();
            ui::guarded([] { clinic::Fagenda->cxButton9Click(); });
            ms = std::min(ms, t.nsecsElapsed() / 1e6);
        }
        if (read == 0) {
            std::printf("the cancelled bookings window did not open\n");
            return 1;
        }
        bench::report(
            QStringLiteral("cancelled bookings grouped: by %1 (%2 rows)").arg(QString::fromLatin1(field)).arg(read), ms,
            bench::timeMs([&] { bench::bareFetch(*c, statement); }));
        if (read != rows || lines == 0)
            std::printf("grouped by %s: %d of %d rows read, %d lines shown\n", field, read, rows, lines);

        // On the rows read: the grouping alone, from ungrouped each time, beside sorting the same
        // rows by the same column (stable, as the groups keep the rows' order); then what the
        // grouping holds per row (the groups, the shown lines and their indexes).
        double grouping = 1e300;
        double perRow = 0;
        const std::function<void(ui::DBGrid&)> onRowsRead = [&](ui::DBGrid& grid) {
            const int column = grid.columnOf(QString::fromLatin1(field));
            for (int run = 0; run < 3; ++run) {
                grid.ungroup(column);
                process();
                QElapsedTimer t;
                t.start();
                groupIn(grid);
                grouping = std::min(grouping, t.nsecsElapsed() / 1e6);
            }
            grid.ungroup(column);
            process();
            const qint64 before = bench::heapBytes();
            groupIn(grid);
            perRow = double(bench::heapBytes() - before) / std::max(1, q.rowCount());
        };
        inWindow = &onRowsRead;
        ui::guarded([] { clinic::Fagenda->cxButton9Click(); });
        const int index = q.field(QString::fromLatin1(field)).index();
        const double sorted = bench::timeMs([&] {
            QVector<int> order(q.rowCount());
            for (int r = 0; r < order.size(); ++r)
                order[r] = r;
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return q.valueAt(a, index).toString().compare(q.valueAt(b, index).toString()) < 0;
            });
        });
        bench::report(QStringLiteral("  grouping the rows read, vs sorting them"), grouping, sorted);
        std::printf("memory of the grouping by %-20s %9.0f bytes per row\n", field, perRow);
    }
    bench::answerBoxes(false);
    delete main;
    return 0;
}
