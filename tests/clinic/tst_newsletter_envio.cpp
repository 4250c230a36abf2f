// Sending a newsletter from its window, as a user does, to a real local SMTP server: the parts of
// each format, the removal row, the attachment, the plain and secure runs, a failure midway, the
// test send and the preview page.
#include "DialogScript.h"
#include "MainSession.h"
#include "ProgramMain.h"
#include "SmtpServer.h"
#include "Uconfig.h"
#include "Unewsletter.h"
#include "net/SmtpClient.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUrl>

using clinic::Fnewsletter;
using testing::DialogScript;
using testing::ModalQueue;
using testing::SmtpServer;
using ui::BoxKind;

// Drives the newsletter window the way a user does and checks what reaches a local SmtpServer
// through the messages it records. Each test builds its own server, then calls Clinic::setUp,
// which seeds a fresh database with one user and her mail account, three patients and one
// newsletter row, logs in and opens the window. A DialogScript made in init answers the boxes the
// window shows, and cleanup checks that every expected box appeared before the session stops. The
// filter and send helpers press the window's buttons in the order a run needs. The metatype
// declaration lets SmtpServer::Options be a data column in testSendFailures.
Q_DECLARE_METATYPE(SmtpServer::Options)

namespace
{

// Session that seeds the database for one scenario and opens the newsletter window; it is one
// member of the test class and is reused by every test.
struct Clinic : testing::MainSession {
    // The server gives the account's SMTP port. An empty ssl stores NULL in the account's ssl
    // column, and any other value stores its integer. The password is the one stored for the
    // account, and the server may or may not accept it.
    void setUp(const SmtpServer& server, const QString& ssl, const QVariantMap& newsletter,
        const QString& password = QStringLiteral("segredo"))
    {
        // Every test starts from a new copy of the test database, so rows added by one test never
        // reach the next.
        dbPath = testing::TestDb::freshCopy();
        // A DbError from any insert fails the test with the database's message and returns before
        // the window is opened.
        try {
            auto c = testing::TestDb::connect(dbPath);
            c->execute(
                QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                               "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo, "
                               "ver_newsletter) values (1, 'Ana Sá', 'ana123', 1, 1, 1, 1, 1, 1, 1, 1)"));
            c->execute(QStringLiteral("insert into email_utilizador (id, cod_utilizador, email, host, porta_smtp, "
                                      "user_email, password_mail, ssl) values (0, 1, 'ana@clinica.pt', 'localhost', "
                                      "?, 'ana.user', ?, ?)"),
                { server.port(), password, ssl.isEmpty() ? QVariant() : QVariant(ssl.toInt()) });
            // Patient 2 holds two addresses in one field, and plainRunImageFormat expects that
            // patient's message to carry two recipients.
            const char* emails[] = { "a@exemplo.pt", "b@exemplo.pt, b2@exemplo.pt", "c@exemplo.pt" };
            for (int n = 1; n <= 3; ++n)
                c->execute(QStringLiteral("insert into paciente (num_paciente, nome, email, receber_newsletter, "
                                          "responsavel) values (?, ?, ?, 1, 1)"),
                    { n, QStringLiteral("Paciente %1").arg(n), QString::fromLatin1(emails[n - 1]) });
            // The three fixed columns are written as literals. Each map entry then adds its key as
            // a column, a placeholder and its value in the same loop, so the three lists stay
            // aligned. For example, imagem's seven entries give ten columns, and adding
            // FICHEIRO_ANEXO gives eleven.
            QStringList names { QStringLiteral("ID"), QStringLiteral("ASSUNTO"), QStringLiteral("EMAIL_ENVIO") };
            QStringList marks { QStringLiteral("0"), QStringLiteral("'Promoção de Março'"),
                QStringLiteral("'ana@clinica.pt'") };
            QVariantList values;
            for (auto it = newsletter.begin(); it != newsletter.end(); ++it) {
                names << it.key();
                marks << QStringLiteral("?");
                values << it.value();
            }
            c->execute(QStringLiteral("insert into newsletter (%1) values (%2)").arg(names.join(','), marks.join(',')),
                values);
        } catch (const db::DbError& e) {
            QFAIL(qPrintable(e.message));
        }
        // Starts the program under the session name "envio" with a 1200x900 window, then logs in
        // with the user inserted above.
        start(QStringLiteral("envio"), QSize(1200, 900));
        login(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        // Menu item 9 opens the newsletter window, and the global Fnewsletter must point at it
        // afterwards.
        ui::guarded([&] { main->Barra_menusItemClick(9); });
        QVERIFY(Fnewsletter);
    }
};

// Column values for an image-format newsletter; removal sets REMOVER_DA_LISTA. COR_FUNDO 255 is
// what plainRunImageFormat expects to see as bgcolor #FF0000. The ampersand in LINK_IMAGEM lets a
// test check the link's escaping.
QVariantMap imagem(const QString& removal)
{
    return { { QStringLiteral("TIPO_ENVIO"), QStringLiteral("IMAGEM") },
        { QStringLiteral("IMAGEM_FUNDO"), QStringLiteral("https://clinica.example/promo.jpg") },
        { QStringLiteral("LINK_IMAGEM"), QStringLiteral("https://clinica.example/?a=1&b=2") },
        { QStringLiteral("COR_FUNDO"), 255 }, { QStringLiteral("COR_LETRA"), QStringLiteral("16711680") },
        { QStringLiteral("TAMANHO_LETRA"), 12 }, { QStringLiteral("REMOVER_DA_LISTA"), removal } };
}

} // namespace

