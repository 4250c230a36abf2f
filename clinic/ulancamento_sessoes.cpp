/*
 * Shows and edits the treatment-session packs of the patient list's current patient. Qsessoes
 * reads lancamento_sessoes by :num_paciente with Fcrm->Ds_Crm as its master, and Qgrupo reads
 * grupo_lesao for the group combo; every editor is bound to one of their data sources. New goes
 * through cxButton2Click, which makes sure a saved patient is current and the query points at it
 * before appending; the query events then fill the new row, check and stamp it before each post,
 * and reload after it. Closing passes through done and askToSaveBeforeClosing, and a startup
 * function hooks openForPatient to the patient card.
 */
#include "ulancamento_sessoes.h"

#include "Pictures.h"
#include "RecordBand.h"
#include "Ucrm.h"
#include "Ugrupo_sessao.h"
#include "Upaciente.h"
#include "fprincipal.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/PictureButton.h"
#include "ui/RecordToolbar.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

namespace clinic
{

// The one open instance: set at the end of the constructor, and cleared by the destructor only if
// it still points at that dialog.
TFsessoes* Fsessoes = nullptr;

namespace
{

// The banner: a band with a row of ticked session boxes.
QPixmap banner(int w, int h)
{
    QPixmap pm = bannerGround(w, h, QColor(0x14, 0x5A, 0x32), QColor(0x52, 0xBE, 0x80));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 2));
    // Four 16 px boxes, 22 px apart from x = 14 and centred on the band's height; only the first
    // three get a two-stroke tick.
    for (int i = 0; i < 4; ++i) {
        const QRectF box(14 + i * 22, h / 2.0 - 8, 16, 16);
        p.drawRect(box);
        if (i < 3) {
            p.drawLine(box.topLeft() + QPointF(3, 8), box.topLeft() + QPointF(7, 12));
            p.drawLine(box.topLeft() + QPointF(7, 12), box.topLeft() + QPointF(13, 4));
        }
    }
    return pm;
}

// A 22×22 gear on a transparent ground: eight teeth drawn at 45° steps about the centre, a 7 px
// disc, and a white 3 px hub.
QPixmap gearPicture()
{
    QPixmap pm(22, 22);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x50, 0x50, 0x50));
    p.translate(11, 11);
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2, -10, 4, 5));
        p.rotate(45);
    }
    p.drawEllipse(QPointF(0, 0), 7, 7);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 3, 3);
    return pm;
}

} // namespace

bool askToSaveBeforeClosing(db::Query& q)
{
    // A query that is not editing lets the window close with no question.
    if (!q.isEditing())
        return true;
    // The post or cancel runs inside ui::guarded, and its result is returned unchanged, so the
    // window closes only when that call gives true.
    return ui::guarded([&] {
        if (ui::Dialogs::askYesNo(QStringLiteral("Deseja guardar este registo?")))
            q.post();
        else
            q.cancel();
    });
}

