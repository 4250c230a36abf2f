/*
 * A data-aware table: QueryModel shows a db::DataSource's active dataset through declared
 * GridColumns, and DBGrid keeps its current line and the dataset's current record in step both
 * ways. The model resets or repaints rows on the source's signals and reads cells by field indexes
 * resolved at each reset. Edits are written through the dataset inside guarded, and refused()
 * reports a refusal. DBGrid can place a GroupModel over the model, with a group-by box above the
 * header and a footer of column sums below, both held in the viewport margins. The syncing_
 * counter stops the two follow directions from feeding each other.
 */
#include "DBGrid.h"

#include <QScopeGuard>

#include "DataWidgets.h"
#include "Dialogs.h"
#include "GroupedGrid.h"
#include "Guard.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QWheelEvent>

namespace ui
{

namespace
{

using db::isNull;

// Returns the colour as #rrggbb text for style sheets.
QString css(const QColor& c)
{
    return c.name(QColor::HexRgb);
}

} // namespace

// A null value equals only another null. Two values are compared as numbers when both convert to
// double and at least one of them is not a string: int 1 equals "1.0". Two strings are compared as
// text, so "1" and "1.0" differ.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = isNull(a), bn = isNull(b);
    if (an || bn)
        return an == bn;
    bool okA = false, okB = false;
    const double x = a.toDouble(&okA), y = b.toDouble(&okB);
    const bool numA = a.typeId() != QMetaType::QString, numB = b.typeId() != QMetaType::QString;
    if (okA && okB && (numA || numB))
        return x == y;
    return a.toString() == b.toString();
}

QString groupedNumber(double value, int decimals)
{
    // The absolute value is formatted first; point is the index of the '.', or the whole length
    // with no decimals. Dots are inserted every three digits from the right, and ',' marks the
    // decimals. For 1234567.891 with 2 decimals: s = "1234567.89", point = 7, whole becomes
    // "1.234.567", and the result is "1.234.567,89". Negative decimals count as 0.
    const QString s = QString::number(std::abs(value), 'f', std::max(0, decimals));
    const qsizetype point = decimals > 0 ? s.size() - decimals - 1 : s.size();
    QString whole = s.left(point);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char('.'));
    // No "-0,00" for a value that rounds to zero.
    const bool negative = value < 0 && s.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (negative ? QStringLiteral("-") : QString()) + whole
        + (decimals > 0 ? QLatin1Char(',') + s.mid(point + 1) : QString());
}

QString sumText(const GridColumn& c, double sum)
{
    // A column's own footer formatter wins; otherwise the sum is shown as a floating-point value.
    return c.footerDisplay ? c.footerDisplay(sum) : text::display(sum, db::FieldKind::Float);
}

QString currencyText(const QVariant& value)
{
    if (isNull(value))
        return {};
    // A null value gives empty text, so empty cells stay blank; -1234.5 gives "-1.234,50 €".
    return groupedNumber(value.toDouble(), 2) + QStringLiteral(" €");
}

// The band under the rows that shows the column sums, aligned with the columns.
class GridFooter : public QWidget
{
public:
    explicit GridFooter(DBGrid* grid)
        : QWidget(grid)
        , grid_(grid)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, colours::buttonFace);
        p.setColor(QPalette::WindowText, Qt::black);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setPen(QColor(0xA0, 0xA0, 0xA0));
        p.drawLine(0, 0, width(), 0);
        QHeaderView* h = grid_->horizontalHeader();
        // Sums are placed with the header's section positions, so they scroll and resize with the
        // columns; hidden columns and empty texts are skipped.
        for (int c = 0; c < grid_->declaredColumnCount(); ++c) {
            if (grid_->isColumnHidden(c))
                continue;
            const QString t = grid_->footerText(c);
            if (t.isEmpty())
                continue;
            // The text area starts one pixel down, below the separator line drawn at y = 0.
            const QRect cell(h->sectionViewportPosition(c), 1, h->sectionSize(c), height() - 1);
            p.setPen(Qt::black);
            p.drawText(cell.adjusted(3, 0, -3, 0), Qt::AlignRight | Qt::AlignVCenter, t);
        }
    }

private:
    DBGrid* grid_;
};

// ---------------------------------------------------------------- QueryModel