// End-to-end tests of the newsletter window's send paths. Each test starts one SmtpServer, seeds
// the session through k.setUp and answers boxes through script. The certificate pairs made once in
// initTestCase serve the secure tests.
class TestNewsletterEnvio : public QObject
{
    Q_OBJECT
    Clinic k;
    // Made anew in init and dropped in cleanup, so expectations never carry over between tests.
    std::unique_ptr<DialogScript> script;
    // Holds the trusted certificate pair at its root and a second pair under "other" that the
    // client is never told to trust.
    QTemporaryDir certs;

    // The expectation is registered before the click because the box opens while the click is
    // being handled. The count is the number of patients the filter should load.
    void filter(int expected)
    {
        script->expect(BoxKind::Information, QStringLiteral("Nº Registos Filtrados %1").arg(expected));
        Fnewsletter->cxButton1->click();
    }
    // The question answered Yes, then the box that should follow, if any.
    void send(const QString& then = {}, BoxKind kind = BoxKind::Information)
    {
        // The true answers Yes to the confirmation.
        script->expect(BoxKind::Information, QStringLiteral("Deseja enviar esta newsletter?"), true);
        // An empty then adds no second expectation; refusals uses this with a lenient script and
        // reads the texts afterwards.
        if (!then.isEmpty())
            script->expect(kind, then);
        // cxButton15 starts the send run; it needs recipients loaded by filter first, or the
        // window warns that no contacts are selected.
        Fnewsletter->cxButton15->click();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keeps the application alive when test windows close.
        qApp->setQuitOnLastWindowClosed(false);
        QVERIFY(SmtpServer::makeCertificate(certs.path()));
        QDir().mkpath(certs.path() + QStringLiteral("/other"));
        QVERIFY(SmtpServer::makeCertificate(certs.path() + QStringLiteral("/other")));
        // Only the root pair's certificate is made the client's CA, so a server using the "other"
        // pair cannot be verified.
        net::SmtpClient::setCaFile(certs.path() + QStringLiteral("/cert.pem"));
    }
    void init() { script = std::make_unique<DialogScript>(); }
    // Fails the test if an expected box never showed, then stops the session and drops the script.
    void cleanup()
    {
        QVERIFY2(script->allAnswered(), "a box that was expected was not shown");
        k.stop();
        script.reset();
    }

