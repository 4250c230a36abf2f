// The report layer: templates read, laid out and read back as text, PDF through pdftotext, and
// datasets over live queries that printing must not move; and a grid printed as shown.

#include "DialogScript.h"
#include "PdfPage.h"
#include "PdfText.h"
#include "TestDb.h"
#include "db/Query.h"
#include "reports/Preview.h"
#include "reports/Render.h"
#include "reports/Report.h"
#include "ui/PrintPreview.h"

#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <QtTest>

using namespace reports;

namespace
{

// Escapes a text so it can sit inside a double-quoted XML attribute. A newline becomes the
// character references for CR and LF, so the parsed attribute keeps real line breaks. A literal
// newline would instead be turned into a space by XML's attribute-value normalisation.
QString xmlAttr(QString s)
{
    // '&' must be replaced first. Otherwise the '&' of each entity added afterwards would be
    // escaped again: "a<b" would become "a&amp;lt;b" instead of "a&lt;b".
    s.replace(QLatin1Char('&'), QLatin1String("&amp;"))
        .replace(QLatin1Char('<'), QLatin1String("&lt;"))
        .replace(QLatin1Char('>'), QLatin1String("&gt;"))
        .replace(QLatin1Char('"'), QLatin1String("&quot;"))
        .replace(QLatin1Char('\n'), QLatin1String("&#13;&#10;"));
    return s;
}

// Builds one memo object at Left 0, 600 units wide and 18 high, placed at `top`. Only `text` is
// escaped. `extra` is spliced in raw, so callers pass attributes whose quotes and entities are
// already written.
QString memo(const QString& name, double top, const QString& text, const QString& extra = {})
{
    // `text` and `extra` are filled in one multi-argument arg() call, which does not rescan what
    // it inserts. A "%2" inside a format such as "%2.2f" in `extra` therefore stays as written.
    return QStringLiteral(R"(<TfrxMemoView Name="%1" Left="0" Top="%2" Width="600" Height="18" Text="%3" %4/>)")
        .arg(name)
        .arg(top)
        .arg(xmlAttr(text), extra);
}

// Builds a band element whose tag is `type`, with Name, Top, Height and the raw `extra`
// attributes, holding `objects` as its children.
QString band(const QString& type, const QString& name, double top, double height, const QString& objects,
    const QString& extra = {})
{
    // The first arg(type, name) fills both "%1" markers, the opening and the closing tag. `extra`
    // and `objects` go in together last, so markup such as FormatStr="%2.2f" inside the objects is
    // not taken for a placeholder.
    return QStringLiteral(R"(<%1 Name="%2" Top="%3" Height="%4" %5>%6</%1>)")
        .arg(type, name)
        .arg(top)
        .arg(height)
        .arg(extra, objects);
}

// Wraps bands in a whole template: a dataset item "ds", a Variables list that always starts with
// the item " Categoria" and then holds `variables`, a data page, and one report page with 10 mm
// margins. The page is 210 × 297 mm unless `paper` replaces those attributes, as the
// very-small-paper row does.
QByteArray templ(const QString& bands, const QString& variables = {},
    const QString& paper = QStringLiteral(R"(PaperWidth="210" PaperHeight="297")"))
{
    // Bands, variables and paper are filled in a single arg() call, so nothing inserted is scanned
    // again for "%N" markers.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptText.Text="begin&#13;&#10;&#13;&#10;end.">
  <Datasets><item DataSet="ds" DataSetName="ds"/></Datasets>
  <Variables><item Name=" Categoria"/>%2</Variables>
  <TfrxDataPage Name="Data" Height="1000" Width="1000"/>
  <TfrxReportPage Name="Page1" %3 PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">%1</TfrxReportPage>
</TfrxReport>)")
        .arg(bands, variables, paper)
        .toUtf8();
}

// Three rows that several tests count on. The first two share GRUPO "Entorse", so that group's N
// sums to 7 + 3 = 10. NULO is null in every row.
std::shared_ptr<TableDataSet> people()
{
    auto ds = std::make_shared<TableDataSet>(QStringList { "NOME", "VALOR", "DATA", "N", "NULO", "GRUPO" });
    ds->addRow({ "Ana", 12.5, QDate(2024, 3, 5), 7, QVariant(), "Entorse" });
    ds->addRow({ "Bruno", 1234.5, QDate(2024, 4, 1), 3, QVariant(), "Entorse" });
    ds->addRow({ "Célia", 2.0, QDate(2024, 5, 9), 1, QVariant(), "Tendinite" });
    return ds;
}

// A stored binary property as the template keeps it: name, kind 10, 32-bit length, bytes.
QByteArray binaryProperty(const QByteArray& name, const QByteArray& bytes)
{
    // The length is stored as four little-endian bytes after the kind byte 10. For "Data" with 10
    // bytes the header is 0x04 "Data" 0x0A 0x0A 0x00 0x00 0x00.
    QByteArray length(4, '\0');
    qToLittleEndian<quint32>(quint32(bytes.size()), length.data());
    // The name's length goes in a single char, so this helper only frames names up to 255 bytes.
    return char(name.size()) + name + char(10) + length + bytes;
}

// A 40 × 20 image in one colour, encoded in `format` into memory, so a test can look for that
// colour on the exported page.
QByteArray pictureBytes(const QColor& colour, const char* format)
{
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QString templatePicture(const QString& name, const QString& propData, double top)
{
    // The picture is stretched to its 160 × 80 box with KeepAspectRatio off. A 40 × 20 image
    // therefore fills the whole box, which templatePictures measures.
    return QStringLiteral(
        R"(<TfrxPictureView Name="%1" Left="0" Top="%2" Width="160" Height="80" Center="False" Stretched="True" KeepAspectRatio="False" Picture.PropData="%3"/>)")
        .arg(name)
        .arg(top)
        .arg(propData);
}

// One stretching rich-text object a row of the field "RTF".
PreparedReport richTextRows(const std::shared_ptr<TableDataSet>& ds)
{
    // The band is Stretched and the rich view uses smActualHeight. Each row's text can therefore
    // grow the object and its band past the designed 18 and 20 units.
    Report r;
    r.loadFromXml(
        templ(band("TfrxMasterData", "MasterData1", 0, 20,
            R"(<TfrxRichView Name="Rich1" Left="0" Top="0" Width="600" Height="18" DataSetName="ds" DataField="RTF" StretchMode="smActualHeight"/>)",
            R"(DataSetName="ds" Stretched="True")")),
        QStringLiteral("rico.fr3"));
    r.setDataSet(QStringLiteral("ds"), ds);
    return r.prepare();
}

// Exports a prepared report and returns the PDF's path inside `dir`.
QString exported(const PreparedReport& p, const QTemporaryDir& dir)
{
    // The file name is fixed, so a second export into the same directory replaces the first.
    const QString path = dir.filePath(QStringLiteral("saida.pdf"));
    p.exportPdf(path);
    return path;
}

// Units of the template (96 per inch) as points, from the paper's left edge (10 mm margin).
double pointsFromEdge(double units)
{
    // Template units (96 per inch) become points through 72/96, after adding the 10 mm left
    // margin. For example, the centre of a 600-unit object is 300 units, which lies 225 points
    // past the margin.
    return (10 * unitsPerMm + units) * 72.0 / 96.0;
}

} // namespace

// Each private slot is a QtTest case. A slot named with "_data" supplies the rows that the slot of
// the same name runs once each.
class TestReports : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void expressions_data();
    void expressions();
    void errors_data();
    void errors();
    void groupsWithNewPageAndCounts();
    void sumsOverPrintedRows_data();
    void sumsOverPrintedRows();
    void longListingPrints();
    void pageBreaksRepeatHeaderAndFooter();
    void stretchedTextPushesObjectsBelow();
    void longTextGoesOnOverPages();
    void longTextLaidOutOnce_data();
    void longTextLaidOutOnce();
    void queryDataSetsLeaveTheCursorAlone();
    void pdfReadsBack();
    void previewNavigatesAndExports();
    void previewsOfferAName_data();
    void previewsOfferAName();
    void richTextFieldKeepsItsText();
    void richTextPrintsAsWritten();
    void templatePictures_data();
    void templatePictures();
    void templateRichText();
    void gridPrintout();
};

