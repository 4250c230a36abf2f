// The HTTP sender against a real local server: what it makes of each kind of answer (a 2xx, an
// error status, a refused connection, no answer in time) and that a dropped request never calls
// back.

#include "HttpRecorder.h"
#include "net/HttpSender.h"

#include <QTest>
#include <memory>
#include <optional>

using net::HttpSender;
using testing::HttpRecorder;

Q_DECLARE_METATYPE(HttpSender::Failure)

class TestNet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replyKinds_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<HttpSender::Failure>("failure");
        QTest::addColumn<QString>("text");
        QTest::newRow("200") << 200 << false << 0 << HttpSender::Failure::None << QString();
        QTest::newRow("202") << 202 << false << 0 << HttpSender::Failure::None << QString();
        QTest::newRow("500") << 500 << false << 0 << HttpSender::Failure::Status
                             << QStringLiteral("O servidor de SMS recusou o pedido (resposta HTTP 500).");
        QTest::newRow("404") << 404 << false << 0 << HttpSender::Failure::Status
                             << QStringLiteral("O servidor de SMS recusou o pedido (resposta HTTP 404).");
        QTest::newRow("refused") << 200 << true << 0 << HttpSender::Failure::Refused
                                 << QStringLiteral("O servidor de SMS recusou a ligação.");
        QTest::newRow("too slow") << 200 << false << 1500 << HttpSender::Failure::NoAnswer
                                  << QStringLiteral("O servidor de SMS não respondeu a tempo.");
    }
    void replyKinds()
    {
        QFETCH(int, status);
        QFETCH(bool, refuse);
        QFETCH(int, delayMs);
        QFETCH(HttpSender::Failure, failure);
        QFETCH(QString, text);
        HttpRecorder server;
        server.replyStatus = status;
        server.replyDelayMs = delayMs;
        server.replyBody = "resposta";
        if (refuse)
            server.refuseConnections();
        HttpSender sender;
        sender.timeoutMs = 300;
        std::optional<HttpSender::Reply> got;
        sender.navigate(
            QUrl(server.baseUrl() + QStringLiteral("/x?a=1")), [&](const HttpSender::Reply& r) { got = r; });
        QCOMPARE(sender.pending(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 5000);
        QCOMPARE(sender.pending(), 0);
        QCOMPARE(got->failure, failure);
        QCOMPARE(got->ok(), failure == HttpSender::Failure::None);
        QCOMPARE(got->failureText(), text);
        if (!refuse && delayMs == 0) {
            QCOMPARE(got->status, status);
            QCOMPARE(got->body, QByteArray("resposta"));
        }
        QCOMPARE(server.requests().size(), refuse ? 0 : 1);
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
