#include "Render.h"

#include "db/Fb.h"

#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <memory>

namespace reports::detail
{

namespace
{

const QPaintDevice* referenceDevice()
{
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dpm = int(96 / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

QString layoutText(const PreparedItem& item)
{
    QString text = item.text;
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

std::unique_ptr<QTextLayout> layOut(const PreparedItem& item, double width, double* height)
{
    auto layout = std::make_unique<QTextLayout>(layoutText(item), qtFont(item.font), referenceDevice());
    QTextOption option;
    option.setWrapMode(item.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    switch (item.hAlign) {
    case HAlign::Left:
        option.setAlignment(Qt::AlignLeft);
        break;
    case HAlign::Right:
        option.setAlignment(Qt::AlignRight);
        break;
    case HAlign::Center:
        option.setAlignment(Qt::AlignHCenter);
        break;
    case HAlign::Justify:
        option.setAlignment(Qt::AlignJustify);
        break;
    }
    layout->setTextOption(option);
    if (item.kind == PreparedItem::RichText) {
        QList<QTextLayout::FormatRange> formats;
        int at = 0;
        for (const TextRun& run : item.runs) {
            QTextLayout::FormatRange range;
            range.start = at;
            range.length = int(run.text.size());
            range.format.setFontWeight(run.bold || item.font.bold ? QFont::Bold : QFont::Normal);
            range.format.setFontItalic(run.italic || item.font.italic);
            range.format.setFontUnderline(run.underline || item.font.underline);
            formats.append(range);
            at += range.length;
        }
        layout->setFormats(formats);
    }
    layout->beginLayout();
    double y = 0;
    const double w = std::max(1.0, width);
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(w);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    if (height)
        *height = y;
    return layout;
}

} // namespace

QFont qtFont(const Font& f)
{
    QFont font(f.family);
    font.setPointSizeF(f.pointSize > 0 ? f.pointSize : 10);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return QFont(font, referenceDevice());
}

double contentHeight(const PreparedItem& item, double width)
{
    if (item.text.isEmpty())
        return 0;
    double h = 0;
    layOut(item, width - 2 * item.gapX, &h);
    return h + 2 * item.gapY;
}

static void paintFrame(QPainter& p, const PreparedItem& item)
{
    if (!item.frame)
        return;
    QPen pen(item.frameColour, item.frameWidth);
    pen.setCapStyle(Qt::SquareCap);
    p.setPen(pen);
    const QRectF r = item.rect;
    if (item.frame & FrameLeft)
        p.drawLine(r.topLeft(), r.bottomLeft());
    if (item.frame & FrameRight)
        p.drawLine(r.topRight(), r.bottomRight());
    if (item.frame & FrameTop)
        p.drawLine(r.topLeft(), r.topRight());
    if (item.frame & FrameBottom)
        p.drawLine(r.bottomLeft(), r.bottomRight());
}

void paintItem(QPainter& p, const PreparedItem& item)
{
    p.save();
    const QRectF r = item.rect;
    QPen outline(item.frameColour, item.frameWidth);
    switch (item.kind) {
    case PreparedItem::Text:
    case PreparedItem::RichText: {
        if (item.fill.isValid())
            p.fillRect(r, item.fill);
        if (!item.text.isEmpty()) {
            double h = 0;
            auto layout = layOut(item, r.width() - 2 * item.gapX, &h);
            const double avail = r.height() - 2 * item.gapY;
            double dy = 0;
            if (item.vAlign == VAlign::Center)
                dy = (avail - h) / 2;
            else if (item.vAlign == VAlign::Bottom)
                dy = avail - h;
            p.setClipRect(r.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
            p.setPen(item.font.colour);
            layout->draw(&p, QPointF(r.left() + item.gapX, r.top() + item.gapY + std::max(0.0, dy)));
            p.setClipping(false);
        }
        paintFrame(p, item);
        break;
    }
    case PreparedItem::Line:
        p.setPen(outline);
        p.drawLine(r.topLeft(), r.bottomRight());
        break;
    case PreparedItem::Rectangle:
    case PreparedItem::RoundRectangle:
    case PreparedItem::Ellipse:
        p.setPen(outline);
        p.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
        if (item.kind == PreparedItem::Rectangle)
            p.drawRect(r);
        else if (item.kind == PreparedItem::RoundRectangle)
            p.drawRoundedRect(r, std::min(r.width(), r.height()) / 8, std::min(r.width(), r.height()) / 8);
        else
            p.drawEllipse(r);
        break;
    case PreparedItem::Picture: {
        if (!item.image.isNull()) {
            QSizeF size = item.image.size(); // one picture pixel a unit
            if (item.stretchPicture)
                size = item.keepAspect ? size.scaled(r.size(), Qt::KeepAspectRatio) : r.size();
            QPointF at = r.topLeft();
            if (item.center)
                at += QPointF((r.width() - size.width()) / 2, (r.height() - size.height()) / 2);
            p.setClipRect(r, Qt::IntersectClip);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(at, size), item.image);
            p.setClipping(false);
        }
        paintFrame(p, item);
        break;
    }
    }
    p.restore();
}

// ---------------------------------------------------------------- RTF to styled runs

QList<TextRun> rtfRuns(const QString& rtf)
{
    if (!rtf.trimmed().startsWith(QLatin1String("{\\rtf")))
        return { TextRun { rtf } };
    struct State {
        bool bold = false, italic = false, underline = false, skip = false;
        int uc = 1;
    };
    static const QStringList skipped = { QStringLiteral("fonttbl"), QStringLiteral("colortbl"),
        QStringLiteral("stylesheet"), QStringLiteral("info"), QStringLiteral("pict"), QStringLiteral("object"),
        QStringLiteral("header"), QStringLiteral("footer"), QStringLiteral("headerl"), QStringLiteral("headerr"),
        QStringLiteral("footerl"), QStringLiteral("footerr"), QStringLiteral("footnote"), QStringLiteral("fldinst"),
        QStringLiteral("themedata"), QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("datastore"), QStringLiteral("xmlnstbl"), QStringLiteral("listtable"),
        QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"), QStringLiteral("generator"),
        QStringLiteral("listtext"), QStringLiteral("pntext") };
    QList<TextRun> runs;
    QList<State> stack;
    State st;
    int skipChars = 0;
    auto emitText = [&](const QString& s) {
        if (st.skip)
            return;
        if (skipChars > 0) {
            --skipChars;
            return;
        }
        if (!runs.isEmpty() && runs.last().bold == st.bold && runs.last().italic == st.italic
            && runs.last().underline == st.underline)
            runs.last().text += s;
        else
            runs.append(TextRun { s, st.bold, st.italic, st.underline });
    };
    const int n = int(rtf.size());
    int i = 0;
    while (i < n) {
        const QChar c = rtf[i];
        if (c == QLatin1Char('{')) {
            stack.append(st);
            ++i;
        } else if (c == QLatin1Char('}')) {
            if (!stack.isEmpty())
                st = stack.takeLast();
            ++i;
        } else if (c == QLatin1Char('\\')) {
            ++i;
            if (i >= n)
                break;
            const QChar d = rtf[i];
            if (d.isLetter()) {
                const int start = i;
                while (i < n && rtf[i].isLetter())
                    ++i;
                const QString word = rtf.mid(start, i - start);
                bool hasParam = false;
                int param = 0;
                const int pstart = i;
                if (i < n && (rtf[i] == QLatin1Char('-') || rtf[i].isDigit())) {
                    ++i;
                    while (i < n && rtf[i].isDigit())
                        ++i;
                    param = rtf.mid(pstart, i - pstart).toInt();
                    hasParam = true;
                }
                if (i < n && rtf[i] == QLatin1Char(' '))
                    ++i;
                const bool on = !hasParam || param != 0;
                if (word == QLatin1String("b"))
                    st.bold = on;
                else if (word == QLatin1String("i"))
                    st.italic = on;
                else if (word == QLatin1String("ul"))
                    st.underline = on;
                else if (word == QLatin1String("ulnone"))
                    st.underline = false;
                else if (word == QLatin1String("plain"))
                    st.bold = st.italic = st.underline = false;
                else if (word == QLatin1String("par") || word == QLatin1String("line"))
                    emitText(QStringLiteral("\n"));
                else if (word == QLatin1String("tab"))
                    emitText(QStringLiteral("\t"));
                else if (word == QLatin1String("uc"))
                    st.uc = param;
                else if (word == QLatin1String("u")) {
                    emitText(QString(QChar(ushort(param < 0 ? param + 65536 : param))));
                    skipChars = st.uc;
                } else if (word == QLatin1String("emdash"))
                    emitText(QString(QChar(0x2014)));
                else if (word == QLatin1String("endash"))
                    emitText(QString(QChar(0x2013)));
                else if (word == QLatin1String("bullet"))
                    emitText(QString(QChar(0x2022)));
                else if (word == QLatin1String("lquote") || word == QLatin1String("rquote"))
                    emitText(QStringLiteral("'"));
                else if (word == QLatin1String("ldblquote") || word == QLatin1String("rdblquote"))
                    emitText(QStringLiteral("\""));
                else if (skipped.contains(word))
                    st.skip = true;
            } else if (d == QLatin1Char('*')) {
                st.skip = true;
                ++i;
            } else if (d == QLatin1Char('\'')) {
                const char byte = char(rtf.mid(i + 1, 2).toInt(nullptr, 16));
                emitText(db::fb::fromWin1252(&byte, 1));
                i += 3;
            } else if (d == QLatin1Char('~')) {
                emitText(QString(QChar(0xA0)));
                ++i;
            } else if (d == QLatin1Char('\\') || d == QLatin1Char('{') || d == QLatin1Char('}')) {
                emitText(QString(d));
                ++i;
            } else {
                ++i; // \- optional hyphen, \_ and other symbols
            }
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            ++i;
        } else {
            emitText(QString(c));
            ++i;
        }
    }
    while (!runs.isEmpty()) {
        QString& last = runs.last().text;
        while (last.endsWith(QLatin1Char('\n')))
            last.chop(1);
        if (!last.isEmpty())
            break;
        runs.removeLast();
    }
    return runs;
}

} // namespace reports::detail
