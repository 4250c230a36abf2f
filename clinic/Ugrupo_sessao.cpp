/*
 * Edits the session groups held in Fsessoes' Qgrupo through a one-column editable grid under a
 * painted banner. The dialog owns no query: every action works on that shared cursor, so Fsessoes
 * must exist for as long as the dialog does. Rows are added with the new-item button or Insert and
 * removed with Ctrl+Delete; both keys are caught by the dialog's event filter on the grid. Closing
 * finishes the open cell and asks to save before the dialog may end.
 */
#include "Ugrupo_sessao.h"

#include "ui/CellDelegates.h"
#include "ui/DBGrid.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"
#include "ulancamento_sessoes.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinic
{

TFgrupo_sessao* Fgrupo_sessao = nullptr;

namespace
{

// A green gradient runs from left to right. The bold title is drawn 14 pixels in from either side
// and centred vertically.
QPixmap banner(int w, int h)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(0x14, 0x5A, 0x32));
    g.setColorAt(1, QColor(0x52, 0xBE, 0x80));
    p.fillRect(QRect(0, 0, w, h), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(12);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(14, 0, w - 28, h), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Grupos de Sessões"));
    return pm;
}

// Every use reaches the query of the live Fsessoes window.
db::Query& groups()
{
    return *Fsessoes->Qgrupo;
}

} // namespace

TFgrupo_sessao::TFgrupo_sessao(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fgrupo_sessao"));
    setWindowTitle(QString());
    setFixedSize(557, 344);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* band = new QLabel(this);
    band->setObjectName(QStringLiteral("Image1"));
    band->setPixmap(banner(557, 40));
    root->addWidget(band);

    // The button and the Insert key both call newRow under ui::guarded.
    cxGrid1DBTableView1NewItemRow = ui::newItemRow(this, QStringLiteral("cxGrid1DBTableView1NewItemRow"));
    connect(cxGrid1DBTableView1NewItemRow, &QPushButton::clicked, this, [this] { ui::guarded([this] { newRow(); }); });
    root->addWidget(cxGrid1DBTableView1NewItemRow);

    cxGrid1DBTableView1 = new ui::DBGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    const int descricao
        = cxGrid1DBTableView1->addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Grupo Sessão"), 500);
    cxGrid1DBTableView1->setColumnEditable(descricao, true);
    cxGrid1DBTableView1->setItemDelegateForColumn(descricao, new ui::CellDelegate(cxGrid1DBTableView1));
    cxGrid1DBTableView1->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(descricao, QHeaderView::Stretch);
    cxGrid1DBTableView1->setBackgroundStyle(ui::cxStyle(10));
    // The grid shows and edits Fsessoes' ds_grupo directly, so typed values land in that shared
    // query.
    cxGrid1DBTableView1->setDataSource(Fsessoes->ds_grupo);
    // The filter lets eventFilter take Ctrl+Delete and Insert before the grid handles them.
    cxGrid1DBTableView1->installEventFilter(this);
    root->addWidget(cxGrid1DBTableView1, 1);
    Fgrupo_sessao = this; // only once whole: see ui::markWindow
}

TFgrupo_sessao::~TFgrupo_sessao()
{
    if (Fgrupo_sessao == this)
        Fgrupo_sessao = nullptr;
    setObjectName(QString());
}

// A new row, its first cell focused for typing.
void TFgrupo_sessao::newRow()
{
    // As in done, the cell being typed is finished before the query moves to a new row.
    ui::CellDelegate::finishEdits(cxGrid1DBTableView1);
    groups().append();
    const int row = groups().currentRow();
    // If append leaves no current row, there is nothing to focus, and the method stops quietly.
    if (row < 0)
        return;
    // Column 0 is the description column, the only one added in the constructor.
    const QModelIndex cell = cxGrid1DBTableView1->model()->index(row, 0);
    cxGrid1DBTableView1->setFocus();
    if (!cell.isValid())
        return;
    cxGrid1DBTableView1->setCurrentIndex(cell);
    cxGrid1DBTableView1->edit(cell);
}

// The grid's own delete command (Ctrl+Delete), after the usual question.
void TFgrupo_sessao::deleteRow()
{
    db::Query& q = groups();
    // While a row is being edited, Ctrl+Delete discards that edit instead of deleting. A second
    // press then asks to delete the stored row.
    if (q.isEditing()) {
        q.cancel();
        return;
    }
    // An empty query or a "no" answer leaves everything as it was.
    if (q.isEmpty() || !ui::Dialogs::askYesNo(QStringLiteral("Deseja eliminar este registo?")))
        return;
    q.remove();
}

bool TFgrupo_sessao::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == cxGrid1DBTableView1 && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Delete && (k->modifiers() & Qt::ControlModifier)) {
            ui::guarded([this] { deleteRow(); });
            // Returning true stops the grid from also acting on the key. All other events go to
            // the base filter.
            return true;
        }
        if (k->key() == Qt::Key_Insert) {
            ui::guarded([this] { newRow(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void TFgrupo_sessao::done(int r)
{
    ui::CellDelegate::finishEdits(cxGrid1DBTableView1); // the cell being typed is part of the row
    // When askToSaveBeforeClosing returns false, the dialog stays open and r is dropped. Otherwise
    // QDialog::done closes it with r.
    if (!askToSaveBeforeClosing(groups()))
        return;
    QDialog::done(r);
}

} // namespace clinic
