#pragma once

// Prepared pages: what a report looks like once laid out, ready to show, print or write as PDF,
// and readable as text (tests read what a report printed without showing it).

#include "Report.h"
#include "richtext/Rtf.h"

#include <QImage>
#include <QList>
#include <QSizeF>
#include <QString>

class QPainter;
class QPrinter;

namespace reports
{

struct PreparedItem {
    enum Kind { Text, Line, Rectangle, RoundRectangle, Ellipse, Picture, RichText };
    Kind kind = Text;
    QString objectName;
    QRectF rect; // units (96 per inch) from the paper's top-left corner
    QString text; // Text; for RichText the plain text of its paragraphs, joined by '\n'
    // RichText: paragraphs with their alignment, runs with their character format (what a run
    // leaves unset is the object's font)
    richtext::RichText rich;
    Font font;
    int frame = 0;
    double frameWidth = 1;
    QColor frameColour = Qt::black;
    QColor fill;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    double gapX = 2, gapY = 1;
    QImage image; // Picture
    bool center = false, stretchPicture = true, keepAspect = true;
};

struct PreparedPage {
    QSizeF paperSize; // mm
    QList<PreparedItem> items;
    // Texts of the page, one item a line, top to bottom and left to right.
    QString text() const;
};

class PreparedReport
{
public:
    QList<PreparedPage> pages;
    QString title;
    long long steps = 0; // evaluation steps preparing it took, what a template costs to run

    int pageCount() const { return int(pages.size()); }
    QString pageText(int index) const { return pages.value(index).text(); }
    QString text() const; // every page, separated by form feeds

    // Paints one page with the painter's origin at the paper's corner, `scale` device units per
    // report unit (96 per inch).
    void paintPage(int index, QPainter& painter, double scale) const;
    // Writes every page to a PDF file; throws ReportError when the file cannot be written.
    void exportPdf(const QString& path) const;
    // Prints the pages (fromPage/toPage of the printer when set, 1-based).
    void print(QPrinter& printer) const;
};

// Units per millimetre and the other way round.
constexpr double unitsPerMm = 96.0 / 25.4;

} // namespace reports
