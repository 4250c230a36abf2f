#pragma once

#include "db/Query.h"
#include "ui/PrintPreview.h"

#include <QDialog>

class QAction;
class QMenu;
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

// The booking value summed per professional between two dates, as horizontal bars, with a print
// preview. Read only; opened from the agenda, created and destroyed around its modal showing.
class TFgrafico_vendas : public QDialog
{
    Q_OBJECT
public:
    explicit TFgrafico_vendas(QWidget* parent = nullptr);
    ~TFgrafico_vendas() override;

    db::Query* Qgrafico;
    db::DataSource* Ds_grafico;

    ui::DBDateEdit* cxDateEdit1; // "Da data"
    ui::DBDateEdit* cxDateEdit2; // "à data"
    QPushButton* cxButton1; // "OK"
    charts::BarChart* cxGrid1DBChartView1;
    QMenu* PopupMenu1;
    QAction* ImprimirGrfico1; // "Imprimir Gráfico"

    void FormCreate();
    void cxButton1Click();
    void ImprimirGrfico1Click();

    // A4 landscape, the chart filling the page inside the margins.
    static ui::PageSetup page();
    void printChart(QPrinter& printer);
};

extern TFgrafico_vendas* Fgrafico_vendas;

} // namespace clinic