QueryModel::QueryModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void QueryModel::setDataSource(db::DataSource* ds)
{
    // Each call drops the previous source's connections, so a source that was replaced no longer
    // reaches this model.
    for (auto& l : links_)
        disconnect(l);
    links_.clear();
    ds_ = ds;
    if (ds) {
        links_ << connect(ds, &db::DataSource::rowsReset, this, [this] { reset(); });
        links_ << connect(ds, &db::DataSource::datasetChanged, this, [this] { reset(); });
        links_ << connect(ds, &db::DataSource::enabledChanged, this, [this] { reset(); });
        links_ << connect(ds, &QObject::destroyed, this, [this] { reset(); });
        links_ << connect(ds, &db::DataSource::rowsFetched, this, [this](int first, int count) {
            db::Query* q = dataset();
            // New rows are inserted only when the counts agree: the dataset must hold exactly
            // count more rows than the model, starting at or before its end. Anything else resets
            // the model. For example, with rows_ = 100, first = 100, count = 50 and a rowCount of
            // 150, rows 100..149 are inserted.
            if (!q || q->rowCount() != rows_ + count || first < 0 || first > rows_) {
                reset();
                return;
            }
            beginInsertRows({}, first, first + count - 1);
            rows_ = q->rowCount();
            endInsertRows();
        });
        links_ << connect(ds, &db::DataSource::rowChanged, this, [this](int row) {
            db::Query* q = dataset();
            // A changed row count means a row was added or deleted, which needs a reset; otherwise
            // only that row is repainted across all columns.
            if (!q || q->rowCount() != rows_) {
                reset();
                return;
            }
            if (row >= 0 && row < rows_ && !cols_.isEmpty())
                Q_EMIT dataChanged(index(row, 0), index(row, int(cols_.size()) - 1));
        });
        // A cancelled edit shows the stored row again without a rowChanged.
        links_ << connect(ds, &db::DataSource::stateChanged, this, [this] {
            db::Query* q = dataset();
            if (!q || q->rowCount() != rows_) {
                reset();
                return;
            }
            // Only the current row can have been cancelled, so only it is repainted.
            const int row = q->currentRow();
            if (row >= 0 && row < rows_ && !cols_.isEmpty())
                Q_EMIT dataChanged(index(row, 0), index(row, int(cols_.size()) - 1));
        });
    }
    reset();
}

db::Query* QueryModel::dataset() const
{
    // A disabled source, a missing dataset and an inactive dataset all read as no dataset, so
    // every reader sees zero rows.
    if (!ds_ || !ds_->enabled)
        return nullptr;
    db::Query* q = ds_->dataset();
    return q && q->active() ? q : nullptr;
}

bool QueryModel::canFetchMore(const QModelIndex& parent) const
{
    db::Query* q = dataset();
    return !parent.isValid() && q && !q->allFetched();
}

void QueryModel::fetchMore(const QModelIndex& parent)
{
    if (db::Query* q = dataset(); q && !parent.isValid())
        ui::guarded([q] { q->fetchMore(); });
}

void QueryModel::reset()
{
    // The row count and field indexes change only between the begin and end of the reset, so views
    // never see them half-updated.
    beginResetModel();
    db::Query* q = dataset();
    rows_ = q ? q->rowCount() : 0;
    resolveFields();
    endResetModel();
}

void QueryModel::resolveFields()
{
    db::Query* q = dataset();
    // Fields are looked up by name once per reset. A name the dataset lacks gets index -1 and kind
    // Other, which makes the column read empty and stay uneditable.
    fieldIdx_.resize(cols_.size());
    kinds_.resize(cols_.size());
    for (int i = 0; i < cols_.size(); ++i) {
        db::Field* f = q ? q->findField(cols_[i].fieldName) : nullptr;
        fieldIdx_[i] = f ? f->index() : -1;
        kinds_[i] = f ? f->kind() : db::FieldKind::Other;
    }
}

int QueryModel::addColumn(const GridColumn& c)
{
    GridColumn col = c;
    // Names are trimmed and upper-cased here, in columnsChanged and in columnOf, so columnOf
    // matches regardless of case and surrounding spaces.
    col.fieldName = col.fieldName.trimmed().toUpper();
    beginResetModel();
    cols_ << col;
    resolveFields();
    endResetModel();
    return int(cols_.size()) - 1;
}

void QueryModel::clearColumns()
{
    beginResetModel();
    cols_.clear();
    resolveFields();
    endResetModel();
}

void QueryModel::columnsChanged()
{
    // Callers that change columns through column(i) call this, so names are normalised again and
    // fields resolved anew.
    for (auto& c : cols_)
        c.fieldName = c.fieldName.trimmed().toUpper();
    beginResetModel();
    resolveFields();
    endResetModel();
}

int QueryModel::columnOf(const QString& fieldName) const
{
    const QString n = fieldName.trimmed().toUpper();
    for (int i = 0; i < cols_.size(); ++i)
        if (cols_[i].fieldName == n)
            return i;
    return -1;
}

int QueryModel::fieldIndex(int column) const
{
    return column >= 0 && column < fieldIdx_.size() ? fieldIdx_[column] : -1;
}

QVariant QueryModel::value(int row, int column) const
{
    db::Query* q = dataset();
    const int f = fieldIndex(column);
    // The bound is the dataset's own row count, not rows_, so a row fetched before the model hears
    // of it still reads.
    if (!q || f < 0 || row < 0 || row >= q->rowCount())
        return {};
    return q->valueAt(row, f);
}

QString QueryModel::displayText(int row, int column) const
{
    if (column < 0 || column >= cols_.size())
        return {};
    const GridColumn& c = cols_[column];
    const QVariant v = value(row, column);
    // A display function decides the text for any column; a check-box column without one gives "1"
    // or "0", which search and the edit role see.
    if (c.display)
        return c.display(v, row);
    if (c.checkBox)
        return sameValue(v, c.checkedValue) ? QStringLiteral("1") : QStringLiteral("0");
    return text::display(v, kinds_.value(column, db::FieldKind::Other));
}

