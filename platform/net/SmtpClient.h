#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <stdexcept>

namespace net
{

// An SMTP failure, in Portuguese, with the server's or the library's own text. It never holds the
// login or the password.
class SmtpError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// SMTP over libcurl. A plain session opens a connection per message; a secure session opens one
// connection, requires STARTTLS (TLS 1.2 or newer, certificate and host name verified against the
// system's CA store) and keeps it for every message until the session ends.
class SmtpClient
{
public:
    struct Settings {
        QString host;
        int port = 25;
        QString login; // no authentication when empty
        QString password;
        bool secure = false;
        int connectTimeoutMs = 15000;
        int transferTimeoutMs = 60000;
    };

    explicit SmtpClient(const Settings& settings);
    ~SmtpClient();
    SmtpClient(const SmtpClient&) = delete;
    SmtpClient& operator=(const SmtpClient&) = delete;

    // Sends one message (as built by buildMessage) from the envelope sender to the recipients.
    // Throws SmtpError when the server cannot be reached, refuses the login, STARTTLS or a
    // recipient, or the certificate does not verify.
    void send(const QString& envelopeFrom, const QStringList& recipients, const QByteArray& data);

    // A CA bundle used instead of the system's store. Only the tests set it (their own CA).
    static void setCaFile(const QString& path);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace net
