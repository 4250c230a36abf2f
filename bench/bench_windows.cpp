// The windows that open over tables growing with the clinic, each timed as the user waits for it
// (the program's own windows, whatever they read) next to the bare fetch of the rows it shows
// first: the first batch of each statement it opens, as a query reading on demand fetches it.
// A figure far above its bare loop means the window reads more than it shows.
//
//   start to the patient list    login clicked until the list is shown (every cursor it opens)
//   side bar "Agenda"            the click until the agenda is shown, beside the bare fetch of its
//                                period's bookings (a third of the bookings lie ahead, and the
//                                default period has no end: it holds every one of them)
//   newsletter window            the side bar's "Newsletter" until the window is shown
//   SMS window                   the side bar's "SMS" until the campaigns are shown
//   patient search dialog        a name part that one patient in ten has, a rare one, one that no
//                                patient has (the statement reads the whole table to find none)
//                                and a contact number, each searched in the dialog
//   SMS campaign listing         a campaign's recipients listed, no criterion
//   filter, no criterion         the filter window's search with nothing filled
//   kiosk start to waiting room  the kiosk's staff login until the waiting room is shown
//
// and the main program's peak memory at the patient list, read in a process of its own.
//
//   bench_windows [size]   (default 100000: patients, consultation records, check-ins and bookings
//                           each; a fifth as many SMS campaigns)
#include "../waitroom/Usala_espera.h"
#include "../waitroom/uprincipal.h"
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchUi.h"
#include "Uagenda.h"
#include "Ucrm.h"
#include "Ufiltro.h"
#include "Unewsletter.h"
#include "Upesquisa.h"
#include "Usms.h"
#include "fprincipal.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

// Patients as bench::seedPatients makes them, with as many consultation records and check-ins over
// ten years and as many bookings, two thirds of them over the past ten years (one in ten of those
// cancelled) and a third over the year ahead; a fifth as many SMS campaigns, one newsletter and
// the kiosk's footer.
void seed(db::Connection& c, int size)
{
    bench::seedPatients(c, size);
    c.execute(QStringLiteral("update utilizador set ver_newsletter = 1, ver_sms = 1 where cod_utilizador = 1"));
    c.execute(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < %1) do begin "
        "insert into historico_paciente (id, num_paciente, data, hora, descricao_consulta, diagnostico, tratamento, "
        "utilizador, medico, descricao) values (0, 1 + mod(:i * 7, %1), dateadd(-mod(:i, 3650) day to current_date), "
        "'10:30', 'Consulta de seguimento ' || :i || ': dor lombar com irradiação para o membro inferior direito.', "
        "'Lombalgia mecânica', 'Fisioterapia, 10 sessões', 'Ana Sá', 1, 'Seguimento'); i = i + 1; end end")
                  .arg(size));
    c.execute(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < %1) do begin "
        "insert into sala_espera (id, data, hora, num_paciente, entrada, saida, medico) values (0, "
        "dateadd(-1 - mod(:i / 2, 3650) day to current_date), iif(mod(:i, 2) = 0, time '09:50', time '11:00'), "
        "1 + mod((:i / 2) * 7, %1), iif(mod(:i, 2) = 0, 1, null), iif(mod(:i, 2) = 1, 1, null), 'Ana Sá'); "
        "i = i + 1; end end")
                  .arg(size));
    c.execute(QStringLiteral(
        "execute block as declare i integer = 0; declare t timestamp; begin while (i < %1) do begin "
        "t = dateadd(9 + mod(:i, 8) hour to cast(dateadd(iif(mod(:i, 3) = 2, 1 + mod(:i / 8, 365), "
        "-mod(:i / 8, 3650)) day to current_date) as timestamp)); "
        "insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, num_paciente, utilizador, "
        "consulta_concluida) values (0, :t, dateadd(1 hour to :t), 'Consulta', 'Ana Sá', 1 + mod(:i * 7, %1), "
        "'Ana Sá', 1); "
        "if (mod(:i, 3) < 2 and mod(:i, 10) = 0) then insert into agendamentos_anulados (id, datahora_inicio, "
        "datahora_fim, titulo, "
        "resource_id, num_paciente, nome_paciente, utilizador) values (0, :t, dateadd(1 hour to :t), 'Consulta', "
        "'Ana Sá', 1 + mod(:i * 7, %1), 'Paciente', 'Ana Sá'); "
        "i = i + 1; end end")
                  .arg(size));
    c.execute(QStringLiteral("insert into newsletter (id, assunto) values (0, 'Novidades de Março')"));
    c.execute(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                             "insert into sms (id, nome_campanha, texto_sms) values (0, 'Campanha ' || :i, "
                             "'Olá, temos novidades para si.'); i = i + 1; end end")
                  .arg(std::max(1, size / 5)));
    c.execute(QStringLiteral("insert into config (id, texto_rodape) values (1, 'Bem-vindo')"));
}

void process()
{
    QApplication::processEvents(); // the window's layout and the paint of its rows
}

