/*
 * Wraps the Firebird C client API for the db layer. check() turns a failed status vector into a
 * DbError, and toWin1252/fromWin1252 convert text for the connection's WIN1252 character set. A
 * Statement is built in a fixed order: the SQL is parsed so named parameters become positional
 * ones, then it is prepared, and its output and input descriptors are sized and described. bind()
 * then fills the input buffers, execute() runs the statement, and each fetch() refills the output
 * buffers that value() and packedRow() read. Packed rows are tagged cells written by Packer and
 * read back through cellAt, readCells, unpackAt and cellValue.
 */
#include "Fb.h"

#include <QDateTime>
#include <QStringDecoder>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace db::fb
{

void check(const ISC_STATUS* status)
{
    // A status vector holds an error only when its first element is 1 and its second, the first
    // ISC code, is nonzero; anything else returns quietly.
    if (!(status[0] == 1 && status[1] != 0))
        return;
    // The codes and the system's error number, for the messages users get.
    QVector<long> codes;
    int osError = 0;
    // Each argument is a kind followed by one value, except isc_arg_cstring, which carries a
    // length and a pointer and so takes three slots. The walk stops at the end marker or where
    // warnings begin, and only the first system error number is kept.
    for (const ISC_STATUS* a = status; *a != isc_arg_end && *a != isc_arg_warning;) {
        const ISC_STATUS kind = a[0];
        if (kind == isc_arg_gds)
            codes << long(a[1]);
        else if (kind == isc_arg_unix && !osError)
            osError = int(a[1]);
        a += kind == isc_arg_cstring ? 3 : 2;
    }
    QString text;
    char buf[1024];
    const ISC_STATUS* p = status;
    // fb_interpret moves p forward through the vector and returns the length of each message line,
    // so the loop ends when every message has been read.
    while (fb_interpret(buf, sizeof buf, &p) > 0) {
        if (!text.isEmpty())
            text += QLatin1Char('\n');
        // Server texts are UTF-8 unless they quote data, which comes in the connection's code page.
        const QByteArray raw(buf);
        QStringDecoder utf8(QStringDecoder::Utf8);
        QString line = utf8(raw);
        // A line that is not valid UTF-8 is decoded again as Windows-1252, so quoted data still
        // reads correctly.
        if (utf8.hasError())
            line = fromWin1252(raw.constData(), int(raw.size()));
        text += line;
    }
    // code is the first ISC code and sqlcode is what isc_sqlcode derives from the vector. codes
    // keeps them all, so DbError::has can find a code that is not first.
    throw DbError(long(status[1]), long(isc_sqlcode(status)), text, codes, osError);
}

namespace
{
// Bytes 0x80-0x9F of Windows-1252; the rest of the code page is Latin-1. 0 = undefined.
const char16_t cp1252High[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
    0x203A, 0x0153, 0, 0x017E, 0x0178 };
} // namespace

QByteArray toWin1252(const QString& text)
{
    // Each UTF-16 code unit becomes exactly one byte, so the output is sized once and written by
    // index.
    QByteArray out(text.size(), Qt::Uninitialized);
    char* o = out.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // ASCII and 0xA0–0xFF have the same value in both encodings and are copied as they are.
        // Any other code unit maps to the bytes 0x80–0x9F only when the table holds it; otherwise
        // it is refused.
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            o[i] = char(c);
            continue;
        }
        int found = -1;
        for (int k = 0; k < 32 && found < 0; ++k)
            if (cp1252High[k] == c)
                found = k;
        if (found < 0) {
            // When the character is a surrogate pair, both halves go into the message so the user
            // sees the whole character.
            const QString bad = text.at(i).isHighSurrogate() && i + 1 < text.size() ? text.mid(i, 2) : text.mid(i, 1);
            throw DbError(isc_transliteration_failed_code, -104,
                QStringLiteral("O texto contém um carácter que a base de dados não aceita: «%1».").arg(bad));
        }
        // The table index gives the byte: index 0 becomes 0x80 and index 31 becomes 0x9F.
        o[i] = char(0x80 + found);
    }
    return out;
}

QString fromWin1252(const char* data, int size)
{
    // This never fails and keeps the length. A byte in 0x80–0x9F whose table entry is 0, like
    // every other byte, becomes the code point of the same value.
    QString out(size, Qt::Uninitialized);
    QChar* o = out.data();
    for (int i = 0; i < size; ++i) {
        const unsigned char b = static_cast<unsigned char>(data[i]);
        o[i] = (b >= 0x80 && b < 0xA0 && cp1252High[b - 0x80]) ? QChar(cp1252High[b - 0x80]) : QChar(b);
    }
    return out;
}

