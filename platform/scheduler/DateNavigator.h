#pragma once

#include <QCalendarWidget>
#include <QPointer>

namespace sched
{

class Scheduler;

// A month calendar tied to a scheduler: clicking a day shows it there, and it follows the
// scheduler's date. Days with events of the shown month are bold.
class DateNavigator : public QCalendarWidget
{
    Q_OBJECT
public:
    explicit DateNavigator(QWidget* parent = nullptr);
    void setScheduler(Scheduler* scheduler);
    Scheduler* scheduler() const { return scheduler_; }
    // Marks the days with events again.
    void refresh();

private:
    QPointer<Scheduler> scheduler_;
    QList<QMetaObject::Connection> links_;
};

} // namespace sched
