#pragma once

// Shared pieces of the benchmarks: a scratch database, a timer, memory and the bare client loop
// that every figure is compared with.
#include "db/Connection.h"

#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace bench
{

// Creates a fresh database from schema/ in a temporary folder and connects to it.
std::unique_ptr<db::Connection> scratchDatabase(const QString& name);
// Milliseconds taken by f (best of `runs`).
double timeMs(const std::function<void()>& f, int runs = 3);
// Resident memory of this process in bytes.
qint64 residentBytes();
// Bytes the allocator has handed out and not had back: exact, unlike the resident memory.
qint64 heapBytes();
// A statement with its values, one per parameter in order.
struct Statement {
    QString sql;
    QVariantList params;
};
// The baseline: prepare, bind, fetch every row with isc_dsql_fetch, touch nothing.
int bareFetch(db::Connection& c, const QString& sql, const QVariantList& params = {});
inline int bareFetch(db::Connection& c, const Statement& st)
{
    return bareFetch(c, st.sql, st.params);
}
// User 1 "Ana Sá" (password ana123, sees every patient) and `patients` patients: ten names in
// turn (one in ten is a "Conceição"), one in fifty in Porto, birth dates over 80 years, half with
// consent.
void seedPatients(db::Connection& c, int patients);
void report(const QString& what, double ms, double baselineMs);

} // namespace bench
