#pragma once

#include "db/Query.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVector>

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

// The scheduler's events read from a data source's rows. It follows the dataset by itself: a
// re-opened or re-read dataset is read again in full, a posted row is read again on its own.
// A row being edited or inserted shows only once it is posted.
class Storage : public QObject
{
    Q_OBJECT
public:
    explicit Storage(QObject* parent = nullptr);
    ~Storage() override;

    void setFieldNames(const FieldNames& names);
    const FieldNames& fieldNames() const { return names_; }

    // null detaches: no events.
    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return source_; }

    // Reads every event again from the dataset's rows.
    void fullRefresh();

    const QVector<Event>& events() const { return events_; }
    int eventCount() const { return int(events_.size()); }
    const Event* findEvent(const QVariant& id) const;
    // Bumped on every change, so views know when their layout is stale.
    quint64 version() const { return version_; }

Q_SIGNALS:
    void eventsChanged();

private:
    void attach();
    void rowChanged(int row);
    bool readRow(db::Query& q, int row, Event& e) const;
    void resolveColumns(db::Query& q);
    void changed();

    FieldNames names_;
    QPointer<db::DataSource> source_;
    QList<QMetaObject::Connection> links_;
    QVector<Event> events_;
    quint64 version_ = 0;
    struct Columns {
        int id = -1, start = -1, finish = -1, caption = -1, text = -1, resourceId = -1, colour = -1, location = -1,
            parentId = -1, eventType = -1, options = -1, state = -1;
    } cols_;
};

} // namespace sched
