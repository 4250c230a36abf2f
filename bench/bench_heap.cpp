// The main program's heap through a day of use: the patient card, the agenda (with one switch of
// its view), the waiting-room view and the newsletter window, each opened and closed in turn,
// round after round, as the side bar opens them, in the program as ui::startProgram starts it. A
// window built anew must leave the heap as it found it once closed. The heap's growth per 100
// rounds after the first 100 (the allocator's bytes in use, a straight line fitted through every
// round's figure) is printed beside the same rounds with Qt's pixmap cache switched off, which
// then keeps nothing from one round to the next: the two should match. Each run in a process of
// its own, on the same database. The verdicts: the heap is flat when it grows by at most
// 0.25 MiB per 100 rounds (about 2.5 KiB a round, less than one picture kept), and the pixmap
// cache keeps nothing lasting when the runs with it on and off differ by at most 0.05 MiB.
//
// Qt 6.4's pixmap cache (10 MiB of pictures by default) keeps, besides the pictures, the name of
// every entry it ever dropped: an entry named after a pixmap never painted again (a button's
// picture drawn anew for each window) or after a palette never used again (the style's shapes of
// a closed window's controls) is a small, lasting cost at each opening.
//
//   bench_heap [rounds]   (default 600, each run)
//   bench_heap [rounds] card|agenda|sala|newsletter   the rounds of that window alone, as well
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchUi.h"
#include "Uagenda.h"
#include "Ucrm.h"
#include "Unewsletter.h"
#include "fprincipal.h"
#include "ui/Guard.h"
#include "ui/Start.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmapCache>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>

