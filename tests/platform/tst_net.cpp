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
