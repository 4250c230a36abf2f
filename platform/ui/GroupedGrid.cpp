/*
 * Groups a query model's rows by one or more columns and shows them as a flat list for a table
 * view. GroupModel builds a tree of groups from the source rows, one level per grouping column,
 * sorts each level, and sums the sum columns. It then flattens the tree into lines: each group row
 * is followed by its sub-groups and rows while it is open. While the model is ungrouped it
 * forwards the source's signals line for line; while grouped, a change or insertion in the source
 * rebuilds everything, and the groups that were open stay open. GroupBox is the strip above the
 * grid. It shows the grouping columns as chips; a header dragged onto it groups by that column,
 * and a chip dragged back onto the header row ungroups that column. Both drags carry a payload
 * naming the grid and the column.
 */
#include "GroupedGrid.h"

#include "DBGrid.h"
#include "DataWidgets.h"
#include "Guard.h"
#include "Styles.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QHeaderView>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <algorithm>

namespace ui
{

namespace
{

const char* const mimeType = "application/x-tavomera-grid-column";

using db::isNull;

// Equal values give equal keys, whatever the number's type.
QString keyOf(const QVariant& v)
{
    // Nulls get a key of their own; number keys begin with 'n' and text keys with 's', so no other
    // key can equal it.
    if (isNull(v))
        return QStringLiteral("\x01");
    if (db::isNumber(v))
        return QLatin1Char('n') + QString::number(v.toDouble(), 'g', 17);
    return QLatin1Char('s') + v.toString();
}

bool isTime(const QVariant& v)
{
    const int t = v.typeId();
    return t == QMetaType::QDateTime || t == QMetaType::QDate || t == QMetaType::QTime;
}

// Groups' order: empty first, numbers by value, dates and times in time, texts without case
// and accents (`af`, `bf`: folded once beforehand), then exactly, so the order is total.
int compareValues(const QVariant& a, const QString& af, const QVariant& b, const QString& bf)
{
    const bool an = isNull(a), bn = isNull(b);
    // Null sorts first: a null a gives -1, a null b gives 1, and two nulls are equal.
    if (an || bn)
        return int(bn) - int(an);
    if (db::isNumber(a) && db::isNumber(b)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (y < x ? 1 : 0);
    }
    // Only two values of the same time type are compared in time; a date against a date-time falls
    // through to text.
    if (a.typeId() == b.typeId() && isTime(a)) {
        const QPartialOrdering o = QVariant::compare(a, b);
        return o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
    }
    const int folded = af.compare(bf);
    return folded ? folded : a.toString().compare(b.toString());
}

QString notGrouped()
{
    return QStringLiteral("A grelha não foi agrupada porque não foi possível ler todos os registos.");
}

} // namespace

// ---------------------------------------------------------------- GroupModel

GroupModel::GroupModel(QueryModel* source, QObject* parent)
    : QAbstractTableModel(parent)
    , source_(source)
{
    // The reset begins here so the views see a single reset; resetting_ tells sourceReset not to
    // begin a second one and makes dataChanged be ignored until then.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        if (!building_ && !resetting_) {
            resetting_ = true;
            beginResetModel();
        }
    });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { sourceReset(); });
    // Ungrouped, a source row is a line, so insertions map one to one; grouped, nothing begins
    // here, because rowsInserted rebuilds with a reset.
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int last) {
        if (!grouped() && !building_)
            beginInsertRows({}, first, last);
    });
    // building_ is set while rebuild reads the rest of the cursor, so the rows that fetch adds are
    // already covered by the rebuild under way.
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] {
        if (building_)
            return;
        if (!grouped()) {
            endInsertRows();
            return;
        }
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& tl, const QModelIndex& br) {
        if (building_ || resetting_)
            return;
        if (!grouped()) {
            Q_EMIT dataChanged(index(tl.row(), tl.column()), index(br.row(), br.column()));
            return;
        }
        // A changed value may move its row to another group or change a sum.
        beginResetModel();
        rebuild();
        endResetModel();
    });
    connect(source, &QAbstractItemModel::headerDataChanged, this, &QAbstractItemModel::headerDataChanged);
}

