#pragma once

// A grid over a live dataset: QueryModel (rows of db::Query as a table model) and DBGrid
// (the table view whose current row is the dataset's current record, both ways).

#include "Styles.h"
#include "db/Query.h"

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QPointer>
#include <QTableView>
#include <functional>

namespace ui
{

// Display text of a cell from its value; `row` lets it read other columns (dataset->valueAt).
using DisplayFn = std::function<QString(const QVariant& value, int row)>;
// Style of one cell, or null for the grid's content style.
using CellStyleFn = std::function<const Style*(int row, int column)>;

// One declared column.
struct GridColumn {
    QString fieldName; // upper case; a field the dataset does not have shows empty
    QString caption;
    int width = 80;
    bool visible = true;
    bool checkBox = false; // shows a check box: checked when the value equals checkedValue
    QVariant checkedValue = 1;
    QVariant uncheckedValue = 0;
    bool editable = false; // edited in the cell (the dataset goes into edit)
    Qt::Alignment alignment = {}; // default: numbers right, the rest left
    DisplayFn display; // optional display text
    bool currency = false; // an amount in euros (setColumnCurrency)
    bool footerSum = false; // the footer shows the sum of the column's values
    std::function<QString(double sum)> footerDisplay; // how the sum is shown (default: as the cells)
    bool groupSum = false; // group rows show the sum of their rows' values, as the footer does
};

// Stored values compared as the user sees them: numbers by value, the rest by text; nulls (and
// no value) alike. A check-box column and a bound control judge their values by it.
bool sameValue(const QVariant& a, const QVariant& b);

// A column's sum as its footer shows it.
QString sumText(const GridColumn& c, double sum);

// A number with its thousands grouped by dots and `decimals` decimals after a comma ("-1.234,50").
QString groupedNumber(double value, int decimals);
// An amount in euros as the grids show it: thousands separated by dots, a decimal comma, two
// decimals, a blank and the euro sign ("-1.234,50 €"); empty for null.
QString currencyText(const QVariant& value);

class GridFooter;
class GroupBox;
class GroupModel;

// The dataset's rows as a table of the declared columns. Resets only on rowsReset; a changed
// row gives dataChanged for that row.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(QObject* parent = nullptr);

    void setDataSource(db::DataSource* ds);
    db::DataSource* dataSource() const { return ds_; }
    db::Query* dataset() const; // null when unbound, disabled or inactive

    int addColumn(const GridColumn& c);
    void clearColumns();
    const QVector<GridColumn>& columns() const { return cols_; }
    GridColumn& column(int i) { return cols_[i]; } // call columnsChanged() after changing it
    void columnsChanged();
    int columnOf(const QString& fieldName) const; // -1 when not declared
    int fieldIndex(int column) const; // dataset column, -1 when the field does not exist

    QVariant value(int row, int column) const; // raw value (null when no field)
    QString displayText(int row, int column) const;
    void setCellStyle(CellStyleFn fn) { cellStyle_ = std::move(fn); }
    void setContentStyle(const Style& s);
    const Style& contentStyle() const { return content_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    // A dataset that reads its rows on demand gets more as the view scrolls to its end.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    bool refused() const { return refused_; } // the last setData was refused

private:
    void reset();
    void resolveFields();
    QPointer<db::DataSource> ds_;
    QList<QMetaObject::Connection> links_;
    QVector<GridColumn> cols_;
    QVector<int> fieldIdx_;
    QVector<db::FieldKind> kinds_;
    int rows_ = 0;
    CellStyleFn cellStyle_;
    Style content_;
    bool refused_ = false;
};

// Read-only table view over a DataSource (cells editable only in columns declared editable).
// Moving in the grid moves the dataset (setRecNo, guarded); the dataset's moves select the row.
class DBGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    void setDataSource(db::DataSource* ds);
    db::DataSource* dataSource() const;
    QueryModel* queryModel() const { return model_; }

