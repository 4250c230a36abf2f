#include "Rtf.h"

#include "db/Fb.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

namespace richtext
{

namespace
{

// Past this depth, depth_ keeps counting but no State is pushed, so deeply nested braces cannot
// grow the stack without bound; formatting set inside such groups is not undone when they close.
constexpr int maxDepth = 512; // deeper groups share their parent's state
// \fs counts half points, so \fs4000 would be 2000 pt and is held at this value.
constexpr double maxPoints = 1638; // the largest size a rich-text control takes

// Control words are ASCII letters only; QChar::isLetter would also accept accented and other
// scripts' letters.
bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isAsciiDigit(QChar c)
{
    const char16_t u = c.unicode();
    return u >= '0' && u <= '9';
}

// Destinations whose contents are never text (besides the tables we read and anything after \*).
const QSet<QString>& skippedDestinations()
{
    static const QSet<QString> set { QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"),
        QStringLiteral("header"), QStringLiteral("headerl"), QStringLiteral("headerr"), QStringLiteral("headerf"),
        QStringLiteral("footer"), QStringLiteral("footerl"), QStringLiteral("footerr"), QStringLiteral("footerf"),
        QStringLiteral("footnote"), QStringLiteral("annotation"), QStringLiteral("object"), QStringLiteral("objdata"),
        QStringLiteral("themedata"), QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("datastore"), QStringLiteral("xmlnstbl"), QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"), QStringLiteral("generator"),
        QStringLiteral("filetbl"), QStringLiteral("revtbl"), QStringLiteral("nonshppict"), QStringLiteral("shp"),
        QStringLiteral("shpinst"), QStringLiteral("shprslt"), QStringLiteral("sp"), QStringLiteral("sn"),
        QStringLiteral("sv"), QStringLiteral("pn"), QStringLiteral("pntxta"), QStringLiteral("pntxtb"),
        QStringLiteral("author"), QStringLiteral("operator"), QStringLiteral("title"), QStringLiteral("subject"),
        QStringLiteral("keywords"), QStringLiteral("comment"), QStringLiteral("doccomm"), QStringLiteral("company"),
        QStringLiteral("creatim"), QStringLiteral("revtim"), QStringLiteral("printim"), QStringLiteral("buptim"),
        QStringLiteral("template"), QStringLiteral("userprops"), QStringLiteral("private"), QStringLiteral("txe"),
        QStringLiteral("xe"), QStringLiteral("tc"), QStringLiteral("bkmkstart"), QStringLiteral("bkmkend"),
        QStringLiteral("mmathPr"), QStringLiteral("fldtype"), QStringLiteral("ftnsep"), QStringLiteral("ftnsepc"),
        QStringLiteral("aftnsep"), QStringLiteral("aftnsepc"), QStringLiteral("ud") };
    return set;
}

// Code page of a font's \fcharset; 0 when the document's own code page applies.
int codePageOfCharset(int charset)
{
    // Charsets not listed give 0, so the font's text falls back to the document's \ansicpg code
    // page.
    switch (charset) {
    case 77:
        return 10000;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 163:
        return 1258;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        return 0;
    }
}

// A character as a run holds it: null for what is no text (control characters, and the marks
// a document uses for objects and frames); a paragraph separator inside a run is a line break.
QChar textChar(QChar c)
{
    const char16_t u = c.unicode();
    if ((u < 0x20 && u != '\t') || u == QChar::ObjectReplacementCharacter || u == 0xFDD0 || u == 0xFDD1)
        return QChar();
    // A run must not split its paragraph, so a paragraph separator is kept as a line break;
    // plainText later turns it into '\n'.
    if (u == QChar::ParagraphSeparator)
        return QChar::LineSeparator;
    return c;
}

// Text collects runs; FontTable and ColourTable feed the tables; FieldInst appends to the
// instruction of the current field; Skip drops everything until its group closes. Children inherit
// the destination, so a skipped group's subgroups are skipped as well.
enum class Dest { Text, FontTable, ColourTable, FieldInst, Skip };

// One State per open group; openGroup copies the parent's, so a group starts with the formatting
// in force and closing it restores the parent's.
struct State {
    Dest dest = Dest::Text;
    int font = -1; // \f index; -1: the default font
    double size = 0;
    int colour = -1; // \cf index into the colour table; -1: automatic
    bool bold = false, italic = false, underline = false;
    // Set by \fldrslt from field; currentStyle turns fields_[link] into the run's hyperlink.
    int link = -1; // field whose result this group is
    int field = -1; // the \field this group belongs to
    Qt::Alignment alignment = Qt::AlignLeft;
    int uc = 1;
};

struct Font {
    QString name;
    int codePage = 0;
};

// s_ is a reference, so the source string must outlive the Reader; read() uses it only as a
// temporary inside one expression.
class Reader
{
public:
    explicit Reader(const QString& src)
        : s_(src)
        , n_(src.size())
    {
    }