void QueryModel::setContentStyle(const Style& s)
{
    content_ = s;
    if (rows_ > 0 && !cols_.isEmpty())
        Q_EMIT dataChanged(index(0, 0), index(rows_ - 1, int(cols_.size()) - 1));
}

int QueryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int QueryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(cols_.size());
}

QVariant QueryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= cols_.size())
        return {};
    const int row = index.row(), col = index.column();
    const GridColumn& c = cols_[col];
    switch (role) {
    case Qt::DisplayRole:
        // A check-box column shows only its box unless a display function supplies text.
        if (c.checkBox && !c.display)
            return {};
        return displayText(row, col);
    case Qt::EditRole:
        return displayText(row, col);
    case Qt::CheckStateRole:
        if (!c.checkBox)
            return {};
        return sameValue(value(row, col), c.checkedValue) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole: {
        if (c.alignment)
            return int(c.alignment | Qt::AlignVCenter);
        const db::FieldKind k = kinds_.value(col);
        // Number fields align right, except when a display function supplies the text; a column's
        // own alignment always wins.
        const bool number = (k == db::FieldKind::Integer || k == db::FieldKind::Float) && !c.display;
        return int((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::FontRole: {
        // A per-cell style replaces the content style as a whole, so its unset parts fall back to
        // the view's defaults, not to content_.
        const Style* s = cellStyle_ ? cellStyle_(row, col) : nullptr;
        if (!s)
            s = &content_;
        if (role == Qt::BackgroundRole && s->background)
            return QBrush(*s->background);
        if (role == Qt::ForegroundRole && s->text)
            return QBrush(*s->text);
        if (role == Qt::FontRole && s->font)
            return *s->font;
        return {};
    }
    default:
        return {};
    }
}

QVariant QueryModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < cols_.size())
        return cols_[section].caption;
    return {};
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn& c = cols_[index.column()];
    // A cell can be changed only when its column is declared editable and its field exists;
    // check-box columns become user-checkable instead of typed.
    if (c.editable && fieldIndex(index.column()) >= 0)
        f |= c.checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return f;
}

bool QueryModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Each call clears refused_, so refused() describes only the latest write; the early returns
    // leave it false.
    refused_ = false;
    if (!index.isValid() || index.column() >= cols_.size())
        return false;
    const GridColumn& c = cols_[index.column()];
    db::Query* q = dataset();
    if (!q || !c.editable || fieldIndex(index.column()) < 0)
        return false;
    if (role != (c.checkBox ? Qt::CheckStateRole : Qt::EditRole))
        return false;
    // Any db::Abort inside marks the write refused: a read-only field, text that does not parse
    // (after its warning), or a source without autoEdit that is not already editing. setRecNo is
    // 1-based, so grid row 4 moves to record 5.
    refused_ = !guarded([&] {
        if (q->currentRow() != index.row())
            q->setRecNo(index.row() + 1);
        db::Field& f = *q->fields()[fieldIndex(index.column())];
        if (f.readOnly)
            throw db::Abort();
        QVariant v;
        if (c.checkBox) {
            // Qt::Checked maps to the checked value and any other state to the unchecked value.
            v = value.toInt() == Qt::Checked ? c.checkedValue : c.uncheckedValue;
        } else {
            QString message;
            // The parse warning names the column by its caption, or by the field name when the
            // caption is empty.
            if (!text::parse(value.toString(), f, c.caption.isEmpty() ? f.name() : c.caption, &v, &message)) {
                Dialogs::warning(message);
                throw db::Abort();
            }
        }
        // Edit mode is entered only after the value parses, so a refused value does not leave the
        // dataset editing.
        if (!q->isEditing()) {
            if (!ds_->autoEdit)
                throw db::Abort();
            q->edit();
        }
        f.setValue(v);
    });
    return !refused_;
}

// ---------------------------------------------------------------- DBGrid

DBGrid::DBGrid(QWidget* parent)
    : QTableView(parent)
    , model_(new QueryModel(this))
{
    setModel(model_);
    setSelectionBehavior(SelectRows);
    setSelectionMode(SingleSelection);
    // Typing stays off until applyColumns finds an editable text column.
    setEditTriggers(NoEditTriggers);
    setWordWrap(false);
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows have a fixed height of the font's height plus 6; setContentStyle recomputes it when the
    // font changes.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsMovable(false);
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        if (!groups_) // else after the groups are rebuilt
            groupsChanged();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int i, int, int size) {
        // A width the user drags is written back to its column, so a later applyColumns keeps it;
        // applying_ skips the write-back while applyColumns sets widths itself.
        if (!applying_ && i >= 0 && i < model_->columns().size() && size > 0)
            model_->column(i).width = size;
    });
}

DBGrid::~DBGrid()
{
    // The box filters the header's events: it goes while this is still a grid, not after.
    delete groupBox_;
    groupBox_ = nullptr;
    unhookDataset();
}