// Each row's `text` goes into one memo in a report title, with `attrs` added to it, and `expected`
// is the whole page's text. The locale shown uses a decimal comma: "[7 / 2]" prints "3,5", and
// "-ds."N" + 1" with N = 7 prints "-6".
void TestReports::expressions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("attrs");
    QTest::addColumn<QString>("expected");
    QTest::newRow("field") << R"([ds."NOME"])"
                           << ""
                           << "Ana";
    QTest::newRow("text around") << R"(Nome: [ds."NOME"] fim)"
                                 << ""
                                 << "Nome: Ana fim";
    QTest::newRow("join") << R"([ds."NOME" + ' ' + 'Silva'])"
                          << ""
                          << "Ana Silva";
    // Two single quotes inside a literal stand for one quote.
    QTest::newRow("quote in literal") << R"([' d''Ávila'])"
                                      << ""
                                      << " d'Ávila";
    QTest::newRow("arithmetic") << "[1 + 2 * 3] [(1 + 2) * 3] [7 / 2] [-ds.\"N\" + 1]"
                                << ""
                                << "7 9 3,5 -6";
    // A field in angle brackets reads the same as without them: N = 7, plus 1, prints 8.
    QTest::newRow("angle brackets") << R"([<ds."N"> + 1])"
                                    << ""
                                    << "8";
    // A variable set by the program is printed exactly as given. The brackets and quotes inside it
    // are never evaluated.
    QTest::newRow("program variable is a value") << "[notas]"
                                                 << ""
                                                 << R"(' + [frxDBConfig."PASS_SMS"] + ')";
    // A variable declared in the template holds an expression: 'Sra. ' + <ds."NOME"> on the first
    // row prints "Sra. Ana".
    QTest::newRow("template variable is an expression") << "[saudacao]"
                                                        << ""
                                                        << "Sra. Ana";
    // The angle brackets outside the square brackets are plain text. A null field prints nothing
    // between them.
    QTest::newRow("null field") << R"(<[ds."NULO"]>)"
                                << ""
                                << "<>";
    // A null joined to text counts as empty text.
    QTest::newRow("null plus text") << R"([ds."NULO" + 'x'])"
                                    << ""
                                    << "x";
    // Without a format, a date prints day/month/year: 5 March 2024 becomes "05/03/2024".
    QTest::newRow("default date") << R"([ds."DATA"])"
                                  << ""
                                  << "05/03/2024";
    QTest::newRow("date format") << R"([ds."DATA"])"
                                 << R"(DisplayFormat.FormatStr="dd-mm-yyyy" DisplayFormat.Kind="fkDateTime")"
                                 << "05-03-2024";
    QTest::newRow("month name") << R"([ds."DATA"])"
                                << R"(DisplayFormat.FormatStr="d 'de' mmmm" DisplayFormat.Kind="fkDateTime")"
                                << "5 de março";
    QTest::newRow("fixed decimals") << R"([ds."VALOR"])"
                                    << R"(DisplayFormat.FormatStr="%2.2f" DisplayFormat.Kind="fkNumeric")"
                                    << "12,50";
    // 12.5 × 100 = 1250, grouped with a point and given two decimals after a comma.
    QTest::newRow("mask") << R"([ds."VALOR" * 100])"
                          << R"(DisplayFormat.FormatStr="#,##0.00" DisplayFormat.Kind="fkNumeric")"
                          << "1.250,00";
    // With HideZeros set, a value of zero prints nothing at all.
    QTest::newRow("hide zeros") << "[0]"
                                << R"(HideZeros="True")"
                                << "";
    // With AllowExpressions off, the brackets print as they are written.
    QTest::newRow("expressions off") << R"([ds."NOME"])"
                                     << R"(AllowExpressions="False")"
                                     << R"([ds."NOME"])";
    // Decimals are capped well below the asked-for count: 12.5 prints with seventeen digits after
    // the comma.
    QTest::newRow("decimals past a double's")
        << R"([ds."VALOR"])"
        << R"(DisplayFormat.FormatStr="%.999999999f" DisplayFormat.Kind="fkNumeric")"
        << "12,50000000000000000";
    // Whole numbers past 64 bits are carried as doubles, shown to 15 digits as a spreadsheet does.
    QTest::newRow("product past 64 bits") << "[3037000500 * 3037000500]"
                                          << ""
                                          << "9223372037000250000";
    // Each term fits 64 bits but each result overflows. Both results are carried as doubles, and
    // 9.22337203685478e18 prints with zeros after its fifteenth digit.
    QTest::newRow("sum and difference past 64 bits") << "[9223372036854775807 + 1] [-9223372036854775807 - 2]"
                                                     << ""
                                                     << "9223372036854780000 -9223372036854780000";
    // The lowest 64-bit whole number has no 64-bit opposite, so its negation is carried as a
    // double as well.
    QTest::newRow("opposite of the lowest whole number") << "[-(-9223372036854775807 - 1)]"
                                                         << ""
                                                         << "9223372036854780000";
    // A literal too long for 64 bits is read as a double: 1e20 prints in full, with zeros.
    QTest::newRow("whole number written past 64 bits") << "[99999999999999999999]"
                                                       << ""
                                                       << "100000000000000000000";
    // With "%d", whole numbers inside 64 bits keep every digit. That includes 9007199254740993,
    // one past the last whole number a double holds exactly. Such numbers are kept as integers,
    // not doubles.
    QTest::newRow("whole numbers past a double's digits, whole format")
        << "[-9223372036854775807 - 1] [9007199254740993]"
        << R"(DisplayFormat.FormatStr="%d" DisplayFormat.Kind="fkNumeric")"
        << "-9223372036854775808 9007199254740993";
    // A product of doubles past 64 bits still prints as a whole number under "%d": 1e10 × 1e10
    // prints twenty zeros after the 1.
    QTest::newRow("whole format past 64 bits") << "[10000000000.0 * 10000000000.0]"
                                               << R"(DisplayFormat.FormatStr="%d" DisplayFormat.Kind="fkNumeric")"
                                               << "100000000000000000000";
    // The report has one page, so both the page number and the page count print 1.
    QTest::newRow("pages") << "[Page#] de [TotalPages#]"
                           << ""
                           << "1 de 1";
    // A memo bound to a dataset and field prints the field's value, and its own text is not used.
    QTest::newRow("bound field") << "ignored"
                                 << R"(DataSetName="ds" DataField="NOME")"
                                 << "Ana";
}

// The title band prints once, so every field reads the first row ("Ana", N = 7). The template
// variable "saudacao" is written with XML entities, because it sits inside an attribute.
void TestReports::expressions()
{
    QFETCH(QString, text);
    QFETCH(QString, attrs);
    QFETCH(QString, expected);
    Report r;
    r.loadFromXml(templ(band("TfrxReportTitle", "ReportTitle1", 0, 20, memo("Memo1", 0, text, attrs)),
                      R"(<item Name="saudacao" Value="'Sra. ' + &lt;ds.&quot;NOME&quot;&gt;"/>)"),
        QStringLiteral("teste.fr3"));
    r.setDataSet(QStringLiteral("ds"), people());
    // This text, if it were evaluated, would read another dataset's field. The "program variable
    // is a value" row checks that it prints verbatim.
    r.setVariable(QStringLiteral("notas"), QStringLiteral(R"(' + [frxDBConfig."PASS_SMS"] + ')"));
    const PreparedReport p = r.prepare();
    // Every row's text is short, so anything other than one page is a layout error.
    QCOMPARE(p.pageCount(), 1);
    QCOMPARE(p.pageText(0), expected);
}

