#pragma once

#include <QProcess>
#include <QString>

namespace testing
{

// A Firebird server of the test's own (scripts/firebird-server in a folder of its own, on a free
// loopback port), started as a child and stopped by its process id. It can be stopped and
// started again in one test; each start may listen on another port.
class PrivateServer
{
public:
    explicit PrivateServer(QString folder);
    ~PrivateServer();
    bool start(); // false when it did not come up within half a minute
    void stop();
    bool running() const { return proc_.state() != QProcess::NotRunning; }
    // The location a program reads from ini.ini for a database file through this server.
    QString location(const QString& path) const;

private:
    QString folder_;
    QProcess proc_;
    int port_ = 0;
};

} // namespace testing
