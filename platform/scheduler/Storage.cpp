/*
 * Reads the events of a database dataset into compact items that keep each row's packed bytes but
 * decode only start, finish, integer key and resource up front. Full Event values are unpacked on
 * demand and cached until the next change. setDataSource ties the storage to the dataset's
 * signals: resets, dataset changes and later fetched rows rebuild everything through fullRefresh,
 * while one changed row goes through rowChanged. Both paths end in changed(), which drops the
 * cache, bumps the version and emits eventsChanged. Resource ids are interned as indices in
 * first-seen order.
 */
#include "Storage.h"

#include "db/Fb.h"
#include "db/Query.h"
#include "ui/Guard.h"

#include <QScopeGuard>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

namespace sched
{

// Values outside 0..0xFFFFFF give the fallback. The low byte is red, the next green and the third
// blue, so 0x0000FF is pure red.
QColor colourFromInt(qint64 value, const QColor& fallback)
{
    if (value < 0 || value > 0xFFFFFF)
        return fallback;
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

// Text is trimmed and read as a whole number, so " 255 " gives red. Non-numeric text and null or
// invalid values give the fallback.
QColor colourFromValue(const QVariant& value, const QColor& fallback)
{
    if (!value.isValid() || value.isNull())
        return fallback;
    bool ok = false;
    qint64 n = 0;
    if (value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray)
        n = value.toString().trimmed().toLongLong(&ok);
    else
        n = value.toLongLong(&ok);
    return ok ? colourFromInt(n, fallback) : fallback;
}

// Inverse of colourFromInt; an invalid colour becomes 0, which reads back as black.
qint64 colourToInt(const QColor& colour)
{
    if (!colour.isValid())
        return 0;
    return qint64(colour.red()) | (qint64(colour.green()) << 8) | (qint64(colour.blue()) << 16);
}

Storage::Storage(QObject* parent)
    : QObject(parent)
{
}

Storage::~Storage()
{
    for (auto& l : links_)
        disconnect(l);
}

void Storage::setFieldNames(const FieldNames& names)
{
    names_ = names;
    fullRefresh();
}

void Storage::setDataSource(db::DataSource* source)
{
    // With no links held (no source yet, or a null one), the call detaches, attaches and refreshes
    // again. So repeating setDataSource(nullptr) clears the items each time.
    if (source_ == source && !links_.isEmpty())
        return;
    for (auto& l : links_)
        disconnect(l);
    links_.clear();
    source_ = source;
    attach();
    fullRefresh();
}

void Storage::attach()
{
    if (!source_)
        return;
    // Each connection is kept in links_ so that setDataSource and the destructor can cut them.
    links_ << connect(source_, &db::DataSource::rowsReset, this, [this] { fullRefresh(); });
    links_ << connect(source_, &db::DataSource::datasetChanged, this, [this] { fullRefresh(); });
    links_ << connect(source_, &db::DataSource::rowChanged, this, [this](int row) { rowChanged(row); });
    // Rows a dataset that reads on demand brings later (posted rows may move behind them).
    links_ << connect(source_, &db::DataSource::rowsFetched, this, [this] {
        // reading_ is set while fullRefresh itself runs fetchAll, so rows fetched by that call do
        // not start a nested refresh.
        if (!reading_)
            fullRefresh();
    });
    // When the dataset object is destroyed, the links and items are dropped and listeners are told
    // the events are gone.
    links_ << connect(source_, &QObject::destroyed, this, [this] {
        links_.clear();
        items_.clear();
        changed();
    });
}

void Storage::resolveColumns(db::Query& q)
{
    // Maps a configured field name to its column index in the query, giving -1 for an empty name
    // or a field not found.
    auto col = [&](const QString& name) {
        if (name.isEmpty())
            return -1;
        db::Field* f = q.findField(name);
        return f ? f->index() : -1;
    };
    cols_.id = col(names_.id);
    cols_.start = col(names_.start);
    cols_.finish = col(names_.finish);
    cols_.caption = col(names_.caption);
    cols_.text = col(names_.text);
    cols_.resourceId = col(names_.resourceId);
    cols_.colour = col(names_.colour);
    cols_.location = col(names_.location);
    cols_.parentId = col(names_.parentId);
    cols_.eventType = col(names_.eventType);
    cols_.options = col(names_.options);
    cols_.state = col(names_.state);
    // The placing reads only these.
    cols_.count = std::max({ cols_.id, cols_.start, cols_.finish, cols_.resourceId }) + 1;
}

namespace
{

QDateTime toDateTime(const QVariant& v)
{
    // A date-only value becomes midnight of that day; a null or invalid value gives an invalid
    // QDateTime.
    if (!v.isValid() || v.isNull())
        return QDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    return v.toDateTime();
}

// A cell as a wallTime; false when it holds no valid date.
bool wallOf(const db::fb::PackedCell& c, qint64& w)
{
    // Timestamps and dates are turned straight from their stored bytes into wallTime milliseconds.
    // Other types go through a QVariant and wallTime.
    switch (c.tag) {
    case db::fb::TStamp: {
        ISC_TIMESTAMP ts;
        std::memcpy(&ts, c.data, sizeof ts);
        w = (qint64(ts.timestamp_date) + 2400001) * msPerDay + ts.timestamp_time / 10;
        return true;
    }
    case db::fb::TDate: {
        ISC_DATE d;
        std::memcpy(&d, c.data, sizeof d);
        w = (qint64(d) + 2400001) * msPerDay;
        return true;
    }
    case db::fb::TNull:
        return false;
    default: {
        const QDateTime t = toDateTime(db::fb::cellValue(c));
        if (!t.isValid())
            return false;
        w = wallTime(t);
        return true;
    }
    }
}

} // namespace

int Storage::resourceOf(const QVariant& value)
{
    // Interns a resource id: the first sight appends it and returns its new index, later sights
    // return that index. For example "A", "B", "A" give 0, 1, 0; an empty id gives -1.
    const QString id = value.toString();
    if (id.isEmpty())
        return -1;
    auto it = resourceIndex_.constFind(id);
    if (it != resourceIndex_.constEnd())
        return *it;
    resources_ << id;
    return resourceIndex_[id] = int(resources_.size()) - 1;
}

bool Storage::readItem(db::Query& q, int row, Item& item)
{
    // The row being edited shows as stored until it is posted; a row being inserted not at all.
    if (q.isEditing() && row == q.currentRow() && q.state() == db::Query::Insert)
        return false;
    // item.cells keeps the whole packed row. The leading cells are unpacked into a 64-entry stack
    // array, or a sized buffer when more columns are needed.
    item.cells = q.packedRow(row);
    db::fb::PackedCell cells[64];
    QVarLengthArray<db::fb::PackedCell, 64> more;
    db::fb::PackedCell* c = cells;
    if (cols_.count > 64) {
        more.resize(cols_.count);
        c = more.data();
    }
    db::fb::readCells(item.cells, c, cols_.count);
    // A row without a readable start is skipped. A missing, null or earlier finish is set to the
    // start, making a zero-length event.
    if (cols_.start < 0 || !wallOf(c[cols_.start], item.start))
        return false;
    if (cols_.finish < 0 || !wallOf(c[cols_.finish], item.finish) || item.finish < item.start)
        item.finish = item.start;
    item.row = row;
    item.key = 0;
    // An integer id is stored as key for quick lookup. A single non-null, non-integer id turns
    // integerKeys_ off until the next full refresh, so findEvent compares unpacked ids instead.
    if (cols_.id >= 0) {
        const db::fb::PackedCell& id = c[cols_.id];
        if (id.isInteger())
            item.key = id.integer();
        else if (id.tag != db::fb::TNull)
            integerKeys_ = false;
    }
    item.resource = -1;
    if (cols_.resourceId >= 0) {
        const db::fb::PackedCell& r = c[cols_.resourceId];
        // Text resource ids are first looked up by their raw bytes. On a miss the bytes are copied
        // into storedResourceBytes_, and the map key views that copy rather than the row's bytes.
        if (r.isText() && r.size > 0) {
            const std::string_view stored(r.data, size_t(r.size));
            auto it = storedResources_.find(stored);
            if (it != storedResources_.end()) {
                item.resource = it->second;
            } else {
                item.resource = resourceOf(db::fb::cellValue(r));
                storedResourceBytes_.emplace_back(r.data, r.size);
                const QByteArray& kept = storedResourceBytes_.back();
                storedResources_.emplace(std::string_view(kept.constData(), size_t(kept.size())), item.resource);
            }
        } else if (r.tag != db::fb::TNull) {
            // Non-text, non-null resource ids go through resourceOf on every read.
            item.resource = resourceOf(db::fb::cellValue(r));
        }
    }
    return true;
}

Event Storage::readEvent(const Item& item) const
{
    // Unpacks every configured field of the stored row through QVariant. As in readItem, an
    // invalid or earlier finish falls back to the start.
    auto value = [&](int col) -> QVariant { return col < 0 ? QVariant() : db::fb::unpackAt(item.cells, col); };
    Event e;
    e.row = item.row;
    e.start = toDateTime(value(cols_.start));
    e.finish = toDateTime(value(cols_.finish));
    if (!e.finish.isValid() || e.finish < e.start)
        e.finish = e.start;
    e.id = value(cols_.id);
    e.caption = value(cols_.caption).toString();
    e.text = value(cols_.text).toString();
    e.resourceId = item.resource >= 0 ? resources_[item.resource] : QString();
    e.colour = colourFromValue(value(cols_.colour));
    e.location = value(cols_.location).toString();
    e.parentId = value(cols_.parentId);
    e.eventType = value(cols_.eventType).toInt();
    e.options = value(cols_.options).toInt();
    e.state = value(cols_.state).toInt();
    return e;
}

const Event& Storage::event(int index) const
{
    // Builds the Event on first request and caches it in read_. changed() clears that cache, so
    // the returned reference must not be kept past the next change.
    auto it = read_.find(index);
    if (it == read_.end())
        it = read_.emplace(index, readEvent(items_[index])).first;
    return it->second;
}

QVector<Event> Storage::events() const
{
    // Reads each item afresh, bypassing the cache.
    QVector<Event> all;
    all.reserve(items_.size());
    for (const Item& item : items_)
        all.append(readEvent(item));
    return all;
}

void Storage::fullRefresh()
{
    db::Query* q = source_ ? source_->dataset() : nullptr;
    // Every event of the period shows, not only the rows a grid has looked at. This runs from the
    // dataset's signals: a failing read shows its message here and the rows already held show.
    if (q && q->active() && !q->allFetched()) {
        reading_ = true;
        auto done = qScopeGuard([this] { reading_ = false; });
        ui::guarded([q] { q->fetchAll(); });
    }
    // The index is rebuilt from scratch, interned resources included, so resource indices may
    // differ after each refresh.
    items_.clear();
    items_.squeeze();
    integerKeys_ = true;
    resources_.clear();
    resourceIndex_.clear();
    storedResources_.clear();
    storedResourceBytes_.clear();
    if (q && q->active()) {
        resolveColumns(*q);
        const int n = q->rowCount();
        items_.reserve(n);
        Item item;
        // Rows readItem rejects (a row being inserted, rows without a start) are left out; `item`
        // is reused across rows.
        for (int row = 0; row < n; ++row)
            if (readItem(*q, row, item))
                items_.append(item);
    }
    changed();
}

void Storage::rowChanged(int row)
{
    db::Query* q = source_ ? source_->dataset() : nullptr;
    if (!q || !q->active() || row < 0 || row >= q->rowCount())
        return;
    // Field-by-field changes of the edited row wait for its post.
    if (q->isEditing() && row == q->currentRow())
        return;
    int at = -1;
    // Linear search for the item built from this dataset row.
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].row == row) {
            at = i;
            break;
        }
    Item item;
    const bool shown = readItem(*q, row, item);
    // An unchanged event only takes the new bytes and emits nothing. A changed one replaces its
    // item, a newly shown row is appended at the end, and a row no longer shown is removed. A row
    // neither shown nor held changes nothing.
    if (shown && at >= 0) {
        const Event old = readEvent(items_[at]);
        const Event e = readEvent(item);
        if (old.id == e.id && old.start == e.start && old.finish == e.finish && old.caption == e.caption
            && old.text == e.text && old.resourceId == e.resourceId && old.colour == e.colour
            && old.location == e.location && old.parentId == e.parentId && old.eventType == e.eventType
            && old.options == e.options && old.state == e.state) {
            items_[at].cells = item.cells; // the same event; the old row's bytes need not stay
            return;
        }
        items_[at] = item;
    } else if (shown) {
        items_.append(item);
    } else if (at >= 0) {
        items_.remove(at);
    } else {
        return;
    }
    changed();
}

const Event* Storage::findEvent(const QVariant& id) const
{
    if (!id.isValid() || id.isNull() || items_.isEmpty())
        return nullptr;
    bool integral = false;
    switch (id.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        integral = true;
        break;
    default:
        break;
    }
    // With integer keys throughout and an integral id, the stored key narrows the scan before the
    // full ids are compared. Otherwise each row's id cell is unpacked and compared. The first
    // match wins, so duplicate ids return the earliest item.
    if (integerKeys_ && integral) {
        const qint64 key = id.toLongLong();
        for (int i = 0; i < items_.size(); ++i)
            if (items_[i].key == key && event(i).id == id)
                return &event(i);
        return nullptr;
    }
    for (int i = 0; i < items_.size(); ++i)
        if (cols_.id >= 0 && db::fb::unpackAt(items_[i].cells, cols_.id) == id)
            return &event(i);
    return nullptr;
}

void Storage::changed()
{
    // Dropping the cache invalidates every Event reference handed out by event(); the bumped
    // version lets readers see that the items changed.
    read_.clear();
    ++version_;
    Q_EMIT eventsChanged();
}

} // namespace sched
