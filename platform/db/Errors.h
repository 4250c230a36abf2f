#pragma once

#include <QString>
#include <QVector>
#include <exception>
#include <functional>
#include <stdexcept>

namespace db
{

// The silent abort: a rule has already told the user why; the action just stops.
class Abort : public std::exception
{
public:
    const char* what() const noexcept override { return "Abort"; }
};

// A rule's refusal met inside a writing transaction: the transaction is rolled back first, and only
// then does `tell` show the user why, so no box waits while the transaction holds its locks.
class Refusal : public Abort
{
public:
    explicit Refusal(std::function<void()> tellUser)
        : tell(std::move(tellUser))
    {
    }
    std::function<void()> tell;
};

// A Firebird error with its ISC code (status[1]) and the server's text.
class DbError : public std::runtime_error
{
public:
    DbError(long iscCode, long sqlCode, const QString& text, QVector<long> allCodes = {}, int systemError = 0)
        : std::runtime_error(text.toStdString())
        , code(iscCode)
        , sqlcode(sqlCode)
        , message(text)
        , codes(allCodes.isEmpty() ? QVector<long> { iscCode } : std::move(allCodes))
        , osError(systemError)
    {
    }
    bool has(long iscCode) const { return codes.contains(iscCode); }
    long code;
    long sqlcode;
    QString message;
    QVector<long> codes; // every ISC code of the status vector, the first one first
    int osError; // the operating system's error number the status carried, 0 when none
};

// A write the database committed, after which something failed (reading the row back, re-reading
// the rows, a rule's own statement): the record is saved all the same and must not be written
// again, and is never told as a failure. `cause` is what failed, for its text.
class SavedButUnread : public std::runtime_error
{
public:
    explicit SavedButUnread(std::exception_ptr failure)
        : std::runtime_error(text().toStdString())
        , cause(std::move(failure))
    {
    }
    static QString text()
    {
        return QStringLiteral("O registo foi gravado, mas não foi possível lê-lo de novo da base de dados: o que se "
                              "vê pode não estar atualizado.");
    }
    std::exception_ptr cause;
};

// ISC code given when the database file cannot be opened.
constexpr long isc_io_error_code = 335544344;

} // namespace db

using db::Abort;
