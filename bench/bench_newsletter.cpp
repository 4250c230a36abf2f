// A newsletter run to 1,000 recipients on a local SMTP server with no pause, against bare libcurl
// sends of the same message bytes in the same run, one connection per message as a plain session
// sends them: messages per second, and the verdict that the run, which builds every message, takes
// at most twice the bare sends.
//
//   bench_newsletter [messages]   (default 1000)
#include "BenchSupport.h"
#include "NewsletterSend.h"
#include "net/MailMessage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <curl/curl.h>

namespace
{

struct Upload {
    const QByteArray* data;
    qsizetype offset = 0;
};

size_t readData(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    const qsizetype n = qMin<qsizetype>(qsizetype(size * count), up->data->size() - up->offset);
    memcpy(buffer, up->data->constData() + up->offset, size_t(n));
    up->offset += n;
    return size_t(n);
}

// The same bytes, one connection per message, nothing else.
void bareSends(int port, const QByteArray& bytes, int count)
{
    const QByteArray url = "smtp://127.0.0.1:" + QByteArray::number(port);
    for (int i = 0; i < count; ++i) {
        CURL* c = curl_easy_init();
        curl_slist* rcpt = curl_slist_append(nullptr, "<paciente@exemplo.pt>");
        Upload up { &bytes };
        curl_easy_setopt(c, CURLOPT_URL, url.constData());
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, "<clinica@exemplo.pt>");
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readData);
        curl_easy_setopt(c, CURLOPT_READDATA, &up);
        if (curl_easy_perform(c) != CURLE_OK)
            std::fprintf(stderr, "bare send %d failed\n", i);
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(c);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? QByteArray(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral(TAVOMERA_SOURCE_DIR "/tests/support/smtp_server.py"), QStringLiteral("--out"),
            dir.filePath(QStringLiteral("out.jsonl")), QStringLiteral("--discard") });
    if (!server.waitForStarted() || !server.waitForReadyRead(10000)) {
        std::fprintf(stderr, "the local SMTP server did not start\n");
        return 1;
    }
    const int port = server.readLine().trimmed().toInt();

    net::MailMessage m;
    m.parts << net::MailMessage::Part { QStringLiteral("text/plain"), QString() }
            << net::MailMessage::Part { QStringLiteral("text/html"),
                   QStringLiteral("<html><body><p>Promoção de Março: fisioterapia e pilates € 20</p></body></html>")
                       .repeated(40) };
    clinic::NewsletterRun run;
    run.account.email = QStringLiteral("clinica@exemplo.pt");
    run.account.host = QStringLiteral("127.0.0.1");
    run.account.port = port;
    run.senderName = QStringLiteral("Clínica");
    run.subject = QStringLiteral("Novidades de Março");
    const QList<QStringList> recipients(count, QStringList { QStringLiteral("paciente@exemplo.pt") });

    net::MailMessage one = m;
    one.to = recipients.first();
    one.subject = run.subject;
    one.fromAddress = run.account.email;
    one.fromName = run.senderName;
    const QByteArray bytes = net::buildMessage(one);

    // In turns of a fifth each, so that neither side has the server warmer or the machine quieter.
    constexpr int turns = 5;
    double bareMs = 0, runMs = 0;
    for (int i = 0; i < turns; ++i) {
        const QList<QStringList> part = recipients.mid(count * i / turns, count * (i + 1) / turns - count * i / turns);
        QElapsedTimer t;
        t.start();
        bareSends(port, bytes, int(part.size()));
        bareMs += double(t.nsecsElapsed()) / 1e6;
        t.restart();
        run.send(m, part);
        runMs += double(t.nsecsElapsed()) / 1e6;
    }

    bench::report(QStringLiteral("newsletter plain run, %1 messages").arg(count), runMs, bareMs);
    std::printf("%-46s %9.1f msg/s   bare loop %9.1f msg/s\n", "messages per second", count * 1000.0 / runMs,
        count * 1000.0 / bareMs);
    constexpr double limit = 2;
    const double ratio = bareMs > 0 ? runMs / bareMs : 0;
    bench::verdict(QStringLiteral("newsletter run against the bare sends"), ratio <= limit,
        QStringLiteral("x%1: %2 ms for %3 messages, bare %4 ms; limit x%5")
            .arg(ratio, 0, 'f', 2)
            .arg(runMs, 0, 'f', 0)
            .arg(count)
            .arg(bareMs, 0, 'f', 0)
            .arg(limit),
        "within the limit", "over the limit");
    server.closeWriteChannel();
    server.waitForFinished(5000);
    return 0;
}