// Ends the reset begun in modelAboutToBeReset, or runs a whole reset of its own when that signal
// came during a build.
void GroupModel::sourceReset()
{
    if (building_)
        return;
    if (!resetting_)
        beginResetModel();
    // Columns may have gone.
    const int columns = source_->columnCount();
    // Grouping columns past the new column count are dropped: with levels {2, 5} and 4 columns
    // left, {2} remains.
    levels_.erase(
        std::remove_if(levels_.begin(), levels_.end(), [columns](int c) { return c >= columns; }), levels_.end());
    rebuild();
    // Cleared only after the rebuild, so dataChanged emitted while it runs is ignored.
    resetting_ = false;
    endResetModel();
}

// Returns the failure rather than throwing it, so each caller reports it at its own time; null
// when there is nothing left to read or the read succeeded.
std::exception_ptr GroupModel::readRest()
{
    db::Query* q = source_->dataset();
    if (!q || q->allFetched())
        return {};
    try {
        q->fetchAll();
        return {};
    } catch (...) {
        return std::current_exception();
    }
}

bool GroupModel::setLevels(const QVector<int>& columns)
{
    // Ungrouping needs no read. When the read fails, the model is left untouched with its current
    // grouping.
    if (!columns.isEmpty())
        if (const std::exception_ptr failed = readRest()) {
            reportError(failed, notGrouped());
            return false;
        }
    beginResetModel();
    levels_ = columns;
    // Emptying groups_ first makes rebuild skip collecting open paths, so a new grouping starts
    // with every group closed.
    groups_ = {};
    expandedPaths_.clear();
    rebuild();
    endResetModel();
    return true;
}

void GroupModel::rebuild()
{
    building_ = true;
    // Keep the groups the user opened, by their values (also through a close and open).
    if (!groups_.isEmpty()) {
        expandedPaths_.clear();
        for (int g = 0; g < groups_.size(); ++g)
            if (groups_[g].expanded)
                expandedPaths_.insert(pathOf(g));
    }
    // Given back, not kept for the next grouping.
    groups_ = {};
    top_ = {};
    lines_ = {};
    lineOfRow_ = {};
    lineOfGroup_ = {};
    leafOf_ = {};
    sumColumns_ = {};
    // Grouped as a whole, like printing and export. A cursor read again that cannot be read to its
    // end falls back to its rows ungrouped; the box waits until the views have their rows again.
    if (grouped())
        if (const std::exception_ptr failed = readRest()) {
            levels_.clear();
            expandedPaths_.clear();
            // Queued, so the box appears after endResetModel, when the views show the rows again.
            QMetaObject::invokeMethod(
                this, [failed] { reportError(failed, notGrouped()); }, Qt::QueuedConnection);
        }
    if (grouped()) {
        const auto& cols = source_->columns();
        // Sum columns are known before building, because buildLevel sums as it goes.
        for (int c = 0; c < cols.size(); ++c)
            if (cols[c].groupSum)
                sumColumns_ << c;
        const int n = source_->rowCount();
        leafOf_.resize(n);
        QVector<int> rows(n);
        for (int r = 0; r < n; ++r)
            rows[r] = r;
        // Parent -1 marks the top level; top_ receives its groups in sorted order.
        buildLevel(-1, QString(), rows, 0, top_);
        for (int g : std::as_const(top_))
            appendLines(g, false, lines_);
    }
    indexLines();
    building_ = false;
}

