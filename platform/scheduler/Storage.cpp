#include "Storage.h"

#include "db/Query.h"

namespace sched
{

QColor colourFromInt(qint64 value, const QColor& fallback)
{
    if (value < 0 || value > 0xFFFFFF)
        return fallback;
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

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
    links_ << connect(source_, &db::DataSource::rowsReset, this, [this] { fullRefresh(); });
    links_ << connect(source_, &db::DataSource::datasetChanged, this, [this] { fullRefresh(); });
    links_ << connect(source_, &db::DataSource::rowChanged, this, [this](int row) { rowChanged(row); });
    links_ << connect(source_, &QObject::destroyed, this, [this] {
        links_.clear();
        events_.clear();
        changed();
    });
}

void Storage::resolveColumns(db::Query& q)
{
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
}

bool Storage::readRow(db::Query& q, int row, Event& e) const
{
    // The row being edited shows as stored until it is posted; a row being inserted not at all.
    const bool editing = q.isEditing() && row == q.currentRow();
    if (editing && q.state() == db::Query::Insert)
        return false;
    auto value = [&](int col) -> QVariant {
        if (col < 0)
            return {};
        return editing ? q.originalValue(col) : q.valueAt(row, col);
    };
    auto toDateTime = [](const QVariant& v) {
        if (!v.isValid() || v.isNull())
            return QDateTime();
        if (v.typeId() == QMetaType::QDate)
            return QDateTime(v.toDate(), QTime(0, 0));
        return v.toDateTime();
    };
    e = Event();
    e.row = row;
    e.start = toDateTime(value(cols_.start));
    if (!e.start.isValid())
        return false;
    e.finish = toDateTime(value(cols_.finish));
    if (!e.finish.isValid() || e.finish < e.start)
        e.finish = e.start;
    e.id = value(cols_.id);
    e.caption = value(cols_.caption).toString();
    e.text = value(cols_.text).toString();
    e.resourceId = value(cols_.resourceId).toString();
    e.colour = colourFromValue(value(cols_.colour));
    e.location = value(cols_.location).toString();
    e.parentId = value(cols_.parentId);
    e.eventType = value(cols_.eventType).toInt();
    e.options = value(cols_.options).toInt();
    e.state = value(cols_.state).toInt();
    return true;
}

void Storage::fullRefresh()
{
    events_.clear();
    db::Query* q = source_ ? source_->dataset() : nullptr;
    if (q && q->active()) {
        resolveColumns(*q);
        const int n = q->rowCount();
        events_.reserve(n);
        Event e;
        for (int row = 0; row < n; ++row)
            if (readRow(*q, row, e))
                events_.append(e);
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
    for (int i = 0; i < events_.size(); ++i)
        if (events_[i].row == row) {
            at = i;
            break;
        }
    Event e;
    const bool shown = readRow(*q, row, e);
    if (shown && at >= 0) {
        const Event& old = events_[at];
        if (old.id == e.id && old.start == e.start && old.finish == e.finish && old.caption == e.caption
            && old.text == e.text && old.resourceId == e.resourceId && old.colour == e.colour
            && old.location == e.location && old.parentId == e.parentId && old.eventType == e.eventType
            && old.options == e.options && old.state == e.state)
            return;
        events_[at] = e;
    } else if (shown) {
        events_.append(e);
    } else if (at >= 0) {
        events_.remove(at);
    } else {
        return;
    }
    changed();
}

const Event* Storage::findEvent(const QVariant& id) const
{
    if (!id.isValid() || id.isNull())
        return nullptr;
    for (const Event& e : events_)
        if (e.id == id)
            return &e;
    return nullptr;
}

void Storage::changed()
{
    ++version_;
    Q_EMIT eventsChanged();
}

} // namespace sched