    // Columns, in order. Return the column's index.
    int addColumn(const QString& fieldName, const QString& caption, int width = 80, bool visible = true);
    int addCheckColumn(const QString& fieldName, const QString& caption, int width = 50, bool visible = true);
    void setColumnDisplay(int column, DisplayFn fn);
    void setColumnEditable(int column, bool editable);
    void setColumnVisible(int column, bool visible);
    void setColumnCaption(int column, const QString& caption);
    void setColumnAlignment(int column, Qt::Alignment a);
    int columnOf(const QString& fieldName) const { return model_->columnOf(fieldName); }
    int declaredColumnCount() const { return model_->columns().size(); }
    const GridColumn& declaredColumn(int i) const { return model_->columns()[i]; }
    void clearColumns();
    // Amounts in euros (currencyText), right-aligned; the footer sum is shown the same way.
    void setColumnCurrency(int column);

    // The footer: a band under the rows with the sums of the columns that have one.
    void setFooterVisible(bool on);
    bool footerVisible() const { return footerVisible_; }
    void setColumnFooterSum(int column, bool on = true);
    QVariant footerValue(int column) const; // the sum (double); null when the column has none
    QString footerText(int column) const;
    QStringList footerTexts() const; // the visible columns' footer texts, in order

    // Grouping, switched on per grid: the group-by box above the headers, into which the user drags
    // headers (one level per header, in the order dropped) and out of which he drags them back.
    // Group rows show the column's caption, the value and the row count, and expand and collapse
    // (click, + and - keys, Right and Left as in a tree). Off, the grid shows the dataset's rows one for one.
    void setGroupByBox(bool on);
    bool hasGroupByBox() const { return groupBox_ != nullptr; }
    GroupBox* groupByBox() const { return groupBox_; }
    GroupModel* groupModel() const { return groups_; } // null unless switched on
    void groupBy(int column); // adds a level (the dataset is read whole first)
    void ungroup(int column);
    QVector<int> groupColumns() const;
    void setColumnGroupSum(int column, bool on = true);
    // Grid rows as shown against dataset rows: -1 for a group row, or a row in a collapsed group.
    int datasetRow(int gridRow) const;
    int gridRow(int datasetRow) const;
    void setGroupExpanded(int gridRow, bool on);
    void setAllGroupsExpanded(bool on);

    // Typing letters moves to the first row whose text in the focused column starts with them
    // (no case, no accents); a pause of a second and a half starts a new search.
    void setIncrementalSearch(bool on) { incremental_ = on; }
    bool incrementalSearch() const { return incremental_; }
    QString searchText() const { return search_; }

    // A cell's text as the grid shows it (a dataset row and a declared column).
    QString displayText(int row, int column) const { return model_->displayText(row, column); }

    // Styles.
    void applyStyleSheet(const GridStyleSheet& sheet);
    void setContentStyle(const Style& s);
    void setBackgroundStyle(const Style& s);
    void setSelectionStyle(const Style& s, const Style& inactive);
    void setHeaderStyle(const Style& s);
    void setCellStyle(CellStyleFn fn); // per-cell override (row-style events)

    // Moves the dataset to one of its rows (0-based; a grid row through datasetRow), guarded;
    // false when refused.
    bool moveToRow(int row);

Q_SIGNALS:
    void doubleClicked(); // double click on a row
    void keyPressed(int key, Qt::KeyboardModifiers modifiers);

protected:
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void followDataset(bool reveal = false);
    void selectGridRow(int gridRow, int column);
    void groupsChanged(); // spans of the group rows, columns and the current row after a change
    void placeSpans();
    void hookDataset();
    void unhookDataset();
    void commitEditor();
    void refuseBeyondColumns();
    void dropEditor();
    void applyColumns();
    bool searchFor(const QString& text);
    bool groupKey(int key);
    void readOnAtEnd();
    QueryModel* model_;
    bool incremental_ = false;
    QString search_;
    QElapsedTimer lastKey_;
    int syncing_ = 0;
    bool applying_ = false;
    QPointer<db::Query> hooked_;
    int hookId_ = 0;
    int checkHookId_ = 0;
    int committing_ = 0;
    bool footerVisible_ = false;
    int placingBands_ = 0;
    GridFooter* footer_ = nullptr;
    GroupModel* groups_ = nullptr;
    GroupBox* groupBox_ = nullptr;
};

} // namespace ui
