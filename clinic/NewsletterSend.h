#pragma once

#include "net/MailMessage.h"
#include "net/SmtpClient.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace db
{
class Query;
}

namespace clinic
{

// The sending account: a row of email_utilizador.
struct MailAccount {
    QString email, host, userEmail, password, ssl;
    int port = 0;
    bool secure() const { return ssl.trimmed() == QLatin1String("1"); }
    static MailAccount fromRow(db::Query& accounts); // an empty account when the query has no row
};

// One recipient row of the newsletter's list: the patient and the text of its EMAIL column.
struct Recipient {
    QString patient;
    QString email;
};

// Checks every recipient text before anything is sent: the addresses of each row, or an error
// naming the rows whose text is not a list of plain addresses.
QList<QStringList> checkedRecipients(const QList<Recipient>& rows);

// A send run. The plain run connects anew (and logs in with USER_EMAIL when set) for every
// message; the secure run logs in with EMAIL over one STARTTLS connection. After each message
// `between` runs (the window follows the row and processes its events), then the pause.
// Throws net::SmtpError or std::runtime_error at the first failure: the messages before it have
// gone out.
struct NewsletterRun {
    MailAccount account;
    QString senderName;
    QString subject;
    int pauseMs = -1; // none when negative
    std::function<void(int row)> between;

    void send(const net::MailMessage& composed, const QList<QStringList>& recipients) const;
    // The test send: one message, with the run's settings for the account's kind.
    void sendOne(const net::MailMessage& composed, const QStringList& to) const;
    // The hidden legacy send: a blind copy to each row, no sender name, plain connections.
    void sendLegacy(const net::MailMessage& composed, const QList<QStringList>& recipients) const;
    // The pause after a message: never shorter than pauseMs.
    void pause() const;

private:
    net::SmtpClient::Settings settings(bool secure) const;
};

} // namespace clinic
