#include "HttpSender.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <utility>

namespace net
{

namespace
{
HttpSender::Failure failureOf(const QNetworkReply& reply, int status)
{
    switch (reply.error()) {
    case QNetworkReply::NoError:
        break;
    case QNetworkReply::ConnectionRefusedError:
        return HttpSender::Failure::Refused;
    // The transfer timeout aborts the reply; abortAll() never lets its replies get here.
    case QNetworkReply::OperationCanceledError:
    case QNetworkReply::TimeoutError:
        return HttpSender::Failure::NoAnswer;
    default:
        // An error status still comes with its status code; the code says more than the text.
        if (status == 0)
            return HttpSender::Failure::Transfer;
        break;
    }
    if (status < 200 || status > 299)
        return HttpSender::Failure::Status;
    return HttpSender::Failure::None;
}
} // namespace

QString HttpSender::Reply::failureText() const
{
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::Status:
        return QStringLiteral("O servidor de SMS recusou o pedido (resposta HTTP %1).").arg(status);
    case Failure::Refused:
        return QStringLiteral("O servidor de SMS recusou a ligação.");
    case Failure::NoAnswer:
        return QStringLiteral("O servidor de SMS não respondeu a tempo.");
    case Failure::Transfer:
        return QStringLiteral("Não foi possível contactar o servidor de SMS (%1).").arg(error);
    }
    return {};
}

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
        if (reply->error() != QNetworkReply::NoError)
            r.error = reply->errorString();
        r.failure = failureOf(*reply, r.status);
        if (reply->isOpen())
            r.body = reply->readAll();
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
