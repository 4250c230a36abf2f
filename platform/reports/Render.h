#pragma once

// Text layout and painting of prepared items (internal to the report layer). Layout is done
// for a 96 dpi device, so measuring while preparing and painting on any device agree.

#include "Prepared.h"

#include <QFont>

#include <memory>
#include <vector>

namespace ui
{
class TextWidths;
}

class QPainter;

namespace reports::detail
{

QFont qtFont(const Font& font);
// Characters laid out in lines so far, all reports together: what laying texts out costs.
long long laidOutChars();
// The lines of an item's text (or rich-text paragraphs) laid out once in its rectangle's width,
// so that a text going on over pages is cut page by page without laying out again what is left.
class TextLines
{
public:
    explicit TextLines(const PreparedItem& item);
    int count() const { return int(lines_.size()); }
    // Where a line begins and ends in the item's text (its line break included).
    int start(int line) const { return lines_[line].start; }
    int end(int line) const { return lines_[line].end; }
    int paragraph(int line) const { return lines_[line].paragraph; }
    int paragraphStart(int paragraph) const { return paragraphStarts_[paragraph]; }
    // How many lines from `first` on fit within `height` units, gaps included.
    int fitting(int first, double height) const;
    // Height of the lines from `first` to the last, gaps included; 0 when none is left.
    double height(int first) const;

private:
    struct Line {
        int start, end, paragraph;
    };
    std::vector<Line> lines_;
    std::vector<double> tops_; // where each line begins, from y = 0, and the last one ends
    std::vector<int> paragraphStarts_;
    double gapY_ = 0;
};
// Texts as they show in their rectangles, for one report: it keeps the advances of the
// characters of the report's few fonts, which tell without a layout that most texts fit.
class TextFit
{
public:
    TextFit();
    ~TextFit();
    // The item's plain text whole when it fits; otherwise the lines that show, the last one
    // ending in "…" where the rest is cut off, and with no wrapping every line too wide for the
    // rectangle ending in "…" too.
    QString shownText(const PreparedItem& item);

private:
    struct Kept;
    ui::TextWidths& widths(const Font& font);
    std::vector<Kept> kept_;
};
void paintItem(QPainter& painter, const PreparedItem& item);

} // namespace reports::detail
