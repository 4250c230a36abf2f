#pragma once

#include "net/NetFailure.h"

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

// HTTP GET to the SMS gateway without blocking the user-interface thread: navigate() starts the
// request and returns at once, and the reply comes back on the event loop, so a slow or dead
// gateway never freezes the window that sends.
class HttpSender : public QObject
{
    Q_OBJECT
public:
    explicit HttpSender(QObject* parent = nullptr);
    ~HttpSender() override;

    // How much of a reply's body is kept: the gateway's answer and the words of an error page
    // lie at its start; the rest is read and dropped, so a large page costs no memory or time.
    static constexpr qsizetype bodyKept = 16 * 1024;

    struct Reply {
        int status = 0; // HTTP status, 0 when no answer came
        QByteArray body; // the body's first bodyKept bytes
        NetFailure failure; // Kind::None for a 2xx answer
        bool ok() const { return !failure.failed(); }
        // What failed, in Portuguese, for a warning box ("" when the request worked).
        QString failureText() const { return failure.text(); }
    };
    using Callback = std::function<void(const Reply&)>;

    // Starts a GET and returns at once. The callback, if any, runs on the event loop when the
    // reply is in; never after abortAll() or once the sender is destroyed.
    void navigate(const QUrl& url, Callback done = {});
    // Drops every request still waiting for its reply, without running their callbacks.
    void abortAll();

    int pending() const { return int(replies_.size()); }
    QUrl lastUrl() const { return last_; }
    // A request that gets no bytes for this long is dropped (Kind::NoAnswer), so a dead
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
