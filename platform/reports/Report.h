#pragma once

// Printed reports: a design (pages of bands holding objects), the datasets and variables a
// program offers it, and the pages it prepares for preview, printing and PDF.
//
// A design comes from a template file in the clinic's ".fr3" XML format (loadFromFile) or is
// built in code (pages()). Both give the same model below.
//
// Units: positions and sizes of bands and objects are in the template's units, 96 per inch;
// paper sizes and margins are in millimetres.
//
// The subset read from template files:
//   <TfrxReport>            <Datasets>/<item DataSetName=...> (names the template needs),
//                           <Variables>/<item Name= Value=> (an item whose name begins with a
//                           space is a category and is skipped), a TfrxDataPage (ignored),
//                           any number of TfrxReportPage.
//   TfrxReportPage          PaperWidth, PaperHeight, Orientation (poPortrait / poLandscape),
//                           LeftMargin, RightMargin, TopMargin, BottomMargin.
//   bands                   TfrxReportTitle, TfrxPageHeader, TfrxPageFooter, TfrxMasterData
//                           (DataSetName or RowCount, at most 100000), TfrxGroupHeader (Condition,
//                           StartNewPage, ReprintOnNewPage), TfrxGroupFooter, TfrxReportSummary;
//                           Top (their order on the page), Height, Stretched, StartNewPage,
//                           PrintOnFirstPage / PrintOnLastPage (page header and footer).
//   objects (Left, Top relative to their band, Width, Height)
//     TfrxMemoView, TfrxSysMemoView: Text, Font.Name, Font.Height or Font.Size, Font.Style
//       (1 bold, 2 italic, 4 underline, 8 strike-out), Font.Color, Frame.Typ (1 left, 2 right,
//       4 top, 8 bottom), Frame.Width, Frame.Color, Color (fill), HAlign (haLeft, haRight,
//       haCenter, haBlock), VAlign (vaTop, vaCenter, vaBottom), WordWrap, StretchMode
//       (smDontStretch, smActualHeight, smMaxHeight), DisplayFormat.Kind (fkText, fkNumeric,
//       fkDateTime, fkBoolean) with DisplayFormat.FormatStr, AllowExpressions, HideZeros,
//       GapX, GapY, DataSetName with DataField (the text is then that field).
//     TfrxLineView: a line from its top-left corner to its bottom-right one, Frame.Width/Color.
//     TfrxShapeView: Shape skRectangle, skRoundRectangle, skEllipse; Color, Frame.Width/Color.
//     TfrxPictureView: DataSetName with DataField (a blob holding a picture) or the template's
//       own picture in Picture.PropData (below); Center, Stretched, KeepAspectRatio.
//     TfrxRichView: DataSetName with DataField (a field holding RTF, printed as it is) or the
//       template's own RTF in PropData (below), whose [expressions] are evaluated unless
//       AllowExpressions is False; StretchMode. Paragraph alignment, font, size, colour, bold,
//       italic and underline print as written; what the RTF leaves unset is the object's Font.
//   PropData: stored binary properties in hexadecimal, each its name, its kind and its length
//   before its bytes (a rich text's property RichEdit, a picture's Data; bytes without that
//   framing are taken whole). A picture's bytes begin with the name of its picture class and
//   hold a PNG, JPEG, BMP or GIF picture, with or without its length before it; a picture in
//   another format (a metafile) is refused. A picture or rich text with neither field nor
//   data prints nothing.
//   Any other element, an On... event (scripts are not run) or a page of another kind is
//   refused with a message naming the file and the object; so is a whole number (Font.Style,
//   Frame.Typ, RowCount, Columns) that an int cannot hold. A format prints at most 17 decimals,
//   all a double holds.
//
// Expressions, between [ ] in a text (the template's ExpressionDelimiters may change them):
//   dataset."FIELD" (also <dataset."FIELD">), a variable's name (also <name>), 'text' literals
//   ('' inside is one quote), numbers, + - * / and parentheses (+ joins texts when either side
//   is text), Date, Time, Now, Page, Page#, TotalPages, TotalPages#, Line, Line#,
//   COUNT(DataBand) and SUM(expression, DataBand). An aggregate counts the rows of its data band
//   in the group of the group footer that holds it, on the page in a page footer, and over the
//   whole report elsewhere. Whole numbers stay whole while 64 bits hold them; a result past that
//   is carried as a double, printed to 15 significant digits as a spreadsheet shows it. An
//   expression nested more than 256 levels deep (a template variable counting as deep as its own
//   expression) is refused, and so is one that takes more than 5,000,000 steps to evaluate.
//
// A report's whole run is held to 5 minutes and to 4,000,000 printed objects and pages together
// (about 1.4 GB), far above any listing; a template that goes past either is refused. What a run
// takes at the least is counted before it starts (each data band's rows, the sums of footers over
// them, the page header and footer on each page, twice all of it for a page count), and a run
// whose least cost passes a bound is refused at once: past 10,000,000,000 evaluation steps, more
// than the quickest steps evaluate in 5 minutes.
//
// Bands that a page opens with (the page header, group headers printed again) and that do not
// fit on a new page are refused, naming the band: each next page would open with them again. So
// is a band with no room for one line of it (or for its smallest other object) below them on a
// page after the first: each page would move it on by that room alone.
//
// Variables set by the program are values, never code: a text set with setVariable prints as
// typed, brackets and quotes included. A template's own variables are expressions.
//
// Errors (a file that does not read, an object outside the subset, a dataset, field or
// variable that is not offered, an expression that does not evaluate) throw ReportError with
// a Portuguese message naming the file and the object.