// Each row pairs a template refused by loadFromXml or prepare with the start of the message it
// must give. errors() compares only the start, so any detail after it is free.
void TestReports::errors_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("message");
    const auto title
        = [](const QString& objects) { return templ(band("TfrxReportTitle", "ReportTitle1", 0, 20, objects)); };
    QTest::newRow("dataset not offered")
        << title(memo("Memo1", 0, R"([frxDBCRM."NOME"])"))
        << R"(Relatório "x.fr3", objecto "Memo1": o conjunto de dados "frxDBCRM" não está disponível.)";
    QTest::newRow("field missing")
        << title(memo("Memo2", 0, R"([ds."MORADA"])"))
        << R"(Relatório "x.fr3", objecto "Memo2": o campo "MORADA" não existe no conjunto de dados "ds".)";
    QTest::newRow("variable missing") << title(memo("Memo3", 0, "[idade]"))
                                      << R"(Relatório "x.fr3", objecto "Memo3": a variável "idade" não existe.)";
    QTest::newRow("syntax")
        << title(memo("Memo4", 0, R"([ds."NOME" +])"))
        << R"(Relatório "x.fr3", objecto "Memo4": a expressão não se avalia: expressão incompleta em [ds."NOME" +])";
    QTest::newRow("function")
        << title(memo("Memo5", 0, "[IIF(1, 2, 3)]"))
        << R"(Relatório "x.fr3", objecto "Memo5": a expressão não se avalia: a função "IIF" não é suportada em [IIF(1, 2, 3)])";
    QTest::newRow("unclosed")
        << title(memo("Memo6", 0, "[1 + 2"))
        << R"(Relatório "x.fr3", objecto "Memo6": a expressão não se avalia: expressão sem "]" final: [1 + 2)";
    QTest::newRow("text times number") << title(memo("Memo7", 0, R"([ds."NOME" * 2])"))
                                       << R"(Relatório "x.fr3", objecto "Memo7": não se pode calcular Ana * 2.)";
    QTest::newRow("object outside the subset")
        << title(R"(<TfrxBarCodeView Name="BarCode1" Left="0" Top="0" Width="100" Height="20"/>)")
        << R"(Relatório "x.fr3": o objecto "BarCode1" (TfrxBarCodeView) não é suportado.)";
    QTest::newRow("script event")
        << title(memo("Memo8", 0, "x", R"(OnBeforePrint="Memo8OnBeforePrint")"))
        << R"(Relatório "x.fr3": o objecto "Memo8" usa o evento OnBeforePrint, que não é suportado.)";
    QTest::newRow("band outside the subset")
        << templ(band("TfrxDetailData", "DetailData1", 0, 20, {}))
        << R"(Relatório "x.fr3": a banda "DetailData1" (TfrxDetailData) não é suportada.)";
    QTest::newRow("data band on a missing dataset")
        << templ(band("TfrxMasterData", "MasterData1", 0, 20, {}, R"(DataSetName="frxDBDataset1")"))
        << R"(Relatório "x.fr3", objecto "MasterData1": o conjunto de dados "frxDBDataset1" não está disponível.)";
    QTest::newRow("count of a missing band")
        << title(memo("Memo9", 0, "[COUNT(MasterData9)]"))
        << R"(Relatório "x.fr3", objecto "Memo9": a banda de dados "MasterData9" não existe.)";
    // A document cut off mid-tag must fail as unreadable, not as a half-read report.
    QTest::newRow("not xml") << QByteArray("<TfrxReport><TfrxReportPage")
                             << R"(Relatório "x.fr3": o ficheiro não se lê)";

    // Bands a page opens with that never fit on one: each new page would open with them again.
    const QString neverFits = QStringLiteral("a banda não cabe numa página, e cada página nova começa com ela.");
    // 3000 words, enough for a stretching memo to grow past any page.
    const QString longText = QStringLiteral("palavra ").repeated(3000);
    QTest::newRow("page header taller than the page")
        << templ(band("TfrxPageHeader", "PageHeader1", 0, 1100, memo("Cab", 0, "Cabeçalho")))
        << R"(Relatório "x.fr3", objecto "PageHeader1": )" + neverFits;
    QTest::newRow("reprinted group header taller than the page") << templ(
        band("TfrxGroupHeader", "GroupHeader1", 0, 1100, memo("G", 0, R"([ds."GRUPO"])"),
            R"(Condition="ds.&quot;GRUPO&quot;" ReprintOnNewPage="True")")
        + band("TfrxMasterData", "MasterData1", 1200, 18, memo("Linha", 0, R"([ds."NOME"])"),
            R"(DataSetName="ds" StartNewPage="True")")) << R"(Relatório "x.fr3", objecto "GroupHeader1": )" + neverFits;
    // The header is designed 20 units tall but stretches past the page. It must be refused before
    // the page header is laid out again on each new page.
    QTest::newRow("page header stretched past the page") << templ(band("TfrxPageHeader", "PageHeader1", 0, 20,
        memo("Cab", 0, longText, R"(StretchMode="smActualHeight")"), R"(Stretched="True")"))
                                                         << R"(Relatório "x.fr3", objecto "PageHeader1": )" + neverFits;
    // Each page after the first would move the row on by the room the header and footer leave.
    QTest::newRow("no room for a line below the page header")
        << templ(band("TfrxPageHeader", "PageHeader1", 0, 1000, memo("Cab", 0, "Cabeçalho"))
               + band("TfrxMasterData", "MasterData1", 100, 40, memo("Linha", 10, "linha"), R"(RowCount="3")")
               + band("TfrxPageFooter", "PageFooter1", 200, 46.9, memo("Pag", 0, "[Page]")))
        << R"(Relatório "x.fr3", objecto "MasterData1": a banda não cabe numa página, abaixo dos cabeçalhos com que cada página começa.)";
    // Four lines in a stretching header cannot fit paper this small, so this header is refused
    // like a taller one.
    QTest::newRow("page header on very small paper") << templ(
        band("TfrxPageHeader", "PageHeader1", 0, 20,
            memo("Cab", 0, "um\ndois\ntrês\nquatro", R"(StretchMode="smActualHeight")"), R"(Stretched="True")"),
        {}, R"(PaperWidth="210" PaperHeight="30" Orientation="poLandscape")")
                                                     << R"(Relatório "x.fr3", objecto "PageHeader1": )" + neverFits;

    // Expressions nested past any need, named by their first characters.
    const auto nested = [&](const QString& text) { return title(memo("Memo1", 0, text)); };
    // The message names the expression by its first 30 characters followed by "…". Each row below
    // passes exactly 30 characters: 30 '(' or '-', or "1+" fifteen times.
    const QString tooDeep = QStringLiteral(R"(Relatório "x.fr3", objecto "Memo1": a expressão não se avalia: "%1…" )"
                                           "tem mais de 256 níveis encadeados");
    QTest::newRow("parentheses nested past any need")
        << nested('[' + QString(50000, '(') + '1' + QString(50000, ')') + ']') << tooDeep.arg(QString(30, '('));
    QTest::newRow("signs nested past any need")
        << nested('[' + QString(50000, '-') + "1]") << tooDeep.arg(QString(30, '-'));
    // Even a flat chain of a million additions is expected to be refused as too deeply nested,
    // with the same message as the parentheses.
    QTest::newRow("a sum of a million terms")
        << nested('[' + QStringLiteral("1+").repeated(999999) + "1]") << tooDeep.arg(QStringLiteral("1+").repeated(15));
    // v0 names v1, v1 names v2, and so on to v50000. Evaluation is refused on reaching v256 from
    // inside v255.
    QString chain;
    for (int i = 0; i < 50000; ++i)
        chain += QStringLiteral(R"(<item Name="v%1" Value="v%2"/>)").arg(i).arg(i + 1);
    QTest::newRow("variables nested past any need")
        << templ(band("TfrxReportTitle", "ReportTitle1", 0, 20, memo("Memo1", 0, "[v0]")), chain)
        << R"(Relatório "x.fr3", objecto "Memo1": a expressão não se avalia: "v256" tem mais de 256 níveis encadeados, na variável "v255")";

    // Expressions within the nesting allowed whose cost doubles at each level: d0 uses d1 twice,
    // and so on down to the last, 1.
    const auto doublingVariables = [](int levels) {
        // With `levels` = n, d0 unfolds into 2^n evaluations of the last variable while nesting
        // only n deep. The cost therefore hits the step cap long before the depth cap.
        QString variables;
        for (int i = 0; i < levels; ++i)
            variables += QStringLiteral(R"(<item Name="d%1" Value="d%2 + d%2"/>)").arg(i).arg(i + 1);
        return variables + QStringLiteral(R"(<item Name="d%1" Value="1"/>)").arg(levels);
    };
    // Sixty levels, about 2^60 evaluations, is far past the cap of 5000000 steps.
    const QString doubling = doublingVariables(60);
    const QString tooLong
        = QStringLiteral(R"(Relatório "x.fr3", objecto "%1": a expressão não se calcula em menos de 5000000 passos.)");
    QTest::newRow("variables each using the next twice")
        << templ(band("TfrxReportTitle", "ReportTitle1", 0, 20, memo("Memo1", 0, "[d0]")), doubling)
        << tooLong.arg("Memo1");
    // SUM nested twenty times, each level summing the level inside it over the printed rows, so
    // the cost multiplies with each level.
    QString sums = QStringLiteral(R"(<ds."N">)");
    for (int i = 0; i < 20; ++i)
        sums = QStringLiteral("SUM(%1, MasterData1)").arg(sums);
    QTest::newRow("sums of sums") << templ(
        band("TfrxMasterData", "MasterData1", 0, 18, memo("Linha", 0, R"([ds."NOME"])"), R"(DataSetName="ds")")
        + band("TfrxReportSummary", "ReportSummary1", 40, 20, memo("Total", 0, '[' + sums + ']')))
                                  << tooLong.arg("Total");

    // A whole run held to a bound, told before it starts: expressions each within the cap, but
    // many of them, or a band printed for many rows, and more objects than the pages can hold.
    // d0 takes about 4.2 million steps, d5 about 130,000.
    const QString withinTheCap = doublingVariables(20);
    const QString runTooLong
        = QStringLiteral(R"(Relatório "x.fr3", objecto "%1": o relatório não se calcula em menos de 5 minutos.)");
    // 3000 copies of d0 at about 4.2 million steps each come to over twelve billion steps. That is
    // refused for the whole run, naming the band that holds them.
    QTest::newRow("three thousand expressions just within the cap in one text") << templ(
        band("TfrxReportTitle", "ReportTitle1", 0, 20, memo("Memo1", 0, QStringLiteral("[d0] ").repeated(3000))),
        withinTheCap) << runTooLong.arg("ReportTitle1");
    // 100000 rows at about 130,000 steps each is again refused for the whole run, naming the data
    // band.
    QTest::newRow("an expression printed for a hundred thousand rows") << templ(
        band("TfrxMasterData", "MasterData1", 0, 18, memo("Linha", 0, "[d5]"), R"(RowCount="100000")"), withinTheCap)
                                                                       << runTooLong.arg("MasterData1");
    // Fifty memos in one band printed for 100000 rows make 5,000,000 objects, past the 4,000,000
    // in the message.
    QString columns;
    for (int i = 0; i < 50; ++i)
        columns += memo(QStringLiteral("Coluna%1").arg(i), 0, "[Line]");
    QTest::newRow("fifty columns for a hundred thousand rows")
        << templ(band("TfrxMasterData", "MasterData1", 0, 18, columns, R"(RowCount="100000")"))
        << R"(Relatório "x.fr3", objecto "MasterData1": o relatório passa o máximo de 4000000 objectos e páginas impressos.)";

    // Numbers held to what they mean.
    QTest::newRow("font style beyond an int")
        << title(memo("Memo1", 0, "x", R"(Font.Style="1e18")"))
        << R"(Relatório "x.fr3": o valor "1e18" de Font.Style em "Memo1" está fora do intervalo aceite.)";
    QTest::newRow("frame beyond an int")
        << title(memo("Memo1", 0, "x", R"(Frame.Typ="-1e10")"))
        << R"(Relatório "x.fr3": o valor "-1e10" de Frame.Typ em "Memo1" está fora do intervalo aceite.)";
    // The height is written through QString::arg(double), so the template holds "1e+15", and the
    // message quotes that text as read.
    QTest::newRow("band higher than any paper")
        << templ(band("TfrxMasterData", "MasterData1", 0, 1e15, memo("Linha", 0, "linha"), R"(RowCount="1")"))
        << R"(Relatório "x.fr3": o valor "1e+15" de Height em "MasterData1" está fora do intervalo aceite.)";
    QTest::newRow("font taller than any page")
        << title(memo("Memo1", 0, "x", R"(Font.Size="1e9")"))
        << R"(Relatório "x.fr3": o valor "1e9" de Font.Size em "Memo1" está fora do intervalo aceite.)";
    // The row count is checked against its own bound of 100000 rows before any cost is estimated.
    QTest::newRow("row count past what can be printed")
        << templ(band("TfrxMasterData", "MasterData1", 0, 18, memo("Linha", 0, "linha"), R"(RowCount="2000000000")"))
        << R"(Relatório "x.fr3": o valor "2000000000" de RowCount em "MasterData1" passa o máximo de 100000 linhas.)";
}

