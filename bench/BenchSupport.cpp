/*
 * Implements the shared bench helpers. A scratch database is built by the create-db script and
 * switched to asynchronous writes with gfix. Timings are the best of several runs, and memory is
 * read from the allocator and from /proc. A query's SQL is captured with the values it would bind.
 * StatementLog wraps each given query's beforeOpen handler and puts the old one back in its
 * destructor, so it has to go before those queries do. The bare loop runs a statement straight
 * through the db::fb layer in a transaction, counting fetched rows up to a limit; it is the
 * baseline that report() and the verdicts compare with.
 */
#include "BenchSupport.h"

#include "db/Fb.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace bench
{

// Output of gfix goes straight to this process's channels; any exit other than a normal one with
// code 0 aborts the run through qFatal.
void setForcedWrites(const QString& path, bool on)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("gfix"),
        { QStringLiteral("-write"), on ? QStringLiteral("sync") : QStringLiteral("async"), QStringLiteral("-user"),
            QStringLiteral("SYSDBA"), path });
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        qFatal("gfix -write failed");
}

std::unique_ptr<db::Connection> scratchDatabase(const QString& name)
{
    // The folder is static, so all scratch databases of one process share it until exit; asking
    // twice for the same name replaces the earlier file.
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/tavomera-bench-XXXXXX"));
    const QString path = dir.path() + QLatin1Char('/') + name + QStringLiteral(".fdb");
    QFile::remove(path);
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("bash"), { QStringLiteral(TAVOMERA_SOURCE_DIR "/scripts/create-db"), path });
    p.waitForFinished(-1);
    if (p.exitCode() != 0)
        qFatal("create-db failed");
    // Seeding a million rows waits on the disk for every page otherwise; writes go through it
    // again where a bench times them (syncWrites).
    setForcedWrites(path, false);
    auto c = std::make_unique<db::Connection>();
    // The path is set through the hook the connection runs before connecting, not once here.
    c->beforeConnect = [path](db::Connection& conn) { conn.databaseName = path; };
    c->connect();
    return c;
}

double timeMs(const std::function<void()>& f, int runs)
{
    // With runs of zero nothing is timed and 1e300 comes back.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        best = std::min(best, double(t.nsecsElapsed()) / 1e6);
    }
    return best;
}

qint64 heapBytes()
{
    // uordblks counts bytes in chunks in use and hblkhd bytes in blocks mapped directly. Their sum
    // is what is allocated and not freed, whatever pages the allocator keeps resident.
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
}

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The second field of statm is resident pages, so 5000 pages at a 4096-byte page give
    // 20,480,000 bytes; a missing field gives 0.
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? parts[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

qint64 peakResidentBytes()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The line reads like "VmHWM:   123456 kB". After the six-character label the first token is
    // in kB, so 123456 gives 126,418,944 bytes; no such line gives 0.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return 0;
}

Statement statementOf(db::Query& q)
{
    Statement st { q.sql().text(), {} };
    // Each parameter, in the order parseParams names them, takes the value of the master's field
    // of that name when the master is open and has it; otherwise it takes the query's own
    // parameter.
    db::Query* master = q.masterSource() ? q.masterSource()->dataset() : nullptr;
    for (const QString& name : db::fb::parseParams(st.sql).names) {
        db::Field* f = master && master->active() ? master->findField(name) : nullptr;
        st.params << (f ? f->value() : q.param(name));
    }
    return st;
}

QVector<Statement> openStatements(const QObject* window)
{
    QVector<Statement> out;
    // Closed queries are skipped, so the list shows only what the window has open at this moment.
    for (db::Query* q : window->findChildren<db::Query*>())
        if (q->active())
            out << statementOf(*q);
    return out;
}

StatementLog::StatementLog(const QList<db::Query*>& queries)
{
    for (db::Query* q : queries) {
        // The earlier handler is kept and runs first, so the logged statement includes whatever
        // that handler changed before the open.
        const db::Query::Event before = q->events.beforeOpen;
        saved_.append({ q, before });
        q->events.beforeOpen = [this, before](db::Query& opened) {
            if (before)
                before(opened);
            statements.append(statementOf(opened));
        };
    }
}

StatementLog::~StatementLog()
{
    // Every wrapped query gets back the handler it had when the log was built.
    for (const auto& [q, before] : std::as_const(saved_))
        q->events.beforeOpen = before;
}

int bareFetchIn(db::Connection& c, unsigned int* tr, const Statement& st, int limit)
{
    int rows = 0;
    // The statement is prepared on the connection's own handle inside the caller's transaction.
    // Rows are fetched but no column is read.
    db::fb::Statement s(c.handlePtr(), tr, st.sql);
    s.bind(st.params);
    s.execute();
    // The limit is tested before fetch(), so no row past the limit is fetched; a limit of 0
    // executes and fetches nothing, and a negative one fetches all.
    while ((limit < 0 || rows < limit) && s.fetch())
        ++rows;
    return rows;
}

int bareFetch(db::Connection& c, const QString& sql, const QVariantList& params, int limit)
{
    int rows = 0;
    // Each call runs in a transaction of its own, unlike bareFetchIn.
    c.transaction().run([&](unsigned int* tr) { rows = bareFetchIn(c, tr, { sql, params }, limit); });
    return rows;
}

double bareFirstRows(db::Connection& c, const QVector<Statement>& statements)
{
    return timeMs([&] {
        // Each statement stops at fetchBatch rows, the batch a cursor reading on demand reads
        // first.
        for (const Statement& st : statements)
            bareFetch(c, st, db::Query::fetchBatch);
    });
}