namespace
{
// Appends to a byte array kept between rows: grows by doubling, never shrinks, so a row is
// packed with plain stores.
class Packer
{
public:
    // at is the offset where writing starts. buf_.size() acts as capacity and n_ as the length
    // used, so the caller must trim or copy to size().
    explicit Packer(QByteArray& buf, qsizetype at = 0)
        : buf_(buf)
        , n_(at)
    {
    }
    qsizetype size() const { return n_; }
    char* room(qsizetype k)
    {
        // For example, with a 100-byte buffer, n_ at 90 and k at 20, the buffer grows to max(200,
        // 174) = 200 bytes.
        if (n_ + k > buf_.size())
            buf_.resize(std::max(buf_.size() * 2, n_ + k + 64));
        char* p = buf_.data() + n_;
        n_ += k;
        return p;
    }
    void tag(Tag t) { *room(1) = char(t); }
    // Each cell is one tag byte followed by the value's raw bytes in native byte order. cellAt
    // must give each tag the same size used here.
    template <class T> void pod(Tag t, const T& v)
    {
        char* p = room(1 + sizeof v);
        *p = char(t);
        std::memcpy(p + 1, &v, sizeof v);
    }
    // A tag byte, a 4-byte length and then the bytes, so a block cell takes 5 + size bytes.
    void block(Tag t, const char* data, qsizetype size)
    {
        char* p = room(5 + size);
        *p = char(t);
        const auto n = quint32(size);
        std::memcpy(p + 1, &n, 4);
        std::memcpy(p + 5, data, size_t(size));
    }
    void text(const char* data, qsizetype size)
    {
        // Text of up to 255 bytes gets a one-byte length (2 + size bytes in all). A 300-byte text
        // becomes a TText block of 305 bytes.
        if (size > 255)
            return block(TText, data, size);
        char* p = room(2 + size);
        p[0] = char(TShortText);
        p[1] = char(quint8(size));
        std::memcpy(p + 2, data, size_t(size));
    }
    // Each integer takes the smallest form that holds it. For example, 100 takes 2 bytes (TInt8),
    // 1000 takes 5 (TInt32), and 5000000000 takes 9 (TInt).
    void integer(qint64 v)
    {
        if (v >= -128 && v <= 127)
            pod(TInt8, qint8(v));
        else if (v >= INT_MIN && v <= INT_MAX)
            pod(TInt32, qint32(v));
        else
            pod(TInt, v);
    }

private:
    QByteArray& buf_;
    qsizetype n_;
};

bool encodable1252(const QString& text, QByteArray& bytes)
{
    // The refusal from toWin1252 is turned into false so that pack can fall back to UTF-16 instead
    // of throwing.
    try {
        bytes = toWin1252(text);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void pack(Packer& out, const QVariant& v)
{
    // An invalid and a null QVariant are packed alike, as a tag byte with no payload.
    if (!v.isValid() || v.isNull()) {
        out.tag(TNull);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString text = v.toString();
        QByteArray bytes;
        // Text the code page can hold is stored at one byte per character. Other text is stored as
        // its UTF-16 code units, two bytes each, and cellValue tells the two apart by tag.
        if (encodable1252(text, bytes))
            out.text(bytes.constData(), bytes.size());
        else
            out.block(TUtf16, reinterpret_cast<const char*>(text.constData()), text.size() * 2);
        return;
    }
    case QMetaType::Bool:
        // A bool is stored as one char, which matches the 1-byte size cellAt gives TBool.
        out.pod(TBool, char(v.toBool()));
        return;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        // Every integer type goes through qint64 and then Packer::integer, which picks the width.
        out.integer(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out.pod(TDouble, v.toDouble());
        return;
    case QMetaType::QDate:
        out.pod(TDate, encodeDate(v.toDate()));
        return;
    case QMetaType::QTime:
        out.pod(TTime, encodeTime(v.toTime()));
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // A timestamp packs as ISC_TIMESTAMP, a date field and a time field in the server's
        // encoding, which is 8 bytes.
        const ISC_TIMESTAMP ts { encodeDate(dt.date()), encodeTime(dt.time()) };
        out.pod(TStamp, ts);
        return;
    }
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        out.block(TBytes, b.constData(), b.size());
        return;
    }
    default: {
        const QString text = v.toString();
        // Any other type is stored as the UTF-16 of its text, so it reads back as a QString.
        out.block(TUtf16, reinterpret_cast<const char*>(text.constData()), text.size() * 2);
        return;
    }
    }
}

// 10^n for a NUMERIC's scale, without a call into the maths library per cell.
double tenTo(int n)
{
    static const double tens[]
        = { 1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18 };
    // The table covers exponents 0 to 18; any other n uses std::pow. Callers pass -sqlscale: scale
    // -2 gives 100, so a stored 12345 reads as 123.45.
    return n >= 0 && n < int(std::size(tens)) ? tens[n] : std::pow(10.0, n);
}

// The cell at p; returns where the next one starts.
const char* cellAt(const char* p, PackedCell& c)
{
    // This reads the tag and then points data and size at the payload. Block and short-text cells
    // skip their length prefix first.
    c.tag = Tag(*p++);
    c.data = p;
    switch (c.tag) {
    case TNull:
        c.size = 0;
        break;
    case TText:
    case TUtf16:
    case TBytes: {
        quint32 n;
        std::memcpy(&n, p, 4);
        c.data = p + 4;
        c.size = int(n);
        break;
    }
    case TShortText:
        c.data = p + 1;
        c.size = quint8(*p);
        break;
    case TInt:
    case TDouble:
    case TStamp:
        c.size = 8;
        break;
    case TDate:
    case TTime:
    case TInt32:
        c.size = 4;
        break;
    case TBool:
    case TInt8:
        c.size = 1;
        break;
    }
    // The next cell starts right after the payload, so walking a row depends on every tag's size
    // matching what Packer wrote.
    return c.data + c.size;
}
} // namespace

