// Saving one booking through all its rules with years of bookings in the table: the overlap test,
// the clinic limit, the working hours, the remaining sessions, the write and the after-post re-read
// of the shared bookings cursor, each printed next to the same statements run by the bare client.
//
//   bench_bookings [bookings]   (default 1000000: 48 professionals, 8 one-hour slots a weekday,
//                                from January 2016 on, about ten years; as many patients)
#include "BenchSupport.h"
#include "BenchUi.h"
#include "Ucrm.h"
#include "Umarcacao_agenda.h"
#include "Upaciente.h"
#include "db/Fb.h"
#include "fprincipal.h"
#include "scheduler/Scheduler.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>

using clinic::Fcrm;

namespace
{

constexpr int professionals = 48;

void seed(db::Connection& c, int bookings)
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
    c.execute(QStringLiteral("insert into config (id, enviar_sms_apos_marcacao, antecedencia_sms, num_max_marcacoes) "
                             "values (1, 0, '02:00', 1000)"));
    c.execute(QStringLiteral("insert into especialidade (id, descricao, cor, multi_item, envia_sms) "
                             "values (1, 'Fisioterapia', '255', 0, 0)"));
    c.execute(QStringLiteral("insert into grupo_lesao (id, descricao, alertas) values (1, 'Joelho', 1)"));
    // The clinic grows in patients as in bookings.
    c.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                             "insert into paciente (num_paciente, nome, contacto1, responsavel) "
                             "values (:i, 'Paciente ' || :i, '91' || lpad(:i, 7, '0'), 1000); i = i + 1; end end")
                  .arg(bookings));
    c.execute(
        QStringLiteral("insert into lancamento_sessoes (id, num_paciente, grupo, num_sessoes, sessoes_utilizadas, "
                       "validado, alta) values (0, 1, 1, 10, 2, 1, 0)"));
    // Weekdays from Monday 4 January 2016: every professional, eight one-hour slots in two shifts.
    c.execute(QStringLiteral(
        "execute block as "
        "declare d date = '2016-01-04'; declare n integer = 0; declare p integer; declare s integer; "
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
                  .arg(professionals));
}

using bench::Statement;

