#pragma once

#include <QColor>
#include <QFont>
#include <optional>

class QLabel;
class QString;
class QWidget;

namespace ui
{

class DBGrid;

// A visual style: background, text colour and font; an unset part keeps the widget's own.
struct Style {
    std::optional<QColor> background;
    std::optional<QColor> text;
    std::optional<QFont> font;
};

// The program's shared styles cxStyle1 .. cxStyle19 (n outside 1..19 gives an empty style).
const Style& cxStyle(int n);

// Paints a widget (or container) with a style: background, text colour and font.
void applyStyle(QWidget* w, const Style& s);
// The white ground of a window or panel.
void paintWhite(QWidget* w);
// A field's caption, right-aligned against its editor.
QLabel* caption(const QString& text, QWidget* parent);

// The parts of a grid a style sheet colours.
struct GridStyleSheet {
    Style background; // the empty area behind the rows
    Style content; // cells
    Style inactive; // selected row while the grid has no focus
    Style selection; // selected row
    Style group; // group rows (kept for completeness; grids here do not group)
    Style groupByBox; // group-by box (likewise)
    Style header; // column captions
};

// cxGridTableViewStyleSheet1: background cxStyle4, content cxStyle5, inactive and selection cxStyle3,
// group cxStyle5, group-by box cxStyle7, header cxStyle6.
const GridStyleSheet& cxGridTableViewStyleSheet1();

// Same as grid->applyStyleSheet(sheet).
void applyGridStyleSheet(DBGrid* grid, const GridStyleSheet& sheet);

// Named colours used by the styles.
namespace colours
{
inline const QColor silver { 0xC0, 0xC0, 0xC0 };
inline const QColor buttonFace { 0xF0, 0xF0, 0xF0 };
inline const QColor red { 0xE0, 0x0B, 0x00 };
} // namespace colours

} // namespace ui