void packValue(QByteArray& out, const QVariant& v)
{
    // Writing starts at the array's current end, so the value is appended. truncate then drops the
    // spare room that Packer's doubling left.
    Packer packer(out, out.size());
    pack(packer, v);
    out.truncate(packer.size());
}

qint64 PackedCell::integer() const
{
    // Only the three integer tags carry a number; any other tag yields 0.
    switch (tag) {
    case TInt8:
        return qint8(*data);
    case TInt32: {
        qint32 v;
        std::memcpy(&v, data, 4);
        return v;
    }
    case TInt: {
        qint64 v;
        std::memcpy(&v, data, 8);
        return v;
    }
    default:
        return 0;
    }
}

void readCells(const QByteArray& row, PackedCell* cells, int count)
{
    const char* p = row.constData();
    const char* end = p + row.size();
    int c = 0;
    // This stops at count cells or at the row's end. If the row holds fewer cells, the rest are
    // reset to a default-constructed PackedCell.
    for (; c < count && p < end; ++c)
        p = cellAt(p, cells[c]);
    for (; c < count; ++c)
        cells[c] = PackedCell();
}

QVariant cellValue(const PackedCell& c)
{
    switch (c.tag) {
    case TNull:
        return {};
    case TText:
    case TShortText:
        return fromWin1252(c.data, c.size);
    case TUtf16:
        return QString(reinterpret_cast<const QChar*>(c.data), c.size / 2);
    case TBytes:
        return QByteArray(c.data, c.size);
    case TInt8:
    case TInt32:
    case TInt: {
        const qint64 v = c.integer();
        // An integer that fits in int comes back as int, so a packed cell gives the same QVariant
        // type as an unscaled SQL_SHORT or SQL_LONG from value().
        if (v >= INT_MIN && v <= INT_MAX)
            return int(v);
        return v;
    }
    case TDouble: {
        double v;
        std::memcpy(&v, c.data, 8);
        return v;
    }
    case TDate:
    case TTime: {
        quint32 v;
        std::memcpy(&v, c.data, 4);
        // Dates and times are both 4-byte values, read alike and decoded by tag.
        return c.tag == TDate ? QVariant(decodeDate(ISC_DATE(v))) : QVariant(decodeTime(ISC_TIME(v)));
    }
    case TStamp: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, c.data, sizeof ts);
        return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case TBool:
        return bool(*c.data);
    }
    return {};
}

QVariant unpackAt(const QByteArray& row, int column)
{
    const char* p = row.constData();
    const char* end = p + row.size();
    PackedCell c;
    // Each call walks the row from its first cell, so the cost grows with column. A column past
    // the last cell gives a null QVariant.
    for (int i = 0; p < end; ++i) {
        p = cellAt(p, c);
        if (i == column)
            return cellValue(c);
    }
    return {};
}