#include "richtext/Rtf.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <stdexcept>

namespace db
{
class Query;
}

namespace reports
{

class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString& message)
        : std::runtime_error(message.toStdString())
        , message_(message)
    {
    }
    const QString& message() const { return message_; }

private:
    QString message_;
};

// Rows a report reads. Reading never moves anything: a report asks for a row by its index.
class DataSet
{
public:
    virtual ~DataSet() = default;
    virtual QStringList fieldNames() const = 0; // upper case
    virtual int rowCount() const = 0;
    virtual QVariant value(int row, int field) const = 0;
    // Called once when a report starts preparing: the moment the rows are read.
    virtual void beginReport() { }
    int fieldIndex(const QString& name) const; // -1 when there is no such field
};

enum class RowMode { CurrentRow, AllRows };

// A live query as it stands when the report prepares: its current row (what is being typed
// included) or all its rows, read from the rows it holds; its cursor and state stay as they are.
// A closed or deleted query offers no rows.
class QueryDataSet : public DataSet
{
public:
    QueryDataSet(db::Query* query, RowMode mode);
    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    void beginReport() override;

private:
    QPointer<db::Query> query_;
    RowMode mode_;
    int current_ = -1; // the query's current row when the report began
};

// Rows built in code.
class TableDataSet : public DataSet
{
public:
    explicit TableDataSet(const QStringList& fields);
    void addRow(const QVariantList& values); // one value per field, in order
    QStringList fieldNames() const override { return fields_; }
    int rowCount() const override { return int(rows_.size()); }
    QVariant value(int row, int field) const override { return rows_.value(row).value(field); }

private:
    QStringList fields_;
    QList<QVariantList> rows_;
};

struct Font {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    QColor colour = Qt::black;
};

enum FrameSide { FrameLeft = 1, FrameRight = 2, FrameTop = 4, FrameBottom = 8, FrameAll = 15 };
enum class HAlign { Left, Right, Center, Justify };
enum class VAlign { Top, Center, Bottom };
enum class FormatKind { Text, Numeric, DateTime, Boolean };

