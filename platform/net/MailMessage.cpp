/*
 * Builds the bytes of an SMTP message from a MailMessage. buildMessage checks the sender and every
 * recipient, writes the headers, and turns each text part into a quoted-printable section. Several
 * parts are joined into a multipart/alternative, and an attachment is wrapped with them in a
 * multipart/mixed. Header words go through encodeHeaderText and bodies through quotedPrintable;
 * attachment files are read whole and base64-encoded. Boundaries and the Message-ID come from a
 * random token, so two builds of the same message never match byte for byte.
 */
#include "net/MailMessage.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimeZone>
#include <stdexcept>

namespace net
{

namespace
{

const char* const kCrlf = "\r\n";

// Line ends of any kind become one list of lines.
QStringList splitLines(const QString& text)
{
    // "\r\n" is replaced first so a CRLF counts as one line end, not two; "a\r\nb\rc" gives
    // ["a","b","c"], and a final line end gives an empty last item.
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t.split(QLatin1Char('\n'));
}

QByteArray randomToken()
{
    // Two random 64-bit numbers in hex, up to 32 characters; leading zeros are dropped, so the
    // length varies.
    return QByteArray::number(QRandomGenerator::global()->generate64(), 16)
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
}

QByteArray rfc5322Date(const QDateTime& now)
{
    // The offset in minutes: UTC-03:30 gives -210, so sign "-" and abs 210 become "0330".
    const int offset = now.offsetFromUtc() / 60;
    const QByteArray sign = offset < 0 ? "-" : "+";
    const int abs = offset < 0 ? -offset : offset;
    // The C locale keeps day and month names in English whatever the user's locale is.
    return QLocale::c().toString(now, QStringLiteral("ddd, d MMM yyyy HH:mm:ss ")).toLatin1() + sign
        + QByteArray::number(abs / 60).rightJustified(2, '0') + QByteArray::number(abs % 60).rightJustified(2, '0');
}

QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b64 = data.toBase64();
    QByteArray out;
    // Lines of 76 base64 characters, each ended by CRLF; the last one may be shorter.
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + kCrlf;
    return out;
}

// A file name as a MIME parameter: quoted when it is plain ASCII, else RFC 2231 UTF-8 escapes.
QByteArray fileNameParam(const QByteArray& key, const QString& name)
{
    QString clean = name;
    // Control characters are already blanks here, so the test below rejects only non-ASCII, a
    // quote or a backslash; "relatório.pdf" becomes filename*=UTF-8''relat%C3%B3rio.pdf.
    clean.replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")), QStringLiteral(" "));
    bool plain = true;
    for (QChar c : clean)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e || c == QLatin1Char('"') || c == QLatin1Char('\\'))
            plain = false;
    if (plain)
        return key + "=\"" + clean.toLatin1() + "\"";
    return key + "*=UTF-8''" + clean.toUtf8().toPercentEncoding();
}

QByteArray textPart(const MailMessage::Part& part)
{
    return "Content-Type: " + part.contentType.toLatin1() + "; charset=UTF-8" + kCrlf
        + "Content-Transfer-Encoding: quoted-printable" + kCrlf + kCrlf + quotedPrintable(part.body) + kCrlf;
}

QByteArray multipart(const QByteArray& subtype, const QList<QByteArray>& bodies)
{
    // Quoted-printable writes every "=" as a hex escape or a soft break, and base64 never has "_"
    // after "=", so this boundary cannot occur inside a part.
    const QByteArray boundary = "=_part_" + randomToken();
    QByteArray out = "Content-Type: multipart/" + subtype + "; boundary=\"" + boundary + "\"" + kCrlf + kCrlf;
    out += QByteArray("This is a multi-part message in MIME format.") + kCrlf;
    for (const QByteArray& b : bodies)
        out += "--" + boundary + kCrlf + b;
    // The closing delimiter carries the trailing "--"; the text before the first delimiter is a
    // preamble for readers without MIME.
    out += "--" + boundary + "--" + kCrlf;
    return out;
}

QByteArray attachmentPart(const QString& path)
{
    QFile file(path);
    // The Portuguese message names the path and Qt's reason; buildMessage lets it propagate.
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Não foi possível ler o anexo \"%1\": %2").arg(path, file.errorString()).toStdString());
    const QByteArray data = file.readAll();
    const QString name = QFileInfo(path).fileName();
    // The type is taken from the extension only, never the file's contents.
    const QByteArray type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toLatin1();
    return "Content-Type: " + type + "; " + fileNameParam("name", name) + kCrlf + "Content-Transfer-Encoding: base64"
        + kCrlf + "Content-Disposition: attachment; " + fileNameParam("filename", name) + kCrlf + kCrlf
        + base64Lines(data);
}

} // namespace

bool isPlainAddress(const QString& address)
{
    // Anchored at both ends of the whole text: a "$" would also match before a final line feed.
    static const QRegularExpression plain(
        QRegularExpression::anchoredPattern(QStringLiteral("[!#-'*+\\-/-9=?A-Z^-~]+(\\.[!#-'*+\\-/-9=?A-Z^-~]+)*"
                                                           "@[A-Za-z0-9\\-]+(\\.[A-Za-z0-9\\-]+)*")));
    return plain.match(address).hasMatch();
}