    // The base State and first Paragraph pushed here mean stack_.last() and paragraphs_.last()
    // always exist; closeGroup never pops below the base because of its depth_ check.
    RichText run()
    {
        RichText out;
        out.rtf = true;
        stack_.append(State {});
        paragraphs_.append(Paragraph {});
        while (i_ < n_) {
            const QChar c = s_[i_];
            if (c == QLatin1Char('{')) {
                ++i_;
                openGroup();
            } else if (c == QLatin1Char('}')) {
                ++i_;
                closeGroup();
            } else if (c == QLatin1Char('\\')) {
                ++i_;
                control();
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                ++i_; // line breaks of the source are not text
            } else {
                ++i_;
                literal(c);
            }
        }
        // Order matters: pending escaped bytes become characters of the run before the run is
        // stored, and only then is the last paragraph closed, dropping it if a final \par left it
        // empty.
        flushBytes();
        flushRun();
        endParagraph(false);
        out.paragraphs = std::move(paragraphs_);
        if (out.paragraphs.isEmpty())
            out.paragraphs.append(Paragraph {});
        return out;
    }

private:
    State& st() { return stack_.last(); }

    void openGroup()
    {
        flushBytes();
        skipFallback_ = 0;
        if (depth_ >= maxDepth) {
            ++depth_;
            return;
        }
        ++depth_;
        stack_.append(stack_.last());
        // Lets the first control word of the new group be a destination such as \fonttbl or
        // \field.
        destinationAllowed_ = true;
    }

    void closeGroup()
    {
        flushBytes();
        skipFallback_ = 0;
        destinationAllowed_ = false;
        // A stray closing brace is ignored, so the base State is never removed.
        if (depth_ == 0)
            return; // a stray closing brace
        if (depth_ > maxDepth) {
            --depth_;
            return;
        }
        --depth_;
        const State ending = stack_.takeLast();
        // A font entry whose name has no closing ';' is still stored when the table's group
        // closes.
        if (ending.dest == Dest::FontTable)
            endFontEntry(); // a last entry without its semicolon
        // The restored parent formatting may differ from the current run's, so the next character
        // recompares styles.
        styleDirty_ = true;
    }

    bool skipping() const { return stack_.last().dest != Dest::Text; }

    // A character of the text (consumes one fallback character after \uN).
    bool takeFallback()
    {
        if (skipFallback_ > 0) {
            --skipFallback_;
            return true;
        }
        return false;
    }

    void literal(QChar c)
    {
        // Flushing here keeps escaped bytes before this literal in source order.
        flushBytes();
        if (takeFallback())
            return;
        destinationAllowed_ = false;
        character(c);
    }

    void control()
    {
        if (i_ >= n_)
            return;
        const QChar c = s_[i_];
        if (!isAsciiLetter(c)) {
            ++i_;
            symbol(c);
            return;
        }
        const qsizetype start = i_;
        // A word stops after 32 letters; letters beyond that are read afterwards as ordinary text.
        while (i_ < n_ && isAsciiLetter(s_[i_]) && i_ - start < 32)
            ++i_;
        const QString word = s_.mid(start, i_ - start);
        bool hasParam = false;
        qint64 param = 0;
        bool negative = false;
        if (i_ < n_ && s_[i_] == QLatin1Char('-') && i_ + 1 < n_ && isAsciiDigit(s_[i_ + 1])) {
            negative = true;
            ++i_;
        }
        int digits = 0;
        // Only the first 10 digits enter param, which keeps it far inside qint64; the rest are
        // consumed and ignored. For example, \fs123456789012 gives 1234567890.
        while (i_ < n_ && isAsciiDigit(s_[i_])) {
            if (digits < 10)
                param = param * 10 + (s_[i_].unicode() - '0');
            ++digits;
            ++i_;
            hasParam = true;
        }
        if (negative)
            param = -param;
        // One space after a control word is its delimiter, not text.
        if (i_ < n_ && s_[i_] == QLatin1Char(' '))
            ++i_;
        controlWord(word, hasParam, param);
    }

    void symbol(QChar c)
    {
        if (c == QLatin1Char('\'')) {
            hexByte();
            return;
        }
        if (c == QLatin1Char('*')) {
            // Makes the next control word a destination even outside a group's first position; an
            // unknown one is then skipped.
            starred_ = true;
            return;
        }
        flushBytes();
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
            literal(c);
            return;
        }
        if (takeFallback())
            return;
        destinationAllowed_ = false;
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            paragraphMark();
        } else if (c == QLatin1Char('~')) {
            text(QChar(0x00A0));
        } else if (c == QLatin1Char('_')) {
            text(QChar(0x2011));
        } else if (c == QLatin1Char('\t')) {
            text(QLatin1Char('\t'));
        }
        // \- \: \| and any other symbol show nothing
    }

