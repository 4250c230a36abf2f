#pragma once

// A grid written to an .xls workbook as the grid shows it: the lists' exports.

#include <QString>

namespace ui
{

class DBGrid;

// The visible columns' captions on the first row, then every row (grouped: each group row with its
// caption and sums before its rows, every group expanded), then the footer's sums. Amounts in euros
// are numbers to the cent in the euro format, a column with display texts of its own gives those
// texts, the others their values. A list longer than a sheet holds is refused before its rows are
// read. False with *error set when the workbook cannot be written.
bool exportGrid(const DBGrid& grid, const QString& sheetName, const QString& path, QString* error);

} // namespace ui
