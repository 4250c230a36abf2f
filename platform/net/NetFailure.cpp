#include "net/NetFailure.h"

#include <QNetworkReply>
#include <QRegularExpression>
#include <QUrl>
#include <cerrno>
#include <curl/curl.h>
#include <iterator>

namespace net
{

namespace
{

QString serverName(Service s)
{
    return s == Service::Sms ? QStringLiteral("servidor de SMS") : QStringLiteral("servidor de correio");
}

QString place(const QString& host, int port)
{
    return QStringLiteral("%1, porta %2").arg(host).arg(port);
}

NetFailure failure(NetFailure::Kind kind, const QString& sentence)
{
    NetFailure f;
    f.kind = kind;
    f.sentence = sentence;
    return f;
}

// The sentences every protocol shares.
NetFailure notFound(Service s, const QString& host)
{
    return failure(NetFailure::Kind::NotFound,
        QStringLiteral("O endereço do %1 não foi encontrado (%2).").arg(serverName(s), host));
}

NetFailure refused(Service s, const QString& host, int port)
{
    return failure(NetFailure::Kind::Refused,
        QStringLiteral("O %1 recusou a ligação (%2).").arg(serverName(s), place(host, port)));
}

NetFailure noAnswer(Service s, const QString& host, int port)
{
    return failure(NetFailure::Kind::NoAnswer,
        QStringLiteral("O %1 não respondeu a tempo (%2).").arg(serverName(s), place(host, port)));
}

NetFailure notSecure(Service s)
{
    return failure(NetFailure::Kind::Secure,
        QStringLiteral("Não foi possível estabelecer uma ligação segura com o %1.").arg(serverName(s)));
}

NetFailure otherFailure(Service s)
{
    return failure(NetFailure::Kind::Other, QStringLiteral("A comunicação com o %1 falhou.").arg(serverName(s)));
}

// A library's text without any address in it: the SMS request's address carries the account,
// the numbers and the message.
QString withoutAddresses(QString text, const QUrl& url)
{
    for (const QString& form : { url.toString(), url.toDisplayString(), QString::fromLatin1(url.toEncoded()) })
        if (!form.isEmpty())
            text.replace(form, url.host());
    static const QRegularExpression address(QStringLiteral("\\S*://\\S*"));
    text.replace(address, url.host());
    return text.trimmed();
}

bool isWordChar(QChar c)
{
    return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || (c.unicode() >= 9 && c.unicode() <= 13);
}

// The elements whose text a browser never shows, and where the next closing tag of each lies.
// The scan only moves forward, so each name's closing tags are looked for once over the text.
class HiddenElements
{
public:
    explicit HiddenElements(QStringView text)
        : text_(text)
    {
    }

    // The element that opens at `at` ("<head", "<script" or "<style", in any case, then no letter,
    // digit or "_"): its index, or -1.
    int openingAt(qsizetype at) const
    {
        for (int i = 0; i < int(std::size(names)); ++i) {
            const QLatin1String name(names[i]);
            const qsizetype end = at + 1 + name.size();
            if (end <= text_.size() && text_.mid(at + 1, name.size()).compare(name, Qt::CaseInsensitive) == 0
                && (end == text_.size() || !isWordChar(text_[end])))
                return i;
        }
        return -1;
    }

    // Where the first "</name>" (blanks allowed before the ">") at or after `from` ends; -1 when
    // none does. `from` never goes back from one call to the next.
    qsizetype closingEnd(int element, qsizetype from)
    {
        Closing& c = closing_[element];
        if (c.searched && (c.start < 0 || c.start >= from))
            return c.start < 0 ? -1 : c.end;
        const QString tag = QStringLiteral("</") + QLatin1String(names[element]);
        c = { true, -1, -1 };
        for (qsizetype at = text_.indexOf(tag, from, Qt::CaseInsensitive); at >= 0;
             at = text_.indexOf(tag, at + 1, Qt::CaseInsensitive)) {
            qsizetype end = at + tag.size();
            while (end < text_.size() && isBlank(text_[end]))
                ++end;
            if (end < text_.size() && text_[end] == QLatin1Char('>')) {
                c = { true, at, end + 1 };
                break;
            }
        }
        return c.end;
    }

