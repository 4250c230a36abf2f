/*
 * Shows the value of bookings summed per professional between two dates as a horizontal bar chart,
 * with a print preview of that chart. The agenda reaches the dialog only through the hook set at
 * start-up, which builds one instance per call, shows it modally and then destroys it. The OK
 * button reruns the grouped query with the two dates and copies its rows into the chart. The
 * context menu prints the chart on the page that page() describes, and the same set-up serves both
 * the preview and the rendering.
 */
#include "Ugrafico_vendas.h"

#include "Uagenda.h"
#include "charts/BarChart.h"
#include "fprincipal.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QAction>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace clinic
{

TFgrafico_vendas* Fgrafico_vendas = nullptr;

namespace
{
// Runs once at application start, through Q_COREAPP_STARTUP_FUNCTION below, and fills the agenda's
// hook. Each call of the hook creates a dialog parented to Fpai, shows it modally and deletes it
// through the unique_ptr when the lambda ends.
void setLinks()
{
    TFagenda::openGraficoVendas = [] {
        std::unique_ptr<TFgrafico_vendas> w(new TFgrafico_vendas(Fpai));
        ui::showModal(*w);
    };
}
Q_COREAPP_STARTUP_FUNCTION(setLinks)
} // namespace

TFgrafico_vendas::TFgrafico_vendas(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fgrafico_vendas"));
    setWindowTitle(QStringLiteral("Fgrafico_vendas"));
    setFixedSize(860, 560);

    // Read-only, and opened only in cxButton1Click once both dates are filled.
    Qgrafico = new db::Query(Fpai->IBODatabase1, this);
    Qgrafico->setObjectName(QStringLiteral("Qgrafico"));
    Qgrafico->setReadOnly(true);
    // One row per professional; no join to the users, whose columns the chart does not use and
    // whose shared names would count a booking twice.
    Qgrafico->sql() << QStringLiteral("select sum (a.valor_marcacao)as Valor, a.resource_id as Nome from agenda a")
                    << QStringLiteral("where 1=1") << QStringLiteral("and cast(a.datahora_inicio as date)>=:data1")
                    << QStringLiteral("and cast(a.datahora_inicio as date)<=:data2")
                    << QStringLiteral("group by a.resource_id");
    Ds_grafico = new db::DataSource(Qgrafico, this);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("Panel1"));
    band->setFixedHeight(40);
    ui::applyStyle(band, ui::Style { QColor(Qt::white), QColor(Qt::black), std::nullopt });
    auto* top = new QHBoxLayout(band);
    top->setContentsMargins(8, 4, 8, 4);
    cxDateEdit1 = new ui::DBDateEdit(band);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setFixedWidth(110);
    cxDateEdit2 = new ui::DBDateEdit(band);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    cxDateEdit2->setFixedWidth(110);
    cxButton1 = new QPushButton(QStringLiteral("OK"), band);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setAutoDefault(false);
    top->addWidget(new QLabel(QStringLiteral("Da data"), band));
    top->addWidget(cxDateEdit1);
    top->addSpacing(8);
    top->addWidget(new QLabel(QStringLiteral("à data"), band));
    top->addWidget(cxDateEdit2);
    top->addSpacing(8);
    top->addWidget(cxButton1);
    top->addStretch(1);
    root->addWidget(band);

    cxGrid1DBChartView1 = new charts::BarChart(this);
    cxGrid1DBChartView1->setObjectName(QStringLiteral("cxGrid1DBChartView1"));
    cxGrid1DBChartView1->setOrientation(charts::BarChart::Orientation::Bars);
    cxGrid1DBChartView1->setReverseCategories(true); // the first professional at the top
    cxGrid1DBChartView1->setColourByCategory(true);
    cxGrid1DBChartView1->setLegendVisible(false);
    cxGrid1DBChartView1->setAmountAxis(QStringLiteral("Volume de Vendas"), QStringLiteral("%.0f"));
    // The bar labels show each sum through ui::groupedNumber with two decimals, while the axis
    // shows whole numbers.
    cxGrid1DBChartView1->setValueLabels([](double v) { return ui::groupedNumber(v, 2); });
    cxGrid1DBChartView1->setContextMenuPolicy(Qt::CustomContextMenu);
    root->addWidget(cxGrid1DBChartView1, 1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    ImprimirGrfico1 = PopupMenu1->addAction(QStringLiteral("Imprimir Gráfico"));
    ImprimirGrfico1->setObjectName(QStringLiteral("ImprimirGrfico1"));

    connect(cxButton1, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton1Click()); });
    // The menu point arrives in chart coordinates and is mapped to the screen before the popup
    // opens.
    connect(cxGrid1DBChartView1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopupMenu1->popup(cxGrid1DBChartView1->mapToGlobal(at)); });
    connect(ImprimirGrfico1, &QAction::triggered, this, [this] { UI_GUARD(ImprimirGrfico1Click()); });

    // FormCreate runs under ui::guarded while the dialog is still being built, before the global
    // pointer is set.
    ui::guarded([this] { FormCreate(); });
    Fgrafico_vendas = this; // only once whole: see ui::markWindow
}