void DBGrid::setColumnCurrency(int column)
{
    GridColumn& c = model_->column(column);
    c.currency = true;
    // Currency columns format cells and footer alike, and set right alignment explicitly, because
    // a display function otherwise makes data() align left.
    c.display = [](const QVariant& v, int) { return currencyText(v); };
    c.footerDisplay = [](double sum) { return currencyText(sum); };
    c.alignment = Qt::AlignRight;
    model_->columnsChanged();
}

void DBGrid::setFooterVisible(bool on)
{
    footerVisible_ = on;
    if (on && !footer_) {
        // The footer is created once and repainted whenever sums or column positions can move: a
        // reset, a data change, a column resize or a horizontal scroll.
        footer_ = new GridFooter(this);
        const auto repaint = [this] {
            if (footer_)
                footer_->update();
        };
        connect(model_, &QAbstractItemModel::modelReset, footer_, repaint);
        connect(model_, &QAbstractItemModel::dataChanged, footer_, repaint);
        connect(horizontalHeader(), &QHeaderView::sectionResized, footer_, repaint);
        connect(horizontalScrollBar(), &QScrollBar::valueChanged, footer_, repaint);
    }
    if (footer_)
        footer_->setVisible(on);
    // Placing the bands again reserves or releases the footer's bottom margin.
    updateGeometries();
}

void DBGrid::setColumnFooterSum(int column, bool on)
{
    model_->column(column).footerSum = on;
    if (footer_)
        footer_->update();
}

QVariant DBGrid::footerValue(int column) const
{
    if (column < 0 || column >= model_->columns().size() || !model_->columns()[column].footerSum)
        return {};
    double sum = 0;
    // Only rows the model holds, fetched so far, are summed; nulls and values that are not numbers
    // add 0. A column without a sum gives a null value, which footerText turns into empty text.
    for (int r = 0; r < model_->rowCount(); ++r)
        sum += model_->value(r, column).toDouble();
    return sum;
}

QString DBGrid::footerText(int column) const
{
    const QVariant v = footerValue(column);
    return v.isNull() ? QString() : sumText(model_->columns()[column], v.toDouble());
}

QStringList DBGrid::footerTexts() const
{
    QStringList out;
    const auto& declared = model_->columns();
    // Only visible columns are listed, in order, empty texts included, so each position lines up
    // with a visible column.
    for (int i = 0; i < declared.size(); ++i)
        if (!isColumnHidden(i) && declared[i].visible)
            out << footerText(i);
    return out;
}

// The group-by box goes above the headers and the footer under the rows, both inside the frame.
void DBGrid::updateGeometries()
{
    QTableView::updateGeometries();
    if (!footer_ && !groupBox_)
        return;
    QHeaderView* h = horizontalHeader();
    // The header's height as the table view reckons it (the margin may hold the box already).
    const int hh = h->isHidden() ? 0 : std::max(h->minimumHeight(), h->sizeHint().height());
    const int top = groupBox_ ? groupBox_->sizeHint().height() : 0;
    // The footer is one text line high plus 8 pixels, and takes no room while hidden.
    const int bottom = footer_ && footerVisible_ ? fontMetrics().height() + 8 : 0;
    const QMargins m = viewportMargins();
    // When grouped, the top margin holds the header and the box, since the header is then placed
    // by hand; otherwise the existing top margin is kept.
    const QMargins want(m.left(), groupBox_ ? hh + top : m.top(), m.right(), bottom);
    // A layout nested in ours runs the table view's placing again, which sets its own margins:
    // ours are set again until they hold (a few rounds at most).
    if (placingBands_ < 3) {
        // The counter limits nested calls to three levels, so margins set from within a nested
        // layout cannot recurse without end.
        ++placingBands_;
        for (int i = 0; i < 3 && viewportMargins() != want; ++i)
            setViewportMargins(want);
        --placingBands_;
    }
    const QRect vp = viewport()->geometry();
    if (groupBox_) {
        // The header sits right above the viewport and the box right above the header, spanning
        // the frame's inner width.
        h->setGeometry(vp.left(), vp.top() - hh, vp.width(), hh);
        groupBox_->setGeometry(frameWidth(), vp.top() - hh - top, width() - 2 * frameWidth(), top);
    }
    if (footer_)
        footer_->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), bottom);
    // Spans are placed only by the outermost call, once the geometry has settled.
    if (!placingBands_)
        placeSpans();
}

void DBGrid::setGroupByBox(bool on)
{
    if (on == (groupBox_ != nullptr))
        return;
    if (on) {
        // The grid shows the group model from here on; setModel gives the view a new selection
        // model, and the old one is deleted here.
        groups_ = new GroupModel(model_, this);
        QItemSelectionModel* old = selectionModel();
        setModel(groups_);
        delete old;
        connect(groups_, &QAbstractItemModel::modelReset, this, [this] { groupsChanged(); });
        connect(groups_, &QAbstractItemModel::rowsInserted, this, [this] { placeSpans(); });
        connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeSpans(); });
        groupBox_ = new GroupBox(this);
        groupBox_->show();
    } else {
        delete groupBox_;
        groupBox_ = nullptr;
        QItemSelectionModel* old = selectionModel();
        setModel(model_);
        delete old;
        delete groups_;
        groups_ = nullptr;
        // The header's context menu policy returns to the default once grouping is switched off.
        horizontalHeader()->setContextMenuPolicy(Qt::DefaultContextMenu);
        clearSpans();
    }
    groupsChanged();
    updateGeometries();
}