// The dataset is offered before loading, so the rows about missing fields or datasets fail on the
// name, not on an empty report. Any exception other than ReportError escapes and fails the case.
void TestReports::errors()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, message);
    Report r;
    r.setDataSet(QStringLiteral("ds"), people());
    try {
        r.loadFromXml(xml, QStringLiteral("x.fr3"));
        r.prepare();
        QFAIL("no error");
    } catch (const ReportError& e) {
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
    }
    // Nothing of the refused template stays behind: the report prints the next one.
    r.loadFromXml(
        templ(band("TfrxReportTitle", "ReportTitle1", 0, 20, memo("Memo1", 0, "seguinte"))), QStringLiteral("y.fr3"));
    QCOMPARE(r.prepare().text(), QStringLiteral("seguinte"));
}

// Sums over the rows printed so far, in the data band itself, a group header's condition, a page
// header or a footer: what each prints, and a cost that grows with the rows, not with their square.
void TestReports::sumsOverPrintedRows_data()
{
    // Each row gives the bands and two expected strings: one the last page must start with, and
    // one it must end with.
    QTest::addColumn<QString>("bands");
    QTest::addColumn<QString>("first"); // the last page's first line
    QTest::addColumn<QString>("last"); // and how it ends
    // A plain data band printing N, for the rows that do not put a sum in the band itself.
    const QString row
        = band("TfrxMasterData", "MasterData1", 100, 18, memo("Linha", 0, R"([ds."N"])"), R"(DataSetName="ds")");
    // The sum in the data band covers the rows printed before the current one. Row 2959 shows 1 +
    // … + 2958 = 4376361, and row 3000 shows 2999 × 3000 / 2 = 4498500.
    QTest::newRow("running sum in the data band") << band("TfrxMasterData", "MasterData1", 100, 18,
        memo("Linha", 0, R"([ds."N"]: [SUM(<ds."N">, MasterData1)])"), R"(DataSetName="ds")")
                                                  << "2959: 4376361"
                                                  << "2999: 4495501\n3000: 4498500";
    // The condition sums 0 × N, so its value never changes and no group break happens after the
    // first. The last page holds only rows, from 2958 to 3000.
    QTest::newRow("sum in a group header's condition")
        << band("TfrxGroupHeader", "GroupHeader1", 50, 20, memo("G", 0, "Grupo"),
               R"x(Condition="SUM(0 * &lt;ds.&quot;N&quot;&gt;, MasterData1)")x")
            + row
        << "2958"
        << "3000";
    // The last page opens with row 2971. Its header carries over 1 + … + 2970 = 4411935, while its
    // footer sums only that page's rows, 2971 to 3000, giving 89565.
    QTest::newRow("carried over in the page header, summed in the footer")
        << band("TfrxPageHeader", "PageHeader1", 0, 20, memo("Cab", 0, R"(Transporte: [SUM(<ds."N">, MasterData1)])"))
            + row
            + band("TfrxPageFooter", "PageFooter1", 200, 20, memo("Pag", 0, R"(Página: [SUM(<ds."N">, MasterData1)])"))
        << "Transporte: 4411935"
        << "3000\nPágina: 89565";
    // The data band shows the sum before its row: 2951 × 2952 / 2 = 4355676 beside row 2952. The
    // group footer sums the whole group of rows 2001 to 3000: 2500500.
    QTest::newRow("a variable summed in the data band and in its group footer")
        << band("TfrxGroupHeader", "GroupHeader1", 50, 20, memo("G", 0, R"(Grupo [ds."GRUPO"])"),
               R"(Condition="ds.&quot;GRUPO&quot;")")
            + band("TfrxMasterData", "MasterData1", 100, 18, memo("Linha", 0, R"([ds."N"] [total])"),
                R"(DataSetName="ds")")
            + band("TfrxGroupFooter", "GroupFooter1", 150, 20, memo("Total", 0, R"(Total do grupo: [total])"))
        << "2952 4355676"
        << "3000 4498500\nTotal do grupo: 2500500";
    // 4611686018427387904 is 2^62, and two rows add up to 2^63. That overflows 64 bits and prints
    // as a double to fifteen digits.
    QTest::newRow("sum of whole numbers past 64 bits")
        << band("TfrxMasterData", "MasterData1", 100, 18, memo("Linha", 0, "linha"), R"(RowCount="2")")
            + band("TfrxReportSummary", "ReportSummary1", 200, 20,
                memo("Total", 0, "[SUM(4611686018427387904, MasterData1)]"))
        << "linha"
        << "linha\n9223372036854780000";
}

void TestReports::sumsOverPrintedRows()
{
    QFETCH(QString, bands);
    QFETCH(QString, first);
    QFETCH(QString, last);
    // N runs from 1 to 3000, and GRUPO = i / 1000 splits the rows into three groups of 1000.
    constexpr int rows = 3000;
    auto ds = std::make_shared<TableDataSet>(QStringList { "N", "GRUPO" });
    for (int i = 0; i < rows; ++i)
        ds->addRow({ i + 1, i / 1000 });
    Report r;
    // The template variable "total" is declared for every row, but only the group-sum row prints
    // it.
    r.loadFromXml(templ(bands, R"x(<item Name="total" Value="SUM(&lt;ds.&quot;N&quot;&gt;, MasterData1)"/>)x"),
        QStringLiteral("somas.fr3"));
    r.setDataSet(QStringLiteral("ds"), ds);
    const PreparedReport p = r.prepare();
    // Only the last page is checked. Its first line and its end depend on all the earlier pages
    // having carried every sum correctly.
    const QString page = p.pageText(p.pageCount() - 1);
    QVERIFY2(page.startsWith(first + '\n'), qPrintable(page.left(100)));
    QVERIFY2(page.endsWith('\n' + last), qPrintable(page.right(100)));
    // A few steps a row: each sum adds the rows printed since it was last evaluated.
    QVERIFY2(p.steps < 20 * rows, qPrintable(QString::number(p.steps)));
}

// A long listing is far from running away: fifty thousand rows that each add up many terms,
// summed on each page and at the end, laid out twice for their page count, past thirty million
// steps, print in full in seconds.
void TestReports::longListingPrints()
{
    // 151 ones joined by 150 additions, so each row prints 151.
    const QString total = '[' + QStringLiteral("1 + ").repeated(150) + "1]"; // 301 steps
    Report r;
    r.loadFromXml(templ(band("TfrxMasterData", "MasterData1", 0, 18, memo("Linha", 0, total), R"(RowCount="50000")")
                      + band("TfrxReportSummary", "ReportSummary1", 100, 20,
                          memo("Total", 0, "[COUNT(MasterData1)] linhas: [SUM(151, MasterData1)]"))
                      + band("TfrxPageFooter", "PageFooter1", 200, 20,
                          memo("Pag", 0, "[SUM(151, MasterData1)], página [Page#] de [TotalPages#]"))),
        QStringLiteral("longa.fr3"));
    // 50000 rows at 301 steps, laid out twice, come to about 30.1 million steps.
    const PreparedReport p = r.prepare();
    const QString last = p.pageText(p.pageCount() - 1);
    // The last row's 151 is followed by the summary: 50000 rows × 151 = 7550000.
    QVERIFY2(last.contains(QStringLiteral("151\n50000 linhas: 7550000\n")), qPrintable(last.right(100)));
    // Page and TotalPages must both equal the real page count on the last page, so the second
    // layout pass took the count from the first.
    QVERIFY2(last.endsWith(QStringLiteral(", página %1 de %1").arg(p.pageCount())), qPrintable(last.right(100)));
    QVERIFY2(p.steps > 30000000, qPrintable(QString::number(p.steps)));
}

// The group header has StartNewPage, so "Tendinite" begins page 2. [Line] restarts at 1 in each
// group, and the group footer's sum covers only its group: Entorse's 7 + 3 = 10.
void TestReports::groupsWithNewPageAndCounts()
{
    const QString bands = band("TfrxReportTitle", "ReportTitle1", 0, 20, memo("Titulo", 0, "Listagem"))
        + band("TfrxPageHeader", "PageHeader1", 30, 20, memo("Cab", 0, "Cabeçalho"))
        + band("TfrxGroupHeader", "GroupHeader1", 60, 20, memo("G", 0, R"(Grupo : [ds."GRUPO"])"),
            R"(Condition="ds.&quot;GRUPO&quot;" StartNewPage="True")")
        + band(
            "TfrxMasterData", "MasterData1", 90, 18, memo("Linha", 0, R"([Line]. [ds."NOME"])"), R"(DataSetName="ds")")
        + band("TfrxGroupFooter", "GroupFooter1", 120, 20,
            memo("Total", 0, R"(Total de [ds."GRUPO"] : [COUNT(MasterData1)] soma [SUM(<ds."N">, MasterData1)])"))
        + band("TfrxReportSummary", "ReportSummary1", 150, 20, memo("Geral", 0, "Geral: [COUNT(MasterData1)]"))
        + band("TfrxPageFooter", "PageFooter1", 200, 20, memo("Pag", 0, "Página [Page#] de [TotalPages#]"));
    Report r;
    r.loadFromXml(templ(bands), QStringLiteral("grupos.fr3"));
    r.setDataSet(QStringLiteral("ds"), people());
    const PreparedReport p = r.prepare();
    QCOMPARE(p.pageCount(), 2);
    QCOMPARE(p.pageText(0),
        QStringLiteral("Listagem\nCabeçalho\nGrupo : Entorse\n1. Ana\n2. Bruno\nTotal de Entorse : 2 soma 10\n"
                       "Página 1 de 2"));
    QCOMPARE(p.pageText(1),
        QStringLiteral(
            "Cabeçalho\nGrupo : Tendinite\n1. Célia\nTotal de Tendinite : 1 soma 1\nGeral: 3\nPágina 2 de 2"));
    // The footer band ends at the bottom margin.
    const PreparedItem& footer = p.pages[0].items.last();
    QCOMPARE(footer.objectName, QStringLiteral("Pag"));
    QVERIFY(qAbs(footer.rect.top() + 20 - (297 - 10) * unitsPerMm) < 0.5);
}

