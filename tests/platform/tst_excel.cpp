// The .xls writer, checked by reading its files back with libfreexl and python3-xlrd.

#include "ReadBack.h"
#include "excel/XlsWriter.h"

#include <freexl.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <memory>

namespace
{

// One cell as freexl returns it, in a form that compares exactly and prints readably:
// "text:...", "double:<17 digits>", "int:...", "date:yyyy-mm-dd", "datetime:...", "time:...", "null".
QString describe(const FreeXL_CellValue& v)
{
    // Each freexl type gets its own prefix, so a date and a text with the same characters never
    // compare equal. TEXT and SST_TEXT share "text:" because the tests check the value, not
    // whether the string sits inline or in the shared string table.
    switch (v.type) {
    case FREEXL_CELL_NULL:
        return QStringLiteral("null");
    case FREEXL_CELL_INT:
        return QStringLiteral("int:%1").arg(v.value.int_value);
    case FREEXL_CELL_DOUBLE:
        // Seventeen significant digits round-trip any double, so 0.1 prints as
        // 0.10000000000000001. A value that differs only in its last bit therefore shows up as a
        // different string.
        return QStringLiteral("double:") + QString::number(v.value.double_value, 'g', 17);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT:
        return QStringLiteral("text:") + QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATE:
        return QStringLiteral("date:") + QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_DATETIME:
        return QStringLiteral("datetime:") + QString::fromUtf8(v.value.text_value);
    case FREEXL_CELL_TIME:
        return QStringLiteral("time:") + QString::fromUtf8(v.value.text_value);
    }
    // This is reached only for a type outside the cases above. The raw type number is printed so
    // that a failing comparison shows what arrived.
    return QStringLiteral("type %1").arg(v.type);
}

// Builds the expected form of a DOUBLE cell with the same formatting as describe, so expected and
// actual strings match digit for digit.
QString num(double v)
{
    return QStringLiteral("double:") + QString::number(v, 'g', 17);
}
// Builds the expected form of a text cell, with the same prefix describe uses for TEXT and
// SST_TEXT.
QString text(const QString& s)
{
    return QStringLiteral("text:") + s;
}

// Opens one file and reads only worksheet 0. The constructor runs open, select and dimensions in
// that order and stops at the first step that fails; that step's code is what status() returns.
class XlsReader
{
public:
    explicit XlsReader(const QString& path)
    {
        // QFile::encodeName gives the path in the local 8-bit file name encoding that freexl's
        // char path expects, so folder names with accents still open.
        rc_ = freexl_open(QFile::encodeName(path).constData(), &handle_);
        if (rc_ == FREEXL_OK)
            rc_ = freexl_select_active_worksheet(handle_, 0);
        if (rc_ == FREEXL_OK)
            rc_ = freexl_worksheet_dimensions(handle_, &rows_, &cols_);
    }
    ~XlsReader()
    {
        // handle_ stays null when freexl_open failed, so freexl_close is called only on a handle
        // that was actually opened.
        if (handle_)
            freexl_close(handle_);
    }
    // A copy would share the handle, and both destructors would then close it.
    XlsReader(const XlsReader&) = delete;
    XlsReader& operator=(const XlsReader&) = delete;

