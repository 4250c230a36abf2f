#pragma once

// Writes one-sheet Excel 97-2003 workbooks (.xls: BIFF8 inside a compound document).
// Everything is held in memory and written by save(); a failed save leaves no partial file.

#include <QMap>
#include <QString>
#include <QVariant>

#include <map>
#include <utility>

namespace excel
{

class Workbook
{
public:
    // The sheet name follows Excel's rules (1-31 characters, none of []:*?/\); save() refuses others.
    explicit Workbook(const QString& sheetName = "Sheet1");

    // QString -> text, numbers -> number, bool -> logical, QDate / QDateTime / QTime -> date cells
    // formatted dd/mm/yyyy, dd/mm/yyyy hh:mm:ss and hh:mm:ss (to the whole second); null or empty
    // text -> empty cell; other types -> their text. Dates before 1900, which Excel cannot hold, are
    // written as text. A later call on the same cell replaces it. Rows and columns start at 0;
    // positions outside the .xls grid (65,536 rows, 256 columns) and texts over 32,767 characters
    // are reported by save(); rows past the last one a sheet holds are not kept.
    void setCell(int row, int col, const QVariant& value);
    // An amount in euros: the number rounded to the cent, shown "1.234,50 €" (with the reader's
    // separators). Null -> empty cell; a value that is not a number goes in as setCell puts it.
    void setCurrency(int row, int col, const QVariant& value);
    // A bold text cell on row 0.
    void setHeader(int col, const QString& text);
    // Width in characters (0-255).
    void setColumnWidth(int col, int chars);

    // Writes the file; on failure returns false, sets *error to a message for the user and leaves any
    // existing file at that path untouched.
    bool save(const QString& path, QString* error = nullptr) const;

    // The refusal of a sheet of `rows` rows, empty when a sheet holds them: a caller that knows how
    // many rows it has before it reads them refuses with the same words save() would.
    static QString rowLimitProblem(qint64 rows);

    static constexpr int MaxRows = 65536;
    static constexpr int MaxColumns = 256;
    static constexpr int MaxTextLength = 32767;

private:
    enum class Kind : unsigned char { Blank, Number, Text, Bool, Error };
    struct Cell {
        Kind kind = Kind::Blank;
        unsigned short xf = 0;
        double number = 0; // Number; Bool and Error keep their byte here
        QString text;
    };

    QString sheetName_;
    std::map<std::pair<int, int>, Cell> cells_; // (row, col), kept in the order BIFF needs
    QMap<int, int> widths_;
    qint64 rowsPastLimit_ = 0; // rows a sheet cannot hold were set: the sheet's row count then
};

} // namespace excel
