/*
 * Supplies the data sources a report reads, and loads a report template from XML into the report.
 * The data sets adapt a db::Query (all rows, or only the current row) or a table kept in memory,
 * and upper-case their field names so lookups ignore letter case. Report keeps data sets and
 * variables in hashes keyed by upper-cased names, next to a second hash that holds each name as it
 * was spelt. Loading clears the report, then the internal Reader walks the XML from the report
 * through pages and bands to objects. It turns attributes into Page, Band and ReportObject values
 * and throws a ReportError for anything outside the supported subset or out of range.
 */
#include "Report.h"

#include "db/Query.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QtEndian>
#include <cmath>
#include <limits>

namespace reports
{

// ---------------------------------------------------------------- datasets

int DataSet::fieldIndex(const QString& name) const
{
    // Lookup is by upper-cased name, matching the upper-cased names that both data sets here
    // return. A name that is not found gives -1.
    return int(fieldNames().indexOf(name.toUpper()));
}

QueryDataSet::QueryDataSet(db::Query* query, RowMode mode)
    : query_(query)
    , mode_(mode)
{
}

QStringList QueryDataSet::fieldNames() const
{
    // A query that is missing or inactive has no fields.
    QStringList names;
    if (query_ && query_->active())
        for (const db::Field* f : query_->fields())
            names << f->name().toUpper();
    return names;
}

void QueryDataSet::beginReport()
{
    // beginReport runs at the start of a report. In AllRows mode it fetches every row, so rowCount
    // covers the whole result. In both modes it records the query's current row, which CurrentRow
    // mode then reads as its only row.
    if (query_ && query_->active() && mode_ == RowMode::AllRows)
        query_->fetchAll(); // a query that reads on demand is printed whole
    current_ = query_ && query_->active() ? query_->currentRow() : -1;
}

int QueryDataSet::rowCount() const
{
    if (!query_ || !query_->active())
        return 0;
    if (mode_ == RowMode::AllRows)
        return query_->rowCount();
    // CurrentRow mode has one row when a row was recorded and it either lies within the query's
    // rows or the query is editing. Otherwise it has none.
    return current_ >= 0 && (current_ < query_->rowCount() || query_->isEditing()) ? 1 : 0;
}

QVariant QueryDataSet::value(int row, int field) const
{
    if (!query_ || !query_->active())
        return {};
    // In CurrentRow mode only row 0 exists, and it maps to the recorded row. Any other row gives
    // an invalid QVariant.
    if (mode_ == RowMode::CurrentRow)
        return row == 0 && current_ >= 0 ? query_->valueAt(current_, field) : QVariant();
    return query_->valueAt(row, field);
}

TableDataSet::TableDataSet(const QStringList& fields)
{
    // The names are upper-cased so that fieldIndex finds them.
    for (const QString& f : fields)
        fields_ << f.toUpper();
}

void TableDataSet::addRow(const QVariantList& values)
{
    rows_.append(values);
}

// ---------------------------------------------------------------- report

Report::Report() = default;
Report::~Report() = default;

void Report::clear()
{
    // Data sets are not cleared, so data offered before a load stays offered to the template
    // loaded next.
    source_.clear();
    title_.clear();
    pages_.clear();
    required_.clear();
    variables_.clear();
    variableNames_.clear();
}

void Report::setDataSet(const QString& name, std::shared_ptr<DataSet> dataSet)
{
    // A name given again in any letter case replaces both the data set and its spelling, so the
    // latest spelling wins.
    dataSets_.insert(name.toUpper(), std::move(dataSet));
    dataSetNames_.insert(name.toUpper(), name);
}

void Report::offer(const QString& name, db::Query* query, RowMode mode)
{
    setDataSet(name, std::make_shared<QueryDataSet>(query, mode));
}

void Report::removeDataSet(const QString& name)
{
    dataSets_.remove(name.toUpper());
    dataSetNames_.remove(name.toUpper());
}

DataSet* Report::dataSet(const QString& name) const
{
    // An unknown name gives an empty shared_ptr from value, and so a null pointer.
    return dataSets_.value(name.toUpper()).get();
}

QStringList Report::dataSetNames() const
{
    // The names come back as last spelt, in the hash's order, which is unspecified.
    return dataSetNames_.values();
}

void Report::setVariable(const QString& name, const QVariant& value)
{
    // A variable is either a fixed value (flagged true) or an expression kept as text (flagged
    // false). Setting either one replaces the other under the same name.
    variables_.insert(name.toUpper(), Variable { true, value, {} });
    variableNames_.insert(name.toUpper(), name);
}

void Report::setVariableExpression(const QString& name, const QString& expression)
{
    variables_.insert(name.toUpper(), Variable { false, {}, expression });
    variableNames_.insert(name.toUpper(), name);
}

bool Report::hasVariable(const QString& name) const
{
    return variables_.contains(name.toUpper());
}

// ---------------------------------------------------------------- template reader

namespace
{

// A data band printed a fixed number of times (the blank lines of a form) is refused past this
// many rows: about a thousand pages of the smallest readable rows, far beyond any form, while
// what it asks for stays within what the prepared pages can hold.
constexpr int maxRowCount = 100000;
// The largest position or size a template may give (a band, an object, the paper, its margins):
// about a hundred pages' length. A band longer than that would only add blank pages without end.
constexpr double maxMeasure = 100000;
// The largest font, in points: letters some 35 cm high, taller than any page.
constexpr double maxFontSize = 1000;

// Reads one template. attr, has, number and the readers built on them all read attrs_, so every
// caller sets attrs_ to the current element's attributes before calling page, band or object.
class Reader
{
public:
    Reader(QXmlStreamReader& xml, const QString& source)
        : xml_(xml)
        , source_(source)
    {
    }

