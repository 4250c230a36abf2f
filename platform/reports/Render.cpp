#include "Render.h"

#include "richtext/Rtf.h"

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

int fittingChars(const PreparedItem& item, double height)
{
    if (item.text.isEmpty())
        return 0;
    auto layout = layOut(item, item.rect.width() - 2 * item.gapX, nullptr);
    int chars = 0;
    for (int i = 0; i < layout->lineCount(); ++i) {
        const QTextLine line = layout->lineAt(i);
        if (line.y() + line.height() > height - 2 * item.gapY + 0.01)
            break;
        chars = line.textStart() + line.textLength();
    }
    return chars;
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
    // The program's one RTF reader; paragraphs and line breaks become "\n".
    if (!richtext::isRtf(rtf))
        return { TextRun { rtf } };
    QList<TextRun> runs;
    auto add = [&](const QString& text, const richtext::CharStyle& s) {
        if (!runs.isEmpty() && runs.last().bold == s.bold && runs.last().italic == s.italic
            && runs.last().underline == s.underline)
            runs.last().text += text;
        else
            runs.append(TextRun { text, s.bold, s.italic, s.underline });
    };
    const richtext::RichText rich = richtext::read(rtf);
    for (qsizetype p = 0; p < rich.paragraphs.size(); ++p) {
        if (p > 0) {
            if (runs.isEmpty())
                runs.append(TextRun { QStringLiteral("\n") });
            else
                runs.last().text += QLatin1Char('\n');
        }
        for (const richtext::Run& r : rich.paragraphs[p].runs)
            add(QString(r.text).replace(QChar::LineSeparator, QLatin1Char('\n')), r.style);
    }
    return runs;
}

} // namespace reports::detail