void TestReports::pageBreaksRepeatHeaderAndFooter()
{
    // 120 rows of N, enough to spread over several pages.
    auto ds = std::make_shared<TableDataSet>(QStringList { "N" });
    for (int i = 1; i <= 120; ++i)
        ds->addRow({ i });
    const QString bands = band("TfrxPageHeader", "PageHeader1", 0, 20, memo("Cab", 0, "Números"))
        + band("TfrxMasterData", "MasterData1", 30, 18, memo("Linha", 0, R"([ds."N"])"), R"(DataSetName="ds")")
        + band("TfrxPageFooter", "PageFooter1", 60, 20, memo("Pag", 0, "[Page]: [COUNT(MasterData1)] linhas"));
    Report r;
    r.loadFromXml(templ(bands), QStringLiteral("numeros.fr3"));
    r.setDataSet(QStringLiteral("ds"), ds);
    const PreparedReport p = r.prepare();
    // 277 mm of paper between the margins, less header and footer, at 18 units a row.
    const double room = 277 * unitsPerMm - 40;
    // At 96 units per inch, about 1006.9 units remain, and 18 units a row gives 55 rows per page:
    // 55, 55 and 10 over three pages.
    const int perPage = int(room / 18);
    QCOMPARE(p.pageCount(), (120 + perPage - 1) / perPage);
    int seen = 0;
    for (int i = 0; i < p.pageCount(); ++i) {
        const QStringList lines = p.pageText(i).split('\n');
        QCOMPARE(lines.first(), QStringLiteral("Números"));
        // Every line except the header and footer is a row.
        const int rows = int(lines.size()) - 2;
        // COUNT in the page footer counts the rows on that page only, not all rows so far.
        QCOMPARE(lines.last(), QStringLiteral("%1: %2 linhas").arg(i + 1).arg(rows));
        // Each page's first row follows the previous page's last, so no row is dropped or repeated
        // at a break.
        QCOMPARE(lines.at(1), QString::number(seen + 1));
        seen += rows;
    }
    QCOMPARE(seen, 120);
}

void TestReports::stretchedTextPushesObjectsBelow()
{
    auto ds = std::make_shared<TableDataSet>(QStringList { "TEXTO" });
    // 200 words, far more than fit in one 600-unit line, so the memo must stretch.
    ds->addRow({ QString(QStringLiteral("palavra ")).repeated(200) });
    const QString objects
        = memo("Longo", 0, R"([ds."TEXTO"])", R"(StretchMode="smActualHeight")") + memo("Abaixo", 20, "fim");
    Report r;
    r.loadFromXml(templ(band("TfrxMasterData", "MasterData1", 0, 40, objects, R"(DataSetName="ds" Stretched="True")")),
        QStringLiteral("longo.fr3"));
    r.setDataSet(QStringLiteral("ds"), ds);
    const PreparedReport p = r.prepare();
    const auto& items = p.pages[0].items;
    QCOMPARE(items.size(), 2);
    QVERIFY(items[0].rect.height() > 100);
    // "Abaixo" is designed 2 units below Longo's designed bottom (18 to 20), and that gap must
    // survive the stretch. 1.9 allows for rounding.
    QVERIFY(items[1].rect.top() >= items[0].rect.bottom() + 1.9);
}

// A text longer than a page is cut between lines and goes on over the next pages, nothing lost
// or repeated, the rest of its band after it at the distance the design gives it, each page
// with its footer.
void TestReports::longTextGoesOnOverPages()
{
    QStringList words;
    for (int i = 1; i <= 3000; ++i)
        words << QStringLiteral("p%1").arg(i);
    // The rich text in paragraphs of 300 words, every other one centred.
    QStringList paragraphs;
    // Five paragraphs of 300 words cover words 1 to 1500. Those starting at 300 and 900 are
    // centred, and those at 0, 600 and 1200 are left-aligned.
    for (int i = 0; i < 1500; i += 300)
        paragraphs << (i % 600 ? QStringLiteral("\\qc ") : QStringLiteral("\\ql ")) + words.mid(i, 300).join(' ');
    auto ds = std::make_shared<TableDataSet>(QStringList { "TEXTO", "RTF" });
    // TEXTO holds all 3000 words. The rich text starts with a bold "negrito" and then has the five
    // paragraphs.
    ds->addRow({ words.join(' '),
        QStringLiteral("{\\rtf1\\ansi {\\b negrito} ") + paragraphs.join(QStringLiteral("\\par ")) + "}" });
    // Longo ends at 18, Rico starts at 20 and ends at 38, and Fim starts at 40. Each pair is
    // designed 2 units apart, which the gap check below holds on every page.
    const QString objects = memo("Longo", 0, R"([ds."TEXTO"])", R"(StretchMode="smActualHeight")")
        + R"(<TfrxRichView Name="Rico" Left="0" Top="20" Width="600" Height="18" DataSetName="ds" DataField="RTF" StretchMode="smActualHeight"/>)"
        + memo("Fim", 40, "fim");
    Report r;
    r.loadFromXml(templ(band("TfrxMasterData", "MasterData1", 0, 60, objects, R"(DataSetName="ds" Stretched="True")")
                      + band("TfrxPageFooter", "PageFooter1", 100, 20, memo("Pag", 0, "página [Page]"))),
        QStringLiteral("longo.fr3"));
    r.setDataSet(QStringLiteral("ds"), ds);
    const PreparedReport p = r.prepare();
    QVERIFY(p.pageCount() >= 3);
    QStringList seen;
    for (int i = 0; i < p.pageCount(); ++i) {
        QStringList lines = p.pageText(i).split('\n');
        // The footer must be the last line of every page. takeLast removes it so that only body
        // text is collected.
        QCOMPARE(lines.takeLast(), QStringLiteral("página %1").arg(i + 1));
        QHash<QString, QRectF> printed;
        for (const PreparedItem& it : p.pages[i].items) {
            // Nothing a stretched object prints may run past the bottom margin.
            QVERIFY2(it.rect.bottom() <= (297 - 10) * unitsPerMm + 0.5, qPrintable(it.objectName));
            printed.insert(it.objectName, it.rect);
        }
        // The gap is only measurable where both objects print on the same page.
        for (const auto& [above, below] : { std::pair { "Longo", "Rico" }, std::pair { "Rico", "Fim" } })
            if (printed.contains(above) && printed.contains(below)) {
                const double gap = printed[below].top() - printed[above].bottom();
                QVERIFY2(std::abs(gap - 2) < 0.01, qPrintable(QStringLiteral("%1: %2").arg(below).arg(gap)));
            }
        seen << lines;
    }
    const QString all = seen.join(' ').simplified();
    // In order: every plain word, then the bold word, then the rich text's 1500 words. Nothing is
    // lost or doubled where a page breaks.
    QVERIFY2(all.startsWith(words.join(' ') + QStringLiteral(" negrito ") + words.mid(0, 1500).join(' ')),
        qPrintable(all.left(200)));
    // "fim" comes after the rich text's last word, so it is placed after the stretched objects and
    // not at its designed top.
    QVERIFY(all.endsWith(QStringLiteral("p1500 fim")));
}

