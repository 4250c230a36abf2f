/*
 * Records localhost HTTP requests and answers them with a configurable status and body. The server
 * listens on a port the system picks; each connection gets a heap buffer that collects bytes until
 * a full head arrives. The head is parsed into a Request, which is stored and then signalled, and
 * the answer is written at once or after a delay. waitFor and settle run short nested event loops,
 * so requests are only received while a test waits in them.
 */
#include "HttpRecorder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <stdexcept>

namespace testing
{

namespace
{
// Waits for events (sockets, timers) for at most ms, without spinning.
void pump(int ms)
{
    // A nested loop lets socket and timer events run; the single-shot quits it after ms.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString formDecode(QByteArray part)
{
    // Plus is turned to a blank before percent decoding, so "a+b%2B" becomes "a b+".
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}
} // namespace

QString HttpRecorder::Request::value(const QString& key) const
{
    for (const auto& kv : items)
        if (kv.first == key)
            return kv.second;
    return {};
}

bool HttpRecorder::Request::has(const QString& key) const
{
    for (const auto& kv : items)
        if (kv.first == key)
            return true;
    return false;
}

QStringList HttpRecorder::Request::keys() const
{
    QStringList out;
    for (const auto& kv : items)
        out << kv.first;
    return out;
}

HttpRecorder::HttpRecorder(QObject* parent)
    : QObject(parent)
{
    // Port 0 lets the system choose a free port.
    if (!server_.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("HttpRecorder: cannot listen on 127.0.0.1");
    port_ = server_.serverPort();
    connect(&server_, &QTcpServer::newConnection, this, &HttpRecorder::onConnection);
}

QString HttpRecorder::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port_);
}

void HttpRecorder::onConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // Owned by the two lambdas below; freed when the socket disconnects.
        auto* buffer = new QByteArray;
        connect(socket, &QTcpSocket::disconnected, socket, [socket, buffer] {
            delete buffer;
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            // Only a complete head is handled, and any body is ignored.
            const int end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer->left(end);
            // Drops the head and its four-byte blank line, leaving any later bytes.
            buffer->remove(0, end + 4);
            const QByteArray requestLine = head.left(head.indexOf("\r\n") < 0 ? head.size() : head.indexOf("\r\n"));
            const QList<QByteArray> parts = requestLine.split(' ');
            Request r;
            r.receivedNs = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
            r.method = QString::fromLatin1(parts.value(0));
            // value() yields an empty array when the request line has fewer parts.
            r.rawTarget = parts.value(1);
            const int q = r.rawTarget.indexOf('?');
            // The path is percent-decoded but, unlike the query, keeps "+".
            r.path = QString::fromUtf8(QByteArray::fromPercentEncoding(q < 0 ? r.rawTarget : r.rawTarget.left(q)));
            if (q >= 0) {
                for (const QByteArray& item : r.rawTarget.mid(q + 1).split('&')) {
                    if (item.isEmpty())
                        continue;
                    const int eq = item.indexOf('=');
                    // "a=1&b&&c=x+y" gives (a, "1"), (b, null) and (c, "x y"); the empty item is
                    // skipped.
                    r.items.append({ formDecode(eq < 0 ? item : item.left(eq)),
                        eq < 0 ? QString() : formDecode(item.mid(eq + 1)) });
                }
            }
            // Looked up by count before appending: the third request (index 2) gets
            // replyStatuses[2], or replyStatus when the list is shorter.
            const int status = replyStatuses.value(requests_.size(), replyStatus);
            requests_.append(r);
            QByteArray answer = "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error")
                + "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: "
                + QByteArray::number(replyBody.size()) + "\r\nConnection: close\r\n\r\n" + replyBody;
            // The socket may be gone before a delayed answer runs.
            QPointer<QTcpSocket> alive(socket);
            const qsizetype index = requests_.size() - 1;
            auto answerNow = [this, alive, answer, index] {
                if (!alive)
                    return;
                // clear() can shrink the list before a delayed answer fires.
                if (index < requests_.size())
                    requests_[index].answeredNs = QDeadlineTimer::current(Qt::PreciseTimer).deadlineNSecs();
                alive->write(answer);
                alive->disconnectFromHost();
            };
            if (replyDelayMs > 0)
                QTimer::singleShot(replyDelayMs, this, answerNow);
            else
                answerNow();
            // Emitted after the answer is written or scheduled.
            Q_EMIT received(r);
        });
    }
}

void HttpRecorder::refuseConnections()
{
    // Only stops new connections; sockets already open keep working.
    server_.close();
}

bool HttpRecorder::waitFor(int n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Waits in 10 ms slices, so it can run slightly past the deadline.
    while (requests_.size() < n && !deadline.hasExpired())
        pump(10);
    return requests_.size() >= n;
}

void HttpRecorder::settle(int ms)
{
    QDeadlineTimer deadline(ms);
    // Always waits the full time, whatever arrives.
    while (!deadline.hasExpired())
        pump(10);
}

} // namespace testing