    // The byte is buffered, not decoded at once, because in a multi-byte code page one character
    // spans two escapes.
    void hexByte()
    {
        auto hex = [](QChar h) -> int {
            const char16_t u = h.unicode();
            if (u >= '0' && u <= '9')
                return u - '0';
            if (u >= 'a' && u <= 'f')
                return u - 'a' + 10;
            if (u >= 'A' && u <= 'F')
                return u - 'A' + 10;
            return -1;
        };
        int v = -1;
        if (i_ + 1 < n_) {
            const int hi = hex(s_[i_]), lo = hex(s_[i_ + 1]);
            if (hi >= 0 && lo >= 0)
                v = hi * 16 + lo;
        }
        // A malformed escape like \'g yields no byte; any hex digits that do follow (as in \'4 at
        // the end of the source) are skipped.
        if (v < 0) {
            // A broken escape: skip the hex digits there are.
            while (i_ < n_ && hex(s_[i_]) >= 0 && i_ < n_)
                ++i_;
            return;
        }
        i_ += 2;
        if (takeFallback())
            return;
        destinationAllowed_ = false;
        bytes_.append(char(v));
    }

    // Bytes of \'hh escapes, decoded together in the current code page (multi-byte pages need it).
    void flushBytes()
    {
        if (bytes_.isEmpty())
            return;
        // The buffer is moved out and cleared before decoding, because character() may run code
        // that appends to bytes_ again.
        const QByteArray b = std::move(bytes_);
        bytes_.clear();
        const QString decoded = decode(b, currentCodePage());
        for (QChar ch : decoded)
            character(ch);
    }

    // A character of the source, written or escaped, in the current destination.
    void character(QChar c)
    {
        switch (st().dest) {
        case Dest::Text:
            put(c);
            break;
        case Dest::FontTable:
            if (c == QLatin1Char(';'))
                endFontEntry();
            else
                fontName_ += c;
            break;
        case Dest::ColourTable:
            if (c == QLatin1Char(';'))
                endColour();
            break;
        case Dest::FieldInst:
            if (st().field >= 0)
                fields_[st().field] += c;
            break;
        default:
            break;
        }
    }

    // Inside the font table the entry's own \fcharset decodes its name; elsewhere the current font
    // (or \deff) supplies a code page through its charset, and failing both the document's
    // \ansicpg applies.
    int currentCodePage() const
    {
        if (stack_.last().dest == Dest::FontTable && fontCharsetCp_ != 0)
            return fontCharsetCp_;
        const int f = stack_.last().font >= 0 ? stack_.last().font : defaultFont_;
        const auto it = fonts_.constFind(f);
        if (it != fonts_.constEnd() && it->codePage != 0)
            return it->codePage;
        return codePage_;
    }

    // Code pages 1252 and 0 go straight to db::fb::fromWin1252. Other decoders are cached per code
    // page; a name QStringDecoder rejects is cached as null so it is not retried, and a decoding
    // error also ends at that last call.
    QString decode(const QByteArray& b, int cp)
    {
        if (cp != 1252 && cp != 0) {
            auto it = decoders_.find(cp);
            if (it == decoders_.end()) {
                // 10000 is looked up as "macintosh", 437 and 850 as "ibm437" and "ibm850", any
                // other as "windows-N".
                const QByteArray name = cp == 10000 ? QByteArrayLiteral("macintosh")
                    : (cp == 437 || cp == 850)      ? QByteArray("ibm") + QByteArray::number(cp)
                                                    : QByteArray("windows-") + QByteArray::number(cp);
                auto dec = std::make_shared<QStringDecoder>(name.constData());
                it = decoders_.insert(cp, dec->isValid() ? dec : nullptr);
            }
            if (*it) {
                (*it)->resetState();
                const QString s = (**it)(b);
                if (!(*it)->hasError())
                    return s;
            }
        }
        return db::fb::fromWin1252(b.constData(), int(b.size()));
    }

