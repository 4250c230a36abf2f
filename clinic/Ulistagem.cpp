/*
 * Lets the user pick one professional or all of them, plus a date range, then lists the matching
 * bookings in a report built in code and shown in the report preview. The agenda reaches the
 * dialog through a hook set at start-up, which creates one instance per call, shows it modally and
 * then destroys it. Each click of Listar rebuilds the Qdados statement, clears and redesigns
 * frxReport1, offers it the query and a one-row picture data set, and previews the result. One
 * drawing, listPicture, serves at different sizes as the banner, the button icon and the report
 * picture.
 */
#include "Ulistagem.h"

#include "ReportPrinting.h"
#include "Uagenda.h"
#include "fprincipal.h"
#include "reports/Prepared.h"
#include "reports/Report.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/DrawnOnce.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace clinic
{

TFlistagem* Flistagem = nullptr;

namespace
{

// Filled once at application start. Each call of the agenda's hook builds a dialog parented to
// Fpai, shows it modally and deletes it when the lambda returns.
void setLinks()
{
    TFagenda::openListagem = [] {
        std::unique_ptr<TFlistagem> w(new TFlistagem(Fpai));
        ui::showModal(*w);
    };
}
Q_COREAPP_STARTUP_FUNCTION(setLinks)

// Our banner and header picture: a calendar page with the listing's lines.
QImage listPicture(int w, int h)
{
    // The square page has side min(w, h) - 4, a red strip over its top 22%, and four grey lines at
    // 38%, 53%, 68% and 83% of the side. For the 400 x 56 banner the side is 52, and the caption,
    // 18 pixels high (56 / 3 in integers), fills x 66 to 400. The 28 x 28 icon and the 96 x 96
    // report picture get no caption.
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor red = ui::colours::red;
    p.setPen(QPen(red.darker(120), 1.5));
    p.setBrush(Qt::white);
    const double side = std::min(w, h) - 4.0;
    const QRectF page(2, 2, side, side);
    p.drawRoundedRect(page, 4, 4);
    p.fillRect(QRectF(page.left(), page.top(), page.width(), side * 0.22), red);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1.2));
    for (int i = 0; i < 4; ++i) {
        const double y = page.top() + side * (0.38 + i * 0.15);
        p.drawLine(QPointF(page.left() + side * 0.15, y), QPointF(page.right() - side * 0.15, y));
    }
    // Text is drawn only when the image is clearly wider than tall, so square sizes give the bare
    // page.
    if (w > h + 10) {
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(h / 3);
        p.setFont(f);
        p.setPen(QColor(0x40, 0x40, 0x40));
        p.drawText(QRectF(side + 14, 0, w - side - 14, h), Qt::AlignVCenter | Qt::AlignLeft,
            QStringLiteral("Listagem de Marcações"));
    }
    return img;
}

QByteArray png(const QImage& img)
{
    // Encodes the picture as PNG bytes in memory, the form that the report's IMAGEM field
    // receives.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

double mm(double v)
{
    // Every rectangle in designListing is given in millimetres and converted here to report units.
    return v * reports::unitsPerMm;
}

reports::ReportObject textObject(
    const QString& name, const QRectF& rectMm, const QString& text, double points, bool bold = false)
{
    // All text objects share Arial, the given size and weight, and allowed expressions. Callers
    // change alignment, frame or data binding afterwards, and the column headings turn expressions
    // off.
    reports::ReportObject o;
    o.kind = reports::ReportObject::Text;
    o.name = name;
    o.rect = QRectF(mm(rectMm.x()), mm(rectMm.y()), mm(rectMm.width()), mm(rectMm.height()));
    o.text = text;
    o.font.family = QStringLiteral("Arial");
    o.font.pointSize = points;
    o.font.bold = bold;
    o.allowExpressions = true;
    return o;
}

} // namespace