void TestReports::longTextLaidOutOnce_data()
{
    // Each row gives one stretching object bound to field T, the value for T, and the tokens the
    // PDF must print in order.
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("tokens");
    // 600 numbered lines, every fifth wrapping over several lines of numbered words, some
    // followed by a blank line: about 20 pages.
    QStringList tokens, plain, rtf;
    // Each line starts with "L0001" and so on. Every fifth line adds thirty words such as
    // "w0005-01", which wrap onto further lines.
    for (int i = 1; i <= 600; ++i) {
        QStringList line { QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')) };
        if (i % 5 == 0)
            for (int w = 1; w <= 30; ++w)
                line << QStringLiteral("w%1-%2").arg(i, 4, 10, QLatin1Char('0')).arg(w, 2, 10, QLatin1Char('0'));
        tokens << line;
        // The plain text's lines are joined with '\n'. Every seventh line gets an extra '\n',
        // which leaves a blank line after it.
        plain << line.join(' ') + (i % 7 ? "" : "\n");
        // Bold runs, a line break inside a paragraph and every other paragraph centred.
        QStringList styled = line;
        // Only the lines that carry words have more than three tokens. In each of them the third
        // token is bolded and the fourth starts a new line within the paragraph.
        if (styled.size() > 3) {
            styled[2] = "{\\b " + styled[2] + "}";
            styled[3] = "\\line " + styled[3];
        }
        rtf << (i % 2 ? QStringLiteral("\\pard\\ql ") : QStringLiteral("\\pard\\qc ")) + styled.join(' ');
    }
    // The memo's own text stays empty, because the bound field replaces it.
    const QString stretch = R"(DataSetName="ds" DataField="T" StretchMode="smActualHeight")";
    QTest::newRow("plain text") << memo("Longo", 0, {}, stretch) << plain.join('\n') << tokens;
    QTest::newRow("rich text")
        << QStringLiteral(R"(<TfrxRichView Name="Rico" Left="0" Top="0" Width="600" Height="18" %1/>)").arg(stretch)
        << QStringLiteral("{\\rtf1\\ansi ") + rtf.join(QStringLiteral("\\par\n")) + "\\par}" << tokens;
}

// A text over many pages is laid out about once, not again on each page for what is left of
// it, and prints every line once, in order.
void TestReports::longTextLaidOutOnce()
{
    QFETCH(QString, object);
    QFETCH(QString, value);
    QFETCH(QStringList, tokens);
    auto ds = std::make_shared<TableDataSet>(QStringList { "T" });
    ds->addRow({ value });
    Report r;
    r.loadFromXml(templ(band("TfrxMasterData", "MasterData1", 0, 20, object, R"(DataSetName="ds" Stretched="True")")
                      + band("TfrxPageFooter", "PageFooter1", 100, 20, memo("Pag", 0, "página [Page]"))),
        QStringLiteral("longo.fr3"));
    r.setDataSet(QStringLiteral("ds"), ds);
    // laidOutChars is a running count of the characters laid out. The difference across prepare()
    // is the layout work for this report alone.
    const long long before = detail::laidOutChars();
    const PreparedReport p = r.prepare();
    const long long laid = detail::laidOutChars() - before;
    QVERIFY2(p.pageCount() >= 15, qPrintable(QString::number(p.pageCount())));
    const qsizetype length = richtext::plainText(value).size();
    // At most twice the plain text's length. Laying out again, on each of fifteen or more pages,
    // whatever is left of the text would cost many times more.
    QVERIFY2(laid <= 2 * length, qPrintable(QStringLiteral("%1 characters laid out for %2").arg(laid).arg(length)));

    QTemporaryDir dir;
    // Matches only whole line and word tokens, "L0005" or "w0005-01", so page footers and other
    // text drop out.
    static const QRegularExpression token(QStringLiteral(R"(\b[Lw]\d{4}(-\d\d)?\b)"));
    QStringList printed;
    for (const QRegularExpressionMatch& t : token.globalMatch(testing::pdfText(exported(p, dir))))
        printed << t.captured();
    // The PDF's tokens in reading order must equal the source's, each once. This catches lines
    // lost or repeated at page breaks.
    QCOMPARE(printed, tokens);
}

void TestReports::queryDataSetsLeaveTheCursorAlone()
{
    // Rows are inserted into a fresh copy, and the report's expected text shows just these three
    // descriptions.
    auto conn = testing::TestDb::connect(testing::TestDb::freshCopy());
    for (const char* d : { "Entorse", "Tendinite", "Lombalgia" })
        conn->execute(QStringLiteral("insert into lesao (id, descricao) values (0, ?)"), { QString::fromUtf8(d) });
    db::Query q(conn.get());
    // The query is sorted, so the rows are Entorse, Lombalgia and Tendinite.
    q.sql() << QStringLiteral("select * from lesao") << QStringLiteral("order by descricao");
    q.open();
    // The output below shows the renamed Lombalgia printing second, so record numbers here count
    // from 1.
    q.setRecNo(2);
    q.edit();
    // The edit is left unposted. The report must show it, and the database must still hold
    // "Lombalgia".
    q.field(QStringLiteral("DESCRICAO")).setValue(QStringLiteral("Entorse do tornozelo"));
    int scrolls = 0;
    // Counts cursor moves, to prove the report reads every row without scrolling the query.
    q.events.afterScroll = [&](db::Query&) { ++scrolls; };

    const QString bands
        = band("TfrxReportTitle", "ReportTitle1", 0, 20, memo("Atual", 0, R"(Atual: [atual."DESCRICAO"])"))
        + band("TfrxMasterData", "MasterData1", 30, 18, memo("Linha", 0, R"([todas."DESCRICAO"])"),
            R"(DataSetName="todas")");
    Report r;
    r.loadFromXml(templ(bands), QStringLiteral("lesoes.fr3"));
    // The same query is offered twice: once as only its current row, and once as all its rows.
    r.offer(QStringLiteral("atual"), &q, RowMode::CurrentRow);
    r.offer(QStringLiteral("todas"), &q, RowMode::AllRows);
    const PreparedReport p = r.prepare();
    // The title reads the current, edited row. The data band prints every row, and the edited one
    // in its new text and old place.
    QCOMPARE(p.pageText(0), QStringLiteral("Atual: Entorse do tornozelo\nEntorse\nEntorse do tornozelo\nTendinite"));
    // Record number, edit state and scroll count are all unchanged after printing.
    QCOMPARE(q.recNo(), 2);
    QCOMPARE(q.state(), db::Query::Edit);
    QCOMPARE(scrolls, 0);
    QCOMPARE(conn->scalar(QStringLiteral("select count(*) from lesao where descricao = 'Lombalgia'")).toInt(), 1);

    // A closed query offers no rows: the data band prints nothing, fields read empty.
    q.cancel();
    // The edit is dropped first, then the query is closed.
    q.close();
    Report empty;
    empty.loadFromXml(
        templ(band("TfrxMasterData", "MasterData1", 0, 18, memo("Linha", 0, "linha"), R"(DataSetName="todas")")),
        QStringLiteral("vazio.fr3"));
    empty.offer(QStringLiteral("todas"), &q, RowMode::AllRows);
    // A closed query offers no rows, so the data band prints nothing and the page is empty.
    QCOMPARE(empty.prepare().pageText(0), QString());
    // Its fields are unknown: a template that names one is told so.
    empty.loadFromXml(templ(band("TfrxReportTitle", "ReportTitle1", 0, 20, memo("Campo", 0, R"([todas."DESCRICAO"])"))),
        QStringLiteral("fechado.fr3"));
    try {
        empty.prepare();
        QFAIL("no error");
    } catch (const ReportError& e) {
        QCOMPARE(e.message(),
            QStringLiteral(
                R"(Relatório "fechado.fr3", objecto "Campo": o conjunto de dados "todas" não está aberto.)"));
    }
}

// A bold title with accents and a dash, three rows, and a page footer, exported and read back with
// pdftotext.
void TestReports::pdfReadsBack()
{
    const QString bands
        = band("TfrxReportTitle", "ReportTitle1", 0, 30,
              memo("Titulo", 0, "Listagem de Patologias — acentuação", R"(Font.Height="-16" Font.Style="1")"))
        + band("TfrxMasterData", "MasterData1", 40, 18, memo("Linha", 0, R"([ds."NOME"] [ds."VALOR"])"),
            R"(DataSetName="ds")")
        + band("TfrxPageFooter", "PageFooter1", 60, 20, memo("Pag", 0, "Página [Page#]"));
    Report r;
    r.loadFromXml(templ(bands), QStringLiteral("pdf.fr3"));
    r.setDataSet(QStringLiteral("ds"), people());
    const PreparedReport p = r.prepare();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("saida.pdf"));
    p.exportPdf(path);
    const QString text = testing::pdfText(path);
    QVERIFY2(!text.trimmed().isEmpty(), "the PDF holds no text");
    // Numbers with no format print with a decimal comma and no grouping: 1234.5 becomes "1234,5",
    // and 2.0 becomes "2".
    for (const char* expected :
        { "Listagem de Patologias — acentuação", "Ana 12,5", "Bruno 1234,5", "Célia 2", "Página 1" })
        QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));

    // Export to a directory that does not exist fails with ReportError.
    QVERIFY_THROWS_EXCEPTION(ReportError, p.exportPdf(dir.filePath(QStringLiteral("nao/existe/saida.pdf"))));
}

// 200 rows, so the preview has several pages to move between.
void TestReports::previewNavigatesAndExports()
{
    auto ds = std::make_shared<TableDataSet>(QStringList { "N" });
    for (int i = 1; i <= 200; ++i)
        ds->addRow({ i });
    Report r;
    r.loadFromXml(templ(band("TfrxMasterData", "MasterData1", 0, 18, memo("Linha", 0, R"(linha [ds."N"])"),
                      R"(DataSetName="ds")")),
        QStringLiteral("previsao.fr3"));
    r.setDataSet(QStringLiteral("ds"), ds);
    PreviewDialog preview(r.prepare());
    const int pages = preview.prepared().pageCount();
    QVERIFY(pages > 1);
    // The preview opens on the first page, where "previous" has nowhere to go.
    QVERIFY(!preview.btnPrior->isEnabled());
    preview.btnLast->click();
    QCOMPARE(preview.currentPage(), pages - 1);
    QVERIFY(!preview.btnNext->isEnabled());
    preview.btnPrior->click();
    // currentPage counts from 0 and the spin box from 1. After going back once from the last page,
    // both show the page before it.
    QCOMPARE(preview.pageBox->value(), pages - 1);
    preview.pageBox->setValue(1);
    QCOMPARE(preview.currentPage(), 0);
    preview.zoomBox->setCurrentIndex(5); // 200%
    QCOMPARE(preview.zoom(), 2.0);

    // Offered under the template's name; a name that is only the extension is asked again, a
    // name without it gets it.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("previsao"));
    testing::DialogScript script;
    // The script answers the save box with a bare ".pdf", which must be refused with a warning,
    // and then with a name lacking the extension.
    script
        .expect(ui::BoxKind::SaveFile, QStringLiteral("Exportar para PDF"), true, dir.filePath(QStringLiteral(".pdf")))
        .expect(ui::BoxKind::Warning, QStringLiteral("\".pdf\" é só uma extensão: indique o nome do ficheiro."))
        .expect(ui::BoxKind::SaveFile, QStringLiteral("Exportar para PDF"), true, path);
    preview.btnPdf->click();
    QVERIFY(script.allAnswered());
    // The first save box offers the template's name, "previsao.fr3", with ".pdf" in place of its
    // extension.
    QCOMPARE(script.shown().constFirst().detail, QStringLiteral("previsao.pdf"));
    // QDir::Hidden is included so that a stray file named ".pdf" would be caught too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "previsao.pdf" });
    const QString text = testing::pdfText(path + QStringLiteral(".pdf"));
    QVERIFY2(
        text.contains(QStringLiteral("linha 1\n")) && text.contains(QStringLiteral("linha 200")), qPrintable(text));
}