    // The image page to every recipient row, with the removal row and the attachment, over a
    // plain connection with USER_EMAIL's login; the grid ends after the last row.
    void plainRunImageFormat()
    {
        // The Options fields, as the tests use them, are certificate, key, required login,
        // required password and refused recipients. Here the server asks for USER_EMAIL's login
        // and the stored password.
        SmtpServer server({ {}, {}, QStringLiteral("ana.user"), QStringLiteral("segredo"), {} });
        QVERIFY(server.started());
        QTemporaryDir dir;
        // The accented file name checks that the attachment's name arrives unchanged.
        const QString attachment = dir.filePath(QStringLiteral("Preçário.txt"));
        QFile f(attachment);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("tabela");
        f.close();
        QVariantMap n = imagem(QStringLiteral("1"));
        n[QStringLiteral("FICHEIRO_ANEXO")] = attachment;
        // An empty ssl stores NULL, so the run uses a plain connection.
        k.setUp(server, QString(), n);
        filter(3);
        send(QStringLiteral("Newsletter enviada com sucesso!!"));
        // After a successful run the recipient grid stands past its last row.
        QVERIFY(Fnewsletter->Qdados_newsletter->eof());

        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 3);
        QCOMPARE(msgs[1]["rcpt"].toArray().size(), 2);
        const QJsonObject m = msgs[0];
        QCOMPARE(m["login"].toString(), QStringLiteral("ana.user"));
        QCOMPARE(m["from"].toString(), QStringLiteral("ana@clinica.pt"));
        QCOMPARE(m["headers"].toObject()["Subject"].toString(), QStringLiteral("Promoção de Março"));
        QCOMPARE(m["headers"].toObject()["From"].toString(), QStringLiteral("Ana Sá <ana@clinica.pt>"));
        const QJsonArray parts = m["parts"].toArray();
        // Three parts: an empty plain-text part, the HTML page and the attachment.
        QCOMPARE(parts.size(), 3);
        QCOMPARE(parts[0].toObject()["type"].toString(), QStringLiteral("text/plain"));
        QCOMPARE(parts[0].toObject()["text"].toString().trimmed(), QString());
        const QString page = parts[1].toObject()["text"].toString();
        QVERIFY(page.contains(QStringLiteral("<body border=\"0\" bgcolor=\"#FF0000\">")));
        // The ampersand in the stored link must arrive escaped as &amp; inside the href.
        QVERIFY(page.contains(QStringLiteral("<a href=\"https://clinica.example/?a=1&amp;b=2\">")));
        // TAMANHO_LETRA 12 becomes the removal row's 12px font size.
        QVERIFY(page.contains(QStringLiteral("font-size: 12px;font-family:verdana;\">Para se remover da lista")));
        QVERIFY(page.contains(QStringLiteral("mailto:ana@clinica.pt")));
        QCOMPARE(parts[2].toObject()["filename"].toString(), QStringLiteral("Preçário.txt"));

