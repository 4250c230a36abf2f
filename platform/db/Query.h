#pragma once

#include "Connection.h"
#include "SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QTime>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <utility>

namespace db
{

class Query;
class DataSource;

enum class FieldKind { Integer, Float, String, Memo, Date, Time, DateTime, Blob, Boolean, Other };

// How a numeric column is stored, as the statement describes it.
struct NumberColumn {
    enum Storage { None, Small, Integer, Big, Float, Double };
    Storage storage = None;
    int scale = 0; // digits after the point (NUMERIC, DECIMAL)
    bool declared = false; // NUMERIC or DECIMAL: the precision declared in its table bounds it too
};

// The warning for a number out of range, naming the field as the user sees it:
// "O valor de «Nº Max. Marcações» tem de ser um número inteiro entre -2147483648 e 2147483647."
QString rangeMessage(const QString& caption, const QString& lowest, const QString& highest, bool whole);

// Two stored values alike as a post compares them: nulls (and no value) alike, the rest by ==.
bool sameValue(const QVariant& a, const QVariant& b);

// No value, or a null one: what an empty field or cell holds.
inline bool isNull(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// A value holding a number of any width.
inline bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// One column of a query, read and written through the query's current record.
class Field
{
public:
    Field(Query& q, int index, QString name, QString column, QString table, FieldKind kind, int size,
        NumberColumn number = {})
        : q_(q)
        , index_(index)
        , name_(std::move(name))
        , column_(std::move(column))
        , table_(std::move(table))
        , kind_(kind)
        , size_(size)
        , number_(number)
    {
    }
    const QString& name() const { return name_; }
    const QString& columnName() const { return column_; }
    const QString& tableName() const { return table_; }
    FieldKind kind() const { return kind_; }
    int size() const { return size_; }
    int index() const { return index_; }
    bool isText() const { return kind_ == FieldKind::String || kind_ == FieldKind::Memo; }

    QVariant value() const;
    QVariant oldValue() const;
    bool isNull() const;
    QString asString() const; // "" for NULL; dates as dd/MM/yyyy
    QString displayText() const; // as a grid shows it
    int asInteger() const; // 0 for NULL
    qint64 asLargeInt() const;
    double asFloat() const;
    QDate asDate() const;
    QTime asTime() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;
    bool asBoolean() const { return asInteger() != 0; }

    // Whether the column can hold the number v (its type, and the precision a NUMERIC or DECIMAL
    // column declares); true for what is not a number and for fields that are not numbers.
    bool holds(const QVariant& v) const;
    // A number written in this edit that the column cannot hold: the post refuses it. Stored
    // values are not judged again (the database took them).
    bool exceedsColumn() const;
    // The warning for a number beyond the column, naming the field by `caption`.
    QString rangeMessage(const QString& caption) const;

    // Only while the query is in Edit or Insert.
    void setValue(const QVariant& v);
    void clear() { setValue(QVariant()); }
    Field& operator=(const QVariant& v)
    {
        setValue(v);
        return *this;
    }
    bool readOnly = false;

private:
    Query& q_;
    int index_;
    QString name_, column_, table_;
    FieldKind kind_;
    int size_;
    NumberColumn number_;
    mutable int precision_ = -1; // declared precision, read when first needed; 0 when none
    struct Bounds;
    Bounds bounds() const;
};

// The live dataset: a statement's rows held in memory, a current record, Browse / Edit / Insert,
// posts written back to the one table the statement reads, and the events the rules hang on.
class Query : public QObject
{
    Q_OBJECT
public:
    enum State { Inactive, Browse, Edit, Insert };
    using Event = std::function<void(Query&)>;
    struct Events {
        Event beforeOpen, afterOpen, beforeClose, afterClose;
        Event beforeInsert, afterInsert, onNewRecord;
        Event beforeEdit, afterEdit;
        Event beforePost, afterPost;
        Event beforeCancel, afterCancel;
        Event beforeDelete, afterDelete;
        Event beforeScroll, afterScroll;
        // Inside the transaction that writes a post, before the row is written: what it reads and
        // locks through `work` holds until the row is committed. Throwing rolls the write back.
        std::function<void(Query&, Work& work)> beforeWrite;
        // The same for a delete, inside its transaction before the row is deleted.
        std::function<void(Query&, Work& work)> beforeDeleteWrite;
    };
    // Detach with `auto saved = q.events; q.events = {};` and attach again with `q.events = saved;`.
    Events events;

    explicit Query(Connection* connection, QObject* parent = nullptr);
    ~Query() override;

    Connection* connection() const { return conn_; }
    SqlLines& sql() { return sql_; }

    // Named parameters (:name), matched without regard to case.
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams() { params_.clear(); }

    // A detail query takes its parameters from the master's current row (fields of the same name)
    // and opens again whenever the master moves or is re-read.
    void setMasterSource(DataSource* master);
    DataSource* masterSource() const { return master_; }

    // The table written by posts and its key; found from the statement when not set.
    void setUpdateTable(const QString& table)
    {
        updateTable_ = table.toUpper();
        explicitTable_ = !updateTable_.isEmpty();
    }
    void setKeyField(const QString& key)
    {
        keyField_ = key.toUpper();
        explicitKey_ = !keyField_.isEmpty();
    }
    QString updateTable() const { return updateTable_; }
    QString keyField() const { return keyField_; }
    void setReadOnly(bool ro) { readOnly_ = ro; }

    // A query over a table that grows with the years (every booking) holds only the rows looked
    // at: open() reads the first rows, and more arrive as a grid scrolls, a move passes the last
    // row held or a locate has not found its row yet. The statement stays open meanwhile in a
    // read-only transaction of its own, which holds back neither other workstations nor the
    // database's clean-up. Rows posted here while others are still unread wait at the end and
    // take their place when the statement reaches them; refresh() reads the current one of them
    // again, the others as they are next looked at.
    void setFetchOnDemand(bool on) { fetchOnDemand_ = on; }
    bool allFetched() const { return !cursor_ && !lost_; }
    void fetchMore(int count = fetchBatch);
    void fetchAll();
    static constexpr int fetchBatch = 256;
    // The rows recordCount() would reach, counted by the database without reading them: for a
    // path that must know the size before it reads (an export refused past its format's limit).
    int statementRowCount();
    // The statement statementRowCount() runs (the query open): its own statement, without a
    // closing ORDER BY, counted in a derived table that names its columns.
    QString rowCountStatement() const;
    // The statement that reads `keys` rows by their keys (rows posted here and read again, a row
    // sought by its key), the query open: the same derived table, its key among that many
    // parameters after the statement's own, so the database looks each key up in its index.
    QString rowsByKeyStatement(int keys) const;

    void open();
    // Opens on another statement in place of the current one. The new rows are read first: when
    // that fails the query keeps its statement, rows and current record (a refused search keeps
    // the list on screen).
    void openWith(const SqlLines& sql);
    void close();
    bool active() const { return state_ != Inactive; }
    void setActive(bool a) { a ? open() : close(); }
    void execSQL(); // a statement that returns no rows
    void refresh(); // opens again and returns to the same key
    void refreshRecord(); // re-reads the current row only

    State state() const { return state_; }
    bool isEditing() const { return state_ == Edit || state_ == Insert; }
    bool modified() const { return modified_; }

    void first();
    void last();
    void next();
    void prior();
    void moveBy(int n);
    bool bof() const { return bof_; }
    bool eof() const { return eof_; }
    bool isEmpty() const { return rowCount() == 0; }
    int recordCount() // every row of the statement, read first when not all are held
    {
        fetchAll();
        return rowCount();
    }
    int recNo() const { return current_ + 1; } // 1-based, 0 when empty
    void setRecNo(int n);

    enum LocateOption { CaseInsensitive = 1, PartialKey = 2 };
    // fields separated by ';', values a single value or a list of one per field.
    bool locate(const QString& fields, const QVariant& values, int options = 0);

    Field& field(const QString& name); // throws when there is no such field
    Field* findField(const QString& name);
    Field& fieldByName(const QString& name) { return field(name); }
    const QVector<Field*>& fields() const { return fieldList_; }
    QVariant& operator[](const QString&) = delete;

    void append();
    void insert();
    void edit();
    // Writes the record. Once the database has committed it, it is saved: a failure after that
    // (reading it back, the after-post rules) still leaves the query browsing on it, key and all,
    // and is thrown as SavedButUnread. An insert whose commit went unanswered is looked for by its
    // key at the next post, which then edits the stored row instead of inserting it again.
    void post();
    void cancel();
    void remove(); // delete
    void checkBrowseMode();

    // Bound editors hand over what the user typed and has not written yet (numbers, dates):
    // post() and checkBrowseMode() run these hooks first; a hook may warn and throw Abort.
    int addUpdateHook(std::function<void()> hook);
    // Bound controls refuse a number that their field's column cannot hold, naming the field as
    // the user sees it: post() runs these once the rules of beforePost have had their say; a hook
    // warns and throws Abort. A number no hook refused still stops the post, named by its field.
    int addCheckHook(std::function<void()> hook);
    void removeUpdateHook(int id); // either kind
    void updateRecord();
    // The column was written in the edit or insert under way.
    bool changedInEdit(int column) const { return isEditing() && changed_.value(column); }

    void disableControls() { ++controlsDisabled_; }
    void enableControls();
    bool controlsDisabled() const { return controlsDisabled_ > 0; }

    // Row access for grids and views.
    int rowCount() const { return int(rows_.size()); }
    int currentRow() const { return current_; }
    QVariant valueAt(int row, int column) const;
    // The row as stored (a row being edited as it was before), packed: for readers of many rows.
    const QByteArray& packedRow(int row) const;

    // Internal: used by Field.
    QVariant currentValue(int column) const;
    QVariant originalValue(int column) const;
    void setCurrentValue(int column, const QVariant& v);

Q_SIGNALS:
    void stateChanged();
    void currentChanged(); // another record is current, or the current one was re-read
    void fieldChanged(int column);
    void rowsReset(); // opened, closed or re-read
    void rowChanged(int row);
    void rowsFetched(int first, int count); // more rows of the open statement, from `first` on

private:
    using Row = QVector<QVariant>;
    struct Cursor;
    struct Fetched;
    Fetched fetch(const QString& sql, int atLeast = 0);
    void take(Fetched f);
    void readFromCursor(int count);
    void placeFetched(QVector<QByteArray> fetched);
    void dropCursor();
    QVector<QByteArray> statementRowsByKey(const QVariantList& keys, unsigned int* tr = nullptr) const;
    bool isUnread(int row) const;
    void readAgain(int row) const;
    void removeRow(int row); // a row leaves rows_: what is kept of the rows after it moves with them
    int keyColumn() const;
    QString asDerivedTable(const QString& alias) const;
    void setState(State s);
    void moveTo(int row);
    void doScroll(int row);
    void bindMaster();
    void masterMoved();
    QVariantList paramValues(const QStringList& names) const;
    Row readRowByKey(const QVariant& key);
    std::unique_ptr<Cursor> openCursor(const QString& sql);
    QVariant cell(int row, int column) const;
    Row unpack(int row) const;
    static QByteArray pack(const Row& row);
    void signalAll();
    void write(const std::function<void(Query&, Work&)>& hook, const std::function<void(Work&)>& statement);
    void takeUnconfirmed();
    void checkColumns();

    Connection* conn_;
    SqlLines sql_;
    QVector<QPair<QString, QVariant>> params_;
    DataSource* master_ = nullptr;
    QMetaObject::Connection masterConn_;
    QString updateTable_, keyField_;
    bool explicitTable_ = false, explicitKey_ = false;
    bool readOnly_ = false;
    bool fetchOnDemand_ = false;

    std::unique_ptr<Cursor> cursor_; // the statement's unread rows, when fetched on demand
    bool lost_ = false; // the attachment ended before every row was read: open the statement again
    int fromCursor_ = 0; // rows the statement has given so far
    int tailStart_ = 0; // rows_ from here on were added here and not yet given by the statement

    State state_ = Inactive;
    // Packed, see fb::packValue. Rows left unread by a re-read are read again as they are looked at.
    mutable QVector<QByteArray> rows_;
    // For rows_[tailStart_ + i]: held over the last re-read without being read again (missing: read).
    mutable QVector<bool> unread_;
    Row buffer_; // the record being edited or inserted
    QVariant unconfirmed_; // the key of this insert, written once but its commit never answered
    int current_ = -1;
    bool bof_ = true, eof_ = true;
    bool modified_ = false;
    QVector<bool> changed_;
    QVector<Field*> fieldList_;
    int controlsDisabled_ = 0;
    struct Hook {
        int id;
        bool check; // else an update hook
        std::function<void()> run;
    };
    QVector<Hook> updateHooks_;
    int nextHookId_ = 0;
};

// Holds a query's bound controls still while it is closed and opened again, so they are drawn
// once. resume() lets them follow (an error there reaches the caller); leaving the scope without
// it, as an error does, lets them follow quietly: no exception leaves a destructor.
class ControlsSuspended
{
public:
    explicit ControlsSuspended(Query* q)
        : q_(q)
    {
        q_->disableControls();
    }
    ~ControlsSuspended()
    {
        if (q_)
            try {
                q_->enableControls();
            } catch (...) {
            }
    }
    void resume() { std::exchange(q_, nullptr)->enableControls(); }
    ControlsSuspended(const ControlsSuspended&) = delete;
    ControlsSuspended& operator=(const ControlsSuspended&) = delete;

private:
    Query* q_;
};

// A dataset as the data-bound controls see it.
class DataSource : public QObject
{
    Q_OBJECT
public:
    explicit DataSource(Query* dataset = nullptr, QObject* parent = nullptr);
    Query* dataset() const { return dataset_; }
    void setDataset(Query* q);
    bool autoEdit = true;
    bool enabled = true;
    // Sets `enabled` and tells the bound controls at once (they show empty while disabled).
    void setEnabled(bool e);

Q_SIGNALS:
    void enabledChanged();
    void stateChanged();
    void currentChanged();
    void fieldChanged(int column);
    void rowsReset();
    void rowChanged(int row);
    void rowsFetched(int first, int count);
    void datasetChanged();

private:
    QPointer<Query> dataset_; // null once the query is gone, whatever the order of destruction
    QList<QMetaObject::Connection> links_;
};

QString formatDate(const QDate& d); // dd/MM/yyyy
QString formatDateTime(const QDateTime& d); // dd/MM/yyyy hh:mm

} // namespace db
