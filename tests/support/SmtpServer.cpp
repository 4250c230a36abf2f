/*
 * Wraps the smtp_server.py helper as a child process. The constructor turns Options into
 * command-line flags, starts the helper and reads its port from the first line it prints. The
 * helper appends each accepted message as one JSON object per line to a uniquely named file in the
 * test temp folder, and messages() parses that file whenever it is called. The destructor ends the
 * helper by closing its standard input, and makeCertificate produces the files meant for certFile
 * and keyFile.
 */
#include "SmtpServer.h"

#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QUuid>

namespace testing
{

SmtpServer::SmtpServer(const Options& o)
{
    // A fresh UUID per server keeps the messages of earlier servers in the same executable out of
    // this one's file.
    out_ = QDir(TestDb::tempDir())
               .filePath(QStringLiteral("smtp-%1.jsonl").arg(QUuid::createUuid().toString(QUuid::Id128)));
    QStringList args { QStringLiteral(TAVOMERA_TESTS_DIR "/support/smtp_server.py"), QStringLiteral("--out"), out_ };
    // The key file is passed only together with the certificate, so keyFile alone has no effect.
    if (!o.certFile.isEmpty())
        args << QStringLiteral("--cert") << o.certFile << QStringLiteral("--key") << o.keyFile;
    if (!o.login.isEmpty())
        args << QStringLiteral("--auth") << o.login + QLatin1Char(':') + o.password;
    for (const QString& r : o.reject)
        args << QStringLiteral("--reject") << r;
    if (!o.rejectReply.isEmpty())
        args << QStringLiteral("--reject-reply") << o.rejectReply;
    if (!o.loginReply.isEmpty())
        args << QStringLiteral("--auth-reply") << o.loginReply;
    // Standard error goes straight to the test's own, so the helper's failures show in the test
    // log; standard output carries only the port line.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral("/usr/bin/python3"), args);
    if (!process_.waitForStarted(10000))
        return;
    // Blocks until a whole line arrives or the helper exits. If the helper exits first, readLine
    // yields nothing, the port stays 0 and started() is false.
    while (process_.state() == QProcess::Running && !process_.canReadLine())
        process_.waitForReadyRead(10000);
    port_ = process_.readLine().trimmed().toInt();
}

SmtpServer::~SmtpServer()
{
    if (process_.state() == QProcess::NotRunning)
        return;
    // Closing standard input is the helper's signal to end; after 5 seconds it is killed instead.
    process_.closeWriteChannel(); // the server ends when its input closes
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

QList<QJsonObject> SmtpServer::messages() const
{
    QList<QJsonObject> out;
    QFile f(out_);
    // A missing file, as before any message has been accepted, gives an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        // Blank lines are skipped; a line that is not a JSON object becomes an empty object, so
        // counts still match the lines written.
        if (!line.isEmpty())
            out << QJsonDocument::fromJson(line).object();
    }
    return out;
}

bool SmtpServer::makeCertificate(const QString& dir)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(QStringLiteral("openssl"),
        { QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
            QStringLiteral("-nodes"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
            QStringLiteral("-addext"), QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"),
            QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-keyout"), dir + QStringLiteral("/key.pem"),
            QStringLiteral("-out"), dir + QStringLiteral("/cert.pem") });
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace testing
