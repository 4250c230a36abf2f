// Saving one booking through all its rules with years of bookings in the table: the overlap test,
// the clinic limit, the working hours, the remaining sessions, the write and the after-post re-read
// of the shared bookings cursor, each printed next to the same statements run by the bare client;
// then that re-read holding the four bookings saved against the same re-read holding none, with
// the verdict that the first costs at most 1.5 times the second; then a long session, the cursor
// holding 5,000 bookings more since login: the after-post of a save, and the same verdict.
//
//   bench_bookings [bookings]   (default 1000000: 48 professionals, 8 one-hour slots a weekday,
//                                from January 2016 on, about ten years; as many patients)
#include "BenchBooking.h"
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

using bench::Statement;
using clinic::Fcrm;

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
        bench::seedBookings(*c, bookings, QDate(2016, 1, 4));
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

    const bench::SaveTimes live = bench::bestSave(nextDay, resource);
    const QDateTime start(nextDay(), QTime(10, 0));
    double bareWrite = 0;
    const bench::SaveTimes bare = bench::bareSave(*c, live, start, resource, *Fcrm->Qagenda, &bareWrite);
    const QVector<Statement>& selects = bare.rules; // as the rules ran them, on a day like theirs

    std::printf("\nsaving one booking (dialog open, %d bookings in the table, %d held):\n",
        c->scalar(QStringLiteral("select count(*) from agenda")).toInt(), Fcrm->Qagenda->rowCount());
    bench::report(
        QStringLiteral("  before-post rules (%1 queries + checks)").arg(selects.size()), live.rulesMs, bare.rulesMs);
    bench::report(QStringLiteral("  after-post (re-read held, relocate, date)"), live.afterMs, bare.afterMs);
    bench::report(
        QStringLiteral("booking save: nothing open (%1 rows)").arg(Fcrm->Qagenda->rowCount()), live.ms, bare.ms);
    std::printf("  %-44s %9.1f ms\n", "bare INSERT alone", bareWrite);
    for (const Statement& st : selects) {
        const double ms = bench::timeMs([&] { bench::bareFetch(*c, st); });
        std::printf("    bare %-39s %9.1f ms\n", qPrintable(st.sql.simplified().left(39)), ms);
    }

    std::printf("  (nothing open but the patient list; bench_agenda saves with the agenda open)\n");

    {
        // The shared cursor's re-read after a post (the after-post step's first part), holding what the
        // session has saved or found by key, which its statement has not reached, against the same
        // re-read of a cursor on the same statement holding none, in turns (the best of each): the saved
        // booking is read again by its key and the others only as they are looked at, so the cost grows
        // neither with the table nor with the session.
        db::Query none(main->IBODatabase1);
        none.setFetchOnDemand(true);
        none.sql().setText(Fcrm->Qagenda->sql().text());
        none.open();
        auto reReadVerdict = [&](const QString& holding, const QString& beside) {
            db::Query* a = Fcrm->Qagenda;
            const bench::ReRead bareHeld = bench::reReadOf(*a);
            const Statement noneHeld = bench::statementOf(none);
            double withSaved = 1e300, withNone = 1e300, bareWithSaved = 1e300, bareNone = 1e300;
            for (int i = 0; i < 15; ++i) {
                withSaved = std::min(withSaved, bench::timeMs([&] { a->refresh(); }, 1));
                withNone = std::min(withNone, bench::timeMs([&] { none.refresh(); }, 1));
                bareWithSaved = std::min(bareWithSaved, bench::timeMs([&] { bench::bareReRead(*c, bareHeld); }, 1));
                bareNone
                    = std::min(bareNone, bench::timeMs([&] { bench::bareFetch(*c, noneHeld, none.rowCount()); }, 1));
            }
            bench::report(QStringLiteral("after-post re-read: %1 (%2 rows)").arg(holding).arg(a->rowCount()), withSaved,
                bareWithSaved);
            bench::report(QStringLiteral("after-post re-read: none held%1 (%2 rows)").arg(beside).arg(none.rowCount()),
                withNone, bareNone);
            const double ratio = withNone > 0 ? withSaved / withNone : 0;
            bench::verdict(QStringLiteral("after-post re-read, %1 against none").arg(holding), ratio <= 1.5,
                QStringLiteral("x%1, limit x1.5").arg(ratio, 0, 'f', 2), "within the limit", "over the limit");
        };
        std::printf("\n");
        reReadVerdict(QStringLiteral("%1 saves held").arg(live.saved.size()), QString());

        // A long session: the cursor holding 5,000 bookings more, written since login by the bare client
        // (another professional, years ahead) and found by their keys, as a long day's saves and the
        // bookings opened from the patient card leave it; then more saves through every rule, their
        // after-post step at its best, and the re-read after the last against the same one holding none.
        {
            constexpr int longSession = 5000;
            const QDateTime from(lastStart.date().addYears(3), QTime(0, 0));
            c->execute(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                      "insert into agenda (id, datahora_inicio, datahora_fim, titulo, event_type, cor, "
                                      "options, state, utilizador, resource_id, num_paciente, cod_especialidade, "
                                      "consulta_concluida, sms) values (0, dateadd(:i hour to timestamp '%2'), "
                                      "dateadd(:i + 1 hour to timestamp '%2'), 'Consulta', 0, 255, 2, 0, 'Ana Sá', "
                                      "'Profissional 2', 1, 1, 0, 0); i = i + 1; end end")
                           .arg(longSession)
                           .arg(from.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))));
            db::Query* a = Fcrm->Qagenda;
            db::Query keys(main->IBODatabase1);
            keys.sql().setText(QStringLiteral("select id from agenda where datahora_inicio >= :desde order by id"));
            keys.setParam(QStringLiteral("desde"), from);
            keys.open();
            const auto rules = a->events;
            a->events = {};
            for (keys.first(); !keys.eof(); keys.next())
                a->locate(QStringLiteral("ID"), keys.field("ID").value());
            a->events = rules;

            const bench::SaveTimes later = bench::bestSave(nextDay, resource, 6);
            const bench::SaveTimes bareLater
                = bench::bareSave(*c, later, QDateTime(nextDay(), QTime(10, 0)), resource, *Fcrm->Qagenda);
            const int held = a->rowCount() - int(db::Query::fetchBatch);
            std::printf("\nsaving one booking, %d bookings held since login:\n", held);
            bench::report(QStringLiteral("  after-post, long session (%1 rows)").arg(a->rowCount()), later.afterMs,
                bareLater.afterMs);
            reReadVerdict(QStringLiteral("%1 held since login").arg(held), QStringLiteral(", beside the long session"));
        }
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

    // What an index on the end of a booking would give the two overlap tests, the rules' first two
    // statements (not in the schema).
    c->execute(QStringLiteral("create index ix_bench_agenda_fim on agenda (datahora_fim)"));
    const double withIndex = bench::timeMs([&] {
        for (int i = 0; i < std::min<qsizetype>(2, selects.size()); ++i)
            bench::bareFetch(*c, selects[i]);
    });
    std::printf("\nbare overlap + simultaneous with an index on DATAHORA_FIM: %.1f ms\n", withIndex);
    std::printf("boxes shown: %d\n", boxes);

    delete main;
    return 0;
}
