#include "BenchSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <ibase.h>
#include <unistd.h>

namespace bench {

std::unique_ptr<db::Connection> scratchDatabase(const QString& name)
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tavomera-bench-XXXXXX"));
    const QString path = dir.path() + QLatin1Char('/') + name + QStringLiteral(".fdb");
    QFile::remove(path);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("bash"), {QStringLiteral(TAVOMERA_SOURCE_DIR "/scripts/create-db"), path});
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

int bareFetch(db::Connection& c, const QString& sql)
{
    int rows = 0;
    c.transaction().run([&](unsigned int* tr) {
        ISC_STATUS_ARRAY st;
        FB_API_HANDLE stmt = 0;
        isc_dsql_allocate_statement(st, c.handlePtr(), &stmt);
        db::checkStatus(st);
        XSQLDA* out = static_cast<XSQLDA*>(calloc(1, XSQLDA_LENGTH(1)));
        out->version = SQLDA_VERSION1;
        out->sqln = 1;
        const QByteArray text = sql.toUtf8();
        isc_dsql_prepare(st, tr, &stmt, 0, text.constData(), 3, out);
        db::checkStatus(st);
        const int n = out->sqld;
        out = static_cast<XSQLDA*>(realloc(out, XSQLDA_LENGTH(n)));
        out->sqln = short(n);
        isc_dsql_describe(st, &stmt, 1, out);
        std::vector<std::vector<char>> bufs(n);
        std::vector<short> inds(n);
        for (int i = 0; i < n; ++i) {
            bufs[i].resize(out->sqlvar[i].sqllen + 2);
            out->sqlvar[i].sqldata = bufs[i].data();
            out->sqlvar[i].sqlind = &inds[i];
        }
        isc_dsql_execute(st, tr, &stmt, 3, nullptr);
        db::checkStatus(st);
        while (isc_dsql_fetch(st, &stmt, 3, out) == 0)
            ++rows;
        isc_dsql_free_statement(st, &stmt, DSQL_drop);
        free(out);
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