TFsessoes::TFsessoes(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fsessoes"));
    setWindowTitle(QString());
    // The fixed width matches the 675 px banner drawn below.
    setFixedSize(675, 191);
    db::Connection* c = Fpai->IBODatabase1;

    Qsessoes = new db::Query(c, this);
    Qsessoes->setObjectName(QStringLiteral("Qsessoes"));
    Qsessoes->sql() << QStringLiteral("select * from lancamento_sessoes")
                    << QStringLiteral("where num_paciente=:num_paciente") << QStringLiteral("order by id");
    // The patient list's data source is the master; cxButton2Click still compares the parameter
    // with the current patient before appending.
    Qsessoes->setMasterSource(Fcrm->Ds_Crm);
    Qsessoes->events.afterInsert = [this](db::Query&) { QsessoesAfterInsert(); };
    Qsessoes->events.beforePost = [this](db::Query&) { QsessoesBeforePost(); };
    Qsessoes->events.afterPost = [this](db::Query&) { QsessoesAfterPost(); };
    Ds_sessoes = new db::DataSource(Qsessoes, this);
    Ds_sessoes->setObjectName(QStringLiteral("Ds_sessoes"));
    // Off here, while ds_grupo below has it on.
    Ds_sessoes->autoEdit = false;

    Qgrupo = new db::Query(c, this);
    Qgrupo->setObjectName(QStringLiteral("Qgrupo"));
    Qgrupo->sql() << QStringLiteral("select * from grupo_lesao") << QStringLiteral("order by id");
    Qgrupo->events.beforePost = [this](db::Query&) { QgrupoBeforePost(); };
    Qgrupo->events.afterPost = [this](db::Query&) { QgrupoAfterPost(); };
    ds_grupo = new db::DataSource(Qgrupo, this);
    ds_grupo->setObjectName(QStringLiteral("ds_grupo"));
    ds_grupo->autoEdit = true;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* band = new QLabel(this);
    band->setObjectName(QStringLiteral("Image1"));
    band->setPixmap(banner(675, 40));
    band->setFixedHeight(40);
    // Record buttons sit at fixed places on the band: 28 px square, 34 px apart from x = 535, so
    // the last one ends at 665, inside the 675 px width.
    auto nav = [band](const QString& name, ui::RecordToolbar::Button b, const QString& hint, int x) {
        auto* p = new ui::PictureButton(band);
        p->setObjectName(name);
        p->setPixmap(ui::RecordToolbar::picture(b, { 28, 28 }).pixmap(28, 28));
        p->setToolTip(hint);
        p->setGeometry(x, 6, 28, 28);
        return p;
    };
    Image2 = nav(QStringLiteral("Image2"), ui::RecordToolbar::First, QStringLiteral("Primeiro registo"), 535);
    Image3 = nav(QStringLiteral("Image3"), ui::RecordToolbar::Prior, QStringLiteral("Registo anterior"), 569);
    Image5 = nav(QStringLiteral("Image5"), ui::RecordToolbar::Next, QStringLiteral("Registo seguinte"), 603);
    Image4 = nav(QStringLiteral("Image4"), ui::RecordToolbar::Last, QStringLiteral("Último registo"), 637);
    // Each move is wrapped in ui::guarded, like the gear button below.
    connect(Image2, &ui::PictureButton::clicked, this, [this] { ui::guarded([this] { Qsessoes->first(); }); });
    connect(Image3, &ui::PictureButton::clicked, this, [this] { ui::guarded([this] { Qsessoes->prior(); }); });
    connect(Image5, &ui::PictureButton::clicked, this, [this] { ui::guarded([this] { Qsessoes->next(); }); });
    connect(Image4, &ui::PictureButton::clicked, this, [this] { ui::guarded([this] { Qsessoes->last(); }); });
    root->addWidget(band);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(10, 8, 10, 4);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(4);
    auto edit = [this](const QString& name, const QString& field, bool readOnly) {
        auto* e = new ui::DBEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        e->setDataBinding(Ds_sessoes, field);
        return e;
    };
    auto number = [this](const QString& name, const QString& field, bool readOnly) {
        auto* e = new ui::DBNumberEdit(this);
        e->setObjectName(name);
        e->setReadOnly(readOnly);
        e->setFixedWidth(70);
        e->setDataBinding(Ds_sessoes, field);
        return e;
    };
    auto check = [this](const QString& name, const QString& text, const QString& field) {
        auto* b = new ui::DBCheckBox(text, this);
        b->setObjectName(name);
        b->setDataBinding(Ds_sessoes, field);
        return b;
    };
    // Patient number and name are read-only: QsessoesAfterInsert copies them from the patient.
    cxDBTextEdit1 = edit(QStringLiteral("cxDBTextEdit1"), QStringLiteral("NUM_PACIENTE"), true);
    cxDBTextEdit1->setFixedWidth(60);
    cxDBTextEdit2 = edit(QStringLiteral("cxDBTextEdit2"), QStringLiteral("NOME"), true);
    auto* nameRow = new QHBoxLayout;
    nameRow->addWidget(cxDBTextEdit1);
    nameRow->addWidget(cxDBTextEdit2, 1);
    grid->addWidget(ui::caption(QStringLiteral("Nome "), this), 0, 0);
    grid->addLayout(nameRow, 0, 1, 1, 5);

    cxDBLookupComboBox1 = new ui::DBLookupCombo(this);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    // The combo lists grupo_lesao rows showing DESCRICAO and writes the chosen row's ID into
    // GRUPO.
    cxDBLookupComboBox1->setListSource(ds_grupo, QStringLiteral("ID"), { QStringLiteral("DESCRICAO") });
    cxDBLookupComboBox1->setDataBinding(Ds_sessoes, QStringLiteral("GRUPO"));
    Image6 = new ui::PictureButton(this);
    Image6->setObjectName(QStringLiteral("Image6"));
    Image6->setPixmap(gearPicture());
    Image6->setToolTip(QStringLiteral("Configuração Grupo"));
    connect(Image6, &ui::PictureButton::clicked, this, [this] { ui::guarded([this] { Image6Click(); }); });
    auto* groupRow = new QHBoxLayout;
    groupRow->addWidget(cxDBLookupComboBox1, 1);
    groupRow->addWidget(Image6);
    grid->addWidget(ui::caption(QStringLiteral("Grupo"), this), 1, 0);
    grid->addLayout(groupRow, 1, 1);
    cxDBSpinEdit1 = number(QStringLiteral("cxDBSpinEdit1"), QStringLiteral("NUM_SESSOES"), false);
    grid->addWidget(ui::caption(QStringLiteral("Nº sessões"), this), 1, 2);
    grid->addWidget(cxDBSpinEdit1, 1, 3);
    // Read-only; a new pack starts at 0 in QsessoesAfterInsert.
    cxDBSpinEdit2 = number(QStringLiteral("cxDBSpinEdit2"), QStringLiteral("SESSOES_UTILIZADAS"), true);
    grid->addWidget(ui::caption(QStringLiteral("Sessões utilizadas"), this), 1, 4);
    grid->addWidget(cxDBSpinEdit2, 1, 5);

    // Both user fields are read-only because QsessoesBeforePost writes them.
    cxDBTextEdit3 = edit(QStringLiteral("cxDBTextEdit3"), QStringLiteral("UTILIZADOR_ORIGEM"), true);
    grid->addWidget(ui::caption(QStringLiteral("Utilizador Origem"), this), 2, 0);
    grid->addWidget(cxDBTextEdit3, 2, 1);
    cxDBTextEdit4 = edit(QStringLiteral("cxDBTextEdit4"), QStringLiteral("UTILIZADOR"), true);
    grid->addWidget(ui::caption(QStringLiteral("Utilizador"), this), 2, 2);
    grid->addWidget(cxDBTextEdit4, 2, 3, 1, 2);
    cxaprovado = check(QStringLiteral("cxaprovado"), QStringLiteral("Aprovado"), QStringLiteral("VALIDADO"));
    grid->addWidget(cxaprovado, 2, 5);
    // ALTA and PEDIDO_ALTA stay bound to their fields while hidden.
    cxalta = check(QStringLiteral("cxalta"), QStringLiteral("Alta"), QStringLiteral("ALTA"));
    cxalta->hide();
    cxpedido_alta
        = check(QStringLiteral("cxpedido_alta"), QStringLiteral("Pedido Alta"), QStringLiteral("PEDIDO_ALTA"));
    cxpedido_alta->hide();
    grid->setColumnStretch(1, 1);
    root->addLayout(grid);
    root->addStretch(1);

    // addRecordBand is handed the toolbar member and the five button members in the order New,
    // Edit, Save, Cancel, Delete.
    addRecordBand(this, root, QStringLiteral("Panel3"), 40, Ds_sessoes, toolbar,
        { &cxButton2, &cxButton3, &cxButton5, &cxButton4, &cxButton6 });
    // New runs cxButton2Click instead, so a saved patient is ensured first.
    toolbar->setAction(ui::RecordToolbar::New, [this] { cxButton2Click(); });

    // The queries open only after every editor is bound to its source.
    FormCreate();
    Fsessoes = this; // only once whole: see ui::markWindow
}

