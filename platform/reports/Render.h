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
// Height of the item's text (or rich-text paragraphs) laid out in `width` units, gaps included.
double contentHeight(const PreparedItem& item, double width);
// How many characters of the item's text fit in whole lines within `height` units, gaps included.
int fittingChars(const PreparedItem& item, double height);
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