    void controlWord(const QString& w, bool hasParam, qint64 param)
    {
        // Both flags are read and cleared before anything else, so only the word that immediately
        // follows '{' or \* can be a destination.
        const bool starred = starred_;
        starred_ = false;
        const bool destination = destinationAllowed_;
        destinationAllowed_ = false;
        // \bin: binary data that is never text.
        if (w == QLatin1String("bin")) {
            flushBytes();
            // \binN skips N characters of the source, held to its end, so binary bytes never reach
            // the text.
            if (hasParam && param > 0)
                i_ = std::min<qint64>(n_, i_ + param);
            return;
        }
        if (w == QLatin1String("u")) {
            flushBytes();
            if (takeFallback())
                return;
            if (hasParam) {
                qint64 v = param < 0 ? param + 65536 : param;
                if (v >= 0 && v <= 0xFFFF)
                    character(QChar(char16_t(v)));
            }
            // Set after the character is placed, so the fallback that follows is dropped.
            skipFallback_ = st().uc;
            return;
        }
        flushBytes();
        // Destinations: only as the first word of a group.
        if (destination || starred) {
            if (w == QLatin1String("fonttbl")) {
                st().dest = Dest::FontTable;
                fontIndex_ = -1;
                fontName_.clear();
                return;
            }
            if (w == QLatin1String("colortbl")) {
                st().dest = Dest::ColourTable;
                colours_.clear();
                red_ = green_ = blue_ = -1;
                return;
            }
            if (w == QLatin1String("fldinst")) {
                // An instruction outside any \field has nowhere to go and is skipped.
                st().dest = st().field >= 0 ? Dest::FieldInst : Dest::Skip;
                return;
            }
            if (w == QLatin1String("fldrslt")) {
                // Text in the result group then carries the field's link; the instruction group
                // itself never reaches the Text destination.
                if (st().field >= 0)
                    st().link = st().field;
                styleDirty_ = true;
                return;
            }
            if (w == QLatin1String("field")) {
                // The field's index is kept in State, so its nested \fldinst and \fldrslt groups
                // inherit it.
                fields_.append(QString());
                st().field = int(fields_.size()) - 1;
                return;
            }
            if (starred || skippedDestinations().contains(w)) {
                st().dest = Dest::Skip;
                return;
            }
        }
        // A control word can itself be a fallback character, so it is consumed here before it
        // takes effect.
        if (takeFallback())
            return;
        switch (st().dest) {
        case Dest::FontTable:
            fontTableWord(w, hasParam, param);
            return;
        case Dest::ColourTable:
            if (w == QLatin1String("red"))
                red_ = int(std::clamp<qint64>(param, 0, 255));
            else if (w == QLatin1String("green"))
                green_ = int(std::clamp<qint64>(param, 0, 255));
            else if (w == QLatin1String("blue"))
                blue_ = int(std::clamp<qint64>(param, 0, 255));
            return;
        case Dest::Skip:
            return;
        case Dest::FieldInst:
        case Dest::Text:
            break;
        }
        textWord(w, hasParam, param);
    }

    void fontTableWord(const QString& w, bool hasParam, qint64 param)
    {
        // \fN opens a new entry; a previous one that had no ';' is closed first so its name is not
        // joined to this one.
        if (w == QLatin1String("f") && hasParam) {
            if (fontIndex_ >= 0 || !fontName_.trimmed().isEmpty())
                endFontEntry();
            fontIndex_ = int(std::clamp<qint64>(param, -1, 1 << 20));
            fontCharsetCp_ = 0;
        } else if (w == QLatin1String("fcharset")) {
            fontCharsetCp_ = codePageOfCharset(int(param));
        }
    }

    // Text read before any \fN has no index and is dropped.
    void endFontEntry()
    {
        if (fontIndex_ >= 0) {
            QString name = fontName_.trimmed();
            fonts_.insert(fontIndex_, Font { name, fontCharsetCp_ });
        }
        fontIndex_ = -1;
        fontName_.clear();
        fontCharsetCp_ = 0;
    }

    void endColour()
    {
        // An entry with no components (the usual leading ";") is an invalid QColor meaning
        // automatic; missing components count as 0, so "\red255;" is (255, 0, 0).
        colours_.append((red_ < 0 && green_ < 0 && blue_ < 0)
                ? QColor()
                : QColor(std::max(red_, 0), std::max(green_, 0), std::max(blue_, 0)));
        red_ = green_ = blue_ = -1;
    }

    // \b and \b1 turn an attribute on and \b0 turns it off.
    static bool on(bool hasParam, qint64 param) { return !hasParam || param != 0; }

