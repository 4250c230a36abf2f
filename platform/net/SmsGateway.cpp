/*
 * Builds the SMS gateway's request address and the provider's public page address. The base comes
 * from three sources in order: a run-time override, the value read from the environment, then the
 * build macro, each kept in a function-local static. smsRequestUrl appends the query, with every
 * value percent-encoded.
 */
#include "SmsGateway.h"

namespace net
{

namespace
{
QString& overrideBase()
{
    static QString base;
    return base;
}

QString& environmentBase()
{
    static QString base;
    return base;
}

QString& overridePageHost()
{
    static QString host;
    return host;
}

QString withoutTrailingSlash(QString s)
{
    while (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    return s;
}

QByteArray encoded(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}
} // namespace

QString smsGatewayBase()
{
    if (!overrideBase().isEmpty())
        return withoutTrailingSlash(overrideBase());
    if (!environmentBase().isEmpty())
        return withoutTrailingSlash(environmentBase());
    return withoutTrailingSlash(QStringLiteral(TAVOMERA_SMS_GATEWAY));
}

void readSmsGatewayFromEnvironment()
{
    environmentBase() = qEnvironmentVariable("TAVOMERA_SMS_GATEWAY").trimmed();
}

void setSmsGatewayBase(const QString& base)
{
    overrideBase() = base.trimmed();
}

QUrl smsPublicPageUrl()
{
    const QString host = overridePageHost().isEmpty() ? QStringLiteral(TAVOMERA_SMS_PAGE_HOST) : overridePageHost();
    // An override host is trimmed of trailing slashes too.
    return QUrl(withoutTrailingSlash(host) + QStringLiteral("/enviar_sms.html"));
}

void setSmsPublicPageHost(const QString& host)
{
    overridePageHost() = host.trimmed();
}

QString smsScheduleStamp(const QDateTime& when)
{
    // HH is the 24-hour clock, so 2 pm is written 14.
    return when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString smsNumberList(const QStringList& numbers)
{
    QString out;
    for (const QString& n : numbers)
        out += n + QLatin1Char(',');
    return out;
}

QUrl smsRequestUrl(const SmsRequest& r)
{
    // The base is copied as UTF-8 bytes without escaping, unlike the values.
    QByteArray url = smsGatewayBase().toUtf8();
    url += "/index.php?r=sms/enviarapi&session=" + encoded(r.session);
    url += "&to=" + encoded(r.to);
    url += "&from=" + encoded(r.from);
    url += "&text=" + encoded(r.text);
    if (r.scheduling.isValid())
        url += "&scheduling=" + encoded(smsScheduleStamp(r.scheduling));
    // StrictMode takes the bytes as already encoded.
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

} // namespace net
