// Converting a newsletter's styled text to HTML, against reading the same RTF into the editor's
// document (what opening the newsletter costs), in the same run, at a tenth of the characters and
// at all of them; the verdicts: each in proportion from the one to the other
// (bench::growthVerdict).
//
//   bench_rtftohtml [characters]   (default 30000)
#include "BenchSupport.h"
#include "BenchUi.h"
#include "richtext/Rtf.h"
#include "rtftohtml/RtfToHtml.h"

#include <QApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <cstdio>

namespace
{

// Paragraphs of words in changing fonts, sizes, colours and emphasis, with accents, links and
// line breaks, until the text holds `characters` characters.
QString styledRtf(int characters)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    const QStringList words = { "Olá", "clínica", "sessão", "fisioterapia", "água", "€ 25,00", "Évora", "coração",
        "exercícios", "marcação" };
    const QStringList fonts = { "Arial", "Verdana", "Times New Roman", "Tahoma" };
    const QColor colours[] = { Qt::black, QColor(0x80, 0, 0), QColor(0, 0x80, 0), Qt::blue };
    int n = 0;
    while (doc.characterCount() < characters) {
        QTextCharFormat f;
        f.setFontFamilies({ fonts[n % fonts.size()] });
        f.setFontPointSize(9 + n % 6);
        f.setForeground(colours[n % 4]);
        f.setFontWeight(n % 3 == 0 ? QFont::Bold : QFont::Normal);
        f.setFontItalic(n % 5 == 0);
        f.setFontUnderline(n % 7 == 0);
        if (n % 41 == 0) {
            f.setAnchor(true);
            f.setAnchorHref(QStringLiteral("https://clinica.pt/p?%1").arg(n));
        }
        c.insertText(words[n % words.size()] + QLatin1Char(' '), f);
        if (n % 53 == 52)
            c.insertText(QString(QChar::LineSeparator));
        if (n % 29 == 28) {
            QTextBlockFormat b;
            b.setAlignment(n % 2 ? Qt::AlignHCenter : Qt::AlignLeft);
            c.insertBlock(b);
        }
        ++n;
    }
    return richtext::writeRtf(doc);
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    const int large = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 30000;
    const int sizes[2] = { large / 10, large };
    double read[2], convert[2];
    for (int i = 0; i < 2; ++i) {
        const QString rtf = styledRtf(sizes[i]);
        const QByteArray bytes = rtf.toUtf8();
        std::printf("styled text: %d characters, %lld bytes of RTF\n", sizes[i], qint64(bytes.size()));
        read[i] = bench::timeMs(
            [&] {
                QTextDocument doc;
                richtext::readInto(rtf, doc);
            },
            20);
        qint64 htmlBytes = 0;
        convert[i] = bench::timeMs(
            [&] {
                const char* html = ConvertString(bytes.constData(), nullptr, rtftohtml::defaultOptions());
                htmlBytes = html ? qint64(std::strlen(html)) : -1;
            },
            20);
        flushlist();
        std::printf("HTML: %lld bytes\n", htmlBytes);
        std::printf("%-46s %9.1f ms   read into document %9.1f ms   ratio %.2f\n", "convert to HTML (ConvertString)",
            convert[i], read[i], read[i] > 0 ? convert[i] / read[i] : 0.0);
    }
    bench::growthVerdict(
        QStringLiteral("convert to HTML"), QStringLiteral("characters"), sizes[0], convert[0], sizes[1], convert[1]);
    bench::growthVerdict(
        QStringLiteral("read into the document"), QStringLiteral("characters"), sizes[0], read[0], sizes[1], read[1]);
    return 0;
}