    void textWord(const QString& w, bool hasParam, qint64 param)
    {
        State& s = st();
        // Paragraph and character formatting; marks and special characters.
        if (w == QLatin1String("par") || w == QLatin1String("sect") || w == QLatin1String("page")
            || w == QLatin1String("row")) {
            paragraphMark();
        } else if (w == QLatin1String("line")) {
            text(QChar::LineSeparator);
        } else if (w == QLatin1String("tab") || w == QLatin1String("cell")) {
            text(QLatin1Char('\t'));
        } else if (w == QLatin1String("pard")) {
            // Only the alignment is kept of the paragraph formatting that \pard resets.
            s.alignment = Qt::AlignLeft;
        } else if (w == QLatin1String("ql")) {
            s.alignment = Qt::AlignLeft;
        } else if (w == QLatin1String("qr")) {
            s.alignment = Qt::AlignRight;
        } else if (w == QLatin1String("qc")) {
            s.alignment = Qt::AlignHCenter;
        } else if (w == QLatin1String("qj") || w == QLatin1String("qd")) {
            s.alignment = Qt::AlignJustify;
        } else if (w == QLatin1String("plain")) {
            // \plain resets character formatting but keeps the paragraph's alignment.
            s.font = -1;
            s.size = 0;
            s.colour = -1;
            s.bold = s.italic = s.underline = false;
            styleDirty_ = true;
        } else if (w == QLatin1String("f")) {
            if (hasParam)
                s.font = int(std::clamp<qint64>(param, -1, 1 << 20));
            styleDirty_ = true;
        } else if (w == QLatin1String("fs")) {
            // Half points become points: \fs24 gives 12; \fs0 or a bare \fs gives 0, meaning no
            // size.
            s.size = hasParam && param > 0 ? std::min(double(param) / 2.0, maxPoints) : 0;
            styleDirty_ = true;
        } else if (w == QLatin1String("cf")) {
            // A bare \cf is automatic; \cf0 names the table's first entry, usually the empty
            // automatic one.
            s.colour = hasParam ? int(std::clamp<qint64>(param, 0, 1 << 20)) : -1;
            styleDirty_ = true;
        } else if (w == QLatin1String("b")) {
            s.bold = on(hasParam, param);
            styleDirty_ = true;
        } else if (w == QLatin1String("i")) {
            s.italic = on(hasParam, param);
            styleDirty_ = true;
        } else if (w == QLatin1String("ul") || w == QLatin1String("uld") || w == QLatin1String("uldash")
            || w == QLatin1String("uldashd") || w == QLatin1String("uldashdd") || w == QLatin1String("uldb")
            || w == QLatin1String("ulth") || w == QLatin1String("ulw") || w == QLatin1String("ulwave")) {
            s.underline = on(hasParam, param);
            styleDirty_ = true;
        } else if (w == QLatin1String("ulnone")) {
            s.underline = false;
            styleDirty_ = true;
        } else if (w == QLatin1String("uc")) {
            // A missing parameter means 1; the count is held to 0..16.
            s.uc = int(std::clamp<qint64>(hasParam ? param : 1, 0, 16));
        } else if (w == QLatin1String("ansicpg")) {
            if (hasParam && param > 0 && param < 100000)
                codePage_ = int(param);
        } else if (w == QLatin1String("pc")) {
            codePage_ = 437;
        } else if (w == QLatin1String("pca")) {
            codePage_ = 850;
        } else if (w == QLatin1String("mac")) {
            codePage_ = 10000;
        } else if (w == QLatin1String("deff")) {
            defaultFont_ = int(std::clamp<qint64>(param, -1, 1 << 20));
            styleDirty_ = true;
        } else if (w == QLatin1String("emdash")) {
            text(QChar(0x2014));
        } else if (w == QLatin1String("endash")) {
            text(QChar(0x2013));
        } else if (w == QLatin1String("emspace")) {
            text(QChar(0x2003));
        } else if (w == QLatin1String("enspace")) {
            text(QChar(0x2002));
        } else if (w == QLatin1String("qmspace")) {
            text(QChar(0x2005));
        } else if (w == QLatin1String("bullet")) {
            text(QChar(0x2022));
        } else if (w == QLatin1String("lquote")) {
            text(QChar(0x2018));
        } else if (w == QLatin1String("rquote")) {
            text(QChar(0x2019));
        } else if (w == QLatin1String("ldblquote")) {
            text(QChar(0x201C));
        } else if (w == QLatin1String("rdblquote")) {
            text(QChar(0x201D));
        } else if (w == QLatin1String("zwj")) {
            text(QChar(0x200D));
        } else if (w == QLatin1String("zwnj")) {
            text(QChar(0x200C));
        }
        // every other control word is formatting we do not keep
    }

    // A character produced by a control word: text only in the text destination.
    void text(QChar c)
    {
        if (st().dest == Dest::Text)
            put(c);
        else if (st().dest == Dest::FieldInst && st().field >= 0)
            fields_[st().field] += c;
    }

    // Runs are reused while the style is unchanged; the style is recomputed only after something
    // set styleDirty_, so ordinary characters skip the comparison.
    void put(QChar c)
    {
        if (st().dest != Dest::Text)
            return;
        c = textChar(c);
        if (c.isNull())
            return;
        if (styleDirty_) {
            const CharStyle now = currentStyle();
            if (!(now == runStyle_)) {
                flushRun();
                runStyle_ = now;
            }
            styleDirty_ = false;
        }
        runText_ += c;
    }

    // A font index missing from the table leaves the family empty, and a colour index past the
    // table leaves the colour invalid; both then mean the default.
    CharStyle currentStyle() const
    {
        const State& s = stack_.last();
        CharStyle c;
        const int f = s.font >= 0 ? s.font : defaultFont_;
        const auto it = fonts_.constFind(f);
        if (it != fonts_.constEnd())
            c.font = it->name;
        c.size = s.size;
        if (s.colour >= 0 && s.colour < colours_.size())
            c.colour = colours_[s.colour]; // the usual empty first entry is the automatic colour
        c.bold = s.bold;
        c.italic = s.italic;
        c.underline = s.underline;
        if (s.link >= 0 && s.link < fields_.size())
            c.link = hyperlink(fields_[s.link]);
        return c;
    }

