// The consultations-by-pathology listing.
#include "Ulistagem_lesao.h"

#include "Pictures.h"
#include "ReportPrinting.h"
#include "Ucrm.h"
#include "Upaciente.h"
#include "fprincipal.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace clinic
{

TFlistagem_lesao* Flistagem_lesao = nullptr;

namespace
{

// The banner: a band with a sheet of listed lines.
QPixmap banner(int w, int h)
{
    // Lines start 8 pixels below the sheet's top and repeat every 7 pixels while they stay more
    // than 4 above its bottom. For the 44-pixel banner the sheet spans 6 to 38 and gets lines at
    // 14, 21 and 28.
    QPixmap pm = bannerGround(w, h, QColor(0x1B, 0x4F, 0x72), QColor(0x5D, 0xAD, 0xE2));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF sheet(w - 44, 6, 30, h - 12);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(sheet);
    p.setPen(QPen(QColor(0x1B, 0x4F, 0x72), 2));
    for (double y = sheet.top() + 8; y < sheet.bottom() - 4; y += 7)
        p.drawLine(QPointF(sheet.left() + 5, y), QPointF(sheet.right() - 5, y));
    return pm;
}

void setLinks()
{
    // The patient card calls this hook. Each call builds the dialog on the stack over Fpaciente,
    // shows it modally and destroys it when the lambda returns.
    PatientCardLinks::pathologyListing = [] {
        TFlistagem_lesao dialog(Fpaciente);
        ui::showModal(dialog);
    };
}

} // namespace
// Registers setLinks to run once when the application object is created.
Q_COREAPP_STARTUP_FUNCTION(setLinks)

TFlistagem_lesao::TFlistagem_lesao(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Flistagem_lesao"));
    setWindowTitle(QStringLiteral("Listagem de Patologias"));
    setFixedSize(351, 193);

    Qlesao = new db::Query(Fpai->IBODatabase1, this);
    Qlesao->setObjectName(QStringLiteral("Qlesao"));
    Qlesao->sql() << QStringLiteral("Select * from lesao") << QStringLiteral("order by id");
    Qlesao->setReadOnly(true);
    Ds_lesao = new db::DataSource(Qlesao, this);
    Ds_lesao->setObjectName(QStringLiteral("Ds_lesao"));
    Qdados = new db::Query(Fpai->IBODatabase1, this);
    Qdados->setObjectName(QStringLiteral("Qdados"));
    Qdados->setReadOnly(true);
    // Offered once here. Each print reuses this binding, while cxButton7Click rewrites the
    // statement.
    frxReport1.offer(QStringLiteral("frxDBDataset1"), Qdados, reports::RowMode::AllRows);

    auto* band = new QLabel(this);
    band->setPixmap(banner(351, 44));
    // Widgets sit at fixed positions inside the fixed 351 x 193 window, and the title is drawn in
    // white over the banner.
    band->setGeometry(0, 0, 351, 44);
    auto* title = new QLabel(QStringLiteral("Listagem de Patologias"), this);
    title->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: 14px;"));
    title->setGeometry(12, 10, 260, 24);

    cxCheck_lesao = new QCheckBox(QStringLiteral("Todas as Patologias"), this);
    cxCheck_lesao->setObjectName(QStringLiteral("cxCheck_lesao"));
    cxCheck_lesao->setGeometry(86, 52, 200, 22);
    cxCheck_lesao->setChecked(true);

    const auto label = [this](const QString& text, int x, int y, int w) {
        auto* l = new QLabel(text, this);
        l->setGeometry(x, y, w, 22);
        return l;
    };
    label(QStringLiteral("Patologia"), 12, 80, 70);
    cxLookup_lesao = new ui::DBLookupCombo(this);
    cxLookup_lesao->setObjectName(QStringLiteral("cxLookup_lesao"));
    cxLookup_lesao->setListSource(Ds_lesao, QStringLiteral("ID"), { QStringLiteral("DESCRICAO") });
    cxLookup_lesao->setGeometry(86, 80, 250, 22);
    // Disabled to match the box checked just above; cxCheck_lesaoChange keeps the two in step.
    cxLookup_lesao->setEnabled(false);

    label(QStringLiteral("Da data"), 12, 110, 70);
    cxDateEdit1 = new ui::DBDateEdit(this);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setGeometry(86, 110, 100, 22);
    label(QStringLiteral("à data"), 196, 110, 40);
    cxDateEdit2 = new ui::DBDateEdit(this);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    cxDateEdit2->setGeometry(236, 110, 100, 22);

    cxButton7 = new QToolButton(this);
    cxButton7->setObjectName(QStringLiteral("cxButton7"));
    cxButton7->setIcon(QIcon(printerPicture()));
    cxButton7->setIconSize(QSize(32, 32));
    cxButton7->setToolTip(QStringLiteral("Imprimir"));
    cxButton7->setGeometry(155, 143, 42, 42);

    connect(cxCheck_lesao, &QCheckBox::toggled, this, [this] { UI_GUARD(cxCheck_lesaoChange()); });
    connect(cxButton7, &QToolButton::clicked, this, [this] { UI_GUARD(cxButton7Click()); });
    Flistagem_lesao = this; // only once whole: see ui::markWindow
}

TFlistagem_lesao::~TFlistagem_lesao()
{
    if (Flistagem_lesao == this)
        Flistagem_lesao = nullptr;
}

void TFlistagem_lesao::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Runs on every show, not only the first.
    UI_GUARD(FormShow());
}

