#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;

namespace net
{

// HTTP GET without blocking the user-interface thread. It stands where the original program
// navigated a hidden web-browser control: navigate() starts the request and returns at once.
class HttpSender : public QObject
{
    Q_OBJECT
public:
    explicit HttpSender(QObject* parent = nullptr);
    ~HttpSender() override;

    struct Reply {
        int status = 0; // HTTP status, 0 when no answer came
        QByteArray body;
        QString error; // empty when the transfer itself worked
        bool ok() const { return error.isEmpty() && status >= 200 && status < 300; }
    };
    using Callback = std::function<void(const Reply&)>;

    // Starts a GET and returns at once. Without a callback the reply is never read (the booking
    // confirmation and the campaigns); with one, it runs on the event loop when the reply is in.
    void navigate(const QUrl& url, Callback done = {});

    int pending() const { return pending_; }
    QUrl lastUrl() const { return last_; }
    // A request that takes longer than this is dropped, so a dead gateway cannot pile up sockets.
    int timeoutMs = 30000;

Q_SIGNALS:
    void started(const QUrl& url);
    void finished(const QUrl& url, int status);

private:
    QNetworkAccessManager* manager_;
    QUrl last_;
    int pending_ = 0;
};

} // namespace net
