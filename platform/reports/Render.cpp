/*
 * Lays out and paints the text, shapes and pictures of prepared report items. Every text layout
 * goes through layOut and addBlock against one shared reference image, so the breaks and heights
 * that TextLines and TextFit measure match what paintItem later draws on any painter. TextLines
 * turns one layout into cumulative line tops, so a text can be cut page by page. TextFit keeps
 * width tables per font, to tell cheaply when a plain text fits, and otherwise builds the
 * shortened text with an ellipsis. A process-wide atomic counter adds up the characters laid out.
 */
#include "Render.h"

#include "richtext/Rtf.h"
#include "ui/PrintPreview.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <memory>

namespace reports::detail
{

namespace
{

// addBlock adds to it and laidOutChars reads it. It is atomic, so layouts running at the same time
// add to it without a data race.
std::atomic<long long> laidOut { 0 };

const QPaintDevice* referenceDevice()
{
    // Built once on first use, as a function-local static. Dots per metre for 96 dpi: 96 / 0.0254
    // ≈ 3779.53, rounded to 3780.
    static QImage device = [] {
        QImage img(1, 1, QImage::Format_ARGB32);
        const int dpm = int(96 / 0.0254 + 0.5);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

Qt::Alignment alignment(HAlign a)
{
    switch (a) {
    case HAlign::Right:
        return Qt::AlignRight;
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Justify:
        return Qt::AlignJustify;
    case HAlign::Left:
        break;
    }
    // Left, and any value not listed, gives AlignLeft.
    return Qt::AlignLeft;
}

// The item's text laid out for the reference device: one layout for a plain text, one per
// paragraph for rich text (each paragraph has its own alignment), stacked from y = 0.
struct Laid {
    std::vector<std::unique_ptr<QTextLayout>> blocks;
    std::vector<int> starts; // where each block begins in item.text
    double height = 0;
};

void addBlock(Laid& laid, const PreparedItem& item, QString text, Qt::Alignment align,
    const QList<QTextLayout::FormatRange>& formats, double width)
{
    // QTextLayout does not break at '\n', so newlines become line separators. Both are one
    // character, so offsets into the item's text are kept.
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    // A block starts where the previous one began, plus its length, plus one for the paragraph
    // break between them. A first block "Hello" at 0 puts the second at 6.
    const int start = laid.blocks.empty() ? 0 : laid.starts.back() + int(laid.blocks.back()->text().size()) + 1;
    auto layout = std::make_unique<QTextLayout>(text, qtFont(item.font), referenceDevice());
    QTextOption option;
    option.setWrapMode(item.wordWrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setAlignment(align);
    layout->setTextOption(option);
    layout->setFormats(formats);
    layout->beginLayout();
    laidOut += text.size();
    // A rectangle narrower than its two gaps still gets a positive line width.
    const double w = std::max(1.0, width);
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(w);
        // Lines go on from laid.height, so the paragraphs of a rich text stack one below another
        // with no gap.
        line.setPosition(QPointF(0, laid.height));
        laid.height += line.height();
    }
    layout->endLayout();
    laid.blocks.push_back(std::move(layout));
    laid.starts.push_back(start);
}

Laid layOut(const PreparedItem& item, double width)
{
    Laid laid;
    if (item.kind != PreparedItem::RichText) {
        addBlock(laid, item, item.text, alignment(item.hAlign), {}, width);
        return laid;
    }
    for (const richtext::Paragraph& p : item.rich.paragraphs) {
        QList<QTextLayout::FormatRange> formats;
        // Each range starts where the previous one ended. Runs of 3 and 4 characters give the
        // ranges [0,3) and [3,7).
        int at = 0;
        for (const richtext::Run& run : p.runs) {
            QTextLayout::FormatRange range;
            range.start = at;
            range.length = int(run.text.size());
            range.format = richtext::charFormat(run.style);
            // The object's own style adds to the run's.
            if (item.font.bold)
                range.format.setFontWeight(QFont::Bold);
            if (item.font.italic)
                range.format.setFontItalic(true);
            if (item.font.underline)
                range.format.setFontUnderline(true);
            formats.append(range);
            at += range.length;
        }
        addBlock(laid, item, p.text(), p.alignment, formats, width);
    }
    return laid;
}

} // namespace

QFont qtFont(const Font& f)
{
    QFont font(f.family);
    // A size that is missing or not positive becomes 10 points. The final QFont(font, device)
    // resolves the font for the reference image, so its metrics are the 96 dpi ones.
    font.setPointSizeF(f.pointSize > 0 ? f.pointSize : 10);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    return QFont(font, referenceDevice());
}

long long laidOutChars()
{
    return laidOut;
}

TextLines::TextLines(const PreparedItem& item)
    : gapY_(item.gapY)
{
    // tops_ always holds count() + 1 entries: line i spans tops_[i] to tops_[i+1]. An empty text
    // leaves no lines and only this 0.
    tops_.push_back(0);
    if (item.text.isEmpty())
        return;
    const Laid laid = layOut(item, item.rect.width() - 2 * item.gapX);
    paragraphStarts_ = laid.starts;
    for (std::size_t b = 0; b < laid.blocks.size(); ++b) {
        const QTextLayout& layout = *laid.blocks[b];
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine line = layout.lineAt(i);
            // QTextLine offsets are relative to their block. Adding the block's start gives
            // offsets into item.text.
            const int start = laid.starts[b] + line.textStart();
            lines_.push_back({ start, start + line.textLength(), int(b) });
            tops_.push_back(tops_.back() + line.height());
        }
    }
}

// upper_bound looks for the first line after `first` whose bottom, measured from tops_[first],
// passes the room. With tops 0, 12, 24, 38, first 0, height 30 and gapY 1, room is 28.01. The
// bottoms 12 and 24 fit and 38 does not, so the search lands on index 3 and the result is 3 - 1 -
// 0 = 2. When even the first line does not fit, the result is 0.
int TextLines::fitting(int first, double height) const
{
    // Line heights are whole 64ths, so these differences are what a layout of the lines from
    // `first` on would sum.
    const double room = height - 2 * gapY_ + 0.01;
    const auto over = std::upper_bound(
        tops_.begin() + first + 1, tops_.end(), room, [&](double r, double top) { return r < top - tops_[first]; });
    return int(over - tops_.begin()) - 1 - first;
}

double TextLines::height(int first) const
{
    if (first >= count())
        return 0;
    // With tops 0, 12, 24, 38 and gapY 1, height(1) = 38 - 12 + 2 = 28.
    return tops_.back() - tops_[first] + 2 * gapY_;
}

// The table is held by unique_ptr, so references from widths() stay valid when kept_ reallocates.
struct TextFit::Kept {
    Font font;
    std::unique_ptr<ui::TextWidths> widths;
};

TextFit::TextFit() = default;
TextFit::~TextFit() = default;

ui::TextWidths& TextFit::widths(const Font& f)
{
    // A linear search, matched on family, size, bold and italic only.
    for (Kept& k : kept_)
        if (k.font.family == f.family && k.font.pointSize == f.pointSize && k.font.bold == f.bold
            && k.font.italic == f.italic)
            return *k.widths;
    kept_.push_back({ f, std::make_unique<ui::TextWidths>(qtFont(f)) });
    return *kept_.back().widths;
}

QString TextFit::shownText(const PreparedItem& item)
{
    // Only plain Text items are shortened. Rich text and empty text come back unchanged.
    if (item.kind != PreparedItem::Text || item.text.isEmpty())
        return item.text;
    const double width = std::max(1.0, item.rect.width() - 2 * item.gapX);
    // One line that fits its width, with a unit to spare for kerning: the common case, measured
    // without a layout.
    if (!item.text.contains(QLatin1Char('\n')) && widths(item.font).width(item.text) <= width - 1)
        return item.text;
    const Laid laid = layOut(item, width);
    const QTextLayout& layout = *laid.blocks.front();
    // What paintItem shows within its clip (the rectangle and one unit around it): the lines
    // that end above the clip's bottom, and the first one always.
    const double clipBottom = item.rect.height() - item.gapY + 1 + 0.01;
    const double clipWidth = width + item.gapX + 1 + 0.01;
    int shown = 1;
    while (shown < layout.lineCount()) {
        const QTextLine line = layout.lineAt(shown);
        if (line.y() + line.height() > clipBottom)
            break;
        ++shown;
    }
    const bool cutBelow = shown < layout.lineCount();
    bool cutRight = false;
    for (int i = 0; i < shown; ++i)
        cutRight = cutRight || layout.lineAt(i).naturalTextWidth() > clipWidth;
    if (!cutBelow && !cutRight)
        return item.text;

    const QFontMetricsF fm(qtFont(item.font), referenceDevice());
    // A pixel short of the width, so that the line with its mark is never wrapped again.
    const double markedWidth = std::max(1.0, width - 1);
    QString out;
    for (int i = 0; i < shown; ++i) {
        const QTextLine line = layout.lineAt(i);
        // A line's raw text runs up to the next line's start, so it keeps its trailing spaces and
        // the newline that ended it. The newline is dropped here and added back only between the
        // lines that are shown.
        const int next = i + 1 < layout.lineCount() ? layout.lineAt(i + 1).textStart() : int(item.text.size());
        QString text = item.text.mid(line.textStart(), next - line.textStart());
        const bool lineBreak = text.endsWith(QLatin1Char('\n'));
        if (lineBreak)
            text.chop(1);
        if (i == shown - 1 && cutBelow) {
            // The rest of its paragraph with the mark, shortened to the width.
            const qsizetype end = item.text.indexOf(QLatin1Char('\n'), line.textStart());
            // mid with -1 takes the text to its end when the paragraph has no later break.
            text = item.text.mid(line.textStart(), end < 0 ? -1 : end - line.textStart());
            // Trailing spaces are trimmed so that the ellipsis sits right after the last word.
            while (!text.isEmpty() && text.back().isSpace())
                text.chop(1);
            text = fm.elidedText(text + QChar(0x2026), Qt::ElideRight, markedWidth);
        } else if (line.naturalTextWidth() > clipWidth) {
            text = fm.elidedText(text, Qt::ElideRight, markedWidth);
        }
        out += text;
        if (lineBreak && i < shown - 1)
            out += QLatin1Char('\n');
    }
    return out;
}

static void paintFrame(QPainter& p, const PreparedItem& item)
{
    // frame is a set of side bits, and each side is drawn on its own. Square caps stretch each end
    // by half the pen width, so the sides that meet close the corners.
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
    // The whole item sits between save and restore, so the pen, brush, clip and render hints set
    // here do not carry over to the next item.
    p.save();
    const QRectF r = item.rect;
    QPen outline(item.frameColour, item.frameWidth);
    switch (item.kind) {
    case PreparedItem::Text:
    case PreparedItem::RichText: {
        if (item.fill.isValid())
            p.fillRect(r, item.fill);
        if (!item.text.isEmpty()) {
            const Laid laid = layOut(item, r.width() - 2 * item.gapX);
            // avail is the height inside the gaps. With avail 40 and text 24, Center gives dy 8
            // and Bottom gives 16. A text taller than the room gives a negative dy, which is held
            // at 0, so the text starts at the top and runs past the bottom into the clip.
            const double avail = r.height() - 2 * item.gapY;
            double dy = 0;
            if (item.vAlign == VAlign::Center)
                dy = (avail - laid.height) / 2;
            else if (item.vAlign == VAlign::Bottom)
                dy = avail - laid.height;
            p.setClipRect(r.adjusted(-1, -1, 1, 1), Qt::IntersectClip);
            p.setPen(item.font.colour);
            const QPointF at(r.left() + item.gapX, r.top() + item.gapY + std::max(0.0, dy));
            for (const auto& block : laid.blocks)
                block->draw(&p, at);
            // Clipping is switched off before the frame, so the frame drawn next is not cut at the
            // rectangle.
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

} // namespace reports::detail