// Best of three runs, or the one run when it took more than two seconds.
double timePath(const std::function<void()>& before, const std::function<void()>& path)
{
    double best = 1e300;
    for (int i = 0; i < 3 && (i == 0 || best < 2000); ++i) {
        if (before)
            before();
        QElapsedTimer t;
        t.start();
        path();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// Rows a window holds after it opened: its first batch when it reads on demand.
void held(const char* what, const db::Query* q, int rows = -1)
{
    std::printf("%-46s %9d rows held\n", what, q ? q->rowCount() : rows);
}

// A window's opening beside the bare fetch of the first rows of every statement it holds open,
// and the rows it holds of what it shows.
bool reportOpening(
    db::Connection& c, const QString& what, double ms, const QObject* window, const std::function<db::Query*()>& shown)
{
    if (!window) {
        std::printf("%s: the window did not open\n", qPrintable(what));
        return false;
    }
    const db::Query* q = shown();
    bench::report(QStringLiteral("%1 (%2 rows)").arg(what).arg(q->rowCount()), ms,
        bench::bareFirstRows(c, bench::openStatements(window)));
    held(qPrintable(what), q);
    return true;
}

// In a process of its own, so nothing else of the bench counts: the program started, the login,
// the list shown.
int peakAtPatientList(const QString& database)
{
    QTemporaryDir work;
    bench::workIn(work, database);
    clinic::TFpai* main = bench::loggedInMain();
    if (!main)
        return 1;
    std::printf("%-46s %9.1f MiB peak\n", "main program at the patient list", bench::peakResidentBytes() / 1048576.0);
    delete main;
    return 0;
}

// A window destroyed takes its frame in the main window with it.
void destroyWindow(const QString& name)
{
    delete ui::findWindow(name);
    process();
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    bench::answerBoxes(false);
    if (argc > 2 && QByteArray(argv[1]) == "--peak")
        return peakAtPatientList(QString::fromLocal8Bit(argv[2]));
    const int size = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    auto c = bench::scratchDatabase(QStringLiteral("windows"));
    {
        QElapsedTimer t;
        t.start();
        seed(*c, size);
        std::fprintf(stderr, "%d patients, consultation records, check-ins and bookings seeded in %.1f s\n", size,
            t.elapsed() / 1000.0);
    }
    QTemporaryDir work;
    bench::workIn(work, c->databaseName);

    // Peak memory first, in its own process: the same database, the same start.
    bench::runAlone({ QStringLiteral("--peak"), c->databaseName });

    // Start to the patient list: each run a main window of its own, timed from the login click.
    clinic::TFpai* main = nullptr;
    {
        const double ms = timePath(
            [&] {
                delete main;
                main = bench::mainAtLogin();
            },
            [&] {
                ui::guarded([&] { main->Button1Click(); });
                process();
            });
        if (!reportOpening(
                *c, QStringLiteral("login to the patient list"), ms, clinic::Fcrm, [] { return clinic::Fcrm->Qcrm; }))
            return 1;
    }

    // The side bar's "Agenda": the patient list's creation run again and the agenda window built
    // anew, which shows every booking of its default period.
    {
        const double ms = timePath({}, [&] {
            ui::guarded([&] { main->Barra_menusItemClick(6); });
            process();
        });
        if (!clinic::Fagenda) {
            std::printf("the agenda did not open\n");
            return 1;
        }
        const bench::Statement period = bench::statementOf(*clinic::Fcrm->Qagenda);
        bench::report(
            QStringLiteral("side bar \"Agenda\", default period (%1 rows)").arg(clinic::Fcrm->Qagenda->rowCount()), ms,
            bench::timeMs([&] { bench::bareFetch(*c, period); }));
        held("side bar \"Agenda\", default period", clinic::Fcrm->Qagenda);
        held("  patient list after it", clinic::Fcrm->Qcrm);
        QDateTime from;
        for (const QVariant& v : period.params)
            if (!from.isValid() && v.typeId() == QMetaType::QDateTime)
                from = v.toDateTime();
        bench::notePeriodWithoutEnd(*c, *clinic::Fcrm->Qagenda, from,
            QStringLiteral("the agenda's default period (from 15 days back)"),
            QStringLiteral("every future booking is read when the agenda opens"));
        destroyWindow(QStringLiteral("Fagenda"));
    }

    // The newsletter window, created anew each time.
    {
        const double ms = timePath([] { destroyWindow(QStringLiteral("Fnewsletter")); },
            [&] {
                ui::guarded([&] { main->Barra_menusItemClick(9); });
                process();
            });
        if (!reportOpening(*c, QStringLiteral("newsletter window opening"), ms, clinic::Fnewsletter,
                [] { return clinic::Fnewsletter->Qhistorico_cliente; }))
            return 1;
        destroyWindow(QStringLiteral("Fnewsletter"));
    }

    // The SMS window, created anew each time: every campaign is its to browse.
    {
        const double ms = timePath([] { destroyWindow(QStringLiteral("Fsms")); },
            [&] {
                ui::guarded([&] { main->Barra_menusItemClick(7); });
                process();
            });
        if (!reportOpening(
                *c, QStringLiteral("SMS window opening"), ms, clinic::Fsms, [] { return clinic::Fsms->Qsms; }))
            return 1;
        destroyWindow(QStringLiteral("Fsms"));
    }

    // The patient search dialog: a name part that one patient in ten has, one that a few have, one
    // that none has and a contact number. No index serves the name's comparison: with few or no
    // matches the statement reads the whole table before the dialog can show anything.
    {
        struct Case {
            const char* what;
            clinic::TFpesquisa::Kind kind;
            QString text;
        };
        const Case cases[] = {
            { "many matches", clinic::TFpesquisa::Nome, QStringLiteral("conceição") },
            { "few matches", clinic::TFpesquisa::Nome, QStringLiteral("Conceição 4241") },
            { "no match", clinic::TFpesquisa::Nome, QStringLiteral("Zacarias") },
            { "by contact number", clinic::TFpesquisa::Contacto, QStringLiteral("91 000 1234") },
        };
        clinic::TFpesquisa dialog(main);
        dialog.show();
        // "Nothing found" is the answer of a search with no match, not a failure: not printed.
        ui::Dialogs::setHandler([](ui::BoxKind kind, const QString& text) {
            if (kind != ui::BoxKind::Information || text != QStringLiteral("Não foi encontrado nenhum registo!"))
                std::printf("box: %s\n", qPrintable(text));
            return ui::Answer { false, {}, {} };
        });
        for (const Case& k : cases) {
            dialog.cxtipo_pesquisa->setCurrentIndex(k.kind);
            dialog.cxpesquisa->setText(k.text);
            const double ms = timePath({}, [&] {
                ui::guarded([&] { dialog.cxButton1Click(); });
                process();
            });
            const db::Query* q = dialog.Qpesquisa;
            const QString what = QStringLiteral("patient search: %1").arg(QLatin1String(k.what));
            bench::report(QStringLiteral("%1 (%2 rows)").arg(what).arg(q->rowCount()), ms,
                bench::bareFirstRows(*c, { bench::statementOf(*dialog.Qpesquisa) }));
            held(qPrintable(what), q);
        }
        bench::answerBoxes(false);
    }

    // A listing of patients with no criterion: the SMS campaign's recipients and the filter window's
    // search, each in its window opened from the side bar.
    struct Listing {
        int tag; // of the side bar
        QString what;
        std::function<bool()> prepare; // false when the window did not open
        std::function<void()> click;
        std::function<db::Query*()> results;
    };
    const Listing listings[] = {
        { 7, QStringLiteral("SMS campaign listing, no criterion"),
            [] {
                if (!clinic::Fsms)
                    return false;
                clinic::Fsms->FormActivate();
                clinic::Fsms->Qsms->first();
                return true;
            },
            [] { clinic::Fsms->cxButton1Click(); }, [] { return clinic::Fsms->Qgeral; } },
        { 10, QStringLiteral("filter, no criterion"), [] { return clinic::Ffiltro != nullptr; },
            [] { clinic::Ffiltro->cxButton5Click(); }, [] { return clinic::Ffiltro->Qcrm; } },
    };
    for (const Listing& l : listings) {
        ui::guarded([&] { main->Barra_menusItemClick(l.tag); });
        process();
        bool opened = false;
        ui::guarded([&] { opened = l.prepare(); });
        if (!opened) {
            std::printf("%s: the window did not open\n", qPrintable(l.what));
            return 1;
        }
        const double ms = timePath({}, [&] {
            ui::guarded(l.click);
            process();
        });
        bench::report(QStringLiteral("%1 (%2 rows)").arg(l.what).arg(l.results()->rowCount()), ms,
            bench::bareFirstRows(*c, { bench::statementOf(*l.results()) }));
        held(qPrintable(l.what), l.results());
    }
    delete main;

    // The kiosk: started, then timed from the staff login until the waiting room is shown; what
    // follows its closing (the program's end) is not part of the wait.
    {
        QElapsedTimer t;
        double best = 1e300;
        QVector<bench::Statement> statements;
        int rows = -1;
        ui::setModalDriver([&](QDialog& d) {
            if (auto* room = qobject_cast<waitroom::TFsala_espera*>(&d)) {
                d.show();
                process();
                best = std::min(best, t.nsecsElapsed() / 1e6);
                statements = bench::openStatements(room);
                rows = room->Qsala_espera->rowCount();
            }
            return 0;
        });
        for (int i = 0; i < 3 && (i == 0 || best < 2000); ++i) {
            waitroom::startUp();
            process();
            waitroom::Fprincipal->cxpassword->setText(QStringLiteral("ana123"));
            t.start();
            ui::guarded([] { waitroom::Fprincipal->login(); });
            waitroom::shutDown();
        }
        bench::answerBoxes(false);
        if (rows < 0) {
            std::printf("the kiosk's waiting room did not open\n");
            return 1;
        }
        bench::report(QStringLiteral("kiosk start to the waiting room (%1 rows)").arg(rows), best,
            bench::bareFirstRows(*c, statements));
        held("kiosk check-ins", nullptr, rows);
    }
    return 0;
}
