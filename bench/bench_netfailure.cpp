// The failure text of an error page: the mapping alone (httpFailure, as the SMS sender calls it)
// of a 40 KB and a 400 KB page, which should cost in proportion to the page (a ratio near 10) or
// less, the verdict holding up to twice that; and the whole request through the sender against a
// local HTTP server, on both sides of the 16 KB the sender keeps of a reply. Under the cut (1.5 KB
// against 15 KB) the request grows at most as the page does; past it (15 KB against 150 KB) only
// the dropped rest grows, so ten times the page stays within three times the time, as a flat path
// of bench/run-sizes.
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

constexpr double twiceThePage = 20; // the mapping: twice the page's own growth, for noise
// A request under the cut: work in proportion to the page beside a fixed round trip never grows
// faster than the page itself, and the round trip keeps it far below.
constexpr double thePage = 10;
constexpr double flat = 3; // past the cut: the kept part stays, only the dropped rest grows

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
    return bench::timeMs(
        [&] {
            QEventLoop loop;
            sender.navigate(server.url(), [&](const net::HttpSender::Reply& r) {
                *text = r.failureText();
                loop.quit();
            });
            loop.exec();
        },
        10);
}

void judge(const char* what, bool unbalanced, double smallKb, double largeKb, double growth, double limit)
{
    bench::verdict(QStringLiteral("%1, %2 error page")
                       .arg(QLatin1String(what), QLatin1String(unbalanced ? "unbalanced" : "ordinary")),
        growth <= limit,
        QStringLiteral("x%1 from %2 KB to %3 KB, limit x%4")
            .arg(growth, 0, 'f', 1)
            .arg(smallKb, 0, 'g')
            .arg(largeKb, 0, 'g')
            .arg(limit, 0, 'g'),
        limit == flat ? "flat" : "in proportion", limit == flat ? "grows" : "grows faster");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PageServer server;
    const QUrl url(QStringLiteral("http://127.0.0.1/index.php"));
    for (const bool unbalanced : { false, true }) {
        std::printf("%s error page\n", unbalanced ? "unbalanced" : "ordinary");
        const qsizetype mapped[] = { 40 * 1024, 400 * 1024 };
        double mapping[2] = {};
        for (int i = 0; i < 2; ++i) {
            QString text;
            mapping[i] = mappingMs(errorPage(mapped[i], unbalanced), &text);
            std::printf("  %5.1f KB  failure text  %9.2f ms\n", mapped[i] / 1024.0, mapping[i]);
            if (i == 0)
                std::printf("  text: %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1String(" | "))));
        }
        // The request's pages: two under the part the sender keeps, one ten times past it.
        const qsizetype requested[] = { 1536, 15 * 1024, 150 * 1024 };
        static_assert(15 * 1024 + 256 < net::HttpSender::bodyKept, "the middle page lies whole under the cut");
        double request[3] = {};
        for (int i = 0; i < 3; ++i) {
            server.page = errorPage(requested[i], unbalanced);
            QString received;
            request[i] = requestMs(server, &received);
            std::printf("  %5.1f KB  whole request %9.2f ms\n", requested[i] / 1024.0, request[i]);
            // The request's text is the mapping of what the sender kept of the page.
            const QString kept = net::httpFailure(net::Service::Sms, url, QNetworkReply::InternalServerError, 500,
                QStringLiteral("Internal Server Error"), server.page.left(net::HttpSender::bodyKept), QString())
                                     .text();
            if (kept != received)
                std::printf("  the request's text differs: %s\n", qPrintable(received));
        }
        const auto growth = [](double small, double large) { return small > 0 ? large / small : 0.0; };
        judge("failure text", unbalanced, 40, 400, growth(mapping[0], mapping[1]), twiceThePage);
        judge("whole request under the kept 16 KB", unbalanced, 1.5, 15, growth(request[0], request[1]), thePage);
        judge("whole request past the kept 16 KB", unbalanced, 15, 150, growth(request[1], request[2]), flat);
    }
    return 0;
}