    // Target of a field instruction: HYPERLINK "url" or HYPERLINK \l "anchor".
    static QString hyperlink(const QString& inst)
    {
        QString t = inst.trimmed();
        if (!t.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
            return {};
        t = t.mid(9);
        QString url, anchor;
        qsizetype k = 0;
        auto word = [&]() -> QString {
            while (k < t.size() && t[k].isSpace())
                ++k;
            if (k >= t.size())
                return {};
            QString w;
            if (t[k] == QLatin1Char('"')) {
                ++k;
                while (k < t.size() && t[k] != QLatin1Char('"'))
                    w += t[k++];
                // Steps past the closing quote; an unclosed quote takes the rest of the
                // instruction.
                ++k;
            } else {
                while (k < t.size() && !t[k].isSpace())
                    w += t[k++];
            }
            return w;
        };
        while (k < t.size()) {
            const QString w = word();
            if (w == QLatin1String("\\l"))
                anchor = word();
            else if (w.startsWith(QLatin1Char('\\')))
                continue; // other switches (\o tooltip, \t target) take a value we do not keep
            else if (url.isEmpty())
                url = w;
        }
        if (!anchor.isEmpty())
            url += QLatin1Char('#') + anchor;
        return url;
    }

    // A run whose style equals the last run's is appended to it, so a style toggled off and on
    // again does not split the text.
    void flushRun()
    {
        if (runText_.isEmpty())
            return;
        auto& runs = paragraphs_.last().runs;
        if (!runs.isEmpty() && runs.last().style == runStyle_)
            runs.last().text += runText_;
        else
            runs.append(Run { runText_, runStyle_ });
        runText_.clear();
    }

    void paragraphMark()
    {
        // Paragraph marks inside tables, fields' instructions or skipped groups do not end the
        // paragraph.
        if (st().dest != Dest::Text)
            return;
        flushRun();
        endParagraph(true);
        paragraphs_.append(Paragraph {});
    }

    // Ends the last paragraph with the alignment in force at its mark. At the end of the text
    // a paragraph that a mark opened and nothing filled is no paragraph (the closing \par).
    void endParagraph(bool marked)
    {
        // The alignment is taken when the mark is reached, so a \qc anywhere before the \par
        // applies to the whole paragraph.
        Paragraph& p = paragraphs_.last();
        if (!marked && p.runs.isEmpty() && paragraphs_.size() > 1) {
            paragraphs_.removeLast();
            return;
        }
        p.alignment = stack_.last().alignment;
    }

    const QString& s_;
    const qsizetype n_;
    qsizetype i_ = 0;
    QVector<State> stack_;
    int depth_ = 0;
    bool starred_ = false;
    bool destinationAllowed_ = false;
    int skipFallback_ = 0;
    // Bytes of consecutive \'hh escapes waiting for flushBytes.
    QByteArray bytes_;
    // The document's code page; \ansicpg, \pc, \pca and \mac change it.
    int codePage_ = 1252;
    int defaultFont_ = -1;
    QHash<int, Font> fonts_;
    int fontIndex_ = -1;
    QString fontName_;
    int fontCharsetCp_ = 0;
    QVector<QColor> colours_;
    int red_ = -1, green_ = -1, blue_ = -1;
    QStringList fields_;
    QHash<int, std::shared_ptr<QStringDecoder>> decoders_;
    QVector<Paragraph> paragraphs_;
    QString runText_;
    CharStyle runStyle_;
    // Starts true so the first character sets runStyle_ from the real formatting.
    bool styleDirty_ = true;
};

// ------------------------------------------------------------------ writer

const char16_t cp1252High[32] = { 0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161,
    0x203A, 0x0153, 0, 0x017E, 0x0178 };

void escapeText(QString& out, const QString& text)
{
    static const char* hexDigits = "0123456789abcdef";
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += QLatin1Char('\\');
            out += ch;
        } else if (u == '\t') {
            out += QLatin1String("\\tab ");
        } else if (u == QChar::LineSeparator) {
            out += QLatin1String("\\line ");
        } else if (u == 0x00A0) {
            out += QLatin1String("\\~");
        } else if (u < 0x20) {
            // control characters are no text
        } else if (u < 0x80) {
            out += ch;
        } else if (const int b = win1252Byte(ch); b >= 0) {
            out += QLatin1String("\\'");
            out += QLatin1Char(hexDigits[b >> 4]);
            out += QLatin1Char(hexDigits[b & 15]);
        } else {
            out += QLatin1String("\\u");
            out += QString::number(u > 32767 ? int(u) - 65536 : int(u));
            out += QLatin1Char('?');
        }
    }
}

// Index of a value in a table, appended when new.
template <typename T> int indexIn(QVector<T>& table, const T& v)
{
    const int at = int(table.indexOf(v));
    if (at >= 0)
        return at;
    table.append(v);
    return int(table.size()) - 1;
}

// Starts at -1 so the first run always writes \f and \fs (and \cf0); bold, italic and underline
// start off, as an RTF reader assumes.
struct WriteState {
    int font = -1;
    int size = -1; // half points
    int colour = -1;
    bool bold = false, italic = false, underline = false;
};

} // namespace

QString Paragraph::text() const
{
    QString t;
    for (const Run& r : runs)
        t += r.text;
    return t;
}