ParsedSql parseParams(const QString& sql)
{
    ParsedSql p;
    // Inside a PSQL block ":name" is a local variable, not a parameter.
    if (sql.trimmed().startsWith(QStringLiteral("execute block"), Qt::CaseInsensitive)) {
        p.sql = toWin1252(sql);
        return p;
    }
    QString out;
    out.reserve(sql.size());
    const int n = int(sql.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = sql.at(i);
        // A literal or quoted identifier is copied up to the next matching quote. A doubled quote
        // closes it and opens the next one at once. A quote that is never closed copies to the end
        // and ends the loop.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text is copied as it is ('' inside a literal just reopens it).
            int j = i + 1;
            while (j < n && sql.at(j) != c)
                ++j;
            out += sql.mid(i, j - i + 1);
            i = j;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            int j = i;
            while (j < n && sql.at(j) != QLatin1Char('\n'))
                ++j;
            out += sql.mid(i, j - i);
            // i stops before the newline, so the newline is handled as an ordinary character on
            // the next pass.
            i = j - 1;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            int j = int(sql.indexOf(QStringLiteral("*/"), i + 2));
            j = j < 0 ? n : j + 2;
            out += sql.mid(i, j - i);
            i = j - 1;
        } else if (c == QLatin1Char(':') && i + 1 < n
            && (sql.at(i + 1).isLetter() || sql.at(i + 1) == QLatin1Char('_'))) {
            int j = i + 1;
            while (j < n
                && (sql.at(j).isLetterOrNumber() || sql.at(j) == QLatin1Char('_') || sql.at(j) == QLatin1Char('$')))
                ++j;
            // For example, "where a = :id and b = ?" becomes "where a = ? and b = ?" with names
            // {"ID", ""}. Names are kept in upper case.
            p.names << sql.mid(i + 1, j - i - 1).toUpper();
            out += QLatin1Char('?');
            i = j - 1;
        } else if (c == QLatin1Char('?')) {
            // A positional marker gets an empty name, so the index in names stays equal to the
            // parameter's position.
            p.names << QString();
            out += c;
        } else {
            out += c;
        }
    }
    // A character outside Windows-1252 anywhere in the statement throws a DbError here, before
    // anything reaches the server.
    p.sql = toWin1252(out);
    return p;
}

Sqlda::Sqlda(int n)
{
    resize(n);
}

Sqlda::~Sqlda()
{
    std::free(da_);
}

void Sqlda::resize(int n)
{
    // The previous descriptor is freed. calloc zeroes the new one, and it always has room for at
    // least one variable even when n is 0.
    std::free(da_);
    da_ = static_cast<XSQLDA*>(std::calloc(1, XSQLDA_LENGTH(n < 1 ? 1 : n)));
    da_->version = SQLDA_VERSION1;
    // sqln is the capacity. After a describe, sqld holds the real count, and a larger sqld means
    // the descriptor must be resized and described again.
    da_->sqln = short(n < 1 ? 1 : n);
}

void Sqlda::allocateOutput()
{
    buffers_.resize(da_->sqld);
    inds_.resize(da_->sqld);
    for (int i = 0; i < da_->sqld; ++i) {
        XSQLVAR& v = da_->sqlvar[i];
        int len = v.sqllen;
        // A VARYING value has a 2-byte length before its characters, so it needs two bytes more
        // than sqllen. The extra 8 bytes on each buffer are spare room.
        if ((v.sqltype & ~1) == SQL_VARYING)
            len += 2;
        buffers_[i] = QByteArray(len + 8, '\0');
        v.sqldata = buffers_[i].data();
        // The nullable bit is set on every column, so value() and packedRow() can always read
        // sqlind.
        v.sqltype |= 1; // always ask for the null indicator
        v.sqlind = &inds_[i];
    }
}

ISC_DATE encodeDate(const QDate& d)
{
    // The server counts days from Julian day 2400001: that day encodes as 0 and the next one as 1.
    return ISC_DATE(d.toJulianDay() - 2400001);
}
QDate decodeDate(ISC_DATE d)
{
    return QDate::fromJulianDay(qint64(d) + 2400001);
}
ISC_TIME encodeTime(const QTime& t)
{
    // The server counts time in tenths of a millisecond: 1 second, which is 1000 ms, becomes
    // 10000. Decoding divides by 10, so only whole milliseconds remain.
    return ISC_TIME(t.msecsSinceStartOfDay() * 10);
}
QTime decodeTime(ISC_TIME t)
{
    return QTime::fromMSecsSinceStartOfDay(int(t / 10));
}

