// Loading the agenda's period with many bookings in the table: creating the window from the side
// bar, "ok" on the default period (today - 15 days, no end), on one week and on every date, the
// refresh, and painting the day and week views with a holiday. Each load is printed next to the
// same SQL fetched by a bare client loop, and the memory each held row costs.
//
//   bench_agenda [bookings]   (default 200000: 48 professionals, 8 one-hour slots a weekday, the
//                              last third of them after today; as many patients as bookings)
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

namespace
{

constexpr int professionals = 48;

// Weekdays of eight one-hour bookings per professional, from `first` on; the clinic grows in
// patients as in bookings.
void seed(db::Connection& c, int bookings, const QDate& first)
{
    QString days, values;
    for (const char* d : { "seg", "ter", "qua", "qui", "sex" }) {
        days += QStringLiteral(", %1_entrada, %1_saida, %1_entrada2, %1_saida2").arg(QLatin1String(d));
        values += QStringLiteral(", '09:00', '13:00', '14:00', '18:00'");
    }
    c.execute(QStringLiteral(
        "insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, editar_dados, "
        "eliminar_dados, administrador, todos_pacientes, agenda, activo) "
        "values (1000, 'Ana Sá', 'ana123', 1, 1, 1, 1, 1, 0, 1)"));
    c.execute(QStringLiteral("execute block as declare p integer = 1; begin while (p <= %1) do begin "
                             "insert into utilizador (cod_utilizador, nome, password_utilizador, agenda, activo%2) "
                             "values (:p, 'Profissional ' || :p, 'x', 1, 1%3); p = p + 1; end end")
                  .arg(professionals)
                  .arg(days, values));
    c.execute(QStringLiteral("insert into config (id, num_max_marcacoes, horario_inicio, horario_fim, escala_tempo, "
                             "cor_feriado) values (1, 1000, '08:00', '20:00', '30', '8421631')"));
    c.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                             "insert into paciente (num_paciente, nome, contacto1, responsavel) "
                             "values (:i, 'Paciente ' || :i, '91' || lpad(:i, 7, '0'), 1000); i = i + 1; end end")
                  .arg(bookings));
    c.execute(QStringLiteral(
        "execute block as "
        "declare d date = '%3'; declare n integer = 0; declare p integer; declare s integer; "
        "declare h integer; declare t timestamp; "
        "begin while (n < %1) do begin "
        "  if (extract(weekday from d) between 1 and 5) then begin "
        "    p = 1; "
        "    while (p <= %2 and n < %1) do begin "
        "      s = 0; "
        "      while (s < 8 and n < %1) do begin "
        "        h = iif(s < 4, 9 + s, 10 + s); t = dateadd(h hour to cast(d as timestamp)); "
        "        insert into agenda (id, datahora_inicio, datahora_fim, titulo, event_type, cor, options, state, "
        "          utilizador, resource_id, num_paciente, cod_especialidade, consulta_concluida, sms) "
        "        values (0, :t, dateadd(1 hour to :t), 'Consulta [' || :n || ']', 0, 255, 2, 0, 'Ana Sá', "
        "          'Profissional ' || :p, mod(:n, %1) + 1, 1, 0, 0); "
        "        n = n + 1; s = s + 1; "
        "      end p = p + 1; "
        "    end "
        "  end d = d + 1; "
        "end end")
                  .arg(bookings)
                  .arg(professionals)
                  .arg(first.toString(Qt::ISODate)));
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    const int bookings = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 200000;

    const int& boxes = bench::answerBoxes(true);

    // Two thirds of the bookings before today, one third after.
    const int weekdays = bookings / (professionals * 8) + 1;
    const QDate today = QDate::currentDate();
    QDate first = today;
    for (int back = weekdays * 2 / 3; back > 0; first = first.addDays(-1))
        if (first.addDays(-1).dayOfWeek() <= 5)
            --back;

    auto c = bench::scratchDatabase(QStringLiteral("agenda"));
    {
        QElapsedTimer t;
        t.start();
        seed(*c, bookings, first);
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

    std::printf("boxes shown: %d\n", boxes);
    delete main;
    return 0;
}
