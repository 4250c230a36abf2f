#include "Connection.h"

#include "Fb.h"
#include "LocationFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace db
{

namespace
{
// The folder of the installed engine (the one holding plugins/libEngine12.so).
QString engineHome()
{
    const QDir lib(QStringLiteral("/usr/lib"));
    QStringList candidates { lib.filePath(QStringLiteral("firebird/3.0")) };
    for (const QString& arch : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        candidates << lib.filePath(arch + QStringLiteral("/firebird/3.0"));
    for (const QString& home : candidates)
        if (QFileInfo::exists(home + QStringLiteral("/plugins/libEngine12.so")))
            return home;
    return {};
}

// A folder of this user's own, made when missing; false when the name is taken by anything else.
bool ownFolder(const QString& path)
{
    const QByteArray p = QFile::encodeName(path);
    ::mkdir(p.constData(), 0700);
    struct stat st {
    };
    return ::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// Several programs may set the folder up at the same moment: every entry is replaced in one step.
bool putFile(const QString& path, const QByteArray& content)
{
    QFile current(path);
    if (current.open(QIODevice::ReadOnly) && current.readAll() == content)
        return true;
    QSaveFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size() && f.commit();
}

// Made under a name of this process's own, then renamed over the entry.
bool replaceEntry(const QString& path, const std::function<bool(const QString& temp)>& make)
{
    const QString temp = path + QStringLiteral(".%1").arg(::getpid());
    QFile::remove(temp);
    return make(temp) && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
}

bool putLink(const QString& path, const QString& target)
{
    return QFileInfo(path).symLinkTarget() == target
        || replaceEntry(path, [&](const QString& temp) { return QFile::link(target, temp); });
}

bool putCopy(const QString& path, const QString& source)
{
    const QFileInfo from(source), to(path);
    return (to.exists() && to.size() == from.size() && to.lastModified() >= from.lastModified())
        || replaceEntry(path, [&](const QString& temp) { return QFile::copy(source, temp); });
}

// By default the embedded engine holds a database file for one process alone, so the main program
// and the kiosk could not open the clinic's file together. Run in SuperClassic mode it shares the
// file with other processes through the lock folder. The mode is set in a configuration root of our
// own (the engine's files linked in), named by FIREBIRD before the client library first reads it,
// so the system's Firebird configuration stays as it is. A root chosen by the caller is kept.
void prepareEmbeddedEngine()
{
    if (qEnvironmentVariableIsSet("FIREBIRD"))
        return;
    const QString home = engineHome();
    if (home.isEmpty())
        return;
    const QString uid = QString::number(::getuid());
    const QString root = QDir::tempPath() + QStringLiteral("/tavomera-firebird-") + uid;
    if (!ownFolder(root) || !ownFolder(root + QStringLiteral("/intl")))
        return;
    bool ok = true;
    for (const char* entry : { "UDF", "firebird.msg", "lib", "plugins", "plugins.conf", "include" })
        if (QFileInfo::exists(home + QLatin1Char('/') + QLatin1String(entry)))
            ok = putLink(root + QLatin1Char('/') + QLatin1String(entry), home + QLatin1Char('/') + QLatin1String(entry))
                && ok;
    // The character-set module must really lie under the root: reached through a link the engine
    // loads it but then knows no character set but NONE.
    ok = putCopy(root + QStringLiteral("/intl/libfbintl.so"), home + QStringLiteral("/intl/libfbintl.so")) && ok;
    ok = putLink(root + QStringLiteral("/intl/fbintl.conf"), home + QStringLiteral("/intl/fbintl.conf")) && ok;
    QFile aliases(home + QStringLiteral("/databases.conf"));
    ok = putFile(root + QStringLiteral("/databases.conf"),
             aliases.open(QIODevice::ReadOnly) ? aliases.readAll() : QByteArray())
        && ok;
    ok = putFile(root + QStringLiteral("/firebird.conf"), "ServerMode = SuperClassic\n") && ok;
    if (!ok)
        return;
    // Every process sharing a file must use one lock folder; the engine's default is root's alone.
    if (::getuid() != 0 && !qEnvironmentVariableIsSet("FIREBIRD_LOCK")) {
        const QString lock = QDir::tempPath() + QStringLiteral("/tavomera-fblock-") + uid;
        if (!ownFolder(lock))
            return;
        qputenv("FIREBIRD_LOCK", QFile::encodeName(lock));
    }
    qputenv("FIREBIRD", QFile::encodeName(root));
}
} // namespace

void checkStatus(const intptr_t* status)
{
    fb::check(status);
}

Connection::Connection(QObject* parent)
    : QObject(parent)
    , transaction_(new Transaction(*this))
{
    static std::once_flag engine;
    std::call_once(engine, prepareEmbeddedEngine);
    beforeConnect = [](Connection& c) { c.databaseName = readDatabaseLocation(QStringLiteral("ini.ini")); };
}

Connection::~Connection()
{
    disconnect();
    delete transaction_;
}

void Connection::connect()
{
    if (connected())
        return;
    if (beforeConnect)
        beforeConnect(*this);

    QByteArray dpb;
    dpb.append(char(isc_dpb_version1));
    auto addText = [&dpb](char tag, const QByteArray& v) {
        dpb.append(tag);
        dpb.append(char(v.size()));
        dpb.append(v);
    };
    addText(isc_dpb_user_name, userName.toUtf8());
    addText(isc_dpb_password, password.toUtf8());
    addText(isc_dpb_lc_ctype, "WIN1252");
    dpb.append(char(isc_dpb_sql_dialect));
    dpb.append(char(4));
    const int dialect = 3;
    dpb.append(reinterpret_cast<const char*>(&dialect), 4);

    ISC_STATUS_ARRAY st;
    FB_API_HANDLE h = 0;
    const QByteArray path = databaseName.toUtf8();
    isc_attach_database(st, short(path.size()), path.constData(), &h, short(dpb.size()), dpb.constData());
    fb::check(st);
    handle_ = h;
    keys_.clear();
}

int Work::execute(const QString& sql, const QVariantList& params)
{
    fb::Statement s(connection_.handlePtr(), tr_, sql);
    s.bind(params);
    s.execute();
    return s.rowsAffected();
}

QVariant Work::scalar(const QString& sql, const QVariantList& params)
{
    fb::Statement s(connection_.handlePtr(), tr_, sql);
    s.bind(params);
    s.execute();
    if (s.output().count() == 0)
        return {};
    if (s.type() == isc_info_sql_stmt_exec_procedure)
        return s.value(0);
    return s.fetch() ? s.value(0) : QVariant();
}

QList<QVariantList> Work::rows(const QString& sql, const QVariantList& params)
{
    fb::Statement s(connection_.handlePtr(), tr_, sql);
    s.bind(params);
    s.execute();
    QList<QVariantList> out;
    while (s.fetch()) {
        QVariantList row;
        for (int c = 0; c < s.output().count(); ++c)
            row << s.value(c);
        out << row;
    }
    return out;
}

QList<QVariantList> Work::lockedRows(const QString& sql, const QVariantList& params)
{
    for (int attempt = 1;; ++attempt) {
        try {
            return rows(sql + QStringLiteral(" with lock"), params);
        } catch (const DbError& e) {
            // The holder committed while this one waited: the rows are free now.
            if (!isConflict(e) || e.has(isc_lock_timeout_code) || attempt == 20)
                throw;
        }
    }
}

bool isConflict(const DbError& e)
{
    return e.has(isc_deadlock) || e.has(isc_update_conflict) || e.has(isc_lock_conflict) || e.has(isc_lock_timeout);
}

void followUp(const std::function<void()>& statement)
{
    constexpr int attempts = 5;
    for (int attempt = 1;; ++attempt) {
        try {
            statement();
            return;
        } catch (const DbError& e) {
            if (!isConflict(e))
                throw;
            if (attempt == attempts) {
                qWarning("left undone after %d conflicts: %s", attempts, qUtf8Printable(e.message));
                return;
            }
        }
    }
}

void Connection::disconnect()
{
    if (!handle_)
        return;
    Q_EMIT detaching();
    ISC_STATUS_ARRAY st;
    isc_detach_database(st, &handle_);
    handle_ = 0;
}

int Connection::execute(const QString& sql, const QVariantList& params)
{
    ensureConnected();
    int affected = 0;
    transaction().run([&](unsigned int* tr) {
        fb::Statement s(&handle_, tr, sql);
        s.bind(params);
        s.execute();
        affected = s.rowsAffected();
    });
    return affected;
}

QVariant Connection::scalar(const QString& sql, const QVariantList& params)
{
    ensureConnected();
    QVariant result;
    transaction().run([&](unsigned int* tr) {
        fb::Statement s(&handle_, tr, sql);
        s.bind(params);
        s.execute();
        if (s.type() == isc_info_sql_stmt_exec_procedure) {
            if (s.output().count() > 0)
                result = s.value(0);
        } else if (s.output().count() > 0 && s.fetch()) {
            result = s.value(0);
        }
    });
    return result;
}

QString Connection::primaryKey(const QString& table)
{
    const QString t = table.toUpper();
    auto it = keys_.find(t);
    if (it != keys_.end())
        return it.value();
    const QString key
        = scalar(QStringLiteral("select trim(s.rdb$field_name) from rdb$relation_constraints rc "
                                "join rdb$index_segments s on s.rdb$index_name = rc.rdb$index_name "
                                "where rc.rdb$relation_name = ? and rc.rdb$constraint_type = 'PRIMARY KEY' "
                                "order by s.rdb$field_position"),
            { t })
              .toString();
    keys_.insert(t, key);
    return key;
}

namespace
{
// The attachment is gone (server restarted, network down, attachment shut down): the handle is
// useless and the next attempt must connect again.
bool linkBroken(long code)
{
    switch (code) {
    case 335544721: // network error
    case 335544726: // error reading data from the connection
    case 335544727: // error writing data to the connection
    case 335544741: // connection lost to database
    case 335544856: // connection shutdown
    case 335545106: // error while trying to open file (engine gone)
        return true;
    default:
        return false;
    }
}
} // namespace

bool isLinkBroken(const DbError& e)
{
    return linkBroken(e.code);
}

void Connection::dropLink()
{
    if (!handle_)
        return;
    Q_EMIT detaching();
    ISC_STATUS_ARRAY st;
    isc_detach_database(st, &handle_);
    handle_ = 0;
}

void Transaction::run(const std::function<void(unsigned int*)>& work)
{
    try {
        begin(work);
    } catch (const DbError& e) {
        if (!linkBroken(e.code))
            throw;
        // Nothing of this work was done if the transaction did not even start: connect again
        // and try once more. Otherwise the user sees the error and the next action reconnects.
        const bool started = startedWork_;
        connection_.dropLink();
        if (started)
            throw;
        begin(work);
    }
}

void Transaction::begin(const std::function<void(unsigned int*)>& work)
{
    startedWork_ = false;
    connection_.ensureConnected();
    // Read committed, record versions, waits a bounded time for a row another workstation holds.
    QByteArray tpb;
    tpb.append(char(isc_tpb_version3));
    tpb.append(char(isc_tpb_write));
    tpb.append(char(isc_tpb_read_committed));
    tpb.append(char(isc_tpb_rec_version));
    tpb.append(char(isc_tpb_wait));
    tpb.append(char(isc_tpb_lock_timeout));
    tpb.append(char(4));
    const int timeout = lockTimeoutSeconds;
    tpb.append(reinterpret_cast<const char*>(&timeout), 4);

    ISC_STATUS_ARRAY st;
    FB_API_HANDLE tr = 0;
    isc_start_transaction(st, &tr, 1, connection_.handlePtr(), short(tpb.size()), tpb.constData());
    fb::check(st);
    startedWork_ = true;
    try {
        work(&tr);
    } catch (...) {
        ISC_STATUS_ARRAY st2;
        isc_rollback_transaction(st2, &tr);
        throw;
    }
    isc_commit_transaction(st, &tr);
    if (st[0] == 1 && st[1]) {
        ISC_STATUS_ARRAY st2;
        isc_rollback_transaction(st2, &tr);
        fb::check(st);
    }
    if (afterCommit)
        afterCommit();
}

} // namespace db