QVector<int> DBGrid::groupColumns() const
{
    return groups_ ? groups_->levels() : QVector<int> {};
}

void DBGrid::groupBy(int column)
{
    // Out-of-range columns and columns already grouped are ignored; setLevels returning false
    // means no change, so the view is left as it is.
    if (!groups_ || column < 0 || column >= model_->columns().size() || groups_->levels().contains(column))
        return;
    QVector<int> levels = groups_->levels();
    levels << column;
    if (!groups_->setLevels(levels))
        return;
    followDataset(true); // the current record stays in sight
}

void DBGrid::ungroup(int column)
{
    if (!groups_ || !groups_->levels().contains(column))
        return;
    QVector<int> levels = groups_->levels();
    levels.removeAll(column);
    if (!groups_->setLevels(levels))
        return;
    followDataset(true);
}

void DBGrid::setColumnGroupSum(int column, bool on)
{
    model_->column(column).groupSum = on;
    model_->columnsChanged();
}

int DBGrid::datasetRow(int gridRow) const
{
    // Without groups, grid and dataset rows are the same within range, and -1 outside it.
    return groups_ ? groups_->dataRow(gridRow) : (gridRow >= 0 && gridRow < model_->rowCount() ? gridRow : -1);
}

int DBGrid::gridRow(int datasetRow) const
{
    return groups_ ? groups_->lineOf(datasetRow)
                   : (datasetRow >= 0 && datasetRow < model_->rowCount() ? datasetRow : -1);
}

void DBGrid::setGroupExpanded(int gridRow, bool on)
{
    const int group = groups_ ? groups_->groupAt(gridRow) : -1;
    if (group < 0)
        return;
    ++syncing_; // rows leaving the view do not move the dataset
    groups_->setExpanded(group, on);
    --syncing_;
    // Focus goes to the group's own line, keeping the current column.
    selectGridRow(groups_->lineOfGroup(group), currentIndex().column());
}

void DBGrid::setAllGroupsExpanded(bool on)
{
    if (!groups_)
        return;
    groups_->setAllExpanded(on);
}

// Group rows reach over the columns before the first sum. Only the rows in sight get their span:
// spans cost the view time for every one it holds.
void DBGrid::placeSpans()
{
    if (!groups_ || !groups_->grouped())
        return;
    const int column = groups_->captionColumn(), span = groups_->captionSpan();
    if (span < 2)
        return;
    // rowAt gives -1 where there is no row: at the top it is clamped to 0, and at the bottom it
    // means the rows end above the viewport's edge, so the range runs to the last row.
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = groups_->rowCount() - 1;
    for (int r = first; r <= last; ++r)
        if (groups_->isGroupRow(r) && columnSpan(r, column) != span)
            setSpan(r, column, 1, span);
}

void DBGrid::groupsChanged()
{
    if (groupBox_)
        groupBox_->update(); // the levels may have changed with the rows
    // The grouped rows may have moved, so all spans go and placeSpans sets them again for the rows
    // in sight.
    if (groups_)
        clearSpans();
    applyColumns();
    placeSpans();
    followDataset();
}

void DBGrid::setDataSource(db::DataSource* ds)
{
    // Every connection from the old source to this grid is dropped, including those made below.
    if (db::DataSource* old = model_->dataSource())
        disconnect(old, nullptr, this, nullptr);
    unhookDataset();
    model_->setDataSource(ds);
    if (ds) {
        connect(ds, &db::DataSource::currentChanged, this, [this] { followDataset(true); });
        connect(ds, &db::DataSource::datasetChanged, this, [this] {
            // A new dataset takes over the hooks from the old one.
            unhookDataset();
            hookDataset();
        });
        // A cancelled row takes what was being typed in its cell with it.
        connect(ds, &db::DataSource::stateChanged, this, [this] {
            db::Query* q = dataSource() ? dataSource()->dataset() : nullptr;
            // Once the dataset is no longer editing, an open editor is closed without writing its
            // text.
            if (!q || !q->isEditing())
                dropEditor();
        });
    }
    hookDataset();
    followDataset();
}

// What is typed in a cell counts before a post, a move or a toolbar action, also when the
// editor still has the focus (a toolbar button takes none).
void DBGrid::hookDataset()
{
    db::Query* q = dataSource() ? dataSource()->dataset() : nullptr;
    if (!q)
        return;
    hooked_ = q;
    // commitEditor throws db::Abort when the write is refused, and that throw leaves through the
    // dataset's update.
    hookId_ = q->addUpdateHook([this] { commitEditor(); });
    checkHookId_ = q->addCheckHook([this] { refuseBeyondColumns(); });
}

