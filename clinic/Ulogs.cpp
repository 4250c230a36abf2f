/*
 * Builds and runs the read-only log dialog: a date bar above a grid that shows Qlog_cliente
 * through Ds_log_cliente. The constructor prepares a statement with a :NUM parameter but never
 * opens it, so the grid stays empty until Ok is pressed. cxButton45Click then rebuilds the
 * statement, adding a condition for each date bound that is set, takes the patient number from
 * Fcrm's current row and opens the query. Flogs points at the dialog from the end of its
 * constructor until its destructor clears it.
 */
#include "Ulogs.h"

#include "Ucrm.h"
#include "fprincipal.h"
#include "richtext/Rtf.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace clinic
{

// Set only once construction has finished, and cleared by the destructor only while it still
// points at that dialog.
TFlogs* Flogs = nullptr;

namespace
{

// A day counts only when it is a real date (the empty date of the old editors was 30/12/1899).
bool isSet(const QDate& d)
{
    // The comparison is strict, so 30/12/1899 itself and any earlier date count as unset, and that
    // bound is left out of the statement.
    return d.isValid() && d > QDate(1899, 12, 30);
}

// The design width of the UTILIZADOR column, and the smallest width fitUserColumn ever gives it.
constexpr int userWidth = 83;

// The user's column keeps its design width unless its caption or a name in it needs more; the
// description beside it gives up the room.
void fitUserColumn(ui::DBGrid* grid)
{
    const int c = grid->columnOf(QStringLiteral("UTILIZADOR"));
    // sizeHintForColumn measures only the rows loaded now, so the width has to be fitted again
    // after each reload. For example, a header hint of 70 and a widest name of 120 give 120, and
    // if both are below 83 the column gets 83.
    const int names = static_cast<QAbstractItemView*>(grid)->sizeHintForColumn(c);
    grid->setColumnWidth(c, std::max({ userWidth, grid->horizontalHeader()->sectionSizeHint(c), names }));
}

} // namespace

TFlogs::TFlogs(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Flogs"));
    setWindowTitle(QString());
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(859, 503);

    // It is not opened here: :NUM is never given a value, so rows appear only after
    // cxButton45Click opens the query.
    Qlog_cliente = new db::Query(Fpai->IBODatabase1, this);
    Qlog_cliente->setObjectName(QStringLiteral("Qlog_cliente"));
    Qlog_cliente->setReadOnly(true);
    Qlog_cliente->sql() << QStringLiteral("Select * from log_cliente") << QStringLiteral("where num_cliente=:NUM")
                        << QStringLiteral("order by id desc");
    Ds_log_cliente = new db::DataSource(Qlog_cliente, this);
    Ds_log_cliente->setObjectName(QStringLiteral("Ds_log_cliente"));
    Ds_log_cliente->autoEdit = false;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Panel71 = new QFrame(this);
    Panel71->setObjectName(QStringLiteral("Panel71"));
    Panel71->setFixedHeight(30);
    ui::applyStyle(Panel71, ui::Style { QColor(Qt::white), QColor(Qt::black), std::nullopt });
    auto* top = new QHBoxLayout(Panel71);
    top->setContentsMargins(8, 3, 8, 3);
    Label1 = new QLabel(QStringLiteral("Da Data"), Panel71);
    Label1->setObjectName(QStringLiteral("Label1"));
    cxDateEdit1 = new ui::DBDateEdit(Panel71);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setFixedWidth(110);
    Label2 = new QLabel(QStringLiteral("à Data"), Panel71);
    Label2->setObjectName(QStringLiteral("Label2"));
    cxDateEdit2 = new ui::DBDateEdit(Panel71);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    cxDateEdit2->setFixedWidth(110);
    cxButton45 = new QPushButton(QStringLiteral("Ok"), Panel71);
    cxButton45->setObjectName(QStringLiteral("cxButton45"));
    cxButton45->setFixedWidth(60);
    top->addWidget(Label1);
    top->addWidget(cxDateEdit1);
    top->addSpacing(12);
    top->addWidget(Label2);
    top->addWidget(cxDateEdit2);
    top->addSpacing(12);
    top->addWidget(cxButton45);
    top->addStretch(1);
    root->addWidget(Panel71);

    cxGrid17 = new ui::DBGrid(this);
    cxGrid17->setObjectName(QStringLiteral("cxGrid17"));
    cxGrid17->addColumn(QStringLiteral("ID"), QString(), 44, false);
    cxGrid17->addColumn(QStringLiteral("NUM_CLIENTE"), QString(), 50, false);
    cxGrid17->addColumn(QStringLiteral("DATAHORA"), QStringLiteral("Data Hora"), 120);
    // The column index is kept because the plain-text display and the stretch mode below are both
    // set by position.
    const int descricao = cxGrid17->addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 448);
    cxGrid17->addColumn(QStringLiteral("ORIGEM"), QStringLiteral("Origem"), 91);
    cxGrid17->addColumn(QStringLiteral("UTILIZADOR"), QStringLiteral("Utilizador"), userWidth);
    // DESCRICAO holds rich text; the grid shows only its plain text, which wraps.
    cxGrid17->setColumnDisplay(descricao, [](const QVariant& v, int) { return richtext::plainText(v.toString()); });
    cxGrid17->setWordWrap(true);
    // Each row grows to the height of its wrapped description.
    cxGrid17->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    cxGrid17->horizontalHeader()->setSectionResizeMode(descricao, QHeaderView::Stretch);
    cxGrid17->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid17->setBackgroundStyle(ui::cxStyle(10));
    cxGrid17->setSelectionStyle(ui::cxStyle(18), ui::cxStyle(18));
    cxGrid17->setDataSource(Ds_log_cliente);
    fitUserColumn(cxGrid17);
    root->addWidget(cxGrid17, 1);

    // The click runs inside ui::guarded, so the exception that cxButton45Click rethrows when open
    // fails ends there.
    connect(cxButton45, &QPushButton::clicked, this, [this] { ui::guarded([this] { cxButton45Click(); }); });
    Flogs = this; // only once whole: see ui::markWindow
}