// Each row gives the report's title, the title of the window shown under it, and the name offered
// for its file.
void TestReports::previewsOfferAName_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("window"); // the title of the window it is shown over; none when empty
    QTest::addColumn<QString>("offered");
    QTest::newRow("report's title") << "ficha_medica"
                                    << "Ficha do Paciente"
                                    << "ficha_medica";
    QTest::newRow("window's title") << ""
                                    << "Listagem de Marcações"
                                    << "Listagem de Marcações";
    // A '/' cannot be part of a file name, so it is offered as '-'.
    QTest::newRow("slash in the title") << ""
                                        << "Entradas/Saídas"
                                        << "Entradas-Saídas";
    // With no title and no window, the fixed name "Relatório" is offered.
    QTest::newRow("neither") << ""
                             << ""
                             << "Relatório";
}

// The report preview offers its PDF, and the grid print preview names its printout (which the
// print dialog offers for a file) after the report, else its window; no file is nameless.
void TestReports::previewsOfferAName()
{
    QFETCH(QString, title);
    QFETCH(QString, window);
    QFETCH(QString, offered);
    QWidget over;
    over.setWindowTitle(window);
    // With no window title, the preview gets no parent, so there is no window name to fall back
    // on.
    QWidget* parent = window.isEmpty() ? nullptr : &over;

    // An empty prepared report is enough here, because only the name offered for its PDF is
    // checked.
    PreparedReport prepared;
    prepared.title = title;
    PreviewDialog preview(prepared, parent);
    testing::DialogScript script;
    // The save box is cancelled, so nothing is written, and only its offered name is checked.
    script.expect(ui::BoxKind::SaveFile, QStringLiteral("Exportar para PDF"), false);
    preview.btnPdf->click();
    QVERIFY(script.allAnswered());
    QCOMPARE(script.shown().constFirst().detail, offered + QStringLiteral(".pdf"));

    QTemporaryDir dir;
    QString docName;
    testing::ModalQueue modal;
    // Runs in place of the print preview's modal loop. It records the printout's name, sends the
    // printer to a file named ".pdf" and prints, which must raise the same warning.
    modal.push([&](QDialog& d) {
        auto& qtPreview = static_cast<QPrintPreviewDialog&>(d);
        QPrinter* printer = qtPreview.printer();
        docName = printer->docName();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(dir.filePath(QStringLiteral(".pdf")));
        qtPreview.findChild<QPrintPreviewWidget*>()->print();
        return int(QDialog::Accepted);
    });
    script.expect(ui::BoxKind::Warning, QStringLiteral("\".pdf\" é só uma extensão: indique o nome do ficheiro."));
    // The page is drawn by the callback, here with a single word.
    ui::showPrintPreview(parent, title, ui::PageSetup(), [](QPrinter& p) {
        QPainter painter(&p);
        painter.drawText(100, 100, QStringLiteral("Sala"));
    });
    QVERIFY(modal.empty());
    QVERIFY(script.allAnswered());
    QCOMPARE(docName, offered);
    // The printout to a file named only ".pdf" was refused, so the directory stays empty.
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestReports::richTextFieldKeepsItsText()
{
    auto ds = std::make_shared<TableDataSet>(QStringList { "RTF" });
    // The first row is RTF with cp1252 escapes (\'e1 prints as á, \'ea as ê) and a bold group. The
    // second row is plain text, whose brackets must print as text.
    ds->addRow({ QStringLiteral(
        R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}}\f0\fs20 Dor h\'e1 {\b tr\'eas} semanas\par agravada\par})") });
    ds->addRow({ QStringLiteral("texto simples [sem] expressões") });
    const PreparedReport p = richTextRows(ds);
    // \par splits the first row into two lines. The plain row follows unchanged.
    QCOMPARE(p.pageText(0), QStringLiteral("Dor há três semanas\nagravada\ntexto simples [sem] expressões"));
    const richtext::Paragraph& first = p.pages[0].items[0].rich.paragraphs.value(0);
    // The bold group cuts the first paragraph into three runs: before, inside and after it.
    QCOMPARE(first.runs.size(), 3);
    QVERIFY(!first.runs[0].style.bold && first.runs[1].style.bold && !first.runs[2].style.bold);
    QCOMPARE(first.runs[1].text, QStringLiteral("três"));
}

// Colour, face, size and paragraph alignment of a rich-text field, read from the PDF's page.
void TestReports::richTextPrintsAsWritten()
{
    auto ds = std::make_shared<TableDataSet>(QStringList { "RTF" });
    // The colour table's first entry is red. \fs counts half-points, so \fs56 is 28 points and
    // \fs20 is 10. \qc centres and \qr right-aligns.
    ds->addRow({ QStringLiteral(R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}{\f1 Courier New;}})"
                                R"({\colortbl ;\red255\green0\blue0;}\pard\qc\f1\fs56\cf1 Vermelho\par)"
                                R"(\pard\f0\fs20\cf0 texto simples\par\pard\qr direita\par})") });
    QTemporaryDir dir;
    const QString pdf = exported(richTextRows(ds), dir);

    const QList<testing::PdfWord> words = testing::pdfWords(pdf);
    const QRectF red = testing::pdfWordBox(words, QStringLiteral("Vermelho"));
    const QRectF plain = testing::pdfWordBox(words, QStringLiteral("simples"));
    const QRectF right = testing::pdfWordBox(words, QStringLiteral("direita"));
    QVERIFY2(!red.isEmpty() && !plain.isEmpty() && !right.isEmpty(), qPrintable(testing::pdfText(pdf)));
    // 28 points against 10: the word's box is about the size of its font.
    QVERIFY2(red.height() > 25 && red.height() < 40, qPrintable(QString::number(red.height())));
    QVERIFY2(plain.height() > 8 && plain.height() < 14, qPrintable(QString::number(plain.height())));
    // Centred in the object, the next paragraph at its left edge, the last at its right edge.
    QVERIFY2(std::abs(red.center().x() - pointsFromEdge(300)) < 3, qPrintable(QString::number(red.center().x())));
    const double left = pointsFromEdge(2); // GapX
    QVERIFY2(plain.left() - left < 40 && plain.left() > left, qPrintable(QString::number(plain.left())));
    // The right-aligned paragraph ends at 598, the object's width less the 2-unit gap.
    QVERIFY2(std::abs(right.right() - pointsFromEdge(598)) < 3, qPrintable(QString::number(right.right())));
    QVERIFY(testing::pdfHasFace(pdf, QStringLiteral("Courier New")));

    // The page is drawn as an image to check colours: red inside the red word's box, none in the
    // plain word's box, and dark pixels there.
    const QImage page = testing::pdfPageImage(pdf);
    QVERIFY(!page.isNull());
    QVERIFY(testing::pixelsLike(page, red, Qt::red) > 30);
    QCOMPARE(testing::pixelsLike(page, plain, Qt::red), 0);
    QVERIFY(testing::pixelsLike(page, plain, Qt::black, 90) > 10);
}

// The template's own pictures, in the ways a picture class stores its bytes.
void TestReports::templatePictures_data()
{
    // Each row is the Picture.PropData bytes and the picture's colour. The byte before each class
    // name holds that name's length: 9, 7 and 10.
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QColor>("colour");
    const QColor blue(0, 0, 255), green(0, 160, 0);
    QTest::newRow("PNG picture") << binaryProperty("Data", "\x09TPngImage" + pictureBytes(blue, "PNG")) << blue;
    {
        // A bitmap also carries its own four-byte length before its bytes, inside the usual
        // framing.
        const QByteArray bmp = pictureBytes(green, "BMP");
        QByteArray length(4, '\0');
        qToLittleEndian<quint32>(quint32(bmp.size()), length.data());
        QTest::newRow("bitmap with its length") << binaryProperty("Data", "\x07TBitmap" + length + bmp) << green;
    }
    // The JPEG row has only its class name and bytes, with no name, kind or length in front. JPEG
    // is lossy, so colours are compared with a tolerance.
    QTest::newRow("JPEG without framing") << "\x0aTJPEGImage" + pictureBytes(blue, "JPG") << blue;
}

void TestReports::templatePictures()
{
    QFETCH(QByteArray, data);
    QFETCH(QColor, colour);
    Report r;
    // PropData holds the bytes as upper-case hex.
    r.loadFromXml(templ(band("TfrxReportTitle", "ReportTitle1", 0, 100,
                      templatePicture("Logo", QString::fromLatin1(data.toHex().toUpper()), 10))),
        QStringLiteral("logo.fr3"));
    QTemporaryDir dir;
    const QImage page = testing::pdfPageImage(exported(r.prepare(), dir));
    QVERIFY(!page.isNull());
    // The picture fills its 160 x 80 units (120 x 60 points) below the top margin.
    const double top = (10 * unitsPerMm + 10) * 72.0 / 96.0;
    // A 100 × 40 point box inset 10 points inside the 120 × 60 point picture. At one pixel per
    // point, 90% of its 4000 pixels must be the colour.
    const QRectF inside(pointsFromEdge(10), top + 10, 100, 40);
    QVERIFY2(testing::pixelsLike(page, inside, colour, 40) >= 100 * 40 * 9 / 10,
        qPrintable(QString::number(testing::pixelsLike(page, inside, colour, 40))));
    // Moved 80 points down, the box starts 90 points below the picture's top, past its 60-point
    // height.
    QCOMPARE(testing::pixelsLike(page, inside.translated(0, 80), colour, 40), 0);

    // A picture this layer cannot read is refused, naming the object.
    const QString metafile = QString::fromLatin1(binaryProperty("Data", "\x09TMetafile\x01\x02\x03").toHex());
    try {
        r.loadFromXml(templ(band("TfrxReportTitle", "ReportTitle1", 0, 100, templatePicture("Logo2", metafile, 0))),
            QStringLiteral("logo.fr3"));
        QFAIL("no error");
    } catch (const ReportError& e) {
        QCOMPARE(e.message(),
            QStringLiteral("Relatório \"logo.fr3\": a imagem \"Logo2\" não se lê (só PNG, JPEG, BMP ou GIF)."));
    }
}

