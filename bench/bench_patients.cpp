// The patient list with many patients: opening the whole list, the quick search (a text with many
// matches, few, none, and numbers) and the filter by town, each run through the list window itself
// (its SQL, the live query and the grid) and printed next to the bare client loop fetching the
// rows the list shows first (the list reads the rest as it is scrolled); the rows each holds, and
// the memory a loaded row costs.
//
//   bench_patients [patients]   (default 100000)
#include "BenchMain.h"
#include "BenchSupport.h"
#include "BenchUi.h"
#include "Ucrm.h"
#include "fprincipal.h"
#include "ui/DBGrid.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/VerticalGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>

using clinic::Fcrm;

namespace
{

db::Connection* Fpai_connection()
{
    return clinic::Fpai->IBODatabase1;
}

double timeUi(const std::function<void()>& action, int runs = 3)
{
    return bench::timeMs(
        [&] {
            ui::guarded(action);
            QApplication::processEvents(); // the grid's layout and paint of the new rows
        },
        runs);
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    const int patients = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;

    bench::answerBoxes(false);

    auto c = bench::scratchDatabase(QStringLiteral("patients"));
    {
        QElapsedTimer t;
        t.start();
        bench::seedPatients(*c, patients);
        std::printf("%d patients seeded in %.1f s\n", patients, t.elapsed() / 1000.0);
    }
    const QString path = c->databaseName;

    QTemporaryDir work;
    bench::workIn(work, path);

    clinic::TFpai* main = bench::mainAtLogin();

    // What the user waits for at login: the list window created, its cursors opened, shown.
    QElapsedTimer login;
    login.start();
    ui::guarded([&] { main->Button1Click(); });
    QApplication::processEvents();
    const double loginMs = double(login.nsecsElapsed()) / 1e6;
    if (!Fcrm) {
        std::printf("login failed\n");
        return 1;
    }
    std::printf("login to the list shown: %.1f ms (%d rows held)\n", loginMs, Fcrm->Qcrm->rowCount());

    // Memory: the list closed, then loaded once more; counted in what the allocator hands out,
    // which the resident size (pages kept or given back as it likes) does not show.
    Fcrm->Qcrm->close();
    const qint64 before = bench::heapBytes();
    Fcrm->cxButton7Click();
    QApplication::processEvents();
    const qint64 after = bench::heapBytes();
    const int rows = Fcrm->Qcrm->rowCount();
    std::printf("%-46s %9.0f bytes per row\n", "patient list, memory per loaded row",
        double(after - before) / std::max(1, rows));
    std::printf("%-46s %9d rows held\n", "patient list", rows);

    // 1. The whole list (reload button).
    {
        const double live = timeUi([] { Fcrm->cxButton7Click(); });
        const QString sql = Fcrm->Qcrm->sql().text();
        const double bare = bench::timeMs([&] { bench::bareFetch(*c, sql, {}, db::Query::fetchBatch); });
        bench::report(QStringLiteral("whole list (%1 rows)").arg(Fcrm->Qcrm->rowCount()), live, bare);
        // The same statement through a live query with no grid on it: what the window adds.
        db::Query plain(Fpai_connection());
        plain.setFetchOnDemand(true);
        plain.sql().add(sql);
        double alone = 1e300;
        for (int i = 0; i < 3; ++i) {
            plain.close();
            alone = std::min(alone, bench::timeMs([&] { plain.open(); }, 1));
        }
        bench::report(QStringLiteral("  same SQL, db::Query without the window"), alone, bare);
    }

    // 2. The quick search: a text many names hold, one few hold, one none holds, and a number
    // (a taxpayer's and a phone's). The statement compares every patient's name and numbers, so
    // a text with few or no matches reads the whole table before the list can show anything.
    {
        struct Case {
            const char* what;
            QString text;
        };
        const Case cases[] = {
            { "many matches", QStringLiteral("conceição") },
            { "few matches", QStringLiteral("Conceição 4241") },
            { "no match", QStringLiteral("Zacarias") },
            { "by taxpayer number", QStringLiteral("000004241") },
            { "by phone", QStringLiteral("91 000 1234") },
        };
        QHash<QString, double> bareMs;
        for (const Case& k : cases) {
            Fcrm->cxbd->setText(k.text);
            const double live = timeUi([] { Fcrm->cxButton26Click(); });
            const QString sql = Fcrm->Qcrm->sql().text();
            const double bare = bench::timeMs([&] { bench::bareFetch(*c, sql, {}, db::Query::fetchBatch); });
            bareMs[QLatin1String(k.what)] = bare;
            bench::report(
                QStringLiteral("quick search: %1 (%2 rows)").arg(QLatin1String(k.what)).arg(Fcrm->Qcrm->rowCount()),
                live, bare);
        }
        // A search that finds its first rows soon stops there; one that finds none reads on to the
        // end when nothing but a scan serves it.
        const double none = bareMs.value(QStringLiteral("no match")),
                     many = bareMs.value(QStringLiteral("many matches"));
        if (many > 0 && none > 2 * many)
            std::printf("note: the quick search's statement scans every patient (no index serves CONTAINING or "
                        "REPLACE): with no match it reads the whole table, %.1f ms bare against %.1f ms with many "
                        "matches\n",
                none, many);
        // The same statement with a plain (accent-sensitive) CONTAINING of the name, and with the
        // folding function on every row as the search used to be written.
        Fcrm->cxbd->setText(QStringLiteral("conceição"));
        ui::guarded([] { Fcrm->cxButton26Click(); });
        const QString sql = Fcrm->Qcrm->sql().text();
        const QString blind = db::accentBlindContaining(QStringLiteral("a.nome"), QStringLiteral("conceição"));
        const QString plainSql = QString(sql).replace(blind, QStringLiteral("a.nome containing 'conceição'"));
        const QString foldSql
            = QString(sql).replace(blind, QStringLiteral("trataacentos(a.nome) containing trataacentos('conceição')"));
        const double plain = bench::timeMs([&] { bench::bareFetch(*c, plainSql, {}, db::Query::fetchBatch); });
        bench::report(QStringLiteral("  many matches, against a plain containing"),
            timeUi([] { Fcrm->cxButton26Click(); }), plain);
        bench::report(QStringLiteral("  the folding function on every row"),
            bench::timeMs([&] { bench::bareFetch(*c, foldSql, {}, db::Query::fetchBatch); }), plain);
    }

    // 3. Filter by town.
    {
        Fcrm->cxVerticalGrid1->setValue(Fcrm->cxVerticalGridLocalidade, QStringLiteral("porto"));
        const double live = timeUi([] { Fcrm->cxButton5Click(); });
        const QString sql = Fcrm->Qcrm->sql().text();
        const double bare = bench::timeMs([&] { bench::bareFetch(*c, sql, {}, db::Query::fetchBatch); });
        bench::report(QStringLiteral("filter by town (%1 rows)").arg(Fcrm->Qcrm->rowCount()), live, bare);
    }

    delete main;
    return 0;
}
