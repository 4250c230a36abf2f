/*
 * Holds a fixed, numbered table of colour and font styles, built once on first use. cxStyle looks
 * entries up by number, and applyStyle writes one into a widget's palette and font. The grid style
 * sheet is put together from table entries and handed to DBGrid to apply.
 */
#include "Styles.h"

#include "DBGrid.h"

#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace ui
{

namespace
{

QFont font(const char* family, int points, bool bold = false)
{
    QFont f(QString::fromLatin1(family), points);
    f.setBold(bold);
    return f;
}

Style make(std::optional<QColor> bg, std::optional<QColor> fg, std::optional<QFont> f = std::nullopt)
{
    Style s;
    s.background = bg;
    s.text = fg;
    s.font = f;
    return s;
}

const std::vector<Style>& table()
{
    // The function-local static is built once, on the first call, and is shared after that.
    static const std::vector<Style> styles = [] {
        const QColor black(Qt::black), white(Qt::white);
        const auto none = std::nullopt;
        std::vector<Style> t;
        // The placeholder at index 0 lets cxStyle(n) index the table directly, so entry 1 is
        // cxStyle1.
        t.push_back(Style {}); // 0: unused
        t.push_back(make(black, white, font("Verdana", 9, true))); // cxStyle1
        t.push_back(make(white, none, font("Verdana", 8))); // cxStyle2
        t.push_back(make(colours::red, white, font("Verdana", 8))); // cxStyle3
        t.push_back(make(QColor(0x78, 0x78, 0x78), white, font("Verdana", 8))); // cxStyle4
        t.push_back(make(QColor(0x26, 0x26, 0x26), white, font("Verdana", 8))); // cxStyle5
        t.push_back(make(QColor(0x50, 0x50, 0x50), white, font("Verdana", 8))); // cxStyle6
        // With no font given, applyStyle leaves the widget's font unchanged.
        t.push_back(make(black, black)); // cxStyle7
        t.push_back(make(QColor(0x66, 0x1B, 0x7C), white, font("Verdana", 8))); // cxStyle8
        t.push_back(make(white, none)); // cxStyle9
        t.push_back(make(white, white)); // cxStyle10
        t.push_back(make(colours::silver, colours::silver)); // cxStyle11
        t.push_back(make(QColor(0xB6, 0x4D, 0x90), white)); // cxStyle12
        t.push_back(make(white, black, font("Tahoma", 8))); // cxStyle13
        t.push_back(make(QColor(0xEE, 0xEE, 0xEE), black)); // cxStyle14
        t.push_back(make(white, black)); // cxStyle15
        t.push_back(make(colours::silver, none)); // cxStyle16
        t.push_back(make(colours::buttonFace, none)); // cxStyle17
        t.push_back(make(colours::buttonFace, black)); // cxStyle18
        t.push_back(make(colours::red, none)); // cxStyle19
        return t;
    }();
    return styles;
}

} // namespace

const Style& cxStyle(int n)
{
    static const Style empty;
    const auto& t = table();
    // The table has 20 entries, indices 0 to 19. So cxStyle(19) is the last real style, while
    // cxStyle(0) and cxStyle(20) return the empty one.
    if (n < 1 || n >= int(t.size()))
        return empty;
    // A reference into the static table, valid for the life of the program.
    return t[size_t(n)];
}

void paintWhite(QWidget* w)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
}

QLabel* caption(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

void applyStyle(QWidget* w, const Style& s)
{
    if (!w)
        return;
    QPalette p = w->palette();
    if (s.background) {
        // The one colour fills the Window, Base and Button roles, so labels, edit fields and
        // buttons all take it.
        for (auto role : { QPalette::Window, QPalette::Base, QPalette::Button })
            p.setColor(role, *s.background);
        // The window colour is painted only when the widget auto-fills its background, so this is
        // turned on only when a background is given.
        w->setAutoFillBackground(true);
    }
    if (s.text)
        for (auto role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
            p.setColor(role, *s.text);
    // The palette is set even when the style carries no colours, which leaves the widget's colours
    // as they were.
    w->setPalette(p);
    if (s.font)
        w->setFont(*s.font);
}

const GridStyleSheet& cxGridTableViewStyleSheet1()
{
    static const GridStyleSheet sheet = [] {
        GridStyleSheet g;
        g.background = cxStyle(4);
        g.content = cxStyle(5);
        // The inactive and selection areas share cxStyle(3).
        g.inactive = cxStyle(3);
        g.selection = cxStyle(3);
        g.group = cxStyle(5);
        g.groupByBox = cxStyle(7);
        g.header = cxStyle(6);
        return g;
    }();
    return sheet;
}

void applyGridStyleSheet(DBGrid* grid, const GridStyleSheet& sheet)
{
    // A null grid is ignored.
    if (grid)
        grid->applyStyleSheet(sheet);
}

} // namespace ui
