#pragma once

// Internal helpers over the Firebird client's legacy API (not for the programs' own code).
#include "Errors.h"

#include <QByteArray>
#include <QVariant>
#include <QVector>
#include <ibase.h>
#include <memory>

namespace db::fb
{

// One statement's SQL with named parameters (:name) turned into positional ones.
struct ParsedSql {
    QByteArray sql;
    QStringList names; // one per '?', in order; empty name for a literal '?'
};
ParsedSql parseParams(const QString& sql);

// An XSQLDA with its own buffers.
class Sqlda
{
public:
    explicit Sqlda(int n = 1);
    ~Sqlda();
    Sqlda(const Sqlda&) = delete;
    Sqlda& operator=(const Sqlda&) = delete;
    XSQLDA* get() { return da_; }
    void resize(int n);
    int count() const { return da_->sqld; }
    XSQLVAR& var(int i) { return da_->sqlvar[i]; }
    void allocateOutput(); // buffers for every described column
private:
    XSQLDA* da_ = nullptr;
    QVector<QByteArray> buffers_;
    QVector<short> inds_;
    friend class Statement;
};

// Rows held by a query are packed: one byte array per row, each column a tag and its payload
// (text in the database's own code page, small numbers and short texts in fewer bytes), so a
// large list costs a fraction of a QVariant per cell.
enum Tag : char {
    TNull,
    TText, // 4-byte length, Windows-1252
    TUtf16, // 4-byte length in bytes
    TInt, // 8 bytes
    TDouble,
    TDate,
    TTime,
    TStamp,
    TBytes, // 4-byte length
    TBool,
    TInt8, // 1 byte
    TInt32, // 4 bytes
    TShortText, // 1-byte length, Windows-1252
};
void packValue(QByteArray& out, const QVariant& v);
QVariant unpackAt(const QByteArray& row, int column);

// One cell of a packed row as stored, for readers that decode many rows without QVariants.
struct PackedCell {
    Tag tag = TNull;
    const char* data = nullptr;
    int size = 0; // of the payload
    bool isInteger() const { return tag == TInt8 || tag == TInt32 || tag == TInt; }
    bool isText() const { return tag == TText || tag == TShortText; }
    qint64 integer() const; // for isInteger()
};
// The first `count` cells of a row in one pass; cells past the row's end are null.
void readCells(const QByteArray& row, PackedCell* cells, int count);
QVariant cellValue(const PackedCell& cell); // as unpackAt gives it

// A prepared statement inside one transaction.
class Statement
{
public:
    Statement(FB_API_HANDLE* db, FB_API_HANDLE* tr, const QString& sql);
    ~Statement();
    int type() const { return type_; }
    Sqlda& output() { return out_; }
    Sqlda& input() { return in_; }
    const QStringList& paramNames() const { return parsed_.names; }
    void bind(const QVariantList& values); // one value per '?'
    void execute(); // for selects opens the cursor; singleton results are in output()
    bool fetch(); // false at the end
    int rowsAffected();
    // The access path the database chose for the statement, as it writes it ("PLAN (A INDEX
    // (PK_A))"); empty for a statement that reads no table.
    QString plan();
    QVariant value(int column); // of the current output row
    QByteArray packedRow(); // the current output row, packed

private:
    FB_API_HANDLE* db_;
    FB_API_HANDLE* tr_;
    FB_API_HANDLE stmt_ = 0;
    ParsedSql parsed_;
    Sqlda out_;
    Sqlda in_;
    QVector<QByteArray> inBuffers_;
    QVector<short> inInds_;
    int type_ = 0;
    QByteArray pack_; // packedRow's scratch: each row is then copied out at its exact size
};

void check(const ISC_STATUS* status);

// The connection speaks the database's own single-byte character set (Windows-1252); texts are
// converted here. A character the database cannot hold is refused, never stored as '?'.
QByteArray toWin1252(const QString& text); // throws DbError
QString fromWin1252(const char* data, int size);
constexpr short charsetWin1252 = 53;
constexpr long isc_transliteration_failed_code = 335544565;

// Dates and times in the client's own encoding.
ISC_DATE encodeDate(const QDate& d);
QDate decodeDate(ISC_DATE d);
ISC_TIME encodeTime(const QTime& t);
QTime decodeTime(ISC_TIME t);

} // namespace db::fb