    // Every message is prefixed with the template's source name. Callers depend on it never
    // returning.
    [[noreturn]] void fail(const QString& what)
    {
        throw ReportError(QStringLiteral("Relatório \"%1\": %2").arg(source_, what));
    }

    QString attr(const QString& name) const { return attrs_.value(name).toString(); }
    bool has(const QString& name) const { return attrs_.hasAttribute(name); }
    // A missing or unreadable attribute gives the fallback: "12.5" gives 12.5, and "abc" gives the
    // fallback.
    double number(const QString& name, double fallback) const
    {
        if (!has(name))
            return fallback;
        bool ok = false;
        const double d = attr(name).toDouble(&ok);
        return ok ? d : fallback;
    }
    // A whole number as an int, as it is written (decimals are dropped). A value an int cannot
    // hold is refused: nothing in a template means it.
    int integer(const QString& name, int fallback)
    {
        const double d = number(name, fallback);
        // The test is written negated so that NaN fails too. The bounds are one past int's range
        // because the cast truncates: 2147483647.9 passes and becomes 2147483647, while 2147483648
        // is refused.
        if (!(d > double(std::numeric_limits<int>::min()) - 1 && d < double(std::numeric_limits<int>::max()) + 1))
            fail(QStringLiteral("o valor \"%1\" de %2 em \"%3\" está fora do intervalo aceite.")
                     .arg(attr(name), name, attr(QStringLiteral("Name"))));
        return int(d);
    }
    // A position or size, refused beyond what any page can show.
    double measure(const QString& name, double fallback, double limit = maxMeasure)
    {
        const double d = number(name, fallback);
        // Written negated, so NaN and infinities are refused as well.
        if (!(std::abs(d) <= limit))
            fail(QStringLiteral("o valor \"%1\" de %2 em \"%3\" está fora do intervalo aceite.")
                     .arg(attr(name), name, attr(QStringLiteral("Name"))));
        return d;
    }
    bool flag(const QString& name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        // A value that is present but is not "True" in some letter case counts as false.
        return attr(name).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    }

