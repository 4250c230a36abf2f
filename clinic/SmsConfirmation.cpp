#include "SmsConfirmation.h"

#include "BookingLinks.h"
#include "db/Errors.h"
#include "ui/Dialogs.h"

namespace clinic
{

QString smsDateText(const QDate& d)
{
    return d.toString(QStringLiteral("dd/MM/yyyy"));
}
QString smsTimeText(const QTime& t)
{
    return t.toString(QStringLiteral("HH:mm:ss"));
}

std::optional<QString> smsNumber(const QString& contacto, const QString& countryPrefix)
{
    QString n;
    for (const QChar c : contacto)
        if (!c.isSpace())
            n += c;
    if (n.size() < 9)
        return std::nullopt;
    if (n.size() == 9)
        n.prepend(countryPrefix);
    return n;
}

std::optional<QString> smsConfirmationNumber(const QString& contacto)
{
    return smsNumber(contacto, QStringLiteral("+351"));
}

QString smsCampaignText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1Char('&'), QLatin1Char('e'));
    t.replace(QLatin1Char('#'), QLatin1Char(' '));
    return t;
}

QDateTime smsScheduleMoment(const QDate& date, const QTime& time, const QDateTime& now)
{
    const QDate d = date.isValid() ? date : now.date();
    const QTime t = time.isValid() && time != QTime(0, 0) ? time : now.time();
    return QDateTime(d, QTime(t.hour(), t.minute(), t.second()));
}

QString smsConfirmationText(const QString& textTemplate, const QDateTime& start, const QString& especialidade)
{
    QString t = smsCampaignText(textTemplate);
    t.replace(QStringLiteral("[data]"), smsDateText(start.date()));
    t.replace(QStringLiteral("[hora]"), smsTimeText(start.time()));
    t.replace(QStringLiteral("[especialidade]"), especialidade);
    return t;
}

QDateTime smsDeliveryMoment(const QDateTime& start, const QTime& lead)
{
    // Wall-clock arithmetic (a night of a clock change does not shift it): the lead is a time of
    // day read as a duration, always under a day, so at most one day back.
    int secs = QTime(0, 0).secsTo(start.time()) - QTime(0, 0).secsTo(lead);
    QDate date = start.date();
    if (secs < 0) {
        secs += 24 * 3600;
        date = date.addDays(-1);
    }
    return QDateTime(date, QTime(0, 0).addSecs(secs));
}

std::optional<net::SmsRequest> prepareBookingConfirmation(const BookingSms& in)
{
    // 1. The account must be complete; Yes opens the settings, and either way the user saves again.
    QString missing;
    if (in.sender.isEmpty())
        missing = QStringLiteral(
            "Atenção o Remetente não foi definido nas configurações do software, deseja definir agora?");
    else if (in.account.isEmpty())
        missing
            = QStringLiteral("Atenção o User não foi definido nas configurações do software, deseja definir agora?");
    else if (in.password.isEmpty())
        missing = QStringLiteral(
            "Atenção a Password não foi definida nas configurações do software, deseja definir agora?");
    if (!missing.isEmpty()) {
        if (ui::Dialogs::askYesNo(ui::BoxKind::Warning, missing) && BookingLinks::openGeneralSettings)
            BookingLinks::openGeneralSettings();
        throw Abort();
    }

    // 2. Summary.
    const QString summary = QStringLiteral("Confirmação de Dados da Consulta:") + QLatin1Char('\n')
        + QStringLiteral("Cliente: ") + in.patientName + QStringLiteral(" | Contacto: ") + in.contacto
        + QLatin1Char('\n') + QStringLiteral("Especialidade: ") + in.especialidade + QStringLiteral(" | Data: ")
        + smsDateText(in.start.date()) + QLatin1Char(' ') + smsTimeText(in.start.time());
    if (!ui::Dialogs::askYesNo(ui::BoxKind::Confirmation, summary))
        throw Abort();

    // 3. Delivery moment. Without a lead time the message goes at once: a reminder timed at the
    // very start of the booking would reach the patient too late to be of use.
    QDateTime when;
    if (in.lead.isValid())
        when = smsDeliveryMoment(in.start, in.lead);

    // 4. Number.
    const std::optional<QString> number = smsConfirmationNumber(in.contacto);
    if (!number) {
        ui::Dialogs::warning(QStringLiteral("Nº de destino inválido!!"));
        throw Abort();
    }

    // 5. Text; 6. nothing to send without one.
    const QString text = smsConfirmationText(in.textTemplate, in.start, in.especialidade);
    if (text.isEmpty())
        return std::nullopt;
    net::SmsRequest r;
    r.session = in.account;
    r.to = net::smsNumberList({ *number });
    r.from = in.sender;
    r.text = text;
    r.scheduling = when;
    return r;
}

} // namespace clinic
