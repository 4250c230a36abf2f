/*
 * Reads the sending account from a settings row, checks every recipient text before any message
 * goes out, and sends a composed message once per recipient row over SMTP. checkedRecipients runs
 * first and yields one address list per row. send, sendOne and sendLegacy each copy the composed
 * message per row, fill its headers, send it, call `between` with the row index and then pause.
 */
#include "NewsletterSend.h"

#include "db/Query.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <stdexcept>

namespace clinic
{

MailAccount MailAccount::fromRow(db::Query& q)
{
    MailAccount a;
    // With an inactive query or no row, the account stays empty: blank texts and port 0.
    if (!q.active() || q.isEmpty())
        return a;
    auto s = [&q](const char* name) {
        db::Field* f = q.findField(QString::fromLatin1(name));
        return f ? f->asString().trimmed() : QString();
    };
    a.email = s("EMAIL");
    a.host = s("HOST");
    a.userEmail = s("USER_EMAIL");
    // Unlike the other columns, the password is not trimmed; findField is asked first so field()
    // is never called on a missing column.
    a.password = q.findField(QStringLiteral("PASSWORD_MAIL")) ? q.field(QStringLiteral("PASSWORD_MAIL")).asString()
                                                              : QString();
    a.ssl = s("SSL");
    // toInt gives 0 for an empty or non-numeric port text.
    a.port = s("PORTA_SMTP").toInt();
    return a;
}

QList<QStringList> checkedRecipients(const QList<Recipient>& rows)
{
    QList<QStringList> out;
    QStringList bad;
    for (const Recipient& r : rows) {
        QString badItem;
        const QStringList to = net::splitAddresses(r.email, &badItem);
        // A row whose text yields no address is flagged, naming the offending item when
        // splitAddresses reports one, else the whole trimmed text.
        if (to.isEmpty())
            bad << QStringLiteral("Paciente nº %1: \"%2\"")
                       .arg(r.patient, badItem.isEmpty() ? r.email.trimmed() : badItem);
        // One entry per row, so the indexes passed to `between` match the rows given.
        out << to;
    }
    // Every bad row is reported in one error, so nothing is sent.
    if (!bad.isEmpty())
        throw std::runtime_error(
            (QStringLiteral("Atenção estes endereços de e-mail não são válidos; nada foi enviado:\n")
                + bad.join(QLatin1Char('\n')))
                .toStdString());
    return out;
}

net::SmtpClient::Settings NewsletterRun::settings(bool secure) const
{
    net::SmtpClient::Settings s;
    s.host = account.host;
    s.port = account.port;
    s.password = account.password;
    s.secure = secure;
    // Secure runs log in with EMAIL, plain runs with USER_EMAIL.
    s.login = secure ? account.email : account.userEmail;
    return s;
}

void NewsletterRun::pause() const
{
    if (pauseMs < 0)
        return;
    // The window repaints during the pause; the caller keeps the user from starting anything.
    // A server's rate limit counts on the whole pause: a timer that fires early waits the rest.
    QElapsedTimer waited;
    waited.start();
    // The remaining wait is recomputed from the elapsed time: for a 1000 ms pause whose timer
    // fires at 990 ms, the loop waits 10 ms more.
    for (qint64 left = pauseMs; left > 0; left = pauseMs - waited.nsecsElapsed() / 1000000) {
        QEventLoop loop;
        QTimer::singleShot(int(left), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        // Clicks and keys are held back while the pause runs.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
}

void NewsletterRun::send(const net::MailMessage& composed, const QList<QStringList>& recipients) const
{
    // One client serves the whole run, secure or plain by the account's SSL column.
    net::SmtpClient client(settings(account.secure()));
    for (int row = 0; row < recipients.size(); ++row) {
        // A fresh copy per row, so no header from an earlier row carries over.
        net::MailMessage m = composed;
        m.to = recipients[row];
        m.subject = subject;
        m.fromAddress = account.email;
        m.fromName = senderName;
        client.send(account.email, m.to, net::buildMessage(m));
        if (between)
            between(row);
        pause();
    }
}

void NewsletterRun::sendOne(const net::MailMessage& composed, const QStringList& to) const
{
    // A copy, so the caller's `between` stays untouched in this const method.
    NewsletterRun one = *this;
    one.between = {}; // no recipient list to follow
    one.send(composed, { to });
}

void NewsletterRun::sendLegacy(const net::MailMessage& composed, const QList<QStringList>& recipients) const
{
    for (int row = 0; row < recipients.size(); ++row) {
        net::MailMessage m = composed;
        m.to.clear(); // blind copies only: no To header
        m.subject = subject;
        m.fromAddress = account.email;
        m.fromName.clear();
        // A new plain connection for every message.
        net::SmtpClient client(settings(false));
        // The envelope still carries the row's addresses even though the To header is empty.
        client.send(account.email, recipients[row], net::buildMessage(m));
        if (between)
            between(row);
        pause();
    }
}

} // namespace clinic
