#pragma once

// Grouping for DBGrid: GroupModel (the grid's rows under group rows, one level per grouped column)
// and GroupBox (the band above the column headers that the user drags headers into).

#include <QAbstractTableModel>
#include <QHash>
#include <QPoint>
#include <QSet>
#include <QVariant>
#include <QVector>
#include <QWidget>
#include <exception>

class QMimeData;

namespace ui
{

class DBGrid;
class QueryModel;

// A cell that reaches over the next n - 1 model columns (group rows' captions); printing reads it.
constexpr int ColumnSpanRole = Qt::UserRole + 40;

// The source rows under group rows. Without levels it passes the rows through one for one (reading
// on demand included); with levels every row is read first, rows keep their order within a group
// and groups follow their values' order (empty values first). Groups never count part of the rows:
// when the rest cannot be read the rows stay ungrouped, and the user is told why.
class GroupModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Line {
        int group; // the group row's group, or the data row's innermost group (-1 without levels)
        int dataRow; // -1 for a group row
    };

    explicit GroupModel(QueryModel* source, QObject* parent = nullptr);
    QueryModel* source() const { return source_; }

    const QVector<int>& levels() const { return levels_; } // grouped columns, outermost first
    // False, having told the user, when the rows not read yet could not be read: nothing changes.
    bool setLevels(const QVector<int>& columns);
    bool grouped() const { return !levels_.isEmpty(); }

    int dataRow(int line) const; // -1 for a group row or out of range
    int lineOf(int dataRow) const; // -1 when its group is collapsed
    // The line showing `dataRow`: itself, or the outermost collapsed group that holds it.
    int shownLineOf(int dataRow) const;
    bool isGroupRow(int line) const;
    int groupAt(int line) const; // the group of a group row, -1 otherwise
    int lineOfGroup(int group) const; // -1 when hidden
    // The group row above a line: a data row's own group, a group's parent; -1 at the top.
    int parentLine(int line) const;

    int groupCount() const { return int(groups_.size()); }
    int groupLevel(int group) const { return groups_[group].level; }
    int groupParent(int group) const { return groups_[group].parent; }
    int groupRowCount(int group) const { return groups_[group].count; }
    QString groupValueText(int group) const;
    QString groupText(int group) const; // "Técnico: Ana Sá (3)"
    QVariant groupSum(int group, int column) const; // null when the column has no group sum
    QString groupSumText(int group, int column) const;
    bool isExpanded(int group) const { return groups_[group].expanded; }
    void setExpanded(int group, bool on);
    void setAllExpanded(bool on);
    void reveal(int dataRow); // expands the groups that hold it
    // Every line with every group expanded, in order (exports).
    QVector<Line> allLines() const;
    int captionColumn() const; // where group rows show their caption
    int captionSpan() const; // columns it reaches over

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

private:
    struct Group {
        int parent = -1;
        int level = 0;
        int firstRow = 0; // a row of the group, for its value's display text
        int count = 0;
        QVariant value;
        bool expanded = false;
        QVector<int> children; // groups of the next level, in their values' order
        QVector<int> rows; // innermost level: data rows in the source's order
        QVector<double> sums; // per column with a group sum
    };
    void sourceReset();
    std::exception_ptr readRest(); // what stopped the source's remaining rows being read, if anything
    void rebuild(); // groups and lines from the source rows
    void buildLevel(int parent, const QString& parentPath, const QVector<int>& rows, int level, QVector<int>& out);
    QString pathOf(int group) const; // the values' keys from the outermost level
    void appendLines(int group, bool all, QVector<Line>& out) const;
    void indexLines();
    int visibleCount(int group) const;
    QModelIndex sourceIndex(const QModelIndex& index) const;

    QueryModel* source_;
    QVector<int> levels_;
    QVector<int> sumColumns_;
    QVector<Group> groups_;
    QVector<int> top_;
    QVector<Line> lines_;
    QVector<int> lineOfRow_;
    QVector<int> lineOfGroup_;
    QVector<int> leafOf_; // data row -> its innermost group
    QSet<QString> expandedPaths_;
    bool building_ = false;
    bool resetting_ = false;
};

// The group-by box: the grouped columns' captions left to right, or a hint while there are none.
// Dropping a column header adds a level; dragging a caption back onto the headers removes it.
class GroupBox : public QWidget
{
    Q_OBJECT
public:
    explicit GroupBox(DBGrid* grid);
    static QString hint();
    // What a dragged header or caption carries; `fromBox` marks a caption leaving the box.
    static QMimeData* columnMime(const DBGrid* grid, int column, bool fromBox);
    QString text() const; // the captions joined by " > ", or the hint
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QVector<QRect> chips() const;
    int chipAt(const QPoint& p) const;
    DBGrid* grid_;
    QPoint pressAt_;
    int pressedColumn_ = -1; // a chip or a header being pressed
    bool pressedInHeader_ = false;
};

// The column a dragged header or caption carries, -1 when it is none of `grid`'s.
int droppedColumn(const DBGrid* grid, const QMimeData* mime, bool* fromBox = nullptr);

} // namespace ui