    static QColor colour(const QString& text, bool fill)
    {
        static const QHash<QString, QColor> named = {
            { QStringLiteral("clBlack"), Qt::black },
            { QStringLiteral("clWhite"), Qt::white },
            { QStringLiteral("clRed"), Qt::red },
            { QStringLiteral("clGreen"), QColor(0, 128, 0) },
            { QStringLiteral("clBlue"), Qt::blue },
            { QStringLiteral("clNavy"), QColor(0, 0, 128) },
            { QStringLiteral("clMaroon"), QColor(128, 0, 0) },
            { QStringLiteral("clGray"), QColor(128, 128, 128) },
            { QStringLiteral("clSilver"), QColor(192, 192, 192) },
        };
        // A value that is empty, unreadable, negative or "none" gives an invalid colour (no fill)
        // for a fill, and black for a pen or text.
        if (text.isEmpty() || text == QLatin1String("clNone"))
            return fill ? QColor() : QColor(Qt::black);
        if (named.contains(text))
            return named.value(text);
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        if (!ok || n == 0x1FFFFFFF) // clNone
            return fill ? QColor() : QColor(Qt::black);
        if (n < 0) // a system colour: window background or window text
            return fill ? QColor() : QColor(Qt::black);
        // 255 gives (255, 0, 0) and 65280 gives (0, 255, 0).
        return QColor(int(n & 0xFF), int((n >> 8) & 0xFF), int((n >> 16) & 0xFF)); // red in the low byte
    }

    Font font()
    {
        Font f;
        if (has(QStringLiteral("Font.Name")))
            f.family = attr(QStringLiteral("Font.Name"));
        if (has(QStringLiteral("Font.Size")))
            f.pointSize = measure(QStringLiteral("Font.Size"), 10, maxFontSize);
        else if (has(QStringLiteral("Font.Height")))
            f.pointSize = std::round(
                std::abs(measure(QStringLiteral("Font.Height"), -13, maxFontSize * 96 / 72)) * 72.0 / 96.0);
        const int style = integer(QStringLiteral("Font.Style"), 0);
        f.bold = style & 1;
        f.italic = style & 2;
        f.underline = style & 4;
        f.strikeOut = style & 8;
        if (has(QStringLiteral("Font.Color")))
            f.colour = colour(attr(QStringLiteral("Font.Color")), false);
        return f;
    }

    // The bytes of one stored binary property. PropData holds a list of properties, each its
    // name (a length byte and the letters), the kind 10 (binary), a 32-bit length and the bytes;
    // data without that framing is taken whole.
    QByteArray propData(const QString& attribute, const QByteArray& property, const QString& objectName)
    {
        const QByteArray hex = attr(attribute).trimmed().toLatin1();
        static const QRegularExpression hexDigits(QStringLiteral("^(?:[0-9A-Fa-f]{2})*$"));
        // Anything but pairs of hex digits fails the load, so fromHex never skips a character.
        if (!hexDigits.match(QLatin1String(hex)).hasMatch())
            fail(QStringLiteral("os dados guardados do objecto \"%1\" não se lêem.").arg(objectName));
        const QByteArray bytes = QByteArray::fromHex(hex);
        qsizetype at = 0;
        // A zero byte ends the list. Each entry is a length byte, the name, the kind byte, four
        // length bytes and then the data. For "Data", n is 4, the kind sits at at + 5, the length
        // at at + 6 and the data at at + 10.
        while (at < bytes.size() && bytes[at] != 0) {
            const int n = quint8(bytes[at]);
            const qsizetype data = at + 1 + n + 5;
            // Framing that does not fit, such as a wrong kind or a length past the end, means the
            // bytes are not a property list, and they are returned whole. A property that is not
            // found returns them whole too, and a missing attribute gives empty bytes.
            if (data > bytes.size() || bytes[at + 1 + n] != 10)
                return bytes;
            const QByteArray name = bytes.mid(at + 1, n);
            const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + at + 1 + n + 1);
            if (length > quint32(bytes.size() - data))
                return bytes;
            if (name.compare(property, Qt::CaseInsensitive) == 0)
                return bytes.mid(data, length);
            at = data + length;
        }
        return bytes;
    }