void GroupModel::buildLevel(
    int parent, const QString& parentPath, const QVector<int>& rows, int level, QVector<int>& out)
{
    // New groups are appended to groups_ at [first, last); byKey is local, so keys are unique only
    // among siblings.
    const int column = levels_[level];
    QHash<QString, int> byKey;
    const int first = int(groups_.size());
    for (int r : rows) {
        const QVariant v = source_->value(r, column);
        const QString key = keyOf(v);
        auto it = byKey.find(key);
        if (it == byKey.end()) {
            Group g;
            g.parent = parent;
            g.level = level;
            // The group's first source row, used for its display text and its font.
            g.firstRow = r;
            g.value = v;
            it = byKey.insert(key, int(groups_.size()));
            groups_ << g;
        }
        groups_[*it].rows << r;
    }
    const int last = int(groups_.size());
    // Only text values are folded; nulls, numbers and times are compared by compareValues without
    // it.
    QVector<QString> folded(last - first);
    for (int g = first; g < last; ++g) {
        out << g;
        const QVariant& v = groups_[g].value;
        if (!isNull(v) && !db::isNumber(v) && !isTime(v))
            folded[g - first] = text::fold(v.toString());
    }
    // `out` is fresh for each call, so every entry is at least `first`. Only its order changes;
    // the groups keep their indices in groups_.
    std::stable_sort(out.begin(), out.end(), [&](int a, int b) {
        return compareValues(groups_[a].value, folded[a - first], groups_[b].value, folded[b - first]) < 0;
    });
    for (int g = first; g < last; ++g) {
        groups_[g].count = int(groups_[g].rows.size());
        // The paths are needed only to find the groups that were open.
        const QString path = expandedPaths_.isEmpty() ? QString() : parentPath + QChar(0x1f) + keyOf(groups_[g].value);
        groups_[g].expanded = !path.isEmpty() && expandedPaths_.contains(path);
        if (level + 1 < levels_.size()) {
            // An inner group hands its rows to its sub-groups and keeps none, so only leaf groups
            // hold rows (count is taken just before).
            const QVector<int> mine = std::move(groups_[g].rows);
            groups_[g].rows = {};
            QVector<int> children;
            buildLevel(g, path, mine, level + 1, children);
            groups_[g].children = children;
            // An inner group's sums are its sub-groups' sums added together.
            if (!sumColumns_.isEmpty()) {
                QVector<double> sums(sumColumns_.size(), 0.0);
                for (int child : std::as_const(children))
                    for (int k = 0; k < sums.size(); ++k)
                        sums[k] += groups_[child].sums[k];
                groups_[g].sums = sums;
            }
        } else {
            // leafOf_ maps each source row to its innermost group, for reveal and shownLineOf.
            for (int r : std::as_const(groups_[g].rows))
                leafOf_[r] = g;
        }
        // Leaf sums come from the source values; a value that does not convert adds 0.
        if (level + 1 == levels_.size() && !sumColumns_.isEmpty()) {
            QVector<double> sums(sumColumns_.size(), 0.0);
            for (int r : std::as_const(groups_[g].rows))
                for (int k = 0; k < sums.size(); ++k)
                    sums[k] += source_->value(r, sumColumns_[k]).toDouble();
            groups_[g].sums = sums;
        }
    }
}

// Builds the same path as buildLevel, so open groups are found again by their values after a
// rebuild.
QString GroupModel::pathOf(int group) const
{
    const Group& g = groups_[group];
    return (g.parent >= 0 ? pathOf(g.parent) : QString()) + QChar(0x1f) + keyOf(g.value);
}

// Line {group, -1} is a group row, and {group, r} is row r of a leaf group. Sub-groups come before
// rows, and `all` ignores whether groups are open, as export does.
void GroupModel::appendLines(int group, bool all, QVector<Line>& out) const
{
    const Group& g = groups_[group];
    out << Line { group, -1 };
    if (!all && !g.expanded)
        return;
    for (int child : g.children)
        appendLines(child, all, out);
    for (int r : g.rows)
        out << Line { group, r };
}

void GroupModel::indexLines()
{
    if (!grouped())
        return;
    // Rows and groups under a closed group keep -1: they have no line.
    lineOfRow_.fill(-1, source_->rowCount());
    lineOfGroup_.fill(-1, int(groups_.size()));
    for (int i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (l.dataRow >= 0)
            lineOfRow_[l.dataRow] = i;
        else
            lineOfGroup_[l.group] = i;
    }
}

// Every group expanded; ungrouped, each line is a source row with group -1.
QVector<GroupModel::Line> GroupModel::allLines() const
{
    QVector<Line> out;
    if (!grouped()) {
        const int n = source_->rowCount();
        out.reserve(n);
        for (int r = 0; r < n; ++r)
            out << Line { -1, r };
        return out;
    }
    for (int g : top_)
        appendLines(g, true, out);
    return out;
}

