#include "net/SmtpClient.h"

#include "net/MailMessage.h"
#include "net/NetFailure.h"

#include <QByteArrayList>

#include <curl/curl.h>
#include <mutex>

namespace net
{

namespace
{

QString& caFile()
{
    static QString path;
    return path;
}

struct Upload {
    const QByteArray* data;
    qsizetype offset = 0;
};

size_t readData(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qsizetype n = qMin<qsizetype>(qsizetype(size * count), up->data->size() - up->offset);
    memcpy(buffer, up->data->constData() + up->offset, size_t(n));
    up->offset += n;
    return size_t(n);
}

// What the server refused, read from the exchange as it goes: its last refusal (a 4xx or 5xx
// reply) whole, and the verb of the command it answered. Only the verb is kept of a command, so no
// login or password (AUTH's arguments, or the lines that follow it) is ever held.
struct Trace {
    QByteArray partial; // an incoming line not yet ended
    QStringList lines; // the reply being read
    bool replyEnded = true;
    QString refusal;
    QString verb;

    void incoming(const QByteArray& bytes)
    {
        partial += bytes;
        for (qsizetype nl = partial.indexOf('\n'); nl >= 0; nl = partial.indexOf('\n')) {
            QString line = QString::fromUtf8(partial.left(nl)).trimmed();
            partial.remove(0, nl + 1);
            for (QChar& ch : line)
                if (ch.unicode() < 0x20)
                    ch = QLatin1Char(' ');
            if (line.isEmpty())
                continue;
            if (replyEnded)
                lines.clear();
            lines << line;
            // "550-..." lines go before the reply's last line, "550 ...".
            replyEnded = line.size() < 4 || line[3] != QLatin1Char('-');
            if (replyEnded && (line.startsWith(QLatin1Char('4')) || line.startsWith(QLatin1Char('5'))))
                refusal = lines.join(QLatin1Char('\n'));
        }
    }

    void outgoing(const QByteArray& bytes)
    {
        // The QUIT that ends a failed exchange leaves the refusal before it standing.
        static const QByteArrayList verbs
            = { "EHLO", "HELO", "STARTTLS", "AUTH", "MAIL", "RCPT", "DATA", "RSET", "NOOP" };
        qsizetype end = 0;
        while (end < bytes.size() && bytes[end] != ' ' && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
        const QByteArray word = bytes.left(end).toUpper();
        if (!verbs.contains(word))
            return;
        verb = QString::fromLatin1(word);
        refusal.clear(); // a refusal the library got past (EHLO, then HELO) is not the failure
    }
};

int traced(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* trace = static_cast<Trace*>(user);
    if (type == CURLINFO_HEADER_IN)
        trace->incoming(QByteArray(data, qsizetype(size)));
    else if (type == CURLINFO_HEADER_OUT)
        trace->outgoing(QByteArray::fromRawData(data, qsizetype(size)));
    return 0;
}

} // namespace

struct SmtpClient::Impl {
    Settings s;
    CURL* curl = nullptr;
    Trace trace; // lives with the handle: the kept connection's QUIT is traced at the end too
};

void SmtpClient::setCaFile(const QString& path)
{
    caFile() = path;
}

SmtpClient::SmtpClient(const Settings& settings)
    : d(std::make_unique<Impl>())
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    d->s = settings;
}

SmtpClient::~SmtpClient()
{
    if (d->curl)
        curl_easy_cleanup(d->curl); // ends the kept connection with QUIT
}

void SmtpClient::send(const QString& envelopeFrom, const QStringList& recipients, const QByteArray& data)
{
    // The envelope's addresses become SMTP commands: a line end in one would start a command of
    // its own.
    requirePlainAddress(envelopeFrom, QStringLiteral("O endereço de envio"));
    for (const QString& r : recipients)
        requirePlainAddress(r, QStringLiteral("O endereço"));
    const Settings& s = d->s;
    // A plain session connects anew for every message; a secure one keeps its handle, and so its
    // connection, for the next message.
    if (d->curl && !s.secure) {
        curl_easy_cleanup(d->curl);
        d->curl = nullptr;
    }
    if (!d->curl)
        d->curl = curl_easy_init();
    // The address is built from its parts, so a host setting cannot carry a login into it; the
    // login and password go only through their own options and so appear in no text.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> url(curl_url(), curl_url_cleanup);
    if (!d->curl || !url || curl_url_set(url.get(), CURLUPART_SCHEME, "smtp", 0) != CURLUE_OK)
        throw SmtpError("Falha no envio do e-mail: sem memória para a ligação.");
    CURL* c = d->curl;
    if (curl_url_set(url.get(), CURLUPART_HOST, s.host.toUtf8().constData(), 0) != CURLUE_OK)
        throw SmtpError("O endereço do servidor de correio não é válido.");
    if (curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(s.port).constData(), 0) != CURLUE_OK)
        throw SmtpError(smtpFailure(CURLE_COULDNT_CONNECT, 0, s.host, s.port, {}, {}, {}).text().toStdString());
    const QByteArray from = "<" + envelopeFrom.toUtf8() + ">";
    const QByteArray login = s.login.toUtf8();
    const QByteArray password = s.password.toUtf8();
    const QByteArray ca = caFile().toUtf8();
    curl_slist* rcpt = nullptr;
    for (const QString& r : recipients)
        rcpt = curl_slist_append(rcpt, ("<" + r.toUtf8() + ">").constData());
    Upload up { &data };
    char errbuf[CURL_ERROR_SIZE] = { 0 };

    curl_easy_setopt(c, CURLOPT_CURLU, url.get());
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_READFUNCTION, readData);
    curl_easy_setopt(c, CURLOPT_READDATA, &up);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(data.size()));
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, long(s.connectTimeoutMs));
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, long(s.transferTimeoutMs));
    d->trace = {};
    curl_easy_setopt(c, CURLOPT_DEBUGFUNCTION, traced);
    curl_easy_setopt(c, CURLOPT_DEBUGDATA, &d->trace);
    curl_easy_setopt(c, CURLOPT_VERBOSE, 1L); // the trace sees the exchange only when verbose
    if (!s.login.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    if (s.secure) {
        curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
        curl_easy_setopt(c, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!ca.isEmpty())
            curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    }

    const CURLcode rc = curl_easy_perform(c);
    long osErrno = 0;
    curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &osErrno);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(c, CURLOPT_CURLU, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(rcpt);
    if (rc == CURLE_OK)
        return;

    QString library = QString::fromUtf8(errbuf).trimmed();
    if (library.isEmpty())
        library = QString::fromUtf8(curl_easy_strerror(rc));
    const NetFailure failure = smtpFailure(rc, int(osErrno), s.host, s.port, d->trace.verb, d->trace.refusal, library);
    // A failed connection is not kept for the next message.
    curl_easy_cleanup(c);
    d->curl = nullptr;
    throw SmtpError(failure.text().toStdString());
}

} // namespace net
