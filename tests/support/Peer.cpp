/*
 * Starts the running test executable again as a child process in a named peer role, and recognises
 * such a start in main() to run the registered role instead of the tests. runPeer passes the peer
 * flag and the role as the first two arguments; peerMain reads them back from argv and hands every
 * later argument to the role.
 */
#include "Peer.h"

#include <QCoreApplication>
#include <QProcess>

namespace testing
{

namespace
{
const char* const peerFlag = "--peer";
}

PeerResult runPeer(const QString& role, const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), QStringList { QLatin1String(peerFlag), role } + args);
    PeerResult r;
    // A peer still running after three minutes is killed, but whatever it wrote so far is still
    // collected below.
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        r.errors = QStringLiteral("the peer did not end in time\n");
    }
    // A crash or a kill reports -1 rather than whatever exit code QProcess last held.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAllStandardOutput());
    r.errors += QString::fromUtf8(p.readAllStandardError());
    return r;
}

std::optional<int> peerMain(const QHash<QString, PeerRole>& roles, int argc, char** argv)
{
    if (argc < 3 || qstrcmp(argv[1], peerFlag) != 0)
        return std::nullopt;
    const auto role = roles.find(QString::fromLocal8Bit(argv[2]));
    // Exit code 2 stands for a role name that was not registered.
    if (role == roles.end())
        return 2;
    QStringList args;
    for (int i = 3; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return role.value()(args);
}

} // namespace testing
