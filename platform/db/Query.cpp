/*
 * Implements a dataset over the Firebird client: Query runs a statement, keeps its rows packed
 * (one byte array per row) and lets callers browse them, edit, insert and delete rows, and post
 * changes to one table by its key. Field reads and converts one column of the current row, and
 * DataSource passes a query's signals on to its listeners. Rows are read either all at once in the
 * connection's transaction or on demand through a Cursor that has its own read-only transaction.
 * Rows posted here, or found by their key, before the cursor reaches them wait at the end of the
 * list, starting at tailStart_. Edits go into buffer_ and stay there until post or cancel, and
 * state_ decides whether a Field sees the buffer or the stored row.
 */
#include "Query.h"

#include "Fb.h"

#include <QLocale>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace db
{

QString formatDate(const QDate& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}
QString formatDateTime(const QDateTime& d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy hh:mm")) : QString();
}

// whole picks the wording for integers; the bounds arrive already formatted, with a decimal comma
// where the column has a scale.
QString rangeMessage(const QString& caption, const QString& lowest, const QString& highest, bool whole)
{
    return (whole ? QStringLiteral("O valor de «%1» tem de ser um número inteiro entre %2 e %3.")
                  : QStringLiteral("O valor de «%1» tem de ser um número entre %2 e %3."))
        .arg(caption, lowest, highest);
}

// ---------------------------------------------------------------- Field

QVariant Field::value() const
{
    return q_.currentValue(index_);
}
QVariant Field::oldValue() const
{
    return q_.originalValue(index_);
}
bool Field::isNull() const
{
    // No current row (an invalid variant) and a database NULL both count as null.
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

static QString numberText(double d)
{
    // Six decimals are written, then trailing zeros and a bare point are cut while a point
    // remains, and the comma is used: 2.5 → "2.500000" → "2,5", 3.0 → "3", 100.0 → "100".
    QString s = QString::number(d, 'f', 6);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind_) {
    case FieldKind::Date:
        return formatDate(v.toDate());
    case FieldKind::DateTime: {
        const QDateTime dt = v.toDateTime();
        // A time of midnight is taken as "no time": only the date is shown.
        if (dt.time() == QTime(0, 0))
            return formatDate(dt.date());
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case FieldKind::Time:
        return v.toTime().toString(QStringLiteral("hh:mm:ss"));
    // Float here also covers integer columns that have a scale, as kindOf reports them.
    case FieldKind::Float:
        return numberText(v.toDouble());
    case FieldKind::Blob:
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString Field::displayText() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind_) {
    case FieldKind::DateTime:
        return formatDateTime(v.toDateTime());
    case FieldKind::Time:
        return v.toTime().toString(QStringLiteral("hh:mm"));
    case FieldKind::Float:
        // The display always has two decimals with a comma: 2.5 → "2,50", and 1234.567 →
        // "1234,57".
        return QString::number(v.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    case FieldKind::Blob:
        // A binary value shows a fixed placeholder; Memo and the other kinds fall through to
        // asString.
        return QStringLiteral("(BLOB)");
    default:
        return asString();
    }
}

int Field::asInteger() const
{
    // This is a plain cast of asLargeInt, so values outside int's range are not clamped.
    return int(asLargeInt());
}

qint64 Field::asLargeInt() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    // Doubles are rounded half away from zero (2.5 → 3, -2.5 → -3); other types are converted, and
    // a value that will not convert gives 0.
    if (v.typeId() == QMetaType::Double)
        return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? n : 0;
}

double Field::asFloat() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return 0;
    // Text with a decimal comma is accepted: "1,5" → 1.5.
    if (v.typeId() == QMetaType::QString)
        return QString(v.toString()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble();
    return v.toDouble();
}

QDate Field::asDate() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

QTime Field::asTime() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    return v.toTime();
}

QDateTime Field::asDateTime() const
{
    const QVariant v = value();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    // A time with no date is placed on the fixed base day above, and a date with no time at
    // midnight.
    if (v.typeId() == QMetaType::QTime)
        return QDateTime(QDate(1899, 12, 30), v.toTime());
    return v.toDateTime();
}

QByteArray Field::asBytes() const
{
    const QVariant v = value();
    // Text gives its Latin-1 bytes, and every other type gives toByteArray's.
    return v.typeId() == QMetaType::QString ? v.toString().toLatin1() : v.toByteArray();
}

// What a numeric column holds. Integer storage (NUMERIC and DECIMAL included) in units of its last
// decimal place; floating storage by magnitude.
struct Field::Bounds {
    // exact marks integer storage, with lowest and highest counted in units of the last decimal
    // place; limit is used only for floating storage, as the largest magnitude allowed.
    bool exact = false;
    qint64 lowest = 0, highest = 0;
    double limit = 0;
};

Field::Bounds Field::bounds() const
{
    // Builds an exact Bounds from any integer type's limits, widened to qint64.
    auto exact = [](auto lowest, auto highest) { return Bounds { true, qint64(lowest), qint64(highest), 0 }; };
    Bounds b;
    switch (number_.storage) {
    case NumberColumn::Small:
        b = exact(std::numeric_limits<qint16>::min(), std::numeric_limits<qint16>::max());
        break;
    case NumberColumn::Integer:
        b = exact(std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
        break;
    case NumberColumn::Big:
        b = exact(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
        break;
    case NumberColumn::Float:
        b.limit = FLT_MAX;
        break;
    case NumberColumn::Double:
        b.limit = DBL_MAX;
        break;
    case NumberColumn::None:
        break;
    }
    // Floating columns, and integer columns not declared NUMERIC or DECIMAL, get the storage's
    // limits only.
    if (!b.exact || !number_.declared)
        return b;
    // The database itself only refuses what the storage cannot hold; the declared precision is
    // what the column stands for, and what the user is told.
    if (precision_ < 0)
        precision_ = table_.isEmpty() || column_.isEmpty()
            ? 0
            : q_.connection()
                  ->scalar(QStringLiteral("select f.rdb$field_precision from rdb$relation_fields r join rdb$fields f "
                                          "on f.rdb$field_name = r.rdb$field_source "
                                          "where r.rdb$relation_name = ? and r.rdb$field_name = ?"),
                      { table_, column_ })
                  .toInt();
    // precision_ is read once and kept: it is negative until then, and 0 when the field has no
    // table or column. Precision 5 gives top = 100000 and the range -99999..99999 units, which is
    // -999,99..999,99 at scale 2. Above 18, 10 to that power would overflow qint64, so only the
    // storage limits apply.
    if (precision_ > 0 && precision_ <= 18) {
        qint64 top = 1;
        for (int i = 0; i < precision_; ++i)
            top *= 10;
        b.lowest = std::max(b.lowest, 1 - top);
        b.highest = std::min(b.highest, top - 1);
    }
    return b;
}

bool Field::holds(const QVariant& v) const
{
    // Columns that are not numbers, and values isNumber rejects, are always accepted here.
    if (number_.storage == NumberColumn::None || !isNumber(v))
        return true;
    const Bounds b = bounds();
    if (!b.exact) {
        // Floating storage accepts any finite value whose magnitude is at most FLT_MAX or DBL_MAX.
        const double d = v.toDouble();
        return std::isfinite(d) && std::fabs(d) <= b.limit;
    }
    // In units of the last decimal place, rounded as the database rounds; a long double holds
    // every 64-bit integer exactly.
    long double x = 0;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        x = v.toDouble();
        break;
    case QMetaType::ULongLong:
        x = static_cast<long double>(v.toULongLong());
        break;
    default:
        x = static_cast<long double>(v.toLongLong());
    }
    if (!std::isfinite(x))
        return false;
    // Scaled into units: at scale 2, 12.345 becomes 1234.5, which roundl makes 1235, and that is
    // what is compared with the bounds.
    for (int i = 0; i < number_.scale; ++i)
        x *= 10;
    x = std::roundl(x);
    return x >= static_cast<long double>(b.lowest) && x <= static_cast<long double>(b.highest);
}

bool Field::exceedsColumn() const
{
    // Only a field changed in this edit is checked, so a stored value already out of range does
    // not stop a save of other fields.
    return q_.changedInEdit(index_) && !holds(value());
}

QString Field::rangeMessage(const QString& caption) const
{
    const Bounds b = bounds();
    if (!b.exact) {
        // For floating columns the limit is written with two significant digits, a comma and a
        // capital E, for example "3,4E+38" for FLT_MAX.
        const QString top = QString::number(b.limit, 'g', 2).replace(QLatin1Char('.'), QLatin1Char(',')).toUpper();
        return db::rangeMessage(caption, QLatin1Char('-') + top, top, false);
    }
    const int scale = number_.scale;
    // Turns a count of units back into a decimal: at scale 2, -5 → "5" → padded to "005" → "0,05"
    // → "-0,05", and 99999 → "999,99".
    auto text = [scale](qint64 n) {
        QString digits = QString::number(n);
        const bool negative = digits.startsWith(QLatin1Char('-'));
        if (negative)
            digits.remove(0, 1);
        if (scale > 0) {
            while (digits.size() <= scale)
                digits.prepend(QLatin1Char('0'));
            digits.insert(digits.size() - scale, QLatin1Char(','));
        }
        return negative ? QLatin1Char('-') + digits : digits;
    };
    // The integer wording is used only when the column has no decimals.
    return db::rangeMessage(caption, text(b.lowest), text(b.highest), scale == 0);
}

static QVariant convertForField(FieldKind kind, const QString& name, const QVariant& v)
{
    // A null or invalid value stays null whatever the field's kind.
    if (!v.isValid() || v.isNull())
        return {};
    const bool isText = v.typeId() == QMetaType::QString;
    // Empty text clears a non-text field to null instead of failing to convert.
    if (isText && v.toString().isEmpty() && kind != FieldKind::String && kind != FieldKind::Memo)
        return {};
    auto bad = [&]() {
        return std::runtime_error(
            QStringLiteral("'%1' não é um valor válido para o campo %2").arg(v.toString(), name).toStdString());
    };
    switch (kind) {
    case FieldKind::Integer: {
        if (v.typeId() == QMetaType::Double) {
            // Beyond any integer: kept as it is, for the post to refuse by the column's range.
            const double d = v.toDouble();
            // 9.2e18 is just below qint64's maximum, so doubles at or beyond it, and non-finite
            // ones, are kept as doubles; holds() then refuses them.
            if (!std::isfinite(d) || std::fabs(d) >= 9.2e18)
                return d;
            return qint64(std::llround(d));
        }
        bool ok = false;
        // Text is trimmed before conversion, so " 12 " is accepted but "12a" throws.
        const qint64 n = isText ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
        if (!ok)
            throw bad();
        return n;
    }
    case FieldKind::Float: {
        bool ok = false;
        // A decimal comma is accepted: " 1,5" → 1.5.
        const double d = isText
            ? QString(v.toString().trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok)
            : v.toDouble(&ok);
        if (!ok)
            throw bad();
        return d;
    }
    case FieldKind::Date:
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().date();
        if (isText) {
            // Text dates are read only in the form dd/MM/yyyy; any other form throws.
            const QDate d = QDate::fromString(v.toString().trimmed(), QStringLiteral("dd/MM/yyyy"));
            if (!d.isValid())
                throw bad();
            return d;
        }
        return v.toDate();
    case FieldKind::Time:
        if (v.typeId() == QMetaType::QDateTime)
            return v.toDateTime().time();
        return v.toTime();
    case FieldKind::DateTime:
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        return v.toDateTime();
    case FieldKind::String:
    case FieldKind::Memo:
        return v.toString();
    case FieldKind::Blob:
        // A value that is not already a byte array is stored as the UTF-8 bytes of its text.
        return v.typeId() == QMetaType::QByteArray ? v : QVariant(v.toString().toUtf8());
    default:
        return v;
    }
}

void Field::setValue(const QVariant& v)
{
    // Values can only be set while editing, and they are converted to the field's kind before they
    // reach the edit buffer.
    if (!q_.isEditing())
        throw std::runtime_error(QStringLiteral("O registo não está em edição.").toStdString());
    q_.setCurrentValue(index_, convertForField(kind_, name_, v));
}

// ---------------------------------------------------------------- Query

Query::Query(Connection* connection, QObject* parent)
    : QObject(parent)
    , conn_(connection)
{
    // A change of SQL closes an open query, so the next open runs the new text.
    sql_.onChange = [this] {
        if (active())
            close();
    };
    if (conn_)
        QObject::connect(conn_, &Connection::detaching, this, [this] {
            if (cursor_) {
                cursor_.reset();
                lost_ = true;
            }
        });
}

Query::~Query()
{
    cursor_.reset();
    qDeleteAll(fieldList_);
}

void Query::setParam(const QString& name, const QVariant& value)
{
    // Names are stored upper-cased, which makes lookups case-insensitive; setting an existing name
    // replaces its value.
    const QString n = name.toUpper();
    for (auto& p : params_)
        if (p.first == n) {
            p.second = value;
            return;
        }
    params_.append({ n, value });
}

QVariant Query::param(const QString& name) const
{
    const QString n = name.toUpper();
    for (const auto& p : params_)
        if (p.first == n)
            return p.second;
    return {};
}

QVariantList Query::paramValues(const QStringList& names) const
{
    QVariantList values;
    for (const QString& n : names) {
        // While the master's dataset is open, a field of it with the parameter's name gives the
        // value ahead of any set parameter.
        if (master_ && master_->dataset() && master_->dataset()->active()) {
            if (Field* f = master_->dataset()->findField(n)) {
                values << f->value();
                continue;
            }
        }
        values << param(n);
    }
    return values;
}

void Query::setMasterSource(DataSource* master)
{
    // The previous master's connection is cut first, so only one master can move this query.
    if (masterConn_)
        QObject::disconnect(masterConn_);
    master_ = master;
    if (master_) {
        masterConn_ = connect(master_, &DataSource::currentChanged, this, [this] { masterMoved(); });
    }
}

void Query::masterMoved()
{
    // Reopening binds the master's new values; this is skipped while editing, so an edit in
    // progress is not lost.
    if (!active() || isEditing())
        return;
    close();
    open();
}

static FieldKind kindOf(const XSQLVAR& v, int* size)
{
    // The low bit of sqltype only marks a nullable column, so it is cleared before the type is
    // compared.
    const int t = v.sqltype & ~1;
    *size = 0;
    switch (t) {
    case SQL_SHORT:
    case SQL_LONG:
    case SQL_INT64:
        // Integer storage with a scale (NUMERIC or DECIMAL with decimals) is shown as Float.
        return v.sqlscale ? FieldKind::Float : FieldKind::Integer;
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        return FieldKind::Float;
    case SQL_TEXT:
    case SQL_VARYING:
        *size = v.sqllen; // single-byte connection character set
        // Texts longer than 255 bytes count as Memo: a column of 300 is a Memo, while one of 100
        // is a String of size 100.
        return *size > 255 ? FieldKind::Memo : FieldKind::String;
    case SQL_TYPE_DATE:
        return FieldKind::Date;
    case SQL_TYPE_TIME:
        return FieldKind::Time;
    case SQL_TIMESTAMP:
        return FieldKind::DateTime;
    case SQL_BLOB:
        // A blob of sub type 1 is text and counts as Memo; any other blob is binary.
        return v.sqlsubtype == 1 ? FieldKind::Memo : FieldKind::Blob;
    case SQL_BOOLEAN:
        return FieldKind::Boolean;
    default:
        return FieldKind::Other;
    }
}

static NumberColumn numberOf(const XSQLVAR& v)
{
    NumberColumn n;
    switch (v.sqltype & ~1) {
    case SQL_SHORT:
        n.storage = NumberColumn::Small;
        break;
    case SQL_LONG:
        n.storage = NumberColumn::Integer;
        break;
    case SQL_INT64:
        n.storage = NumberColumn::Big;
        break;
    case SQL_FLOAT:
        n.storage = NumberColumn::Float;
        return n;
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
        n.storage = NumberColumn::Double;
        return n;
    default:
        return n;
    }
    // Scale is kept positive: an sqlscale of -2 becomes 2.
    n.scale = -v.sqlscale;
    n.declared = v.sqlsubtype == 1 || v.sqlsubtype == 2; // NUMERIC, DECIMAL
    return n;
}

// An open statement whose rows are read as they are needed, in a read-only read-committed
// transaction of its own: such a transaction blocks no writer and no garbage collection.
struct Query::Cursor {
    FB_API_HANDLE tr = 0;
    std::unique_ptr<fb::Statement> statement;

    Cursor(Connection& c, const QString& sql)
    {
        // Transaction parameters: read-only, read committed with record versions, and no waiting
        // on locks.
        QByteArray tpb;
        tpb.append(char(isc_tpb_version3));
        tpb.append(char(isc_tpb_read));
        tpb.append(char(isc_tpb_read_committed));
        tpb.append(char(isc_tpb_rec_version));
        tpb.append(char(isc_tpb_nowait));
        ISC_STATUS_ARRAY st;
        // check throws when the transaction could not start, and no Cursor is built.
        isc_start_transaction(st, &tr, 1, c.handlePtr(), short(tpb.size()), tpb.constData());
        fb::check(st);
        try {
            statement = std::make_unique<fb::Statement>(c.handlePtr(), &tr, sql);
        } catch (...) {
            release();
            throw;
        }
    }
    ~Cursor() { release(); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Never throws: on an attachment already gone the calls fail and the handles are let go.
    void release() noexcept
    {
        statement.reset();
        if (tr) {
            ISC_STATUS_ARRAY st;
            // The transaction is committed first; if the handle is still set, the commit failed
            // and it is rolled back. The handle is cleared in both cases.
            isc_commit_transaction(st, &tr);
            if (tr)
                isc_rollback_transaction(st, &tr);
            tr = 0;
        }
    }
};

// What a statement gave: its columns and its rows (and, read on demand, the statement itself while
// it has more).
struct Query::Fetched {
    QVector<QByteArray> rows;
    // These lists run in parallel, one entry per output column in the statement's order; cursor is
    // set only when the statement may still have rows.
    QStringList names, columns, tables;
    QVector<FieldKind> kinds;
    QVector<int> sizes;
    QVector<NumberColumn> numbers;
    QString updateTable, keyField;
    std::unique_ptr<Cursor> cursor;
};

std::unique_ptr<Query::Cursor> Query::openCursor(const QString& sql)
{
    // Each attempt makes sure the connection is up, opens a cursor, binds the parameters by their
    // names and executes.
    auto attempt = [&] {
        conn_->ensureConnected();
        auto c = std::make_unique<Cursor>(*conn_, sql);
        c->statement->bind(paramValues(c->statement->paramNames()));
        c->statement->execute();
        return c;
    };
    try {
        return attempt();
    } catch (const DbError& e) {
        // As for every read: a link found broken is connected again and the read tried once more.
        if (!isLinkBroken(e))
            throw;
        // Only a broken link is retried, and only once: a second failure is passed on to the
        // caller.
        conn_->dropLink();
        return attempt();
    }
}

// Reads every row, or with fetch on demand at least `atLeast` rows and no fewer than a batch.
Query::Fetched Query::fetch(const QString& sql, int atLeast)
{
    conn_->ensureConnected();
    Fetched f;
    auto describe = [&f](fb::Statement& s) {
        fb::Sqlda& out = s.output();
        for (int i = 0; i < out.count(); ++i) {
            const XSQLVAR& v = out.var(i);
            QString name = QString::fromUtf8(v.aliasname, v.aliasname_length).toUpper();
            QString base = name;
            // Repeated aliases get a suffix: three columns named ID become ID, ID_1 and ID_2.
            for (int k = 1; f.names.contains(name); ++k)
                name = base + QLatin1Char('_') + QString::number(k);
            f.names << name;
            f.columns << QString::fromUtf8(v.sqlname, v.sqlname_length).toUpper();
            f.tables << QString::fromUtf8(v.relname, v.relname_length).toUpper();
            int size = 0;
            f.kinds << kindOf(v, &size);
            f.sizes << size;
            f.numbers << numberOf(v);
        }
    };
    auto selects = [](fb::Statement& s) {
        return s.type() == isc_info_sql_stmt_select || s.type() == isc_info_sql_stmt_select_for_upd;
    };
    if (fetchOnDemand_) {
        // At least one batch is read, even when fewer rows are asked for.
        const int wanted = std::max(atLeast, int(fetchBatch));
        std::unique_ptr<Cursor> c = openCursor(sql);
        fb::Statement& s = *c->statement;
        describe(s);
        bool more = selects(s);
        // Reading stops at the wanted count or at the end; a statement that is not a select gives
        // no rows.
        while (more && f.rows.size() < wanted)
            if ((more = s.fetch()))
                f.rows.append(s.packedRow());
        // The cursor is kept only while rows may remain; otherwise it is destroyed here, which
        // ends its transaction.
        if (more)
            f.cursor = std::move(c);
    } else {
        // The whole result is read in the connection's transaction; f is emptied first each time
        // the lambda runs, so no earlier run's rows remain.
        conn_->transaction().run([&](unsigned int* tr) {
            f = {};
            fb::Statement s(conn_->handlePtr(), tr, sql);
            s.bind(paramValues(s.paramNames()));
            s.execute();
            describe(s);
            if (selects(s))
                while (s.fetch())
                    f.rows.append(s.packedRow());
        });
    }
    // Unless told otherwise, posts go to the table of the first column and its primary key; a
    // query whose SQL now reads another table follows it.
    f.updateTable = updateTable_;
    // Without an explicit table, posts go to the first table named by any column.
    if (!explicitTable_) {
        f.updateTable.clear();
        for (const QString& table : f.tables)
            if (!table.isEmpty()) {
                f.updateTable = table;
                break;
            }
    }
    f.keyField = keyField_;
    if (!explicitKey_)
        f.keyField = f.updateTable.isEmpty() ? QString() : conn_->primaryKey(f.updateTable);
    return f;
}

void Query::open()
{
    // An open query is left as it is; it must be closed to run again.
    if (active())
        return;
    if (events.beforeOpen)
        events.beforeOpen(*this);
    take(fetch(sql_.text()));
}

void Query::openWith(const SqlLines& sql)
{
    checkBrowseMode();
    // The rows are read before closing, so if the read fails, the old rows and SQL stay; sql_'s
    // change handler then finds the query closed and does nothing.
    Fetched f = fetch(sql.text()); // a refusal leaves everything as it was
    close();
    sql_.setText(sql.text());
    if (events.beforeOpen)
        events.beforeOpen(*this);
    take(std::move(f));
}

void Query::take(Fetched f)
{
    const QStringList& names = f.names;
    // Keep the fields when the statement gives the same columns, so bound controls stay valid.
    bool same = fieldList_.size() == names.size();
    for (int i = 0; same && i < names.size(); ++i)
        same = fieldList_[i]->name() == names[i] && fieldList_[i]->kind() == f.kinds[i];
    if (!same) {
        qDeleteAll(fieldList_);
        fieldList_.clear();
        for (int i = 0; i < names.size(); ++i)
            fieldList_ << new Field(
                *this, i, names[i], f.columns[i], f.tables[i], f.kinds[i], f.sizes[i], f.numbers[i]);
    }
    updateTable_ = f.updateTable;
    keyField_ = f.keyField;

    rows_ = std::move(f.rows);
    unread_.clear();
    cursor_ = std::move(f.cursor);
    lost_ = false;
    // fromCursor_ counts the rows taken from the statement, and tailStart_ is where rows added
    // here begin; after a fresh read both equal the number of rows.
    fromCursor_ = tailStart_ = int(rows_.size());
    // The first row is current; eof is set only for an empty result.
    current_ = rows_.isEmpty() ? -1 : 0;
    bof_ = true;
    eof_ = rows_.isEmpty();
    modified_ = false;
    state_ = Browse;
    signalAll();
    if (events.afterOpen)
        events.afterOpen(*this);
    if (events.afterScroll)
        events.afterScroll(*this);
}

void Query::close()
{
    if (!active())
        return;
    if (events.beforeClose)
        events.beforeClose(*this);
    // The cursor and its transaction go first, then the rows and any edit.
    dropCursor();
    rows_.clear();
    unread_.clear();
    buffer_.clear();
    unconfirmed_ = {};
    current_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    state_ = Inactive;
    signalAll();
    if (events.afterClose)
        events.afterClose(*this);
}

void Query::signalAll()
{
    // While controls are disabled, no signal is sent; enableControls sends them all once the count
    // reaches zero.
    if (controlsDisabled_)
        return;
    Q_EMIT rowsReset();
    Q_EMIT stateChanged();
    Q_EMIT currentChanged();
}

void Query::enableControls()
{
    // Only the step down to zero signals; a call when nothing is disabled does nothing.
    if (controlsDisabled_ > 0 && --controlsDisabled_ == 0)
        signalAll();
}

void Query::execSQL()
{
    // Runs the statement in the connection's transaction and reads no rows.
    conn_->ensureConnected();
    conn_->transaction().run([&](unsigned int* tr) {
        fb::Statement s(conn_->handlePtr(), tr, sql_.text());
        s.bind(paramValues(s.paramNames()));
        s.execute();
    });
}

void Query::refresh()
{
    if (!active())
        return;
    checkBrowseMode();
    const int keyCol = keyColumn();
    // The current key and position are noted, so the same row can be found again after the
    // re-read.
    const QVariant key = keyCol >= 0 && current_ >= 0 ? cell(current_, keyCol) : QVariant();
    const int oldRow = current_;
    // Read on demand: as many rows as the statement had given, not the whole table. The rows added
    // here (posted, or found by their keys) that it had not reached keep their place at the end; of
    // those only the current one, just saved, is read again now, the others as they are looked at:
    // a long day's saves do not make every re-read longer.
    const int held = !allFetched() && keyCol >= 0 ? int(rows_.size()) - tailStart_ : 0;
    // At least tailStart_ rows are asked for, so the new read covers everything the statement had
    // given before.
    Fetched f = fetch(sql_.text(), tailStart_);
    const int given = int(f.rows.size());
    // Those the statement now gives among its first rows are in their place there (all it still
    // gives, when it gave every row). Only a key new among those rows can be one of them.
    QVector<bool> keep(f.cursor ? held : 0, true);
    QSet<QString> arrived;
    // For example, with old tailStart_ 10, a held row with key 42 and a new read of 12 rows: rows
    // 10 and 11 are beyond the old first rows, so their keys are noted, and if one is 42, the held
    // copy is dropped.
    for (int r = 0; r < given && !keep.isEmpty(); ++r)
        if (r >= tailStart_
            || (f.rows[r] != rows_[r] && fb::unpackAt(f.rows[r], keyCol) != fb::unpackAt(rows_[r], keyCol)))
            arrived.insert(fb::unpackAt(f.rows[r], keyCol).toString());
    // A key that was already among the old first rows is not new.
    for (int r = 0; r < tailStart_ && !arrived.isEmpty(); ++r)
        arrived.remove(fb::unpackAt(rows_[r], keyCol).toString());
    for (int i = 0; i < keep.size() && !arrived.isEmpty(); ++i)
        keep[i] = !arrived.contains(fb::unpackAt(rows_[tailStart_ + i], keyCol).toString());
    const int currentInTail = current_ - tailStart_;
    bool savedRead = false;
    QByteArray saved;
    // The current row is read again at once only when it was held and stays held; keep being
    // non-empty means f.cursor exists.
    if (currentInTail >= 0 && currentInTail < keep.size() && keep[currentInTail]) {
        // Read as the statement's rows were, in its transaction.
        const QVector<QByteArray> fresh = statementRowsByKey({ key }, &f.cursor->tr);
        savedRead = !fresh.isEmpty();
        if (savedRead)
            saved = fresh.first();
        else
            keep[currentInTail] = false; // gone, or no longer one of the statement's rows
    }
    // Every row is read: only now do the rows and the position change. The rows added here that
    // stay keep their place in the list (a long session's are not copied).
    dropCursor();
    QVector<bool> unread(keep.size(), true);
    current_ = -1;
    if (savedRead) {
        rows_[tailStart_ + currentInTail] = std::move(saved);
        unread[currentInTail] = false;
        // The current row's new index is the count of given rows plus the held rows kept before
        // it.
        current_ = given + int(std::count(keep.cbegin(), keep.cbegin() + currentInTail, true));
    }
    // This cuts the held rows down to keep's size, which is none when keep is empty.
    rows_.resize(tailStart_ + keep.size()); // none stay when the statement gave every row
    // Removing from the back keeps the indexes of rows not yet visited valid.
    for (int i = int(keep.size()) - 1; i >= 0; --i)
        if (!keep[i]) {
            rows_.remove(tailStart_ + i);
            unread.remove(i);
        }
    // With the same count, the new rows are moved over the old first rows in place; otherwise the
    // list is rebuilt from the new rows and the held tail.
    if (given == tailStart_)
        std::move(f.rows.begin(), f.rows.end(), rows_.begin());
    else
        rows_ = std::move(f.rows) + rows_.mid(tailStart_);
    unread_ = std::move(unread);
    cursor_ = std::move(f.cursor);
    fromCursor_ = tailStart_ = given;
    if (current_ < 0) {
        // Otherwise the old position, clamped to the list, is used, unless the old key is found
        // among the given rows.
        current_ = rows_.isEmpty() ? -1 : qBound(0, oldRow, int(rows_.size()) - 1);
        if (keyCol >= 0 && key.isValid())
            for (int i = 0; i < given; ++i)
                if (cell(i, keyCol) == key) {
                    current_ = i;
                    break;
                }
    }
    bof_ = current_ <= 0;
    eof_ = rows_.isEmpty();
    signalAll();
}

int Query::keyColumn() const
{
    // The field names are upper case, so the key field is upper-cased before they are compared.
    const QString key = keyField_.toUpper();
    if (!key.isEmpty())
        for (const Field* f : fieldList_)
            if (f->name() == key)
                return f->index();
    return -1;
}

// Keys in one statement that reads rows by their keys.
static constexpr int keysPerStatement = 200;

// The statement's own rows with these keys, packed as the statement gives them, in the keys'
// order; a key the statement does not give (any more) is left out. Read in the transaction `tr`
// when given (a cursor's, just opened), else in a short one of their own.
QVector<QByteArray> Query::statementRowsByKey(const QVariantList& keys, unsigned int* tr) const
{
    const int keyCol = keyColumn();
    QHash<QString, QByteArray> byKey;
    // Keys go in batches of keysPerStatement: 450 keys take three statements, of 200, 200 and 50.
    for (int from = 0; from < keys.size(); from += keysPerStatement) {
        const QVariantList some = keys.mid(from, keysPerStatement);
        auto read = [&](unsigned int* tr) {
            fb::Statement s(conn_->handlePtr(), tr, rowsByKeyStatement(int(some.size())));
            QVariantList values = paramValues(s.paramNames());
            // The statement's own parameters come first and the key markers last, so the last
            // some.size() values are replaced by the keys.
            for (int i = 0; i < some.size(); ++i)
                values[values.size() - some.size() + i] = some[i];
            s.bind(values);
            s.execute();
            while (s.fetch()) {
                const QByteArray row = s.packedRow();
                // Rows are indexed by the text of their key, so they can be returned in the order
                // the keys were given.
                byKey.insert(fb::unpackAt(row, keyCol).toString(), row);
            }
        };
        if (tr)
            read(tr);
        else
            conn_->transaction().run(read);
    }
    QVector<QByteArray> rows;
    // A key with no row is skipped, so the result can be shorter than keys.
    for (const QVariant& k : keys)
        if (auto it = byKey.constFind(k.toString()); it != byKey.constEnd())
            rows.append(*it);
    return rows;
}

// The statement, without a closing ORDER BY, as a derived table whose columns are c1, c2...: the
// database refuses one whose columns repeat a name (a join selecting two ID) or have none (an
// unnamed expression).
QString Query::asDerivedTable(const QString& alias) const
{
    QStringList columns;
    // One name per column, c1 up to cN, in the fields' order.
    for (int i = 1; i <= fieldList_.size(); ++i)
        columns << QStringLiteral("c%1").arg(i);
    return QStringLiteral("(\n%1\n) %2 (%3)")
        .arg(withoutClosingOrder(sql_.text()), alias, columns.join(QStringLiteral(", ")));
}

QString Query::rowCountStatement() const
{
    return QStringLiteral("select count(*) from ") + asDerivedTable(QStringLiteral("counted"));
}

QString Query::rowsByKeyStatement(int keys) const
{
    // The key column is named c plus its index plus 1: key column 0 with three keys gives "where
    // keyed.c1 in (?, ?, ?)".
    return QStringLiteral("select * from %1 where keyed.c%2 in (%3)")
        .arg(asDerivedTable(QStringLiteral("keyed")), QString::number(keyColumn() + 1),
            QStringList(keys, QStringLiteral("?")).join(QStringLiteral(", ")));
}

int Query::statementRowCount()
{
    // Once every row is read, the rows held give the count without a statement.
    if (!active() || allFetched())
        return rowCount();
    int counted = 0;
    conn_->transaction().run([&](unsigned int* tr) {
        fb::Statement s(conn_->handlePtr(), tr, rowCountStatement());
        s.bind(paramValues(s.paramNames()));
        s.execute();
        counted = s.fetch() ? s.value(0).toInt() : 0;
    });
    // The rows held stay in the list even when another workstation has deleted them since.
    return std::max(counted, rowCount());
}

void Query::dropCursor()
{
    cursor_.reset();
    lost_ = false;
}

void Query::fetchMore(int count)
{
    if (active() && !allFetched())
        readFromCursor(count);
}

void Query::fetchAll()
{
    fetchMore(std::numeric_limits<int>::max());
}

void Query::readFromCursor(int count)
{
    // The skip stops early when the statement now has fewer rows; the cursor is then dropped and
    // nothing more is read.
    if (!cursor_) {
        // The attachment ended before every row was read: the statement runs again and the rows
        // it has already given are passed over.
        cursor_ = openCursor(sql_.text());
        lost_ = false;
        for (int skipped = 0; skipped < fromCursor_; ++skipped)
            if (!cursor_->statement->fetch()) {
                cursor_.reset();
                break;
            }
    }
    QVector<QByteArray> got;
    try {
        // Rows are read until count is reached or the statement ends; at the end the cursor is
        // dropped, which ends its transaction.
        while (cursor_ && got.size() < count) {
            if (cursor_->statement->fetch())
                got.append(cursor_->statement->packedRow());
            else
                cursor_.reset();
        }
    } catch (const DbError& e) {
        // What was read stays; the next need of rows reads on from there.
        cursor_.reset();
        lost_ = true;
        if (isLinkBroken(e))
            conn_->dropLink();
        // The rows read before the error are placed before it is passed on, so they are not read
        // twice.
        placeFetched(std::move(got));
        throw;
    }
    placeFetched(std::move(got));
}

// Rows the statement gave go before the rows added here (at the end until the statement reaches
// them); a row posted here that the statement now gives leaves the end for its own place.
void Query::placeFetched(QVector<QByteArray> fetched)
{
    // The new rows go right after the statement's earlier rows and before the rows held at the
    // end.
    fromCursor_ += int(fetched.size());
    const int first = tailStart_;
    const int keyCol = keyColumn();
    const int currentInTail = current_ >= first && current_ < rows_.size() ? current_ - first : -1;
    QVector<QByteArray> tail = rows_.mid(tailStart_);
    rows_.resize(tailStart_);
    int newCurrent = -1;
    bool moved = false;
    QVector<bool> keep(tail.size(), true);
    // Each fetched key is looked for among the held rows; the first match is dropped from the end,
    // and if it was current, the current row follows it to its new place. A row being inserted is
    // never matched.
    if (keyCol >= 0)
        for (int i = 0; i < fetched.size() && !tail.isEmpty(); ++i) {
            const QVariant k = fb::unpackAt(fetched[i], keyCol);
            for (int j = 0; j < tail.size() && !k.isNull(); ++j)
                if (keep[j] && !(state_ == Insert && j == currentInTail) && fb::unpackAt(tail[j], keyCol) == k) {
                    keep[j] = false;
                    moved = true;
                    if (j == currentInTail)
                        newCurrent = first + i;
                    break;
                }
        }
    rows_ += fetched;
    tailStart_ = int(rows_.size());
    QVector<bool> unread;
    for (int j = 0; j < tail.size(); ++j)
        if (keep[j]) {
            if (j == currentInTail)
                newCurrent = int(rows_.size());
            rows_.append(std::move(tail[j]));
            // The unread flags follow the held rows that stay.
            if (!unread_.isEmpty())
                unread.append(unread_.value(j));
        }
    unread_ = std::move(unread);
    // The cursor ended on its own and was not lost: the held rows become plain rows after the
    // statement's, and none are read again by key.
    if (!cursor_ && !lost_) {
        // Every row is read: what was added here stays at the end, and what the statement no longer
        // gives cannot be read again through it.
        tailStart_ = int(rows_.size());
        unread_.clear();
    }
    if (currentInTail >= 0)
        current_ = newCurrent;
    // With nothing new and nothing moved, nothing is signalled; a held row that moved resets the
    // views, and otherwise only the new range is announced.
    if (controlsDisabled_ || (fetched.isEmpty() && !moved))
        return;
    if (moved) {
        Q_EMIT rowsReset();
        Q_EMIT currentChanged();
        return;
    }
    Q_EMIT rowsFetched(first, int(fetched.size()));
    if (currentInTail >= 0)
        Q_EMIT currentChanged();
}

bool Query::isUnread(int row) const
{
    // Only held rows can be unread: a row past the flags, or before tailStart_, never is.
    return row >= tailStart_ && row - tailStart_ < unread_.size() && unread_[row - tailStart_];
}

// A row held over a re-read is read again by its key before it is looked at, with the unread rows
// after it that one statement reads (those a grid shows next). When that fails they show as held.
void Query::readAgain(int row) const
{
    const int keyCol = keyColumn();
    QVariantList keys;
    QHash<QString, int> rowOf;
    // Flags are cleared as they are collected, from this row on up to keysPerStatement keys, so a
    // failed read is not tried again on every look at the row.
    for (int i = row - tailStart_; i < unread_.size() && keys.size() < keysPerStatement; ++i)
        if (std::exchange(unread_[i], false) && keyCol >= 0) {
            const QVariant key = fb::unpackAt(rows_[tailStart_ + i], keyCol);
            keys << key;
            rowOf.insert(key.toString(), tailStart_ + i);
        }
    if (keys.isEmpty())
        return;
    try {
        // A row the statement no longer gives keeps its held content.
        for (const QByteArray& fresh : statementRowsByKey(keys))
            if (auto it = rowOf.constFind(fb::unpackAt(fresh, keyCol).toString()); it != rowOf.constEnd())
                rows_[*it] = fresh;
    } catch (const std::exception&) {
        // Looked at while the database cannot answer (a grid drawing): the rows as held.
    }
}

QVariant Query::cell(int row, int column) const
{
    // The key is what the re-read looks up by, so reading the key alone does not start one.
    if (isUnread(row) && column != keyColumn())
        readAgain(row);
    return fb::unpackAt(rows_[row], column);
}

const QByteArray& Query::packedRow(int row) const
{
    if (isUnread(row))
        readAgain(row);
    return rows_[row];
}

void Query::removeRow(int row)
{
    rows_.remove(row);
    // A row from the statement's part moves the start of the held rows, and the count of rows
    // taken from the statement, down by one.
    if (row < tailStart_) {
        --tailStart_;
        --fromCursor_;
    } else if (row - tailStart_ < unread_.size()) {
        unread_.remove(row - tailStart_);
    }
}

Query::Row Query::unpack(int row) const
{
    Row r(fieldList_.size());
    for (int c = 0; c < r.size(); ++c)
        r[c] = cell(row, c);
    return r;
}

QByteArray Query::pack(const Row& row)
{
    QByteArray out;
    for (const QVariant& v : row)
        fb::packValue(out, v);
    return out;
}

Query::Row Query::readRowByKey(const QVariant& key)
{
    QStringList cols;
    QVector<int> idx;
    for (Field* f : fieldList_)
        if (f->tableName() == updateTable_ && !f->columnName().isEmpty()) {
            cols << f->columnName();
            idx << f->index();
        }
    Row row;
    if (cols.isEmpty())
        return row;
    conn_->transaction().run([&](unsigned int* tr) {
        fb::Statement s(conn_->handlePtr(), tr,
            QStringLiteral("select %1 from %2 where %3 = ?")
                .arg(cols.join(QStringLiteral(", ")), updateTable_, keyField_));
        s.bind({ key });
        s.execute();
        if (s.fetch()) {
            row.resize(fieldList_.size());
            for (int i = 0; i < cols.size(); ++i)
                row[idx[i]] = s.value(i);
        }
    });
    return row;
}

void Query::refreshRecord()
{
    if (state_ != Browse || current_ < 0)
        return;
    Field* k = findField(keyField_);
    if (!k)
        return;
    // Only the update table's columns are replaced; columns from joined tables keep their held
    // values.
    const Row fresh = readRowByKey(cell(current_, k->index()));
    if (fresh.isEmpty())
        return;
    Row row = unpack(current_);
    for (Field* f : fieldList_)
        if (f->tableName() == updateTable_)
            row[f->index()] = fresh[f->index()];
    rows_[current_] = pack(row);
    if (!controlsDisabled_) {
        Q_EMIT rowChanged(current_);
        Q_EMIT currentChanged();
    }
}

void Query::setState(State s)
{
    state_ = s;
    if (!controlsDisabled_)
        Q_EMIT stateChanged();
}

int Query::addUpdateHook(std::function<void()> hook)
{
    // Ids start at 1 and only increase; the flag marks check hooks, which only checkColumns runs.
    updateHooks_.append({ ++nextHookId_, false, std::move(hook) });
    return nextHookId_;
}

int Query::addCheckHook(std::function<void()> hook)
{
    updateHooks_.append({ ++nextHookId_, true, std::move(hook) });
    return nextHookId_;
}

void Query::removeUpdateHook(int id)
{
    for (int i = 0; i < updateHooks_.size(); ++i)
        if (updateHooks_[i].id == id) {
            updateHooks_.remove(i);
            return;
        }
}

void Query::updateRecord()
{
    if (!isEditing())
        return;
    const auto hooks = updateHooks_; // a hook may unbind an editor
    for (const auto& h : hooks)
        if (!h.check)
            h.run();
}

void Query::checkColumns()
{
    const auto hooks = updateHooks_;
    for (const auto& h : hooks)
        if (h.check)
            h.run();
    // After the check hooks, every update-table field changed in this edit must fit its column;
    // the first that does not throws its range message.
    for (Field* f : fieldList_)
        if (f->tableName() == updateTable_ && f->exceedsColumn())
            throw std::runtime_error(f->rangeMessage(f->name()).toStdString());
}

void Query::checkBrowseMode()
{
    if (!isEditing())
        return;
    updateRecord();
    // Leaving edit mode saves a changed record and cancels an unchanged one.
    if (modified_)
        post();
    else
        cancel();
}

void Query::doScroll(int row)
{
    if (events.beforeScroll)
        events.beforeScroll(*this);
    current_ = row;
    if (!controlsDisabled_)
        Q_EMIT currentChanged();
    if (events.afterScroll)
        events.afterScroll(*this);
}

void Query::moveTo(int row)
{
    if (!active())
        return;
    checkBrowseMode();
    if (rows_.isEmpty()) {
        bof_ = eof_ = true;
        return;
    }
    // A row out of range is clamped to the first or the last row.
    row = qBound(0, row, int(rows_.size()) - 1);
    if (row != current_)
        doScroll(row);
}

void Query::first()
{
    moveTo(0);
    bof_ = true;
    eof_ = rows_.isEmpty();
}

void Query::last()
{
    // The last row is known only after every row is read.
    fetchAll();
    moveTo(int(rows_.size()) - 1);
    eof_ = true;
    bof_ = rows_.isEmpty();
}

void Query::next()
{
    // Near the end of the statement's rows, more are read before moving on.
    if (!allFetched() && current_ + 1 >= tailStart_) {
        checkBrowseMode();
        fetchMore();
    }
    // On the last row, eof is set and the current row stays.
    if (current_ >= int(rows_.size()) - 1) {
        checkBrowseMode();
        eof_ = true;
        return;
    }
    moveTo(current_ + 1);
    bof_ = false;
    eof_ = false;
}

void Query::prior()
{
    if (current_ <= 0) {
        checkBrowseMode();
        bof_ = true;
        return;
    }
    moveTo(current_ - 1);
    bof_ = false;
    eof_ = false;
}

void Query::moveBy(int n)
{
    // Steps one row at a time, so next and prior read more rows and set bof and eof as they go.
    if (n > 0)
        while (n-- > 0 && !eof_)
            next();
    else
        while (n++ < 0 && !bof_)
            prior();
}

void Query::setRecNo(int n)
{
    // Record numbers start at 1: setRecNo(1) goes to row 0.
    moveTo(n - 1);
    bof_ = current_ <= 0;
    eof_ = rows_.isEmpty();
}

static bool matches(const QVariant& have, const QVariant& want, int options)
{
    // A null wanted value matches only a null cell.
    if (!want.isValid() || want.isNull())
        return !have.isValid() || have.isNull();
    if (!have.isValid() || have.isNull())
        return false;
    // If either side is text, both are compared as text; PartialKey matches a prefix, and
    // CaseInsensitive ignores case.
    if (have.typeId() == QMetaType::QString || want.typeId() == QMetaType::QString) {
        const Qt::CaseSensitivity cs = (options & Query::CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const QString h = have.toString(), w = want.toString();
        if (options & Query::PartialKey)
            return h.startsWith(w, cs);
        return h.compare(w, cs) == 0;
    }
    if (have.typeId() == QMetaType::QDateTime || want.typeId() == QMetaType::QDateTime)
        return have.toDateTime() == want.toDateTime();
    if (have.typeId() == QMetaType::QDate || want.typeId() == QMetaType::QDate)
        return have.toDate() == want.toDate();
    // Numbers are compared as doubles, so 1 and 1.0 match; anything else falls back to QVariant
    // equality.
    bool a = false, b = false;
    const double x = have.toDouble(&a), y = want.toDouble(&b);
    if (a && b)
        return x == y;
    return have == want;
}

bool Query::locate(const QString& fieldNames, const QVariant& values, int options)
{
    if (!active())
        return false;
    checkBrowseMode();
    const QStringList names = fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // One value or a list, in the order of the field names; a missing value is taken as null.
    QVariantList want = values.typeId() == QMetaType::QVariantList ? values.toList() : QVariantList { values };
    QVector<int> cols;
    for (const QString& n : names)
        cols << field(n.trimmed()).index();
    auto found = [&](int from, int to) {
        for (int r = from; r < to; ++r) {
            bool ok = true;
            for (int i = 0; ok && i < cols.size(); ++i)
                ok = matches(cell(r, cols[i]), i < want.size() ? want[i] : QVariant(), options);
            if (ok) {
                if (r != current_)
                    doScroll(r);
                bof_ = r == 0;
                eof_ = false;
                return true;
            }
        }
        return false;
    };
    // A key names one row: the current one first (a save and its re-read leave the cursor on it).
    const bool byKey = cols.size() == 1 && cols[0] == keyColumn() && !options;
    if (byKey && current_ >= 0 && found(current_, current_ + 1))
        return true;
    if (found(0, int(rows_.size())))
        return true;
    if (allFetched())
        return false;
    // A row sought by its key is read by its key (when the statement gives it) and waits at the
    // end with the rows added here until the statement reaches it: no reading of the years before.
    if (cols.size() == 1 && findField(keyField_) && cols[0] == keyColumn() && !(options & PartialKey) && !want.isEmpty()
        && !want[0].isNull()) {
        // The row is read by its key through the statement, so a key the statement does not give
        // is not found.
        const QVector<QByteArray> row = statementRowsByKey({ want[0] });
        if (row.isEmpty())
            return false;
        // The row found is added at the end with the held rows and is not marked unread.
        rows_.append(row.first());
        if (!controlsDisabled_)
            Q_EMIT rowsFetched(int(rows_.size()) - 1, 1);
        return found(int(rows_.size()) - 1, int(rows_.size()));
    }
    // Not among the rows held: read on, a batch at a time, until it is found.
    while (!allFetched()) {
        const int from = tailStart_;
        // Larger batches, 16 at a time, are read, and only the new rows are searched.
        fetchMore(fetchBatch * 16);
        if (found(from, tailStart_))
            return true;
    }
    return false;
}

Field* Query::findField(const QString& name)
{
    // Field names are stored upper case, so the search ignores case.
    const QString n = name.toUpper();
    for (Field* f : fieldList_)
        if (f->name() == n)
            return f;
    return nullptr;
}

Field& Query::field(const QString& name)
{
    if (Field* f = findField(name))
        return *f;
    throw std::runtime_error(QStringLiteral("Campo '%1' não encontrado.").arg(name).toStdString());
}

void Query::append()
{
    insert();
}

void Query::insert()
{
    if (!active())
        open();
    checkBrowseMode();
    if (events.beforeInsert)
        events.beforeInsert(*this);
    if (events.beforeScroll)
        events.beforeScroll(*this);
    // The new row is an all-null row added at the end of the list, and it becomes current.
    buffer_ = Row(fieldList_.size());
    unconfirmed_ = {};
    changed_ = QVector<bool>(fieldList_.size(), false);
    rows_.append(pack(buffer_));
    current_ = int(rows_.size()) - 1;
    bof_ = eof_ = false;
    state_ = Insert;
    if (events.onNewRecord)
        events.onNewRecord(*this);
    // Defaults set in onNewRecord do not count as changes, so a new record with only defaults is
    // cancelled when left, not posted.
    modified_ = false;
    signalAll();
    if (events.afterInsert)
        events.afterInsert(*this);
    if (events.afterScroll)
        events.afterScroll(*this);
}

void Query::edit()
{
    if (isEditing())
        return;
    if (!active())
        throw std::runtime_error(QStringLiteral("A tabela não está aberta.").toStdString());
    // Editing an empty result starts an insert.
    if (rows_.isEmpty()) {
        insert();
        return;
    }
    if (events.beforeEdit)
        events.beforeEdit(*this);
    // The buffer starts as a copy of the current row, and no field is marked changed.
    buffer_ = unpack(current_);
    changed_ = QVector<bool>(fieldList_.size(), false);
    modified_ = false;
    setState(Edit);
    if (events.afterEdit)
        events.afterEdit(*this);
}

QVariant Query::currentValue(int column) const
{
    // While editing, every column is read from the buffer and not from the stored row.
    if (isEditing())
        return buffer_.value(column);
    if (current_ < 0 || current_ >= rows_.size())
        return {};
    return cell(current_, column);
}

QVariant Query::originalValue(int column) const
{
    // A record being inserted has no original values.
    if (state_ == Insert || current_ < 0 || current_ >= rows_.size())
        return {};
    return cell(current_, column);
}

QVariant Query::valueAt(int row, int column) const
{
    if (row == current_ && isEditing())
        return buffer_.value(column);
    if (row < 0 || row >= rows_.size())
        return {};
    return cell(row, column);
}

void Query::setCurrentValue(int column, const QVariant& v)
{
    QVariant& slot = buffer_[column];
    const bool wasNull = !slot.isValid() || slot.isNull();
    const bool isNull = !v.isValid() || v.isNull();
    // Null to null is no change; an equal value of the same type is none either, while 1 replaced
    // by 1.0 counts as a change.
    if (wasNull && isNull)
        return;
    if (!wasNull && !isNull && slot == v && slot.typeId() == v.typeId())
        return;
    slot = v;
    changed_[column] = true;
    modified_ = true;
    if (!controlsDisabled_) {
        Q_EMIT fieldChanged(column);
        Q_EMIT rowChanged(current_);
    }
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    // Two nulls are equal, a null never equals a value, and otherwise QVariant equality decides.
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn)
        return an == bn;
    return a == b;
}

void Query::post()
{
    if (!isEditing())
        return;
    // A previous insert whose commit went unanswered is looked up first, so the row is not
    // inserted twice.
    if (state_ == Insert && !isNull(unconfirmed_))
        takeUnconfirmed();
    updateRecord();
    if (events.beforePost)
        events.beforePost(*this);
    // The hooks and the range checks run before the read-only check.
    checkColumns();
    if (readOnly_ || updateTable_.isEmpty())
        throw std::runtime_error(QStringLiteral("Estes dados não podem ser alterados.").toStdString());

    Field* key = findField(keyField_);
    QStringList cols;
    QVariantList values;
    std::exception_ptr unread; // what failed once the record was saved
    if (state_ == Insert) {
        // The key goes as 0: the table's trigger gives the next number, which comes back here.
        for (Field* f : fieldList_) {
            // The key is left out, and so are null values, so the table's defaults apply to them.
            if (f->tableName() != updateTable_ || f->columnName().isEmpty() || f == key)
                continue;
            const QVariant v = buffer_[f->index()];
            if (v.isValid() && !v.isNull()) {
                cols << f->columnName();
                values << v;
            }
        }
        QString sql;
        // One marker per column plus one for the key: two columns give "(?, ?, ?)", bound to 0, a
        // and b.
        QStringList marks(cols.size() + 1, QStringLiteral("?"));
        sql = QStringLiteral("insert into %1 (%2) values (%3) returning %4")
                  .arg(updateTable_, (QStringList { keyField_ } + cols).join(QStringLiteral(", ")),
                      marks.join(QStringLiteral(", ")), keyField_);
        values.prepend(0);
        QVariant newKey;
        try {
            write(events.beforeWrite, [&](Work& w) { newKey = w.scalar(sql, values); });
        } catch (const DbError&) {
            // The row went in and only its commit failed: it may be stored, which the next post
            // finds out by its key before it inserts anything.
            unconfirmed_ = newKey;
            throw;
        }
        unconfirmed_ = {};
        if (key)
            buffer_[key->index()] = newKey;
        try {
            // The new row is read back, so values set by the database (the key, defaults,
            // triggers) show in the saved record.
            const Row fresh = readRowByKey(newKey);
            for (Field* f : fieldList_)
                if (f->tableName() == updateTable_ && !fresh.isEmpty())
                    buffer_[f->index()] = fresh[f->index()];
        } catch (...) {
            unread = std::current_exception(); // saved as typed, with its key
        }
    } else {
        // An update by a missing key would write nothing and look done.
        const auto keyless = [] {
            return std::runtime_error(QStringLiteral("Estes dados não podem ser alterados (sem chave).").toStdString());
        };
        // A current row is needed, so there is an old key to update by.
        if (current_ < 0 || current_ >= rowCount())
            throw keyless();
        const QVariant oldKey = key ? cell(current_, key->index()) : QVariant();
        for (Field* f : fieldList_) {
            if (f->tableName() != updateTable_ || f->columnName().isEmpty() || !changed_[f->index()])
                continue;
            // A field changed and then set back to its stored value is not written; when nothing
            // is left to write, no statement runs at all.
            if (sameValue(buffer_[f->index()], cell(current_, f->index())))
                continue;
            cols << f->columnName() + QStringLiteral(" = ?");
            values << buffer_[f->index()];
        }
        if (!cols.isEmpty()) {
            // The key is checked only when there is something to write.
            if (isNull(oldKey))
                throw keyless();
            values << oldKey;
            write(events.beforeWrite, [&](Work& w) {
                w.execute(QStringLiteral("update %1 set %2 where %3 = ?")
                              .arg(updateTable_, cols.join(QStringLiteral(", ")), keyField_),
                    values);
            });
        }
    }
    // The saved values replace the current row, and the record returns to browsing.
    rows_[current_] = pack(buffer_);
    buffer_.clear();
    modified_ = false;
    state_ = Browse;
    // The record is saved whatever fails from here on (details that follow it read again too).
    try {
        if (!controlsDisabled_) {
            Q_EMIT rowChanged(current_);
            Q_EMIT stateChanged();
            Q_EMIT currentChanged();
        }
        if (events.afterPost)
            events.afterPost(*this);
    } catch (const Abort&) {
        // A read-back failure from earlier takes precedence and is thrown below as SavedButUnread;
        // otherwise Abort and SavedButUnread pass through as they are, and any other error is
        // wrapped.
        if (!unread) // the rule has told the user why
            throw;
    } catch (const SavedButUnread&) {
        if (!unread)
            throw;
    } catch (...) {
        if (!unread)
            unread = std::current_exception();
    }
    if (unread)
        throw SavedButUnread(unread);
}

// The last insert's commit was not answered: when its row is stored, this post edits that row.
void Query::takeUnconfirmed()
{
    const Row stored = readRowByKey(unconfirmed_); // the server still away: the insert stays as it is
    // When the row is stored, the list shows it as stored, the buffer keeps what was typed plus
    // the key, and Edit makes this post an update.
    if (!stored.isEmpty()) {
        Row row = buffer_;
        for (Field* f : fieldList_)
            if (f->tableName() == updateTable_ && !f->columnName().isEmpty())
                row[f->index()] = stored[f->index()];
        if (Field* key = findField(keyField_))
            buffer_[key->index()] = unconfirmed_;
        rows_[current_] = pack(row);
        setState(Edit);
    }
    unconfirmed_ = {};
}

void Query::write(const std::function<void(Query&, Work&)>& hook, const std::function<void(Work&)>& statement)
{
    conn_->ensureConnected();
    try {
        conn_->transaction().run([&](unsigned int* tr) {
            // The hook runs first and in the same transaction as the statement; a Refusal from
            // either is told to the user and becomes Abort.
            Work w(*conn_, tr);
            if (hook)
                hook(*this, w);
            statement(w);
        });
    } catch (const Refusal& r) {
        if (r.tell)
            r.tell();
        throw Abort();
    }
}

void Query::cancel()
{
    if (!isEditing())
        return;
    if (events.beforeCancel)
        events.beforeCancel(*this);
    const bool wasInsert = state_ == Insert;
    unconfirmed_ = {};
    // Cancelling an insert removes its placeholder row, and the current row moves back inside the
    // list.
    if (wasInsert) {
        removeRow(current_);
        current_ = rows_.isEmpty() ? -1 : std::min(current_, int(rows_.size()) - 1);
        eof_ = rows_.isEmpty();
    }
    buffer_.clear();
    modified_ = false;
    state_ = Browse;
    if (!controlsDisabled_) {
        if (wasInsert)
            Q_EMIT rowsReset();
        Q_EMIT stateChanged();
        Q_EMIT currentChanged();
    }
    if (events.afterCancel)
        events.afterCancel(*this);
    if (wasInsert && events.afterScroll)
        events.afterScroll(*this);
}

void Query::remove()
{
    if (!active())
        return;
    if (state_ == Insert) {
        cancel();
        return;
    }
    if (rows_.isEmpty())
        return;
    if (events.beforeDelete)
        events.beforeDelete(*this);
    // Deleting during an edit discards the edit first.
    if (state_ == Edit) {
        buffer_.clear();
        modified_ = false;
        state_ = Browse;
    }
    if (events.beforeScroll)
        events.beforeScroll(*this);
    Field* key = findField(keyField_);
    if (readOnly_ || !key)
        throw std::runtime_error(QStringLiteral("Estes dados não podem ser eliminados.").toStdString());
    // The row is deleted by the current row's key, and removed from the list only after the write
    // succeeds.
    const QVariant oldKey = cell(current_, key->index());
    write(events.beforeDeleteWrite, [&](Work& w) {
        w.execute(QStringLiteral("delete from %1 where %2 = ?").arg(updateTable_, keyField_), { oldKey });
    });
    removeRow(current_);
    // When the list is empty but the statement may have more rows, a batch is read so there is a
    // row to show.
    if (rows_.isEmpty() && !allFetched())
        readFromCursor(fetchBatch);
    current_ = rows_.isEmpty() ? -1 : std::min(current_, int(rows_.size()) - 1);
    bof_ = current_ <= 0;
    eof_ = rows_.isEmpty();
    signalAll();
    if (events.afterDelete)
        events.afterDelete(*this);
    if (events.afterScroll)
        events.afterScroll(*this);
}

// ---------------------------------------------------------------- DataSource

DataSource::DataSource(Query* dataset, QObject* parent)
    : QObject(parent)
{
    setDataset(dataset);
}

void DataSource::setEnabled(bool e)
{
    if (enabled == e)
        return;
    enabled = e;
    Q_EMIT enabledChanged();
}

void DataSource::setDataset(Query* q)
{
    // The links to the previous query are cut, so only the new query's signals are passed on.
    for (auto& l : links_)
        QObject::disconnect(l);
    links_.clear();
    dataset_ = q;
    if (q) {
        links_ << connect(q, &Query::stateChanged, this, &DataSource::stateChanged);
        links_ << connect(q, &Query::currentChanged, this, &DataSource::currentChanged);
        links_ << connect(q, &Query::fieldChanged, this, &DataSource::fieldChanged);
        links_ << connect(q, &Query::rowsReset, this, &DataSource::rowsReset);
        links_ << connect(q, &Query::rowChanged, this, &DataSource::rowChanged);
        links_ << connect(q, &Query::rowsFetched, this, &DataSource::rowsFetched);
    }
    Q_EMIT datasetChanged();
}

} // namespace db
