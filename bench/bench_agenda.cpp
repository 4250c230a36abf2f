// Loading the agenda's period with many bookings in the table: creating the window from the side
// bar, "ok" on the default period (today - 15 days, no end), on one week and on every date, the
// refresh, painting the day and week views with a holiday, and saving a booking with the agenda
// open and inactive. Each is printed next to the same SQL run by a bare client loop, and the
// memory each held row costs.
//
//   bench_agenda [bookings]   (default 200000: 48 professionals, 8 one-hour slots a weekday, the
//                              last third of them after today; as many patients as bookings)
#include "BenchBooking.h"
#include "BenchSupport.h"
#include "BenchUi.h"
#include "Uagenda.h"
#include "Ucrm.h"
#include "db/Fb.h"
#include "fprincipal.h"
#include "scheduler/Scheduler.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/SideBar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <cstdio>

using clinic::Fagenda;
using clinic::Fcrm;

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    const int bookings = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;

    const int& boxes = bench::answerBoxes(true);

    // Two thirds of the bookings before today, one third after.
    const QDate today = QDate::currentDate();
    const QDate first = bench::firstDayWithFutureThird(bookings);

    auto c = bench::scratchDatabase(QStringLiteral("agenda"));
    {
        QElapsedTimer t;
        t.start();
        bench::seedBookings(*c, bookings, first);
        std::printf("%d bookings seeded in %.1f s, from %s to %s\n", bookings, t.elapsed() / 1000.0,
            qPrintable(c->scalar(QStringLiteral("select min(datahora_inicio) from agenda")).toDateTime().toString()),
            qPrintable(c->scalar(QStringLiteral("select max(datahora_inicio) from agenda")).toDateTime().toString()));
    }
    // A holiday on the day painted below.
    const QDate painted = today.addDays(7);
    c->execute(QStringLiteral("insert into feriados (id, descricao, data) values (0, 'Feriado', ?)"), { painted });

    QTemporaryDir work;
    bench::workIn(work, c->databaseName);

    auto* main = new clinic::TFpai;
    main->resize(1280, 1000);
    main->show();
    QApplication::processEvents();
    main->cxutilizador->setCurrentIndex(main->cxutilizador->findText(QStringLiteral("Ana Sá")));
    Q_EMIT main->cxutilizador->activated(main->cxutilizador->currentIndex());
    main->cxpassword->setText(QStringLiteral("ana123"));
    ui::guarded([&] { main->Button1Click(); });
    if (!Fcrm) {
        std::printf("login failed\n");
        return 1;
    }

    const QString base = QStringLiteral("Select * from agenda\nwhere 1=1");
    const QString fromClause = QStringLiteral("\nand datahora_inicio>=:data1");
    const QString toClause = QStringLiteral("\nand datahora_inicio<=:data2");
    const QDateTime from15(today.addDays(-15), QTime(0, 0));

    std::printf("\n");
    // The side bar's "Agenda": the patient list's creation handler run again and the new window
    // (professionals, the default period, the settings), beside the bare fetch of the period's
    // bookings as the shared cursor reads them after the click.
    {
        QToolButton* tile = main->Barra_menus->itemByTag(6);
        double createMs = 1e300;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer t;
            t.start();
            tile->click();
            QApplication::processEvents();
            createMs = std::min(createMs, t.nsecsElapsed() / 1e6);
        }
        const bench::Statement period = bench::statementOf(*Fcrm->Qagenda);
        const double bare = bench::timeMs([&] { bench::bareFetch(*c, period); });
        bench::report(
            QStringLiteral("side bar \"Agenda\" (%1 bookings from today - 15)").arg(Fcrm->Qagenda->recordCount()),
            createMs, bare);
        if (period.sql != base + fromClause)
            std::printf("  the period's statement is now: %s\n", qPrintable(period.sql.simplified()));
    }
    clinic::TFagenda* agenda = Fagenda;

    struct Period {
        const char* name;
        QDate from, to;
        bool all;
    };
    const Period periods[] = {
        { "\"ok\", default period (today - 15, no end)", QDate(), QDate(), false },
        { "\"ok\", one week", today, today.addDays(7), false },
        { "\"ok\", every date", QDate(), QDate(), true },
    };
    for (const Period& p : periods) {
        agenda->cxtodas->setChecked(p.all);
        agenda->cxDateEdit2->setDate(p.from);
        agenda->cxDateEdit3->setDate(p.to);
        // A short load is timed over more runs: one slow run of a busy machine decides less.
        const int runs = p.to.isValid() ? 15 : 3;
        const double ms = bench::timeMs([&] { ui::guarded([&] { agenda->cxButton5Click(); }); }, runs);
        const int rows = Fcrm->Qagenda->recordCount();
        QString sql = base;
        QVariantList params;
        if (!p.all) {
            sql += fromClause;
            params << QDateTime(p.from.isValid() ? p.from : today.addDays(-15), QTime(0, 0));
            if (p.to.isValid()) {
                sql += toClause;
                params << QDateTime(p.to, QTime(0, 0));
            }
        }
        const double bare = bench::timeMs([&] { bench::bareFetch(*c, sql, params); }, runs);
        bench::report(QStringLiteral("%1: %2 rows").arg(QString::fromUtf8(p.name)).arg(rows), ms, bare);
        if (bench::bareFetch(*c, sql, params) != rows)
            std::printf("  the bare loop fetched another number of rows!\n");
        // Where the time goes: the dataset alone, and the scheduler's own copy of the rows.
        const double storageMs = bench::timeMs([&] { agenda->cxSchedulerDBStorage1->fullRefresh(); });
        std::printf("  %-44s %9.1f ms\n", "of which the scheduler reading the rows", storageMs);
        if (p.from.isValid() || !rows)
            continue;
        // Memory each held row costs: a dataset of its own on the same statement, opened from
        // nothing, then a scheduler storage over it (it shares the dataset's rows).
        {
            const qint64 before = bench::heapBytes();
            db::Query q(c.get());
            q.sql().add(sql);
            for (int i = 0; i < params.size(); ++i)
                q.setParam(i ? QStringLiteral("data2") : QStringLiteral("data1"), params[i]);
            q.open();
            const qint64 opened = bench::heapBytes();
            db::DataSource ds(&q);
            sched::Storage storage;
            storage.setDataSource(&ds);
            const qint64 read = bench::heapBytes();
            qint64 packed = 0;
            for (int r = 0; r < q.rowCount(); ++r)
                packed += q.packedRow(r).size();
            const QString which = QLatin1String(p.all ? "every date" : "default period");
            auto line = [&](const QString& what, double bytes) {
                std::printf("memory per held row, %-25s %9.0f bytes per row\n", qPrintable(which + what), bytes / rows);
            };
            line(QStringLiteral(", dataset"), double(opened - before));
            line(QStringLiteral(", its packed cells"), double(packed));
            line(QStringLiteral(", scheduler"), double(read - opened));
        }
    }

    // The refresh (F5) on the default period.
    agenda->cxtodas->setChecked(false);
    agenda->cxDateEdit2->clear();
    agenda->cxDateEdit3->clear();
    ui::guarded([&] { agenda->cxButton5Click(); });
    {
        const double ms = bench::timeMs([&] { ui::guarded([&] { agenda->cxButton10Clic(); }); });
        const double bare = bench::timeMs([&] { bench::bareFetch(*c, base + fromClause, { from15 }); });
        bench::report(QStringLiteral("refresh (F5), default period"), ms, bare);
    }

    // Painting: the day view (5 columns, 48 half-hour rows) and the week view, on a holiday.
    {
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(painted);
        QApplication::processEvents();
        const int q0 = agenda->holidayQueries();
        const double day = bench::timeMs([&] { s->repaint(); }, 5);
        const int dayQueries = (agenda->holidayQueries() - q0) / 5;
        agenda->Semanal1->trigger();
        QApplication::processEvents();
        const int q1 = agenda->holidayQueries();
        const double week = bench::timeMs([&] { s->repaint(); }, 5);
        const int weekQueries = (agenda->holidayQueries() - q1) / 5;
        const double oneQuery = bench::timeMs(
            [&] { bench::bareFetch(*c, QStringLiteral("select * from feriados\nwhere data=?"), { painted }); });
        std::printf("%-46s %9.1f ms   (%d holiday queries; one per cell: %d, about %.0f ms more)\n",
            "repaint, day view", day, dayQueries, 5 * 48, (5 * 48 - dayQueries) * oneQuery);
        std::printf("%-46s %9.1f ms   (%d holiday queries; one per cell: %d, about %.0f ms more)\n",
            "repaint, week view", week, weekQueries, 5 * 7, (5 * 7 - weekQueries) * oneQuery);
    }

    // A booking saved as the booking dialog saves it, first with the agenda open on its default
    // period, then with the agenda closed (the shared cursor reading on demand again). After the
    // post the cursor is read again: with the agenda open that is every booking of the period.
    {
        QDate day = c->scalar(QStringLiteral("select max(datahora_inicio) from agenda")).toDate().addDays(7);
        auto nextDay = [&] {
            do
                day = day.addDays(1);
            while (day.dayOfWeek() > 5);
            return day;
        };
        const QString resource = QStringLiteral("Profissional 1");
        auto timeSave = [&](const QString& state) {
            const bench::SaveTimes live = bench::bestSave(nextDay, resource);
            db::Query* a = Fcrm->Qagenda;
            const int held = a->rowCount();
            const bench::SaveTimes bare = bench::bareSave(*c, live, QDateTime(nextDay(), QTime(10, 0)), resource, *a);
            bench::report(QStringLiteral("booking save: %1 (%2 rows)").arg(state).arg(held), live.ms, bare.ms);
            bench::report(QStringLiteral("  its before-post rules"), live.rulesMs, bare.rulesMs);
            bench::report(QStringLiteral("  its after-post step (%1 rows)").arg(held), live.afterMs, bare.afterMs);
        };
        timeSave(QStringLiteral("agenda open, default period"));
        bench::notePeriodWithoutEnd(*c, *Fcrm->Qagenda, from15, QStringLiteral("the agenda's default period"),
            QStringLiteral("the save reads them again (the period's statement and the re-read after a post as "
                           "the program defines them)"));
        ui::guarded([&] { agenda->FormDeactivate(); });
        timeSave(QStringLiteral("agenda inactive"));
    }

    std::printf("boxes shown: %d\n", boxes);
    delete main;
    return 0;
}
