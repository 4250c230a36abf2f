#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace net
{

// One e-mail message as the newsletter composes it: text parts in a fixed order, an optional file
// attached, and the envelope (sender and recipients) it is sent with.
struct MailMessage {
    struct Part {
        QString contentType; // "text/plain", "text/html"
        QString body; // lines joined with "\n"; sent as UTF-8 quoted-printable with CRLF ends
    };

    QString fromName;
    QString fromAddress;
    QStringList to; // plain addresses, already checked
    QString subject;
    QList<Part> parts;
    QString attachmentPath; // full path of a file to attach; empty for none

    void clear() { *this = MailMessage(); }
};

// Splits a recipient text on "," and ";", trims each item and checks it is a plain address
// (local@domain, printable ASCII, no blanks, angle brackets, quotes or control characters).
// Empty items are skipped. A bad item is returned in badItem and the result is empty.
QStringList splitAddresses(const QString& text, QString* badItem = nullptr);
bool isPlainAddress(const QString& address);
// Throws std::runtime_error, "<what> "<address>" não é válido." (saying so when it holds a line
// end, which would end a header line or an SMTP command early), unless the address is plain.
void requirePlainAddress(const QString& address, const QString& what);

// The whole message as it goes over SMTP: headers (Date, Message-ID, From, To, Subject,
// MIME-Version) and the MIME body, every line ended by CRLF. One text part and no attachment is
// a single-part message; several text parts are a multipart/alternative in their order; an
// attachment wraps both in a multipart/mixed. Throws std::runtime_error (Portuguese text) when
// the attachment cannot be read or an address is not plain.
QByteArray buildMessage(const MailMessage& message, const QDateTime& now = QDateTime::currentDateTime());

// Header helpers, exposed for the tests: a text as RFC 2047 encoded words (line breaks become
// blanks, so nothing typed can start a header of its own; a phrase is a display name), and a body
// as quoted-printable.
QByteArray encodeHeaderText(const QString& text, bool phrase = false);
QByteArray quotedPrintable(const QString& text);

} // namespace net
