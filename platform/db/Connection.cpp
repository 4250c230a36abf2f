#include "Connection.h"

#include "Fb.h"
#include "LocationFile.h"

namespace db
{

void checkStatus(const intptr_t* status)
{
    fb::check(status);
}

Connection::Connection(QObject* parent)
    : QObject(parent)
    , transaction_(new Transaction(*this))
{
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

void Connection::disconnect()
{
    if (!handle_)
        return;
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

void Connection::dropLink()
{
    if (!handle_)
        return;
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
}

} // namespace db
