#pragma once

#include "db/Query.h"

#include <QDialog>
#include <QVector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace ui
{
class DBDateEdit;
}
namespace charts
{
class BarChart;
}

namespace clinic
{

// Bookings per professional over a range of dates, split into not concluded and concluded.
// Read only: opened from the waiting-room view's chart button.
class Tfgrafico : public QDialog
{
    Q_OBJECT
public:
    explicit Tfgrafico(QWidget* parent = nullptr);
    ~Tfgrafico() override;

    db::Query* Qutilizador; // every user, for the professional list
    db::DataSource* Ds_utilizador;
    db::Query* Qgrafico; // the counts

    // One row per professional of the chart table.
    struct Linha {
        QString RESOURCE_ID;
        QVariant CONSULTA_CONCLUIDA; // never filled
        int COUNT = 0; // bookings not concluded
        int count1 = 0; // bookings concluded
    };
    QVector<Linha> dxMemData1;

    QLabel* Label1; // "Da data"
    ui::DBDateEdit* cxDateEdit1;
    QLabel* Label2; // "à data"
    ui::DBDateEdit* cxDateEdit2;
    QCheckBox* cxtodos; // "Todos terapeutas"
    QLabel* Label3; // "Terapeuta"
    QComboBox* cxLookupComboBox1; // NOME of Qutilizador; no choice at start
    QPushButton* cxButton1; // "Ok"
    charts::BarChart* cxGrid2;

    void FormCreate();
    void cxButton1Click();

private:
    void fillProfessionals();
};

extern Tfgrafico* fgrafico;

} // namespace clinic