    static constexpr const char* names[] = { "head", "script", "style" };
    static constexpr int head = 0;

private:
    struct Closing {
        bool searched = false;
        qsizetype start = -1; // -1: none after where it was looked for
        qsizetype end = -1;
    };
    QStringView text_;
    Closing closing_[std::size(names)];
};

// The text with every <head>, <script> and <style> element, up to its first closing tag, made one
// blank. A <script> or <style> that never closes hides the rest, as in a browser (a page cut short
// often ends inside one); a <head> that never closes loses only its own tag.
QString withoutHiddenElements(const QString& text)
{
    HiddenElements hidden(text);
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        const int element = hidden.openingAt(at);
        if (element < 0)
            continue;
        const qsizetype end = hidden.closingEnd(element, at + 1 + qsizetype(qstrlen(HiddenElements::names[element])));
        if (end < 0 && element == HiddenElements::head)
            continue;
        out += QStringView(text).mid(copied, at - copied);
        out += QLatin1Char(' ');
        if (end < 0) {
            copied = text.size();
            break;
        }
        copied = end;
        at = end - 1;
    }
    out += QStringView(text).mid(copied);
    return out;
}

// The text with every tag ("<" up to the next ">") made one blank; a "<" with no ">" after it is
// text.
QString withoutTags(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype copied = 0;
    for (qsizetype at = text.indexOf(QLatin1Char('<')); at >= 0; at = text.indexOf(QLatin1Char('<'), copied)) {
        const qsizetype close = text.indexOf(QLatin1Char('>'), at + 1);
        if (close < 0)
            break;
        out += QStringView(text).mid(copied, at - copied);
        out += QLatin1Char(' ');
        copied = close + 1;
    }
    out += QStringView(text).mid(copied);
    return out;
}

// What a web server's body says, as one line of plain text. Every step goes once over the text,
// so a large page costs in proportion to its size.
QString bodyText(const QByteArray& body)
{
    QString t = withoutTags(withoutHiddenElements(QString::fromUtf8(body)));
    for (const auto& [entity, ch] : { std::pair { "&nbsp;", " " }, { "&lt;", "<" }, { "&gt;", ">" }, { "&quot;", "\"" },
             { "&#39;", "'" }, { "&amp;", "&" } })
        t.replace(QLatin1String(entity), QLatin1String(ch));
    t = t.simplified();
    constexpr int longest = 300;
    if (t.size() > longest)
        t = t.left(longest) + QStringLiteral("…");
    return t;
}

int replyCode(const QString& reply)
{
    // The code of a reply's last line ("550-..." lines go before "550 ...").
    const QString last = reply.section(QLatin1Char('\n'), -1);
    bool ok = false;
    const int code = last.left(3).toInt(&ok);
    return ok ? code : 0;
}

// What the mail server refused, by the command it answered.
NetFailure smtpRejection(const QString& verb, int code)
{
    const QString server = serverName(Service::Mail);
    auto refusedWhat = [&](const QString& what) {
        return failure(NetFailure::Kind::Rejected, QStringLiteral("O %1 recusou %2.").arg(server, what));
    };
    if (code == 530)
        return failure(NetFailure::Kind::Rejected,
            QStringLiteral("O %1 exige o utilizador e a password da conta de e-mail.").arg(server));
    if (verb == QLatin1String("AUTH"))
        return refusedWhat(QStringLiteral("o utilizador ou a password da conta de e-mail"));
    if (verb == QLatin1String("MAIL"))
        return refusedWhat(QStringLiteral("o remetente"));
    if (verb == QLatin1String("RCPT"))
        return refusedWhat(QStringLiteral("o destinatário"));
    if (verb == QLatin1String("DATA"))
        return refusedWhat(QStringLiteral("a mensagem"));
    if (verb == QLatin1String("STARTTLS"))
        return failure(
            NetFailure::Kind::Secure, QStringLiteral("O %1 recusou a ligação segura (STARTTLS).").arg(server));
    if (verb.isEmpty() || verb == QLatin1String("EHLO") || verb == QLatin1String("HELO"))
        return refusedWhat(QStringLiteral("a ligação"));
    return refusedWhat(QStringLiteral("o pedido"));
}

} // namespace

