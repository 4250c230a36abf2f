#pragma once

// Shared pieces of the benchmarks: a scratch database, a timer, memory and the bare client loop
// that every figure is compared with.
#include "db/Connection.h"
#include "db/Query.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace bench
{

// Creates a fresh database from schema/ in a temporary folder and connects to it; its writes do
// not wait for the disk until setForcedWrites(path, true).
std::unique_ptr<db::Connection> scratchDatabase(const QString& name);
void setForcedWrites(const QString& path, bool on);
// Milliseconds taken by f (best of `runs`).
double timeMs(const std::function<void()>& f, int runs = 3);
// Resident memory of this process in bytes.
qint64 residentBytes();
// The most resident memory this process has had, in bytes.
qint64 peakResidentBytes();
// Bytes the allocator has handed out and not had back: exact, unlike the resident memory.
qint64 heapBytes();
// A statement with its values, one per parameter in order.
struct Statement {
    QString sql;
    QVariantList params;
};
// The statement a query runs as it stands: its SQL and the values it binds (its parameters, or
// its master's fields).
Statement statementOf(db::Query& q);
// The statement of every query of a window that is open, as it stands.
QVector<Statement> openStatements(const QObject* window);
// Every statement the queries open while the log lives, with its values, in order.
class StatementLog
{
public:
    explicit StatementLog(const QList<db::Query*>& queries);
    ~StatementLog();
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;
    QVector<Statement> statements;

private:
    QVector<QPair<db::Query*, db::Query::Event>> saved_;
};
// The baseline: prepare, bind, fetch every row with isc_dsql_fetch, touch nothing. With a limit,
// only that many rows: what a query reading on demand fetches before it shows them.
int bareFetch(db::Connection& c, const QString& sql, const QVariantList& params = {}, int limit = -1);
inline int bareFetch(db::Connection& c, const Statement& st, int limit = -1)
{
    return bareFetch(c, st.sql, st.params, limit);
}
// The same inside a transaction already running (Transaction::run): statements read together, as
// a cursor reads its rows and then some by their keys.
int bareFetchIn(db::Connection& c, unsigned int* tr, const Statement& st, int limit = -1);
// The bare fetch of what a window shows first: the first batch of rows of each statement, as a
// query reading on demand reads them (best of three runs).
double bareFirstRows(db::Connection& c, const QVector<Statement>& statements);
// User 1 "Ana Sá" (password ana123, sees every patient) and `patients` patients: ten names in
// turn (one in ten is a "Conceição"), one in fifty in Porto, birth dates over 80 years, half with
// consent. From `from` on, the patients after the first `from` of a database already seeded.
void seedPatients(db::Connection& c, int patients, int from = 0);
void report(const QString& what, double ms, double baselineMs);
// The note that a bookings cursor's period (`what`, from `from` on) has no end, printed only when
// the figures show it: the cursor holds every booking from `from` on, and the last of them lies
// more than a month ahead. `then` ends the note (what follows from it).
void notePeriodWithoutEnd(
    db::Connection& c, const db::Query& cursor, const QDateTime& from, const QString& what, const QString& then);
// A bench's judgement of one of its figures against a stated limit, one line that bench/run-sizes
// gathers: "verdict: <what>: <held or broken> (<figures>, <limit>)".
void verdict(const QString& what, bool held, const QString& figures, const char* heldWord = "in proportion",
    const char* brokenWord = "grows faster");
// The verdict on one work measured at two sizes of its input, both figures in the line: in
// proportion when the larger input costs at most twice its share (ten times the rows at most
// twenty times the time; a fixed cost makes the smaller run dearer per unit, so the proportion
// itself shows as ten or less); work per unit that grows with the input shows as a hundred.
void growthVerdict(const QString& what, const QString& unit, int small, double smallMs, int large, double largeMs);

// A report template's text object of one line, 18 high, at `left` in its band.
QString reportMemo(const QString& name, double left, double width, const QString& text);
// An A4 report template of one page (15 mm margins) holding `bands`, with a page footer
// "Página [Page#] de [TotalPages#]".
QByteArray a4Report(const QString& bands);

} // namespace bench
