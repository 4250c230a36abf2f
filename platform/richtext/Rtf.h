#pragma once

// Rich text as the clinic stores it: RTF in text columns. One reader gives paragraphs of styled
// runs (what an HTML converter or a report needs) and fills a QTextDocument; one writer produces
// ASCII-only RTF, so it always fits a single-byte column; one plain-text conversion serves every
// grid and log. Text that is not RTF is read as plain text.

#include <QColor>
#include <QFont>
#include <QString>
#include <QVector>

class QTextCharFormat;
class QTextDocument;

namespace richtext
{

// Character style of a run. Unset members (empty font, size 0, invalid colour) mean the
// document's default.
struct CharStyle {
    QString font;
    double size = 0; // points
    QColor colour; // invalid: automatic
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QString link; // target of a HYPERLINK field; empty when the run is no link

    bool operator==(const CharStyle& o) const = default;
};

// Text of one style. A line break inside a paragraph is QChar::LineSeparator; a tab is '\t'.
struct Run {
    QString text;
    CharStyle style;
    bool operator==(const Run& o) const = default;
};

struct Paragraph {
    Qt::Alignment alignment = Qt::AlignLeft; // AlignLeft, AlignRight, AlignHCenter or AlignJustify
    QVector<Run> runs;
    QString text() const;
    bool operator==(const Paragraph& o) const = default;
};

struct RichText {
    QVector<Paragraph> paragraphs; // at least one after read()
    bool rtf = false; // the source was RTF (false: plain text taken as it was)

    QString plainText() const; // paragraphs and line breaks as '\n'
    bool operator==(const RichText& o) const { return paragraphs == o.paragraphs; }
};

// True when the text is RTF (begins with "{\rtf" after blanks).
bool isRtf(const QString& text);

// Reads RTF or plain text. Never fails: what it does not know it skips.
RichText read(const QString& text);

// The text format of a run's style; unset members stay unset, so the document's or layout's
// default font and the painter's colour stand for them.
QTextCharFormat charFormat(const CharStyle& style);

// The document as rich text, and back.
RichText fromDocument(const QTextDocument& doc);
void toDocument(const RichText& rich, QTextDocument& doc); // replaces the document's contents

// RTF of the rich text, ASCII only. Runs without font or size get `defaultFont`'s.
QString write(const RichText& rich, const QFont& defaultFont);

// Shortcuts over a QTextDocument (its default font stands for unset fonts and sizes).
void readInto(const QString& text, QTextDocument& doc);
QString writeRtf(const QTextDocument& doc);

// The text a rich-text control shows of an RTF value, paragraphs separated by '\n';
// plain text comes back as it was.
QString plainText(const QString& text);

// Windows-1252 byte of a character, -1 when the code page has none.
int win1252Byte(QChar c);

} // namespace richtext