Statement::Statement(FB_API_HANDLE* db, FB_API_HANDLE* tr, const QString& sql)
    : db_(db)
    , tr_(tr)
{
    ISC_STATUS_ARRAY st;
    // parsed_ is a member, so the converted SQL bytes stay alive for as long as the statement.
    parsed_ = parseParams(sql);
    isc_dsql_allocate_statement(st, db_, &stmt_);
    check(st);
    // The statement is prepared in dialect 3, and the output descriptor is filled in the same
    // call. When the statement has more columns than the descriptor holds, it is resized and
    // described again before the buffers are allocated.
    isc_dsql_prepare(st, tr_, &stmt_, 0, parsed_.sql.constData(), 3, out_.get());
    check(st);
    if (out_.get()->sqld > out_.get()->sqln) {
        out_.resize(out_.get()->sqld);
        isc_dsql_describe(st, &stmt_, 1, out_.get());
        check(st);
    }
    out_.allocateOutput();
    // Input parameters are described separately, with the same resize-and-repeat step when there
    // are more than the descriptor holds.
    isc_dsql_describe_bind(st, &stmt_, 1, in_.get());
    check(st);
    if (in_.get()->sqld > in_.get()->sqln) {
        in_.resize(in_.get()->sqld);
        isc_dsql_describe_bind(st, &stmt_, 1, in_.get());
        check(st);
    }
    char item = isc_info_sql_stmt_type;
    char buf[16];
    isc_dsql_sql_info(st, &stmt_, 1, &item, sizeof buf, buf);
    check(st);
    // The reply is the item byte, a 2-byte little-endian length and then the value. When the item
    // is missing, type_ keeps its initial value.
    if (buf[0] == isc_info_sql_stmt_type) {
        const short len = short(isc_vax_integer(buf + 1, 2));
        type_ = int(isc_vax_integer(buf + 3, len));
    }
}

Statement::~Statement()
{
    ISC_STATUS_ARRAY st;
    // DSQL_drop releases the statement handle on the server. Any status from it is ignored.
    if (stmt_)
        isc_dsql_free_statement(st, &stmt_, DSQL_drop);
}

namespace
{

QByteArray writeBlob(FB_API_HANDLE* db, FB_API_HANDLE* tr, const QByteArray& data, ISC_QUAD* id)
{
    ISC_STATUS_ARRAY st;
    FB_API_HANDLE blob = 0;
    // create fills id. The caller stores that id in the parameter, so the blob's contents travel
    // separately from the statement.
    isc_create_blob2(st, db, tr, &blob, id, 0, nullptr);
    check(st);
    // The data is written in segments of at most 32000 bytes, because a segment's length is an
    // unsigned short. If a write fails, the blob is cancelled before the error is thrown.
    for (qsizetype off = 0; off < data.size(); off += 32000) {
        const auto len = static_cast<unsigned short>(std::min<qsizetype>(32000, data.size() - off));
        isc_put_segment(st, &blob, len, data.constData() + off);
        if (st[0] == 1 && st[1]) {
            ISC_STATUS_ARRAY st2;
            isc_cancel_blob(st2, &blob);
            check(st);
        }
    }
    isc_close_blob(st, &blob);
    check(st);
    return {};
}

QByteArray readBlob(FB_API_HANDLE* db, FB_API_HANDLE* tr, ISC_QUAD* id)
{
    ISC_STATUS_ARRAY st;
    FB_API_HANDLE blob = 0;
    isc_open_blob2(st, db, tr, &blob, id, 0, nullptr);
    check(st);
    QByteArray out;
    char buf[32768];
    for (;;) {
        unsigned short got = 0;
        const ISC_STATUS rc = isc_get_segment(st, &blob, &got, sizeof buf, buf);
        if (rc == isc_segstr_eof)
            break;
        // isc_segment means only part of a segment fitted in buf. Those bytes are still data, so
        // it is not treated as an error. Only the end-of-blob result ends the loop.
        if (rc != 0 && rc != isc_segment) {
            ISC_STATUS_ARRAY st2;
            isc_close_blob(st2, &blob);
            check(st);
        }
        out.append(buf, got);
    }
    isc_close_blob(st, &blob);
    check(st);
    return out;
}

} // namespace

