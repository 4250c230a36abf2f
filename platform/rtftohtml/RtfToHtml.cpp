/*
 * Converts RTF, or plain text, to HTML. richtext::read turns the text into paragraphs of styled
 * runs, and a Writer walks them: one <p> per paragraph, one link and font wrapper shared by
 * neighbouring runs, and b/i/u tags around each run. The options block picks XHTML, HTML 3.2 or
 * HTML 4.01 with a style sheet, a whole page or the body only, the page font and the class prefix;
 * its fixed char fields are read and written as zero-padded UTF-8 by field and setField. The C
 * entry points decode the input bytes, convert, and then either hand back a per-thread buffer
 * (ConvertString) or write a file and return a code (ConvertFile).
 */
#include "RtfToHtml.h"

#include "db/Fb.h"
#include "richtext/Rtf.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cstring>
#include <new>
#include <string>

namespace rtftohtml
{

namespace
{

// The values equal RtfToHtmlOptions::outputFormat; the Writer turns any other number into Html32.
enum Format { Xhtml = 0, Html32 = 1, StyleSheet = 2 };

// Text between tags or inside a quoted attribute.
QString escaped(const QString& s)
{
    // One pass that swaps the five markup characters for entities, e.g. "a<b" becomes "a&lt;b". An
    // eighth more room is reserved for the longer entities.
    QString out;
    out.reserve(s.size() + s.size() / 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            // Control characters and DEL are dropped, '\t' and '\n' included. runText handles tabs
            // and line breaks before it calls this, so only link targets and font names lose them
            // silently.
            if (c.unicode() >= 0x20 && c.unicode() != 0x7F)
                out += c;
        }
    }
    return out;
}

// A font name inside a style: letters, digits, blanks and a few marks; nothing that ends the value.
QString fontName(const QString& name)
{
    // Keeps letters, digits, blank, '-', '_' and '.', so the name can end neither the quoted
    // attribute nor the CSS declaration: "Arial;x" becomes "Arialx". An empty or all-blank result
    // means no font is written.
    QString out;
    for (QChar c : name)
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_')
            || c == QLatin1Char('.'))
            out += c;
    return out.trimmed();
}