    // The template's own picture: the name of its picture class, then the picture, with or
    // without its length before it. No picture is an empty object.
    QImage picture(const QString& objectName)
    {
        QByteArray bytes = propData(QStringLiteral("Picture.PropData"), "Data", objectName);
        if (bytes.isEmpty())
            return {};
        const int n = quint8(bytes[0]);
        static const QRegularExpression className(QStringLiteral("^T[A-Za-z0-9_]*$"));
        // The prefix is removed only when the length byte fits and the letters look like a class
        // name that starts with T.
        if (n > 0 && n < bytes.size() && className.match(QLatin1String(bytes.mid(1, n))).hasMatch())
            bytes.remove(0, 1 + n);
        QImage image;
        // When the first four bytes give a length that fits what follows, only that many bytes are
        // decoded. Otherwise, or when those bytes do not decode, all of the bytes are tried.
        if (bytes.size() > 4) {
            const quint32 length = qFromLittleEndian<quint32>(bytes.constData());
            if (length > 0 && length <= quint32(bytes.size() - 4))
                image = QImage::fromData(bytes.mid(4, length));
        }
        if (image.isNull())
            image = QImage::fromData(bytes);
        if (image.isNull())
            fail(QStringLiteral("a imagem \"%1\" não se lê (só PNG, JPEG, BMP ou GIF).").arg(objectName));
        return image;
    }

    // The template's own rich text; none is an empty object.
    richtext::RichText richText(const QString& objectName)
    {
        QByteArray bytes = propData(QStringLiteral("PropData"), "RichEdit", objectName);
        // PropData is used when that attribute exists. Only when it is absent is RichEdit.PropData
        // read.
        if (!has(QStringLiteral("PropData")))
            bytes = propData(QStringLiteral("RichEdit.PropData"), "RichEdit", objectName);
        // Anything before the first "{\rtf", and any trailing NULs, are dropped before the bytes
        // are read as Latin-1 text.
        const qsizetype rtf = bytes.indexOf("{\\rtf");
        if (rtf > 0)
            bytes.remove(0, rtf);
        while (bytes.endsWith('\0'))
            bytes.chop(1);
        return richtext::read(QString::fromLatin1(bytes));
    }

    void refuseEvents(const QString& objectName)
    {
        for (const QXmlStreamAttribute& a : attrs_) {
            const QString n = a.name().toString();
            // An attribute named "On" plus an upper-case letter, with a non-empty value, fails.
            // OnBeforePrint="x" fails, while an empty OnClick or an attribute named "Once" passes.
            if (n.startsWith(QLatin1String("On")) && n.size() > 2 && n[2].isUpper() && !a.value().isEmpty())
                fail(QStringLiteral("o objecto \"%1\" usa o evento %2, que não é suportado.").arg(objectName, n));
        }
    }