struct ReportObject {
    enum Kind { Text, Line, Rectangle, RoundRectangle, Ellipse, Picture, RichText };
    Kind kind = Text;
    QString name;
    QRectF rect; // relative to the band
    QString text; // Text: literal text with [expressions]
    QString dataSet, dataField; // a Text, Picture or RichText bound to one field
    Font font;
    int frame = 0; // FrameSide bits (Text); Line and shapes always draw their outline
    double frameWidth = 1;
    QColor frameColour = Qt::black;
    QColor fill; // invalid: transparent
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Top;
    bool wordWrap = true;
    bool stretch = false; // grows with its text; the band grows with it when it stretches
    bool maxHeight = false; // reaches down to the bottom of its band as printed (smMaxHeight)
    bool allowExpressions = true;
    bool hideZeros = false;
    FormatKind formatKind = FormatKind::Text;
    QString format; // Delphi-style: "dd/mm/yyyy", "%2.2f", "#,##0.00", "Não,Sim"
    double gapX = 2, gapY = 1;
    bool center = false, stretchPicture = true, keepAspect = true; // Picture
    QImage image; // Picture without a field: the template's own picture
    richtext::RichText rich; // RichText without a field: the template's own text
};

struct Band {
    enum Kind { ReportTitle, PageHeader, PageFooter, MasterData, GroupHeader, GroupFooter, ReportSummary };
    Kind kind = MasterData;
    QString name;
    double top = 0; // order on the page in the design
    double height = 0;
    QList<ReportObject> objects;
    QString dataSet; // MasterData
    int rowCount = 0; // MasterData without a dataset prints this many times
    QString condition; // GroupHeader: an expression, with or without [ ]
    bool startNewPage = false;
    bool reprintOnNewPage = false; // GroupHeader
    bool stretch = false;
    bool printOnFirstPage = true, printOnLastPage = true; // page header and footer
};

struct Page {
    QString name;
    double paperWidth = 210, paperHeight = 297; // mm, as printed (landscape already swapped)
    double leftMargin = 10, rightMargin = 10, topMargin = 10, bottomMargin = 10; // mm
    QList<Band> bands;
};

class PreparedReport;

class Report
{
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    // Empties the design and the variables; offered datasets stay.
    void clear();
    // Reads a template; throws ReportError (a missing file included) naming the path.
    void loadFromFile(const QString& path);
    void loadFromXml(const QByteArray& xml, const QString& sourceName);
    QString sourceName() const { return source_; }
    // The name the report goes by in its preview and the files exported from it; empty: the
    // template's file name.
    void setTitle(const QString& title) { title_ = title; }
    QString title() const { return title_; }

    // The design, to build or change in code.
    QList<Page>& pages() { return pages_; }
    const QList<Page>& pages() const { return pages_; }
    QStringList requiredDataSets() const { return required_; } // named by the template

    // Datasets by name (case-insensitive); a later offer of the same name replaces the earlier.
    void setDataSet(const QString& name, std::shared_ptr<DataSet> dataSet);
    void offer(const QString& name, db::Query* query, RowMode mode);
    void removeDataSet(const QString& name);
    DataSet* dataSet(const QString& name) const;
    QStringList dataSetNames() const;

    // A value (never evaluated), replacing the template's own expression of that name.
    void setVariable(const QString& name, const QVariant& value);
    bool hasVariable(const QString& name) const;
    // The template's own variables: name -> expression text.
    void setVariableExpression(const QString& name, const QString& expression);

    // Reads the datasets and lays the design out in pages; discards pages prepared before.
    // Throws ReportError.
    PreparedReport prepare();

    // Internal, for the engine.
    struct Variable {
        bool isValue = true;
        QVariant value;
        QString expression;
    };
    const QHash<QString, Variable>& variables() const { return variables_; }
    const QHash<QString, QString>& variableNames() const { return variableNames_; }

private:
    QString source_;
    QString title_;
    QList<Page> pages_;
    QStringList required_;
    QHash<QString, std::shared_ptr<DataSet>> dataSets_; // by upper-case name
    QHash<QString, QString> dataSetNames_; // upper-case -> as offered
    QHash<QString, Variable> variables_; // by upper-case name
    QHash<QString, QString> variableNames_; // upper-case -> as given
};

} // namespace reports