// Addresses a link may take: web and mail addresses, or one without a scheme (a page or an anchor).
bool safeLink(const QString& url)
{
    QString bare;
    for (QChar c : url)
        if (c.unicode() > 0x20 && c.unicode() != 0x7F)
            bare += c;
    static const QRegularExpression scheme(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    const QRegularExpressionMatch m = scheme.match(bare);
    if (!m.hasMatch())
        return !bare.isEmpty();
    static const QStringList allowed
        = { QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto"), QStringLiteral("ftp") };
    return allowed.contains(m.captured(1).toLower());
}

QString points(double size)
{
    // Five significant digits: 10 gives "10pt", 10.5 gives "10.5pt".
    return QString::number(size, 'g', 5) + QLatin1String("pt");
}

QString alignment(Qt::Alignment a)
{
    // The flags are tested in this order, so a value carrying several horizontal flags takes the
    // first that matches; no flag at all gives "left".
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignJustify)
        return QStringLiteral("justify");
    return QStringLiteral("left");
}

QString className(const QString& configured)
{
    // The configured prefix is used only when it forms a valid class name; anything else, such as
    // "my style" or an empty field, gives "ts".
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*$"));
    return ok.match(configured).hasMatch() ? configured : QStringLiteral("ts");
}

// One Writer per conversion. Besides the options it holds two pieces of state that grow while the
// body is written: the list of style-sheet classes, and whether the last character written was a
// blank. document() is the only public entry.
class Writer
{
public:
    // Only 0 and 2 keep their format; every other outputFormat writes HTML 3.2. htmlParts 1 gives
    // the body only, any other value a whole page. A font size that fails to parse, or lies
    // outside (0, 1000), leaves size_ at 0, and no font-size is written.
    explicit Writer(const RtfToHtmlOptions& o)
        : format_(o.outputFormat == Xhtml || o.outputFormat == StyleSheet ? Format(o.outputFormat) : Html32)
        , whole_(o.htmlParts != 1)
        , prefix_(className(field(o.styleName, sizeof o.styleName)))
        , font_(fontName(field(o.fontName, sizeof o.fontName)))
    {
        bool ok = false;
        const double size = field(o.fontSize, sizeof o.fontSize).trimmed().toDouble(&ok);
        if (ok && size > 0 && size < 1000)
            size_ = size;
        // Classes need the <style> block in the head, so a body-only StyleSheet output falls back
        // to inline style attributes.
        classes_ = format_ == StyleSheet && whole_;
    }

    QString document(const richtext::RichText& rich)
    {
        // The body is built first: fontElement registers classes in styleList_ as it goes, and the
        // head can list them only afterwards.
        QString body;
        for (const richtext::Paragraph& p : rich.paragraphs)
            paragraph(body, p);
        if (!whole_)
            return body;
        QString out;
        // XHTML needs the empty element closed with " /".
        const QString meta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"%1>")
                                 .arg(format_ == Xhtml ? QStringLiteral(" /") : QString());
        switch (format_) {
        case Xhtml:
            out = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                 "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
                                 "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n");
            break;
        case Html32:
            out = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<html>\n");
            break;
        case StyleSheet:
            out = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
                                 "\"http://www.w3.org/TR/html4/loose.dtd\">\n<html>\n");
            break;
        }
        out += QStringLiteral("<head>\n") + meta + QStringLiteral("\n<title></title>\n");
        if (classes_) {
            out += QStringLiteral("<style type=\"text/css\">\n");
            out += QStringLiteral("body { %1 }\n").arg(pageFont());
            out += QStringLiteral("p.%1p { margin:0 }\n").arg(prefix_);
            // Class n is the prefix plus a 1-based index: with prefix "ts", the first registered
            // declaration list becomes ".ts1 { ... }". The "p" class carries the zero margin for
            // every paragraph.
            for (int i = 0; i < styleList_.size(); ++i)
                out += QStringLiteral(".%1%2 { %3 }\n").arg(prefix_).arg(i + 1).arg(styleList_[i]);
            out += QStringLiteral("</style>\n");
        }
        out += QStringLiteral("</head>\n");
        // With classes the page font comes from the body rule; otherwise it goes into the body's
        // style attribute.
        if (classes_)
            out += QStringLiteral("<body>\n");
        else
            out += QStringLiteral("<body style=\"%1\">\n").arg(pageFont());
        out += body;
        out += QStringLiteral("</body>\n</html>\n");
        return out;
    }

