#pragma once

#include "db/Connection.h"

#include <QString>
#include <memory>

namespace testing
{

// A fresh database per test executable, created from schema/ once, and a clean copy per test.
// With TAVOMERA_TEST_SERVER set (host and port, for example "localhost/3050") the copies are opened
// through that Firebird server instead of embedded.
class TestDb
{
public:
    // Path of a new clean copy of the empty database (a file of its own).
    static QString freshCopy();
    // The location a program would read from ini.ini for that copy ("host:/path" or the path).
    static QString location(const QString& path);
    // A connection to a copy; the location is set directly (no ini.ini needed).
    static std::unique_ptr<db::Connection> connect(const QString& path);
    // Writes ini.ini (header and one record) into dir for the location.
    static void writeIni(const QString& dir, const QString& location);
    // A folder for this executable's temporary files.
    static QString tempDir();
};

} // namespace testing
