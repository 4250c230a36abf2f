#pragma once

// What a PDF page shows, read by poppler's own tools: the words with their boxes (pdftotext
// -bbox), the fonts it embeds (pdffonts) and the page as pixels (pdftoppm), so a test checks a
// printout's colours, sizes and faces from the page and not from the program's model.

#include <QFontInfo>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace testing
{

inline QString runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PdfWord {
    QString text;
    QRectF box; // points from the page's top-left corner
};

// The words of one page (1-based) with their boxes.
inline QList<PdfWord> pdfWords(const QString& pdf, int page = 1)
{
    const QString n = QString::number(page);
    const QString html = runTool(QStringLiteral("pdftotext"), { "-bbox", "-f", n, "-l", n, pdf, QStringLiteral("-") });
    static const QRegularExpression word(
        QStringLiteral(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re"));
    QList<PdfWord> words;
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        const QPointF topLeft(m.captured(1).toDouble(), m.captured(2).toDouble());
        const QPointF bottomRight(m.captured(3).toDouble(), m.captured(4).toDouble());
        QString text = m.captured(5);
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
        words.append({ text, QRectF(topLeft, bottomRight) });
    }
    return words;
}

// The box of the first word that reads `text`; an empty box when there is none.
inline QRectF pdfWordBox(const QList<PdfWord>& words, const QString& text)
{
    for (const PdfWord& w : words)
        if (w.text == text)
            return w.box;
    return {};
}

// The names of the fonts the PDF embeds, as pdffonts lists them (subset prefix removed).
inline QStringList pdfFonts(const QString& pdf)
{
    QStringList names;
    const QStringList lines = runTool(QStringLiteral("pdffonts"), { pdf }).split(QLatin1Char('\n'));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString name = lines[i].section(QLatin1Char(' '), 0, 0);
        if (!name.isEmpty())
            names << name.mid(name.indexOf(QLatin1Char('+')) + 1);
    }
    return names;
}

// Whether the PDF embeds the face this machine prints `family` with.
inline bool pdfHasFace(const QString& pdf, const QString& family)
{
    QString face = QFontInfo(QFont(family)).family();
    face = face.left(face.indexOf(QLatin1String(" ["))); // the foundry
    face.remove(QLatin1Char(' '));
    for (const QString& name : pdfFonts(pdf))
        if (name.startsWith(face, Qt::CaseInsensitive))
            return true;
    return false;
}

// One page (1-based) as pixels, one pixel a point.
inline QImage pdfPageImage(const QString& pdf, int page = 1)
{
    QTemporaryDir dir;
    const QString n = QString::number(page);
    const QString base = dir.filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"), { "-r", "72", "-f", n, "-l", n, "-png", "-singlefile", pdf, base });
    return QImage(base + QStringLiteral(".png"));
}

// How many pixels inside `box` (points) are close to `colour`.
inline int pixelsLike(const QImage& page, const QRectF& box, const QColor& colour, int tolerance = 60)
{
    int count = 0;
    const QRect r = box.toAlignedRect().intersected(page.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

} // namespace testing