void DBGrid::unhookDataset()
{
    if (hooked_) {
        hooked_->removeUpdateHook(hookId_);
        hooked_->removeUpdateHook(checkHookId_);
    }
    hooked_ = nullptr;
}

// A number typed into a cell that its column cannot hold: the warning names the grid's column,
// whose cell becomes current to have it put right.
void DBGrid::refuseBeyondColumns()
{
    db::Query* q = model_->dataset();
    if (!q)
        return;
    // The first editable column whose field exceedsColumn is reported: its cell becomes current,
    // the warning is shown, and the abort stops the post.
    for (int c = 0; c < model_->columns().size(); ++c) {
        const GridColumn& column = model_->columns()[c];
        const int i = model_->fieldIndex(c);
        if (!column.editable || i < 0)
            continue;
        const db::Field& f = *q->fields()[i];
        if (!f.exceedsColumn())
            continue;
        const int row = gridRow(q->currentRow());
        if (row >= 0)
            setCurrentIndex(model()->index(row, c));
        Dialogs::warning(f.rangeMessage(column.caption.isEmpty() ? f.name() : column.caption));
        throw db::Abort();
    }
}

void DBGrid::commitEditor()
{
    // committing_ stops a nested hook call during setModelData from committing the same editor
    // again; outside editing there is nothing to write.
    if (committing_ || state() != EditingState)
        return;
    const QModelIndex idx = currentIndex();
    QWidget* editor = indexWidget(idx);
    if (!editor)
        return;
    ++committing_;
    // The scope guard lowers the counter on the abort path as well.
    const auto done = qScopeGuard([this] { --committing_; });
    itemDelegateForIndex(idx)->setModelData(editor, model(), idx);
    // Refused (its warning shown): the editor stays open with the text to put right.
    if (model_->refused())
        throw db::Abort();
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void DBGrid::dropEditor()
{
    if (committing_ || state() != EditingState)
        return;
    if (QWidget* editor = indexWidget(currentIndex()))
        closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

db::DataSource* DBGrid::dataSource() const
{
    return model_->dataSource();
}

int DBGrid::addColumn(const QString& fieldName, const QString& caption, int width, bool visible)
{
    GridColumn c;
    c.fieldName = fieldName;
    c.caption = caption;
    c.width = width;
    c.visible = visible;
    return model_->addColumn(c);
}

int DBGrid::addCheckColumn(const QString& fieldName, const QString& caption, int width, bool visible)
{
    GridColumn c;
    c.fieldName = fieldName;
    c.caption = caption;
    c.width = width;
    c.visible = visible;
    c.checkBox = true;
    return model_->addColumn(c);
}

void DBGrid::setColumnDisplay(int column, DisplayFn fn)
{
    model_->column(column).display = std::move(fn);
    model_->columnsChanged();
}

void DBGrid::setColumnEditable(int column, bool editable)
{
    model_->column(column).editable = editable;
    model_->columnsChanged();
}

void DBGrid::setColumnVisible(int column, bool visible)
{
    model_->column(column).visible = visible;
    // The visible flag is stored as well, so applyColumns after a reset keeps the column hidden or
    // shown.
    setColumnHidden(column, !visible);
}

void DBGrid::setColumnCaption(int column, const QString& caption)
{
    model_->column(column).caption = caption;
    Q_EMIT model_->headerDataChanged(Qt::Horizontal, column, column);
}

void DBGrid::setColumnAlignment(int column, Qt::Alignment a)
{
    model_->column(column).alignment = a;
    // data() reads the alignment on every paint, so a repaint is enough.
    viewport()->update();
}

void DBGrid::clearColumns()
{
    model_->clearColumns();
}

void DBGrid::applyColumns()
{
    applying_ = true;
    bool anyEditable = false;
    const auto& cols = model_->columns();
    for (int i = 0; i < cols.size(); ++i) {
        setColumnWidth(i, cols[i].width);
        setColumnHidden(i, !cols[i].visible);
        // Check-box columns toggle on a click, not through an editor, so they do not turn typing
        // on.
        anyEditable = anyEditable || (cols[i].editable && !cols[i].checkBox);
    }
    setEditTriggers(anyEditable ? (SelectedClicked | EditKeyPressed | AnyKeyPressed) : NoEditTriggers);
    applying_ = false;
}

void DBGrid::followDataset(bool reveal)
{
    // A non-zero syncing_ means the change came from the grid itself, so there is nothing to
    // follow.
    if (syncing_)
        return;
    db::Query* q = model_->dataset();
    int row = q ? q->currentRow() : -1;
    ++syncing_;
    if (groups_) {
        if (reveal)
            groups_->reveal(row);
        // In a collapsed group its group row has the focus; the dataset stays where it is.
        row = groups_->shownLineOf(row);
    }
    // A record the grid cannot show, or no record at all, clears the current index.
    if (row < 0 || row >= model()->rowCount()) {
        if (selectionModel()->currentIndex().isValid())
            selectionModel()->clear();
    } else if (currentIndex().row() != row || !selectionModel()->isRowSelected(row, {})) {
        // The current column is kept; when there is none or it is hidden, the first visible column
        // is used. With columns 0 and 1 hidden out of 3, that gives col = 2; when all are hidden
        // it stops at the last column.
        int col = currentIndex().column();
        if (col < 0 || isColumnHidden(col)) {
            col = 0;
            while (col < model_->columnCount() - 1 && isColumnHidden(col))
                ++col;
        }
        selectGridRow(row, col);
    }
    --syncing_;
}

void DBGrid::selectGridRow(int gridRow, int column)
{
    if (gridRow < 0 || gridRow >= model()->rowCount())
        return;
    const QModelIndex idx = model()->index(gridRow, std::max(0, column));
    ++syncing_;
    // The whole row is selected alone; syncing_ keeps currentChanged from moving the dataset in
    // turn.
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(idx);
    --syncing_;
}

bool DBGrid::moveToRow(int row)
{
    db::Query* q = model_->dataset();
    if (!q || row < 0 || row >= q->rowCount())
        return false;
    if (q->currentRow() == row)
        return true;
    ++syncing_;
    // setRecNo is 1-based; syncing_ keeps the dataset's currentChanged signal from re-entering
    // followDataset during the move.
    const bool ok = guarded([q, row] { q->setRecNo(row + 1); });
    --syncing_;
    if (q->currentRow() != row) {
        // Refused (a rule aborted the move): show the dataset's row again once Qt is done here.
        QMetaObject::invokeMethod(
            this, [this] { followDataset(); }, Qt::QueuedConnection);
        return false;
    }
    followDataset();
    return ok;
}

void DBGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // A change of column within the same line leaves the dataset where it is.
    if (syncing_ || !current.isValid() || current.row() == previous.row())
        return;
    const int row = datasetRow(current.row());
    if (row >= 0) // a group row has no record
        moveToRow(row);
}

bool DBGrid::searchFor(const QString& typed)
{
    db::Query* q = model_->dataset();
    if (!q || typed.isEmpty())
        return false;
    int col = currentIndex().column();
    // Search uses the current column, or the first visible one when none is current or it is
    // hidden.
    if (col < 0 || isColumnHidden(col)) {
        col = -1;
        for (int i = 0; i < model_->columnCount(); ++i)
            if (!isColumnHidden(i)) {
                col = i;
                break;
            }
    }
    if (col < 0)
        return false;
    q->fetchAll(); // the typed text may be in a row not read yet
    const QString needle = text::fold(typed);
    const int n = model_->rowCount();
    for (int r = 0; r < n; ++r) {
        const QString hay = model_->displayText(r, col);
        // A shorter text cannot begin with what was typed.
        if (hay.size() < typed.size())
            continue;
        // Only a prefix of the cell text, twice the typed length plus two, is folded and compared,
        // so a long text costs no more than a short one; typing "ab" folds at most 6 characters.
        if (text::fold(hay.left(typed.size() * 2 + 2)).startsWith(needle)) {
            if (moveToRow(r)) {
                if (groups_)
                    followDataset(true);
                selectGridRow(gridRow(r), col);
            }
            // A match returns true even when the move is refused, so the typed text is kept.
            return true;
        }
    }
    return false;
}

// Group rows open and close as in a tree: Right opens a closed group, then goes to its first line;
// Left closes an open group, then goes up to the group that holds the line.
bool DBGrid::groupKey(int key)
{
    if (!groups_ || !groups_->grouped())
        return false;
    const int line = currentIndex().row();
    const int group = groups_->groupAt(line);
    // Plus and Minus open or close the group under the focus; on a data line they are left to the
    // view.
    if (key == Qt::Key_Plus || key == Qt::Key_Minus) {
        if (group >= 0)
            setGroupExpanded(line, key == Qt::Key_Plus);
        return group >= 0;
    }
    if (key == Qt::Key_Right && group >= 0) {
        if (!groups_->isExpanded(group))
            setGroupExpanded(line, true);
        else // the first line of an open group is its own
            setCurrentIndex(model()->index(line + 1, currentIndex().column()));
        return true;
    }
    if (key == Qt::Key_Left && line >= 0) {
        if (group >= 0 && groups_->isExpanded(group)) {
            setGroupExpanded(line, false);
        } else {
            // parentLine gives the line of the group holding this one, or a negative value at the
            // outermost level.
            const int up = groups_->parentLine(line);
            if (up < 0)
                return group >= 0; // an outermost group has nowhere to go
            setCurrentIndex(model()->index(up, currentIndex().column()));
        }
        return true;
    }
    return false;
}

// A list read on demand reads on when the wheel or a key goes past the last line it holds, also
// where the view has nowhere left to scroll (as after a read that failed at the end).
void DBGrid::readOnAtEnd()
{
    QAbstractItemModel* m = model();
    if (m->canFetchMore({}))
        m->fetchMore({});
}

void DBGrid::wheelEvent(QWheelEvent* e)
{
    const QScrollBar* bar = verticalScrollBar();
    // The end is measured before the scroll, so only a wheel turned down while already at the
    // bottom reads more.
    const bool atEnd = bar->value() == bar->maximum();
    QTableView::wheelEvent(e);
    if (atEnd && e->angleDelta().y() < 0)
        readOnAtEnd();
}

void DBGrid::keyPressEvent(QKeyEvent* e)
{
    // keyPressed is emitted for every key before the grid handles it.
    Q_EMIT keyPressed(e->key(), e->modifiers());
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && groupKey(e->key())) {
        e->accept();
        return;
    }
    if ((e->key() == Qt::Key_Down || e->key() == Qt::Key_PageDown) && currentIndex().row() == model()->rowCount() - 1)
        readOnAtEnd(); // the key then moves on to what came
    const QModelIndex cur = currentIndex();
    const bool cellEditable = cur.isValid() && (model_->flags(cur) & Qt::ItemIsEditable);
    // Typing searches only outside a typed cell and an open editor; keys less than 1.5 seconds
    // apart extend the same search text.
    if (incremental_ && !cellEditable && state() != EditingState) {
        const QString t = e->text();
        if (lastKey_.isValid() && lastKey_.elapsed() > 1500)
            search_.clear();
        if (plain && e->key() == Qt::Key_Backspace && !search_.isEmpty()) {
            search_.chop(1);
            lastKey_.restart();
            if (!search_.isEmpty())
                searchFor(search_);
            e->accept();
            return;
        }
        if (plain && !t.isEmpty() && t.at(0).isPrint()) {
            lastKey_.restart();
            // A character is kept only when the extended text matches, so a wrong key leaves the
            // search where it was.
            if (searchFor(search_ + t))
                search_ += t;
            e->accept();
            return;
        }
        // Any other key ends the search, except Shift, which comes before a capital letter.
        if (e->key() != Qt::Key_Shift)
            search_.clear();
    }
    QTableView::keyPressEvent(e);
}

