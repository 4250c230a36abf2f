#pragma once

#include <QByteArray>
#include <QString>

class QUrl;

namespace net
{

// The server a failure is told about.
enum class Service { Sms, Mail };

// A network failure as the user reads it: one Portuguese sentence for its kind, then the server's
// own reply when it gave one. Built only from the host, the port, the server's replies and the
// library's reason, so it never holds a login or a password.
struct NetFailure {
    enum class Kind {
        None, // it worked
        NotFound, // the server's name is unknown
        Refused, // nothing listens at the address
        NoAnswer, // no reply in time
        Secure, // no secure connection (not offered, handshake failed, certificate not verified)
        Rejected, // the server answered and refused
        Other, // the connection failed in another way
    };
    Kind kind = Kind::None;
    QString sentence;
    QString reply; // the server's own words; empty when it said nothing that explains the failure
    QString detail; // the library's reason, kept where neither sentence nor reply says it all

    bool failed() const { return kind != Kind::None; }
    // The sentence, then "Resposta do servidor: ..." and "Detalhe técnico: ..." on lines of their
    // own when there are; "" when nothing failed.
    QString text() const;
};

// An HTTP request's outcome, from Qt Network's error code (QNetworkReply::NetworkError), the
// status, its reason phrase and the body that came back. The library's text is kept only where
// it explains more, and never with the request's address, which carries the account and the
// message.
NetFailure httpFailure(Service service, const QUrl& url, int networkError, int status, const QString& reasonPhrase,
    const QByteArray& body, const QString& libraryText);

// An SMTP exchange's outcome, from libcurl's code (CURLcode) and the system's error number of the
// connection, the verb of the last command sent ("AUTH", "RCPT", ...; never its arguments) and
// the server's refusal of it (a 4xx or 5xx reply, whole; empty when there was none).
NetFailure smtpFailure(int curlCode, int osErrno, const QString& host, int port, const QString& lastVerb,
    const QString& serverRefusal, const QString& libraryText);

} // namespace net