TFlistagem::TFlistagem(QWidget* parent)
    : QDialog(parent)
    , frxReport1(std::make_unique<reports::Report>())
{
    ui::markWindow(this, QStringLiteral("Flistagem"));
    setWindowTitle(QStringLiteral("Listagem de Marcações"));
    setFixedSize(420, 250);
    setAutoFillBackground(true);
    ui::applyStyle(this, ui::Style { QColor(Qt::white), QColor(Qt::black), std::nullopt });

    // Opened in FormShow, not here. It supplies the professionals for the lookup, keyed by
    // COD_UTILIZADOR and showing NOME.
    Qutilizador = new db::Query(Fpai->IBODatabase1, this);
    Qutilizador->setObjectName(QStringLiteral("Qutilizador"));
    Qutilizador->setReadOnly(true);
    Qutilizador->sql() << QStringLiteral("Select * from utilizador") << QStringLiteral("order by cod_utilizador");
    Ds_utilizador = new db::DataSource(Qutilizador, this);
    Ds_utilizador->setObjectName(QStringLiteral("Ds_utilizador"));
    // Its statement is written in cxButton7Click on each run.
    Qdados = new db::Query(Fpai->IBODatabase1, this);
    Qdados->setObjectName(QStringLiteral("Qdados"));
    Qdados->setReadOnly(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 8);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(QPixmap::fromImage(listPicture(400, 56)));
    Image1->setContentsMargins(10, 6, 10, 0);
    root->addWidget(Image1);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel2"));
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(14, 6, 14, 6);
    cxCheck_users = new QCheckBox(QStringLiteral("Todos os Utilizadores"), panel);
    cxCheck_users->setObjectName(QStringLiteral("cxCheck_users"));
    // Checked by default, so a listing needs no professional to be chosen.
    cxCheck_users->setChecked(true);
    cxLookup_users = new ui::DBLookupCombo(panel);
    cxLookup_users->setObjectName(QStringLiteral("cxLookup_users"));
    cxLookup_users->setListSource(Ds_utilizador, QStringLiteral("COD_UTILIZADOR"), { QStringLiteral("NOME") });
    cxDateEdit1 = new ui::DBDateEdit(panel);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit2 = new ui::DBDateEdit(panel);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    grid->addWidget(cxCheck_users, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Utilizador"), panel), 1, 0);
    grid->addWidget(cxLookup_users, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Da data"), panel), 2, 0);
    grid->addWidget(cxDateEdit1, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("à data"), panel), 3, 0);
    grid->addWidget(cxDateEdit2, 3, 1);
    root->addWidget(panel, 1);

    cxButton7 = new QPushButton(ui::drawnOnce(0, [] { return QIcon(QPixmap::fromImage(listPicture(28, 28))); }),
        QStringLiteral("Listar"), this);
    cxButton7->setObjectName(QStringLiteral("cxButton7"));
    cxButton7->setIconSize(QSize(24, 24));
    cxButton7->setAutoDefault(false);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(cxButton7);
    bottom->addSpacing(14);
    root->addLayout(bottom);

    connect(cxButton7, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton7Click()); });
    Flistagem = this; // only once whole: see ui::markWindow
}

TFlistagem::~TFlistagem()
{
    if (Flistagem == this)
        Flistagem = nullptr;
}

void TFlistagem::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // FormShow runs on the first show only; later shows keep the dates and the open query.
    if (!shown_) {
        shown_ = true;
        UI_GUARD(FormShow());
    }
}

void TFlistagem::FormShow()
{
    Qutilizador->open();
    cxDateEdit1->setDate(QDate::currentDate());
    cxDateEdit2->setDate(QDate::currentDate());
}

void TFlistagem::cxButton7Click()
{
    const bool todos = cxCheck_users->isChecked();
    // This check applies only when not listing all. The warning is shown and db::Abort ends the
    // handler before the query is touched.
    if (!todos && cxLookup_users->currentText().isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("O Utilizador é um campo obrigatório!!"));
        throw db::Abort();
    }
    // The statement is rebuilt from nothing on every click, because the user condition appears
    // only when one professional is chosen.
    Qdados->close();
    Qdados->clearParams();
    db::SqlLines& s = Qdados->sql();
    s.clear();
    // Left outer joins keep bookings that have no patient or specialty; their NOME and DESCRICAO
    // come back null. A null texto becomes a single space.
    s.add(QStringLiteral("select a.resource_id,a.datahora_inicio,a.datahora_fim,a.titulo,iif (a.texto is null, ' "
                         "',a.texto) as texto,b.nome,c.descricao from agenda a"));
    s.add(QStringLiteral("left outer join paciente b on (b.num_paciente=a.num_paciente)"));
    s.add(QStringLiteral("left outer join especialidade c on (c.id=a.cod_especialidade)"));
    s.add(QStringLiteral("where 1=1"));
    // The lookup's current text, quoted by db::sqlQuote, is compared with a.resource_id.
    if (!todos)
        s.add(QStringLiteral("and a.resource_id=") + db::sqlQuote(cxLookup_users->currentText()));
    // A booking counts when its start date is on or after "Da data" and its end date is on or
    // before "à data". Both are compared as whole days.
    s.add(QStringLiteral("and cast(a.datahora_inicio as date)>=:data and cast(a.datahora_fim as date)<=:data1"));
    // Ordering by resource_id keeps each professional's rows together. The group header, keyed on
    // RESOURCE_ID, needs this to break once per professional.
    s.add(QStringLiteral("order by a.resource_id,a.datahora_inicio"));
    const QDate from = cxDateEdit1->typedDate(), to = cxDateEdit2->typedDate();
    // A date that does not parse is bound as a null parameter.
    Qdados->setParam(QStringLiteral("data"), from.isValid() ? QVariant(from) : QVariant());
    Qdados->setParam(QStringLiteral("data1"), to.isValid() ? QVariant(to) : QVariant());
    Qdados->open();

    // Cleared first because designListing appends its page to the report's pages.
    frxReport1->clear();
    designListing(*frxReport1);
    // The name frxDBDataset1 matches the data set that the design's bands and cells refer to.
    // AllRows hands over every row of the open query.
    frxReport1->offer(QStringLiteral("frxDBDataset1"), Qdados, reports::RowMode::AllRows);
    auto picture = std::make_shared<reports::TableDataSet>(QStringList { QStringLiteral("IMAGEM") });
    picture->addRow({ png(listPicture(96, 96)) });
    // One row holds the PNG of the 96 x 96 picture, under the data set and field names that the
    // header's Picture1 reads.
    frxReport1->setDataSet(QStringLiteral("Imagem"), picture);
    previewReport(*frxReport1);
}