void DBGrid::mousePressEvent(QMouseEvent* e)
{
    QTableView::mousePressEvent(e);
    const QModelIndex at = indexAt(e->position().toPoint());
    // A left click on a group row toggles it after the base class has made that row current.
    if (e->button() == Qt::LeftButton && groups_ && groups_->isGroupRow(at.row()))
        setGroupExpanded(at.row(), !groups_->isExpanded(groups_->groupAt(at.row())));
}

void DBGrid::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTableView::mouseDoubleClickEvent(e);
    const QModelIndex at = indexAt(e->position().toPoint());
    // Group rows have no record, so double-clicking one emits nothing.
    if (at.isValid() && !(groups_ && groups_->isGroupRow(at.row())))
        Q_EMIT doubleClicked();
}

void DBGrid::applyStyleSheet(const GridStyleSheet& sheet)
{
    setBackgroundStyle(sheet.background);
    setContentStyle(sheet.content);
    setSelectionStyle(sheet.selection, sheet.inactive);
    setHeaderStyle(sheet.header);
}

void DBGrid::setContentStyle(const Style& s)
{
    model_->setContentStyle(s);
    if (s.font) {
        setFont(*s.font);
        verticalHeader()->setDefaultSectionSize(QFontMetrics(*s.font).height() + 6);
    }
}