// Lines shown under a group: its rows and sub-groups when it is open, plus what each open
// sub-group shows. An open group with two sub-groups, one of them open with 3 rows, shows 5.
int GroupModel::visibleCount(int group) const
{
    const Group& g = groups_[group];
    if (!g.expanded)
        return 0;
    int n = int(g.rows.size()) + int(g.children.size());
    for (int child : g.children)
        n += visibleCount(child);
    return n;
}

void GroupModel::setExpanded(int group, bool on)
{
    if (group < 0 || group >= groups_.size() || groups_[group].expanded == on)
        return;
    const int at = lineOfGroup_.value(group, -1);
    if (at < 0) { // hidden under a collapsed group: shown so when that one opens
        groups_[group].expanded = on;
        return;
    }
    if (on) {
        groups_[group].expanded = true;
        QVector<Line> sub;
        appendLines(group, false, sub);
        // The group's own line is already at `at`.
        sub.removeFirst();
        if (!sub.isEmpty()) {
            beginInsertRows({}, at + 1, at + int(sub.size()));
            lines_.insert(at + 1, sub.size(), Line {});
            std::copy(sub.cbegin(), sub.cend(), lines_.begin() + at + 1);
            indexLines();
            endInsertRows();
        }
    } else {
        // Counted while the group is still open, since visibleCount gives 0 for a closed group.
        const int n = visibleCount(group);
        if (n > 0) {
            beginRemoveRows({}, at + 1, at + n);
            groups_[group].expanded = false;
            lines_.remove(at + 1, n);
            indexLines();
            endRemoveRows();
        } else {
            groups_[group].expanded = false;
        }
    }
    // The marker on the group row.
    Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
}

void GroupModel::setAllExpanded(bool on)
{
    if (!grouped())
        return;
    beginResetModel();
    for (Group& g : groups_)
        g.expanded = on;
    lines_.clear();
    for (int g : std::as_const(top_))
        appendLines(g, false, lines_);
    indexLines();
    endResetModel();
}

void GroupModel::reveal(int dataRow)
{
    // Nothing to do when ungrouped, when the row is out of range, or when it already has a line.
    if (!grouped() || dataRow < 0 || dataRow >= lineOfRow_.size() || lineOfRow_[dataRow] >= 0)
        return;
    QVector<int> chain;
    // The chain runs from the top group down to the leaf, so each group is opened after its parent
    // and already has a line.
    for (int group = leafOf_[dataRow]; group >= 0; group = groups_[group].parent)
        chain.prepend(group);
    for (int g : std::as_const(chain))
        setExpanded(g, true);
}

int GroupModel::dataRow(int line) const
{
    if (!grouped())
        return line >= 0 && line < source_->rowCount() ? line : -1;
    return line >= 0 && line < lines_.size() ? lines_[line].dataRow : -1;
}

int GroupModel::lineOf(int dataRow) const
{
    if (!grouped())
        return dataRow >= 0 && dataRow < source_->rowCount() ? dataRow : -1;
    return lineOfRow_.value(dataRow, -1);
}

// Returns the row's line, or the line of the collapsed group hiding it: for a row under A > B with
// A open and B closed, B's line.
int GroupModel::shownLineOf(int dataRow) const
{
    const int line = lineOf(dataRow);
    if (line >= 0 || !grouped())
        return line;
    // The innermost shown group holding it is the collapsed one.
    for (int group = leafOf_.value(dataRow, -1); group >= 0; group = groups_[group].parent)
        if (lineOfGroup_[group] >= 0)
            return lineOfGroup_[group];
    return -1;
}

bool GroupModel::isGroupRow(int line) const
{
    return grouped() && line >= 0 && line < lines_.size() && lines_[line].dataRow < 0;
}

int GroupModel::groupAt(int line) const
{
    return isGroupRow(line) ? lines_[line].group : -1;
}

int GroupModel::lineOfGroup(int group) const
{
    return lineOfGroup_.value(group, -1);
}

int GroupModel::parentLine(int line) const
{
    if (!grouped() || line < 0 || line >= lines_.size())
        return -1;
    const Line& l = lines_[line];
    // A data row's parent is its leaf group, and a group row's parent is its parent group; a top
    // group gives lineOfGroup(-1), which is -1.
    return lineOfGroup(l.dataRow >= 0 ? l.group : groups_[l.group].parent);
}

