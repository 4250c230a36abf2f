// The waiting-room view's rebuild of a busy day with a long history of bookings and check-ins:
// the list (bookings, arrivals, entry and exit sums, statuses, waiting times) and the day
// counters, timed next to the same statements fetched by the bare client loop.
//
//   bench_sala_espera [bookings of the day] [bookings in the table]   (defaults 2000 and 300000)
#include "BenchSupport.h"
#include "BenchUi.h"
#include "Usala_espera.h"
#include "db/Fb.h"
#include "fprincipal.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

constexpr int professionals = 40;
constexpr int patients = 20000;
const QDate day(2030, 6, 12); // the day shown

void seed(db::Connection& c, int ofTheDay, int total)
{
    c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, administrador, "
                             "todos_pacientes, agenda, activo) values (1, 'Profissional 1', 'x', 1, 1, 1, 1)"));
    c.execute(QStringLiteral("execute block as declare p integer = 2; begin while (p <= %1) do begin "
                             "insert into utilizador (cod_utilizador, nome, password_utilizador, agenda, activo) "
                             "values (:p, 'Profissional ' || :p, 'x', 1, 1); p = p + 1; end end")
                  .arg(professionals));
    c.execute(QStringLiteral("insert into grupo (id, descricao) values (1, 'Seguro Saúde')"));
    c.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                             "insert into paciente (num_paciente, nome, cod_grupo, responsavel) "
                             "values (:i, 'Paciente João ' || :i, iif(mod(:i, 3) = 0, null, 1), 1); i = i + 1; end end")
                  .arg(patients));
    // History: the other bookings spread over the days before the one shown, with a check-in each.
    c.execute(QStringLiteral(
        "execute block as declare n integer = 0; declare t timestamp; begin "
        "while (n < %1) do begin "
        "  t = dateadd(-(1 + mod(:n, 600)) day to dateadd(8 * 60 + mod(:n, 600) minute to timestamp '%2 00:00')); "
        "  insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, num_paciente, "
        "    consulta_concluida, hora_fim_consulta, grupo_lesao) values (0, :t, dateadd(45 minute to :t), "
        "    'Consulta', 'Profissional ' || (1 + mod(:n, %3)), 1 + mod(:n * 7, %4), 1, '12:00', 1); "
        "  insert into sala_espera (id, data, hora, num_paciente, entrada, medico) values (0, cast(:t as date), "
        "    cast(:t as time), 1 + mod(:n * 7, %4), 1, 'Profissional ' || (1 + mod(:n, %3))); "
        "  n = n + 1; end end")
                  .arg(total - ofTheDay)
                  .arg(day.toString(Qt::ISODate))
                  .arg(professionals)
                  .arg(patients));
    // The day: 08:00 to 20:00, every patient once; two thirds came, one in six of those left,
    // one in five of the bookings is already concluded.
    c.execute(QStringLiteral(
        "execute block as declare n integer = 0; declare t timestamp; declare p integer; begin "
        "while (n < %1) do begin "
        "  t = dateadd(8 * 60 + mod(:n * 13, 720) minute to timestamp '%2 00:00'); p = 1 + mod(:n * 11, %4); "
        "  insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, num_paciente, "
        "    consulta_concluida, hora_fim_consulta, grupo_lesao) values (0, :t, dateadd(45 minute to :t), "
        "    'Consulta', 'Profissional ' || (1 + mod(:n, %3)), :p, iif(mod(:n, 5) = 0, 1, 0), "
        "    iif(mod(:n, 5) = 0, time '13:00', null), iif(mod(:n, 2) = 0, 1, null)); "
        "  if (mod(:n, 3) <> 0) then begin "
        "    insert into sala_espera (id, data, hora, num_paciente, entrada, medico) values (0, '%2', "
        "      dateadd(-10 minute to cast(:t as time)), :p, 1, 'Profissional ' || (1 + mod(:n, %3))); "
        "    if (mod(:n, 6) = 1) then "
        "      insert into sala_espera (id, data, hora, num_paciente, saida, medico) values (0, '%2', "
        "        dateadd(20 minute to cast(:t as time)), :p, 1, 'Profissional ' || (1 + mod(:n, %3))); "
        "  end "
        "  n = n + 1; end end")
                  .arg(ofTheDay)
                  .arg(day.toString(Qt::ISODate))
                  .arg(professionals)
                  .arg(patients));
}

