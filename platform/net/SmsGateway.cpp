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

QByteArray encoded(const QString& value)
{
    return QUrl::toPercentEncoding(value);
}
} // namespace

QString smsGatewayBase()
{
    QString base = overrideBase().isEmpty() ? QStringLiteral(TAVOMERA_SMS_GATEWAY) : overrideBase();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

void setSmsGatewayBase(const QString& base)
{
    overrideBase() = base.trimmed();
}

QString smsScheduleStamp(const QDateTime& when)
{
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
    QByteArray url = smsGatewayBase().toUtf8();
    url += "/index.php?r=sms/enviarapi&session=" + encoded(r.session);
    url += "&to=" + encoded(r.to);
    url += "&from=" + encoded(r.from);
    url += "&text=" + encoded(r.text);
    if (r.scheduling.isValid())
        url += "&scheduling=" + encoded(smsScheduleStamp(r.scheduling));
    return QUrl::fromEncoded(url, QUrl::StrictMode);
}

} // namespace net
