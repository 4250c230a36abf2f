#include "HttpSender.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>
#include <utility>

namespace net
{

HttpSender::HttpSender(QObject* parent)
    : QObject(parent)
    , manager_(new QNetworkAccessManager(this))
{
    // The gateway is reached directly, as the browser control of the clinic's workstation did;
    // a proxy taken from the environment would also swallow requests to a local test server.
    manager_->setProxy(QNetworkProxy::NoProxy);
}

HttpSender::~HttpSender()
{
    abortAll();
}

void HttpSender::navigate(const QUrl& url, Callback done)
{
    last_ = url;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager_->get(request);
    replies_.append(reply);
    Q_EMIT started(url);
    // The body is read as it comes: its start is kept, the rest dropped.
    auto body = std::make_shared<QByteArray>();
    auto readOn = [reply, body] {
        if (!reply->isOpen())
            return;
        if (body->size() < bodyKept)
            body->append(reply->read(bodyKept - body->size()));
        reply->skip(reply->bytesAvailable());
    };
    connect(reply, &QIODevice::readyRead, this, readOn);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, body, readOn, done = std::move(done)] {
        replies_.removeOne(reply);
        reply->deleteLater();
        readOn();
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.body = *body;
        r.failure = httpFailure(Service::Sms, url, reply->error(), r.status,
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString(), r.body, reply->errorString());
        Q_EMIT finished(url, r.status);
        if (done)
            done(r);
    });
}

void HttpSender::abortAll()
{
    const QList<QNetworkReply*> replies = std::exchange(replies_, {});
    for (QNetworkReply* reply : replies) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

} // namespace net