TFgrafico_vendas::~TFgrafico_vendas()
{
    // The pointer is cleared only when it still points at this dialog, so destroying an older
    // instance never clears a newer one's pointer.
    if (Fgrafico_vendas == this)
        Fgrafico_vendas = nullptr;
}

void TFgrafico_vendas::FormCreate()
{
    cxDateEdit1->setDate(QDate::currentDate());
    cxDateEdit2->setDate(QDate::currentDate());
}

void TFgrafico_vendas::cxButton1Click()
{
    // Both edits must hold text. Otherwise the warning is shown and db::Abort leaves the handler
    // before the query is touched.
    if (cxDateEdit1->text().trimmed().isEmpty() || cxDateEdit2->text().trimmed().isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("Atenção terá de preencher o intervalo de datas!!"));
        throw db::Abort();
    }
    const QDate from = cxDateEdit1->typedDate(), to = cxDateEdit2->typedDate();
    // The query is closed, given the dates and opened again, so each click reads the bookings
    // anew. The casts make both bounds whole days: a booking starting late on the "à data" day
    // still counts, because only its date is compared.
    Qgrafico->close();
    Qgrafico->setParam(QStringLiteral("data1"), from);
    Qgrafico->setParam(QStringLiteral("data2"), to);
    Qgrafico->open();

    // One bar per row, in the server's order.
    QStringList names;
    QVector<double> values;
    const int nome = Qgrafico->field(QStringLiteral("NOME")).index();
    const int valor = Qgrafico->field(QStringLiteral("VALOR")).index();
    // Rows are read by column indexes found once by name. NOME holds resource_id, so each bar is
    // labelled with that value. With no rows, both lists stay empty.
    for (int r = 0; r < Qgrafico->rowCount(); ++r) {
        names << Qgrafico->valueAt(r, nome).toString();
        values << Qgrafico->valueAt(r, valor).toDouble();
    }
    cxGrid1DBChartView1->setData(names, { values });
}

ui::PageSetup TFgrafico_vendas::page()
{
    // Landscape, with side margins wider than the top and bottom ones. The same set-up sizes the
    // preview pages and the chart's rectangle in printChart.
    ui::PageSetup p;
    p.orientation = QPageLayout::Landscape;
    p.margins = QMarginsF(12.7, 6.35, 12.7, 6.35);
    p.header = 6.35;
    p.footer = 6.35;
    return p;
}

void TFgrafico_vendas::printChart(QPrinter& printer)
{
    QPainter p;
    // If the painter cannot start on the printer, the runtime_error carries the message out and
    // nothing is drawn.
    if (!p.begin(&printer))
        throw std::runtime_error("Não foi possível imprimir.");
    // The chart is drawn into the body rectangle that ui::pageRects computes from page(), so it
    // fills the page inside the margins, header and footer.
    cxGrid1DBChartView1->render(p, ui::pageRects(printer, page()).body);
    p.end();
}

void TFgrafico_vendas::ImprimirGrfico1Click()
{
    // The preview gets page() and a callback that draws the chart onto whichever printer the
    // preview passes it.
    ui::showPrintPreview(this, windowTitle(), page(), [this](QPrinter& printer) { printChart(printer); });
}

} // namespace clinic
