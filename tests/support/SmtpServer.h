#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace testing
{

// A real SMTP server (Debian's aiosmtpd) started on a free loopback port for one test and stopped
// by the test. Every message it accepts is read back through Python's e-mail parser: envelope
// ("from", "rcpt"), "tls", "login", "peer_port", "headers" (decoded), "header_names", "parts"
// (each with "type", "text" or "filename" and "data"), "raw".
class SmtpServer
{
public:
    struct Options {
        QString certFile, keyFile; // STARTTLS required when set
        QString login, password; // login required when set
        QStringList reject; // recipients refused with 550
        QString rejectReply; // the reply line refusing them, when not the usual one
        QString loginReply; // the reply line refusing a login, when not the usual one
    };

    explicit SmtpServer(const Options& options = {});
    ~SmtpServer();
    bool started() const { return port_ != 0; }
    int port() const { return port_; }
    QList<QJsonObject> messages() const;

    // A certificate for "localhost" / 127.0.0.1 made with openssl in dir: cert.pem, key.pem.
    static bool makeCertificate(const QString& dir);

private:
    QProcess process_;
    QString out_;
    int port_ = 0;
};

} // namespace testing
