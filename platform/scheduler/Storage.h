#pragma once

#include "db/Query.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>
#include <deque>
#include <string_view>
#include <unordered_map>

namespace sched
{

// One event as the scheduler shows it: a copy of one dataset row.
struct Event {
    QVariant id;
    QDateTime start, finish;
    QString caption, text;
    QString resourceId; // empty: the event belongs to no resource
    QColor colour; // invalid: no label colour
    QString location;
    QVariant parentId;
    int eventType = 0, options = 0, state = 0;
    int row = -1; // the dataset row it was read from
};

// Stored colour numbers are 24-bit with red in the low byte, green in the middle, blue in the high
// byte. Integers and decimal text are accepted; NULL, text that is no number, negative values and
// values above 24 bits (system colours) give `fallback`.
QColor colourFromValue(const QVariant& value, const QColor& fallback = QColor());
QColor colourFromInt(qint64 value, const QColor& fallback = QColor());
qint64 colourToInt(const QColor& colour);

// Dataset columns the event properties are read from, by field name; an empty name or a field the
// dataset does not have leaves the property empty. The defaults are the bookings table's columns.
struct FieldNames {
    QString id = QStringLiteral("ID");
    QString start = QStringLiteral("DATAHORA_INICIO");
    QString finish = QStringLiteral("DATAHORA_FIM");
    QString caption = QStringLiteral("TITULO");
    QString text = QStringLiteral("TEXTO");
    QString resourceId = QStringLiteral("RESOURCE_ID");
    QString colour = QStringLiteral("COR");
    QString location = QStringLiteral("LOCAL_REUNIAO");
    QString parentId = QStringLiteral("NUM_PACIENTE");
    QString eventType = QStringLiteral("EVENT_TYPE");
    QString options = QStringLiteral("OPTIONS");
    QString state = QStringLiteral("STATE");
};

// Local date and time as one number, milliseconds from the start of Julian day 0, with no
// time-zone arithmetic: what placing events on days and times needs, at a fraction of a QDateTime.
constexpr qint64 msPerDay = 86400000;
inline qint64 wallTime(const QDate& d, const QTime& t = QTime(0, 0))
{
    return d.toJulianDay() * msPerDay + t.msecsSinceStartOfDay();
}
inline qint64 wallTime(const QDateTime& t)
{
    return wallTime(t.date(), t.time());
}
inline QDate wallDate(qint64 w)
{
    return QDate::fromJulianDay(w >= 0 ? w / msPerDay : (w + 1) / msPerDay - 1);
}
inline int wallMsecs(qint64 w)
{
    return int(w - wallDate(w).toJulianDay() * msPerDay);
}

// The scheduler's events read from a data source's rows. It follows the dataset by itself: a
// re-opened or re-read dataset is read again in full, a posted row is read again on its own.
// A row being edited or inserted shows only once it is posted.
//
// Only what places an event (times, resource) is read up front; the rest of an event is read
// from its row when it is first asked for (a view shows a handful of a period's events).
class Storage : public QObject
{
    Q_OBJECT
public:
    // What placing an event needs.
    struct Item {
        qint64 start, finish; // wallTime; finish >= start
        int resource; // index into resourceId(); -1: the event belongs to no resource
        int row; // the dataset row it was read from
        qint64 key; // the id when ids are integers
        QByteArray cells; // the row as read (shared with the dataset, no copy)
    };

    explicit Storage(QObject* parent = nullptr);
    ~Storage() override;

    void setFieldNames(const FieldNames& names);
    const FieldNames& fieldNames() const { return names_; }

    // null detaches: no events.
    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }

    // Reads every event again from the dataset's rows.
    void fullRefresh();

    int eventCount() const { return int(items_.size()); }
    const Item& item(int index) const { return items_[index]; }
    // The whole event; the reference holds until the events change.
    const Event& event(int index) const;
    // Every event, in order (reads every row: for checks, not for drawing).
    QVector<Event> events() const;
    const Event* findEvent(const QVariant& id) const;
    // Resources by index; resourceIndex() is -1 for an id no event has.
    const QString& resourceId(int index) const { return resources_[index]; }
    int resourceIndex(const QString& id) const { return resourceIndex_.value(id, -1); }
    // Bumped on every change, so views know when their layout is stale.
    quint64 version() const { return version_; }

Q_SIGNALS:
    void eventsChanged();

private:
    void attach();
    void rowChanged(int row);
    bool readItem(db::Query& q, int row, Item& item);
    Event readEvent(const Item& item) const;
    int resourceOf(const QVariant& value);
    void resolveColumns(db::Query& q);
    void changed();

    FieldNames names_;
    QPointer<db::DataSource> source_;
    QList<QMetaObject::Connection> links_;
    QVector<Item> items_;
    bool reading_ = false; // fetching the dataset's remaining rows
    bool integerKeys_ = true; // every id read so far is an integer or null
    QStringList resources_;
    QHash<QString, int> resourceIndex_;
    // Resource texts as stored, to their index: most rows find theirs without decoding it.
    std::unordered_map<std::string_view, int> storedResources_;
    std::deque<QByteArray> storedResourceBytes_;
    mutable std::unordered_map<int, Event> read_;
    quint64 version_ = 0;
    struct Columns {
        int id = -1, start = -1, finish = -1, caption = -1, text = -1, resourceId = -1, colour = -1, location = -1,
            parentId = -1, eventType = -1, options = -1, state = -1;
        int count = 0; // cells to read: the highest of these plus one
    } cols_;
};

} // namespace sched
