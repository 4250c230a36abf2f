#pragma once

#include "db/Query.h"

#include <QDialog>

class QFrame;
class QLabel;
class QPushButton;

namespace ui
{
class DBGrid;
}

namespace clinic
{

// The time-clock punches of relogio_ponto (written by the clock, not by this program). Read-only;
// "Actualizar" reads them again.
class TFrelogio_ponto : public QDialog
{
    Q_OBJECT
public:
    explicit TFrelogio_ponto(QWidget* parent = nullptr);
    ~TFrelogio_ponto() override;

    db::Query* Qregisto;
    db::DataSource* dsregisto;

    QLabel* Image1; // banner
    QLabel* Label15; // "Relógio de Ponto"
    QFrame* Panel1;
    ui::DBGrid* cxGrid1;
    QFrame* Panel2;
    QPushButton* cxButton1; // "Actualizar"

    void FormCreate();
    void cxButton1Click();
};

extern TFrelogio_ponto* Frelogio_ponto;

} // namespace clinic