    int status() const { return rc_; }
    unsigned rows() const { return rows_; }
    unsigned cols() const { return cols_; }
    // Gives 0 when freexl_get_info fails, because value starts at 0 and the return code is not
    // checked.
    unsigned info(unsigned short what) const
    {
        unsigned value = 0;
        freexl_get_info(handle_, what, &value);
        return value;
    }
    QString sheetName() const
    {
        const char* name = nullptr;
        // On failure this returns a fixed marker instead of reading the pointer, so the comparison
        // reports a readable mismatch.
        if (freexl_get_worksheet_name(handle_, 0, &name) != FREEXL_OK)
            return QStringLiteral("<erro>");
        return QString::fromUtf8(name);
    }
    QString cell(unsigned row, unsigned col) const
    {
        FreeXL_CellValue v;
        // freexl takes the column as a 16-bit index. The columns used in these tests stay well
        // inside that range.
        const int rc = freexl_get_cell_value(handle_, row, static_cast<unsigned short>(col), &v);
        if (rc != FREEXL_OK)
            return QStringLiteral("error %1").arg(rc);
        return describe(v);
    }

private:
    // Stays null until freexl_open succeeds; the destructor relies on this.
    const void* handle_ = nullptr;
    // Holds the code of the first constructor step that did not return FREEXL_OK.
    int rc_ = FREEXL_OK;
    // Filled by freexl_worksheet_dimensions. Both counts stay 0 if an earlier step failed.
    unsigned rows_ = 0;
    unsigned short cols_ = 0;
};

} // namespace

class TestExcel : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Every file goes into the temporary folder, which is removed together with the test object.
    QString path(const QString& name) const { return dir_.filePath(name); }
    // the refused saves get a folder of their own, to show they leave nothing behind
    QString refused(const QString& name) const { return dir_.filePath(QStringLiteral("recusas/") + name); }