TFsessoes::~TFsessoes()
{
    // The editors let go of their sources while the window is still whole.
    delete Ds_sessoes;
    delete ds_grupo;
    // A newer instance may already own the global; only this dialog's own pointer is cleared.
    if (Fsessoes == this)
        Fsessoes = nullptr;
    setObjectName(QString());
}

void TFsessoes::FormCreate()
{
    // The approval box is editable only when the current user's ADMINISTRADOR is 1; any other
    // value leaves it read-only.
    cxaprovado->setReadOnly(Fpai->Qutilizador->field(QStringLiteral("ADMINISTRADOR")).asInteger() != 1);
    Qsessoes->open();
    Qgrupo->open();
}

void TFsessoes::cxButton2Click()
{
    // A pack belongs to a saved patient: one still being typed is saved first, with its rules.
    db::Query& crm = *Fcrm->Qcrm;
    // If the patient's post throws, nothing below runs and no pack is appended.
    if (crm.state() == db::Query::Insert || crm.state() == db::Query::Edit)
        crm.post();
    if (!crm.active() || crm.isEmpty() || crm.field(QStringLiteral("NUM_PACIENTE")).isNull()) {
        ui::Dialogs::warning(
            QStringLiteral("Não há um paciente gravado: grave a ficha do paciente antes de lançar sessões."));
        // db::Abort stops the New action after the warning, leaving Qsessoes as it was.
        throw db::Abort();
    }
    // Reopened only when closed or pointed at another patient: with the parameter at 12 and the
    // current patient 15, the query closes, takes 15 and opens, so the new row joins patient 15's
    // packs.
    if (!Qsessoes->active()
        || Qsessoes->param(QStringLiteral("num_paciente")).toLongLong()
            != crm.field(QStringLiteral("NUM_PACIENTE")).value().toLongLong()) {
        Qsessoes->close();
        Qsessoes->setParam(QStringLiteral("num_paciente"), crm.field(QStringLiteral("NUM_PACIENTE")).value());
        Qsessoes->open();
    }
    Qsessoes->append();
}

