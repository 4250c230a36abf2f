/*
 * Writes a grid to an .xls workbook in the order and form the grid shows it. The exported columns,
 * the footer and the number of sheet rows are settled first, so a list too long for a sheet is
 * refused before its rows are fetched. After that the rest of the cursor is read, the headers and
 * widths are written, and then the lines. Grouped lines come from the group model with every group
 * expanded, and the footer's sums go last. The workbook's own save reports any write failure
 * through `error`.
 */
#include "GridExport.h"

#include "DBGrid.h"
#include "GroupedGrid.h"
#include "excel/XlsWriter.h"

namespace ui
{

bool exportGrid(const DBGrid& grid, const QString& sheetName, const QString& path, QString* error)
{
    // Columns hidden in the grid or declared invisible are left out; below, k indexes this list
    // and shown[k] is the grid column.
    QVector<int> shown; // grid columns in export order
    for (int c = 0; c < grid.declaredColumnCount(); ++c)
        if (!grid.isColumnHidden(c) && grid.declaredColumn(c).visible)
            shown << c;
    // A footer row is written only when the grid shows its footer and at least one exported column
    // sums there.
    bool footer = false;
    for (int c : shown)
        footer = footer || (grid.footerVisible() && grid.declaredColumn(c).footerSum);

    // How many rows the sheet needs, known before the rows are read: grouping has read them all, a
    // list read on demand has them counted by the database.
    const QueryModel* model = grid.queryModel();
    const GroupModel* groups = grid.groupModel();
    const QVector<GroupModel::Line> groupLines
        = groups && groups->grouped() ? groups->allLines() : QVector<GroupModel::Line>();
    const bool grouped = !groupLines.isEmpty();
    db::Query* q = model->dataset();
    // A cursor not yet read to its end is counted by the database, so the limit check below needs
    // no rows fetched.
    const qint64 lines = grouped ? groupLines.size()
        : q && !q->allFetched()  ? q->statementRowCount()
                                 : model->rowCount();
    // One header row, each line, and the footer row if any: 1000 lines with a footer need 1002
    // sheet rows.
    if (const QString problem = excel::Workbook::rowLimitProblem(1 + lines + (footer ? 1 : 0)); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return false;
    }
    // Reached only once the limit check passed, so an over-long list is never read.
    if (q)
        q->fetchAll();

    excel::Workbook book(sheetName);
    auto put = [&](int row, int k, const QVariant& value) {
        if (grid.declaredColumn(shown[k]).currency)
            book.setCurrency(row, k, value);
        else
            book.setCell(row, k, value);
    };
    for (int k = 0; k < shown.size(); ++k) {
        const GridColumn& c = grid.declaredColumn(shown[k]);
        book.setHeader(k, c.caption);
        // Pixels divided by 7, kept between 8 and 60: 140 px gives 20, 700 px gives 60.
        book.setColumnWidth(k, qBound(8, c.width / 7, 60));
    }
    auto putRow = [&](int row, int dataRow) {
        for (int k = 0; k < shown.size(); ++k) {
            const GridColumn& c = grid.declaredColumn(shown[k]);
            // Amounts as numbers, not as their display texts.
            put(row, k,
                c.display && !c.currency ? QVariant(model->displayText(dataRow, shown[k]))
                                         : model->value(dataRow, shown[k]));
        }
    };
    // Row 0 holds the headers; after the lines, `row` is the footer's row.
    int row = 1;
    if (grouped) {
        // A group row holds its caption and its sums.
        for (const GroupModel::Line& l : groupLines) {
            // A group line has no data row: its caption goes in the first exported column, and its
            // sum, where the column has one, in each other column.
            if (l.dataRow >= 0)
                putRow(row, l.dataRow);
            else
                for (int k = 0; k < shown.size(); ++k)
                    put(row, k, k == 0 ? QVariant(groups->groupText(l.group)) : groups->groupSum(l.group, shown[k]));
            ++row;
        }
    } else {
        for (int r = 0; r < model->rowCount(); ++r)
            putRow(row++, r);
    }
    if (footer)
        for (int k = 0; k < shown.size(); ++k)
            if (const QVariant sum = grid.footerValue(shown[k]); !sum.isNull())
                put(row, k, sum);
    return book.save(path, error);
}

} // namespace ui