private slots:
    // Stops the whole run if the temporary folder could not be made, because every later test
    // writes into it.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Each row writes a single value into a single cell and gives the exact reading freexl must
    // return for it.
    void valueReadsBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("accents") << QVariant(QStringLiteral("João Gonçalves")) << text("João Gonçalves");
        QTest::newRow("cedilla and tilde") << QVariant(QStringLiteral("Conceição")) << text("Conceição");
        QTest::newRow("apostrophe") << QVariant(QStringLiteral("D'Almeida")) << text("D'Almeida");
        QTest::newRow("beyond Latin-1") << QVariant(QStringLiteral("Ελλάδα 日本 € Œ"))
                                        << text(QStringLiteral("Ελλάδα 日本 € Œ"));
        QTest::newRow("surrogate pair") << QVariant(QStringLiteral("ok 😀")) << text(QStringLiteral("ok 😀"));
        QTest::newRow("line break") << QVariant(QStringLiteral("Rua A\nLisboa")) << text("Rua A\nLisboa");
        // Whole numbers come back from freexl as doubles, so their expected forms are built with
        // num and not as "int:".
        QTest::newRow("int") << QVariant(42) << num(42);
        QTest::newRow("negative int") << QVariant(-7) << num(-7);
        QTest::newRow("int max") << QVariant(2147483647) << num(2147483647.0);
        // 2^52 is 4503599627370496, which a double still holds exactly. This row therefore checks
        // that a 64-bit integer loses no digits on the way through.
        QTest::newRow("int64") << QVariant(qlonglong(1) << 52) << num(double(qlonglong(1) << 52));
        QTest::newRow("decimal") << QVariant(12.5) << num(12.5);
        QTest::newRow("inexact decimal") << QVariant(0.1) << num(0.1);
        QTest::newRow("negative decimal") << QVariant(-1234.5678) << num(-1234.5678);
        QTest::newRow("zero") << QVariant(0.0) << num(0);
        // freexl reads any BOOLERR cell as an integer: the point is a valid logical / #NUM! cell
        // instead of a NUMBER record holding NaN.
        QTest::newRow("bool") << QVariant(true) << QStringLiteral("int:1");
        QTest::newRow("NaN") << QVariant(std::nan("")) << QStringLiteral("int:1");
        // A date reads back as DATE and not as a double. The cell must therefore carry a date
        // format as well as its day number.
        QTest::newRow("date") << QVariant(QDate(2026, 12, 12)) << QStringLiteral("date:2026-12-12");
        QTest::newRow("leap day") << QVariant(QDate(2024, 2, 29)) << QStringLiteral("date:2024-02-29");
        // Excel counts a 29 February 1900 that never was; dates either side of it must stay right.
        QTest::newRow("1900-01-01") << QVariant(QDate(1900, 1, 1)) << QStringLiteral("date:1900-01-01");
        // In the 1900 system 1900-02-28 is day 59 and the nonexistent 29 February is day 60. That
        // makes 1900-03-01 day 61, one more than a plain count of days would give.
        QTest::newRow("1900-02-28") << QVariant(QDate(1900, 2, 28)) << QStringLiteral("date:1900-02-28");
        QTest::newRow("1900-03-01") << QVariant(QDate(1900, 3, 1)) << QStringLiteral("date:1900-03-01");
        // A date before 1900 has no day number in the 1900 system, so it is written as dd/MM/yyyy
        // text.
        QTest::newRow("before 1900 as text") << QVariant(QDate(1899, 12, 31)) << text("31/12/1899");
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 12, 12), QTime(14, 30, 0)))
                                   << QStringLiteral("datetime:2026-12-12 14:30:00");
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(2026, 1, 1), QTime(0, 0)))
                                  << QStringLiteral("datetime:2026-01-01 00:00:00");
        // The milliseconds must not round the value up into the next day's midnight. freexl shows
        // whole seconds only.
        QTest::newRow("last millisecond of the day") << QVariant(QDateTime(QDate(2026, 12, 12), QTime(23, 59, 59, 999)))
                                                     << QStringLiteral("datetime:2026-12-12 23:59:59");
        // A QTime alone reads back as TIME, a fraction of a day with no date.
        QTest::newRow("time") << QVariant(QTime(8, 5, 9)) << QStringLiteral("time:08:05:09");
        // These four cases write nothing readable, yet valueReadsBack still expects the sheet to
        // measure 3 rows by 4 columns.
        QTest::newRow("null") << QVariant() << QStringLiteral("null");
        QTest::newRow("null text") << QVariant(QString()) << QStringLiteral("null");
        QTest::newRow("empty text") << QVariant(QStringLiteral("")) << QStringLiteral("null");
        QTest::newRow("invalid date") << QVariant(QDate()) << QStringLiteral("null");
    }

    // Puts the value at row 2, column 3 of an otherwise empty book, so the sheet dimensions and an
    // untouched cell can be checked too.
    void valueReadsBack()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);

        excel::Workbook book;
        book.setCell(2, 3, value);
        // The data tag in the file name gives each data row a separate file.
        const QString file = path(QStringLiteral("valor-%1.xls").arg(QTest::currentDataTag()));
        QString error;
        QVERIFY2(book.save(file, &error), qPrintable(error));

        XlsReader xls(file);
        QCOMPARE(xls.status(), FREEXL_OK);
        // The dimensions count from 0 up to the last used cell. A cell at (2,3) therefore gives 3
        // rows and 4 columns.
        QCOMPARE(xls.rows(), 3u);
        QCOMPARE(xls.cols(), 4u);
        QCOMPARE(xls.cell(2, 3), expected);
        // The corner cell was never set and must read null, so setting one cell fills in none of
        // the cells before it.
        QCOMPARE(xls.cell(0, 0), QStringLiteral("null"));
    }

    // Writes a header row and five data rows that include empty values, a wholly empty row and an
    // overwritten cell, then reads every cell back.
    void patientListReadsBack()
    {
        excel::Workbook book(QStringLiteral("Pacientes"));
        const QStringList headers { "Nome", "Nº", "Saldo", "Nascimento", "Última consulta" };
        for (int c = 0; c < headers.size(); ++c) {
            // Headers take row 0, which is why the data rows below are written at r + 1.
            book.setHeader(c, headers[c]);
            book.setColumnWidth(c, 18);
        }
        const QList<QVariantList> rows {
            { "João Gonçalves", 1, 12.5, QDate(1980, 5, 17), QDateTime(QDate(2026, 12, 12), QTime(9, 30)) },
            { "Conceição", 2, QVariant(), QDate(2000, 2, 29), QVariant() },
            { "D'Almeida", 3, -0.75, QVariant(), QDateTime(QDate(2026, 1, 1), QTime(23, 59, 59)) },
            {}, // a row with nothing at all
            { "João Gonçalves", 5, 1e6, QDate(2026, 12, 12), QDateTime(QDate(2026, 12, 12), QTime(18, 0, 1)) },
        };
        // List index r becomes sheet row r + 1. The empty entry at index 3 sets no cell, but row 4
        // still counts toward the 6 rows, because row 5 lies beyond it.
        for (int r = 0; r < rows.size(); ++r)
            for (int c = 0; c < rows[r].size(); ++c)
                book.setCell(r + 1, c, rows[r][c]);
        // Row 2, column 0 held "Conceição"; this later setCell must replace that value rather than
        // add a second cell.
        book.setCell(2, 0, QStringLiteral("Conceição Sá")); // replaces the earlier value

        const QString file = path(QStringLiteral("pacientes.xls"));
        QString error;
        QVERIFY2(book.save(file, &error), qPrintable(error));

        XlsReader xls(file);
        QCOMPARE(xls.status(), FREEXL_OK);
        QCOMPARE(xls.sheetName(), QStringLiteral("Pacientes"));
        // BIFF8, the UTF-16LE code page and the 1900 date system are the format Excel 97 and later
        // read. The 1900 mode is also what the date rows rely on for their day numbers.
        QCOMPARE(xls.info(FREEXL_BIFF_VERSION), unsigned(FREEXL_BIFF_VER_8));
        QCOMPARE(xls.info(FREEXL_BIFF_CODEPAGE), unsigned(FREEXL_BIFF_UTF16LE));
        QCOMPARE(xls.info(FREEXL_BIFF_DATEMODE), unsigned(FREEXL_BIFF_DATEMODE_1900));
        // Six rows (0 to 5) and five columns (0 to 4): the header row plus five data rows.
        QCOMPARE(xls.rows(), 6u);
        QCOMPARE(xls.cols(), 5u);

        const QList<QStringList> expected {
            { text("Nome"), text("Nº"), text("Saldo"), text("Nascimento"), text("Última consulta") },
            { text("João Gonçalves"), num(1), num(12.5), "date:1980-05-17", "datetime:2026-12-12 09:30:00" },
            { text("Conceição Sá"), num(2), "null", "date:2000-02-29", "null" },
            { text("D'Almeida"), num(3), num(-0.75), "null", "datetime:2026-01-01 23:59:59" },
            { "null", "null", "null", "null", "null" },
            { text("João Gonçalves"), num(5), num(1e6), "date:2026-12-12", "datetime:2026-12-12 18:00:01" },
        };
        // Compares every cell, so a value that lands in the wrong column also fails.
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < expected[r].size(); ++c)
                QCOMPARE(xls.cell(r, c), expected[r][c]);
    }

    // Amounts in euros: the euro format, and the value to the cent (a sum of amounts carries the
    // binary fractions of its terms), read back by python3-xlrd.
    void currencyReadsBack_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        // xlrd prints each cell's value followed by its number format in brackets; the euro sign
        // comes after the amount.
        const QString euro = QStringLiteral(" [#,##0.00 \"€\"]");
        // xlrd prints floats in Python's shortest form, so 100.10 appears as 100.1.
        QTest::newRow("cents") << QVariant(100.10) << "100.1" + euro;
        // 3490.5599999999995 must come back as 3490.56, which means the amount is rounded to whole
        // cents before it is stored.
        QTest::newRow("a sum's binary fraction") << QVariant(3490.5599999999995) << "3490.56" + euro;
        QTest::newRow("negative") << QVariant(-646.6600000000001) << "-646.66" + euro;
        // A qlonglong is accepted as an amount too. It is stored as a float, which xlrd prints as
        // 1234.0.
        QTest::newRow("whole") << QVariant(qlonglong(1234)) << "1234.0" + euro;
        // -0.001 rounds to zero cents and must be stored as 0.0, not as -0.0.
        QTest::newRow("no minus zero") << QVariant(-0.001) << "0.0" + euro;
        // A null amount leaves the cell empty, so the expected line starts directly with the "|"
        // separator.
        QTest::newRow("null") << QVariant() << QString();
        // A value that is not a number is written as text, as it stands, without the euro format.
        QTest::newRow("not a number") << QVariant(QStringLiteral("n/d")) << QStringLiteral("n/d");
    }

    void currencyReadsBack()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, expected);

        excel::Workbook book;
        book.setHeader(0, QStringLiteral("Valor"));
        // The amount goes to (1,0) through setCurrency; the plain number at (1,1) shows that the
        // currency format stays on that one cell.
        book.setCurrency(1, 0, value);
        book.setCell(1, 1, 100.10); // a plain number keeps the general format
        const QString file = path(QStringLiteral("moeda-%1.xls").arg(QTest::currentDataTag()));
        QString error;
        QVERIFY2(book.save(file, &error), qPrintable(error));
        const QStringList lines = testing::xlsFormatted(file);
        QCOMPARE(lines.value(1), expected + QStringLiteral("|100.1 [General]"));
    }

    // Strings longer than a record, and thousands of strings whose headers and surrogate pairs fall
    // on every offset around the 8224-byte record boundaries of the shared string table.
    // freexl reassembles a string from two records at most; the writer keeps every string of up to
    // 8220 UTF-16 units within two, so that is the longest checked here. (Longer ones, up to Excel's
    // 32767, are spread over more CONTINUE records, which Excel and other readers accept.)
    void textAcrossContinueRecords()
    {
        // Builds a string of exactly `units` UTF-16 units by repeating a text that has accents and
        // an emoji. If the cut leaves a lone high surrogate at the end, it is swapped for 'x',
        // which keeps the string valid and its length unchanged.
        auto mixed = [](qsizetype units) {
            QString s;
            while (s.size() < units)
                s += QStringLiteral("Conceição 😀 ");
            s.truncate(units);
            if (s.back().isHighSurrogate())
                s.back() = QLatin1Char('x');
            return s;
        };
        // These are the longest strings freexl can reassemble: one mixed and one made of a single
        // repeated accented character, so it is all two-byte units. A 5000-unit mixed string is
        // added as well.
        QStringList texts { QStringLiteral("D'Almeida"), mixed(8220), QString(8220, QChar(0x00E7)), mixed(5000) };
        for (int i = 0; i < 3000; ++i) {
            // Each string holds 0 to 36 copies of "João 😀" plus its index. The varying lengths
            // move where each string starts relative to the record boundaries.
            texts << QStringLiteral("João 😀").repeated(i % 37) + QString::number(i);
            if (i % 500 == 0)
                texts << mixed(4000 + i);
        }

        excel::Workbook book;
        // Every string goes in column 0, one per row, so the row count equals the number of
        // strings.
        for (int i = 0; i < texts.size(); ++i)
            book.setCell(i, 0, texts[i]);
        const QString file = path(QStringLiteral("textos.xls"));
        QString error;
        QVERIFY2(book.save(file, &error), qPrintable(error));

        XlsReader xls(file);
        QCOMPARE(xls.status(), FREEXL_OK);
        QCOMPARE(xls.rows(), unsigned(texts.size()));
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(xls.cell(i, 0), text(texts[i]));
    }

    // Every row an .xls sheet can hold, with six columns: over 7 MB, so the compound document needs
    // more FAT sectors than its header can list and must chain DIFAT sectors.
    void fullSheetReadsBack()
    {
        // Uses the writer's own row limit, so the test follows whatever limit it enforces. Row 0
        // holds headers and rows 1 to MaxRows - 1 hold data.
        const int rows = excel::Workbook::MaxRows;
        const QDate firstDay(2020, 1, 1);
        auto name = [](int r) { return QStringLiteral("Paciente %1 João Conceição").arg(r); };
        // Dates repeat every 3000 days. QTime::addSecs wraps around midnight, so the time of day
        // is r modulo 86400 seconds.
        auto when = [&](int r) { return QDateTime(firstDay.addDays(r % 3000), QTime(0, 0).addSecs(r)); };

        excel::Workbook book(QStringLiteral("Vendas"));
        const QStringList headers { "Nome", "Nº", "Valor", "Data", "Data e hora", "Local" };
        for (int c = 0; c < headers.size(); ++c)
            book.setHeader(c, headers[c]);
        for (int r = 1; r < rows; ++r) {
            book.setCell(r, 0, name(r));
            // The int r goes through the integer path and r + 0.25 through the double path; both
            // read back as doubles.
            book.setCell(r, 1, r);
            book.setCell(r, 2, r + 0.25);
            book.setCell(r, 3, firstDay.addDays(r % 3000));
            book.setCell(r, 4, when(r));
            book.setCell(r, 5, r % 2 ? QStringLiteral("Lisboa") : QStringLiteral("Évora"));
        }
        const QString file = path(QStringLiteral("cheio.xls"));
        QString error;
        QVERIFY2(book.save(file, &error), qPrintable(error));
        // The header lists 109 FAT sectors, and each 512-byte FAT sector maps 128 sectors of 512
        // bytes. That covers 109 * 128 * 512 = 7,143,424 bytes, so a larger file needs FAT sectors
        // beyond the header's list.
        QVERIFY2(QFileInfo(file).size() > 109 * 128 * 512, "the file should need DIFAT sectors");

        XlsReader xls(file);
        QCOMPARE(xls.status(), FREEXL_OK);
        // The row count includes the header row, so it equals MaxRows.
        QCOMPARE(xls.rows(), unsigned(rows));
        QCOMPARE(xls.cols(), 6u);
        for (int c = 0; c < headers.size(); ++c)
            QCOMPARE(xls.cell(0, c), text(headers[c]));
        for (int r = 1; r < rows; ++r) {
            const QStringList expected {
                text(name(r)),
                num(r),
                num(r + 0.25),
                "date:" + firstDay.addDays(r % 3000).toString(Qt::ISODate),
                "datetime:" + when(r).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                text(r % 2 ? QStringLiteral("Lisboa") : QStringLiteral("Évora")),
            };
            for (int c = 0; c < expected.size(); ++c) {
                // QCOMPARE runs only on a mismatch, which keeps the per-cell overhead low across
                // every row. Its return on failure stops the test at the first wrong cell.
                if (xls.cell(r, c) != expected[c])
                    QCOMPARE(xls.cell(r, c), expected[c]); // reports the first difference only
            }
        }
    }

    // Each row names a way to make save fail and the exact error text save must give for it.
    void invalidWorkbookIsRefused_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");

        // The reported count is the highest row index plus one: rows 0 to 69999 give 70000, and a
        // cell at index 65536 gives 65537.
        QTest::newRow("70000 rows") << "70000 rows"
                                    << "O livro tem 70000 linhas, mas um ficheiro .xls admite no máximo 65536 linhas.";
        QTest::newRow("row 65537") << "row 65537"
                                   << "O livro tem 65537 linhas, mas um ficheiro .xls admite no máximo 65536 linhas.";
        QTest::newRow("column 257") << "column 257"
                                    << "O livro tem 257 colunas, mas um ficheiro .xls admite no máximo 256 colunas.";
        // Row -1 and column 0 are reported counted from 1, as "linha 0, coluna 1".
        QTest::newRow("negative row") << "negative row"
                                      << "Posição de célula inválida (linha 0, coluna 1).";
        // setColumnWidth(299) counts from 0, so the message reports it as column 300.
        QTest::newRow("width of column 300") << "width of column 300"
                                             << "A coluna 300 está fora dos limites de um ficheiro .xls (1 a 256).";
        // MaxTextLength + 1 characters at row 1, column 0 are reported as row 2, column 1. The
        // message's 32768 and 32767 tie MaxTextLength to 32767.
        QTest::newRow("text too long")
            << "text too long"
            << "O texto da linha 2, coluna 1 tem 32768 caracteres, mas uma célula .xls admite no máximo 32767.";
        QTest::newRow("sheet name") << "sheet name"
                                    << "O nome da folha \"Vendas/2026\" não pode conter os caracteres [ ] : * ? / \\.";
        // Both path cases sit under the refused folder, and the expected messages use native
        // separators.
        QTest::newRow("missing folder")
            << "missing folder"
            << QStringLiteral("A pasta \"%1\" não existe.").arg(QDir::toNativeSeparators(refused("nao-existe")));
        QTest::newRow("path is a folder") << "path is a folder"
                                          << QStringLiteral("\"%1\" é uma pasta, não um ficheiro.")
                                                 .arg(QDir::toNativeSeparators(refused("uma-pasta")));
    }

    // A refused save says why and leaves whatever was at the path as it was.
    void invalidWorkbookIsRefused()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);

        // An empty name makes refused() return the recusas folder itself, which mkpath then
        // creates.
        QVERIFY(QDir().mkpath(refused(QString())));
        QString file = refused(QStringLiteral("recusado.xls"));
        // A valid file is saved first and its bytes kept. The test can then show that a refused
        // save leaves an existing file unchanged.
        excel::Workbook previous;
        previous.setCell(0, 0, QStringLiteral("versão anterior"));
        QVERIFY(previous.save(file));
        const QByteArray before = [&] {
            QFile f(file);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        // Only the "sheet name" case uses a name with '/', one of the characters a sheet name may
        // not contain.
        excel::Workbook book(fault == "sheet name" ? QStringLiteral("Vendas/2026") : QStringLiteral("Folha1"));
        book.setCell(0, 0, QStringLiteral("Nome"));
        // Each branch adds exactly one problem to an otherwise valid one-cell book, so that
        // problem alone must make save fail.
        if (fault == "70000 rows") {
            for (int r = 0; r < 70000; ++r)
                book.setCell(r, 0, r);
        } else if (fault == "row 65537") {
            book.setCell(65536, 0, 1);
        } else if (fault == "column 257") {
            book.setCell(1, 256, 1);
        } else if (fault == "negative row") {
            book.setCell(-1, 0, 1);
        } else if (fault == "width of column 300") {
            book.setColumnWidth(299, 10);
        } else if (fault == "text too long") {
            book.setCell(1, 0, QString(excel::Workbook::MaxTextLength + 1, QLatin1Char('a')));
        } else if (fault == "missing folder") {
            // The two path cases change only the destination. The book itself is valid.
            file = refused(QStringLiteral("nao-existe/livro.xls"));
        } else if (fault == "path is a folder") {
            file = refused(QStringLiteral("uma-pasta"));
            QVERIFY(QDir().mkpath(file));
        }

        QString error;
        // save must both return false and fill in the error text.
        QVERIFY(!book.save(file, &error));
        QCOMPARE(error, message);
        // A failing save must not create the missing folder on its way.
        QVERIFY(!QFileInfo::exists(refused(QStringLiteral("nao-existe"))));

        // In the book cases the target is recusado.xls itself, so an unchanged file shows that
        // save checks the book before writing anything.
        QFile f(refused(QStringLiteral("recusado.xls")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        // No other file, hidden ones included, may remain in the folder, so a refused save leaves
        // no partial or temporary file. The uma-pasta folder is not a file and is not listed.
        QCOMPARE(QDir(refused(QString())).entryList(QDir::Files | QDir::Hidden), QStringList { "recusado.xls" });
    }
};

QTEST_MAIN(TestExcel)
#include "tst_excel.moc"
