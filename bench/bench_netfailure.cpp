// The failure text of a 40 KB and a 400 KB error page side by side: the mapping alone
// (httpFailure, as the SMS sender calls it), and the whole request through the sender against a
// local HTTP server. The text should cost in proportion to the page (a ratio near 10) or less:
// the verdict holds up to twice that, past which the cost grows faster than the page.
#include "BenchSupport.h"
#include "net/HttpSender.h"
#include "net/NetFailure.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <cstdio>

namespace
{

// An error page of about `bytes` bytes: a head with a title, a style and a script, then a table
// of rows. An unbalanced page opens a <head> on every row and never closes it.
QByteArray errorPage(qsizetype bytes, bool unbalanced)
{
    QByteArray p = "<!DOCTYPE html><html><head><title>500 Internal Server Error</title>"
                   "<style>body{font-family:sans-serif}td{padding:2px}</style>"
                   "<script>window.onload=function(){document.title+=' ';};</script></head>"
                   "<body><h1>Erro interno</h1><p>A sess\xc3\xa3o expirou &amp; o pedido falhou.</p><table>\n";
    for (int row = 1; p.size() < bytes; ++row)
        p += "<tr><td>#" + QByteArray::number(row) + "</td><td>" + (unbalanced ? "<head>" : "")
            + "gateway/index.php:" + QByteArray::number(row * 7) + " enviarapi()</td></tr>\n";
    return p + "</table></body></html>";
}

// Answers every GET with a 500 and the page.
class PageServer : public QObject
{
public:
    QByteArray page;
    PageServer()
    {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    if (!s->readAll().contains("\r\n\r\n"))
                        return;
                    s->write("HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/html; charset=utf-8\r\n"
                             "Content-Length: "
                        + QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
                    s->disconnectFromHost();
                });
            }
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/index.php").arg(server_.serverPort())); }

private:
    QTcpServer server_;
};

constexpr double limit = 20; // twice the page's own growth

double mappingMs(const QByteArray& page, QString* text)
{
    const QUrl url(QStringLiteral("http://127.0.0.1/index.php"));
    return bench::timeMs([&] {
        *text = net::httpFailure(net::Service::Sms, url, QNetworkReply::InternalServerError, 500,
            QStringLiteral("Internal Server Error"), page, QString())
                    .text();
    });
}

double requestMs(PageServer& server, QString* text)
{
    net::HttpSender sender;
    return bench::timeMs([&] {
        QEventLoop loop;
        sender.navigate(server.url(), [&](const net::HttpSender::Reply& r) {
            *text = r.failureText();
            loop.quit();
        });
        loop.exec();
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PageServer server;
    for (const bool unbalanced : { false, true }) {
        std::printf("%s error page\n", unbalanced ? "unbalanced" : "ordinary");
        double mapping[2] = {};
        double request[2] = {};
        const qsizetype sizes[] = { 40 * 1024, 400 * 1024 };
        for (int i = 0; i < 2; ++i) {
            server.page = errorPage(sizes[i], unbalanced);
            QString mapped;
            QString received;
            mapping[i] = mappingMs(server.page, &mapped);
            request[i] = requestMs(server, &received);
            std::printf("  %4lld KB  failure text %9.2f ms   whole request %9.2f ms\n", qint64(sizes[i] / 1024),
                mapping[i], request[i]);
            if (i == 0)
                std::printf(
                    "  text: %s\n", qPrintable(QString(mapped).replace(QLatin1Char('\n'), QLatin1String(" | "))));
            if (mapped != received)
                std::printf("  the request's text differs: %s\n", qPrintable(received));
        }
        const double growth[2]
            = { mapping[0] > 0 ? mapping[1] / mapping[0] : 0.0, request[0] > 0 ? request[1] / request[0] : 0.0 };
        std::printf("  400 KB / 40 KB: failure text %.1f   whole request %.1f\n", growth[0], growth[1]);
        const char* parts[2] = { "failure text", "whole request" };
        for (int i = 0; i < 2; ++i)
            bench::verdict(QStringLiteral("%1, %2 error page")
                               .arg(QLatin1String(parts[i]), QLatin1String(unbalanced ? "unbalanced" : "ordinary")),
                growth[i] <= limit,
                QStringLiteral("x%1 for a page 10 times larger, limit x%2")
                    .arg(growth[i], 0, 'f', 1)
                    .arg(limit, 0, 'f', 0));
    }
    return 0;
}
