/*
 * Builds a fixed-size, read-only dialog that lists cancelled bookings. A painted grey banner
 * carries the title label, and a grid below it is bound to Fcrm's DS_agendamentos_anulados when
 * Fcrm exists. The global Fagendamento_anulado is set only at the end of construction. The
 * destructor clears it only while it still points to this window.
 */
#include "Uagendamento_anulado.h"

#include "Pictures.h"
#include "Ucrm.h"
#include "ui/DBGrid.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace clinic
{

// The live instance, or null; it stays null until a constructor has run to its end.
TFagendamento_anulado* Fagendamento_anulado = nullptr;

namespace
{

// The window, the banner pixmap and the band label all use this one width, so the picture exactly
// covers the band.
constexpr int clientWidth = 900;

// The banner: a grey band with two crossed-out calendar pages; the title is a label over it.
QPixmap banner(int w, int h)
{
    // The ground is painted first and the two pages are painted over it with the same painter.
    QPixmap pm = bannerGround(w, h, QColor(0x30, 0x30, 0x30), QColor(0x78, 0x78, 0x78));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // Draws one page of side s at (x, y): a white rounded square, a red header a quarter of its
    // height, and a red cross over its lower part. For s = 30 the header is 7.5 px tall and the
    // cross runs from y+13.5 to y+27.
    auto page = [&](double x, double y, double s) {
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(x, y, s, s), 3, 3);
        p.setBrush(ui::colours::red);
        p.drawRect(QRectF(x, y, s, s / 4));
        p.setPen(QPen(ui::colours::red, 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(x + s * 0.25, y + s * 0.45), QPointF(x + s * 0.75, y + s * 0.9));
        p.drawLine(QPointF(x + s * 0.75, y + s * 0.45), QPointF(x + s * 0.25, y + s * 0.9));
    };
    // Two pages that overlap near the right edge, the second 6 px lower. At w = 900 they start at
    // x = 814 and x = 854, and the second ends at 884, 16 px short of the edge.
    page(w - 86, 8, 30);
    page(w - 46, 14, 30);
    return pm;
}

} // namespace

TFagendamento_anulado::TFagendamento_anulado(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fagendamento_anulado"));
    setWindowTitle(QString());
    setFixedSize(clientWidth, 520);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(52);
    auto* band = new QLabel(Panel1);
    band->setPixmap(banner(clientWidth, 52));
    band->setGeometry(0, 0, clientWidth, 52);
    Label1 = new QLabel(QStringLiteral("Agendamentos Anulados"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: white; font-size: 12pt;"));
    Label1->setGeometry(14, 24, 400, 24);
    root->addWidget(Panel1);

    cxGrid1DBTableView1 = new ui::DBGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // The group-by box is on, so the user can group the rows by a column without any code here.
    cxGrid1DBTableView1->setGroupByBox(true);
    cxGrid1DBTableView1->addColumn(QStringLiteral("DATAHORA_INICIO"), QStringLiteral("Inicio"), 130);
    cxGrid1DBTableView1->addColumn(QStringLiteral("DATAHORA_FIM"), QStringLiteral("Fim"), 130);
    cxGrid1DBTableView1->addColumn(QStringLiteral("NUM_PACIENTE"), QStringLiteral("Nº Paciente"), 80);
    // The index of the title column is kept so that this column alone stretches to fill the width.
    const int titulo = cxGrid1DBTableView1->addColumn(QStringLiteral("TITULO"), QStringLiteral("Título"), 300);
    cxGrid1DBTableView1->addColumn(QStringLiteral("TEXTO"), QStringLiteral("TEXTO"), 100, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("RESOURCE_ID"), QStringLiteral("Técnico"), 120);
    cxGrid1DBTableView1->addColumn(QStringLiteral("UTILIZADOR"), QStringLiteral("Utilizador"), 120);
    // No cell can be edited: the dialog only shows the rows.
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(titulo, QHeaderView::Stretch);
    cxGrid1DBTableView1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1DBTableView1->setBackgroundStyle(ui::cxStyle(10));
    cxGrid1DBTableView1->setContentStyle(ui::cxStyle(9));
    cxGrid1DBTableView1->setSelectionStyle(ui::cxStyle(3), ui::cxStyle(3));
    cxGrid1DBTableView1->setHeaderStyle(ui::cxStyle(4));
    // Without Fcrm the grid gets no data source and stays empty.
    if (Fcrm)
        cxGrid1DBTableView1->setDataSource(Fcrm->DS_agendamentos_anulados);
    root->addWidget(cxGrid1DBTableView1, 1);
    Fagendamento_anulado = this; // only once whole: see ui::markWindow
}

TFagendamento_anulado::~TFagendamento_anulado()
{
    // Only the instance the global names clears it, so closing an older window never clears a
    // newer one's pointer.
    if (Fagendamento_anulado == this)
        Fagendamento_anulado = nullptr;
    setObjectName(QString());
}

} // namespace clinic
