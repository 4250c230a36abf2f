#include "HttpSender.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>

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

HttpSender::~HttpSender() = default;

void HttpSender::navigate(const QUrl& url, Callback done)
{
    last_ = url;
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager_->get(request);
    ++pending_;
    Q_EMIT started(url);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, done = std::move(done)] {
        --pending_;
        Reply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError)
            r.error = reply->errorString();
        if (done) {
            r.body = reply->readAll();
            done(r);
        }
        reply->deleteLater();
        Q_EMIT finished(url, r.status);
    });
}

} // namespace net
