/*
 * Shows the time-clock punches of relogio_ponto in a read-only grid under a drawn banner. The
 * constructor builds the query, the grid and the refresh button, then opens the query through
 * FormCreate. The refresh button closes and reopens the same query to read the table again.
 * Frelogio_ponto points at the one window that has been fully built, and is cleared only when that
 * window is destroyed.
 */
#include "Urelogio_ponto.h"

#include "fprincipal.h"
#include "ui/DBGrid.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinic
{

// Set at the end of the constructor and reset in the destructor, so it is non-null only while a
// fully built window exists.
TFrelogio_ponto* Frelogio_ponto = nullptr;

namespace
{

// The banner: a dark band with a clock face at the right.
QPixmap banner(const QSize& size)
{
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), 0);
    g.setColorAt(0, QColor(0x26, 0x26, 0x26));
    g.setColorAt(1, QColor(0x78, 0x78, 0x78));
    p.fillRect(pm.rect(), g);
    p.fillRect(QRect(0, size.height() - 4, size.width(), 4), ui::colours::red);
    // Clock radius and centre come from the band's size; for the 895x104 banner used below, r =
    // 104/2 - 14 = 38 and the centre is (895 - 38 - 30, 50) = (827, 50), leaving 30 px to the
    // right edge.
    const int r = size.height() / 2 - 14;
    const QPoint c(size.width() - r - 30, size.height() / 2 - 2);
    p.setPen(QPen(Qt::white, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
    // Twelve ticks 30 degrees apart, each drawn in a translated and rotated frame that is restored
    // afterwards. Ticks at 0, 3, 6 and 9 o'clock (i % 3 == 0) run 8 px inward from the rim; the
    // others run 4 px.
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(c);
        p.rotate(i * 30);
        p.drawLine(0, -r + 4, 0, -r + (i % 3 == 0 ? 12 : 8));
        p.restore();
    }
    // The white hand points straight up and stops 14 px short of the rim; the red hand drawn after
    // it points right and slightly down.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPoint(0, -r + 14));
    p.setPen(QPen(ui::colours::red, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c, c + QPoint(r - 18, 6));
    return pm;
}

} // namespace

TFrelogio_ponto::TFrelogio_ponto(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Frelogio_ponto"));
    setWindowTitle(QString());
    setFixedSize(895, 720);

    Qregisto = new db::Query(Fpai->IBODatabase1, this);
    Qregisto->setObjectName(QStringLiteral("Qregisto"));
    Qregisto->setReadOnly(true);
    // Rows come in id order, so the grid lists the punches in the order their rows were written.
    Qregisto->sql() << QStringLiteral("select * from relogio_ponto") << QStringLiteral("order by id");
    dsregisto = new db::DataSource(Qregisto, this);
    dsregisto->setObjectName(QStringLiteral("dsregisto"));
    dsregisto->autoEdit = false;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The fixed height matches the 104 px pixmap drawn for it; Label15 is placed 10 px above the
    // banner's bottom edge, measured after adjustSize has given it its real height.
    Image1->setFixedHeight(104);
    Image1->setPixmap(banner(QSize(895, 104)));
    Label15 = new QLabel(QStringLiteral("Relógio de Ponto"), Image1);
    Label15->setObjectName(QStringLiteral("Label15"));
    Label15->setFont(QFont(QStringLiteral("Tahoma"), 12));
    Label15->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    Label15->adjustSize();
    Label15->move(12, 104 - Label15->height() - 10);
    root->addWidget(Image1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* mid = new QVBoxLayout(Panel1);
    mid->setContentsMargins(0, 0, 0, 0);
    cxGrid1 = new ui::DBGrid(Panel1);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->addColumn(QStringLiteral("UTILIZADOR"), QStringLiteral("Utilizador"), 429);
    // Entrada, Saída and Inválida are check columns; with NoEditTriggers set below, the grid only
    // displays them.
    cxGrid1->addCheckColumn(QStringLiteral("ENTRADA"), QStringLiteral("Entrada"), 90);
    cxGrid1->addCheckColumn(QStringLiteral("SAIDA"), QStringLiteral("Saída"), 70);
    cxGrid1->addColumn(QStringLiteral("DATA_HORA"), QStringLiteral("Data/Hora "), 219);
    cxGrid1->addCheckColumn(QStringLiteral("INVALIDO"), QStringLiteral("Inválida"), 79);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    ui::GridStyleSheet sheet = ui::cxGridTableViewStyleSheet1();
    sheet.background = ui::cxStyle(10);
    sheet.content = ui::cxStyle(2);
    sheet.group = ui::cxStyle(13);
    cxGrid1->applyStyleSheet(sheet);
    cxGrid1->setDataSource(dsregisto);
    mid->addWidget(cxGrid1);
    root->addWidget(Panel1, 1);

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(33);
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(6, 3, 6, 3);
    cxButton1 = new QPushButton(QStringLiteral("Actualizar"), Panel2);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    bottom->addWidget(cxButton1);
    bottom->addStretch(1);
    root->addWidget(Panel2);

    // The click handler runs inside ui::guarded.
    connect(cxButton1, &QPushButton::clicked, this, [this] { ui::guarded([this] { cxButton1Click(); }); });
    // The table is read once while the window is being built, so it opens already filled.
    FormCreate();
    Frelogio_ponto = this; // only once whole: see ui::markWindow
}

TFrelogio_ponto::~TFrelogio_ponto()
{
    if (Frelogio_ponto == this)
        Frelogio_ponto = nullptr;
}

void TFrelogio_ponto::FormCreate()
{
    Qregisto->open();
}

void TFrelogio_ponto::cxButton1Click()
{
    // Closing before opening makes the query read relogio_ponto again instead of keeping the rows
    // it already holds.
    Qregisto->close();
    Qregisto->open();
}

} // namespace clinic