// Paragraphs are joined by '\n', line breaks become '\n' and non-breaking spaces become spaces.
QString RichText::plainText() const
{
    QString out;
    for (qsizetype p = 0; p < paragraphs.size(); ++p) {
        if (p > 0)
            out += QLatin1Char('\n');
        for (const Run& r : paragraphs[p].runs)
            out += r.text;
    }
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    out.replace(QChar(0x00A0), QLatin1Char(' '));
    return out;
}

// Leading whitespace is allowed before "{\rtf".
bool isRtf(const QString& text)
{
    qsizetype k = 0;
    while (k < text.size() && text[k].isSpace())
        ++k;
    return text.mid(k, 5) == QLatin1String("{\\rtf");
}

RichText read(const QString& text)
{
    // Text that is not RTF becomes one paragraph per line, CR LF and lone CR counting as breaks;
    // each non-empty line is one run in the default style, and empty lines stay as empty
    // paragraphs.
    if (!isRtf(text)) {
        RichText plain;
        QString t = text;
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        for (const QString& line : t.split(QLatin1Char('\n'))) {
            Paragraph p;
            QString clean;
            for (QChar c : line)
                if (const QChar t = textChar(c); !t.isNull())
                    clean += t;
            if (!clean.isEmpty())
                p.runs.append(Run { clean, {} });
            plain.paragraphs.append(p);
        }
        return plain;
    }
    return Reader(text).run();
}

QString plainText(const QString& text)
{
    // Text that is not RTF is returned as given, control characters included, unlike read.
    if (!isRtf(text))
        return text;
    return read(text).plainText();
}

// ASCII and U+00A0..U+00FF map to themselves, the characters of the 0x80..0x9F range come from
// cp1252High, and anything else (including U+0080..U+009F themselves) gives -1.
int win1252Byte(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    for (int k = 0; k < 32; ++k)
        if (cp1252High[k] == u)
            return 0x80 + k;
    return -1;
}

QString write(const RichText& rich, const QFont& defaultFont)
{
    // Font 0 is the default family (Tahoma when the font names none); without a point size the
    // default is 16 half points, 8 pt.
    const QString defaultFamily = defaultFont.family().isEmpty() ? QStringLiteral("Tahoma") : defaultFont.family();
    const int defaultSize = defaultFont.pointSizeF() > 0 ? int(qRound(defaultFont.pointSizeF() * 2)) : 16;
    QVector<QString> fonts { defaultFamily };
    QVector<QColor> colours; // \cf n is colours[n-1]

    // The body is written first because applyStyle grows the font and colour tables that the
    // header lists.
    QString body;
    WriteState cur;
    auto applyStyle = [&](WriteState& state, const CharStyle& s) {
        const int f = indexIn(fonts, s.font.isEmpty() ? defaultFamily : s.font);
        const int size = s.size > 0 ? int(qRound(s.size * 2)) : defaultSize;
        // \cf0 is the automatic colour (the table's leading empty entry), so a colour stored at
        // index k is written as \cf(k+1).
        const int colour = s.colour.isValid() ? indexIn(colours, s.colour.toRgb()) + 1 : 0;
        QString words;
        if (f != state.font)
            words += QStringLiteral("\\f%1").arg(f);
        if (size != state.size)
            words += QStringLiteral("\\fs%1").arg(size);
        if (colour != state.colour)
            words += QStringLiteral("\\cf%1").arg(colour);
        if (s.bold != state.bold)
            words += s.bold ? QStringLiteral("\\b") : QStringLiteral("\\b0");
        if (s.italic != state.italic)
            words += s.italic ? QStringLiteral("\\i") : QStringLiteral("\\i0");
        if (s.underline != state.underline)
            words += s.underline ? QStringLiteral("\\ul") : QStringLiteral("\\ulnone");
        state = WriteState { f, size, colour, s.bold, s.italic, s.underline };
        if (!words.isEmpty())
            body += words + QLatin1Char(' ');
    };
    for (const Paragraph& p : rich.paragraphs) {
        body += QLatin1String("\\pard");
        // Centre is tested first; a plain left paragraph writes no alignment word, relying on
        // \pard.
        if (p.alignment & Qt::AlignHCenter)
            body += QLatin1String("\\qc");
        else if (p.alignment & Qt::AlignRight)
            body += QLatin1String("\\qr");
        else if (p.alignment & Qt::AlignJustify)
            body += QLatin1String("\\qj");
        body += QLatin1Char(' ');
        for (qsizetype r = 0; r < p.runs.size(); ++r) {
            const Run& run = p.runs[r];
            if (run.style.link.isEmpty()) {
                applyStyle(cur, run.style);
                escapeText(body, run.text);
                continue;
            }
            // Consecutive runs of one link make one field; its formatting stays inside it.
            body += QLatin1String("{\\field{\\*\\fldinst{HYPERLINK \"");
            QString target = run.style.link;
            // A quote would end the instruction's quoted target early, so it is written as %22.
            target.replace(QLatin1Char('"'), QStringLiteral("%22"));
            escapeText(body, target);
            body += QLatin1String("\"}}{\\fldrslt{");
            // Formatting changes inside the field end with its braces, as the reader restores
            // state there, so cur keeps describing what follows the field.
            WriteState inside = cur;
            const QString link = run.style.link;
            for (; r < p.runs.size() && p.runs[r].style.link == link; ++r) {
                applyStyle(inside, p.runs[r].style);
                escapeText(body, p.runs[r].text);
            }
            // The inner loop stopped on the first run of another link; the outer loop's increment
            // returns to it.
            --r;
            body += QLatin1String("}}}");
        }
        body += QLatin1String("\\par\n");
    }

    QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl");
    for (int f = 0; f < fonts.size(); ++f) {
        out += QStringLiteral("{\\f%1\\fnil\\fcharset0 ").arg(f);
        QString name = fonts[f];
        // The reader ends a font entry at ';', so one inside a name would cut it.
        name.remove(QLatin1Char(';'));
        escapeText(out, name);
        out += QLatin1String(";}");
    }
    out += QLatin1Char('}');
    if (!colours.isEmpty()) {
        // The leading ';' is the empty automatic entry that \cf0 refers to.
        out += QLatin1String("{\\colortbl ;");
        for (const QColor& c : colours)
            out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c.red()).arg(c.green()).arg(c.blue());
        out += QLatin1Char('}');
    }
    out += QLatin1Char('\n');
    out += body;
    out += QLatin1Char('}');
    return out;
}