void seedPatients(db::Connection& c, int patients, int from)
{
    // Only the first seeding creates the user, so a later call with a nonzero `from` does not
    // insert key 1 again.
    if (from == 0)
        c.execute(QStringLiteral(
            "insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, editar_dados, "
            "eliminar_dados, administrador, todos_pacientes, activo) values (1, 'Ana Sá', 'ana123', 1, 1, 1, 1, 1, "
            "1)"));
    // Ten names in turn (one in ten is a "Conceição"), one patient in fifty in Porto.
    c.execute(QStringLiteral(
        "execute block as declare i integer = %2; begin "
        "while (i < %1) do begin "
        "insert into paciente (num_paciente, nome, morada, localidade, cod_postal, email, contacto1, contacto2, "
        "data_nascimento, sexo, profissao, contribuinte, num_bi, cartao_utente, num_processo, responsavel, regra) "
        "values (0, decode(mod(:i, 10), 0, 'João Gonçalves', 1, 'Maria da Conceição', 2, 'Ana D''Almeida', "
        "3, 'José Álvaro Antunes', 4, 'Rita Sá', 5, 'Pedro Reis', 6, 'Sofia Lima', 7, 'Inês Araújo', "
        "8, 'Tomás Gonçalo', 'Luísa Brás') || ' ' || :i, "
        "'Rua da Conceição ' || mod(:i, 300), iif(mod(:i, 50) = 0, 'Porto', 'Localidade ' || mod(:i, 49)), "
        "'4000-' || mod(:i, 999), 'p' || :i || '@exemplo.pt', '91' || lpad(:i, 7, '0'), '22' || lpad(:i, 7, '0'), "
        "dateadd(-mod(:i, 30000) day to date '2020-01-01'), 1 + mod(:i, 2), 'Profissão', lpad(:i, 9, '0'), "
        "lpad(:i, 8, '0'), lpad(:i, 9, '1'), :i, 1, mod(:i, 2)); i = i + 1; end end")
                  .arg(patients)
                  .arg(from));
}

void report(const QString& what, double ms, double baselineMs)
{
    // The ratio prints as 0 when the baseline is not positive.
    std::printf("%-46s %9.1f ms   bare loop %9.1f ms   ratio %.2f\n", qPrintable(what), ms, baselineMs,
        baselineMs > 0 ? ms / baselineMs : 0.0);
    std::fflush(stdout);
}

void notePeriodWithoutEnd(
    db::Connection& c, const db::Query& cursor, const QDateTime& from, const QString& what, const QString& then)
{
    const QString since = QStringLiteral(" from agenda where datahora_inicio >= ?");
    const int bookings = c.scalar(QStringLiteral("select count(*)") + since, { from }).toInt();
    const QDateTime last = c.scalar(QStringLiteral("select max(datahora_inicio)") + since, { from }).toDateTime();
    // The note is printed only when the cursor holds at least every booking since `from` and the
    // last of them lies more than a month after today.
    if (cursor.rowCount() < bookings || !last.isValid() || last.date() <= QDate::currentDate().addMonths(1))
        return;
    std::printf("note: %s has no end: it holds all %d bookings from %s on, the last on %s; %s\n", qPrintable(what),
        bookings, qPrintable(from.date().toString(Qt::ISODate)), qPrintable(last.date().toString(Qt::ISODate)),
        qPrintable(then));
}

void verdict(const QString& what, bool held, const QString& figures, const char* heldWord, const char* brokenWord)
{
    std::printf("verdict: %s: %s (%s)\n", qPrintable(what), held ? heldWord : brokenWord, qPrintable(figures));
    std::fflush(stdout);
}

void growthVerdict(const QString& what, const QString& unit, int small, double smallMs, int large, double largeMs)
{
    // With small 10,000 and large 100,000 the factor is 10 and the limit x20. For 3 ms and 50 ms
    // the growth is 16.7, so the verdict holds. A smallMs of 0 gives growth 0, which always holds.
    const double factor = double(large) / small;
    const double growth = smallMs > 0 ? largeMs / smallMs : 0;
    const QLocale en(QLocale::English);
    verdict(what, growth <= 2 * factor,
        QStringLiteral("x%1 for %2 times the %3: %4 ms at %5, %6 ms at %7; limit x%8")
            .arg(growth, 0, 'f', 1)
            .arg(factor, 0, 'g', 3)
            .arg(unit)
            .arg(smallMs, 0, 'f', smallMs < 10 ? 2 : 1)
            .arg(en.toString(small))
            .arg(largeMs, 0, 'f', largeMs < 10 ? 2 : 1)
            .arg(en.toString(large))
            .arg(2 * factor, 0, 'g', 3));
}

QString reportMemo(const QString& name, double left, double width, const QString& text)
{
    // The text is HTML-escaped so quotes, ampersands and angle brackets stay inside the Text
    // attribute; the name is not escaped.
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="%2" Top="0" Width="%3" Height="18" Font.Name="Arial" )"
                          R"(Font.Height="-12" Text="%4"/>)")
        .arg(name)
        .arg(left)
        .arg(width)
        .arg(text.toHtmlEscaped());
}

QByteArray a4Report(const QString& bands)
{
    // `bands` is inserted verbatim between the page's opening tag and its footer.
    return (QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport>)"
                           R"(<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="15" )"
                           R"(RightMargin="15" TopMargin="15" BottomMargin="15">)")
        + bands
        + QStringLiteral(R"(<TfrxPageFooter Name="PageFooter1" Top="200" Height="20">%1</TfrxPageFooter>)")
              .arg(reportMemo(QStringLiteral("Pagina"), 0, 680, QStringLiteral("Página [Page#] de [TotalPages#]")))
        + QStringLiteral("</TfrxReportPage></TfrxReport>"))
        .toUtf8();
}

} // namespace bench