private:
    QString pageFont() const
    {
        // Empty when neither a font nor a size is set, which leaves the body rule or attribute
        // empty.
        QStringList d;
        if (!font_.isEmpty())
            d << QStringLiteral("font-family:'%1'").arg(font_);
        if (size_ > 0)
            d << QStringLiteral("font-size:") + points(size_);
        return d.join(QLatin1Char(';'));
    }

    void paragraph(QString& out, const richtext::Paragraph& p)
    {
        // HTML 3.2 gets both the align attribute and the CSS text-align.
        const QString align = alignment(p.alignment);
        switch (format_) {
        case Xhtml:
            out += QStringLiteral("<p style=\"margin:0;text-align:%1\">").arg(align);
            break;
        case Html32:
            out += QStringLiteral("<p align=\"%1\" style=\"margin:0;text-align:%1\">").arg(align);
            break;
        case StyleSheet:
            if (classes_)
                out += QStringLiteral("<p class=\"%1p\" style=\"text-align:%2\">").arg(prefix_, align);
            else
                out += QStringLiteral("<p style=\"margin:0;text-align:%1\">").arg(align);
            break;
        }
        // A blank at the start of a paragraph counts as following a blank, so runText writes it as
        // &nbsp; and it is not collapsed.
        afterBlank_ = true;
        bool any = false;
        // Runs of one link and one font share their <a> and font element; emphasis is per run.
        QString link, font;
        bool open = false;
        // Closes in the reverse of the opening order, since the font element sits inside the <a>.
        auto closeOpen = [&] {
            if (!open)
                return;
            if (!font.isEmpty())
                out += format_ == Html32 ? QLatin1String("</font>") : QLatin1String("</span>");
            if (!link.isEmpty())
                out += QLatin1String("</a>");
            open = false;
        };
        for (const richtext::Run& r : p.runs) {
            // Empty runs neither open elements nor count as content.
            if (r.text.isEmpty())
                continue;
            // A link that safeLink rejects is dropped, and the run is written as plain text; an
            // accepted one is written as given, only escaped.
            const QString target = safeLink(r.style.link) ? r.style.link : QString();
            const QString element = fontElement(r.style);
            // A new wrapper starts only when the target or the font element differs from the open
            // one: two runs in the same font, one of them bold, share one <span> and differ only
            // in <b>.
            if (!open || target != link || element != font) {
                closeOpen();
                link = target;
                font = element;
                if (!link.isEmpty())
                    out += QStringLiteral("<a href=\"%1\">").arg(escaped(link));
                out += font;
                open = true;
            }
            emphasis(out, r);
            any = true;
        }
        closeOpen();
        // A paragraph without any non-empty run would have no height in a browser.
        if (!any)
            out += QLatin1String("&nbsp;"); // an empty paragraph keeps its line
        out += QLatin1String("</p>\n");
    }

    // The opening element of a run's font, size and colour; empty for the page's own.
    QString fontElement(const richtext::CharStyle& s)
    {
        // Returns the same string for equal styles, which is what lets paragraph() merge
        // neighbouring runs. In HTML 3.2 it builds <font> with face, colour (QColor::name gives
        // "#rrggbb") and a font-size style; otherwise a CSS declaration list. Empty when the run
        // has no font, size or colour of its own, so it inherits the page's.
        const QString face = fontName(s.font);
        if (format_ == Html32) {
            QStringList attrs;
            if (!face.isEmpty())
                attrs << QStringLiteral("face=\"%1\"").arg(escaped(face));
            if (s.colour.isValid())
                attrs << QStringLiteral("color=\"%1\"").arg(s.colour.name());
            if (s.size > 0)
                attrs << QStringLiteral("style=\"font-size:%1\"").arg(points(s.size));
            return attrs.isEmpty() ? QString()
                                   : QStringLiteral("<font ") + attrs.join(QLatin1Char(' ')) + QLatin1Char('>');
        }
        QStringList d;
        if (!face.isEmpty())
            d << QStringLiteral("font-family:'%1'").arg(face);
        if (s.size > 0)
            d << QStringLiteral("font-size:") + points(s.size);
        if (s.colour.isValid())
            d << QStringLiteral("color:") + s.colour.name();
        if (d.isEmpty())
            return {};
        const QString declarations = d.join(QLatin1Char(';'));
        if (!classes_) // built from a cleaned font name, numbers and colours only
            return QStringLiteral("<span style=\"%1\">").arg(declarations);
        // Identical declaration lists share one class. styleIndex_ maps a list to its index in
        // styleList_: the first new list gets index 0 and is written as class "ts1".
        int index = styleIndex_.value(declarations, -1);
        if (index < 0) {
            index = int(styleList_.size());
            styleList_ << declarations;
            styleIndex_.insert(declarations, index);
        }
        return QStringLiteral("<span class=\"%1%2\">").arg(prefix_).arg(index + 1);
    }

    void emphasis(QString& out, const richtext::Run& r)
    {
        const richtext::CharStyle& s = r.style;
        // Opened in the order b, i, u and closed from the end backwards, so the tags nest: bold
        // and underlined text becomes <b><u>text</u></b>.
        const std::pair<bool, QLatin1String> tags[]
            = { { s.bold, QLatin1String("b") }, { s.italic, QLatin1String("i") }, { s.underline, QLatin1String("u") } };
        for (const auto& [on, tag] : tags)
            if (on)
                out += QLatin1Char('<') + tag + QLatin1Char('>');
        out += runText(r.text);
        for (int i = 2; i >= 0; --i)
            if (tags[i].first)
                out += QLatin1String("</") + tags[i].second + QLatin1Char('>');
    }

    // Escaped text; blanks after a blank, at the start of a line and tabs do not collapse.
    QString runText(const QString& s)
    {
        // afterBlank_ carries across runs and is reset only per paragraph, so the runs "a " and "
        // b" give "a &nbsp;b". In one run, "a  b" likewise gives "a &nbsp;b".
        QString out;
        out.reserve(s.size() + 8);
        for (QChar c : s) {
            if (c == QLatin1Char(' ')) {
                out += afterBlank_ ? QLatin1String("&nbsp;") : QLatin1String(" ");
                afterBlank_ = true;
            } else if (c == QLatin1Char('\t')) {
                // A tab becomes four fixed blanks and counts as a blank.
                out += QLatin1String("&nbsp;&nbsp;&nbsp;&nbsp;");
                afterBlank_ = true;
            } else if (c == QChar::LineSeparator || c == QLatin1Char('\n')) {
                // Both the run's line separator and a plain '\n' become a line break, self-closed
                // in XHTML; the next blank then becomes &nbsp;.
                out += format_ == Xhtml ? QLatin1String("<br />") : QLatin1String("<br>");
                afterBlank_ = true;
            } else {
                out += escaped(QString(c));
                afterBlank_ = false;
            }
        }
        return out;
    }

    Format format_;
    bool whole_;
    bool classes_ = false;
    QString prefix_;
    QString font_;
    double size_ = 0;
    bool afterBlank_ = true;
    QStringList styleList_;
    QHash<QString, int> styleIndex_;
};

