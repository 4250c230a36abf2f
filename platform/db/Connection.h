#pragma once

#include "Errors.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

namespace db
{

class Transaction;

// The one connection of a program. Opening any query connects when it is closed; before each
// attempt the location is read again from the location file (beforeConnect).
class Connection : public QObject
{
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Runs before every attempt to connect; the default reads ini.ini of the working directory.
    std::function<void(Connection&)> beforeConnect;

    QString databaseName; // "host:/path" or a local file path
    QString userName = QStringLiteral("SYSDBA");
    QString password = QStringLiteral(TAVOMERA_DB_PASSWORD);

    void connect(); // throws DbError / std::runtime_error, stays closed on failure
    void disconnect();
    void dropLink(); // forgets an attachment that is no longer there
    bool connected() const { return handle_ != 0; }
    void ensureConnected()
    {
        if (!connected())
            connect();
    }

    Transaction& transaction() { return *transaction_; }

    // One statement with positional (?) or named (:name) parameters, committed at once.
    // Returns the rows affected.
    int execute(const QString& sql, const QVariantList& params = {});
    // The first column of the first row (null when there is no row).
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // Primary-key column of a table (upper case), cached.
    QString primaryKey(const QString& table);

    unsigned int* handlePtr() { return &handle_; }

Q_SIGNALS:
    // The attachment is about to end (disconnect, or a link found broken): statements still open
    // on it must be released now.
    void detaching();

private:
    unsigned int handle_ = 0;
    Transaction* transaction_;
    QHash<QString, QString> keys_;
};

// Auto-committing, read-committed work: every statement runs in a short transaction of these
// settings that is committed as soon as it succeeds and rolled back when it fails.
class Transaction
{
public:
    explicit Transaction(Connection& c)
        : connection_(c)
    {
    }
    Connection& connection() { return connection_; }
    int lockTimeoutSeconds = 10;

    // Runs work inside a started transaction handle; commits on return, rolls back on throw.
    void run(const std::function<void(unsigned int* tr)>& work);
    // Called after each commit of run(), before its caller goes on: an observer that acts at that
    // instant (a check that stops the server between a write and what follows it, or that throws
    // as if the commit's answer were lost). None by default.
    std::function<void()> afterCommit;

private:
    void begin(const std::function<void(unsigned int* tr)>& work);
    Connection& connection_;
    bool startedWork_ = false;
};

// Statements inside a transaction that is already running (Transaction::run): what they read and
// lock belongs to that transaction. Positional (?) parameters.
class Work
{
public:
    Work(Connection& c, unsigned int* tr)
        : connection_(c)
        , tr_(tr)
    {
    }
    int execute(const QString& sql, const QVariantList& params = {});
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    QList<QVariantList> rows(const QString& sql, const QVariantList& params = {});
    // Rows read "with lock": held until this transaction ends. A row another workstation is
    // writing is waited for (up to the lock time-out), and once that one has committed the rows
    // are read again, its change included: writes that lock the same rows take turns.
    QList<QVariantList> lockedRows(const QString& sql, const QVariantList& params = {});

private:
    Connection& connection_;
    unsigned int* tr_;
};

// The attachment is gone (server restarted, network down, shut down): the next attempt must
// connect again.
bool isLinkBroken(const DbError& e);

// Another workstation changed or holds the same row (update conflict, lock conflict or time-out).
bool isConflict(const DbError& e);
constexpr long isc_lock_timeout_code = 335544510; // waited the transaction's lock time-out in vain

// A statement that completes a write already done (a date stamped after a save): a conflict with
// another workstation is tried again, and one that persists leaves the statement undone instead of
// reporting the finished write as failed. Other errors are thrown.
void followUp(const std::function<void()>& statement);

// Throws DbError built from a status vector when it holds an error.
void checkStatus(const intptr_t* status);

} // namespace db