using bench::Statement;

// The statements one rebuild runs, with the values it binds, taken from the view's own queries.
QVector<Statement> rebuildStatements(clinic::TFsala_espera& view)
{
    bench::StatementLog log({ view.Qagenda, view.Qpacientes, view.Qpirolito, view.Qgeral });
    ui::guarded([&] { view.Button1Click(); });
    return log.statements;
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    const int ofTheDay = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 2000;
    const int total = std::max(ofTheDay, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 300000);

    bench::answerBoxes(true);

    auto c = bench::scratchDatabase(QStringLiteral("sala_espera"));
    {
        QElapsedTimer t;
        t.start();
        seed(*c, ofTheDay, total);
        std::printf("%d bookings (%d on %s), %d check-in rows, seeded in %.1f s\n", total, ofTheDay,
            qPrintable(day.toString(QStringLiteral("dd/MM/yyyy"))),
            c->scalar(QStringLiteral("select count(*) from sala_espera")).toInt(), t.elapsed() / 1000.0);
    }

    QTemporaryDir work;
    bench::workIn(work, c->databaseName);

    // The main window with its user list: the first user (an administrator) is the current row.
    auto* main = new clinic::TFpai;
    const QString user = QStringLiteral("Profissional 1");
    clinic::nome_utilizador = user;

    auto* view = new clinic::TFsala_espera(main);
    view->now = [] { return QDateTime(day, QTime(12, 0)); };
    view->cxDateEdit1->setDate(day);

    std::printf("\n");
    for (const bool all : { false, true }) {
        {
            const QSignalBlocker block(view->cxtodos);
            view->cxtodos->setChecked(all);
        }
        const QVector<Statement> sts = rebuildStatements(*view); // also the warm-up
        const double ms = bench::timeMs([&] { ui::guarded([&] { view->Button1Click(); }); }, 5);
        const double bare = bench::timeMs(
            [&] {
                for (const Statement& st : sts)
                    bench::bareFetch(*c, st);
            },
            5);
        // A figure of its own, not indented: run-sizes judges the rebuild's growth with the history.
        bench::report(QStringLiteral("day's rebuild: %1 (%2 rows)")
                          .arg(all ? QStringLiteral("\"Todos\"") : QStringLiteral("own column"))
                          .arg(view->dxsala_espera->count()),
            ms, bare);
        static const char* names[]
            = { "bookings of the day", "arrivals", "entry and exit sums", "count Agendados", "count Consultados" };
        for (int i = 0; i < sts.size(); ++i)
            std::printf("    %-42s %9.1f ms (bare)\n",
                i < 5 && sts.size() == 5 ? names[i] : qPrintable(QStringLiteral("statement %1").arg(i + 1)),
                bench::timeMs([&] { bench::bareFetch(*c, sts[i]); }, 5));
        if (all && sts.size() == 5) {
            // The day's bookings chosen by the start's date instead of its range, for comparison.
            const double byDate = bench::timeMs(
                [&] {
                    bench::bareFetch(*c,
                        Statement { QString(sts[0].sql)
                                        .replace(QStringLiteral("a.datahora_inicio>=:data and "
                                                                "a.datahora_inicio<:data_seguinte"),
                                            QStringLiteral("cast(a.datahora_inicio as date)=:data")),
                            { day } });
                },
                5);
            std::printf("    %-42s %9.1f ms (bare)\n", "bookings of the day by cast(... as date)", byDate);
            // The sums read one patient at a time instead, for comparison.
            const int arrivals = bench::bareFetch(*c, sts[1]);
            const double each = bench::timeMs(
                [&] {
                    for (int p = 1; p <= arrivals; ++p)
                        bench::bareFetch(*c,
                            Statement { QStringLiteral("select sum(a.entrada)as entradas,sum(a.saida)as saidas "
                                                       "from sala_espera a\nwhere a.data=? and a.num_paciente=?"),
                                { day, p } });
                },
                1);
            std::printf("    %-42s %9.1f ms (bare, %d statements)\n", "sums one patient at a time", each, arrivals);
        }
    }
    delete view;
    delete main;
    return 0;
}