void Statement::bind(const QVariantList& values)
{
    XSQLDA* da = in_.get();
    // Buffers and indicators are members, so the pointers put into the descriptor stay valid until
    // execute().
    inBuffers_.resize(da->sqld);
    inInds_.resize(da->sqld);
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR& v = da->sqlvar[i];
        // Parameters with no matching value are bound as null, and values beyond the described
        // parameters are ignored.
        const QVariant value = i < values.size() ? values[i] : QVariant();
        const int described = v.sqltype & ~1;
        v.sqlind = &inInds_[i];
        QByteArray& buf = inBuffers_[i];
        if (value.isNull() || !value.isValid()) {
            inInds_[i] = -1;
            v.sqltype = short(described | 1);
            // A null keeps the described type, so its buffer is sized for that type plus the
            // VARYING length prefix and spare room.
            buf = QByteArray(v.sqllen + 2 + 8, '\0');
            v.sqldata = buf.data();
            continue;
        }
        inInds_[i] = 0;
        // A blob parameter is written as a blob in this statement's transaction first, and the
        // parameter then carries only the blob's id. Text is stored as Windows-1252 bytes.
        if (described == SQL_BLOB) {
            const QByteArray data
                = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : toWin1252(value.toString());
            buf = QByteArray(sizeof(ISC_QUAD), '\0');
            writeBlob(db_, tr_, data, reinterpret_cast<ISC_QUAD*>(buf.data()));
            v.sqltype = SQL_BLOB | 1;
            v.sqldata = buf.data();
            continue;
        }
        // sqltype is overwritten to describe the value actually sent, and the server converts it
        // to the parameter's declared type. A bool goes as the integer 0 or 1.
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::Long: {
            buf = QByteArray(sizeof(ISC_INT64), '\0');
            const ISC_INT64 n = value.toLongLong();
            std::memcpy(buf.data(), &n, sizeof n);
            v.sqltype = SQL_INT64 | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof(ISC_INT64);
            break;
        }
        case QMetaType::Double:
        case QMetaType::Float: {
            buf = QByteArray(sizeof(double), '\0');
            const double d = value.toDouble();
            std::memcpy(buf.data(), &d, sizeof d);
            v.sqltype = SQL_DOUBLE | 1;
            v.sqlscale = 0;
            v.sqllen = sizeof(double);
            break;
        }
        case QMetaType::QDate: {
            buf = QByteArray(sizeof(ISC_DATE), '\0');
            const ISC_DATE d = encodeDate(value.toDate());
            std::memcpy(buf.data(), &d, sizeof d);
            v.sqltype = SQL_TYPE_DATE | 1;
            v.sqllen = sizeof(ISC_DATE);
            break;
        }
        case QMetaType::QTime: {
            buf = QByteArray(sizeof(ISC_TIME), '\0');
            const ISC_TIME t = encodeTime(value.toTime());
            std::memcpy(buf.data(), &t, sizeof t);
            v.sqltype = SQL_TYPE_TIME | 1;
            v.sqllen = sizeof(ISC_TIME);
            break;
        }
        case QMetaType::QDateTime: {
            buf = QByteArray(sizeof(ISC_TIMESTAMP), '\0');
            const QDateTime dt = value.toDateTime();
            ISC_TIMESTAMP ts { encodeDate(dt.date()), encodeTime(dt.time()) };
            std::memcpy(buf.data(), &ts, sizeof ts);
            v.sqltype = SQL_TIMESTAMP | 1;
            v.sqllen = sizeof(ISC_TIMESTAMP);
            break;
        }
        default: {
            // Text (and anything else as its text); the server converts it to the column's type.
            const QByteArray bytes
                = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : toWin1252(value.toString());
            // Text goes as VARYING: a 2-byte length in native byte order, then the bytes. For
            // example, "abc" becomes 3, 0, 'a', 'b', 'c'.
            buf = QByteArray(bytes.size() + 2, '\0');
            const short len = short(std::min<qsizetype>(bytes.size(), 32765));
            std::memcpy(buf.data(), &len, 2);
            std::memcpy(buf.data() + 2, bytes.constData(), len);
            v.sqltype = SQL_VARYING | 1;
            v.sqllen = len;
            v.sqlscale = 0;
            // The subtype names the character set, OCTETS for a byte array and Windows-1252 for
            // text.
            v.sqlsubtype = value.typeId() == QMetaType::QByteArray ? 1 /*OCTETS*/ : charsetWin1252;
            if (bytes.size() > 32765)
                throw DbError(0, 0, QStringLiteral("Texto demasiado longo para a base de dados."));
            break;
        }
        }
        v.sqldata = buf.data();
    }
}

