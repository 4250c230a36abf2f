#include "XlsWriter.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace excel
{
namespace
{

// BIFF8 limits a record's data to 8224 bytes; longer data goes on in CONTINUE records.
constexpr int MaxRecordData = 8224;

// XF 0-14 are the style XFs Excel expects, 15 the default cell XF, then the cell formats we use.
constexpr quint16 XfDefault = 15;
constexpr quint16 XfBold = 16;
constexpr quint16 XfDate = 17;
constexpr quint16 XfDateTime = 18;
constexpr quint16 XfTime = 19;
constexpr quint16 XfCurrency = 20;

// Custom number formats start at 164; lower indexes are Excel's built-in ones.
constexpr quint16 FmtDate = 164;
constexpr quint16 FmtDateTime = 165;
constexpr quint16 FmtTime = 166;
constexpr quint16 FmtCurrency = 167;

// The fifth FONT record gets index 5: index 4 does not exist in BIFF.
constexpr quint16 FontBold = 5;

constexpr quint8 ErrNum = 0x24; // #NUM!

enum : quint16 {
    RecEof = 0x000A,
    RecDateMode = 0x0022,
    RecWindow1 = 0x003D,
    RecFont = 0x0031,
    RecContinue = 0x003C,
    RecCodepage = 0x0042,
    RecColInfo = 0x007D,
    RecBoundSheet = 0x0085,
    RecXf = 0x00E0,
    RecSst = 0x00FC,
    RecLabelSst = 0x00FD,
    RecExtSst = 0x00FF,
    RecDimensions = 0x0200,
    RecBlank = 0x0201,
    RecNumber = 0x0203,
    RecBoolErr = 0x0205,
    RecWindow2 = 0x023E,
    RecStyle = 0x0293,
    RecFormat = 0x041E,
    RecBof = 0x0809,
};

// Little-endian appender.
struct Bytes {
    QByteArray data;

    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        char b[8];
        qToLittleEndian(bits, b);
        data.append(b, 8);
    }
    void utf16(const QChar* s, qsizetype n)
    {
        for (qsizetype i = 0; i < n; ++i)
            u16(s[i].unicode());
    }
    // Text is always stored as UTF-16 (option flag 1), never in the 8-bit compressed form.
    void shortString(const QString& s)
    {
        u8(quint8(s.size()));
        u8(1);
        utf16(s.constData(), s.size());
    }
    void longString(const QString& s)
    {
        u16(quint16(s.size()));
        u8(1);
        utf16(s.constData(), s.size());
    }
};

void putRecord(QByteArray& out, quint16 type, const QByteArray& body)
{
    Q_ASSERT(body.size() <= MaxRecordData);
    Bytes h;
    h.u16(type);
    h.u16(quint16(body.size()));
    out.append(h.data);
    out.append(body);
}

QByteArray bof(quint16 kind)
{
    Bytes b;
    b.u16(0x0600); // BIFF8
    b.u16(kind);
    b.u16(0x0DBB); // build and year of the writing application, as Excel 97 writes them
    b.u16(0x07CC);
    b.u32(0);
    b.u32(6); // lowest BIFF version that can read the file
    return b.data;
}

QByteArray font(bool bold)
{
    Bytes b;
    b.u16(200); // 10 pt in twips
    b.u16(bold ? 0x0001 : 0); // the old bold flag, redundant with the weight but read by some readers
    b.u16(0x7FFF); // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.u8(0);
    b.shortString(QStringLiteral("Arial"));
    return b.data;
}

QByteArray format(quint16 index, const QString& code)
{
    Bytes b;
    b.u16(index);
    b.longString(code);
    return b.data;
}

QByteArray xf(quint16 fontIndex, quint16 formatIndex, bool style, quint8 usedAttributes)
{
    Bytes b;
    b.u16(fontIndex);
    b.u16(formatIndex);
    // locked; a style XF has no parent (0xFFF), a cell XF inherits from style XF 0
    b.u16(style ? 0xFFF5 : 0x0001);
    b.u8(0x20); // general horizontal alignment, bottom vertical alignment
    b.u8(0);
    b.u8(0);
    b.u8(usedAttributes);
    b.u32(0); // no borders
    b.u32(0); // no fill
    b.u16(0x20C0); // pattern colours: system foreground and background
    return b.data;
}

QByteArray cellHeader(int row, int col, quint16 xfIndex)
{
    Bytes b;
    b.u16(quint16(row));
    b.u16(quint16(col));
    b.u16(xfIndex);
    return b.data;
}

// Excel's 1900 date system: serial 1 is 1900-01-01 and 60 is the 29 February 1900 that never was,
// so dates from March 1900 count from 1899-12-30.
bool dateSerial(const QDate& d, double* serial)
{
    if (!d.isValid() || d < QDate(1900, 1, 1) || d > QDate(9999, 12, 31))
        return false;
    qint64 days = QDate(1899, 12, 30).daysTo(d);
    if (d < QDate(1900, 3, 1))
        days -= 1;
    *serial = double(days);
    return true;
}

// Whole seconds, as the formats show them: readers round the fraction, so 23:59:59.999 would
// otherwise read as 24:00:00 or as the next day.
double timeFraction(const QTime& t)
{
    return (t.msecsSinceStartOfDay() / 1000) / 86400.0;
}

// Strings of the shared string table, in order of first use.
struct SharedStrings {
    std::vector<const QString*> unique;
    QHash<QString, quint32> index;
    quint32 total = 0;

    quint32 add(const QString& s)
    {
        ++total;
        auto it = index.constFind(s);
        if (it != index.constEnd())
            return it.value();
        const quint32 i = quint32(unique.size());
        unique.push_back(&s);
        index.insert(s, i);
        return i;
    }
};

// Characters of a string that fit in the rest of the current record (after the string's header)
// and in one CONTINUE record (after its flags byte); one less in case a surrogate pair is kept whole.
constexpr qsizetype twoRecordCapacity(int room)
{
    return (room - 3) / 2 + (MaxRecordData - 1) / 2 - 1;
}
constexpr qsizetype MaxTwoRecordText = twoRecordCapacity(MaxRecordData);

// SST and its EXTSST. A string's header (length and flags) never straddles two records; its
// characters may, and then each CONTINUE record they go on in starts with the flags byte again.
void writeSst(QByteArray& out, const SharedStrings& sst)
{
    const quint32 count = quint32(sst.unique.size());
    const quint32 perBucket = std::clamp<quint32>(count / 128 + 1, 8, 0xFFFF); // EXTSST's lookup buckets

    Bytes ext;
    ext.u16(quint16(perBucket));

    quint16 type = RecSst;
    Bytes rec;
    rec.u32(sst.total);
    rec.u32(count);
    auto flush = [&] {
        putRecord(out, type, rec.data);
        rec.data.clear();
        type = RecContinue;
    };
    auto room = [&] { return MaxRecordData - int(rec.data.size()); };

    for (quint32 i = 0; i < count; ++i) {
        const QString& s = *sst.unique[i];
        const qsizetype n = s.size();
        // A string that would straddle three records starts a new one when that keeps it to two: every
        // string up to MaxTwoRecordText characters then spans at most two records, which is all some
        // readers (libfreexl) can reassemble.
        if (room() < 3 + (n > 0 ? 2 : 0) || (n > twoRecordCapacity(room()) && n <= MaxTwoRecordText))
            flush();
        if (i % perBucket == 0) {
            // position of the string in the stream, and within its record counting the record header
            ext.u32(quint32(out.size() + 4 + rec.data.size()));
            ext.u16(quint16(4 + rec.data.size()));
            ext.u16(0);
        }
        rec.u16(quint16(n));
        rec.u8(1);
        qsizetype done = 0;
        for (;;) {
            qsizetype take = std::min<qsizetype>(n - done, room() / 2);
            // keep a surrogate pair in one record so readers converting piece by piece see whole characters
            if (take > 0 && done + take < n && s.at(done + take - 1).isHighSurrogate())
                --take;
            rec.utf16(s.constData() + done, take);
            done += take;
            if (done == n)
                break;
            flush();
            rec.u8(1);
        }
    }
    flush();
    putRecord(out, RecExtSst, ext.data);
}

// Compound document (version 3, 512-byte sectors) holding one stream named "Workbook".
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr int SectorSize = 512;
constexpr int IdsPerSector = SectorSize / 4;
constexpr int HeaderDifatIds = 109;
// Streams shorter than this would belong in the mini stream; the workbook is padded past it instead.
constexpr int MiniStreamCutoff = 4096;

QByteArray directoryEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    Bytes b;
    if (!name.isEmpty()) {
        b.utf16(name.constData(), name.size());
        b.u16(0);
    }
    b.data.append(QByteArray(64 - b.data.size(), '\0'));
    b.u16(name.isEmpty() ? 0 : quint16((name.size() + 1) * 2));
    b.u8(type);
    b.u8(1); // black: a tree of one child is trivially balanced
    b.u32(FreeSect); // left sibling
    b.u32(FreeSect); // right sibling
    b.u32(child);
    b.data.append(QByteArray(16 + 4 + 8 + 8, '\0')); // class id, state bits, times
    b.u32(start);
    b.u32(size);
    b.u32(0);
    return b.data;
}

