/*
 * Charts, for each professional, how many bookings in a date range were concluded and how many
 * were not, as bars. The constructor puts two read-only queries on the main window's shared
 * connection, lays a filter band over the chart and runs FormCreate, which loads the users, fills
 * the professional list and sets both dates to today. The Ok button rebuilds the chart query from
 * the filters, folds its grouped rows into dxMemData1 and hands two sorted series to the chart.
 */
#include "ugrafico.h"

#include "charts/BarChart.h"
#include "fprincipal.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace clinic
{

// Set only at the end of the constructor and cleared by the destructor.
Tfgrafico* fgrafico = nullptr;

Tfgrafico::Tfgrafico(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("fgrafico"));
    setWindowTitle(QString());
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    resize(807, 451);
    setSizeGripEnabled(true);

    // Fpai must already exist: both queries take its connection.
    Qutilizador = new db::Query(Fpai->IBODatabase1, this);
    Qutilizador->setObjectName(QStringLiteral("Qutilizador"));
    Qutilizador->setReadOnly(true);
    Qutilizador->sql() << QStringLiteral("Select * from utilizador") << QStringLiteral("order by cod_utilizador");
    Ds_utilizador = new db::DataSource(Qutilizador, this);
    Ds_utilizador->setObjectName(QStringLiteral("Ds_utilizador"));
    Qgrafico = new db::Query(Fpai->IBODatabase1, this);
    Qgrafico->setObjectName(QStringLiteral("Qgrafico"));
    Qgrafico->setReadOnly(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* band = new QFrame(this);
    band->setObjectName(QStringLiteral("Panel1"));
    band->setFixedHeight(33);
    ui::applyStyle(band, ui::Style { QColor(Qt::white), QColor(Qt::black), std::nullopt });
    auto* top = new QHBoxLayout(band);
    top->setContentsMargins(8, 3, 8, 3);
    Label1 = new QLabel(QStringLiteral("Da data"), band);
    cxDateEdit1 = new ui::DBDateEdit(band);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setFixedWidth(110);
    Label2 = new QLabel(QStringLiteral("à data"), band);
    cxDateEdit2 = new ui::DBDateEdit(band);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    cxDateEdit2->setFixedWidth(110);
    cxtodos = new QCheckBox(QStringLiteral("Todos terapeutas"), band);
    cxtodos->setObjectName(QStringLiteral("cxtodos"));
    cxtodos->setChecked(true);
    Label3 = new QLabel(QStringLiteral("Terapeuta"), band);
    cxLookupComboBox1 = new QComboBox(band);
    cxLookupComboBox1->setObjectName(QStringLiteral("cxLookupComboBox1"));
    cxLookupComboBox1->setMinimumWidth(180);
    cxButton1 = new QPushButton(QStringLiteral("Ok"), band);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setFixedWidth(60);
    top->addWidget(Label1);
    top->addWidget(cxDateEdit1);
    top->addSpacing(8);
    top->addWidget(Label2);
    top->addWidget(cxDateEdit2);
    top->addSpacing(12);
    top->addWidget(cxtodos);
    top->addSpacing(12);
    top->addWidget(Label3);
    top->addWidget(cxLookupComboBox1);
    top->addSpacing(8);
    top->addWidget(cxButton1);
    top->addStretch(1);
    root->addWidget(band);

    cxGrid2 = new charts::BarChart(this);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setOrientation(charts::BarChart::Orientation::Bars);
    cxGrid2->setReverseCategories(true);
    // The order of these titles matches values[0] (not concluded) and values[1] (concluded) built
    // in cxButton1Click.
    cxGrid2->setSeriesTitles({ QStringLiteral("Não Consultado"), QStringLiteral("Consultado") });
    cxGrid2->setLegendVisible(true, Qt::AlignBottom);
    cxGrid2->setBarLabelsVisible(true);
    root->addWidget(cxGrid2, 1);

    connect(cxButton1, &QPushButton::clicked, this, [this] { ui::guarded([this] { cxButton1Click(); }); });

    ui::guarded([this] { FormCreate(); });
    fgrafico = this; // only once whole: see ui::markWindow
}

Tfgrafico::~Tfgrafico()
{
    // Cleared only while it still points at this dialog, so destroying another instance leaves a
    // newer one registered.
    if (fgrafico == this)
        fgrafico = nullptr;
}

void Tfgrafico::FormCreate()
{
    // The rows must be loaded before fillProfessionals reads them.
    Qutilizador->open();
    fillProfessionals();
    const QDate today = QDate::currentDate();
    cxDateEdit1->setDate(today);
    cxDateEdit2->setDate(today);
}

void Tfgrafico::fillProfessionals()
{
    cxLookupComboBox1->clear();
    for (int r = 0; r < Qutilizador->rowCount(); ++r)
        cxLookupComboBox1->addItem(
            Qutilizador->valueAt(r, Qutilizador->field(QStringLiteral("NOME")).index()).toString());
    // No professional starts chosen, so the filter by professional stays off until a name is
    // picked.
    cxLookupComboBox1->setCurrentIndex(-1);
}

void Tfgrafico::cxButton1Click()
{
    // An empty or invalid date goes to the query as NULL, and a comparison with NULL matches no
    // booking.
    const QDate from = cxDateEdit1->typedDate(), to = cxDateEdit2->typedDate();
    // Filtering by one professional needs both the box unticked and a name chosen; unticked with
    // no name still counts everyone. The name shown (NOME) is what gets compared with resource_id.
    const bool one = !cxtodos->isChecked() && cxLookupComboBox1->currentIndex() >= 0;

    // Params are cleared too, so a terapeuta value from an earlier run cannot linger when all
    // professionals are asked for.
    Qgrafico->close();
    Qgrafico->clearParams();
    Qgrafico->sql().clear();
    Qgrafico->sql().add(QStringLiteral("select a.resource_id,a.consulta_concluida,count(*) from agenda a"));
    // A booking counts only when it starts on or after the first date and ends on or before the
    // second, by day: with both set to today, a booking must both start and end today.
    Qgrafico->sql().add(
        QStringLiteral("where cast(a.datahora_inicio as date)>=:data and cast(a.datahora_fim as date)<=:data_fim"));
    if (one) {
        Qgrafico->sql().add(QStringLiteral("and a.resource_id=:terapeuta"));
        Qgrafico->setParam(QStringLiteral("terapeuta"), cxLookupComboBox1->currentText());
    }
    Qgrafico->sql().add(QStringLiteral("group by a.resource_id,a.consulta_concluida"));
    Qgrafico->sql().add(QStringLiteral("order by a.resource_id"));
    Qgrafico->setParam(QStringLiteral("data"), from.isValid() ? QVariant(from) : QVariant());
    Qgrafico->setParam(QStringLiteral("data_fim"), to.isValid() ? QVariant(to) : QVariant());
    Qgrafico->open();

    // One chart row per professional (the result is ordered by professional). The empty flag and
    // 0 come as two result rows and both are bookings not concluded: they are added up.
    dxMemData1.clear();
    QString previous;
    bool first = true;
    // Example: rows (Ana, NULL, 2), (Ana, 0, 1), (Ana, 1, 4), (Rui, 1, 3) give Ana 3 not concluded
    // and 4 concluded, and Rui 0 and 3.
    for (Qgrafico->first(); !Qgrafico->eof(); Qgrafico->next()) {
        const QString professional = Qgrafico->field(QStringLiteral("RESOURCE_ID")).asString();
        // Without first, a leading row whose professional is empty would equal the empty previous
        // and no row would be appended before last() is taken.
        if (first || professional != previous)
            dxMemData1.append(Linha {});
        first = false;
        previous = professional;
        Linha& row = dxMemData1.last();
        row.RESOURCE_ID = professional;
        const db::Field& flag = Qgrafico->field(QStringLiteral("CONSULTA_CONCLUIDA"));
        // A flag other than NULL, 0 or 1 leaves its count out of both series.
        const int count = Qgrafico->field(QStringLiteral("COUNT")).asInteger();
        if (flag.isNull() || flag.asInteger() == 0)
            row.COUNT += count;
        else if (flag.asInteger() == 1)
            row.count1 = count;
    }

    // Categories ascending, as people sort names (accents and case do not split them apart).
    QVector<Linha> sorted = dxMemData1;
    QCollator collator(QLocale(QLocale::Portuguese, QLocale::Portugal));
    std::stable_sort(sorted.begin(), sorted.end(),
        [&](const Linha& a, const Linha& b) { return collator.compare(a.RESOURCE_ID, b.RESOURCE_ID) < 0; });
    QStringList categories;
    QVector<QVector<double>> values(2);
    for (const Linha& row : sorted) {
        categories << row.RESOURCE_ID;
        values[0] << row.COUNT;
        values[1] << row.count1;
    }
    // Each category index lines up with the same index in both value vectors.
    cxGrid2->setData(categories, values);
}

} // namespace clinic