RichText fromDocument(const QTextDocument& doc)
{
    RichText rich;
    rich.rtf = true;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        Paragraph p;
        // Alignment is reduced to the four the model writes; centre is tested first, and trailing
        // counts as right.
        const Qt::Alignment a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (a & Qt::AlignHCenter)
            p.alignment = Qt::AlignHCenter;
        else if (a & (Qt::AlignRight | Qt::AlignTrailing))
            p.alignment = Qt::AlignRight;
        else if (a & Qt::AlignJustify)
            p.alignment = Qt::AlignJustify;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            const QTextCharFormat f = frag.charFormat();
            Run run;
            run.text = frag.text();
            if (f.hasProperty(QTextFormat::FontFamilies)) {
                const QStringList families = f.fontFamilies().toStringList();
                if (!families.isEmpty())
                    run.style.font = families.first();
            }
            if (f.hasProperty(QTextFormat::FontPointSize))
                run.style.size = f.fontPointSize();
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                run.style.colour = f.foreground().color();
            // Any weight from QFont::Bold up counts as bold.
            run.style.bold = f.fontWeight() >= QFont::Bold;
            run.style.italic = f.fontItalic();
            run.style.underline = f.fontUnderline();
            if (f.isAnchor())
                run.style.link = f.anchorHref();
            // Adjacent fragments with equal styles are merged into one run, as the reader merges
            // them.
            if (!p.runs.isEmpty() && p.runs.last().style == run.style)
                p.runs.last().text += run.text;
            else
                p.runs.append(run);
        }
        rich.paragraphs.append(p);
    }
    // An empty document still yields one empty paragraph.
    if (rich.paragraphs.isEmpty())
        rich.paragraphs.append(Paragraph {});
    return rich;
}

QTextCharFormat charFormat(const CharStyle& style)
{
    // Only properties the style sets are applied, so unset ones fall back to the document's
    // defaults.
    QTextCharFormat f;
    if (!style.font.isEmpty())
        f.setFontFamilies(QStringList { style.font });
    if (style.size > 0)
        f.setFontPointSize(style.size);
    if (style.colour.isValid())
        f.setForeground(style.colour);
    if (style.bold)
        f.setFontWeight(QFont::Bold);
    if (style.italic)
        f.setFontItalic(true);
    if (style.underline)
        f.setFontUnderline(true);
    if (!style.link.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(style.link);
    }
    return f;
}

void toDocument(const RichText& rich, QTextDocument& doc)
{
    doc.clear();
    QTextCursor cursor(&doc);
    // The edit block makes the whole rebuild one undo step.
    cursor.beginEditBlock();
    bool first = true;
    for (const Paragraph& p : rich.paragraphs) {
        QTextBlockFormat bf;
        bf.setAlignment(p.alignment);
        // A cleared document already holds one block, so the first paragraph reformats it instead
        // of inserting a new block.
        if (first)
            cursor.setBlockFormat(bf);
        else
            cursor.insertBlock(bf, QTextCharFormat());
        first = false;
        for (const Run& r : p.runs)
            cursor.insertText(r.text, charFormat(r.style));
    }
    cursor.endEditBlock();
}

void readInto(const QString& text, QTextDocument& doc)
{
    toDocument(read(text), doc);
}

QString writeRtf(const QTextDocument& doc)
{
    return write(fromDocument(doc), doc.defaultFont());
}

} // namespace richtext
