#include "HttpSender.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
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
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, done = std::move(done)] {
        replies_.removeOne(reply);
        reply->deleteLater();
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->isOpen())
            r.body = reply->readAll();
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