// Input bytes as text: UTF-8 when they are, else the Windows code page RTF files are written in.
QString decode(const QByteArray& bytes)
{
    // Stateless decoding sets hasError on any invalid sequence, and then the whole input is read
    // as Windows-1252, not only the bad part. Pure ASCII is valid UTF-8 and is kept as it is.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(bytes);
    if (!utf8.hasError())
        return s;
    return db::fb::fromWin1252(bytes.constData(), int(bytes.size()));
}

// What ConvertString handed out last on this thread.
thread_local std::string lastResult;

} // namespace

void setField(char* field, int size, const QString& text)
{
    // Zeroing the whole field first leaves the text zero-terminated and the unused tail zero.
    std::memset(field, 0, size_t(size));
    QByteArray b = text.toUtf8();
    if (b.size() > size - 1) {
        // Example: size 10 and "abcdefgh€" (8 + 3 bytes) are cut to 9 bytes, ending in the euro
        // sign's lead byte 0xE2. k stays at 9, the lead byte needs 3 bytes but only 1 is present,
        // so the text is cut to the 8 ASCII bytes.
        b.truncate(size - 1);
        // Never half a character: drop continuation bytes and the lead byte they follow.
        int end = int(b.size());
        int k = end;
        // Continuation bytes match 10xxxxxx; k stops just past the last byte that is not one.
        while (k > 0 && (uchar(b[k - 1]) & 0xC0) == 0x80)
            --k;
        if (k > 0 && uchar(b[k - 1]) >= 0xC0) {
            const uchar lead = uchar(b[k - 1]);
            const int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
            // A complete last character (present bytes equal to need) is kept.
            if (end - (k - 1) < need)
                b.truncate(k - 1);
        }
    }
    std::memcpy(field, b.constData(), size_t(b.size()));
}

QString field(const char* field, int size)
{
    // strnlen reads no more than size bytes, so a field filled to its end without a zero is still
    // read within its bounds.
    return QString::fromUtf8(field, int(strnlen(field, size_t(size))));
}