QString GroupModel::groupValueText(int group) const
{
    const Group& g = groups_[group];
    return source_->displayText(g.firstRow, levels_[g.level]);
}

QString GroupModel::groupText(int group) const
{
    const Group& g = groups_[group];
    // "Caption: value (count)", the value shown as the group's first row shows it.
    return QStringLiteral("%1: %2 (%3)")
        .arg(source_->columns()[levels_[g.level]].caption, groupValueText(group))
        .arg(g.count);
}

QVariant GroupModel::groupSum(int group, int column) const
{
    // Sums are stored in sumColumns_ order; a column that is not a sum column gives a null value.
    const int k = int(sumColumns_.indexOf(column));
    if (k < 0 || group < 0 || group >= groups_.size())
        return {};
    return groups_[group].sums.value(k);
}

QString GroupModel::groupSumText(int group, int column) const
{
    const QVariant v = groupSum(group, column);
    return v.isNull() ? QString() : sumText(source_->columns()[column], v.toDouble());
}

// The first visible column, or 0 when none is visible.
int GroupModel::captionColumn() const
{
    const auto& cols = source_->columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].visible)
            return c;
    return 0;
}

// The caption cell spans up to the next sum column: with the caption in column 0 and sums in {3},
// the span is 3, and it is 1 when the next column sums.
int GroupModel::captionSpan() const
{
    const int from = captionColumn();
    int to = from + 1;
    while (to < source_->columnCount() && !sumColumns_.contains(to))
        ++to;
    return std::max(1, to - from);
}

QModelIndex GroupModel::sourceIndex(const QModelIndex& index) const
{
    const int row = dataRow(index.row());
    return row >= 0 ? source_->index(row, index.column()) : QModelIndex();
}

int GroupModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return grouped() ? int(lines_.size()) : source_->rowCount();
}

int GroupModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : source_->columnCount();
}

QVariant GroupModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const int group = groupAt(index.row());
    if (group < 0)
        return source_->data(sourceIndex(index), role);
    const int col = index.column();
    const Group& g = groups_[group];
    const bool caption = col == captionColumn();
    switch (role) {
    case Qt::DisplayRole:
        if (caption)
            return QString(g.level * 4, QLatin1Char(' ')) + (g.expanded ? QStringLiteral("▾ ") : QStringLiteral("▸ "))
                + groupText(group);
        return groupSumText(group, col);
    case Qt::TextAlignmentRole:
        return int((caption ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        return QBrush(colours::buttonFace);
    case Qt::ForegroundRole:
        return QBrush(Qt::black);
    case Qt::FontRole: {
        // Bold whatever style its first row has: without a font of its own, the grid's font in bold.
        const QVariant font = source_->data(source_->index(g.firstRow, col), Qt::FontRole);
        QFont f = font.isValid() ? font.value<QFont>() : QFont();
        f.setBold(true);
        return f;
    }
    case ColumnSpanRole:
        // Only the caption cell spans; ColumnSpanRole is read by the grid's drawing.
        return caption ? captionSpan() : 1;
    default:
        return {};
    }
}

QVariant GroupModel::headerData(int section, Qt::Orientation o, int role) const
{
    return source_->headerData(section, o, role);
}

Qt::ItemFlags GroupModel::flags(const QModelIndex& index) const
{
    if (isGroupRow(index.row()))
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return source_->flags(sourceIndex(index));
}

bool GroupModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const QModelIndex s = sourceIndex(index);
    // Group rows have no source index, so setting their data fails.
    return s.isValid() && source_->setData(s, value, role);
}

bool GroupModel::canFetchMore(const QModelIndex& parent) const
{
    // A grouped model has already read every row, so fetching on demand applies only ungrouped.
    return !grouped() && source_->canFetchMore(parent);
}

void GroupModel::fetchMore(const QModelIndex& parent)
{
    if (!grouped())
        source_->fetchMore(parent);
}

// ---------------------------------------------------------------- GroupBox

