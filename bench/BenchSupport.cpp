#include "BenchSupport.h"

#include "db/Fb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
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

void report(const QString& what, double ms, double baselineMs)
{
    std::printf("%-46s %9.1f ms   bare loop %9.1f ms   ratio %.2f\n", qPrintable(what), ms, baselineMs,
        baselineMs > 0 ? ms / baselineMs : 0.0);
    std::fflush(stdout);
}

} // namespace bench
