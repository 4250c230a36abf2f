// The HTTP sender against a real local server: what it makes of each kind of answer (a 2xx, an
// error status with the gateway's own words, an unknown host, a refused connection, no answer in
// time) and that a dropped request never calls back.

#include "HttpRecorder.h"
#include "net/HttpSender.h"

#include <QTest>
#include <memory>
#include <optional>

using net::HttpSender;
using net::NetFailure;
using testing::HttpRecorder;

Q_DECLARE_METATYPE(NetFailure::Kind)

class TestNet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "%port" in an address or a text stands for the recorder's port.
    void replyKinds_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<NetFailure::Kind>("kind");
        QTest::addColumn<QString>("text");
        const QString local = QStringLiteral("http://127.0.0.1:%port");
        QTest::newRow("200") << local << 200 << QByteArray("OK") << false << 0 << NetFailure::Kind::None << QString();
        QTest::newRow("202") << local << 202 << QByteArray() << false << 0 << NetFailure::Kind::None << QString();
        QTest::newRow("500 with the gateway's words")
            << local << 500 << QByteArray("ERRO 12: sessão inválida\r\n") << false << 0 << NetFailure::Kind::Rejected
            << QStringLiteral("O servidor de SMS recusou o pedido (resposta HTTP 500).\n"
                              "Resposta do servidor: ERRO 12: sessão inválida");
        QTest::newRow("404 as a web page")
            << local << 404
            << QByteArray("<html><head><title>x</title><style>p{}</style></head><body><h1>Não encontrado</h1>"
                          "<p>A &amp; B</p></body></html>")
            << false << 0 << NetFailure::Kind::Rejected
            << QStringLiteral("O servidor de SMS recusou o pedido (resposta HTTP 404).\n"
                              "Resposta do servidor: Não encontrado A & B");
        QTest::newRow("503 without a body: its reason phrase")
            << local << 503 << QByteArray() << false << 0 << NetFailure::Kind::Rejected
            << QStringLiteral("O servidor de SMS recusou o pedido (resposta HTTP 503).\n"
                              "Resposta do servidor: Error");
        QTest::newRow("unknown host") << QStringLiteral("http://sms.gateway.invalid") << 200 << QByteArray() << false
                                      << 0 << NetFailure::Kind::NotFound
                                      << QStringLiteral(
                                             "O endereço do servidor de SMS não foi encontrado (sms.gateway.invalid).");
        QTest::newRow("refused") << local << 200 << QByteArray() << true << 0 << NetFailure::Kind::Refused
                                 << QStringLiteral("O servidor de SMS recusou a ligação (127.0.0.1, porta %port).");
        QTest::newRow("too slow") << local << 200 << QByteArray() << false << 1500 << NetFailure::Kind::NoAnswer
                                  << QStringLiteral(
                                         "O servidor de SMS não respondeu a tempo (127.0.0.1, porta %port).");
    }
    void replyKinds()
    {
        QFETCH(QString, address);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, refuse);
        QFETCH(int, delayMs);
        QFETCH(NetFailure::Kind, kind);
        QFETCH(QString, text);
        HttpRecorder server;
        server.replyStatus = status;
        server.replyDelayMs = delayMs;
        server.replyBody = body;
        if (refuse)
            server.refuseConnections();
        const QString port = QString::number(server.port());
        // One request reaches the server, none where the connection is refused or the address
        // leads to no server of ours.
        const int reaching = !refuse && address.contains(QStringLiteral("%port")) ? 1 : 0;
        HttpSender sender;
        sender.timeoutMs = 300;
        std::optional<HttpSender::Reply> got;
        // The request carries the account and the message: no failure repeats them.
        sender.navigate(QUrl(address.replace(QStringLiteral("%port"), port)
                            + QStringLiteral("/index.php?session=conta.secreta&text=ol%C3%A1")),
            [&](const HttpSender::Reply& r) { got = r; });
        QCOMPARE(sender.pending(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
        QCOMPARE(sender.pending(), 0);
        QCOMPARE(got->failure.kind, kind);
        QCOMPARE(got->ok(), kind == NetFailure::Kind::None);
        const QString shown = got->failureText();
        QCOMPARE(shown, text.replace(QStringLiteral("%port"), port));
        QVERIFY2(!shown.contains(QStringLiteral("conta.secreta")) && !shown.contains(QStringLiteral("index.php")),
            qPrintable(shown));
        if (kind == NetFailure::Kind::None || kind == NetFailure::Kind::Rejected) {
            QCOMPARE(got->status, status);
            QCOMPARE(got->body, body);
        }
        QCOMPARE(server.requests().size(), reaching);
    }

    // An error page's words as a failure tells them: only the page's start is kept, and what a
    // browser never shows is left out (a head, a script, a style; a script or a style never closed,
    // as in a page cut short, hides the rest).
    void errorPageWords_data()
    {
        QTest::addColumn<QByteArray>("page");
        QTest::addColumn<QString>("words");
        QByteArray large = "<html><head><title>Erro</title><style>h1{}</style></head><body><h1>Erro 500</h1>"
                           "<p>A sess\xc3\xa3o expirou.</p><script>";
        while (large.size() < 400 * 1024)
            large += "linhas.push('<p>' + n + '</p>');\n";
        large += "</script><p>Depois do script.</p></body></html>";
        QTest::newRow("400 KB") << large << QStringLiteral("Erro 500 A sessão expirou.");
        QTest::newRow("a script never closed")
            << QByteArray("<html><body><p>Pedido inv\xc3\xa1lido.</p><script>var aviso = \"<b>escondido</b>\";")
            << QStringLiteral("Pedido inválido.");
        const QByteArray nested = "<HEAD><Title>t</Title><style>p{}<style>q{}</style ></HEAD>"
                                  "<body><div><p>Conta <b><i>bloqueada</i></b>: contacte o suporte.</p></div>"
                                  "<script type=\"x\">if (a<b && c>d) {}</SCRIPT>Limite: 3 < 5";
        QTest::newRow("nested tags") << nested << QStringLiteral("Conta bloqueada : contacte o suporte. Limite: 3 < 5");
        QTest::newRow("a head never closed")
            << QByteArray("<head><title>Servi\xc3\xa7o indispon\xc3\xadvel</title><body>Tente mais tarde.")
            << QStringLiteral("Serviço indisponível Tente mais tarde.");
    }
    void errorPageWords()
    {
        QFETCH(QByteArray, page);
        QFETCH(QString, words);
        HttpRecorder server;
        server.replyStatus = 500;
        server.replyBody = page;
        HttpSender sender;
        std::optional<HttpSender::Reply> got;
        sender.navigate(
            QUrl(server.baseUrl() + QStringLiteral("/index.php")), [&](const HttpSender::Reply& r) { got = r; });
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
        QCOMPARE(got->failureText(),
            QStringLiteral("O servidor de SMS recusou o pedido (resposta HTTP 500).\nResposta do servidor: ") + words);
        QCOMPARE(got->body, page.left(HttpSender::bodyKept));
    }

    // A request dropped by abortAll() or by the sender's end never calls back, even when the
    // server answers afterwards.
    void droppedRequestsNeverCallBack()
    {
        HttpRecorder server;
        server.replyDelayMs = 200;
        int calls = 0;
        HttpSender kept;
        kept.navigate(QUrl(server.baseUrl() + QStringLiteral("/a")), [&](const HttpSender::Reply&) { ++calls; });
        auto gone = std::make_unique<HttpSender>();
        gone->navigate(QUrl(server.baseUrl() + QStringLiteral("/b")), [&](const HttpSender::Reply&) { ++calls; });
        QVERIFY(server.waitFor(2));
        kept.abortAll();
        QCOMPARE(kept.pending(), 0);
        gone.reset();
        server.settle(500);
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(TestNet)
#include "tst_net.moc"