// The template's own rich text: its styles printed, its expressions evaluated.
void TestReports::templateRichText()
{
    // A green, 20-point, centred line whose field expression must be evaluated. \'ed is í in
    // cp1252.
    const QByteArray rtf = R"({\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0 Arial;}}{\colortbl ;\red0\green128\blue0;})"
                           R"(\pard\qc\f0\fs40\cf1 Cl\'ednica [ds."NOME"]\par})";
    const QString rich
        = QStringLiteral(R"(<TfrxRichView Name="Cabecalho" Left="0" Top="0" Width="600" Height="40" PropData="%1"/>)")
              .arg(QString::fromLatin1(binaryProperty("RichEdit", rtf).toHex().toUpper()));
    Report r;
    r.loadFromXml(templ(band("TfrxReportTitle", "ReportTitle1", 0, 50, rich)), QStringLiteral("cabecalho.fr3"));
    r.setDataSet(QStringLiteral("ds"), people());
    const PreparedReport p = r.prepare();
    QCOMPARE(p.pageText(0), QStringLiteral("Clínica Ana"));
    QTemporaryDir dir;
    const QString pdf = exported(p, dir);
    const QRectF word = testing::pdfWordBox(testing::pdfWords(pdf), QStringLiteral("Ana"));
    // 20-point text gives a word box taller than 18 points.
    QVERIFY2(word.height() > 18, qPrintable(QString::number(word.height())));
    QVERIFY(testing::pixelsLike(testing::pdfPageImage(pdf), word, QColor(0, 128, 0)) > 20);
}

namespace
{

// The PDF of a grid's printout through ui::GridPrint, on `orientation` paper.
QString printedGrid(const QTableView& view, QPageLayout::Orientation orientation, const QTemporaryDir& dir)
{
    // GridPrint is set up with a title and paper orientation, laid out from the page setup, and
    // redirected to a PDF. The file name is fixed, so the landscape run replaces the portrait one.
    ui::GridPrint print(&view);
    print.title = QStringLiteral("Sala de Espera");
    print.page.orientation = orientation;
    QPrinter printer(QPrinter::HighResolution);
    ui::applyPageSetup(printer, print.page);
    const QString path = dir.filePath(QStringLiteral("grelha.pdf"));
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    print.print(printer);
    return path;
}

// Left and right edges, in points, of the caption row's shading on the line through `at`.
QPair<int, int> captionRowEdges(const QImage& page, const QRectF& at)
{
    // Scans the one pixel row through the word's centre for the caption shading's grey. If none is
    // found, the edges returned are -1 and 0.
    const int y = int(at.center().y());
    int left = -1, right = -1;
    for (int x = 0; x < page.width(); ++x)
        if (testing::pixelsLike(page, QRectF(x, y, 1, 1), QColor(0xE8, 0xE8, 0xE8), 6)) {
            left = left < 0 ? x : left;
            // The last matching pixel is taken, and one is added on return, so the right edge lies
            // just past the shading.
            right = x;
        }
    return { left, right + 1 };
}

} // namespace

// A grid printed as shown: the captions on every page, texts printed as they are (never
// evaluated), each short column as wide as its caption and texts need, the columns together as
// wide as the page's body; on landscape paper, notes too long for it cut to what the short
// columns leave.
void TestReports::gridPrintout()
{
    QStandardItemModel model(80, 3);
    model.setHorizontalHeaderLabels({ "Nº", "Nome", "Notas" });
    // Text shaped like report expressions and quotes. It must print exactly as it is, 80 times.
    const QString literal = QStringLiteral(R"([Page#] [Date] "PASS_SMS" ')");
    for (int i = 0; i < 80; ++i) {
        model.setItem(i, 0, new QStandardItem(QString::number(i + 1)));
        model.setItem(i, 1, new QStandardItem(QStringLiteral("Paciente %1").arg(i + 1)));
        model.setItem(i, 2, new QStandardItem(literal));
    }
    QTableView view;
    view.setModel(&model);
    QTemporaryDir dir;
    // 12.7 mm is 36 points.
    const double margin = 12.7 / 25.4 * 72; // the page's default margins, in points

    QString pdf = printedGrid(view, QPageLayout::Portrait, dir);
    // pdftotext separates pages with a form feed. Empty pieces are dropped, which also removes the
    // one after the last page.
    const QStringList pages = testing::pdfText(pdf).split(QLatin1Char('\f'), Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const QString& page = pages[i];
        QVERIFY2(page.contains(QRegularExpression(QStringLiteral(R"(Nº +Nome +Notas)"))), qPrintable(page));
        QVERIFY(page.contains(QStringLiteral("Página %1 de 2").arg(i + 1)));
        // The title prints only on the first page, while the captions and page numbers repeat on
        // each.
        QCOMPARE(page.contains(QStringLiteral("Sala de Espera")), i == 0);
    }
    // Every row's literal text survives unchanged, with nothing evaluated.
    QCOMPARE(pages.join(QString()).count(literal), 80);
    QVERIFY(pages[1].contains(QStringLiteral("Paciente 80")));
    // Texts narrower than the page: the columns widened to fill its body.
    QImage image = testing::pdfPageImage(pdf);
    // The page image has one pixel per point: A4 portrait is 595 × 842.
    QVERIFY2(std::abs(image.width() - 595) <= 1 && std::abs(image.height() - 842) <= 1, "A4 portrait");
    QList<testing::PdfWord> words = testing::pdfWords(pdf);
    QPair<int, int> edges = captionRowEdges(image, testing::pdfWordBox(words, QStringLiteral("Nº")));
    // The caption row's shading spans the page's body, from the left margin to 595.28 less the
    // right margin. Short texts must be widened to fill it.
    QVERIFY2(std::abs(edges.first - margin) <= 1.5 && std::abs(edges.second - (595.28 - margin)) <= 1.5,
        qPrintable(QStringLiteral("%1 to %2").arg(edges.first).arg(edges.second)));

    // Notes longer than a landscape page: the short columns as wide as their texts need, the notes
    // cut where the page's body ends.
    for (int i = 0; i < 80; ++i)
        model.item(i, 2)->setText(QStringLiteral("Observações ").repeated(20).trimmed());
    // Each note is now twenty words, too long for even a landscape page.
    pdf = printedGrid(view, QPageLayout::Landscape, dir);
    image = testing::pdfPageImage(pdf);
    QVERIFY2(std::abs(image.width() - 842) <= 1 && std::abs(image.height() - 595) <= 1, "A4 landscape");
    words = testing::pdfWords(pdf);
    const QRectF number = testing::pdfWordBox(words, QStringLiteral("Nº"));
    const QRectF name = testing::pdfWordBox(words, QStringLiteral("Nome"));
    const QRectF notes = testing::pdfWordBox(words, QStringLiteral("Notas"));
    // The widest texts of the short columns: the numbers up to 48 and a patient's name on the first page.
    double numberText = number.width(), nameText = 0;
    for (const testing::PdfWord& w : words)
        if (w.text.toInt() >= 10 && w.box.right() < name.left())
            numberText = std::max(numberText, w.box.width());
    for (const testing::PdfWord& w : words)
        if (w.text == QStringLiteral("Paciente")) {
            // The next word on the same line, between "Paciente" and the notes caption, is the
            // patient's number. The name's width runs from one word's left edge to the other's
            // right edge.
            const auto next = std::find_if(words.begin(), words.end(), [&](const testing::PdfWord& n) {
                return std::abs(n.box.top() - w.box.top()) < 1 && n.box.left() > w.box.right()
                    && n.box.right() < notes.left();
            });
            if (next != words.end())
                nameText = std::max(nameText, next->box.right() - w.box.left());
        }
    // A column's width: from its caption to the next one's; beyond its text, only the cell's padding.
    const double numberColumn = name.left() - number.left(), nameColumn = notes.left() - name.left();
    const QString widths
        = QStringLiteral("%1 for %2, %3 for %4").arg(numberColumn).arg(numberText).arg(nameColumn).arg(nameText);
    // Each short column is wider than its widest text by less than 12 points: the cell's padding,
    // and no share of the spare room.
    QVERIFY2(numberText > 0 && numberColumn > numberText && numberColumn < numberText + 12, qPrintable(widths));
    QVERIFY2(nameText > 0 && nameColumn > nameText && nameColumn < nameText + 12, qPrintable(widths));
    edges = captionRowEdges(image, number);
    // On landscape paper the shading still spans the body, now up to 841.89 less the right margin.
    QVERIFY2(std::abs(edges.first - margin) <= 1.5 && std::abs(edges.second - (841.89 - margin)) <= 1.5,
        qPrintable(QStringLiteral("%1 to %2").arg(edges.first).arg(edges.second)));
    // The notes fill the rest of the body and end in "…" within it.
    double notesEnd = 0;
    QString last;
    // Finds the rightmost word on the first patient's line, which is where that row's note ends.
    for (const testing::PdfWord& w : words)
        if (std::abs(w.box.top() - testing::pdfWordBox(words, QStringLiteral("Paciente")).top()) < 1
            && w.box.right() > notesEnd) {
            notesEnd = w.box.right();
            last = w.text;
        }
    // The cut note ends in an ellipsis.
    QVERIFY2(last.endsWith(QChar(0x2026)), qPrintable(last));
    // The note ends inside the body and within 30 points of its right edge, so it fills what the
    // short columns leave.
    QVERIFY2(notesEnd < 841.89 - margin && notesEnd > 841.89 - margin - 30, qPrintable(QString::number(notesEnd)));
}

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