void DBGrid::setBackgroundStyle(const Style& s)
{
    if (!s.background)
        return;
    QPalette p = palette();
    p.setColor(QPalette::Base, *s.background);
    // Base and Window both take the colour, so the empty space below the rows matches the cells.
    p.setColor(QPalette::Window, *s.background);
    setPalette(p);
}

void DBGrid::setSelectionStyle(const Style& s, const Style& inactive)
{
    QPalette p = palette();
    // Active and inactive highlights are set separately; the disabled group is left as it was.
    for (auto group : { QPalette::Active, QPalette::Inactive }) {
        const Style& st = group == QPalette::Active ? s : inactive;
        if (st.background)
            p.setColor(group, QPalette::Highlight, *st.background);
        if (st.text)
            p.setColor(group, QPalette::HighlightedText, *st.text);
    }
    setPalette(p);
}

void DBGrid::setHeaderStyle(const Style& s)
{
    QString rule = QStringLiteral("QHeaderView::section { padding: 2px; border: 0px; border-right: 1px solid #3c3c3c;");
    if (s.background)
        rule += QStringLiteral(" background-color: %1;").arg(css(*s.background));
    if (s.text)
        rule += QStringLiteral(" color: %1;").arg(css(*s.text));
    rule += QStringLiteral(" }");
    if (s.background) // the strip right of the last column
        rule += QStringLiteral(" QHeaderView { background-color: %1; }").arg(css(*s.background));
    horizontalHeader()->setStyleSheet(rule);
    if (s.font)
        horizontalHeader()->setFont(*s.font);
}

void DBGrid::setCellStyle(CellStyleFn fn)
{
    // The cell style function is asked on every paint, so a repaint applies it.
    model_->setCellStyle(std::move(fn));
    viewport()->update();
}

} // namespace ui
