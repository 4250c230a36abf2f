#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <functional>

class QNetworkAccessManager;
class QNetworkReply;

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

    // What went wrong with a request, as far as the sender can tell.
    enum class Failure {
        None, // a 2xx answer
        Status, // the server answered with another status
        Refused, // nothing listens at the address
        NoAnswer, // no reply within timeoutMs
        Transfer, // any other network failure (name not found, connection cut, TLS, ...)
    };

    struct Reply {
        int status = 0; // HTTP status, 0 when no answer came
        QByteArray body;
        QString error; // the network layer's text; empty when the transfer itself worked
        Failure failure = Failure::None;
        bool ok() const { return failure == Failure::None; }
        // What failed, in Portuguese, for a warning box ("" when the request worked).
        QString failureText() const;
    };
    using Callback = std::function<void(const Reply&)>;

    // Starts a GET and returns at once. Without a callback the reply is never read (the booking
    // confirmation); with one, it runs on the event loop when the reply is in. A callback never
    // runs after abortAll() or once the sender is destroyed.
    void navigate(const QUrl& url, Callback done = {});
    // Drops every request still waiting for its reply, without running their callbacks.
    void abortAll();

    int pending() const { return int(replies_.size()); }
    QUrl lastUrl() const { return last_; }
    // A request that gets no bytes for this long is dropped (Failure::NoAnswer), so a dead
    // gateway cannot pile up sockets or keep a sender waiting.
    int timeoutMs = 30000;

Q_SIGNALS:
    void started(const QUrl& url);
    void finished(const QUrl& url, int status);

private:
    QNetworkAccessManager* manager_;
    QList<QNetworkReply*> replies_;
    QUrl last_;
};

} // namespace net
