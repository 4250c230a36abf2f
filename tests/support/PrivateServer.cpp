/*
 * Runs the firebird-server script as a child process on a folder and learns the server's port from
 * a file named port that the script writes there. start stops any earlier run and then polls for
 * that file. stop asks the script to end and falls back to killing it. location builds a
 * "localhost/port:path" string from the last port read, so it is only meaningful after a
 * successful start.
 */
#include "PrivateServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

namespace testing
{

PrivateServer::PrivateServer(QString folder)
    : folder_(std::move(folder))
{
    QDir().mkpath(folder_);
    proc_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    proc_.setStandardOutputFile(QProcess::nullDevice());
}

PrivateServer::~PrivateServer()
{
    stop();
}

bool PrivateServer::start()
{
    // Stopping first lets one test call start again after stop or after an earlier start.
    stop();
    proc_.start(QStringLiteral("bash"), { QStringLiteral(TAVOMERA_SOURCE_DIR "/scripts/firebird-server"), folder_ });
    if (!proc_.waitForStarted(10000))
        return false;
    QFile portFile(folder_ + QStringLiteral("/port"));
    QElapsedTimer t;
    t.start();
    // Polls every 100 ms for up to 30 seconds and gives up early if the script exits; an empty or
    // unparsable file reads as 0, and the loop keeps waiting.
    while (t.elapsed() < 30000 && running()) {
        if (portFile.open(QIODevice::ReadOnly)) {
            port_ = portFile.readAll().trimmed().toInt();
            portFile.close();
            if (port_ > 0)
                return true;
        }
        QThread::msleep(100);
    }
    // A script that is still running but never wrote a port is stopped so it does not outlive the
    // failed start.
    stop();
    return false;
}

void PrivateServer::stop()
{
    if (!running())
        return;
    // The script stops the server by its process id when it is told to end.
    proc_.terminate();
    // Allows 15 seconds for an orderly end, then kills the script and waits 5 more seconds.
    if (!proc_.waitForFinished(15000)) {
        proc_.kill();
        proc_.waitForFinished(5000);
    }
}

QString PrivateServer::location(const QString& path) const
{
    return QStringLiteral("localhost/%1:%2").arg(port_).arg(path);
}

} // namespace testing
