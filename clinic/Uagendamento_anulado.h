#pragma once

#include <QDialog>

class QFrame;
class QLabel;

namespace ui
{
class DBGrid;
}

namespace clinic
{

// The cancelled bookings: the shared cursor Fcrm.Qagendamentos_anulados, read-only. The rows are
// the copies the bookings' delete rule writes.
class TFagendamento_anulado : public QDialog
{
    Q_OBJECT
public:
    explicit TFagendamento_anulado(QWidget* parent = nullptr);
    ~TFagendamento_anulado() override;

    QFrame* Panel1; // banner
    QLabel* Label1; // "Agendamentos Anulados"
    ui::DBGrid* cxGrid1DBTableView1;
};

extern TFagendamento_anulado* Fagendamento_anulado;

} // namespace clinic
