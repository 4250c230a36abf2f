#pragma once

#include "db/Query.h"
#include "ui/PrintPreview.h"
#include "ui/Styles.h"

#include <QIcon>
#include <QList>
#include <QWidget>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QCloseEvent;
class QResizeEvent;
class QShowEvent;

namespace ui
{
class DBGrid;
class VerticalGrid;
} // namespace ui

namespace clinic
{

// The patient filter: lists the patients that match the criteria of a vertical grid and opens
// the card of a listed one. Its second page, the sales view, sums the bookings' values per
// professional and month against each professional's monthly target, for administrators.
// Reads only. An MDI child created on first use; closing it only minimises it.
class TFfiltro : public QWidget
{
    Q_OBJECT
public:
    explicit TFfiltro(QWidget* parent = nullptr);
    ~TFfiltro() override;

    db::Query* Qcrm; // the window's own patient list (not the patient list's cursor)
    db::DataSource* Ds_crm;
    db::Query* Qgrupo;
    db::DataSource* Ds_grupo;
    db::Query* Qutilizador; // the professionals of the sales view
    db::DataSource* Ds_utilizador;
    db::Query* QVendas;
    db::DataSource* DS_vendas;

    // Top band.
    QFrame* Panel2 = nullptr;
    QLabel* XLS = nullptr;
    QLabel* Image2 = nullptr;
    QLabel* Image7 = nullptr;
    QLabel* Image3 = nullptr; // "Primeiro registo" (no action here)
    QLabel* Image4 = nullptr;
    QLabel* Image5 = nullptr;
    QLabel* Image6 = nullptr;
    // Left: the criteria pages, with the hidden page selector above them.
    QFrame* Panel3 = nullptr;
    QComboBox* cxComboBox1 = nullptr; // "Paciente", "Volume de Vendas"
    QTabWidget* cxPageControl1 = nullptr;
    ui::VerticalGrid* cxVerticalGrid1 = nullptr;
    QPushButton* cxButton5 = nullptr; // filter
    QPushButton* cxButton8 = nullptr; // clear
    ui::VerticalGrid* cxVerticalGrid2 = nullptr;
    QPushButton* cxButton1 = nullptr; // sales run
    QPushButton* cxButton2 = nullptr; // sales clear
    // Right: the result grids.
    QTabWidget* cxPageControl2 = nullptr;
    ui::DBGrid* cxGrid1DBTableView1 = nullptr;
    ui::DBGrid* cxGrid2DBTableView1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* ve = nullptr; // "Imprimir Vista"
    QAction* Exportarpara1 = nullptr; // "Exportar para Excel"

    // Patient criteria rows.
    int cxVerticalGridPaciente = -1;
    int cxVerticalGridLocalidade = -1;
    int cxVerticalGridsexo = -1;
    int cxVerticalGrididade = -1;
    int cxVerticalGrid_da_idade = -1;
    int cxVerticalGrid_a_idade = -1;
    int cxVerticalGridProfissao = -1;
    int cxVerticalGridEMail = -1;
    int cxVerticalGridGrupo = -1;
    int cxVerticalGridsessoes_aprovar = -1;
    int cxVerticalGridaltas_aprovar = -1;
    int cxVerticalGridsessoes_activas = -1;
    int cxVerticalGrid1Assinou = -1;
    int cxVerticalGrid1Nao_Assinou = -1;
    // Sales criteria rows.
    int cxVerticalGrid2EditorRow1 = -1; // "Utilizador"
    int cxVerticalGrid2EditorRow8 = -1; // "Da data"
    int cxVerticalGrid2EditorRow9 = -1; // "à data"
    int cxVerticalGrid2EditorRow3 = -1; // "Do Ano"
    int cxVerticalGrid2EditorRow6 = -1; // "ao Ano"
    int cxVerticalGrid2EditorRow2 = -1; // "Do Mês"
    int cxVerticalGrid2EditorRow7 = -1; // "ao Mês"
    int cxVerticalGrid2EditorRow4 = -1; // "Do Valor"
    int cxVerticalGrid2EditorRow5 = -1; // "Ao Valor"

    void FormCreate();
    void FormResize();
    void cxComboBox1PropertiesChange();
    void cxButton5Click(); // patient filter
    void cxButton8Click();
    void cxVerticalGridPacienteEditPropertiesButtonClick();
    void cxGrid1DBTableView1DblClick();
    void cxButton1Click(); // sales view
    void cxButton2Click();
    void veClick(); // print preview of the sales grid
    void Exportarpara1Click(); // the sales grid to an .xls workbook

    // The sales grid's cell style: a row below a set target stands out.
    const ui::Style* cxGrid2DBTableView1StylesGetContentStyle(int row) const;
    // The sales grid as printed (title, page set-up, footer sums).
    ui::GridPrint salesPrint() const;
    // Writes the sales grid to an .xls file; false with *error set when it cannot.
    bool exportSales(const QString& file, QString* error) const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void buildUi();
};

extern TFfiltro* Ffiltro;

} // namespace clinic
