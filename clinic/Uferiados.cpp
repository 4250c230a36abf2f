/*
 * Builds the dialog that lists and edits the holidays table, newest date first. Qferiados feeds
 * Ds_feriados, which both the grid and the record toolbar from addRecordBand use. The band's
 * buttons run toolbar actions, but delete is routed through cxButton6Click so it acts only while
 * browsing. Before a new row is posted its ID is set to 0, and after every post the query is
 * refreshed. Closing the dialog cancels an unsaved row without asking.
 */
#include "Uferiados.h"

#include "RecordBand.h"
#include "fprincipal.h"
#include "ui/DBGrid.h"
#include "ui/Guard.h"
#include "ui/RecordToolbar.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace clinic
{

// Set at the end of the constructor and cleared by the destructor only while it still points at
// that dialog.
TFferiados* Fferiados = nullptr;

namespace
{

// Shared by the fixed window size, the banner pixmap and the band label's geometry so the three
// line up.
constexpr int clientWidth = 520;

// The banner: a band with two calendar pages; the title is a label laid over it.
QPixmap banner(int w, int h)
{
    // A left-to-right gradient from dark red to ui::colours::red. At w = 520 the two 30 px pages
    // sit at x 434 and 474, and the second is 6 px lower.
    QPixmap pm(w, h);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(0x8E, 0x1A, 0x12));
    g.setColorAt(1, ui::colours::red);
    p.fillRect(QRect(0, 0, w, h), g);
    // Each page is a white rounded square with a dark top quarter and the day drawn in red below
    // it, at half the page size (15 px for s = 30).
    auto page = [&](double x, double y, double s, const QString& day) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(x, y, s, s), 3, 3);
        p.setBrush(QColor(0x40, 0x40, 0x40));
        p.drawRect(QRectF(x, y, s, s / 4));
        p.setPen(ui::colours::red);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(int(s / 2));
        p.setFont(f);
        p.drawText(QRectF(x, y + s / 4, s, s * 3 / 4), Qt::AlignCenter, day);
    };
    page(w - 86, 8, 30, QStringLiteral("25"));
    page(w - 46, 14, 30, QStringLiteral("1"));
    return pm;
}

} // namespace

TFferiados::TFferiados(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fferiados"));
    // The window title stays empty; Label1 on the band shows the title.
    setWindowTitle(QString());
    setFixedSize(clientWidth, 420);

    Qferiados = new db::Query(Fpai->IBODatabase1, this);
    Qferiados->setObjectName(QStringLiteral("Qferiados"));
    Qferiados->sql() << QStringLiteral("select * from feriados") << QStringLiteral("order by data desc");
    Qferiados->events.beforePost = [this](db::Query&) { QferiadosBeforePost(); };
    Qferiados->events.afterPost = [this](db::Query&) { QferiadosAfterPost(); };
    Ds_feriados = new db::DataSource(Qferiados, this);
    Ds_feriados->setObjectName(QStringLiteral("Ds_feriados"));
    Ds_feriados->autoEdit = false;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(52);
    auto* band = new QLabel(Panel1);
    band->setPixmap(banner(clientWidth, 52));
    band->setGeometry(0, 0, clientWidth, 52);
    // Created after the band label, so as a later sibling it is drawn on top of the pixmap.
    Label1 = new QLabel(QStringLiteral("Feriados"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: white; font-size: 12pt;"));
    Label1->setGeometry(14, 24, 300, 24);
    root->addWidget(Panel1);

    cxGrid1DBTableView1 = new ui::DBGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("ID"), QStringLiteral("ID"), 40, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Descrição"), 340);
    cxGrid1DBTableView1->addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 120);
    // Only the description and date columns can be edited; ID stays read-only.
    cxGrid1DBTableView1->setColumnEditable(columnDescricao, true);
    cxGrid1DBTableView1->setColumnEditable(columnData, true);
    // AnyKeyPressed lets the first typed key open the editor, which editCurrentRow depends on.
    cxGrid1DBTableView1->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(columnDescricao, QHeaderView::Stretch);
    cxGrid1DBTableView1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1DBTableView1->setBackgroundStyle(ui::cxStyle(10));
    cxGrid1DBTableView1->setContentStyle(ui::cxStyle(9));
    cxGrid1DBTableView1->setSelectionStyle(ui::cxStyle(3), ui::cxStyle(3));
    cxGrid1DBTableView1->setHeaderStyle(ui::cxStyle(4));
    cxGrid1DBTableView1->setDataSource(Ds_feriados);
    root->addWidget(cxGrid1DBTableView1, 1);

    // addRecordBand fills toolbar and the five button pointers in the order listed.
    Panel5 = addRecordBand(this, root, QStringLiteral("Panel5"), 40, Ds_feriados, toolbar,
        { &cxButton2, &cxButton3, &cxButton5, &cxButton4, &cxButton6 });
    toolbar->setDeleteQuestion(QStringLiteral("Deseja eliminar este registo ?"));
    // Delete acts only while browsing: a row being typed is neither asked about nor dropped.
    QObject::disconnect(cxButton6, &QToolButton::clicked, toolbar, nullptr);
    // Replaces the toolbar's own handler on cxButton6, so a click runs only cxButton6Click.
    connect(cxButton6, &QToolButton::clicked, this, [this] { cxButton6Click(); });
    // A new or edited row is typed into at once: the first key opens the description's editor.
    connect(toolbar, &ui::RecordToolbar::afterNew, this, [this] { editCurrentRow(); });
    // Both new and edit put the cursor on the description cell of the current row.
    connect(toolbar, &ui::RecordToolbar::afterEdit, this, [this] { editCurrentRow(); });
    Fferiados = this; // only once whole: see ui::markWindow
}

TFferiados::~TFferiados()
{
    if (Fferiados == this)
        Fferiados = nullptr;
    setObjectName(QString());
}

void TFferiados::editCurrentRow()
{
    // A negative row means there is no current record, so nothing is focused.
    const int row = Qferiados->currentRow();
    if (row < 0)
        return;
    // Selecting the description cell and focusing the grid makes the next key start editing it.
    const QModelIndex i = cxGrid1DBTableView1->model()->index(row, columnDescricao);
    cxGrid1DBTableView1->setCurrentIndex(i);
    cxGrid1DBTableView1->setFocus();
}

void TFferiados::cxButton2Click()
{
    toolbar->doNew();
}

void TFferiados::cxButton3Click()
{
    toolbar->doEdit();
}

void TFferiados::cxButton4Click()
{
    toolbar->doCancel();
}

void TFferiados::cxButton5Click()
{
    toolbar->doSave();
}

void TFferiados::cxButton6Click()
{
    // In insert or edit state the click does nothing, so the row being typed is kept.
    if (Qferiados->state() != db::Query::Browse)
        return;
    toolbar->doDelete();
}

void TFferiados::QferiadosBeforePost()
{
    // Only inserts get 0; an edited row keeps its ID.
    if (Qferiados->state() == db::Query::Insert)
        Qferiados->field(QStringLiteral("ID")).setValue(0);
}

void TFferiados::QferiadosAfterPost()
{
    // Newest date first again, with the key the database gave.
    Qferiados->refresh();
}

void TFferiados::done(int r)
{
    // Closing asks nothing: a row being typed is dropped with the window.
    if (Qferiados->isEditing())
        ui::guarded([this] { Qferiados->cancel(); });
    // Runs after any cancel, so the window closes even when an edit was open.
    QDialog::done(r);
}

} // namespace clinic
