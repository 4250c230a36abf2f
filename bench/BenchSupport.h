#pragma once

// Shared pieces of the benchmarks: a scratch database, a timer, memory and the bare client loop
// that every figure is compared with.
#include "db/Connection.h"

#include <QString>
#include <functional>
#include <memory>

namespace bench {

// Creates a fresh database from schema/ in a temporary folder and connects to it.
std::unique_ptr<db::Connection> scratchDatabase(const QString& name);
// Milliseconds taken by f (best of `runs`).
double timeMs(const std::function<void()>& f, int runs = 3);
// Resident memory of this process in bytes.
qint64 residentBytes();
// Fetches every row of sql with isc_dsql_fetch and touches nothing: the baseline.
int bareFetch(db::Connection& c, const QString& sql);
void report(const QString& what, double ms, double baselineMs);

} // namespace bench