        // Closing keeps the window and its recipient list for the next run.
        clinic::TFnewsletter* w = Fnewsletter;
        // close returns false, so the window stays; the same object and an active recipient query
        // are checked next.
        QVERIFY(w->parentWidget()->close() == false);
        QCOMPARE(Fnewsletter, w);
        QVERIFY(w->Qdados_newsletter->active());
    }

    // The plain text and no removal row when it is not ticked.
    void textFormatWithoutRemoval()
    {
        SmtpServer server;
        QVERIFY(server.started());
        // Unlike the NULL of other tests, ssl here is stored as 0, and the run is still plain.
        k.setUp(server, QStringLiteral("0"),
            { { QStringLiteral("TIPO_ENVIO"), QStringLiteral("TEXTO") },
                { QStringLiteral("TEXTO"), QStringLiteral("Olá a todos, até já!") },
                { QStringLiteral("REMOVER_DA_LISTA"), QStringLiteral("0") } });
        Fnewsletter->RichEdit1->setPlainText(QStringLiteral("Olá a todos, até já!")); // as typed
        filter(3);
        send(QStringLiteral("Newsletter enviada com sucesso!!"));
        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 3);
        const QJsonArray parts = msgs[2]["parts"].toArray();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].toObject()["type"].toString(), QStringLiteral("text/plain"));
        QCOMPARE(parts[0].toObject()["text"].toString().trimmed(), QStringLiteral("Olá a todos, até já!"));
        // This server asks for no login, so the message records none.
        QVERIFY(msgs[2]["login"].isNull());
    }

    // The server refuses the third recipient: the first two have the message, no success box.
    void failureMidwayStopsTheRun()
    {
        SmtpServer server({ {}, {}, {}, {}, { QStringLiteral("c@exemplo.pt") } });
        QVERIFY(server.started());
        k.setUp(server, QString(), imagem(QStringLiteral("0")));
        filter(3);
        // A lenient script lets boxes that were not expected pass and records their texts, so the
        // test can look at the last box.
        script->setLenient(true);
        script->expect(BoxKind::Information, QStringLiteral("Deseja enviar esta newsletter?"), true);
        Fnewsletter->cxButton15->click();
        const QStringList texts = script->texts();
        QVERIFY(!texts.contains(QStringLiteral("Newsletter enviada com sucesso!!")));
        // The error gives the server's reply line after a Portuguese explanation.
        QCOMPARE(texts.last(),
            QStringLiteral("O servidor de correio recusou o destinatário.\n"
                           "Resposta do servidor: 550 5.1.1 Recipient refused"));
        QCOMPARE(server.messages().size(), 2);
        // After the failure the window is no longer sending and the send button is enabled again.
        QVERIFY(!Fnewsletter->sending());
        QVERIFY(Fnewsletter->cxButton15->isEnabled());
    }

    // The secure run goes through STARTTLS with the account's address as login over one
    // connection, then the window starts afresh; a certificate that cannot be verified sends
    // nothing and keeps the window.
    void secureRun()
    {
        // This server uses the trusted pair and asks for the account's EMAIL address as login, not
        // USER_EMAIL.
        SmtpServer server({ certs.path() + QStringLiteral("/cert.pem"), certs.path() + QStringLiteral("/key.pem"),
            QStringLiteral("ana@clinica.pt"), QStringLiteral("segredo"), {} });
        QVERIFY(server.started());
        k.setUp(server, QStringLiteral("1"), imagem(QStringLiteral("1")));
        clinic::TFnewsletter* before = Fnewsletter;
        filter(3);
        send(QStringLiteral("Newsletter enviada com sucesso!!"));
        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 3);
        for (const auto& m : msgs) {
            QVERIFY(m["tls"].toBool());
            QCOMPARE(m["login"].toString(), QStringLiteral("ana@clinica.pt"));
            // Every message shares the first one's client port, which shows a single connection
            // carried all three.
            QCOMPARE(m["peer_port"].toInt(), msgs[0]["peer_port"].toInt());
        }
        // A new window replaces the old one after a secure run.
        QVERIFY(Fnewsletter && Fnewsletter != before);
        // Deletes the old window now, so findWindow can only return the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(ui::findWindow(QStringLiteral("Fnewsletter")), Fnewsletter);
        QVERIFY(!Fnewsletter->Qdados_newsletter->active());
    }

    // A server whose certificate cannot be verified, or that offers no STARTTLS, gets nothing and
    // the window stays; the error shows the library's own words whole, even with a one-letter
    // password, and names no login.
    void secureRunRefusesAnUnsafeServer_data()
    {
        QTest::addColumn<bool>("tls");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("detail");
        // The detail is text that the error must contain. The one-letter password in the second
        // row checks that no masked form made of asterisks appears in the error.
        QTest::newRow("unverified certificate") << true << QStringLiteral("segredo") << QStringLiteral("certificate");
        QTest::newRow("no STARTTLS") << false << QStringLiteral("p") << QStringLiteral("STARTTLS not supported.");
    }
    void secureRunRefusesAnUnsafeServer()
    {
        QFETCH(bool, tls);
        QFETCH(QString, password);
        QFETCH(QString, detail);
        // With tls the server uses the untrusted "other" pair; without it, default Options give a
        // server with no certificate, which offers no STARTTLS.
        SmtpServer server(tls ? SmtpServer::Options { certs.path() + QStringLiteral("/other/cert.pem"),
                              certs.path() + QStringLiteral("/other/key.pem"), {}, {}, {} }
                              : SmtpServer::Options {});
        QVERIFY(server.started());
        k.setUp(server, QStringLiteral("1"), imagem(QStringLiteral("1")), password);
        clinic::TFnewsletter* before = Fnewsletter;
        filter(3);
        script->setLenient(true);
        script->expect(BoxKind::Information, QStringLiteral("Deseja enviar esta newsletter?"), true);
        Fnewsletter->cxButton15->click();
        const QStringList texts = script->texts();
        QVERIFY(!texts.contains(QStringLiteral("Newsletter enviada com sucesso!!")));
        const QString error = texts.last();
        // The error must hold the library's text and no asterisks.
        QVERIFY2(error.contains(detail) && !error.contains(QLatin1Char('*')), qPrintable(error));
        QVERIFY2(
            !error.contains(QStringLiteral("ana@")) && !error.contains(QStringLiteral("ana.user")), qPrintable(error));
        QVERIFY(server.messages().isEmpty());
        // The window is the same object, unlike after the successful secure run.
        QCOMPARE(Fnewsletter, before);
    }

    // The formatted text goes out as the converted HTML page, styles and accents kept, with the
    // removal row after the page's end.
    void formattedTextFormat()
    {
        SmtpServer server;
        QVERIFY(server.started());
        k.setUp(server, QString(),
            { { QStringLiteral("TIPO_ENVIO"), QStringLiteral("TEXTO FORMATADO") },
                { QStringLiteral("REMOVER_DA_LISTA"), QStringLiteral("1") },
                { QStringLiteral("COR_LETRA"), QStringLiteral("255") } });
        QTextEdit* editor = Fnewsletter->RichEdit1;
        // Sets the editor editable before setHtml, so the content is entered as it would be by a
        // user.
        editor->setReadOnly(false);
        editor->setHtml(QStringLiteral("<p>Caros pacientes, <b>promoção</b> de Março: 20 € &amp; mais</p>"));
        filter(3);
        send(QStringLiteral("Newsletter enviada com sucesso!!"));
        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 3);
        const QJsonArray parts = msgs[0]["parts"].toArray();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].toObject()["type"].toString(), QStringLiteral("text/html"));
        const QString html = parts[0].toObject()["text"].toString();
        QVERIFY2(html.contains(QStringLiteral("promoção")), qPrintable(html));
        QVERIFY(html.contains(QStringLiteral("20 € &amp; mais")));
        QVERIFY(html.contains(QStringLiteral("<b>promoção</b>")));
        // Matches the closing tag without regard to case and uses the last one. The removal row,
        // coloured #FF0000 from COR_LETRA 255, must come after it.
        const int end = html.lastIndexOf(QStringLiteral("</html>"), -1, Qt::CaseInsensitive);
        QVERIFY(end > 0);
        QVERIFY(html.indexOf(QStringLiteral("color:#FF0000;font-size: ")) > end);
    }

    // Refusals before anything is sent: no contacts, no format, a hostile address.
    void refusals()
    {
        SmtpServer server;
        QVERIFY(server.started());
        // An empty TIPO_ENVIO triggers the format warning once recipients are loaded.
        k.setUp(server, QString(), { { QStringLiteral("TIPO_ENVIO"), QStringLiteral("") } });
        // Sending before any filter triggers the no-contacts warning.
        send(QStringLiteral("Atenção não tem contactos seleccionados para enviar newsletter!!"), BoxKind::Warning);
        filter(3);
        send(QStringLiteral("Atenção Tipo Envio é um campo obrigatório!!"), BoxKind::Warning);
        // Puts a CR LF and a Bcc header line into patient 2's address, then gives the newsletter a
        // valid format so that only the address check remains.
        k.db().execute(QStringLiteral("update paciente set email = 'x@y.pt>' || ascii_char(13) || ascii_char(10) || "
                                      "'Bcc: z@w.pt' where num_paciente = 2"));
        k.db().execute(QStringLiteral("update newsletter set tipo_envio = 'IMAGEM', imagem_fundo = 'p.jpg'"));
        // Refreshes the newsletter query so the window reads the updated row.
        Fnewsletter->Qnewsletter->refresh();
        filter(3);
        script->setLenient(true);
        send();
        // The last box names the patient whose address was refused, and the server got nothing,
        // not even the messages for patients 1 and 3.
        QVERIFY(script->texts().last().contains(QStringLiteral("Paciente nº 2")));
        QVERIFY(server.messages().isEmpty());
    }

    // The older "HTML" format: the test send loads the web page and sends its HTML under a base
    // tag, the removal row after it.
    void testSendOfAWebPage()
    {
        SmtpServer server;
        QVERIFY(server.started());
        QTemporaryDir dir;
        QFile page(dir.filePath(QStringLiteral("pagina.html")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write(QStringLiteral("<html><head><title>x</title></head><body><h1>Páscoa na clínica</h1></body></html>")
                       .toUtf8());
        page.close();
        QVariantMap n = imagem(QStringLiteral("1"));
        // Swaps the image format for the HTML format while keeping imagem's other columns.
        n[QStringLiteral("TIPO_ENVIO")] = QStringLiteral("HTML");
        k.setUp(server, QString(), n);
        // The page address is a file URL, and the sent HTML must begin with a BASE tag holding
        // exactly that string.
        const QString address = QUrl::fromLocalFile(page.fileName()).toString();
        Fnewsletter->cxTextEdit2->setText(address);
        script->expect(BoxKind::Input, QStringLiteral("E-mail"), true, QStringLiteral("teste@exemplo.pt"));
        script->expect(BoxKind::Information, QStringLiteral("E-mail enviado com sucesso!!"));
        // cxButton13 starts the test send, which first asks for an address in an input box.
        Fnewsletter->cxButton13->click();
        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 1);
        const QJsonArray parts = msgs[0]["parts"].toArray();
        QCOMPARE(parts.size(), 1);
        const QString html = parts[0].toObject()["text"].toString();
        QVERIFY2(html.startsWith(QStringLiteral("<BASE href=\"%1\">").arg(address)), qPrintable(html));
        QVERIFY(html.contains(QStringLiteral("<h1>Páscoa na clínica</h1>")));
        // The removal text must come after the page's closing body tag.
        QVERIFY(html.indexOf(QStringLiteral("Para se remover")) > html.indexOf(QStringLiteral("</body>")));
    }

    // The test send asks the address and sends one message there, its removal row with the
    // test send's blank; an empty address sends nothing, an empty format stops it first.
    void testSend()
    {
        SmtpServer server;
        QVERIFY(server.started());
        k.setUp(server, QString(), imagem(QStringLiteral("1")));
        // Answering the input box with an empty address sends nothing and shows no further box.
        script->expect(BoxKind::Input, QStringLiteral("E-mail"), true, QString());
        Fnewsletter->cxButton13->click();
        QVERIFY(server.messages().isEmpty());
        script->expect(BoxKind::Input, QStringLiteral("E-mail"), true, QStringLiteral("teste@exemplo.pt"));
        script->expect(BoxKind::Information, QStringLiteral("E-mail enviado com sucesso!!"));
        Fnewsletter->cxButton13->click();
        const auto msgs = server.messages();
        QCOMPARE(msgs.size(), 1);
        QCOMPARE(msgs[0]["rcpt"].toArray()[0].toString(), QStringLiteral("teste@exemplo.pt"));
        const QString page = msgs[0]["parts"].toArray()[1].toObject()["text"].toString();
        // The test message's removal cell is left blank and the image tag is still present.
        QVERIFY(page.contains(QStringLiteral("<td class=\"style1\"> <br><span")));
        QVERIFY(page.contains(QStringLiteral(" <img src=")));

        // A NULL format refreshed into the window stops the next test send with a warning before
        // the input box is shown.
        k.db().execute(QStringLiteral("update newsletter set tipo_envio = null"));
        Fnewsletter->Qnewsletter->refresh();
        script->expect(BoxKind::Warning, QStringLiteral("Atenção Tipo Envio é um campo obrigatório!!"));
        Fnewsletter->cxButton13->click();
        QCOMPARE(server.messages().size(), 1);
    }

    // A test message that fails tells why in Portuguese, with the server's own reply line, and
    // names neither the account's login nor its password.
    void testSendFailures_data()
    {
        QTest::addColumn<SmtpServer::Options>("options");
        QTest::addColumn<QString>("host"); // the account's, when not the server's
        QTest::addColumn<QString>("error");
        // The server wants the password "outra" while the account stores the default "segredo", so
        // the login fails with the custom reply line.
        SmtpServer::Options guarded { {}, {}, QStringLiteral("ana.user"), QStringLiteral("outra"), {} };
        guarded.loginReply = QStringLiteral("535 5.7.8 Utilizador ou senha errados");
        SmtpServer::Options refusing { {}, {}, {}, {}, { QStringLiteral("teste@exemplo.pt") } };
        refusing.rejectReply = QStringLiteral("550 5.1.1 Mailbox unavailable");
        QTest::newRow("login refused") << guarded << QString()
                                       << "O servidor de correio recusou o utilizador ou a password da conta de "
                                          "e-mail.\nResposta do servidor: 535 5.7.8 Utilizador ou senha errados";
        QTest::newRow("recipient refused")
            << refusing << QString()
            << "O servidor de correio recusou o destinatário.\nResposta do servidor: 550 5.1.1 Mailbox unavailable";
        // A default server, but the account's host is replaced by a name under the reserved
        // .invalid domain, which never resolves.
        QTest::newRow("unknown host") << SmtpServer::Options {} << QStringLiteral("smtp.clinica.invalid")
                                      << "O endereço do servidor de correio não foi encontrado (smtp.clinica.invalid).";
    }
    void testSendFailures()
    {
        QFETCH(SmtpServer::Options, options);
        QFETCH(QString, host);
        QFETCH(QString, error);
        SmtpServer server(options);
        QVERIFY(server.started());
        k.setUp(server, QString(), imagem(QStringLiteral("1")));
        if (!host.isEmpty()) {
            k.db().execute(QStringLiteral("update email_utilizador set host = ?"), { host });
            // Refreshes the account query so the send reads the replaced host.
            Fnewsletter->Qemail_utilizador->refresh();
        }
        script->expect(BoxKind::Input, QStringLiteral("E-mail"), true, QStringLiteral("teste@exemplo.pt"));
        script->expect(BoxKind::Error, error);
        Fnewsletter->cxButton13->click();
        QVERIFY(server.messages().isEmpty());
        // After the error the test-send button is enabled again.
        QVERIFY(Fnewsletter->cxButton13->isEnabled());
    }

    // A send reads the account as stored when it starts: moved in "Configurações" to another
    // server while the window stays open, the next message goes there; an account added there is
    // offered as soon as the settings close.
    void sendsThroughTheAccountAsStored_data()
    {
        QTest::addColumn<bool>("testSend");
        QTest::newRow("test send") << true;
        QTest::newRow("send run") << false;
    }
    void sendsThroughTheAccountAsStored()
    {
        QFETCH(bool, testSend);
        SmtpServer first, second;
        QVERIFY(first.started() && second.started());
        k.setUp(first, QString(), imagem(QStringLiteral("1")));
        // Messages one send puts on a server: one for the test send, three for a run to the three
        // patients.
        const int messages = testSend ? 1 : 3;
        const auto sendOnce = [&] {
            if (!testSend) {
                filter(3);
                send(QStringLiteral("Newsletter enviada com sucesso!!"));
                return;
            }
            script->expect(BoxKind::Input, QStringLiteral("E-mail"), true, QStringLiteral("teste@exemplo.pt"));
            script->expect(BoxKind::Information, QStringLiteral("E-mail enviado com sucesso!!"));
            Fnewsletter->cxButton13->click();
        };
        sendOnce();
        QCOMPARE(first.messages().size(), messages);

        // Answers the settings dialog opened below by running the pushed function on it.
        ModalQueue modal;
        bool saved = false;
        modal.push([&](QDialog& d) {
            auto* w = qobject_cast<clinic::TFconfig*>(&d);
            // The dialog is rejected if it is not the settings window or the user cannot be found.
            if (!w || !w->Qutilizador->locate(QStringLiteral("NOME"), QStringLiteral("Ana Sá")))
                return int(QDialog::Rejected);
            db::Query* accounts = w->Qmail_utilizador;
            // Points the existing account at the second server and saves it, then inserts a second
            // address and saves again. saved is true only when the query is back in browse state
            // with two rows.
            w->Editar1->trigger();
            accounts->field(QStringLiteral("HOST")).setValue(QStringLiteral("127.0.0.1"));
            accounts->field(QStringLiteral("PORTA_SMTP")).setValue(second.port());
            w->Guardar1->trigger();
            w->Inserir1->trigger();
            accounts->field(QStringLiteral("EMAIL")).setValue(QStringLiteral("recepcao@clinica.pt"));
            w->Guardar1->trigger();
            saved = accounts->state() == db::Query::Browse && accounts->rowCount() == 2;
            w->close();
            return w->result();
        });
        // Menu item 5 opens the settings dialog handled above.
        QVERIFY(ui::guarded([&] { k.main->Barra_menusItemClick(5); }));
        QVERIFY(saved);
        // The new address is offered in the window's account list as soon as the settings close,
        // while the current choice stays on the original account.
        QVERIFY(Fnewsletter->cxDBLookupComboBox1->findText(QStringLiteral("recepcao@clinica.pt")) >= 0);
        QCOMPARE(Fnewsletter->cxDBLookupComboBox1->currentText(), QStringLiteral("ana@clinica.pt"));

        sendOnce();
        // The second send reaches only the second server, so the account was read as stored at the
        // time of the send.
        QCOMPARE(first.messages().size(), messages);
        QCOMPARE(second.messages().size(), messages);
    }

    // The preview writes the page file without the removal row and shows it.
    void previewOfTheImagePage()
    {
        SmtpServer server;
        QVERIFY(server.started());
        k.setUp(server, QString(), imagem(QStringLiteral("1")));
        // cxButton17 shows the preview, which must switch the page control to its third page.
        Fnewsletter->cxButton17->click();
        QCOMPARE(Fnewsletter->cxPageControl1->currentIndex(), 2);
        // The preview file is opened by a relative name, so it is looked up in the current
        // directory.
        QFile f(QStringLiteral("teste.html"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(f.readAll());
        QVERIFY(page.contains(QStringLiteral(" <img src=\"https://clinica.example/promo.jpg\"")));
        // The written page holds no body tag and no removal row.
        QVERIFY(!page.contains(QStringLiteral("<body")));
        QVERIFY(!page.contains(QStringLiteral("Para se remover")));
        // Waits up to 20 seconds for the pagina_carregada flag to be set.
        QTRY_VERIFY_WITH_TIMEOUT(clinic::pagina_carregada, 20000);
    }
};

TAVOMERA_TEST_MAIN(TestNewsletterEnvio)
#include "tst_newsletter_envio.moc"