    ReportObject object(const QString& type)
    {
        ReportObject o;
        o.name = attr(QStringLiteral("Name"));
        refuseEvents(o.name);
        o.rect = QRectF(measure(QStringLiteral("Left"), 0), measure(QStringLiteral("Top"), 0),
            measure(QStringLiteral("Width"), 0), measure(QStringLiteral("Height"), 0));
        o.font = font();
        // Only the known side bits are kept, and any others are masked off.
        o.frame = integer(QStringLiteral("Frame.Typ"), 0) & FrameAll;
        o.frameWidth = measure(QStringLiteral("Frame.Width"), 1);
        o.frameColour = colour(attr(QStringLiteral("Frame.Color")), false);
        o.fill = colour(attr(QStringLiteral("Color")), true);
        o.dataSet = attr(QStringLiteral("DataSetName"));
        if (o.dataSet.isEmpty())
            o.dataSet = attr(QStringLiteral("DataSet"));
        o.dataField = attr(QStringLiteral("DataField"));
        o.gapX = measure(QStringLiteral("GapX"), 2);
        o.gapY = measure(QStringLiteral("GapY"), 1);
        const QString stretch = attr(QStringLiteral("StretchMode"));
        // smActualHeight and smMaxHeight both stretch, and maxHeight marks the second one.
        o.stretch = stretch == QLatin1String("smActualHeight") || stretch == QLatin1String("smMaxHeight");
        o.maxHeight = stretch == QLatin1String("smMaxHeight");

        if (type == QLatin1String("TfrxMemoView") || type == QLatin1String("TfrxSysMemoView")) {
            o.kind = ReportObject::Text;
            o.text = attr(QStringLiteral("Text"));
            // CRLF becomes '\n', which addBlock later turns into line separators.
            o.text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            const QString h = attr(QStringLiteral("HAlign"));
            o.hAlign = h == QLatin1String("haRight") ? HAlign::Right
                : h == QLatin1String("haCenter")     ? HAlign::Center
                : h == QLatin1String("haBlock")      ? HAlign::Justify
                                                     : HAlign::Left;
            const QString v = attr(QStringLiteral("VAlign"));
            o.vAlign = v == QLatin1String("vaCenter") ? VAlign::Center
                : v == QLatin1String("vaBottom")      ? VAlign::Bottom
                                                      : VAlign::Top;
            o.wordWrap = flag(QStringLiteral("WordWrap"), true);
            o.allowExpressions = flag(QStringLiteral("AllowExpressions"), true);
            o.hideZeros = flag(QStringLiteral("HideZeros"), false);
            const QString kind = attr(QStringLiteral("DisplayFormat.Kind"));
            o.formatKind = kind == QLatin1String("fkNumeric") ? FormatKind::Numeric
                : kind == QLatin1String("fkDateTime")         ? FormatKind::DateTime
                : kind == QLatin1String("fkBoolean")          ? FormatKind::Boolean
                                                              : FormatKind::Text;
            o.format = attr(QStringLiteral("DisplayFormat.FormatStr"));
            // A format string with no kind, or with another kind not matched above, is taken as
            // numeric.
            if (o.formatKind == FormatKind::Text && !o.format.isEmpty())
                o.formatKind = FormatKind::Numeric;
            if (!o.dataField.isEmpty() && o.dataSet.isEmpty())
                fail(QStringLiteral("o objecto \"%1\" tem um campo sem conjunto de dados.").arg(o.name));
        } else if (type == QLatin1String("TfrxLineView")) {
            o.kind = ReportObject::Line;
        } else if (type == QLatin1String("TfrxShapeView")) {
            const QString shape = attr(QStringLiteral("Shape"));
            if (shape.isEmpty() || shape == QLatin1String("skRectangle"))
                o.kind = ReportObject::Rectangle;
            else if (shape == QLatin1String("skRoundRectangle"))
                o.kind = ReportObject::RoundRectangle;
            else if (shape == QLatin1String("skEllipse"))
                o.kind = ReportObject::Ellipse;
            else
                fail(QStringLiteral("a forma %1 do objecto \"%2\" não é suportada.").arg(shape, o.name));
        } else if (type == QLatin1String("TfrxPictureView")) {
            o.kind = ReportObject::Picture;
            o.center = flag(QStringLiteral("Center"), false);
            o.stretchPicture = flag(QStringLiteral("Stretched"), true);
            o.keepAspect = flag(QStringLiteral("KeepAspectRatio"), true);
            // Only pictures not bound to a data field read the picture stored in the template.
            if (o.dataField.isEmpty())
                o.image = picture(o.name);
        } else if (type == QLatin1String("TfrxRichView")) {
            o.kind = ReportObject::RichText;
            o.allowExpressions = flag(QStringLiteral("AllowExpressions"), true);
            if (o.dataField.isEmpty())
                o.rich = richText(o.name);
        } else {
            fail(QStringLiteral("o objecto \"%1\" (%2) não é suportado.").arg(o.name, type));
        }
        if (!o.dataField.isEmpty() && o.dataSet.isEmpty())
            fail(QStringLiteral("o objecto \"%1\" tem um campo sem conjunto de dados.").arg(o.name));
        return o;
    }