void Statement::execute()
{
    ISC_STATUS_ARRAY st;
    // A procedure call returns its single output row straight into out_ through execute2, with no
    // cursor to fetch. That is why Connection::scalar and Work::scalar read value(0) without
    // calling fetch(). An input descriptor is passed only when there are parameters.
    if (type_ == isc_info_sql_stmt_exec_procedure)
        isc_dsql_execute2(st, tr_, &stmt_, 3, in_.get()->sqld ? in_.get() : nullptr, out_.get());
    else
        isc_dsql_execute(st, tr_, &stmt_, 3, in_.get()->sqld ? in_.get() : nullptr);
    check(st);
}

bool Statement::fetch()
{
    ISC_STATUS_ARRAY st;
    const ISC_STATUS rc = isc_dsql_fetch(st, &stmt_, 3, out_.get());
    // A result of 100 is the fetch's end-of-cursor result, so it means no more rows rather than an
    // error.
    if (rc == 100)
        return false;
    check(st);
    return true;
}

int Statement::rowsAffected()
{
    ISC_STATUS_ARRAY st;
    char item = isc_info_sql_records;
    char buf[64];
    isc_dsql_sql_info(st, &stmt_, 1, &item, sizeof buf, buf);
    check(st);
    // The reply starts with the item byte and its 2-byte length, hence p starts at buf + 3. The
    // sub-items that follow are a kind, a 2-byte length and a value each.
    if (buf[0] != isc_info_sql_records)
        return 0;
    int total = 0;
    const char* p = buf + 3;
    while (*p != isc_info_end) {
        const char kind = *p++;
        const short len = short(isc_vax_integer(p, 2));
        p += 2;
        const int n = int(isc_vax_integer(p, len));
        p += len;
        // Only insert, update and delete counts are added up; a select's count is skipped.
        if (kind == isc_info_req_insert_count || kind == isc_info_req_update_count || kind == isc_info_req_delete_count)
            total += n;
    }
    return total;
}

QString Statement::plan()
{
    ISC_STATUS_ARRAY st;
    const char item = isc_info_sql_get_plan;
    // The reply's length is two bytes: the largest buffer holds any plan.
    QByteArray buf(SHRT_MAX, '\0');
    isc_dsql_sql_info(st, &stmt_, 1, &item, SHRT_MAX, buf.data());
    check(st);
    if (buf[0] != isc_info_sql_get_plan)
        return {};
    // The length is masked to unsigned and capped so that reading it never goes past the buffer,
    // after the 3-byte header.
    const int len = std::min(int(isc_vax_integer(buf.constData() + 1, 2)) & 0xFFFF, SHRT_MAX - 3);
    return QString::fromUtf8(buf.constData() + 3, len).trimmed();
}

