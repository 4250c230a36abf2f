// The consultations-by-pathology listing of one patient with a long history: its query fetched
// by the bare client loop and by the live query, then the grouped report prepared over it, as a
// compact one-line-per-record listing (about 200 pages for 10,000 records) and with the clinic's
// own template "listagem_patologias.fr3"; memory per prepared page. All at a tenth of the records
// and at all of them; the verdicts: the live query and each report in proportion from the one to
// the other (bench::growthVerdict).
//
//   bench_reports [records]   (default 10000)
#include "BenchSupport.h"
#include "db/Query.h"
#include "reports/Prepared.h"
#include "reports/Report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

namespace
{

// Every record's pathology id is `1 + mod(n, 40)`, so with 40 pathologies all of them exist in
// `lesao` and the listing forms 40 groups.
constexpr int pathologies = 40;

// Ordered by `cod_lesao` first, so the reports' group header (its condition is `COD_LESAO`) breaks
// once per pathology, with the dates in order inside each group. The bare fetch, the live query
// and both reports all run this same text.
const QString listingSql = QStringLiteral(
    "Select a.data,a.cod_lesao,c.descricao as lesao,b.nome as medico,a.descricao as nota,a.descricao_consulta,"
    "a.exames_imagem,a.diagnostico,a.tratamento,a.observacoes,d.descricao as grupo_lesao from historico_paciente a\n"
    "left outer join utilizador b on (b.cod_utilizador=a.medico)\n"
    "left outer join lesao c on (c.id=a.cod_lesao)\n"
    "left outer join grupo_lesao d on (d.id=a.cod_grupo_lesao)\n"
    "where a.num_paciente=1\n"
    "order by a.cod_lesao,a.data");

// The doctor, the patient and the pathologies.
void seedLookups(db::Connection& c)
{
    // User 1 is the doctor every seeded record names in `medico`, and patient 1 is the one the
    // listing's `where a.num_paciente=1` selects.
    c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, activo) "
                             "values (1, 'Dra. Marta Seixas', 'x', 1)"));
    c.execute(QStringLiteral("insert into paciente (num_paciente, nome) values (1, 'João Gonçalves')"));
    c.execute(QStringLiteral("insert into grupo_lesao (id, descricao) values (1, 'Coluna')"));
    // One `execute block` inserts pathologies 1 to 40 inclusive in a single statement, not 40
    // separate round trips.
    c.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                             "insert into lesao (id, descricao) values (:i, 'Patologia nº ' || :i); i = i + 1; end end")
                  .arg(pathologies));
}

// The patient's records from `from` up to `to`.
void seedRecords(db::Connection& c, int from, int to)
{
    // The loop covers `from` up to but not including `to` (`%1` = to, `%2` = pathologies, `%3` =
    // from), so a second call that starts where the first stopped only appends. The `mod(:n * 7,
    // 3650)` spreads the dates back over about ten years.
    c.execute(QStringLiteral(
        "execute block as declare n integer = %3; begin while (n < %1) do begin "
        "insert into historico_paciente (id, num_paciente, data, hora, descricao_consulta, exames_imagem, "
        "diagnostico, tratamento, observacoes, medico, descricao, cod_lesao, cod_grupo_lesao) values (0, 1, "
        "dateadd(-mod(:n * 7, 3650) day to date '2026-01-01'), '10:00', "
        "'{\\rtf1\\ansi\\deff0 Dor lombar h\\''e1 tr\\''eas semanas, {\\b agravada} ao levantar pesos.\\par}', "
        "'Ressonância magnética', 'Lombalgia mecânica', '10 sessões de fisioterapia', 'Sem observações', 1, "
        "'Consulta ' || :n, 1 + mod(:n, %2), 1); n = n + 1; end end")
                  .arg(to)
                  .arg(pathologies)
                  .arg(from));
}

using bench::reportMemo;

// One line per record under a header per pathology, with its count.
QByteArray compactListing()
{
    // The dataset prefix up to the opening quote of a field, so `"[" + ds + "DATA\"]"` makes
    // `[frxDBDataset1."DATA"]`.
    const QString ds = QStringLiteral(R"(frxDBDataset1.")");
    // The condition sits inside an XML attribute, so its quotes are written as `&quot;`. The
    // footer's `COUNT(MasterData1)` counts the data rows of the current group.
    return bench::a4Report(
        QStringLiteral(R"(<TfrxPageHeader Name="PageHeader1" Top="0" Height="24">%1</TfrxPageHeader>)")
            .arg(reportMemo(QStringLiteral("Titulo"), 0, 680, QStringLiteral("Listagem de Patologias [Date]")))
        + QStringLiteral(R"(<TfrxGroupHeader Name="GroupHeader1" Top="30" Height="20" )"
                         R"(Condition="frxDBDataset1.&quot;COD_LESAO&quot;">%1</TfrxGroupHeader>)")
              .arg(reportMemo(QStringLiteral("Patologia"), 0, 680, QStringLiteral("Patologia : [") + ds + "LESAO\"]"))
        + QStringLiteral(R"(<TfrxMasterData Name="MasterData1" Top="60" Height="18" DataSetName="frxDBDataset1">)")
        + reportMemo(QStringLiteral("Data"), 0, 80, QStringLiteral("[") + ds + "DATA\"]")
        + reportMemo(QStringLiteral("Nota"), 80, 150, QStringLiteral("[") + ds + "NOTA\"]")
        + reportMemo(QStringLiteral("Diagnostico"), 230, 200, QStringLiteral("[") + ds + "DIAGNOSTICO\"]")
        + reportMemo(QStringLiteral("Medico"), 430, 250, QStringLiteral("[") + ds + "MEDICO\"]")
        + QStringLiteral("</TfrxMasterData>")
        + QStringLiteral(R"(<TfrxGroupFooter Name="GroupFooter1" Top="90" Height="20">%1</TfrxGroupFooter>)")
              .arg(reportMemo(QStringLiteral("Total"), 0, 680,
                  QStringLiteral("Total de tratamentos da Patologia : [") + ds + "LESAO\"] [COUNT(MasterData1)]")));
}

