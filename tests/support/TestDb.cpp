/*
 * Keeps one temporary folder per executable, builds a template database in it once with the
 * create-db script, and hands each test a numbered copy of that template. location prefixes a path
 * with the server named in TAVOMERA_TEST_SERVER. connect sets that location on a new connection
 * just before it connects, and writeIni records it in the ini file the programs read.
 */
#include "TestDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <stdexcept>

namespace testing
{

namespace
{
QTemporaryDir& dir()
{
    static QTemporaryDir d(QDir::tempPath() + QStringLiteral("/tavomera-test-XXXXXX"));
    // Runs once, on first use. In Qt's permission flags, 0x7777 grants read, write and execute to
    // owner, user, group and others.
    static bool once = [] {
        // The server runs as its own user: it must reach the folder and the files.
        QFile::setPermissions(d.path(), QFileDevice::Permissions(0x7777));
        return true;
    }();
    Q_UNUSED(once);
    return d;
}

QString templatePath()
{
    // Built on the first call and reused afterwards. A failing script throws with its merged
    // output; because the static was not initialised, a later call runs the script again.
    static QString path = [] {
        const QString p = dir().path() + QStringLiteral("/template.fdb");
        QProcess proc;
        proc.setProcessChannelMode(QProcess::MergedChannels);
        proc.start(QStringLiteral("bash"), { QStringLiteral(TAVOMERA_SOURCE_DIR "/scripts/create-db"), p });
        if (!proc.waitForFinished(120000) || proc.exitCode() != 0)
            throw std::runtime_error("create-db failed: " + proc.readAll().toStdString());
        return p;
    }();
    return path;
}
int counter = 0;
} // namespace

QString TestDb::tempDir()
{
    return dir().path();
}

QString TestDb::freshCopy()
{
    // A counter numbers the copies db1.fdb, db2.fdb and so on, so copies made in one run never
    // share a file; any leftover file of that name is removed first.
    const QString copy = dir().path() + QStringLiteral("/db%1.fdb").arg(++counter);
    QFile::remove(copy);
    if (!QFile::copy(templatePath(), copy))
        throw std::runtime_error("copy of the test database failed");
    // 0x6666 gives read and write to everyone, so a server running as another user can open the
    // copy.
    QFile::setPermissions(copy, QFileDevice::Permissions(0x6666));
    return copy;
}

QString TestDb::location(const QString& path)
{
    const QByteArray server = qgetenv("TAVOMERA_TEST_SERVER");
    // With the variable set to localhost/3050 and the path /tmp/d/db1.fdb, the result is
    // localhost/3050:/tmp/d/db1.fdb; unset or empty, it is the path unchanged.
    return server.isEmpty() ? path : QString::fromLocal8Bit(server) + QLatin1Char(':') + path;
}

std::unique_ptr<db::Connection> TestDb::connect(const QString& path)
{
    auto c = std::make_unique<db::Connection>();
    const QString loc = location(path);
    // The location is applied only when the connection is about to connect, not when it is
    // created.
    c->beforeConnect = [loc](db::Connection& conn) { conn.databaseName = loc; };
    return c;
}

void TestDb::writeIni(const QString& folder, const QString& loc)
{
    QFile f(folder + QStringLiteral("/ini.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write ini.ini");
    // The header line and the location each end in CRLF, and the location is written as Latin-1.
    f.write("CAMINHO_BD\r\n");
    f.write(loc.toLatin1());
    f.write("\r\n");
}

} // namespace testing