TFlogs::~TFlogs()
{
    // A newer dialog that has already taken Flogs keeps its registration.
    if (Flogs == this)
        Flogs = nullptr;
}

void TFlogs::cxButton45Click()
{
    const QDate from = cxDateEdit1->typedDate(), to = cxDateEdit2->typedDate();

    // The grid is let go while the statement changes, so it is drawn once.
    cxGrid17->setDataSource(nullptr);
    // Closing, clearing the parameters and clearing the text together drop the :NUM binding of the
    // constructor's statement before the new one is built.
    Qlog_cliente->close();
    Qlog_cliente->clearParams();
    Qlog_cliente->sql().clear();
    Qlog_cliente->sql().add(QStringLiteral("Select * from log_cliente a"));
    Qlog_cliente->sql().add(QStringLiteral("where num_cliente=:num"));
    // Casting datahora to a date includes both end days whole. For example, from 01/03 to 01/03
    // lists every entry of that day, whatever its time.
    if (isSet(from))
        Qlog_cliente->sql().add(QStringLiteral("and cast(a.datahora as date)>=:data"));
    if (isSet(to))
        Qlog_cliente->sql().add(QStringLiteral("and cast(a.datahora as date)<=:data2"));
    Qlog_cliente->sql().add(QStringLiteral("order by id desc"));
    // A parameter is set only when its placeholder was added above; an unset bound has neither.
    if (isSet(from))
        Qlog_cliente->setParam(QStringLiteral("data"), from);
    if (isSet(to))
        Qlog_cliente->setParam(QStringLiteral("data2"), to);
    // num stays null when Fcrm is missing, closed or empty. num_cliente=NULL matches no row, so
    // the list then opens empty.
    QVariant num;
    if (Fcrm && Fcrm->Qcrm->active() && !Fcrm->Qcrm->isEmpty())
        num = Fcrm->Qcrm->field(QStringLiteral("NUM_PACIENTE")).value();
    Qlog_cliente->setParam(QStringLiteral("num"), num);
    try {
        Qlog_cliente->open();
    } catch (...) {
        // The grid is given its data source back before the error is rethrown, so it is never left
        // detached.
        cxGrid17->setDataSource(Ds_log_cliente);
        throw;
    }
    cxGrid17->setDataSource(Ds_log_cliente);
    // Names that have just loaded may be wider than the ones before, so the user column is fitted
    // again.
    fitUserColumn(cxGrid17);
}

} // namespace clinic
