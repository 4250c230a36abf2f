// Newsletter send runs against a real local SMTP server.

#include "NewsletterSend.h"
#include "ProgramMain.h"
#include "SmtpServer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace clinic;
using testing::SmtpServer;

namespace
{

// One HTML part with an accented letter and the euro sign, so the sent message must carry
// characters outside ASCII.
net::MailMessage composed()
{
    net::MailMessage m;
    m.parts << net::MailMessage::Part { QStringLiteral("text/html"), QStringLiteral("<p>Olá €</p>") };
    return m;
}

// An account aimed at the local server's address and port, with a sender name and subject that
// carry accents. Each test adds login, TLS or pause settings as it needs.
NewsletterRun runOn(const SmtpServer& server)
{
    NewsletterRun run;
    run.account.email = QStringLiteral("clinica@example.pt");
    run.account.host = QStringLiteral("127.0.0.1");
    run.account.port = server.port();
    run.senderName = QStringLiteral("Dra. Inês");
    run.subject = QStringLiteral("Novidades de Março");
    return run;
}

// Runs f and returns the text of a std::exception it throws, or an empty string when f returns
// normally. A test can then compare the error text directly. Other thrown types are not caught
// here.
QString failure(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

} // namespace

class TestNewsletterSend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recipientsAreCheckedBeforeAnything()
    {
        // Each row is a patient number and an address text. Commas split the addresses, spaces are
        // trimmed, and a trailing semicolon leaves no empty entry.
        const QList<QStringList> ok = checkedRecipients({ { "1", "ana@x.pt" }, { "2", " rui@x.pt, eva@y.pt ;" } });
        QCOMPARE(ok, (QList<QStringList> { { "ana@x.pt" }, { "rui@x.pt", "eva@y.pt" } }));
        // A row is refused when an address is in the name-and-angle form or when the row holds
        // only spaces. The error names every refused row by patient number (here 7 and 9) and
        // quotes the refused text.
        const QString error = failure([] {
            checkedRecipients({ { "1", "ana@x.pt" }, { "7", "ana@x.pt, Rui <rui@x.pt>" }, { "9", "   " } });
        });
        QVERIFY(error.contains(QStringLiteral("Paciente nº 7: \"Rui <rui@x.pt>\"")));
        QVERIFY(error.contains(QStringLiteral("Paciente nº 9")));
    }

    // A refused third recipient stops the run there: the two before it have their message.
    void plainRunStopsAtTheFailure()
    {
        SmtpServer server({ {}, {}, QStringLiteral("user"), QStringLiteral("pw"), { QStringLiteral("c@x.pt") } });
        QVERIFY(server.started());
        NewsletterRun run = runOn(server);
        run.account.userEmail = QStringLiteral("user");
        run.account.password = QStringLiteral("pw");
        // No pause between messages, so the run spends no time waiting.
        run.pauseMs = 0;
        QList<int> followed;
        // Records the row index after each message sent. It gets only 0 and 1, so it is not called
        // for the failing row or for the row after it.
        run.between = [&](int row) { followed << row; };
        const QString error = failure([&] {
            run.send(composed(), { { "a@x.pt" }, { "b@x.pt", "b2@x.pt" }, { "c@x.pt" }, { "d@x.pt" } });
        });
        QVERIFY2(error.startsWith(QStringLiteral("O servidor de correio recusou o destinatário.")), qPrintable(error));
        QCOMPARE(followed, (QList<int> { 0, 1 }));
        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 2);
        // A row with two addresses is sent as one message with two envelope recipients. Both
        // appear in the To header, joined by ", ".
        QCOMPARE(msgs[1]["rcpt"].toArray().size(), 2);
        QCOMPARE(msgs[1]["headers"].toObject()["To"].toString(), QStringLiteral("b@x.pt, b2@x.pt"));
        QCOMPARE(
            msgs[0]["headers"].toObject()["From"].toString(), QStringLiteral("\"Dra. Inês\" <clinica@example.pt>"));
        QCOMPARE(msgs[0]["headers"].toObject()["Subject"].toString(), QStringLiteral("Novidades de Março"));
        QCOMPARE(msgs[0]["login"].toString(), QStringLiteral("user"));
        // Different client ports show that the plain run connects afresh for each message.
        QVERIFY(msgs[0]["peer_port"].toInt() != msgs[1]["peer_port"].toInt());
    }

    // A server's rate limit counts on the whole pause between messages, however timers round.
    void pauseIsWhole()
    {
        // Five pauses in a row, each measured in nanoseconds. No timer rounding may let a pause
        // end before pauseMs whole milliseconds have passed.
        NewsletterRun run;
        run.pauseMs = 1000;
        for (int i = 0; i < 5; ++i) {
            QElapsedTimer t;
            t.start();
            run.pause();
            QVERIFY2(t.nsecsElapsed() >= qint64(run.pauseMs) * 1000000,
                qPrintable(QStringLiteral("pause %1: %2 ms").arg(i).arg(t.nsecsElapsed() / 1e6)));
        }
    }

    // The secure run logs in with the account's address over one verified STARTTLS connection.
    void secureRunOneConnection()
    {
        QTemporaryDir dir;
        // Writes cert.pem and key.pem into the folder, and the client is then told to take that
        // certificate as its authority.
        QVERIFY(SmtpServer::makeCertificate(dir.path()));
        net::SmtpClient::setCaFile(dir.filePath(QStringLiteral("cert.pem")));
        SmtpServer server({ dir.filePath(QStringLiteral("cert.pem")), dir.filePath(QStringLiteral("key.pem")),
            QStringLiteral("clinica@example.pt"), QStringLiteral("pw"), {} });
        QVERIFY(server.started());
        NewsletterRun run = runOn(server);
        run.account.ssl = QStringLiteral("1");
        // A different value, so the login the server records shows that the secure run uses
        // account.email rather than userEmail.
        run.account.userEmail = QStringLiteral("not-this-one");
        run.account.password = QStringLiteral("pw");
        // The host is given by name instead of the address set by runOn.
        run.account.host = QStringLiteral("localhost");
        QCOMPARE(failure([&] { run.send(composed(), { { "a@x.pt" }, { "b@x.pt" }, { "c@x.pt" } }); }), QString());
        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 3);
        for (const auto& m : msgs) {
            QVERIFY(m["tls"].toBool());
            QCOMPARE(m["login"].toString(), QStringLiteral("clinica@example.pt"));
            // Every message arrives from the same client port with TLS on, so all three went over
            // one connection.
            QCOMPARE(m["peer_port"].toInt(), msgs[0]["peer_port"].toInt());
        }
        // Clears the authority file so later tests do not inherit it.
        net::SmtpClient::setCaFile(QString());
    }

    void legacySendIsBlindCopy()
    {
        SmtpServer server;
        QVERIFY(server.started());
        NewsletterRun run = runOn(server);
        QCOMPARE(failure([&] { run.sendLegacy(composed(), { { "a@x.pt" }, { "b@x.pt" } }); }), QString());
        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 2);
        QCOMPARE(msgs[1]["rcpt"].toArray()[0].toString(), QStringLiteral("b@x.pt"));
        // Recipients appear only in the envelope: the headers have no To at all. From is the bare
        // account address, without the sender name.
        QVERIFY(!msgs[1]["headers"].toObject().contains("To"));
        QCOMPARE(msgs[1]["headers"].toObject()["From"].toString(), QStringLiteral("clinica@example.pt"));
    }
};

TAVOMERA_TEST_MAIN(TestNewsletterSend)
#include "tst_newsletter_send.moc"
