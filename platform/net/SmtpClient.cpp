#include "net/SmtpClient.h"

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

QString reason(CURLcode code, const QString& host, int port)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return QStringLiteral("Não foi possível ligar ao servidor de correio %1, porta %2.").arg(host).arg(port);
    case CURLE_OPERATION_TIMEDOUT:
        return QStringLiteral("O servidor de correio não respondeu a tempo.");
    case CURLE_LOGIN_DENIED:
        return QStringLiteral("O servidor de correio recusou o utilizador ou a password da conta de e-mail.");
    case CURLE_USE_SSL_FAILED:
        return QStringLiteral("O servidor de correio não oferece ligação segura (STARTTLS).");
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CONNECT_ERROR:
        return QStringLiteral("Não foi possível estabelecer uma ligação segura verificada com o servidor de correio.");
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_UPLOAD_FAILED:
        return QStringLiteral("O servidor de correio recusou a mensagem.");
    default:
        return QStringLiteral("Falha no envio do e-mail.");
    }
}

} // namespace

struct SmtpClient::Impl {
    Settings s;
    CURL* curl = nullptr;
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
        throw SmtpError(reason(CURLE_COULDNT_CONNECT, s.host, s.port).toStdString());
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
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, nullptr);
    curl_easy_setopt(c, CURLOPT_CURLU, nullptr);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, nullptr);
    curl_slist_free_all(rcpt);
    if (rc == CURLE_OK)
        return;

    // A failed connection is not kept for the next message.
    curl_easy_cleanup(c);
    d->curl = nullptr;
    QString detail = QString::fromUtf8(errbuf).trimmed();
    if (detail.isEmpty())
        detail = QString::fromUtf8(curl_easy_strerror(rc));
    QString text = reason(rc, s.host, s.port);
    if (response > 0)
        detail += QStringLiteral(" (resposta %1)").arg(response);
    throw SmtpError((text + QStringLiteral("\n\n") + detail).toStdString());
}

} // namespace net