    Band band(const QString& type)
    {
        static const QHash<QString, Band::Kind> kinds = {
            { QStringLiteral("TfrxReportTitle"), Band::ReportTitle },
            { QStringLiteral("TfrxPageHeader"), Band::PageHeader },
            { QStringLiteral("TfrxPageFooter"), Band::PageFooter },
            { QStringLiteral("TfrxMasterData"), Band::MasterData },
            { QStringLiteral("TfrxGroupHeader"), Band::GroupHeader },
            { QStringLiteral("TfrxGroupFooter"), Band::GroupFooter },
            { QStringLiteral("TfrxReportSummary"), Band::ReportSummary },
        };
        Band b;
        b.name = attr(QStringLiteral("Name"));
        // The name is read before the kind is checked, so the error can name the band.
        if (!kinds.contains(type))
            fail(QStringLiteral("a banda \"%1\" (%2) não é suportada.").arg(b.name, type));
        refuseEvents(b.name);
        b.kind = kinds.value(type);
        b.top = measure(QStringLiteral("Top"), 0);
        b.height = measure(QStringLiteral("Height"), 0);
        b.dataSet = attr(QStringLiteral("DataSetName"));
        if (b.dataSet.isEmpty())
            b.dataSet = attr(QStringLiteral("DataSet"));
        b.rowCount = integer(QStringLiteral("RowCount"), 0);
        b.condition = attr(QStringLiteral("Condition"));
        b.startNewPage = flag(QStringLiteral("StartNewPage"), false);
        b.reprintOnNewPage = flag(QStringLiteral("ReprintOnNewPage"), false);
        b.stretch = flag(QStringLiteral("Stretched"), false);
        b.printOnFirstPage = flag(QStringLiteral("PrintOnFirstPage"), true);
        b.printOnLastPage = flag(QStringLiteral("PrintOnLastPage"), true);
        if (b.kind == Band::GroupHeader && b.condition.trimmed().isEmpty())
            fail(QStringLiteral("o cabeçalho de grupo \"%1\" não tem condição.").arg(b.name));
        // A data band without a data set needs a RowCount between 1 and maxRowCount. RowCount 3
        // passes, while 0 or 200000 fails.
        if (b.kind == Band::MasterData && b.dataSet.isEmpty() && b.rowCount <= 0)
            fail(QStringLiteral("a banda de dados \"%1\" não tem conjunto de dados.").arg(b.name));
        if (b.kind == Band::MasterData && b.dataSet.isEmpty() && b.rowCount > maxRowCount)
            fail(QStringLiteral("o valor \"%1\" de RowCount em \"%2\" passa o máximo de %3 linhas.")
                     .arg(attr(QStringLiteral("RowCount")), b.name, QString::number(maxRowCount)));
        // Each child element is an object. After object reads it, skipChildren moves on to the
        // object's end tag, so the next readNextStartElement reaches its sibling or the band's
        // end.
        while (xml_.readNextStartElement()) {
            attrs_ = xml_.attributes();
            b.objects.append(object(xml_.name().toString()));
            skipChildren(b.objects.last().name);
        }
        return b;
    }

    // Objects hold no children of their own in the subset.
    void skipChildren(const QString& owner)
    {
        // readNextStartElement returns false at the owner's end tag, so an object with no children
        // passes straight through, and any nested element fails.
        while (xml_.readNextStartElement()) {
            const QString name = xml_.attributes().value(QStringLiteral("Name")).toString();
            fail(QStringLiteral("o objecto \"%1\" dentro de \"%2\" não é suportado.")
                     .arg(name.isEmpty() ? xml_.name().toString() : name, owner));
        }
    }

