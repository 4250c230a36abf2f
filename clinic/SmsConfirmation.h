#pragma once

#include "net/SmsGateway.h"

#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>

namespace clinic
{

// What the booking confirmation reads from the live settings, the booking and its dialog.
struct BookingSms {
    QString sender; // config.REMETENTE_SMS
    QString account; // config.USER_SMS
    QString password; // config.PASS_SMS (never sent, only required)
    QTime lead; // config.ANTECEDENCIA_SMS as a duration; invalid when not set
    QString patientName; // NOME of the booking's patient
    QString contacto; // text of the dialog's "Contacto" box
    QString especialidade; // shown text of the dialog's "Especialidade" box
    QDateTime start; // DATAHORA_INICIO
    QString textTemplate; // especialidade.TEXTO_SMS
};

// Texts of the dates as the confirmation writes them (short date, long time).
QString smsDateText(const QDate& d); // dd/MM/yyyy
QString smsTimeText(const QTime& t); // hh:mm:ss

// The number rule of every sender: blanks removed; fewer than 9 characters is invalid (nullopt);
// exactly 9 gets the country prefix in front; longer numbers stay as they are.
std::optional<QString> smsNumber(const QString& contacto, const QString& countryPrefix);
// The booking confirmation's numbers get "+351".
std::optional<QString> smsConfirmationNumber(const QString& contacto);
// "&" -> "e", then "#" -> blank (the gateway would cut the text at either).
QString smsCampaignText(const QString& text);
// The moment a scheduled message is delivered: the date (today when null) at the time (the
// current time when null or 00:00:00), to the second.
QDateTime smsScheduleMoment(const QDate& date, const QTime& time, const QDateTime& now);
// The specialty's text with "&" -> "e", "#" -> blank, then "[data]", "[hora]" and
// "[especialidade]" filled in, in that order and case-sensitive.
QString smsConfirmationText(const QString& textTemplate, const QDateTime& start, const QString& especialidade);
// The booking's start minus the lead time (the day before when the start is earlier in the day
// than the lead time).
QDateTime smsDeliveryMoment(const QDateTime& start, const QTime& lead);

// The confirmation's questions and checks, in order: the three settings questions, the summary,
// the number. A refusal or a No throws the silent abort. Returns the gateway request to send once
// the booking has been written, or nullopt when the specialty has no text (nothing to send).
std::optional<net::SmsRequest> prepareBookingConfirmation(const BookingSms& in);

} // namespace clinic