// The rules' SELECTs with the values they bind.
QVector<Statement> ruleStatements(const QDateTime& start, const QDateTime& end, const QString& resource)
{
    const QDateTime s = start.addSecs(60), e = end.addSecs(-60);
    const QString overlap = QStringLiteral(
        "select * from agenda a\n"
        "where (((:dataini between a.datahora_inicio and a.datahora_fim) or (:datafim between a.datahora_inicio and "
        "a.datahora_fim))\n"
        "or ((a.datahora_inicio between :dataini and :datafim) or (a.datahora_fim between :dataini and :datafim)))");
    const QVariantList overlapParams = { s, e, s, e, s, e };
    return { { overlap + QStringLiteral("\nand a.resource_id='") + resource + QStringLiteral("' "), overlapParams },
        { overlap, overlapParams },
        { QStringLiteral(
              "select * from utilizador a\nwhere a.nome='%1'\nand ((a.seg_entrada<=:inicio and a.seg_saida>=:fim) or "
              "(a.seg_entrada2<=:inicio and a.seg_saida2>=:fim))")
                .arg(resource),
            { start.time(), end.time(), start.time(), end.time() } },
        { QStringLiteral("select sum(a.num_sessoes-a.sessoes_utilizadas)as num_sessoes from lancamento_sessoes a\n"
                         "where a.num_paciente=1 and a.grupo=1\nand validado=1 and ((alta=0)or (a.alta is null))"),
            {} },
        { QStringLiteral("select a.alertas from grupo_lesao a\nwhere a.id=1"), {} } };
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    const int bookings = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;

    const int& boxes = bench::answerBoxes(true);

    auto c = bench::scratchDatabase(QStringLiteral("bookings"));
    {
        QElapsedTimer t;
        t.start();
        seed(*c, bookings);
        std::printf("%d bookings seeded in %.1f s\n", bookings, t.elapsed() / 1000.0);
    }
    // The saves below are timed as a clinic writes: through to the disk, read at the next attachment.
    c->disconnect();
    bench::setForcedWrites(c->databaseName, true);
    c->connect();
    const QDateTime lastStart = c->scalar(QStringLiteral("select max(datahora_inicio) from agenda")).toDateTime();
    std::printf("bookings from %s to %s\n",
        qPrintable(c->scalar(QStringLiteral("select min(datahora_inicio) from agenda")).toDateTime().toString()),
        qPrintable(lastStart.toString()));

    QTemporaryDir work;
    bench::workIn(work, c->databaseName);

    auto* main = new clinic::TFpai;
    main->show();
    QApplication::processEvents();
    main->cxutilizador->setCurrentIndex(main->cxutilizador->findText(QStringLiteral("Ana Sá")));
    Q_EMIT main->cxutilizador->activated(main->cxutilizador->currentIndex());
    main->cxpassword->setText(QStringLiteral("ana123"));
    QElapsedTimer login;
    login.start();
    ui::guarded([&] { main->Button1Click(); });
    if (!Fcrm) {
        std::printf("login failed\n");
        return 1;
    }
    const double loginMs = login.nsecsElapsed() / 1e6;
    const int held = Fcrm->Qagenda->rowCount();
    // The bare statements of what the login shows: the first rows of every statement the list
    // window holds open (the patients, the bookings, the cancelled bookings...).
    const double bareLogin = bench::bareFirstRows(*c, bench::openStatements(Fcrm));
    bench::report(QStringLiteral("login (%1 bookings held of %2)").arg(held).arg(bookings), loginMs, bareLogin);
    // The first rows of a table, as the shared cursors read them.
    const QString firstRows = QStringLiteral("select first %1 * from %2 order by id").arg(db::Query::fetchBatch);

    // Opening the patient card on the first patient, with its own bookings, attachments and users.
    {
        const QVariant patient = Fcrm->Qcrm->field("NUM_PACIENTE").value();
        int own = 0;
        auto openCard = [&] {
            clinic::TFpaciente card(main);
            card.show();
            QApplication::processEvents();
            ui::guarded([&] { card.FormActivate(); });
            own = card.Qagenda_paciente->rowCount();
            card.hide();
        };
        openCard(); // the first one builds what every later card shares
        const double ms = bench::timeMs(openCard);
        const double bare = bench::timeMs([&] {
            bench::bareFetch(*c, QStringLiteral("Select * from agenda where num_paciente=?"), { patient });
            bench::bareFetch(*c, QStringLiteral("select * from anexos_paciente where num_paciente=?"), { patient });
            bench::bareFetch(*c, QStringLiteral("select * from utilizador"));
        });
        bench::report(QStringLiteral("opening the patient card (%1 rows)").arg(own), ms, bare);

        // A booking of the card's grid opened in the dialog: the shared cursor finds it by its key.
        const QVariant newest = c->scalar(QStringLiteral("select first 1 id from agenda order by id desc"));
        db::Query* a = Fcrm->Qagenda;
        const double locateMs = bench::timeMs([&] {
            a->close();
            a->open();
            if (!a->locate(QStringLiteral("ID"), newest))
                std::printf("the newest booking was not found\n");
        });
        const double bareLocate = bench::timeMs([&] {
            bench::bareFetch(*c, firstRows.arg(QStringLiteral("agenda")));
            bench::bareFetch(*c, QStringLiteral("select * from agenda where id = ?"), { newest });
        });
        bench::report(QStringLiteral("finding the newest booking by its key"), locateMs, bareLocate);
        a->close();
        a->open();
    }

    // The bookings being saved: professional 1, weekdays after the seeded period, 10:00-11:00.
    QDate day = lastStart.date().addDays(7);
    const QString resource = QStringLiteral("Profissional 1");
    auto nextDay = [&] {
        do
            day = day.addDays(1);
        while (day.dayOfWeek() > 5);
        return day;
    };

    // One save through every rule, the dialog open as when a user saves: timed from post() to
    // its return (before-post rules, the write, the after-post re-read and relocation).
    auto saveOne = [&](double* rulesMs, double* afterMs) {
        const QDate d = nextDay();
        std::unique_ptr<clinic::TFmarcacao> dlg(new clinic::TFmarcacao(main));
        db::Query* a = Fcrm->Qagenda;
        ui::guarded([&] { a->append(); });
        a->field("DATAHORA_INICIO").setValue(QDateTime(d, QTime(10, 0)));
        a->field("DATAHORA_FIM").setValue(QDateTime(d, QTime(11, 0)));
        a->field("COD_ESPECIALIDADE").setValue(1);
        a->field("RESOURCE_ID").setValue(resource);
        a->field("GRUPO_LESAO").setValue(1);
        a->field("TITULO").setValue(QStringLiteral("Nova"));
        // Time the parts through the cursor's own events.
        QElapsedTimer part;
        const auto saved = a->events;
        a->events.beforePost = [&](db::Query& q) {
            part.start();
            saved.beforePost(q);
            *rulesMs = part.nsecsElapsed() / 1e6;
        };
        a->events.afterPost = [&](db::Query& q) {
            part.start();
            saved.afterPost(q);
            *afterMs = part.nsecsElapsed() / 1e6;
        };
        QElapsedTimer t;
        t.start();
        const bool ok = ui::guarded([&] { a->post(); });
        const double ms = t.nsecsElapsed() / 1e6;
        a->events = saved;
        if (!ok || a->isEditing()) {
            std::printf("the save was refused\n");
            ui::guarded([&] { a->cancel(); });
        }
        return ms;
    };

    double rules = 0, after = 0;
    saveOne(&rules, &after); // warm-up
    double best = 1e300, bestRules = 0, bestAfter = 0;
    for (int i = 0; i < 3; ++i) {
        const double ms = saveOne(&rules, &after);
        if (ms < best) {
            best = ms;
            bestRules = rules;
            bestAfter = after;
        }
    }

    // The bare statements of the same save: the rules' SELECTs, the INSERT, the patient's date.
    const QDateTime start(nextDay(), QTime(10, 0)), end = start.addSecs(3600);
    const QVector<Statement> selects = ruleStatements(start, end, resource);
    const double bareRules = bench::timeMs([&] {
        for (const Statement& st : selects)
            bench::bareFetch(*c, st);
    });
    int extra = 0;
    const double bareWrite = bench::timeMs([&] {
        const QDateTime s = start.addDays(7 * ++extra);
        c->scalar(
            QStringLiteral(
                "insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, num_paciente, "
                "cod_especialidade, grupo_lesao, event_type, options, state, utilizador, consulta_concluida, cor, sms) "
                "values (0, ?, ?, 'Nova', ?, 1, 1, 1, 0, 2, 0, 'Ana Sá', 0, 255, 0) returning id"),
            { s, s.addSecs(3600), resource });
        c->execute(QStringLiteral("update paciente a set a.ultima_nota=current_date where a.num_paciente=1"));
    });
    // After the post the shared cursor reads again the rows it holds and the saved row by its key.
    const QString heldRows = QStringLiteral("select first %1 * from agenda order by id").arg(Fcrm->Qagenda->rowCount());
    const QVariant savedId = Fcrm->Qagenda->field("ID").value();
    const double bareReread = bench::timeMs([&] {
        bench::bareFetch(*c, heldRows);
        bench::bareFetch(*c, QStringLiteral("select * from agenda where id in (?)"), { savedId });
    });

    std::printf("\nsaving one booking (dialog open, %d bookings in the table, %d held):\n",
        c->scalar(QStringLiteral("select count(*) from agenda")).toInt(), Fcrm->Qagenda->rowCount());
    bench::report(QStringLiteral("  before-post rules (5 queries + checks)"), bestRules, bareRules);
    bench::report(QStringLiteral("  after-post (re-read held, relocate, date)"), bestAfter, bareReread);
    bench::report(QStringLiteral("  whole save (post)"), best, bareRules + bareWrite + bareReread);
    std::printf("  %-44s %9.1f ms\n", "bare INSERT + patient's date alone", bareWrite);
    for (int i = 0; i < selects.size(); ++i) {
        const double ms = bench::timeMs([&] { bench::bareFetch(*c, selects[i]); });
        static const char* names[] = { "overlap, same professional", "simultaneous, whole clinic", "working hours",
            "sessions left", "group alerts" };
        std::printf("    bare %-39s %9.1f ms\n", names[i], ms);
    }

    // The same save while the agenda window is active: the shared cursor then holds only the
    // agenda's period (from 15 days back, no upper bound), so the re-read is that much smaller.
    {
        db::Query* a = Fcrm->Qagenda;
        const auto saved = a->events;
        a->events = {};
        a->close();
        a->sql().clear();
        a->sql() << QStringLiteral("Select * from agenda") << QStringLiteral("where 1=1")
                 << QStringLiteral("and datahora_inicio>=:data1");
        a->setParam(QStringLiteral("data1"), QDateTime(day.addDays(-15), QTime(0, 0)));
        a->open();
        a->events = saved;
        double r = 0, p = 0, bestPeriod = 1e300;
        for (int i = 0; i < 3; ++i)
            bestPeriod = std::min(bestPeriod, saveOne(&r, &p));
        std::printf("  %-44s %9.1f ms (%d bookings held, re-read %.1f ms)\n",
            "whole save with the agenda's period loaded", bestPeriod, a->rowCount(), p);
    }

    // The dialog's day view: the professional chosen on a full day of the history, the shown
    // day's bookings read as the dialog reads them.
    {
        std::unique_ptr<clinic::TFmarcacao> dlg(new clinic::TFmarcacao(main));
        QDate shown = lastStart.date().addDays(-7);
        while (shown.dayOfWeek() > 5)
            shown = shown.addDays(-1);
        dlg->cxScheduler1->goToDate(shown);
        dlg->cxDBLookupComboBox1->setKeyValue(resource);
        const double ms = bench::timeMs([&] { ui::guarded([&] { dlg->cxDBLookupComboBox1PropertiesChange(); }); });
        const bench::Statement st = bench::statementOf(*dlg->Qagenda);
        const double bare = bench::timeMs([&] { bench::bareFetch(*c, st); });
        bench::report(QStringLiteral("day view of one professional (%1 rows)").arg(dlg->Qagenda->rowCount()), ms, bare);
        if (bench::bareFetch(*c, st) != dlg->Qagenda->rowCount())
            std::printf("  the bare loop fetched another number of rows!\n");
    }

    // What an index on the end of a booking would give the two overlap tests (not in the schema).
    c->execute(QStringLiteral("create index ix_bench_agenda_fim on agenda (datahora_fim)"));
    const double withIndex = bench::timeMs([&] {
        bench::bareFetch(*c, selects[0]);
        bench::bareFetch(*c, selects[1]);
    });
    std::printf("\nbare overlap + simultaneous with an index on DATAHORA_FIM: %.1f ms\n", withIndex);
    std::printf("boxes shown: %d\n", boxes);

    delete main;
    return 0;
}