namespace
{

// Patients as bench::seedPatients makes them; for the first one a history of consultations and
// bookings; bookings of the past and next fortnight for the user, today's with their check-ins
// (the waiting-room view's list); one newsletter.
void seed(db::Connection& c)
{
    bench::seedPatients(c, 2000);
    c.execute(
        QStringLiteral("update utilizador set ver_newsletter = 1, ver_sms = 1, agenda = 1 where cod_utilizador = 1"));
    c.execute(QStringLiteral(
        "execute block as declare i integer = 0; begin while (i < 40) do begin "
        "insert into historico_paciente (id, num_paciente, data, hora, descricao_consulta, diagnostico, tratamento, "
        "utilizador, medico, descricao) values (0, 1, dateadd(-30 * :i day to current_date), '10:30', "
        "'Consulta de seguimento ' || :i, 'Lombalgia mecânica', 'Fisioterapia, 10 sessões', 'Ana Sá', 1, "
        "'Seguimento'); i = i + 1; end end"));
    c.execute(QStringLiteral(
        "execute block as declare i integer = 0; declare t timestamp; begin while (i < 300) do begin "
        "t = dateadd(9 * 60 + 30 * mod(:i, 20) minute to cast(dateadd(mod(:i / 20, 30) - 15 day to current_date) "
        "as timestamp)); "
        "insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, num_paciente, utilizador, "
        "consulta_concluida) values (0, :t, dateadd(30 minute to :t), 'Consulta', 'Ana Sá', 1 + mod(:i * 7, 2000), "
        "'Ana Sá', iif(:t < current_timestamp, 1, 0)); "
        "if (cast(:t as date) = current_date and mod(:i, 3) > 0) then insert into sala_espera (id, data, hora, "
        "num_paciente, entrada, medico) values (0, current_date, dateadd(-10 minute to cast(:t as time)), "
        "1 + mod(:i * 7, 2000), 1, 'Ana Sá'); "
        "i = i + 1; end end"));
    c.execute(QStringLiteral("insert into newsletter (id, assunto) values (0, 'Novidades de Março')"));
    c.execute(QStringLiteral("insert into config (id, texto_rodape) values (1, 'Bem-vindo')"));
}

void process()
{
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main program's windows of one round, each through its side-bar item, shown, drawn and
// closed as the user closes it.
struct Window {
    const char* name;
    std::function<void(clinic::TFpai&)> round;
};

const Window windows[] = {
    // "Ficha Médica": the card of the list's current patient, a modal window.
    { "card", [](clinic::TFpai& main) { main.Barra_menusItemClick(2); } },
    // "Agenda", its view switched once, then closed with its frame.
    { "agenda",
        [](clinic::TFpai& main) {
            main.Barra_menusItemClick(6);
            process();
            if (clinic::Fagenda) {
                clinic::Fagenda->Semanal1Click();
                process();
            }
            delete ui::findWindow(QStringLiteral("Fagenda"));
        } },
    // "Sala Espera", a modal window.
    { "sala", [](clinic::TFpai& main) { main.Barra_menusItemClick(8); } },
    // "Newsletter", closed with its frame.
    { "newsletter",
        [](clinic::TFpai& main) {
            main.Barra_menusItemClick(9);
            process();
            delete ui::findWindow(QStringLiteral("Fnewsletter"));
        } },
};

// The slope of the least-squares line through (i, y[i]).
double slope(const QVector<double>& y)
{
    const double n = y.size();
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int i = 0; i < y.size(); ++i) {
        sx += i;
        sy += y[i];
        sxx += double(i) * i;
        sxy += i * y[i];
    }
    const double d = n * sxx - sx * sx;
    return d > 0 ? (n * sxy - sx * sy) / d : 0;
}

// One run, in a process of its own: logged in, `rounds` rounds of the windows chosen (all when
// `only` is empty), the heap read after each.
int rounds(const QString& database, int count, bool cacheOn, const QString& only)
{
    if (!cacheOn)
        QPixmapCache::setCacheLimit(0);
    QTemporaryDir work;
    bench::workIn(work, database);
    clinic::TFpai* main = bench::loggedInMain();
    if (!main) {
        std::printf("the login failed\n");
        return 1;
    }
    // A modal window is shown, drawn and closed at once.
    ui::setModalDriver([](QDialog& d) {
        d.show();
        process();
        return 0;
    });
    QVector<double> heap;
    QElapsedTimer t;
    t.start();
    qint64 firstMs = 0;
    for (int r = 0; r < count; ++r) {
        for (const Window& w : windows)
            if (only.isEmpty() || only == QLatin1String(w.name))
                ui::guarded([&] { w.round(*main); });
        process();
        heap << double(bench::heapBytes());
        if (r == 99)
            firstMs = t.elapsed();
    }
    const int skip = std::min(100, count / 2);
    const double perRound = slope(heap.mid(skip));
    std::printf("%-46s %9.2f MiB per 100 rounds (heap %.1f -> %.1f MiB, %.0f ms a round)\n",
        qPrintable(QStringLiteral("heap growth, pixmap cache %1%2")
                       .arg(cacheOn ? QStringLiteral("on") : QStringLiteral("off"),
                           only.isEmpty() ? QString() : QStringLiteral(", ") + only)),
        perRound * 100 / 1048576.0, heap.value(skip) / 1048576.0, heap.last() / 1048576.0,
        count > 100 ? double(t.elapsed() - firstMs) / (count - 100) : double(t.elapsed()) / count);
    std::fflush(stdout);
    ui::setModalDriver({});
    bench::answerBoxes(false);
    delete main;
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    const auto app = ui::startProgram(argc, argv);
    bench::answerBoxes(false);
    if (argc > 5 && QByteArray(argv[1]) == "--run")
        return rounds(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]).toInt(),
            QByteArray(argv[4]) == "on", QString::fromLocal8Bit(argv[5]));
    const QString count = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("600");
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    auto c = bench::scratchDatabase(QStringLiteral("heap"));
    seed(*c);
    c->disconnect();
    QHash<QString, double> growth; // MiB per 100 rounds, by the pixmap cache's setting
    for (const char* cache : { "on", "off" }) {
        const QString out = QString::fromUtf8(
            bench::runAlone({ QStringLiteral("--run"), c->databaseName, count, QString::fromLatin1(cache), only }));
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("([-\\d.]+) MiB per 100 rounds")).match(out);
        if (m.hasMatch())
            growth[QString::fromLatin1(cache)] = m.captured(1).toDouble();
    }
    if (growth.size() < 2) {
        std::printf("no verdict: a run gave no figure\n");
        return 1;
    }
    const QString which = only.isEmpty() ? QString() : QStringLiteral(", ") + only;
    constexpr double limit = 0.25, cacheLimit = 0.05;
    bench::verdict(QStringLiteral("heap through rounds%1").arg(which), growth[QStringLiteral("on")] <= limit,
        QStringLiteral("%1 MiB per 100 rounds, limit %2").arg(growth[QStringLiteral("on")], 0, 'f', 2).arg(limit),
        "flat", "grows");
    const double kept = growth[QStringLiteral("on")] - growth[QStringLiteral("off")];
    bench::verdict(QStringLiteral("pixmap cache on against off%1").arg(which), kept <= cacheLimit,
        QStringLiteral("%1 MiB per 100 rounds more with it on, limit %2").arg(kept, 0, 'f', 2).arg(cacheLimit), "flat",
        "grows");
    return 0;
}