RtfToHtmlOptions defaultOptions()
{
    RtfToHtmlOptions o;
    // Zeroing first leaves every field not set here, padding included, zero.
    std::memset(&o, 0, sizeof o);
    // 1 is HTML 3.2, and htmlParts 0 below asks for a whole page.
    o.outputFormat = 1;
    setField(o.extension, sizeof o.extension, QStringLiteral(".htm"));
    setField(o.fontName, sizeof o.fontName, QStringLiteral("Verdana"));
    setField(o.fontSize, sizeof o.fontSize, QStringLiteral("10"));
    for (int32_t& s : o.switches)
        s = 1;
    o.option220 = 6;
    o.htmlParts = 0;
    setField(o.styleName, sizeof o.styleName, QStringLiteral("ts"));
    o.option972 = 0;
    o.option976 = 1;
    return o;
}

QString convert(const QString& rtf, const RtfToHtmlOptions& options)
{
    // A new Writer per call, so classes and blank state never carry over from one conversion to
    // the next.
    Writer w(options);
    return w.document(richtext::read(rtf));
}

} // namespace rtftohtml

extern "C" {

const char* ConvertString(const char* rtf, const char*, RtfToHtmlOptions options)
{
    try {
        // A null pointer is converted as empty text, which still gives a whole page. The second
        // argument is not read.
        const QString text = rtf ? rtftohtml::decode(QByteArray(rtf)) : QString();
        const QByteArray html = rtftohtml::convert(text, options).toUtf8();
        // The HTML is copied into this thread's buffer; the pointer stays valid until the same
        // thread calls ConvertString again or calls flushlist. Any exception gives nullptr.
        rtftohtml::lastResult.assign(html.constData(), size_t(html.size()));
        return rtftohtml::lastResult.c_str();
    } catch (...) {
        return nullptr;
    }
}

int32_t ConvertFile(const char* rtfPath, const char* htmlPath, RtfToHtmlOptions options)
{
    try {
        const QString source = rtfPath ? QString::fromUtf8(rtfPath) : QString();
        QFile in(source);
        // The source is checked, read and converted before the target is looked at, so a missing
        // htmlPath is reported as 3 only after that work.
        if (source.isEmpty() || !in.open(QIODevice::ReadOnly))
            return 4;
        const QByteArray bytes = in.readAll();
        if (bytes.isEmpty())
            return 5;
        const QByteArray html = rtftohtml::convert(rtftohtml::decode(bytes), options).toUtf8();

        QString target = htmlPath ? QString::fromUtf8(htmlPath) : QString();
        if (target.isEmpty())
            return 3;
        // A folder is either an existing directory or a path ending in a separator. The file is
        // named after the source's complete base name plus the extension, ".htm" when the field is
        // empty: "C:/a/notes.v1.rtf" into "out/" gives "out/notes.v1.htm".
        if (QFileInfo(target).isDir() || target.endsWith(QLatin1Char('/')) || target.endsWith(QLatin1Char('\\'))) {
            QString ext = rtftohtml::field(options.extension, sizeof options.extension);
            if (ext.isEmpty())
                ext = QStringLiteral(".htm");
            if (!target.endsWith(QLatin1Char('/')) && !target.endsWith(QLatin1Char('\\')))
                target += QLatin1Char('/');
            target += QFileInfo(source).completeBaseName() + ext;
        }
        QFile out(target);
        // Truncate replaces an existing file. A short write reports 3 as well.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(html) != html.size())
            return 3;
        return 0;
    } catch (const std::bad_alloc&) {
        return 2;
    } catch (...) {
        // Exceptions other than bad_alloc return 1.
        return 1;
    }
}

void flushlist(void)
{
    // Swapping with an empty string releases the buffer's memory, which clear() would keep. Only
    // the calling thread's buffer is affected.
    std::string().swap(rtftohtml::lastResult);
}
}