QString NetFailure::text() const
{
    if (!failed())
        return {};
    QString t = sentence;
    if (!reply.isEmpty())
        t += QStringLiteral("\nResposta do servidor: ") + reply;
    if (!detail.isEmpty())
        t += QStringLiteral("\nDetalhe técnico: ") + detail;
    return t;
}

NetFailure httpFailure(Service service, const QUrl& url, int networkError, int status, const QString& reasonPhrase,
    const QByteArray& body, const QString& libraryText)
{
    const QString host = url.host();
    const int port = url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
    NetFailure f;
    switch (QNetworkReply::NetworkError(networkError)) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::HostNotFoundError:
        return notFound(service, host);
    case QNetworkReply::ConnectionRefusedError:
        return refused(service, host, port);
    // The transfer timeout aborts the reply; a sender that drops its requests never reads them.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return noAnswer(service, host, port);
    case QNetworkReply::SslHandshakeFailedError:
        f = notSecure(service);
        f.detail = withoutAddresses(libraryText, url);
        return f;
    case QNetworkReply::RemoteHostClosedError:
        return failure(NetFailure::Kind::Other,
            QStringLiteral("O %1 fechou a ligação sem responder (%2).").arg(serverName(service), place(host, port)));
    default:
        // An error status still comes with its status code and its body: they say more.
        if (status != 0)
            break;
        f = otherFailure(service);
        f.detail = withoutAddresses(libraryText, url);
        return f;
    }
    if (status >= 200 && status <= 299)
        return f;
    f = failure(NetFailure::Kind::Rejected,
        QStringLiteral("O %1 recusou o pedido (resposta HTTP %2).").arg(serverName(service)).arg(status));
    f.reply = bodyText(body);
    if (f.reply.isEmpty())
        f.reply = reasonPhrase.simplified();
    return f;
}

NetFailure smtpFailure(int curlCode, int osErrno, const QString& host, int port, const QString& lastVerb,
    const QString& serverRefusal, const QString& libraryText)
{
    const Service mail = Service::Mail;
    const int code = replyCode(serverRefusal);
    const bool answeredNo = code >= 400 && code <= 599;
    NetFailure f;
    switch (CURLcode(curlCode)) {
    case CURLE_OK:
        return f;
    case CURLE_COULDNT_RESOLVE_HOST:
        return notFound(mail, host);
    case CURLE_COULDNT_CONNECT:
        if (osErrno == ECONNREFUSED)
            return refused(mail, host, port);
        f = failure(NetFailure::Kind::Other,
            QStringLiteral("Não foi possível ligar ao %1 (%2).").arg(serverName(mail), place(host, port)));
        break;
    case CURLE_OPERATION_TIMEDOUT:
        return noAnswer(mail, host, port);
    case CURLE_USE_SSL_FAILED:
        f = answeredNo ? smtpRejection(QStringLiteral("STARTTLS"), code)
                       : failure(NetFailure::Kind::Secure,
                           QStringLiteral("O %1 não oferece ligação segura (STARTTLS).").arg(serverName(mail)));
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
        f = failure(NetFailure::Kind::Secure,
            QStringLiteral("O certificado do %1 não pôde ser verificado.").arg(serverName(mail)));
        break;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
        f = notSecure(mail);
        break;
    default:
        if (answeredNo || curlCode == CURLE_LOGIN_DENIED)
            f = smtpRejection(lastVerb, code);
        else if (curlCode == CURLE_SEND_ERROR || curlCode == CURLE_RECV_ERROR || curlCode == CURLE_GOT_NOTHING)
            f = failure(
                NetFailure::Kind::Other, QStringLiteral("A ligação ao %1 foi interrompida.").arg(serverName(mail)));
        else
            f = otherFailure(mail);
        break;
    }
    if (answeredNo)
        f.reply = serverRefusal;
    else if (f.kind == NetFailure::Kind::Secure || f.kind == NetFailure::Kind::Other)
        f.detail = withoutAddresses(libraryText, QUrl());
    return f;
}

} // namespace net
