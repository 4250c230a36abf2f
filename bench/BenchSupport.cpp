#include "BenchSupport.h"

#include "db/Fb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace bench
{

std::unique_ptr<db::Connection> scratchDatabase(const QString& name)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tavomera-bench-XXXXXX"));
    const QString path = dir.path() + QLatin1Char('/') + name + QStringLiteral(".fdb");
    QFile::remove(path);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("bash"), { QStringLiteral(TAVOMERA_SOURCE_DIR "/scripts/create-db"), path });
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        qFatal("create-db failed");
    auto c = std::make_unique<db::Connection>();
    c->beforeConnect = [path](db::Connection& conn) { conn.databaseName = path; };
    c->connect();
    return c;
}

double timeMs(const std::function<void()>& f, int runs)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

qint64 heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

int bareFetch(db::Connection& c, const QString& sql, const QVariantList& params)
{
    int rows = 0;
    c.transaction().run([&](unsigned int* tr) {
        db::fb::Statement s(c.handlePtr(), tr, sql);
        s.bind(params);
        s.execute();
        while (s.fetch())
            ++rows;
    });
    return rows;
}

void seedPatients(db::Connection& c, int patients)
{
    c.execute(QStringLiteral(
        "insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, editar_dados, "
        "eliminar_dados, administrador, todos_pacientes, activo) values (1, 'Ana Sá', 'ana123', 1, 1, 1, 1, 1, 1)"));
    // Ten names in turn (one in ten is a "Conceição"), one patient in fifty in Porto.
    c.execute(QStringLiteral(
        "execute block as declare i integer = 0; begin "
        "while (i < %1) do begin "
        "insert into paciente (num_paciente, nome, morada, localidade, cod_postal, email, contacto1, contacto2, "
        "data_nascimento, sexo, profissao, contribuinte, num_bi, cartao_utente, num_processo, responsavel, regra) "
        "values (0, decode(mod(:i, 10), 0, 'João Gonçalves', 1, 'Maria da Conceição', 2, 'Ana D''Almeida', "
        "3, 'José Álvaro Antunes', 4, 'Rita Sá', 5, 'Pedro Reis', 6, 'Sofia Lima', 7, 'Inês Araújo', "
        "8, 'Tomás Gonçalo', 'Luísa Brás') || ' ' || :i, "
        "'Rua da Conceição ' || mod(:i, 300), iif(mod(:i, 50) = 0, 'Porto', 'Localidade ' || mod(:i, 49)), "
        "'4000-' || mod(:i, 999), 'p' || :i || '@exemplo.pt', '91' || lpad(:i, 7, '0'), '22' || lpad(:i, 7, '0'), "
        "dateadd(-mod(:i, 30000) day to date '2020-01-01'), 1 + mod(:i, 2), 'Profissão', lpad(:i, 9, '0'), "
        "lpad(:i, 8, '0'), lpad(:i, 9, '1'), :i, 1, mod(:i, 2)); i = i + 1; end end")
                  .arg(patients));
}

void report(const QString& what, double ms, double baselineMs)
{
    std::printf("%-46s %9.1f ms   bare loop %9.1f ms   ratio %.2f\n", qPrintable(what), ms, baselineMs,
        baselineMs > 0 ? ms / baselineMs : 0.0);
    std::fflush(stdout);
}

} // namespace bench