QByteArray Statement::packedRow()
{
    // Packed into a buffer kept between rows, then copied once at its exact size: no growth
    // steps, and the rows held by a query carry no spare capacity.
    Packer out(pack_);
    // The Packer starts at offset 0 of pack_, so each row overwrites the one before it in the same
    // storage.
    const int n = out_.count();
    for (int column = 0; column < n; ++column) {
        XSQLVAR& v = out_.var(column);
        // A null column packs as TNull. The check is valid for every column because allocateOutput
        // set the nullable bit on each of them.
        if ((v.sqltype & 1) && *v.sqlind < 0) {
            out.tag(TNull);
            continue;
        }
        const char* d = v.sqldata;
        switch (v.sqltype & ~1) {
        case SQL_TEXT: {
            int end = v.sqllen;
            if (v.sqlsubtype == 1) {
                out.block(TBytes, d, end);
                break;
            }
            // CHAR values lose their trailing spaces, as in value(). OCTETS keep every byte and
            // are stored as TBytes.
            while (end > 0 && d[end - 1] == ' ')
                --end;
            out.text(d, end);
            break;
        }
        case SQL_VARYING: {
            short len;
            std::memcpy(&len, d, 2);
            if (v.sqlsubtype == 1)
                out.block(TBytes, d + 2, len);
            else
                out.text(d + 2, len);
            break;
        }
        case SQL_TYPE_DATE:
            out.pod(TDate, *reinterpret_cast<const ISC_DATE*>(d));
            break;
        case SQL_TYPE_TIME:
            out.pod(TTime, *reinterpret_cast<const ISC_TIME*>(d));
            break;
        case SQL_TIMESTAMP: {
            ISC_TIMESTAMP ts;
            std::memcpy(&ts, d, sizeof ts);
            out.pod(TStamp, ts);
            break;
        }
        case SQL_SHORT:
        case SQL_LONG:
        case SQL_INT64: {
            // As value() and packValue() would store it, without the QVariant in between.
            qint64 number = 0;
            if ((v.sqltype & ~1) == SQL_SHORT) {
                short x;
                std::memcpy(&x, d, sizeof x);
                number = x;
            } else if ((v.sqltype & ~1) == SQL_LONG) {
                ISC_LONG x;
                std::memcpy(&x, d, sizeof x);
                number = x;
            } else {
                std::memcpy(&number, d, sizeof number);
            }
            // A scaled value becomes a double. For example, scale -2 and stored 12345 give 123.45.
            // Integers with no scale are packed at the smallest width.
            if (v.sqlscale == 0)
                out.integer(number);
            else
                out.pod(TDouble, double(number) / tenTo(-v.sqlscale));
            break;
        }
        default:
            // Every other type, such as FLOAT, DOUBLE, BOOLEAN or BLOB, goes through value() and
            // then pack. A blob column is therefore read from the server here.
            pack(out, value(column));
            break;
        }
    }
    return QByteArray(pack_.constData(), out.size());
}

QVariant Statement::value(int column)
{
    XSQLVAR& v = out_.var(column);
    if ((v.sqltype & 1) && *v.sqlind < 0)
        return {};
    const char* d = v.sqldata;
    const int type = v.sqltype & ~1;
    // With scale 0 the result is a qint64, so an unscaled SQL_INT64 comes back as qint64, while
    // SQL_SHORT and SQL_LONG come back as int.
    auto scaled = [&](qint64 n) -> QVariant {
        if (v.sqlscale == 0)
            return n;
        return double(n) / tenTo(-v.sqlscale);
    };
    switch (type) {
    case SQL_TEXT: {
        if (v.sqlsubtype == 1) // OCTETS
            return QByteArray(d, v.sqllen);
        int end = v.sqllen;
        while (end > 0 && d[end - 1] == ' ')
            --end;
        return fromWin1252(d, end);
    }
    case SQL_VARYING: {
        short len;
        std::memcpy(&len, d, 2);
        if (v.sqlsubtype == 1)
            return QByteArray(d + 2, len);
        return fromWin1252(d + 2, len);
    }
    case SQL_SHORT: {
        short n;
        std::memcpy(&n, d, sizeof n);
        return v.sqlscale ? scaled(n) : QVariant(int(n));
    }
    case SQL_LONG: {
        ISC_LONG n;
        std::memcpy(&n, d, sizeof n);
        return v.sqlscale ? scaled(n) : QVariant(int(n));
    }
    case SQL_INT64: {
        ISC_INT64 n;
        std::memcpy(&n, d, sizeof n);
        return scaled(n);
    }
    case SQL_FLOAT: {
        float f;
        std::memcpy(&f, d, sizeof f);
        return double(f);
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT: {
        double f;
        std::memcpy(&f, d, sizeof f);
        return f;
    }
    case SQL_TYPE_DATE: {
        ISC_DATE n;
        std::memcpy(&n, d, sizeof n);
        return decodeDate(n);
    }
    case SQL_TYPE_TIME: {
        ISC_TIME n;
        std::memcpy(&n, d, sizeof n);
        return decodeTime(n);
    }
    case SQL_TIMESTAMP: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, d, sizeof ts);
        return QDateTime(decodeDate(ts.timestamp_date), decodeTime(ts.timestamp_time));
    }
    case SQL_BOOLEAN:
        return bool(*d);
    // A blob is read through the statement's own transaction handle. A blob of subtype 1 is
    // decoded as Windows-1252 text; any other subtype comes back as raw bytes.
    case SQL_BLOB: {
        ISC_QUAD id;
        std::memcpy(&id, d, sizeof id);
        const QByteArray data = readBlob(db_, tr_, &id);
        if (v.sqlsubtype == 1)
            return fromWin1252(data.constData(), int(data.size()));
        return data;
    }
    default:
        // Column types not listed here read as a null QVariant.
        return {};
    }
}

} // namespace db::fb