void TFsessoes::QsessoesAfterInsert()
{
    db::Query& crm = *Fcrm->Qcrm;
    // The new row takes the patient's number and name from the patient list, and no sessions used.
    Qsessoes->field(QStringLiteral("NUM_PACIENTE")).setValue(crm.field(QStringLiteral("NUM_PACIENTE")).value());
    Qsessoes->field(QStringLiteral("NOME")).setValue(crm.field(QStringLiteral("NOME")).value());
    Qsessoes->field(QStringLiteral("SESSOES_UTILIZADAS")).setValue(0);
}

void TFsessoes::QsessoesBeforePost()
{
    // A count the column (INTEGER) holds, and never below none; an empty count stays allowed.
    const db::Field& sessoes = Qsessoes->field(QStringLiteral("NUM_SESSOES"));
    if (!sessoes.isNull()) {
        const qint64 n = sessoes.value().toLongLong();
        // Example: -1 and 2147483648 are refused with the warning and focus on the count; 0 and
        // 2147483647 pass.
        if (n < 0 || n > std::numeric_limits<qint32>::max()) {
            ui::Dialogs::warning(QStringLiteral("Atenção o Nº sessões tem de ser um número inteiro entre 0 e %1!!")
                                     .arg(std::numeric_limits<qint32>::max()));
            cxDBSpinEdit1->setFocus();
            throw db::Abort();
        }
    }
    // Only a new row gets ID 0 and records its creator; every post, new or edited, stamps
    // UTILIZADOR with nome_utilizador.
    if (Qsessoes->state() == db::Query::Insert) {
        Qsessoes->field(QStringLiteral("ID")).setValue(0);
        Qsessoes->field(QStringLiteral("UTILIZADOR_ORIGEM")).setValue(nome_utilizador);
    }
    Qsessoes->field(QStringLiteral("UTILIZADOR")).setValue(nome_utilizador);
}

void TFsessoes::QsessoesAfterPost()
{
    // Every post is followed by a reload of the query.
    Qsessoes->refresh();
}

void TFsessoes::QgrupoBeforePost()
{
    if (Qgrupo->state() == db::Query::Insert)
        Qgrupo->field(QStringLiteral("ID")).setValue(0);
    // ALERTAS is set to 1 on every post, new row or edit.
    Qgrupo->field(QStringLiteral("ALERTAS")).setValue(1);
}

void TFsessoes::QgrupoAfterPost()
{
    Qgrupo->refresh();
}

void TFsessoes::Image6Click()
{
    // The group editor runs modally on the stack and is destroyed when this method returns.
    TFgrupo_sessao dialog(this);
    ui::showModal(dialog);
}

// Accept, reject, Escape and the close box all end in QDialog::done, so each of them passes the
// save question; a false answer leaves the dialog open.
void TFsessoes::done(int r)
{
    if (!askToSaveBeforeClosing(*Qsessoes))
        return;
    QDialog::done(r);
}

void TFsessoes::openForPatient()
{
    // Without the patient list there is no patient to show, so nothing opens.
    if (!Fcrm)
        return;
    // Parented to the patient window when it exists, else the main window, and centred on the main
    // window.
    TFsessoes dialog(Fpaciente ? static_cast<QWidget*>(Fpaciente) : Fpai);
    dialog.move(Fpai->geometry().center() - dialog.rect().center());
    ui::showModal(dialog);
}

namespace
{
void setLinks()
{
    PatientCardLinks::sessionPacks = [] { TFsessoes::openForPatient(); };
}
} // namespace
// Runs setLinks when the QCoreApplication is constructed, so the patient card's session-pack link
// is set before any window uses it.
Q_COREAPP_STARTUP_FUNCTION(setLinks)

} // namespace clinic