QString GroupBox::hint()
{
    return QStringLiteral("Arraste para aqui o cabeçalho de uma coluna para agrupar por essa coluna");
}

QMimeData* GroupBox::columnMime(const DBGrid* grid, int column, bool fromBox)
{
    auto* mime = new QMimeData;
    // The payload is "grid address:column", with ":box" added when it was dragged from a chip. The
    // address ties a drop to the grid it came from.
    mime->setData(QString::fromLatin1(mimeType),
        QByteArray::number(quintptr(grid)) + ':' + QByteArray::number(column) + (fromBox ? ":box" : ""));
    return mime;
}

// Gives -1 for another format, another grid, or a column out of range; fromBox tells whether a
// third part is present.
int droppedColumn(const DBGrid* grid, const QMimeData* mime, bool* fromBox)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(mimeType)))
        return -1;
    const QList<QByteArray> parts = mime->data(QString::fromLatin1(mimeType)).split(':');
    if (parts.size() < 2 || parts[0].toULongLong() != quintptr(grid))
        return -1;
    bool ok = false;
    const int column = parts[1].toInt(&ok);
    if (!ok || column < 0 || column >= grid->declaredColumnCount())
        return -1;
    if (fromBox)
        *fromBox = parts.size() > 2;
    return column;
}

GroupBox::GroupBox(DBGrid* grid)
    : QWidget(grid)
    , grid_(grid)
{
    setObjectName(QStringLiteral("groupByBox"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, colours::buttonFace);
    setPalette(p);
    // Headers are dragged from, and captions dropped back onto, the header row.
    grid->horizontalHeader()->viewport()->installEventFilter(this);
    grid->horizontalHeader()->viewport()->setAcceptDrops(true);
    grid->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The header's menu groups or ungroups the column under the cursor.
    connect(grid->horizontalHeader(), &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QHeaderView* h = grid_->horizontalHeader();
        const int column = h->logicalIndexAt(at);
        if (column < 0)
            return;
        QMenu menu;
        const bool grouped = grid_->groupColumns().contains(column);
        QAction* act = menu.addAction(
            grouped ? QStringLiteral("Desagrupar esta coluna") : QStringLiteral("Agrupar por esta coluna"));
        if (menu.exec(h->viewport()->mapToGlobal(at)) == act)
            guarded([&] { grouped ? grid_->ungroup(column) : grid_->groupBy(column); });
    });
}

QSize GroupBox::sizeHint() const
{
    // One line of text plus 16 px.
    return QSize(200, fontMetrics().height() + 16);
}

QString GroupBox::text() const
{
    QStringList captions;
    for (int c : grid_->groupColumns())
        captions << grid_->declaredColumn(c).caption;
    return captions.isEmpty() ? hint() : captions.join(QStringLiteral(" > "));
}

QVector<QRect> GroupBox::chips() const
{
    QVector<QRect> out;
    // Chips run left to right from x = 6, each as wide as its caption plus 16, with 14 px between
    // them for the connector. Captions of 40 and 60 px give chips at x 6 (width 56) and x 76
    // (width 76).
    int x = 6;
    const int h = fontMetrics().height() + 6;
    for (int c : grid_->groupColumns()) {
        const int w = fontMetrics().horizontalAdvance(grid_->declaredColumn(c).caption) + 16;
        out << QRect(x, (height() - h) / 2, w, h);
        x += w + 14;
    }
    return out;
}

int GroupBox::chipAt(const QPoint& p) const
{
    const QVector<QRect> r = chips();
    for (int i = 0; i < r.size(); ++i)
        if (r[i].contains(p))
            return grid_->groupColumns().value(i, -1);
    return -1;
}

void GroupBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QVector<int> columns = grid_->groupColumns();
    if (columns.isEmpty()) {
        p.setPen(QColor(0x70, 0x70, 0x70));
        p.drawText(rect().adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, hint());
        return;
    }
    const QVector<QRect> r = chips();
    for (int i = 0; i < r.size(); ++i) {
        p.setPen(QColor(0x80, 0x80, 0x80));
        p.setBrush(Qt::white);
        p.drawRect(r[i].adjusted(0, 0, -1, -1));
        p.setPen(Qt::black);
        p.drawText(r[i], Qt::AlignCenter, grid_->declaredColumn(columns[i]).caption);
        if (i + 1 < r.size()) {
            const int y = r[i].center().y();
            // The connector sits in the gap between chips, from 3 to 11 px past the chip's right
            // edge.
            p.drawLine(r[i].right() + 3, y, r[i].right() + 11, y);
        }
    }
}

