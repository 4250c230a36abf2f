#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace net
{

// The one request format of the SMS gateway, shared by the booking confirmation, the single SMS
// and the campaigns.

// Base address (scheme and host, no trailing slash): an override if set, else the one read from
// the environment at start-up, else the build option TAVOMERA_SMS_GATEWAY.
QString smsGatewayBase();
// Reads the environment variable TAVOMERA_SMS_GATEWAY, so a clinic names its gateway without
// rebuilding; unset or blank, the build option stands. The main window reads it when created.
void readSmsGatewayFromEnvironment();
// Replaces the base address for this run (tests point it at their local server); empty restores
// the address from the environment or the build.
void setSmsGatewayBase(const QString& base);

// The gateway provider's public page for sending an SMS by hand: the build option
// TAVOMERA_SMS_PAGE_HOST (scheme and host) + "/enviar_sms.html", unless an override is set.
QUrl smsPublicPageUrl();
void setSmsPublicPageHost(const QString& host);

// "yyyyMMddhhmmss": the local moment the gateway is to deliver.
QString smsScheduleStamp(const QDateTime& when);
// Every number followed by a comma, the last one too.
QString smsNumberList(const QStringList& numbers);

struct SmsRequest {
    QString session; // config.USER_SMS
    QString to; // a number list as smsNumberList gives it
    QString from; // config.REMETENTE_SMS
    QString text;
    QDateTime scheduling; // invalid: deliver at once, no scheduling key
};

// base + "/index.php?r=sms/enviarapi&session=" + session + "&to=" + to + "&from=" + from +
// "&text=" + text [+ "&scheduling=" + stamp]. Each value is percent-encoded as UTF-8, so the
// gateway decodes exactly the text given here: a "+" stays a plus, blanks and accents arrive whole.
QUrl smsRequestUrl(const SmsRequest& request);

} // namespace net