// Prints and returns the time of one prepare, together with the resident memory that one kept
// prepare adds per page.
double run(const QString& what, reports::Report& report, double bareMs)
{
    // Warm-up (fonts, caches), kept alive so the measured pages do not reuse its memory.
    const reports::PreparedReport warm = report.prepare();
    // Declared before the first memory reading, so the pages assigned to it below are still held
    // when the second reading is taken.
    reports::PreparedReport kept;
    const qint64 before = bench::residentBytes();
    QElapsedTimer t;
    t.start();
    kept = report.prepare();
    const double first = double(t.nsecsElapsed()) / 1e6;
    const qint64 after = bench::residentBytes();
    // The first timed prepare also counts, and the smaller of it and the further timed runs is
    // reported.
    const double ms = std::min(first, bench::timeMs([&] { report.prepare(); }, 2));
    bench::report(QStringLiteral("%1: %2 pages").arg(what).arg(kept.pageCount()), ms, bareMs);
    // `std::max(1, …)` keeps a report with no pages from dividing by zero.
    std::printf("    %.2f ms a page, about %.1f KiB a prepared page\n", ms / std::max(1, kept.pageCount()),
        double(after - before) / 1024.0 / std::max(1, kept.pageCount()));
    return ms;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // With fewer than ten records, the tenth rounds down to zero records.
    const int records = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 10000;

    auto c = bench::scratchDatabase(QStringLiteral("reports"));
    seedLookups(*c);
    // One live query serves both reports. Each run below reopens it, and the reports read whatever
    // it holds at that moment.
    db::Query q(c.get());
    q.sql().setText(listingSql);
    reports::Report compact;
    compact.loadFromXml(compactListing(), QStringLiteral("compacta.fr3"));
    // Offered under the dataset name both layouts reference, with every row read rather than only
    // those fetched so far.
    compact.offer(QStringLiteral("frxDBDataset1"), &q, reports::RowMode::AllRows);
    const QString templ
        = QDir(QStringLiteral(TAVOMERA_SOURCE_DIR)).filePath(QStringLiteral("demo/reports/listagem_patologias.fr3"));
    reports::Report clinic;
    clinic.loadFromFile(templ);
    clinic.offer(QStringLiteral("frxDBDataset1"), &q, reports::RowMode::AllRows);

    // At the default of 10000, the runs are 1000 records and then 10000.
    const int sizes[2] = { records / 10, records };
    double open[2], compactMs[2], clinicMs[2];
    for (int i = 0; i < 2; ++i) {
        QElapsedTimer t;
        t.start();
        // The first pass seeds records 0 up to 1000. The second adds 1000 up to 10000, so it
        // measures all the records, not 9000 of them.
        seedRecords(*c, i ? sizes[0] : 0, sizes[i]);
        std::printf("%s%d consultation records of one patient over %d pathologies, seeded in %.1f s\n\n", i ? "\n" : "",
            sizes[i], pathologies, t.elapsed() / 1000.0);
        // The plain client loop over the same statement, the baseline each figure of this pass is
        // printed against.
        const double bare = bench::timeMs([&] { bench::bareFetch(*c, listingSql); });
        // Closed before each open, so every timed run fetches again from the database instead of
        // reusing the rows already held.
        open[i] = bench::timeMs([&] {
            q.close();
            q.open();
        });
        bench::report(QStringLiteral("listing query, live query: %1 rows").arg(q.rowCount()), open[i], bare);
        compactMs[i] = run(QStringLiteral("compact listing prepared"), compact, bare);
        clinicMs[i] = run(QStringLiteral("listagem_patologias.fr3 prepared"), clinic, bare);
    }
    const QString unit = QStringLiteral("records");
    // Each verdict compares the tenth with the whole: ten times the records against the ratio of
    // the two times.
    bench::growthVerdict(QStringLiteral("listing query, live query"), unit, sizes[0], open[0], sizes[1], open[1]);
    bench::growthVerdict(
        QStringLiteral("compact listing prepared"), unit, sizes[0], compactMs[0], sizes[1], compactMs[1]);
    bench::growthVerdict(
        QStringLiteral("listagem_patologias.fr3 prepared"), unit, sizes[0], clinicMs[0], sizes[1], clinicMs[1]);
    return 0;
}
