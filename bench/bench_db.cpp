// Opening the whole patient list through the live query, against the bare client loop.
#include "BenchSupport.h"
#include "db/Query.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int patients = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    auto c = bench::scratchDatabase(QStringLiteral("patients"));
    c->execute(QStringLiteral(
        "execute block as declare i integer = 0; begin "
        "while (i < %1) do begin "
        "insert into paciente (num_paciente, nome, morada, localidade, cod_postal, email, contacto1, "
        "data_nascimento, sexo, profissao, responsavel) values (0, 'Paciente João Gonçalves ' || :i, "
        "'Rua da Conceição ' || mod(:i, 300), 'Localidade ' || mod(:i, 50), '4000-' || mod(:i, 999), "
        "'p' || :i || '@exemplo.pt', '91' || lpad(:i, 7, '0'), dateadd(-mod(:i, 30000) day to date '2020-01-01'), "
        "mod(:i, 2), 'Profissão', 1); i = i + 1; end end")
                   .arg(patients));
    const QString sql = QStringLiteral("select * from paciente order by num_paciente");
    std::printf("%d patients\n", patients);

    db::Query q(c.get());
    q.sql().add(sql);
    // Memory first, while the allocator has nothing of an earlier load to reuse.
    const qint64 before = bench::residentBytes();
    q.open();
    const qint64 after = bench::residentBytes();
    std::printf("rows %d, memory per loaded row %.0f bytes\n", q.recordCount(),
        double(after - before) / std::max(1, q.recordCount()));

    const double bare = bench::timeMs([&] { bench::bareFetch(*c, sql); });
    // Closing (freeing the previous load) is not part of the figure: the bare loop keeps nothing.
    double live = 1e300;
    for (int i = 0; i < 3; ++i) {
        q.close();
        live = std::min(live, bench::timeMs([&] { q.open(); }, 1));
    }
    bench::report(QStringLiteral("open the patient list (db::Query)"), live, bare);
    return 0;
}
