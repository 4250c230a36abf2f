#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTcpServer>

namespace testing
{

// A small HTTP server on 127.0.0.1 that records every GET it receives and answers with a fixed
// body: 200 unless told otherwise, at once or after a delay; it can also stop listening, so a
// connection is refused. Values are decoded the way a web gateway decodes a query string: percent escapes
// as UTF-8 and "+" as a blank, so a raw "+" that should have been escaped shows up as a blank.
class HttpRecorder : public QObject
{
    Q_OBJECT
public:
    struct Request {
        QString method;
        QString path; // "/index.php"
        QByteArray rawTarget; // the request target exactly as sent
        QList<QPair<QString, QString>> items; // keys and decoded values, in order
        // When it arrived and when its answer was written, on the monotonic clock of the program's timers.
        qint64 receivedNs = 0;
        qint64 answeredNs = 0;
        QString value(const QString& key) const; // first value of key ("" when absent)
        bool has(const QString& key) const;
        QStringList keys() const;
    };

    explicit HttpRecorder(QObject* parent = nullptr);
    QString baseUrl() const; // "http://127.0.0.1:<port>"
    quint16 port() const { return port_; }
    const QList<Request>& requests() const { return requests_; }
    void clear() { requests_.clear(); }
    // Runs the event loop until n requests have arrived or the time is up.
    bool waitFor(int n, int timeoutMs = 5000);
    // Runs the event loop for a while, so a request that was wrongly started would arrive.
    void settle(int ms = 400);

    QByteArray replyBody = "OK";
    int replyStatus = 200;
    // Status of the n-th request received (from 0); requests beyond the list get replyStatus.
    QList<int> replyStatuses;
    // How long a request waits for its answer (the request is recorded at once).
    int replyDelayMs = 0;
    // Stops listening: the port stays known, and connecting to it is refused.
    void refuseConnections();

Q_SIGNALS:
    void received(const testing::HttpRecorder::Request& request);

private:
    void onConnection();
    QTcpServer server_;
    quint16 port_ = 0;
    QList<Request> requests_;
};

} // namespace testing
