#pragma once

#include "db/Query.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace ui
{
class DBDateEdit;
class DBGrid;
} // namespace ui

namespace clinic
{

// The access log of the patient whose card is open: log_cliente rows of the patient list's
// current patient, optionally between two days (both included), newest first. Read-only.
class TFlogs : public QDialog
{
    Q_OBJECT
public:
    explicit TFlogs(QWidget* parent = nullptr);
    ~TFlogs() override;

    db::Query* Qlog_cliente;
    db::DataSource* Ds_log_cliente;

    QFrame* Panel71;
    QLabel* Label1;
    ui::DBDateEdit* cxDateEdit1;
    QLabel* Label2;
    ui::DBDateEdit* cxDateEdit2;
    QPushButton* cxButton45;
    ui::DBGrid* cxGrid17;

    void cxButton45Click(); // "Ok": loads the list
};

extern TFlogs* Flogs;

} // namespace clinic