QString writeCompound(QIODevice& dev, QByteArray workbook)
{
    if (workbook.size() < MiniStreamCutoff)
        workbook.append(QByteArray(MiniStreamCutoff - workbook.size(), '\0'));
    const quint32 streamSize = quint32(workbook.size());
    const quint32 dataSectors = (streamSize + SectorSize - 1) / SectorSize;
    const quint32 dirSectors = 1;

    // The FAT must also map its own sectors and the DIFAT's: grow both until they cover everything.
    quint32 fatSectors = 1, difatSectors = 0;
    for (;;) {
        const quint32 total = dataSectors + dirSectors + fatSectors + difatSectors;
        const quint32 needFat = (total + IdsPerSector - 1) / IdsPerSector;
        const quint32 needDifat
            = needFat > HeaderDifatIds ? (needFat - HeaderDifatIds + IdsPerSector - 2) / (IdsPerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 dirStart = dataSectors;
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;

    Bytes header;
    header.data.append("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.data.append(QByteArray(16, '\0'));
    header.u16(0x003E); // minor version
    header.u16(0x0003); // major version 3
    header.u16(0xFFFE); // little-endian
    header.u16(9); // 512-byte sectors
    header.u16(6); // 64-byte mini sectors
    header.data.append(QByteArray(6, '\0'));
    header.u32(0); // directory sector count: always 0 in version 3
    header.u32(fatSectors);
    header.u32(dirStart);
    header.u32(0);
    header.u32(MiniStreamCutoff);
    header.u32(EndOfChain); // no mini FAT
    header.u32(0);
    header.u32(difatSectors ? difatStart : EndOfChain);
    header.u32(difatSectors);
    for (quint32 i = 0; i < HeaderDifatIds; ++i)
        header.u32(i < fatSectors ? fatStart + i : FreeSect);

    Bytes dir;
    dir.data.append(directoryEntry(QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0));
    dir.data.append(directoryEntry(QStringLiteral("Workbook"), 2, FreeSect, 0, streamSize));
    dir.data.append(directoryEntry(QString(), 0, FreeSect, 0, 0));
    dir.data.append(directoryEntry(QString(), 0, FreeSect, 0, 0));

    Bytes fat;
    for (quint32 i = 0; i < dataSectors; ++i)
        fat.u32(i + 1 < dataSectors ? i + 1 : EndOfChain);
    fat.u32(EndOfChain); // directory
    for (quint32 i = 0; i < fatSectors; ++i)
        fat.u32(FatSect);
    for (quint32 i = 0; i < difatSectors; ++i)
        fat.u32(DifSect);
    while (fat.data.size() < qsizetype(fatSectors) * SectorSize)
        fat.u32(FreeSect);

    Bytes difat;
    for (quint32 d = 0; d < difatSectors; ++d) {
        for (quint32 k = 0; k < IdsPerSector - 1; ++k) {
            const quint32 f = HeaderDifatIds + d * (IdsPerSector - 1) + k;
            difat.u32(f < fatSectors ? fatStart + f : FreeSect);
        }
        difat.u32(d + 1 < difatSectors ? difatStart + d + 1 : EndOfChain);
    }

    workbook.append(QByteArray(qsizetype(dataSectors) * SectorSize - workbook.size(), '\0'));
    for (const QByteArray* part : { &header.data, &workbook, &dir.data, &fat.data, &difat.data }) {
        if (dev.write(*part) != part->size())
            return dev.errorString();
    }
    return QString();
}

QString sheetNameProblem(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("O nome da folha não pode ficar vazio.");
    if (name.size() > 31)
        return QStringLiteral("O nome da folha \"%1\" tem mais de 31 caracteres.").arg(name);
    for (QChar c : name) {
        if (QStringLiteral("[]:*?/\\").contains(c))
            return QStringLiteral("O nome da folha \"%1\" não pode conter os caracteres [ ] : * ? / \\.").arg(name);
    }
    if (name.startsWith('\'') || name.endsWith('\''))
        return QStringLiteral("O nome da folha \"%1\" não pode começar nem acabar com um apóstrofo.").arg(name);
    return QString();
}

} // namespace

Workbook::Workbook(const QString& sheetName)
    : sheetName_(sheetName)
{
}

void Workbook::setCell(int row, int col, const QVariant& value)
{
    if (row >= MaxRows) {
        // Refused by save(); a long list holds no memory for rows that are never written.
        rowsPastLimit_ = std::max(rowsPastLimit_, qint64(row) + 1);
        return;
    }
    Cell cell;
    cell.xf = XfDefault;
    if (value.isNull()) {
        cells_[{ row, col }] = cell;
        return;
    }
    auto asText = [&](const QString& s) {
        cell.kind = s.isEmpty() ? Kind::Blank : Kind::Text;
        cell.text = s;
    };
    double serial = 0;
    switch (value.typeId()) {
    case QMetaType::Bool:
        cell.kind = Kind::Bool;
        cell.number = value.toBool() ? 1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float: {
        const double v = value.toDouble();
        if (std::isfinite(v)) {
            cell.kind = Kind::Number;
            cell.number = v;
        } else {
            cell.kind = Kind::Error; // a NUMBER record cannot hold NaN or infinity
            cell.number = ErrNum;
        }
        break;
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (dateSerial(d, &serial)) {
            cell.kind = Kind::Number;
            cell.number = serial;
            cell.xf = XfDate;
        } else {
            asText(d.toString(QStringLiteral("dd/MM/yyyy"))); // outside Excel's calendar: keep it readable
        }
        break;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (dateSerial(dt.date(), &serial)) {
            cell.kind = Kind::Number;
            cell.number = serial + timeFraction(dt.time());
            cell.xf = XfDateTime;
        } else {
            asText(dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")));
        }
        break;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (t.isValid()) {
            cell.kind = Kind::Number;
            cell.number = timeFraction(t);
            cell.xf = XfTime;
        }
        break;
    }
    default:
        asText(value.toString());
        break;
    }
    cells_[{ row, col }] = cell;
}

void Workbook::setCurrency(int row, int col, const QVariant& value)
{
    bool number = false;
    const double v = value.isNull() ? 0 : value.toDouble(&number);
    if (!number || !std::isfinite(v)) {
        setCell(row, col, value);
        return;
    }
    // To the cent, as shown: a sum of amounts carries the binary fractions of its terms.
    double cents = std::round(v * 100) / 100;
    if (cents == 0)
        cents = 0; // no -0
    setCell(row, col, cents);
    if (auto it = cells_.find({ row, col }); it != cells_.end())
        it->second.xf = XfCurrency;
}

QString Workbook::rowLimitProblem(qint64 rows)
{
    if (rows <= MaxRows)
        return QString();
    return QStringLiteral("O livro tem %1 linhas, mas um ficheiro .xls admite no máximo %2 linhas.")
        .arg(rows)
        .arg(MaxRows);
}

void Workbook::setHeader(int col, const QString& text)
{
    setCell(0, col, text);
    cells_[{ 0, col }].xf = XfBold;
}

void Workbook::setColumnWidth(int col, int chars)
{
    widths_[col] = std::clamp(chars, 0, 255);
}

bool Workbook::save(const QString& path, QString* error) const
{
    auto fail = [&](const QString& message) {
        if (error)
            *error = message;
        return false;
    };

    if (path.isEmpty())
        return fail(QStringLiteral("Não foi indicado o nome do ficheiro."));
    if (const QString problem = sheetNameProblem(sheetName_); !problem.isEmpty())
        return fail(problem);

    int minCol = MaxColumns, maxCol = -1;
    for (const auto& [pos, cell] : cells_) {
        if (pos.first < 0 || pos.second < 0)
            return fail(QStringLiteral("Posição de célula inválida (linha %1, coluna %2).")
                            .arg(pos.first + 1)
                            .arg(pos.second + 1));
        if (pos.second >= MaxColumns)
            return fail(QStringLiteral("O livro tem %1 colunas, mas um ficheiro .xls admite no máximo %2 colunas.")
                            .arg(pos.second + 1)
                            .arg(MaxColumns));
        if (cell.text.size() > MaxTextLength)
            return fail(
                QStringLiteral("O texto da linha %1, coluna %2 tem %3 caracteres, mas uma célula .xls admite no "
                               "máximo %4.")
                    .arg(pos.first + 1)
                    .arg(pos.second + 1)
                    .arg(cell.text.size())
                    .arg(MaxTextLength));
        minCol = std::min(minCol, pos.second);
        maxCol = std::max(maxCol, pos.second);
    }
    if (const QString problem = rowLimitProblem(rowsPastLimit_); !problem.isEmpty())
        return fail(problem);
    for (auto it = widths_.cbegin(); it != widths_.cend(); ++it) {
        if (it.key() < 0 || it.key() >= MaxColumns)
            return fail(QStringLiteral("A coluna %1 está fora dos limites de um ficheiro .xls (1 a %2).")
                            .arg(it.key() + 1)
                            .arg(MaxColumns));
    }

    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    if (!QFileInfo(folder).isDir())
        return fail(QStringLiteral("A pasta \"%1\" não existe.").arg(QDir::toNativeSeparators(folder)));
    if (target.isDir())
        return fail(QStringLiteral("\"%1\" é uma pasta, não um ficheiro.").arg(QDir::toNativeSeparators(path)));

    SharedStrings sst;
    std::vector<quint32> sstIndex;
    sstIndex.reserve(cells_.size());
    for (const auto& [pos, cell] : cells_) {
        if (cell.kind == Kind::Text)
            sstIndex.push_back(sst.add(cell.text));
    }

    // Workbook globals.
    QByteArray out;
    putRecord(out, RecBof, bof(0x0005));
    {
        Bytes b;
        b.u16(1200); // UTF-16
        putRecord(out, RecCodepage, b.data);
    }
    {
        Bytes b;
        b.u16(360);
        b.u16(270);
        b.u16(14940);
        b.u16(9150);
        b.u16(0x0038); // scroll bars and sheet tabs shown
        b.u16(0); // active sheet
        b.u16(0); // first visible tab
        b.u16(1); // selected sheets
        b.u16(600); // tab bar width ratio
        putRecord(out, RecWindow1, b.data);
    }
    {
        Bytes b;
        b.u16(0); // 1900 date system
        putRecord(out, RecDateMode, b.data);
    }
    for (int i = 0; i < 4; ++i)
        putRecord(out, RecFont, font(false));
    putRecord(out, RecFont, font(true));
    putRecord(out, RecFormat, format(FmtDate, QStringLiteral("dd/mm/yyyy")));
    putRecord(out, RecFormat, format(FmtDateTime, QStringLiteral("dd/mm/yyyy hh:mm:ss")));
    putRecord(out, RecFormat, format(FmtTime, QStringLiteral("hh:mm:ss")));
    putRecord(out, RecFormat, format(FmtCurrency, QStringLiteral("#,##0.00 \"€\"")));
    putRecord(out, RecXf, xf(0, 0, true, 0x00));
    for (int i = 1; i < 15; ++i)
        putRecord(out, RecXf, xf(0, 0, true, 0xF4));
    putRecord(out, RecXf, xf(0, 0, false, 0x00)); // 15
    putRecord(out, RecXf, xf(FontBold, 0, false, 0x08)); // 16
    putRecord(out, RecXf, xf(0, FmtDate, false, 0x04)); // 17
    putRecord(out, RecXf, xf(0, FmtDateTime, false, 0x04)); // 18
    putRecord(out, RecXf, xf(0, FmtTime, false, 0x04)); // 19
    putRecord(out, RecXf, xf(0, FmtCurrency, false, 0x04)); // 20
    {
        Bytes b;
        b.u16(0x8000); // built-in style on XF 0
        b.u8(0); // Normal
        b.u8(0xFF);
        putRecord(out, RecStyle, b.data);
    }
    const qsizetype sheetOffsetAt = out.size() + 4;
    {
        Bytes b;
        b.u32(0); // sheet position, filled in below
        b.u8(0); // visible
        b.u8(0); // worksheet
        b.shortString(sheetName_);
        putRecord(out, RecBoundSheet, b.data);
    }
    if (!sst.unique.empty())
        writeSst(out, sst);
    putRecord(out, RecEof, {});

    qToLittleEndian(quint32(out.size()), out.data() + sheetOffsetAt);

    // The sheet.
    putRecord(out, RecBof, bof(0x0010));
    for (auto it = widths_.cbegin(); it != widths_.cend(); ++it) {
        Bytes b;
        b.u16(quint16(it.key()));
        b.u16(quint16(it.key()));
        b.u16(quint16(it.value() * 256));
        b.u16(XfDefault);
        b.u16(0);
        b.u16(0);
        putRecord(out, RecColInfo, b.data);
    }
    {
        Bytes b;
        if (cells_.empty()) {
            b.data.append(QByteArray(14, '\0'));
        } else {
            b.u32(quint32(cells_.begin()->first.first));
            b.u32(quint32(cells_.rbegin()->first.first + 1));
            b.u16(quint16(minCol));
            b.u16(quint16(maxCol + 1));
            b.u16(0);
        }
        putRecord(out, RecDimensions, b.data);
    }
    size_t textNo = 0;
    for (const auto& [pos, cell] : cells_) {
        Bytes b;
        b.data = cellHeader(pos.first, pos.second, cell.xf);
        switch (cell.kind) {
        case Kind::Blank:
            putRecord(out, RecBlank, b.data);
            break;
        case Kind::Number:
            b.f64(cell.number);
            putRecord(out, RecNumber, b.data);
            break;
        case Kind::Text:
            b.u32(sstIndex[textNo++]);
            putRecord(out, RecLabelSst, b.data);
            break;
        case Kind::Bool:
        case Kind::Error:
            b.u8(quint8(cell.number));
            b.u8(cell.kind == Kind::Error ? 1 : 0);
            putRecord(out, RecBoolErr, b.data);
            break;
        }
    }
    {
        Bytes b;
        b.u16(0x06B6); // grid, headers, zeros, outline symbols shown; sheet selected and active
        b.u16(0);
        b.u16(0);
        b.u16(0x40); // default grid colour
        b.u16(0);
        b.u16(0);
        b.u16(0);
        b.u32(0);
        putRecord(out, RecWindow2, b.data);
    }
    putRecord(out, RecEof, {});

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Não foi possível gravar o ficheiro \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    if (const QString problem = writeCompound(file, std::move(out)); !problem.isEmpty()) {
        file.cancelWriting();
        return fail(QStringLiteral("Não foi possível gravar o ficheiro \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), problem));
    }
    if (!file.commit())
        return fail(QStringLiteral("Não foi possível gravar o ficheiro \"%1\": %2")
                        .arg(QDir::toNativeSeparators(path), file.errorString()));
    return true;
}

} // namespace excel