void requirePlainAddress(const QString& address, const QString& what)
{
    if (isPlainAddress(address))
        return;
    // A line-ending case is reported with each run of breaks turned into one blank, so the error
    // text stays on one line.
    static const QRegularExpression lineEnds(QStringLiteral("[\r\n]+"));
    if (address.contains(lineEnds))
        throw std::runtime_error(QStringLiteral("%1 \"%2\" não é válido: contém uma mudança de linha.")
                                     .arg(what, QString(address).replace(lineEnds, QStringLiteral(" ")).trimmed())
                                     .toStdString());
    throw std::runtime_error(QStringLiteral("%1 \"%2\" não é válido.").arg(what, address).toStdString());
}

QStringList splitAddresses(const QString& text, QString* badItem)
{
    QStringList out;
    for (const QString& raw : text.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString item = raw.trimmed();
        if (item.isEmpty())
            continue;
        if (!isPlainAddress(item)) {
            if (badItem)
                *badItem = item;
            return {};
        }
        out << item;
    }
    return out;
}

QByteArray encodeHeaderText(const QString& text, bool phrase)
{
    QString clean = text;
    clean.replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]+")), QStringLiteral(" "));
    // A display name keeps its plain form only with letters, digits and blanks: a comma, a dot
    // or an angle bracket would change how the address is read.
    static const QRegularExpression plainPhrase(QStringLiteral("^[A-Za-z0-9 ]*$"));
    // "=?" is kept out of plain text because a reader would take it for the start of an encoded
    // word.
    bool plain = clean.size() <= 70 && !clean.contains(QLatin1String("=?"))
        && (!phrase || plainPhrase.match(clean).hasMatch());
    for (QChar c : clean)
        if (c.unicode() > 0x7e)
            plain = false;
    if (plain)
        return clean.toLatin1();
    // Encoded words of at most 45 bytes each (60 base64 characters), never splitting a UTF-8
    // sequence, folded onto continuation lines.
    const QByteArray utf8 = clean.toUtf8();
    QByteArray out;
    qsizetype i = 0;
    while (i < utf8.size()) {
        // The end is moved back past UTF-8 continuation bytes (10xxxxxx): 44 ASCII bytes then "é"
        // give end 44, and "é" starts the next word.
        qsizetype end = qMin(i + 45, utf8.size());
        while (end < utf8.size() && end > i && (uchar(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!out.isEmpty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + utf8.mid(i, end - i).toBase64() + "?=";
        i = end;
    }
    return out;
}

QByteArray quotedPrintable(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    const QStringList lines = splitLines(text);
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray line = lines[n].toUtf8();
        QByteArray current;
        for (qsizetype i = 0; i < line.size(); ++i) {
            const uchar c = uchar(line[i]);
            // A space or tab at the end of a line is escaped, because trailing blanks may be
            // stripped in transit.
            const bool last = i + 1 == line.size();
            QByteArray piece;
            // A dot that starts a line is escaped too, so no line can end the SMTP data.
            if ((c >= 33 && c <= 126 && c != '=' && !(c == '.' && current.isEmpty()))
                || ((c == ' ' || c == '\t') && !last))
                piece = QByteArray(1, char(c));
            else
                piece = QByteArray("=") + hex[c >> 4] + hex[c & 15];
            // The current line plus "=" may reach 76 characters; an escape is added whole, so it
            // is never split by a soft break.
            if (current.size() + piece.size() > 75) {
                out += current + "=" + kCrlf;
                current.clear();
                // After a soft break the dot starts a new line, so it needs the same escape.
                if (piece == ".")
                    piece = "=2E";
            }
            current += piece;
        }
        out += current;
        // No CRLF after the last line; textPart adds it.
        if (n + 1 < lines.size())
            out += kCrlf;
    }
    return out;
}

QByteArray buildMessage(const MailMessage& m, const QDateTime& now)
{
    // Refused here whatever the caller checked.
    requirePlainAddress(m.fromAddress, QStringLiteral("O endereço de envio"));
    for (const QString& to : m.to)
        requirePlainAddress(to, QStringLiteral("O endereço"));

    // A plain address holds exactly one "@", so this is the whole domain.
    const QByteArray domain = m.fromAddress.section(QLatin1Char('@'), 1).toLatin1();
    QByteArray head;
    head += "Date: " + rfc5322Date(now) + kCrlf;
    head += "Message-ID: <" + randomToken() + "@" + domain + ">" + kCrlf;
    head += "From: ";
    if (!m.fromName.trimmed().isEmpty())
        head += encodeHeaderText(m.fromName, true) + " ";
    head += "<" + m.fromAddress.toLatin1() + ">" + kCrlf;
    if (!m.to.isEmpty())
        head += "To: " + m.to.join(QStringLiteral(", ")).toLatin1() + kCrlf;
    head += "Subject: " + encodeHeaderText(m.subject) + kCrlf;
    head += QByteArray("MIME-Version: 1.0") + kCrlf;

    QList<QByteArray> texts;
    for (const MailMessage::Part& p : m.parts)
        texts << textPart(p);
    QByteArray body;
    if (texts.isEmpty())
        body = textPart({ QStringLiteral("text/plain"), QString() });
    else if (texts.size() == 1)
        body = texts.first();
    else
        body = multipart("alternative", texts);
    if (!m.attachmentPath.isEmpty())
        body = multipart("mixed", { body, attachmentPart(m.attachmentPath) });
    return head + body;
}

} // namespace net