void TFlistagem::designListing(reports::Report& report)
{
    using reports::Band;
    using reports::ReportObject;
    report.setTitle(QStringLiteral("Listagem de Marcações"));
    reports::Page page;
    page.name = QStringLiteral("Page1");
    // The five columns (196 mm) fill an A4 sheet between narrow margins.
    page.paperWidth = 210;
    page.paperHeight = 297;
    page.leftMargin = page.rightMargin = 7;
    page.topMargin = page.bottomMargin = 10;
    // 210 mm minus the two 7 mm margins leaves 196 mm, exactly the sum 25 + 25 + 78 + 40 + 28 of
    // the columns below.
    const double width = 196;

    Band header;
    header.kind = Band::PageHeader;
    header.name = QStringLiteral("PageHeader1");
    // 24 mm holds the 18 mm picture, the title from 4 to 13 mm, and the date line from 15 to 21 mm
    // at the right edge.
    header.height = mm(24);
    ReportObject picture;
    picture.kind = ReportObject::Picture;
    picture.name = QStringLiteral("Picture1");
    picture.rect = QRectF(0, 0, mm(18), mm(18));
    picture.dataSet = QStringLiteral("Imagem");
    picture.dataField = QStringLiteral("IMAGEM");
    header.objects << picture;
    ReportObject title = textObject(
        QStringLiteral("Memo1"), QRectF(0, 4, width, 9), QStringLiteral("Listagem de Marcações"), 14, true);
    title.hAlign = reports::HAlign::Center;
    header.objects << title;
    ReportObject date
        = textObject(QStringLiteral("Memo2"), QRectF(width - 45, 15, 45, 6), QStringLiteral("Data | [Date]"), 10);
    date.hAlign = reports::HAlign::Right;
    header.objects << date;

    Band group;
    group.kind = Band::GroupHeader;
    group.name = QStringLiteral("GroupHeader1");
    group.condition = QStringLiteral("frxDBDataset1.\"RESOURCE_ID\"");
    // Each professional starts on a new page. The group band carries the "Utilizador" line at 1 mm
    // and the column headings from 8 to 14 mm, which is its full height.
    group.startNewPage = true;
    group.height = mm(14);
    group.objects << textObject(QStringLiteral("Memo3"), QRectF(0, 1, width, 6),
        QStringLiteral("Utilizador : [frxDBDataset1.\"RESOURCE_ID\"]"), 10);

    Band rows;
    rows.kind = Band::MasterData;
    rows.name = QStringLiteral("MasterData1");
    rows.dataSet = QStringLiteral("frxDBDataset1");
    rows.height = mm(5);
    // Both the band and its cells stretch, so a long description makes the row taller than 5 mm.
    rows.stretch = true;

    const struct {
        const char* field;
        const char* caption;
        double width;
    } columns[] = { { "DATAHORA_INICIO", "Início", 25 }, { "DATAHORA_FIM", "Fim", 25 }, { "TEXTO", "Descrição", 78 },
        { "NOME", "Nome", 40 }, { "DESCRICAO", "Especialidade", 28 } };
    double x = 0;
    // Names continue after Memo1 to Memo3. Each column adds a heading and a cell: Memo4 and Memo5
    // for Início, up to Memo12 and Memo13 for Especialidade.
    int n = 4;
    for (const auto& c : columns) {
        ReportObject heading = textObject(
            QStringLiteral("Memo%1").arg(n++), QRectF(x, 8, c.width, 6), QString::fromUtf8(c.caption), 8, true);
        heading.hAlign = reports::HAlign::Center;
        heading.vAlign = reports::VAlign::Center;
        heading.frame = reports::FrameAll;
        heading.allowExpressions = false;
        // Headings go into the group band, so they repeat under each professional's line. Cells go
        // into the data band at the same x and width.
        group.objects << heading;

        ReportObject cell = textObject(QStringLiteral("Memo%1").arg(n++), QRectF(x, 0, c.width, 5), QString(), 8);
        cell.dataSet = QStringLiteral("frxDBDataset1");
        cell.dataField = QString::fromLatin1(c.field);
        cell.frame = reports::FrameLeft | reports::FrameRight | reports::FrameBottom;
        cell.stretch = true;
        cell.maxHeight = true;
        // The two DATAHORA fields print as date and time; the other three print as plain text.
        if (cell.dataField.startsWith(QStringLiteral("DATAHORA"))) {
            cell.formatKind = reports::FormatKind::DateTime;
            cell.format = QStringLiteral("dd-mm-yyyy hh:nn");
        }
        rows.objects << cell;
        x += c.width;
    }

    header.top = 0;
    group.top = mm(30);
    rows.top = mm(50);
    page.bands << header << group << rows;
    report.pages() << page;
}

} // namespace clinic