void GroupBox::mousePressEvent(QMouseEvent* e)
{
    pressAt_ = e->position().toPoint();
    // Only a left-button press on a chip arms a drag; the press is marked as the box's own, not
    // the header's.
    pressedColumn_ = e->button() == Qt::LeftButton ? chipAt(pressAt_) : -1;
    pressedInHeader_ = false;
}

void GroupBox::mouseMoveEvent(QMouseEvent* e)
{
    if (pressedColumn_ < 0 || pressedInHeader_ || !(e->buttons() & Qt::LeftButton)
        || (e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance())
        return;
    // Disarmed first, so each press starts at most one drag.
    const int column = pressedColumn_;
    pressedColumn_ = -1;
    auto* drag = new QDrag(this);
    drag->setMimeData(columnMime(grid_, column, true));
    drag->exec(Qt::MoveAction);
}

void GroupBox::contextMenuEvent(QContextMenuEvent* e)
{
    const int column = chipAt(e->pos());
    if (column < 0)
        return;
    QMenu menu;
    QAction* act = menu.addAction(QStringLiteral("Desagrupar"));
    if (menu.exec(e->globalPos()) == act)
        guarded([&] { grid_->ungroup(column); });
}

void GroupBox::dragEnterEvent(QDragEnterEvent* e)
{
    bool fromBox = false;
    // The box takes only header columns from its own grid; a chip dropped back on the box does
    // nothing.
    if (droppedColumn(grid_, e->mimeData(), &fromBox) >= 0 && !fromBox)
        e->acceptProposedAction();
}

void GroupBox::dropEvent(QDropEvent* e)
{
    bool fromBox = false;
    const int column = droppedColumn(grid_, e->mimeData(), &fromBox);
    if (column < 0 || fromBox)
        return;
    e->acceptProposedAction();
    guarded([&] { grid_->groupBy(column); });
}

bool GroupBox::eventFilter(QObject* watched, QEvent* e)
{
    QHeaderView* h = grid_->horizontalHeader();
    if (watched != h->viewport())
        return QWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        const QPoint at = m->position().toPoint();
        const int column = h->logicalIndexAt(at);
        pressedColumn_ = -1;
        // Not on the edge where a column is resized.
        const int grip = h->style()->pixelMetric(QStyle::PM_HeaderGripMargin, nullptr, h) + 2;
        if (m->button() == Qt::LeftButton && column >= 0) {
            const int left = h->sectionViewportPosition(column);
            if (at.x() > left + grip && at.x() < left + h->sectionSize(column) - grip) {
                pressedColumn_ = column;
                pressedInHeader_ = true;
                pressAt_ = at;
            }
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (pressedColumn_ >= 0 && pressedInHeader_ && (m->buttons() & Qt::LeftButton)
            && (m->position().toPoint() - pressAt_).manhattanLength() >= QApplication::startDragDistance()) {
            const int column = pressedColumn_;
            pressedColumn_ = -1;
            auto* drag = new QDrag(h);
            drag->setMimeData(columnMime(grid_, column, false));
            drag->exec(Qt::MoveAction);
            // The move is consumed once the drag ends, so the header does not also act on it.
            return true;
        }
        break;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        bool fromBox = false;
        // The header row takes only chips of its own grid, and ungroups them.
        if (droppedColumn(grid_, d->mimeData(), &fromBox) >= 0 && fromBox) {
            d->acceptProposedAction();
            return true;
        }
        break;
    }
    case QEvent::Drop: {
        auto* d = static_cast<QDropEvent*>(e);
        bool fromBox = false;
        const int column = droppedColumn(grid_, d->mimeData(), &fromBox);
        if (column >= 0 && fromBox) {
            d->acceptProposedAction();
            guarded([&] { grid_->ungroup(column); });
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace ui
