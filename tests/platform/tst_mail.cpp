// The MIME builder and the SMTP client, checked against a real local SMTP server whose own e-mail
// parser reads back what arrived.

#include "SmtpServer.h"
#include "TestDb.h"
#include "net/MailMessage.h"
#include "net/SmtpClient.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using testing::SmtpServer;

// Lets SmtpServer::Options be a column type in QTest data tables, which hold their values in
// QVariant.
Q_DECLARE_METATYPE(SmtpServer::Options)

namespace
{

// Builds a message whose sender name and subject hold accents, a percent sign and a euro sign, and
// which has no parts yet; each test adds the parts it needs.
net::MailMessage sample()
{
    net::MailMessage m;
    m.fromName = QStringLiteral("Clínica São João");
    m.fromAddress = QStringLiteral("clinica@example.pt");
    m.to = { QStringLiteral("ana@example.pt") };
    m.subject = QStringLiteral("Promoção de Verão: 20% em fisioterapia € ção");
    return m;
}

// Points the client at the local server by address, so name lookup plays no part. The timeouts
// make a server that stops answering fail the test instead of stalling it.
net::SmtpClient::Settings settingsFor(const SmtpServer& server)
{
    net::SmtpClient::Settings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server.port();
    s.connectTimeoutMs = 5000;
    s.transferTimeoutMs = 10000;
    return s;
}

// Turns one build and send into a string: empty when the message went through, or the SmtpError
// text. Any other exception type is not caught here.
QString sendError(net::SmtpClient& client, const net::MailMessage& m)
{
    try {
        client.send(m.fromAddress, m.to, net::buildMessage(m));
    } catch (const net::SmtpError& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

} // namespace

class TestMail : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Each call makes cert.pem and key.pem in the folder it is given, which later tests pass
        // to SmtpServer. The second pair goes in "other" so the two never overwrite each other.
        QVERIFY(SmtpServer::makeCertificate(certDir_.path()));
        QDir().mkpath(certDir_.path() + QStringLiteral("/other"));
        QVERIFY(SmtpServer::makeCertificate(certDir_.path() + QStringLiteral("/other")));
        // Trust only the first certificate: the second stands for a server we cannot verify.
        net::SmtpClient::setCaFile(certDir_.path() + QStringLiteral("/cert.pem"));
    }