void TFlistagem_lesao::FormShow()
{
    // Opened only when not already active, so repeated shows keep the list and its position.
    if (!Qlesao->active())
        Qlesao->open();
}

void TFlistagem_lesao::cxCheck_lesaoChange()
{
    cxLookup_lesao->setEnabled(!cxCheck_lesao->isChecked());
}

void TFlistagem_lesao::cxButton7Click()
{
    const bool todas = cxCheck_lesao->isChecked();
    // When one pathology is chosen, both the shown text and the key must be present. Otherwise the
    // warning is shown and db::Abort ends the handler before the query changes.
    if (!todas && (cxLookup_lesao->currentText().isEmpty() || cxLookup_lesao->keyValue().isNull())) {
        ui::Dialogs::warning(QStringLiteral("A Lesão é um campo obrigatório!!"));
        throw db::Abort();
    }
    const QDate from = cxDateEdit1->typedDate();
    const QDate to = cxDateEdit2->typedDate();
    // The listing covers the patient at the current row of Fcrm's list. Without that window, an
    // open query or a row, the value stays null.
    const QVariant patient = Fcrm && Fcrm->Qcrm->active() && !Fcrm->Qcrm->isEmpty()
        ? Fcrm->Qcrm->field(QStringLiteral("NUM_PACIENTE")).value()
        : QVariant();

    // Closed and emptied of statement and parameters, so each run starts afresh.
    Qdados->close();
    Qdados->sql().clear();
    Qdados->clearParams();
    Qdados->sql().add(QStringLiteral(
        "Select a.data,a.cod_lesao,c.descricao as lesao,b.nome as medico,a.descricao as nota,a.descricao_consulta,"
        "a.exames_imagem,a.diagnostico,a.tratamento,a.observacoes,d.descricao as grupo_lesao from historico_paciente "
        "a"));
    Qdados->sql().add(QStringLiteral("left outer join utilizador b on (b.cod_utilizador=a.medico)"));
    Qdados->sql().add(QStringLiteral("left outer join lesao c on (c.id=a.cod_lesao)"));
    Qdados->sql().add(QStringLiteral("left outer join grupo_lesao d on (d.id=a.cod_grupo_lesao)"));
    // A patient not saved yet has no number: the listing is empty, never a statement cut short.
    if (patient.isNull() || patient.toString().isEmpty())
        Qdados->sql().add(QStringLiteral("where 1=0"));
    else
        Qdados->sql().add(QStringLiteral("where a.num_paciente=") + QString::number(patient.toLongLong()));
    // The key is written as a number, so the id goes into the text without quoting.
    if (!todas)
        Qdados->sql().add(
            QStringLiteral("and a.cod_lesao=") + QString::number(cxLookup_lesao->keyValue().toLongLong()));
    // Each date bound is optional: a date that does not parse adds neither the condition nor its
    // parameter. The checks at the parameters use the same tests, so every placeholder gets a
    // value.
    if (from.isValid())
        Qdados->sql().add(QStringLiteral("and a.data>=:data1"));
    if (to.isValid())
        Qdados->sql().add(QStringLiteral("and a.data<=:data2"));
    // Sorted by pathology, then by date.
    Qdados->sql().add(QStringLiteral("order by a.cod_lesao,a.data"));
    if (from.isValid())
        Qdados->setParam(QStringLiteral("data1"), from);
    if (to.isValid())
        Qdados->setParam(QStringLiteral("data2"), to);
    Qdados->open();

    // printTemplate gets the report, whose frxDBDataset1 now reads the reopened query, together
    // with the template file name.
    printTemplate(frxReport1, QStringLiteral("listagem_patologias.fr3"));
}

} // namespace clinic