    Page page()
    {
        Page p;
        p.name = attr(QStringLiteral("Name"));
        refuseEvents(p.name);
        p.paperWidth = measure(QStringLiteral("PaperWidth"), 210);
        p.paperHeight = measure(QStringLiteral("PaperHeight"), 297);
        // The width and height are swapped when Orientation disagrees with their proportions.
        // Landscape with 210×297 becomes 297×210, and portrait with 297×210 becomes 210×297.
        const bool landscape = attr(QStringLiteral("Orientation")) == QLatin1String("poLandscape");
        if (landscape != (p.paperWidth > p.paperHeight))
            std::swap(p.paperWidth, p.paperHeight);
        p.leftMargin = measure(QStringLiteral("LeftMargin"), 10);
        p.rightMargin = measure(QStringLiteral("RightMargin"), 10);
        p.topMargin = measure(QStringLiteral("TopMargin"), 10);
        p.bottomMargin = measure(QStringLiteral("BottomMargin"), 10);
        // Zero or one column is accepted. Any higher count fails.
        if (integer(QStringLiteral("Columns"), 0) > 1)
            fail(QStringLiteral("a página \"%1\" tem colunas, que não são suportadas.").arg(p.name));
        while (xml_.readNextStartElement()) {
            attrs_ = xml_.attributes();
            p.bands.append(band(xml_.name().toString()));
        }
        return p;
    }

    void read(Report& report, QStringList& required)
    {
        // The root element must be TfrxReport.
        if (!xml_.readNextStartElement() || xml_.name() != QLatin1String("TfrxReport"))
            fail(QStringLiteral("o ficheiro não é um modelo de relatório."));
        while (xml_.readNextStartElement()) {
            const QString element = xml_.name().toString();
            attrs_ = xml_.attributes();
            if (element == QLatin1String("Datasets")) {
                while (xml_.readNextStartElement()) {
                    const QString name = xml_.attributes().value(QStringLiteral("DataSetName")).toString();
                    // The data set names the template declares are collected in `required`. The
                    // element's content is skipped.
                    if (!name.isEmpty())
                        required << name;
                    xml_.skipCurrentElement();
                }
            } else if (element == QLatin1String("Variables")) {
                while (xml_.readNextStartElement()) {
                    const QXmlStreamAttributes a = xml_.attributes();
                    const QString name = a.value(QStringLiteral("Name")).toString();
                    // Variables with an empty name, or a name that starts with a space, are
                    // skipped. The rest become expression variables.
                    if (!name.isEmpty() && !name.startsWith(QLatin1Char(' ')))
                        report.setVariableExpression(name, a.value(QStringLiteral("Value")).toString());
                    xml_.skipCurrentElement();
                }
            } else if (element == QLatin1String("TfrxReportPage")) {
                report.pages().append(page());
            } else if (element == QLatin1String("TfrxDataPage") || element == QLatin1String("Styles")) {
                xml_.skipCurrentElement();
            } else {
                fail(QStringLiteral("a parte \"%1\" (%2) não é suportada.")
                         .arg(attrs_.value(QStringLiteral("Name")).toString(), element));
            }
        }
        // readNextStartElement also returns false on a parse error, so the error check comes after
        // the loop. The message gives the parser's line and description.
        if (xml_.hasError())
            fail(QStringLiteral("o ficheiro não se lê (linha %1: %2).").arg(xml_.lineNumber()).arg(xml_.errorString()));
        if (report.pages().isEmpty())
            fail(QStringLiteral("o modelo não tem páginas."));
    }

private:
    QXmlStreamReader& xml_;
    QString source_;
    QXmlStreamAttributes attrs_;
};

} // namespace

void Report::loadFromFile(const QString& path)
{
    QFile file(path);
    // Existence, as a regular file, is checked before opening, so a missing file and one that will
    // not open get different messages.
    if (!QFileInfo(path).isFile())
        throw ReportError(QStringLiteral("O ficheiro do relatório não existe: %1").arg(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("O ficheiro do relatório não se abre: %1 (%2)").arg(path, file.errorString()));
    loadFromXml(file.readAll(), path);
}

void Report::loadFromXml(const QByteArray& xml, const QString& sourceName)
{
    // Pages, variables and required names start empty. Data sets offered earlier are kept.
    clear();
    source_ = sourceName;
    QXmlStreamReader reader(xml);
    try {
        Reader(reader, sourceName).read(*this, required_);
    } catch (...) {
        clear();
        source_ = sourceName;
        throw;
    }
}

} // namespace reports