    // Each row gives typed text, the addresses splitAddresses must return, and the item it must
    // report as bad.
    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("bad");
        QTest::newRow("one") << "ana@example.pt" << QStringList { "ana@example.pt" } << "";
        // Commas and semicolons both separate items, blanks around items are dropped, the empty
        // item between ";;" is skipped, and an apostrophe is accepted in the part before '@'.
        QTest::newRow("comma and semicolon, blanks")
            << " ana@example.pt , rui.s@mail.example.com;; o'neil@x.pt "
            << QStringList { "ana@example.pt", "rui.s@mail.example.com", "o'neil@x.pt" } << "";
        QTest::newRow("empty") << "  " << QStringList {} << "";
        // Any bad item empties the whole result, even when other items were good, as the "no
        // domain" row shows.
        QTest::newRow("display name") << "Ana <ana@example.pt>" << QStringList {} << "Ana <ana@example.pt>";
        QTest::newRow("blank inside") << "ana @example.pt" << QStringList {} << "ana @example.pt";
        QTest::newRow("line break") << "ana@example.pt\r\nBcc: x@y.pt" << QStringList {}
                                    << "ana@example.pt\r\nBcc: x@y.pt";
        QTest::newRow("no domain") << "ok@x.pt, ana@" << QStringList {} << "ana@";
        // An accented character before the '@' is refused.
        QTest::newRow("accented") << "joão@example.pt" << QStringList {} << "joão@example.pt";
    }

    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QFETCH(QString, bad);
        QString badItem;
        QCOMPARE(net::splitAddresses(text, &badItem), expected);
        QCOMPARE(badItem, bad);
    }

    // Every part, in its order and type, arrives with its text decoded exactly; the headers are
    // decoded back to what was given, and an attachment with an accented name keeps its bytes.
    void partsAndHeadersArriveDecoded()
    {
        SmtpServer server;
        QVERIFY(server.started());
        QTemporaryDir dir;
        const QString attachment = dir.filePath(QStringLiteral("Informação clínica.pdf"));
        QFile f(attachment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        static const char raw[] = "%PDF-1.4\n\x00\x01\xff binary"; // NUL bytes inside: its size, not strlen
        const QByteArray bytes(raw, sizeof raw - 1);
        f.write(bytes);
        f.close();

        net::MailMessage m = sample();
        // The line runs past 120 characters and contains " = ". It must come back whole, with no
        // break added and the '=' intact.
        const QString longLine = QString(120, QLatin1Char('a')) + QStringLiteral(" = fim");
        // The parts are an empty text part, a line holding only "." (which in SMTP data would end
        // the message unless escaped) and blanks after a final line break.
        m.parts << net::MailMessage::Part { QStringLiteral("text/plain"), QString() }
                << net::MailMessage::Part { QStringLiteral("text/html"),
                       QStringLiteral("<p>Olá, até já € ção</p>\n.\n") + longLine + QStringLiteral("\n  ") };
        m.attachmentPath = attachment;
        net::SmtpClient client(settingsFor(server));
        QCOMPARE(sendError(client, m), QString());

        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 1);
        const QJsonObject got = msgs.first();
        QCOMPARE(got["from"].toString(), QStringLiteral("clinica@example.pt"));
        QCOMPARE(got["rcpt"].toArray().first().toString(), QStringLiteral("ana@example.pt"));
        const QJsonObject h = got["headers"].toObject();
        // Subject and From come back as the accented originals once the server's parser has
        // decoded them.
        QCOMPARE(h["Subject"].toString(), m.subject);
        QCOMPARE(h["From"].toString(), QStringLiteral("Clínica São João <clinica@example.pt>"));
        QCOMPARE(h["To"].toString(), QStringLiteral("ana@example.pt"));
        QCOMPARE(h["MIME-Version"].toString(), QStringLiteral("1.0"));
        QVERIFY(h.contains("Date"));
        // The Message-ID ends with the sender's domain.
        QVERIFY(h["Message-ID"].toString().endsWith(QStringLiteral("@example.pt>")));
        // The pattern matches a line feed not preceded by a carriage return; none may appear in
        // the raw message.
        QVERIFY(!got["raw"].toString().contains(QRegularExpression(QStringLiteral("[^\\r]\\n")))); // CRLF only

        const QJsonArray parts = got["parts"].toArray();
        // The message has three parts: the two text parts plus the attachment.
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0].toObject()["type"].toString(), QStringLiteral("text/plain"));
        QCOMPARE(parts[0].toObject()["text"].toString(), QString());
        QCOMPARE(parts[1].toObject()["type"].toString(), QStringLiteral("text/html"));
        QCOMPARE(parts[1].toObject()["text"].toString(),
            QStringLiteral("<p>Olá, até já € ção</p>\n.\n") + longLine + QStringLiteral("\n  "));
        QCOMPARE(parts[2].toObject()["filename"].toString(), QStringLiteral("Informação clínica.pdf"));
        // The server reports the attachment as base64. Decoding it must give back the exact bytes,
        // including the NUL and 0xFF bytes.
        QCOMPARE(QByteArray::fromBase64(parts[2].toObject()["data"].toString().toLatin1()), bytes);
    }

    // Nothing typed into a subject or a name can add a header of its own.
    void typedTextsInjectNoHeader()
    {
        SmtpServer server;
        QVERIFY(server.started());
        net::MailMessage m = sample();
        // The CR LF in the subject and the LF in the name would begin new header lines if copied
        // as they stand.
        m.subject = QStringLiteral("Olá\r\nBcc: intruso@example.com\r\n\r\ncorpo falso");
        m.fromName = QStringLiteral("Silva, Ana <x@y.pt>\nX-Injected: 1");
        m.parts << net::MailMessage::Part { QStringLiteral("text/plain"), QStringLiteral("Texto") };
        net::SmtpClient client(settingsFor(server));
        QCOMPARE(sendError(client, m), QString());
        const QJsonObject got = server.messages().value(0);
        const QJsonArray names = got["header_names"].toArray();
        for (const auto& n : names)
            QVERIFY2(n.toString() != QLatin1String("Bcc") && n.toString() != QLatin1String("X-Injected"),
                qPrintable(n.toString()));
        // Each run of line breaks becomes a single space, so "\r\n\r\n" leaves one space and the
        // subject stays a single line.
        QCOMPARE(got["headers"].toObject()["Subject"].toString(),
            QStringLiteral("Olá Bcc: intruso@example.com corpo falso"));
        // The name now holds a comma and angle brackets, so it is quoted. That leaves the real
        // address as the only one in From.
        QCOMPARE(got["headers"].toObject()["From"].toString(),
            QStringLiteral("\"Silva, Ana <x@y.pt> X-Injected: 1\" <clinica@example.pt>"));
        // The envelope still has one recipient, so no Bcc address was added.
        QCOMPARE(got["rcpt"].toArray().size(), 1);
        // The plain part arrives with a final "\n" that was not in the text given.
        QCOMPARE(got["parts"].toArray()[0].toObject()["text"].toString(), QStringLiteral("Texto\n"));
        // An address that is not plain never reaches the envelope or the headers.
        m.to = { QStringLiteral("ana@example.pt>\r\nRCPT TO:<x@y.pt") };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, net::buildMessage(m));
    }

    // A plain session logs in only when a login is set and connects anew for every message.
    void plainSessionWithAndWithoutLogin()
    {
        // The two sends reach the server from different source ports, so each message had its own
        // connection.
        SmtpServer open;
        QVERIFY(open.started());
        net::MailMessage m = sample();
        m.parts << net::MailMessage::Part { QStringLiteral("text/plain"), QStringLiteral("Um") };
        {
            net::SmtpClient client(settingsFor(open));
            QCOMPARE(sendError(client, m), QString());
            QCOMPARE(sendError(client, m), QString());
        }
        auto msgs = open.messages();
        QCOMPARE(msgs.size(), 2);
        // No login was set, so the server recorded none.
        QVERIFY(msgs[0]["login"].isNull());
        QVERIFY(msgs[0]["peer_port"].toInt() != msgs[1]["peer_port"].toInt());

        // The third and fourth Options fields are the login and password this server requires.
        SmtpServer guarded({ {}, {}, QStringLiteral("user@example.pt"), QStringLiteral("s3cr3t!"), {} });
        QVERIFY(guarded.started());
        auto s = settingsFor(guarded);
        {
            net::SmtpClient anonymous(s);
            // Without a login, this server refuses the message.
            QVERIFY(!sendError(anonymous, m).isEmpty());
        }
        s.login = QStringLiteral("user@example.pt");
        s.password = QStringLiteral("wrong-pass");
        {
            net::SmtpClient wrong(s);
            const QString error = sendError(wrong, m);
            // The error starts with the fixed sentence for a refused login and contains neither
            // the login nor the password.
            QVERIFY(error.startsWith(QStringLiteral("O servidor de correio recusou o utilizador")));
            QVERIFY2(!error.contains(QStringLiteral("wrong-pass")) && !error.contains(QStringLiteral("user@example")),
                qPrintable(error));
        }
        s.password = QStringLiteral("s3cr3t!");
        net::SmtpClient client(s);
        QCOMPARE(sendError(client, m), QString());
        msgs = guarded.messages();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0]["login"].toString(), QStringLiteral("user@example.pt"));
        // A login alone does not switch the session to TLS.
        QVERIFY(!msgs[0]["tls"].toBool());
    }

    // A secure session switches to TLS before the login and keeps one connection for the run.
    void secureSessionOverStartTls()
    {
        // This server uses the trusted certificate and requires the login given to the client
        // below.
        SmtpServer server({ certDir_.path() + QStringLiteral("/cert.pem"), certDir_.path() + QStringLiteral("/key.pem"),
            QStringLiteral("clinica@example.pt"), QStringLiteral("pw"), {} });
        QVERIFY(server.started());
        auto s = settingsFor(server);
        s.secure = true;
        s.login = QStringLiteral("clinica@example.pt");
        s.password = QStringLiteral("pw");
        net::MailMessage m = sample();
        m.parts << net::MailMessage::Part { QStringLiteral("text/plain"), QStringLiteral("Seguro") };
        {
            net::SmtpClient client(s);
            for (int i = 0; i < 3; ++i)
                QCOMPARE(sendError(client, m), QString());
        }
        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 3);
        for (const auto& msg : msgs) {
            QVERIFY(msg["tls"].toBool());
            QCOMPARE(msg["login"].toString(), QStringLiteral("clinica@example.pt"));
            // All three messages share one source port, so the secure client reused a single
            // connection.
            QCOMPARE(msg["peer_port"].toInt(), msgs[0]["peer_port"].toInt());
        }
    }

    void secureSessionRefusesWhatItCannotVerify()
    {
        // A certificate not signed by what we trust, and a server with no STARTTLS at all.
        SmtpServer untrusted({ certDir_.path() + QStringLiteral("/other/cert.pem"),
            certDir_.path() + QStringLiteral("/other/key.pem"), {}, {}, {} });
        SmtpServer plain;
        QVERIFY(untrusted.started() && plain.started());
        net::MailMessage m = sample();
        m.parts << net::MailMessage::Part { QStringLiteral("text/plain"), QStringLiteral("x") };
        // Neither server may receive a message, so the secure client never falls back to a plain
        // session.
        for (SmtpServer* server : { &untrusted, &plain }) {
            auto s = settingsFor(*server);
            s.secure = true;
            net::SmtpClient client(s);
            const QString error = sendError(client, m);
            QVERIFY(!error.isEmpty());
            QVERIFY(server->messages().isEmpty());
        }
    }

    // Each failure is told by a Portuguese sentence for its kind, then the server's own reply
    // line whole, or the library's reason where the server said nothing. Credentials never reach
    // a text, so nothing needs blotting out of those words, even a one-letter password or login,
    // and no address carries a login. "%port" stands for the server's port.
    void failuresTellTheirKind_data()
    {
        QTest::addColumn<SmtpServer::Options>("options");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port"); // 0: the server's
        QTest::addColumn<bool>("secure");
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("then"); // what the following lines hold
        const QString local = QStringLiteral("127.0.0.1");
        const SmtpServer::Options open;
        SmtpServer::Options guarded { {}, {}, QStringLiteral("clinica"), QStringLiteral("segredo"), {} };
        // loginReply replaces the server's answer to a refused login, so the expected second line
        // can be checked whole.
        guarded.loginReply = QStringLiteral("535 5.7.8 Utilizador ou senha errados");
        // The fifth field lists recipients the server refuses, answering with rejectReply.
        SmtpServer::Options refusing { {}, {}, {}, {}, { QStringLiteral("ana@example.pt") } };
        refusing.rejectReply = QStringLiteral("550 5.1.1 Mailbox unavailable");
        const SmtpServer::Options untrusted { certDir_.path() + QStringLiteral("/other/cert.pem"),
            certDir_.path() + QStringLiteral("/other/key.pem"), {}, {}, {} };

        // .invalid is a reserved name that never resolves.
        QTest::newRow("unknown host") << open << QStringLiteral("smtp.clinica.invalid") << 0 << false << QString()
                                      << QString()
                                      << "O endereço do servidor de correio não foi encontrado (smtp.clinica.invalid)."
                                      << QString();
        // Nothing listens on port 1 of the local machine, so the connection is refused.
        QTest::newRow("closed port") << open << local << 1 << false << QString() << QString()
                                     << "O servidor de correio recusou a ligação (127.0.0.1, porta 1)." << QString();
        QTest::newRow("login refused") << guarded << local << 0 << false << QStringLiteral("ana.user")
                                       << QStringLiteral("palavra-passe")
                                       << "O servidor de correio recusou o utilizador ou a password da conta de e-mail."
                                       << "Resposta do servidor: 535 5.7.8 Utilizador ou senha errados";
        // With a one-letter login and password the test skips the check that they are absent,
        // because "a" and "e" occur in almost any sentence.
        QTest::newRow("one-letter login refused")
            << guarded << local << 0 << false << QStringLiteral("a") << QStringLiteral("e")
            << "O servidor de correio recusou o utilizador ou a password da conta de e-mail."
            << "Resposta do servidor: 535 5.7.8 Utilizador ou senha errados";
        QTest::newRow("no login where one is required")
            << guarded << local << 0 << false << QString() << QString()
            << "O servidor de correio exige o utilizador e a password da conta de e-mail."
            << "Resposta do servidor: 530 5.7.0 Authentication required";
        QTest::newRow("recipient refused") << refusing << local << 0 << false << QString() << QString()
                                           << "O servidor de correio recusou o destinatário."
                                           << "Resposta do servidor: 550 5.1.1 Mailbox unavailable";
        // Secure mode against a server without STARTTLS; the second line holds the library's
        // reason, since the server sent no reply line for this.
        QTest::newRow("STARTTLS not offered")
            << open << local << 0 << true << QStringLiteral("u") << QStringLiteral("p")
            << "O servidor de correio não oferece ligação segura (STARTTLS)."
            << "Detalhe técnico: STARTTLS not supported.";
        QTest::newRow("certificate not trusted")
            << untrusted << local << 0 << true << QStringLiteral("ana.user") << QStringLiteral("palavra-passe")
            << "O certificado do servidor de correio não pôde ser verificado."
            << "Detalhe técnico: SSL certificate problem: self-signed certificate";
        // A host with "u:p@" in front is refused as not valid before any connection, and the
        // message repeats neither part.
        QTest::newRow("login in the host")
            << open << QStringLiteral("u:p@127.0.0.1") << 0 << false << QStringLiteral("u") << QStringLiteral("p")
            << "O endereço do servidor de correio não é válido." << QString();
    }
    void failuresTellTheirKind()
    {
        QFETCH(SmtpServer::Options, options);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(bool, secure);
        QFETCH(QString, login);
        QFETCH(QString, password);
        QFETCH(QString, sentence);
        QFETCH(QString, then);
        SmtpServer server(options);
        QVERIFY(server.started());
        auto s = settingsFor(server);
        s.host = host;
        // A port of 0 in the data keeps the server's own port.
        if (port)
            s.port = port;
        s.secure = secure;
        s.login = login;
        s.password = password;
        net::MailMessage m = sample();
        m.parts << net::MailMessage::Part { QStringLiteral("text/plain"), QStringLiteral("x") };
        net::SmtpClient client(s);
        const QString error = sendError(client, m);
        // The first line is the sentence. Everything after it is the detail, which is empty for
        // the failures where the server said nothing.
        QCOMPARE(error.section(QLatin1Char('\n'), 0, 0), sentence);
        QCOMPARE(error.section(QLatin1Char('\n'), 1), then);
        // No '*' in the text shows that nothing was masked, because credentials never reach it.
        QVERIFY2(!error.contains(QLatin1Char('*')), qPrintable(error));
        // No '@' and no "://" means neither an address nor a URL with a login in it appears in the
        // text.
        QVERIFY2(!error.contains(QLatin1Char('@')) && !error.contains(QStringLiteral("://")), qPrintable(error));
        // Only logins longer than one letter can be tested for absence.
        if (login.size() > 1)
            QVERIFY2(!error.contains(login) && !error.contains(password), qPrintable(error));
        // Every failure happens before the server stores a message.
        QVERIFY(server.messages().isEmpty());
    }

    // A line end in an address is refused by the builder itself, whatever its caller checked: it
    // would end the Message-ID, From or To line early. The message names the address on one line.
    void lineEndsInAddressesAreRefused_data()
    {
        QTest::addColumn<bool>("sender");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("message");
        QTest::newRow("sender, final line feed")
            << true << "clinica@example.pt\n"
            << "O endereço de envio \"clinica@example.pt\" não é válido: contém uma mudança de linha.";
        QTest::newRow("recipient, final line feed")
            << false << "ana@example.pt\n"
            << "O endereço \"ana@example.pt\" não é válido: contém uma mudança de linha.";
        QTest::newRow("recipient, final CR LF")
            << false << "ana@example.pt\r\n"
            << "O endereço \"ana@example.pt\" não é válido: contém uma mudança de linha.";
        QTest::newRow("recipient, a header after the line feed")
            << false << "ana@example.pt\nBcc: x@y.pt"
            << "O endereço \"ana@example.pt Bcc: x@y.pt\" não é válido: contém uma mudança de linha.";
    }
    void lineEndsInAddressesAreRefused()
    {
        QFETCH(bool, sender);
        QFETCH(QString, address);
        QFETCH(QString, message);
        // isPlainAddress refuses each of these addresses as well.
        QVERIFY(!net::isPlainAddress(address));
        net::MailMessage m = sample();
        // The message is built from the valid sample before the address changes, so the client
        // check below gets a sound body and only the envelope address is bad.
        const QByteArray built = net::buildMessage(m);
        (sender ? m.fromAddress : m.to.first()) = address;
        // Catches std::runtime_error and anything derived from it, and returns an empty string
        // when nothing was thrown.
        const auto refusal = [](const auto& send) {
            try {
                send();
            } catch (const std::runtime_error& e) {
                return QString::fromStdString(e.what());
            }
            return QString();
        };
        QCOMPARE(refusal([&] { net::buildMessage(m); }), message);
        // The SMTP client refuses the same address in the envelope, before any command is sent.
        SmtpServer server;
        QVERIFY(server.started());
        net::SmtpClient client(settingsFor(server));
        // The client refuses the bad envelope address with the same text as the builder.
        QCOMPARE(refusal([&] { client.send(m.fromAddress, m.to, built); }), message);
        // The address was refused before any command, so the server stored nothing.
        QCOMPARE(server.messages().size(), 0);
    }

    void missingAttachmentIsRefused()
    {
        net::MailMessage m = sample();
        m.attachmentPath = QStringLiteral("/nao/existe.pdf");
        // buildMessage reads the attachment while it builds, so a path that does not exist makes
        // it throw.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, net::buildMessage(m));
    }

private:
    // The folder lives as long as the test object, because servers in later tests read their
    // certificates from it.
    QTemporaryDir certDir_;
};

// QTEST_GUILESS_MAIN runs the tests with a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestMail)
#include "tst_mail.moc"
