// The patient list: the shared patient and consultation-record cursors with their rules, the
// quick search, the filter panel and the export to Excel.
#include "Ucrm.h"
#include "Pictures.h"
#include "TopBand.h"
#include "richtext/Rtf.h"

#include "Upesquisa.h"
#include "Urelogio_ponto.h"
#include "fprincipal.h"
#include "net/HttpSender.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/DrawnOnce.h"
#include "ui/GridExport.h"
#include "ui/Guard.h"
#include "ui/RecordToolbar.h"
#include "ui/Styles.h"
#include "ui/VerticalGrid.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace clinic
{

// Points to the patient list once its constructor has finished, and is cleared by its destructor.
// The hooks below test it for null, so they do nothing while no list exists or while one is still
// being built.
TFcrm* Fcrm = nullptr;

namespace
{

// The main window reaches the list through its hooks: created at login and by "Base de Dados",
// its creation handler run again by "Agenda", the current patient's card by "Ficha Médica".
const bool hooksSet = [] {
    // The lambda runs once, when this unit's statics are initialised, and fills in the main
    // window's hooks; the bool it returns only gives the lambda a place to run.
    WindowHooks& h = openWindowHooks();
    // Each call builds a new list with no parent, so whoever calls the hook decides where the
    // window lives.
    h.createCrm = []() -> QWidget* { return new TFcrm(); };
    // Runs FormCreate again on the existing list, which reopens the patient cursor with the
    // whole-list statement and reopens the other cursors.
    h.crmFormCreate = [] {
        if (Fcrm)
            Fcrm->FormCreate();
    };
    // Goes through the double-click handler, so the card opens in view mode on whichever patient
    // is current.
    h.crmOpenPatientCard = [] {
        if (Fcrm)
            Fcrm->cxGrid1DBTableView1DblClick();
    };
    return true;
}();

// Columns of the change logs, in the order the texts list them.
const QStringList& patientColumns()
{
    // Built on the first call and kept. changeLog walks this list in order, so this order is the
    // order of the entries in a patient's log text.
    static const QStringList c = { "NUM_PACIENTE", "NOME", "MORADA", "LOCALIDADE", "COD_POSTAL", "NATURALIDADE",
        "PROFISSAO", "EMAIL", "DATA_NASCIMENTO", "CONTACTO1", "CONTACTO2", "SEXO", "TIPO_SANGUE", "NOTAS", "FOTO",
        "FOTO_PACIENTE", "IDADE", "CONTRIBUINTE", "CARTAO_UTENTE", "NUM_BI", "COD_GRUPO", "VALOR", "UTILIZADOR_ORIGEM",
        "UTILIZADOR", "RECEBER_NEWSLETTER", "ULTIMA_NOTA", "ULTIMO_CONTACTO", "VALOR_PRIMEIRA_SESSAO", "PACIENTE_WEB",
        "PASS_WEB", "RESPONSAVEL", "NUM_PROCESSO", "SUBSISTEMA", "NUM_BENEFICIARIO", "ENCAMINHADO_POR", "DATA_REGISTO",
        "REGRA", "FAMILIAR", "CONTACTO_FAMILIAR" };
    return c;
}

const QStringList& recordColumns()
{
    // Same role for consultation records. Only DESCRICAO_CONSULTA among these is logged as plain
    // text taken from rich text.
    static const QStringList c
        = { "ID", "NUM_PACIENTE", "DATA", "HORA", "PESO", "ALTURA", "TENSAO_ARTERIAL", "PULSO", "DESCRICAO_CONSULTA",
              "EXAMES_CLINICOS", "EXAMES_IMAGEM", "DIAGNOSTICO", "TRATAMENTO", "OBSERVACOES", "UTILIZADOR", "ANEXO",
              "MEDICO", "DESCRICAO", "COD_LESAO", "COD_GRUPO_LESAO", "COD_SUBLESAO", "PRIMEIRA_CONSULTA" };
    return c;
}

// A value as the workstation shows it: short dates, long times, decimals with a comma; null is "".
QString regionalText(const QVariant& v, db::FieldKind kind)
{
    // An invalid or null value gives "", which changeLog later writes as "vazio".
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind) {
    case db::FieldKind::Date:
        // A date column may arrive as a QDateTime; only its date part is formatted.
        return db::formatDate(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
    case db::FieldKind::Time:
        return (v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime())
            .toString(QStringLiteral("hh:mm:ss"));
    // A date-time at exactly midnight is shown as a date only, so a value saved as a plain date
    // and read back with a zero time does not count as a change.
    case db::FieldKind::DateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return db::formatDate(dt.date());
        return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    case db::FieldKind::Float: {
        // Six decimals, then trailing zeros and a dangling point are cut: 12.5 gives "12.500000",
        // then "12.5", then "12,5"; 100.0 gives "100.000000", then "100.", then "100". The loop
        // stops once the point is gone, so zeros in the whole part are never cut.
        QString s = QString::number(v.toDouble(), 'f', 6);
        while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
            s.chop(1);
        return s.replace(QLatin1Char('.'), QLatin1Char(','));
    }
    case db::FieldKind::Blob:
        // Bytes are read as Latin-1, one character per byte, so two blobs compare equal only when
        // their bytes match.
        return QString::fromLatin1(v.toByteArray());
    default:
        return v.toString();
    }
}

QString userName()
{
    // The logged-in user's name as it is written to log_cliente.utilizador.
    return Fpai->Qutilizador->field(QStringLiteral("NOME")).asString();
}

// Sets the focus on a control of another window, only while that window exists.
void focusOn(const QString& window, const QString& control)
{
    // Either window or control may be missing, for example when a rule fires with the card closed;
    // then the focus is left as it is.
    if (QWidget* w = ui::findWindow(window))
        if (QWidget* c = w->findChild<QWidget*>(control))
            c->setFocus();
}

// The sex pictures: a blue circle for male, a pink one for female, with the sign.
QIcon sexPicture(bool male)
{
    // The flag and the painting lambda go to ui::drawnOnce, which returns the icon.
    return ui::drawnOnce(male, [&] {
        QPixmap pm(24, 24);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(male ? QColor(0x2F, 0x6F, 0xC8) : QColor(0xD8, 0x4A, 0x8C));
        // The circle is inset by one pixel on each side of the 24-pixel square, so its antialiased
        // edge is not cut off.
        p.drawEllipse(QRectF(1, 1, 22, 22));
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(15);
        p.setFont(f);
        p.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, male ? QStringLiteral("♂") : QStringLiteral("♀"));
        return QIcon(pm);
    });
}

} // namespace

// ---------------------------------------------------------------- the window

TFcrm::TFcrm(QWidget* parent)
    : QWidget(parent)
{
    ui::markWindow(this, QStringLiteral("Fcrm"));
    setWindowState(Qt::WindowMaximized);
    // Every cursor below runs on this one connection.
    db::Connection* c = Fpai->IBODatabase1;

    Qcrm = new db::Query(c, this);
    Qcrm->setObjectName(QStringLiteral("Qcrm"));
    // Every patient of the clinic: the list shows its first rows at once and reads the rest as it
    // is scrolled; a patient sought by number is read by his number. The export, the typed search
    // and the last-row picture read the rest first.
    Qcrm->setFetchOnDemand(true);
    Ds_Crm = new db::DataSource(Qcrm, this);
    // The patient cursor does not go into edit on its own here; openCard and the card put it into
    // insert or edit.
    Ds_Crm->autoEdit = false;
    Qcrm->events.beforeInsert = [this](db::Query&) { QcrmBeforeInsert(); };
    Qcrm->events.afterInsert = [this](db::Query&) { QcrmAfterInsert(); };
    Qcrm->events.beforeEdit = [this](db::Query&) { QcrmBeforeEdit(); };
    Qcrm->events.beforeDelete = [this](db::Query&) { QcrmBeforeDelete(); };
    Qcrm->events.beforePost = [this](db::Query&) { QcrmBeforePost(); };
    Qcrm->events.afterPost = [this](db::Query&) { QcrmAfterPost(); };
    // A cancelled edit drops the log that QcrmBeforePost prepared, so only changes that were
    // written are ever logged.
    Qcrm->events.afterCancel = [this](db::Query&) { patientLog_ = {}; };
    Qcrm->events.afterScroll = [this](db::Query&) { QcrmAfterScroll(); };

    Qhistorico = new db::Query(c, this);
    Qhistorico->setObjectName(QStringLiteral("Qhistorico"));
    // The :num_paciente parameter is filled from the master source set below, so this cursor holds
    // only the current patient's records, the newest first by date and then by time.
    Qhistorico->sql() << QStringLiteral("select * from historico_paciente")
                      << QStringLiteral("where num_paciente=:num_paciente")
                      << QStringLiteral("order by data desc,hora desc");
    Ds_historico = new db::DataSource(Qhistorico, this);
    Ds_historico->autoEdit = false;
    Qhistorico->setMasterSource(Ds_Crm);
    Qhistorico->events.beforeInsert = [this](db::Query&) { QhistoricoBeforeInsert(); };
    Qhistorico->events.afterInsert = [this](db::Query&) { QhistoricoAfterInsert(); };
    Qhistorico->events.beforeEdit = [this](db::Query&) { QhistoricoBeforeEdit(); };
    Qhistorico->events.beforeDelete = [this](db::Query&) { QhistoricoBeforeDelete(); };
    Qhistorico->events.beforePost = [this](db::Query&) { QhistoricoBeforePost(); };
    Qhistorico->events.afterPost = [this](db::Query&) { QhistoricoAfterPost(); };
    // As with patients: a cancelled record edit leaves no pending log.
    Qhistorico->events.afterCancel = [this](db::Query&) { recordLog_ = {}; };

    Qagenda = new db::Query(c, this);
    Qagenda->setObjectName(QStringLiteral("Qagenda"));
    Qagenda->sql() << QStringLiteral("Select * from agenda") << QStringLiteral("order by id");
    // Every booking of the years: rows are read as they are needed (the agenda reads its period whole).
    Qagenda->setFetchOnDemand(true);
    Ds_agenda = new db::DataSource(Qagenda, this);

    Qagendamentos_anulados = new db::Query(c, this);
    Qagendamentos_anulados->setObjectName(QStringLiteral("Qagendamentos_anulados"));
    Qagendamentos_anulados->sql() << QStringLiteral("select * from agendamentos_anulados")
                                  << QStringLiteral("order by id");
    Qagendamentos_anulados->setFetchOnDemand(true);
    DS_agendamentos_anulados = new db::DataSource(Qagendamentos_anulados, this);
    // Called only once both agenda cursors and their sources exist.
    connectAgendaEvents();

    Qgrupo = new db::Query(c, this);
    Qgrupo->setObjectName(QStringLiteral("Qgrupo"));
    Qgrupo->sql() << QStringLiteral("Select * from Grupo") << QStringLiteral("order by id");
    Qgrupo->setReadOnly(true);
    Ds_grupo = new db::DataSource(Qgrupo, this);

    // Qgeral is a scratch cursor shared by the delete checks, the change logs, the export log and
    // the last-note update. Each use closes it and clears its SQL and parameters first, so no
    // statement carries over into the next.
    Qgeral = new db::Query(c, this);
    Qgeral->setObjectName(QStringLiteral("Qgeral"));
    Qaux = new db::Query(c, this);
    Qaux->setObjectName(QStringLiteral("Qaux"));

    WebBrowser1 = new net::HttpSender(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));

    buildUi();
    // The widgets exist before FormCreate opens the cursors, so the grid is already bound to
    // Ds_Crm when the first rows arrive.
    ui::guarded([this] { FormCreate(); });
    Fcrm = this; // only once whole: see ui::markWindow
}

TFcrm::~TFcrm()
{
    // Clears the pointer only when it still names this window, so a newer list is never left
    // without it.
    if (Fcrm == this)
        Fcrm = nullptr;
}

void TFcrm::buildUi()
{
    setWindowTitle(QString());
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top band: pictures at fixed distances from the right edge (FormResize).
    const TopBand band
        = makeTopBand(this, QStringLiteral("Pacientes"), QStringLiteral("Image1"), QStringLiteral("Image2"));
    band.into(Panel2, Image7, Image3, Image4, Image5, Image6);
    Image1 = band.name;
    Image2 = band.title;
    root->addWidget(Panel2);
    // The four band pictures move the patient cursor to its first, previous, next and last row.
    onNavigation(this, band, &TFcrm::Image3Click, &TFcrm::Image4Click, &TFcrm::Image5Click, &TFcrm::Image6Click);

    // Search band.
    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(35);
    ui::applyStyle(Panel4, ui::Style { QColor(Qt::white), {}, {} });
    auto* search = new QHBoxLayout(Panel4);
    search->setContentsMargins(8, 4, 8, 4);
    auto* caption = new QLabel(QStringLiteral("Pesquisa"), Panel4);
    search->addWidget(caption);
    cxbd = new QLineEdit(Panel4);
    cxbd->setObjectName(QStringLiteral("cxbd"));
    cxbd->setMinimumWidth(320);
    search->addWidget(cxbd);
    cxButton26 = new QPushButton(QStringLiteral("ok"), Panel4);
    cxButton26->setObjectName(QStringLiteral("cxButton26"));
    search->addWidget(cxButton26);
    cxButton27 = new QPushButton(QStringLiteral("limpar"), Panel4);
    cxButton27->setObjectName(QStringLiteral("cxButton27"));
    search->addWidget(cxButton27);
    search->addStretch(1);
    root->addWidget(Panel4);

    // Grid and filter panel.
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    cxGrid1DBTableView1 = new ui::DBGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("NUM_PACIENTE"), QStringLiteral("Nº "), 60);
    cxGrid1DBTableView1->addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 260);
    cxGrid1DBTableView1->addColumn(QStringLiteral("MORADA"), QStringLiteral("Morada"), 260);
    cxGrid1DBTableView1->addColumn(QStringLiteral("LOCALIDADE"), QStringLiteral("Localidade"), 140);
    cxGrid1DBTableView1->addColumn(QStringLiteral("EMAIL"), QStringLiteral("E-mail"), 180);
    cxGrid1DBTableView1->addColumn(QStringLiteral("CONTACTO1"), QStringLiteral("Contacto"), 110);
    cxGrid1DBTableView1->addColumn(QStringLiteral("NUM_PROCESSO"), QStringLiteral("Nº Processo"), 80, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("COD_POSTAL"), QStringLiteral("COD_POSTAL"), 80, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("PROFISSAO"), QStringLiteral("Profissão"), 120, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("DATA_NASCIMENTO"), QStringLiteral("Data Nascimento"), 100, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("CONTACTO2"), QStringLiteral("Contacto2"), 110, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("SEXO"), QStringLiteral("Sexo"), 60, false);
    cxGrid1DBTableView1->setDataSource(Ds_Crm);
    // Typing in the grid seeks through the rows it holds; the search box and the filter panel send
    // a new statement instead.
    cxGrid1DBTableView1->setIncrementalSearch(true);
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cxGrid1DBTableView1->setBackgroundStyle(ui::cxStyle(10));
    cxGrid1DBTableView1->setSelectionStyle(ui::cxStyle(3), ui::cxStyle(3));
    cxGrid1DBTableView1->setHeaderStyle(ui::cxStyle(4));
    middle->addWidget(cxGrid1DBTableView1, 1);

    Pfiltro = new QFrame(this);
    Pfiltro->setObjectName(QStringLiteral("Pfiltro"));
    Pfiltro->setFixedWidth(269);
    auto* filter = new QVBoxLayout(Pfiltro);
    filter->setContentsMargins(2, 2, 2, 2);
    cxVerticalGrid1 = new ui::VerticalGrid(Pfiltro);
    cxVerticalGrid1->setObjectName(QStringLiteral("cxVerticalGrid1"));
    cxVerticalGrid1->setCaptionWidth(139);
    cxVerticalGrid1->setRowHeight(24);
    cxVerticalGrid1->addCategory(QStringLiteral("Filtro de Dados"));
    cxVerticalGridLocalidade = cxVerticalGrid1->addTextRow(QStringLiteral("Localidade"));
    cxVerticalGridsexo = cxVerticalGrid1->addComboRow(
        QStringLiteral("Sexo"), { QStringLiteral("Masculino"), QStringLiteral("Feminino") });
    // ilPics[0] is the female picture and ilPics[1] the male one, because sexPicture(false) comes
    // first. The combo's item 0 is "Masculino", so it gets ilPics[1], and item 1, "Feminino", gets
    // ilPics[0].
    ilPics = { sexPicture(false), sexPicture(true) };
    if (auto* sexo = qobject_cast<QComboBox*>(cxVerticalGrid1->editor(cxVerticalGridsexo))) {
        sexo->setIconSize(QSize(24, 24));
        sexo->setItemIcon(0, ilPics[1]);
        sexo->setItemIcon(1, ilPics[0]);
    }
    // A caption only: the two rows after it hold the ages.
    cxVerticalGrididade = cxVerticalGrid1->addLabelRow(QStringLiteral("Idade"));
    cxVerticalGrid_da_idade = cxVerticalGrid1->addTextRow(QStringLiteral("da idade"));
    cxVerticalGrid_a_idade = cxVerticalGrid1->addTextRow(QStringLiteral("à idade"));
    cxVerticalGridProfissao = cxVerticalGrid1->addTextRow(QStringLiteral("Profissão"));
    cxVerticalGridEMail = cxVerticalGrid1->addComboRow(
        QStringLiteral("E-Mail"), { QString(), QStringLiteral("Preenchido"), QStringLiteral("Vazio") });
    cxVerticalGrid1Assinou = cxVerticalGrid1->addCheckRow(QStringLiteral("Consent. RGPD"));
    cxVerticalGrid1Nao_Assinou = cxVerticalGrid1->addCheckRow(QStringLiteral("Sem Consent. RGPD"));
    // Cleared after every row is added, so the filter starts with no values, the checkboxes
    // included.
    cxVerticalGrid1->clear();
    filter->addWidget(cxVerticalGrid1, 1);
    auto* filterButtons = new QHBoxLayout;
    cxButton5 = pictureButton(Pfiltro, QStringLiteral("cxButton5"), tile(QStringLiteral("✓"), QColor(0x2E, 0x8B, 0x57)),
        QStringLiteral("Aplicar o filtro"));
    cxButton8 = pictureButton(Pfiltro, QStringLiteral("cxButton8"), tile(QStringLiteral("✗"), QColor(0x99, 0x99, 0x99)),
        QStringLiteral("Limpar o filtro"));
    filterButtons->addWidget(cxButton5);
    filterButtons->addWidget(cxButton8);
    filterButtons->addStretch(1);
    filter->addLayout(filterButtons);
    // Shown and hidden by cxButton4; it does not change the list until its apply button is
    // pressed.
    Pfiltro->hide();
    middle->addWidget(Pfiltro);
    root->addLayout(middle, 1);

    // Bottom bar.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(37);
    ui::applyStyle(Panel1, ui::Style { QColor(Qt::white), {}, {} });
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->setSpacing(4);
    cxButton2 = pictureButton(Panel1, QStringLiteral("cxButton2"), ui::RecordToolbar::picture(ui::RecordToolbar::New),
        QStringLiteral("Novo paciente"));
    cxButton3 = pictureButton(Panel1, QStringLiteral("cxButton3"), ui::RecordToolbar::picture(ui::RecordToolbar::Edit),
        QStringLiteral("Editar paciente"));
    cxButton6 = pictureButton(Panel1, QStringLiteral("cxButton6"),
        ui::RecordToolbar::picture(ui::RecordToolbar::Delete), QStringLiteral("Eliminar paciente"));
    cxButton7 = pictureButton(Panel1, QStringLiteral("cxButton7"), tile(QStringLiteral("↻"), QColor(0x1E, 0x6F, 0xB8)),
        QStringLiteral("Actualizar a lista"));
    cxButton1 = pictureButton(Panel1, QStringLiteral("cxButton1"), tile(QStringLiteral("?"), QColor(0x55, 0x55, 0x55)),
        QStringLiteral("Pesquisar paciente (F5)"));
    cxButton4 = pictureButton(Panel1, QStringLiteral("cxButton4"), tile(QStringLiteral("▼"), QColor(0x8A, 0x5A, 0x00)),
        QStringLiteral("Filtro de dados"));
    cxButton9 = pictureButton(Panel1, QStringLiteral("cxButton9"),
        tile(QStringLiteral("XLS"), QColor(0x1D, 0x6F, 0x42)), QStringLiteral("Exportar para Excel"));
    cxButton12 = pictureButton(Panel1, QStringLiteral("cxButton12"),
        tile(QStringLiteral("⏱"), QColor(0x55, 0x55, 0x55)), QStringLiteral("Relógio de ponto"));
    // Kept hidden; its handler also refuses anyone who is not an administrator.
    cxButton12->hide();
    for (QPushButton* b : { cxButton2, cxButton3, cxButton6, cxButton7, cxButton1, cxButton4, cxButton9, cxButton12 })
        bar->addWidget(b);
    bar->addStretch(1);
    root->addWidget(Panel1);

    // Hidden parts the rules use.
    Button1 = new QPushButton(QStringLiteral("LOG Consulta"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();
    Button2 = new QPushButton(QStringLiteral("LOG Cliente"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();
    cxDBTimeEdit1Edit = new ui::DBTimeEdit(this);
    cxDBTimeEdit1Edit->setObjectName(QStringLiteral("cxDBTimeEdit1"));
    // Bound read-only to the configuration's ANTECEDENCIA_SMS; the cxDBTimeEdit1() accessor below
    // reads that column from Fpai->Qregisto instead.
    cxDBTimeEdit1Edit->setDataBinding(Fpai->Ds_config, QStringLiteral("ANTECEDENCIA_SMS"));
    cxDBTimeEdit1Edit->setReadOnly(true);
    cxDBTimeEdit1Edit->hide();

    // Handlers.
    connect(cxbd, &QLineEdit::returnPressed, this, [this] { UI_GUARD(cxButton26Click()); });
    connect(cxButton26, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton26Click()); });
    connect(cxButton27, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton27Click()); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton2Click()); });
    connect(cxButton3, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton3Click()); });
    connect(cxButton6, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton6Click()); });
    connect(cxButton7, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton7Click()); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton1Click()); });
    connect(cxButton4, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton4Click()); });
    connect(cxButton5, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton5Click()); });
    connect(cxButton8, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton8Click()); });
    connect(cxButton9, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton9Click()); });
    connect(cxButton12, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton12Click()); });
    // A double-click and Return or Enter in the grid all open the current patient's card in view
    // mode.
    connect(cxGrid1DBTableView1, &ui::DBGrid::doubleClicked, this, [this] { UI_GUARD(cxGrid1DBTableView1DblClick()); });
    connect(cxGrid1DBTableView1, &ui::DBGrid::keyPressed, this,
        [this](int key, Qt::KeyboardModifiers) { UI_GUARD(cxGrid1DBTableView1KeyDown(key)); });

    // Key preview: F5 from any control.
    installEventFilter(this);
    const auto children = findChildren<QWidget*>();
    for (QWidget* w : children)
        w->installEventFilter(this);
    // Places the band pictures once for the width the window has now; resizeEvent does it again
    // after each resize.
    FormResize();
}

bool TFcrm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // F5 is consumed here, so the focused control never receives it; every other key goes on
        // as usual.
        if (k->key() == Qt::Key_F5) {
            UI_GUARD(FormKeyDown(k->key()));
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFcrm::closeEvent(QCloseEvent* e)
{
    // The list lives until the program ends: closing it only minimises it.
    e->ignore();
    ui::minimiseWindow(this);
}

void TFcrm::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FormResize();
}

void TFcrm::FormResize()
{
    const int w = width();
    // A resize can arrive before buildUi has created the band's pictures.
    if (!Image6)
        return;
    placeFromRight(w, Image7, Image3, Image4, Image5, Image6);
}

QTime TFcrm::cxDBTimeEdit1() const
{
    // Gives an empty QTime when there is no main window, its Qregisto is closed, the column is
    // missing or its value is null.
    if (!Fpai || !Fpai->Qregisto->active())
        return {};
    db::Field* f = Fpai->Qregisto->findField(QStringLiteral("ANTECEDENCIA_SMS"));
    return f && !f->isNull() ? f->asTime() : QTime();
}

std::optional<int> TFcrm::responsibleRestriction()
{
    db::Query* u = Fpai->Qutilizador;
    if (u->field(QStringLiteral("TODOS_PACIENTES")).asInteger() == 1)
        return std::nullopt;
    return u->field(QStringLiteral("COD_UTILIZADOR")).asInteger();
}

// ---------------------------------------------------------------- list, search and filter

void TFcrm::FormCreate()
{
    {
        // Opening and moving to the first row run inside one ControlsSuspended scope, which is
        // resumed before the other cursors open.
        db::ControlsSuspended suspended(Qcrm);
        Qcrm->openWith(wholeListSql());
        Qcrm->first();
        suspended.resume();
    }
    // Opened after Qcrm, its master, already stands on its first row.
    Qhistorico->open();
    Qagenda->open();
    Qgrupo->open();
    Qagendamentos_anulados->open();
    sincroniza_agenda = 1;
    if (Fpai->statusUser)
        Fpai->statusUser->setText(QStringLiteral("Utilizador: ") + nome_utilizador);
    if (Fpai->statusDate)
        Fpai->statusDate->setText(QStringLiteral("Data: ") + db::formatDate(QDate::currentDate()));
}

db::SqlLines TFcrm::wholeListSql()
{
    db::SqlLines s;
    s.add(QStringLiteral("select * from paciente"));
    // For a restricted user with code 7 this gives "select * from paciente", "where
    // responsavel=7", "order by num_paciente"; an unrestricted user gets only the first and last
    // lines.
    if (const auto code = responsibleRestriction())
        s.add(QStringLiteral("where responsavel=") + QString::number(*code));
    s.add(QStringLiteral("order by num_paciente"));
    return s;
}

// The list takes a new statement; when the database refuses it (a character it cannot hold, a
// text too long, no server) the list stays as it was.
void TFcrm::showList(const db::SqlLines& sql)
{
    db::ControlsSuspended suspended(Qcrm);
    Qcrm->openWith(sql);
    suspended.resume();
}

void TFcrm::cxButton7Click()
{
    showList(wholeListSql());
}

void TFcrm::cxButton27Click()
{
    // The box is emptied first, so the next Enter does not bring back the old search.
    cxbd->clear();
    cxButton7Click();
}

void TFcrm::cxButton26Click()
{
    // The text exactly as typed; sqlQuote doubles its apostrophes.
    const QString t = db::sqlQuote(cxbd->text());
    db::SqlLines s;
    s.add(QStringLiteral("select * from paciente a"));
    // "1=1" lets every later condition begin with "and", whether or not the responsible-user
    // clause is added.
    s.add(QStringLiteral("where 1=1"));
    if (const auto code = responsibleRestriction())
        s.add(QStringLiteral("and responsavel=") + QString::number(*code));
    s.add(QStringLiteral("and"));
    s.add(QStringLiteral("("));
    s.add(QStringLiteral("   (") + db::accentBlindContaining(QStringLiteral("a.nome"), cxbd->text())
        + QStringLiteral(")"));
    // Spaces are taken out on both sides, so a number typed as "912 345 678" finds one stored as
    // "912345678", and the reverse.
    s.add(QStringLiteral("   or(replace(a.contacto1,' ','')=replace(") + t + QStringLiteral(",' ',''))"));
    s.add(QStringLiteral("   or(replace(a.contacto2,' ','')=replace(") + t + QStringLiteral(",' ',''))"));
    // The e-mail must match exactly, spaces included.
    s.add(QStringLiteral("   or (a.email=") + t + QStringLiteral(")"));
    s.add(QStringLiteral("or(replace(a.contribuinte,' ','')=replace(") + t + QStringLiteral(",' ',''))"));
    s.add(QStringLiteral("or(replace(a.num_processo,' ','')=replace(") + t + QStringLiteral(",' ',''))"));
    s.add(QStringLiteral("or(replace(a.num_bi,' ','')=replace(") + t + QStringLiteral(",' ',''))"));
    s.add(QStringLiteral("or(replace(a.cartao_utente,' ','')=replace(") + t + QStringLiteral(",' ',''))"));
    s.add(QStringLiteral("or(replace(a.num_beneficiario,' ','')=replace(") + t + QStringLiteral(",' ',''))"));
    s.add(QStringLiteral(")"));
    showList(s);
}

void TFcrm::cxButton4Click()
{
    Pfiltro->setVisible(!Pfiltro->isVisible());
}

void TFcrm::cxButton8Click()
{
    // Only the filter values are cleared; the list keeps its rows until the next apply or refresh.
    cxVerticalGrid1->clear();
}

void TFcrm::cxButton5Click()
{
    ui::VerticalGrid* g = cxVerticalGrid1;
    auto filled = [g](int row) { return !g->isEmpty(row); };
    auto value = [g](int row) { return g->value(row).toString(); };

    // Ages are turned into numbers here: text that is not a whole age never reaches the SQL.
    auto age = [&](int row) -> std::optional<qint64> {
        if (!filled(row))
            return std::nullopt;
        bool ok = false;
        const qint64 n = db::parseWholeNumber(value(row), &ok);
        if (!ok || n < 0) {
            ui::Dialogs::warning(QStringLiteral("O campo \"%1\" tem de ser uma idade em anos (um número inteiro)!!")
                                     .arg(g->caption(row)));
            throw db::Abort();
        }
        return n;
    };
    // Both ages are checked before anything else, so a bad "à idade" stops the apply even when "da
    // idade" is valid.
    const auto from = age(cxVerticalGrid_da_idade);
    const auto to = age(cxVerticalGrid_a_idade);

    db::SqlLines s;
    s.add(QStringLiteral("select * from paciente where 1=1"));
    if (const auto code = responsibleRestriction())
        s.add(QStringLiteral("and responsavel=") + QString::number(*code));
    // The text becomes the LIKE pattern as typed and both sides are uppercased, so without % in it
    // this is an exact match that ignores case; with % it matches part of the text.
    if (filled(cxVerticalGridLocalidade))
        s.add(QStringLiteral("and upper(localidade) like upper(") + db::sqlQuote(value(cxVerticalGridLocalidade))
            + QStringLiteral(")"));
    if (filled(cxVerticalGridsexo)) {
        const QString sexo = value(cxVerticalGridsexo);
        // "Masculino" gives sexo=1 and "Feminino" gives sexo=2; any other value adds no condition.
        if (sexo == QStringLiteral("Masculino"))
            s.add(QStringLiteral("and sexo=1"));
        else if (sexo == QStringLiteral("Feminino"))
            s.add(QStringLiteral("and sexo=2"));
    }
    // Ages count whole calendar years, not birthdays: in a year Y, "da idade" 30 keeps births in
    // year Y-30 or earlier, and "à idade" 40 keeps births in year Y-40 or later. The lower bound
    // also drops patients with no birth date.
    if (from)
        s.add(QStringLiteral("and (f_year(data_nascimento)<=f_year(current_date)-") + QString::number(*from)
            + QStringLiteral(") and (data_nascimento is not null)"));
    if (to)
        s.add(QStringLiteral("and f_year(data_nascimento)>=f_year(current_date)-") + QString::number(*to));
    if (filled(cxVerticalGridProfissao))
        s.add(QStringLiteral("and upper(profissao) like upper(") + db::sqlQuote(value(cxVerticalGridProfissao))
            + QStringLiteral(")"));
    if (filled(cxVerticalGridEMail)) {
        const QString e = value(cxVerticalGridEMail);
        // An empty string counts as having no e-mail, just like null.
        if (e == QStringLiteral("Preenchido"))
            s.add(QStringLiteral("and ((email is not null) and (email<>''))"));
        else if (e == QStringLiteral("Vazio"))
            s.add(QStringLiteral("and ((email is null) or (email=''))"));
    }
    // A ticked checkbox adds its condition; an unticked one adds nothing.
    if (g->value(cxVerticalGrid1Assinou).toBool())
        s.add(QStringLiteral("and regra=1"));
    if (g->value(cxVerticalGrid1Nao_Assinou).toBool())
        s.add(QStringLiteral("and ((regra=0) or (regra is null))"));
    s.add(QStringLiteral("order by num_paciente"));
    showList(s);
}

void TFcrm::FormKeyDown(int key)
{
    // F5 reaches this only through the event filter above.
    if (key == Qt::Key_F5)
        cxButton1Click();
}

void TFcrm::cxButton1Click()
{
    // The search dialog is modal; it is destroyed when this handler returns.
    TFpesquisa dialog(Fpai);
    ui::showModal(dialog);
}

void TFcrm::cxButton12Click()
{
    // A user who is not an administrator gets the warning, and db::Abort stops the handler before
    // the viewer is created.
    if (Fpai->Qutilizador->field(QStringLiteral("ADMINISTRADOR")).asInteger() != 1) {
        ui::Dialogs::warning(QStringLiteral("Não tem permissões para aceder a este menu!!"));
        throw db::Abort();
    }
    TFrelogio_ponto viewer(Fpai);
    ui::showModal(viewer);
}

void TFcrm::Image3Click()
{
    Qcrm->first();
}
void TFcrm::Image4Click()
{
    Qcrm->prior();
}
void TFcrm::Image5Click()
{
    Qcrm->next();
}
void TFcrm::Image6Click()
{
    Qcrm->last();
}

// ---------------------------------------------------------------- patient card, delete, export

void TFcrm::openCard(int mode)
{
    // Until the card's unit has linked itself there is nothing to show the row in.
    if (!openPatientCard)
        return;
    // The cursor changes state before the check for an open card, so with the card already open
    // New and Edit still put Qcrm into insert or edit, and that card shows it.
    if (mode == CardNew)
        Qcrm->append();
    else if (mode == CardEdit)
        Qcrm->edit();
    if (ui::findWindow(QStringLiteral("Fpaciente")))
        return; // the open card already shows the current row
    openPatientCard(mode);
}

void TFcrm::cxButton2Click()
{
    openCard(CardNew);
}
void TFcrm::cxButton3Click()
{
    openCard(CardEdit);
}
void TFcrm::cxGrid1DBTableView1DblClick()
{
    openCard(CardView);
}

void TFcrm::cxGrid1DBTableView1KeyDown(int key)
{
    // Both the main Return key and the keypad Enter open the card.
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        cxGrid1DBTableView1DblClick();
}

void TFcrm::cxButton6Click()
{
    // Only a browsed, non-empty list can delete; a pending insert or edit makes the button do
    // nothing.
    if (Qcrm->state() != db::Query::Browse || Qcrm->isEmpty())
        return;
    const QString nome = Qcrm->field(QStringLiteral("NOME")).asString();
    if (!ui::Dialogs::askYesNo(
            ui::BoxKind::Confirmation, QStringLiteral("Deseja eliminar o paciente ") + nome + QStringLiteral(" ?")))
        return;
    // remove runs QcrmBeforeDelete first, and any of its refusals leaves the patient in place.
    Qcrm->remove();
}

void TFcrm::cxButton9Click()
{
    if (Fpai->Qutilizador->field(QStringLiteral("ADMINISTRADOR")).asInteger() != 1) {
        ui::Dialogs::warning(QStringLiteral("Não tem permissões para aceder a esta opção!!"));
        throw db::Abort();
    }
    QString file
        = ui::Dialogs::saveFileName(QStringLiteral("Exportar para Excel"), QStringLiteral("Livro Excel (*.xls)"));
    if (file.isEmpty())
        return;
    // A missing or different suffix gets ".xls" added: "lista" becomes "lista.xls", "lista.XLS"
    // stays as it is and "lista.csv" becomes "lista.csv.xls".
    if (QFileInfo(file).suffix().compare(QStringLiteral("xls"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".xls");

    // Every row of the list, as the grid shows it.
    QString error;
    // When the export fails, the error is shown and db::Abort stops the handler before the log row
    // is written.
    if (!ui::exportGrid(*cxGrid1DBTableView1, QStringLiteral("Pacientes"), file, &error)) {
        ui::Dialogs::error(error);
        throw db::Abort();
    }

    Qgeral->close();
    Qgeral->sql().clear();
    // The export log row has num_cliente -1 and a fixed text, since it belongs to no single
    // patient.
    Qgeral->sql().add(QStringLiteral("insert into log_cliente (id,num_cliente,descricao,utilizador,datahora,origem)"));
    Qgeral->sql().add(QStringLiteral("values (0,-1,'Exportação de Base de Dados de Pacientes para "
                                     "Excel',:utilizador,current_timestamp,'BD Pacientes')"));
    Qgeral->clearParams();
    Qgeral->setParam(QStringLiteral("utilizador"), userName());
    Qgeral->execSQL();
}

// ---------------------------------------------------------------- patient rules

void TFcrm::QcrmBeforeInsert()
{
    Fpai->verifica_inserir();
}

void TFcrm::QcrmAfterInsert()
{
    // Defaults for a new patient: who created the record, and the newsletter set to 1.
    Qcrm->field(QStringLiteral("UTILIZADOR_ORIGEM")).setValue(nome_utilizador);
    Qcrm->field(QStringLiteral("RECEBER_NEWSLETTER")).setValue(1);
}

void TFcrm::QcrmBeforeEdit()
{
    Fpai->verifica_editar();
}

void TFcrm::QcrmBeforeDelete()
{
    Fpai->verifica_eliminar();
    // The key as an integer string, placed straight into the count statements.
    const QString num = QString::number(Qcrm->field(QStringLiteral("NUM_PACIENTE")).asLargeInt());
    // Each count reuses Qgeral, reads the column aliased "num", and closes the cursor again before
    // returning.
    auto count = [this](const QString& first, const QString& second) {
        Qgeral->close();
        Qgeral->sql().clear();
        Qgeral->sql().add(first);
        Qgeral->sql().add(second);
        Qgeral->clearParams();
        Qgeral->open();
        const qint64 n = Qgeral->field(QStringLiteral("NUM")).asLargeInt();
        Qgeral->close();
        return n;
    };
    // The records cursor follows the patient; the database is asked too, in case another window
    // has narrowed that cursor.
    if ((Qhistorico->active() && !Qhistorico->isEmpty())
        || count(QStringLiteral("Select count(a.id)as num from historico_paciente a"),
               QStringLiteral("where num_paciente=") + num)
            > 0) {
        ui::Dialogs::warning(QStringLiteral("Não pode eliminar esta ficha médica, tem Consultas lançadas!!"));
        throw db::Abort();
    }
    // The refusals are checked in order: records, then bookings, then attachments. The first one
    // that applies shows its warning and aborts the delete.
    if (count(QStringLiteral("Select count(a.id)as num from agenda a"), QStringLiteral("where num_paciente=") + num)
        > 0) {
        ui::Dialogs::warning(QStringLiteral("Não pode eliminar esta ficha médica, tem Agendamentos lançados!!"));
        throw db::Abort();
    }
    if (count(
            QStringLiteral("Select count(id)as num from anexos_paciente"), QStringLiteral("where num_paciente=") + num)
        > 0) {
        ui::Dialogs::warning(QStringLiteral("Não pode eliminar esta ficha médica, tem Anexos lançados!!"));
        throw db::Abort();
    }
}

void TFcrm::QcrmBeforePost()
{
    // Both marks are cleared at the start of each post, so nothing from an earlier post carries
    // over.
    patientLog_ = {};
    insertedPatient_ = QVariant();
    const bool inserting = Qcrm->state() == db::Query::Insert;
    if (inserting)
        Qcrm->field(QStringLiteral("NUM_PACIENTE")).setValue(0);
    // A missing name refuses the post, puts the focus on the card's name control when the card is
    // open, and leaves the cursor in insert or edit.
    if (Qcrm->field(QStringLiteral("NOME")).asString().isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("Nome é um campo obrigatório!!"));
        focusOn(QStringLiteral("Fpaciente"), QStringLiteral("cxDBTextEdit1"));
        throw db::Abort();
    }
    // Overwritten on every post, which is why changeLog never lists UTILIZADOR as a change.
    Qcrm->field(QStringLiteral("UTILIZADOR")).setValue(nome_utilizador);
    // A new patient gets no change log; an edit builds its log here, while the cursor still holds
    // the old values.
    if (inserting)
        insertedPatient_ = 0; // marks the insert; the key comes back with the post
    else
        Button2Click();
}

void TFcrm::QcrmAfterPost()
{
    // The change is written: now its log.
    writePendingLog(patientLog_);

    // After an insert insertedPatient_ holds the new key, and after an edit it becomes invalid;
    // QhistoricoBeforeInsert relies on this.
    const QVariant key = Qcrm->field(QStringLiteral("NUM_PACIENTE")).value();
    const bool inserted = insertedPatient_.isValid();
    insertedPatient_ = inserted ? key : QVariant();
    Qcrm->refresh();
    // With no usable key, the cursor goes to the last row, where the list ordered by number
    // usually puts a new patient.
    if (key.isNull() || key.toLongLong() == 0) {
        Qcrm->last();
        return;
    }
    // An edited patient that the current list no longer finds stays wherever the refresh left the
    // cursor; only a new patient makes the list reload.
    if (Qcrm->locate(QStringLiteral("NUM_PACIENTE"), key))
        return;
    // A new patient outside the current search or filter: back to the whole list, so that the
    // cursor can stand on him and not on someone else.
    if (inserted) {
        cxButton7Click();
        Qcrm->locate(QStringLiteral("NUM_PACIENTE"), key);
    }
}

void TFcrm::QcrmAfterScroll()
{
    QWidget* card = ui::findWindow(QStringLiteral("Fpaciente"));
    if (!card)
        return;
    auto* label = card->findChild<QLabel*>(QStringLiteral("Label16"));
    if (!label)
        return;
    const QDate birth = Qcrm->active() ? Qcrm->field(QStringLiteral("DATA_NASCIMENTO")).asDate() : QDate();
    if (!birth.isValid()) {
        label->clear();
        return;
    }
    // Days divided by 365.25 and truncated: 3652 days gives 9.999, so 9 years, and 3653 gives
    // 10.001, so 10. The absolute value keeps a future birth date from giving a negative age.
    const qint64 days = std::llabs(birth.daysTo(QDate::currentDate()));
    const qint64 years = qint64(std::trunc(double(days) / 365.25));
    label->setText(QStringLiteral("Idade: ") + QString::number(years) + QStringLiteral(" anos"));
}

// ---------------------------------------------------------------- consultation-record rules

void TFcrm::QhistoricoBeforeInsert()
{
    Fpai->verifica_inserir();
    // A patient still being inserted is posted first so the record can take his number.
    // QcrmAfterPost has just set insertedPatient_, and any mismatch with the current row stops the
    // record.
    if (Qcrm->state() == db::Query::Insert) {
        Qcrm->post();
        // The record must go to the patient just written, never to whoever is current instead.
        const QVariant key = insertedPatient_;
        if (key.isNull() || Qcrm->field(QStringLiteral("NUM_PACIENTE")).value().toLongLong() != key.toLongLong()) {
            ui::Dialogs::warning(
                QStringLiteral("O paciente foi gravado, mas não está visível na lista de pacientes!!"));
            throw db::Abort();
        }
    }
}

void TFcrm::QhistoricoAfterInsert()
{
    // Defaults for a new record: the current date and time, and the logged-in user's code as the
    // doctor.
    Qhistorico->field(QStringLiteral("DATA")).setValue(QDate::currentDate());
    Qhistorico->field(QStringLiteral("HORA")).setValue(QTime::currentTime());
    Qhistorico->field(QStringLiteral("MEDICO"))
        .setValue(Fpai->Qutilizador->field(QStringLiteral("COD_UTILIZADOR")).value());
}

void TFcrm::QhistoricoBeforeEdit()
{
    Fpai->verifica_editar();
}

void TFcrm::QhistoricoBeforeDelete()
{
    Fpai->verifica_eliminar();
}

void TFcrm::QhistoricoBeforePost()
{
    recordLog_ = {};
    // Every refusal shows its text, puts the focus on the doctor combo of the consultation dialog,
    // and aborts the post.
    auto refuse = [](const QString& text) {
        ui::Dialogs::warning(text);
        focusOn(QStringLiteral("Fconsulta"), QStringLiteral("cxDBLookupComboBox1"));
        throw db::Abort();
    };
    db::Query& h = *Qhistorico;
    // Only the first missing field is reported, in this order: doctor, description, date.
    if (h.field(QStringLiteral("MEDICO")).asString().isEmpty())
        refuse(QStringLiteral("Utilizador é um campo obrigatório!!"));
    if (h.field(QStringLiteral("DESCRICAO_CONSULTA")).asString().isEmpty())
        refuse(QStringLiteral("Atenção Descrição da Consulta é um campo obrigatório!!"));
    if (h.field(QStringLiteral("DATA")).asString().isEmpty())
        refuse(QStringLiteral("Atenção Data da Consulta é um campo obrigatório!!"));
    const bool inserting = h.state() == db::Query::Insert;
    if (inserting)
        h.field(QStringLiteral("ID")).setValue(0);
    // The patient number is copied from the current patient on every post, not only on insert.
    h.field(QStringLiteral("NUM_PACIENTE")).setValue(Qcrm->field(QStringLiteral("NUM_PACIENTE")).value());
    h.field(QStringLiteral("UTILIZADOR")).setValue(nome_utilizador);
    // Only edits are logged, and the log is built before the empty texts below are filled, so
    // those fills never show as changes.
    if (!inserting)
        Button1Click();
    // Each of these text fields left empty is stored as a single space.
    for (const char* name :
        { "DESCRICAO_CONSULTA", "EXAMES_CLINICOS", "EXAMES_IMAGEM", "DIAGNOSTICO", "TRATAMENTO", "OBSERVACOES" }) {
        db::Field& f = h.field(QString::fromLatin1(name));
        if (f.asString().isEmpty())
            f.setValue(QStringLiteral(" "));
    }
}

void TFcrm::QhistoricoAfterPost()
{
    // Written only after the post has succeeded; a failing post leaves nothing pending, because
    // the next BeforePost clears it.
    writePendingLog(recordLog_);

    const QVariant patient = Qcrm->field(QStringLiteral("NUM_PACIENTE")).value();
    // Read again before the dialog closes: when that fails the record is saved all the same, and
    // the dialog stays open on it instead of reading on its way out and telling the failure twice.
    Qhistorico->refresh();
    if (QWidget* dialog = ui::findWindow(QStringLiteral("Fconsulta")))
        dialog->close();
    // Puts the cursor back on the record's patient by number, using the value saved before the
    // refresh.
    Qcrm->locate(QStringLiteral("NUM_PACIENTE"), patient);
    Qgeral->close();
    Qgeral->sql().clear();
    Qgeral->sql().add(QStringLiteral("update paciente a set a.ultima_nota=current_date"));
    // The number is written into the statement as an integer, and the patient's last note is set
    // to today.
    Qgeral->sql().add(QStringLiteral("where a.num_paciente=") + QString::number(patient.toLongLong()));
    Qgeral->clearParams();
    // The record is saved: another workstation holding the patient's row does not make it an error.
    db::followUp([this] { Qgeral->execSQL(); });
}

// ---------------------------------------------------------------- change logs

QString TFcrm::changeLog(db::Query& q, const QStringList& columns, bool consultation) const
{
    QStringList entries;
    for (const QString& name : columns) {
        db::Field* f = q.findField(name);
        // UTILIZADOR is always skipped because the post rules set it just before the log is built;
        // FOTO_PACIENTE is skipped for patients only.
        if (!f || name == QStringLiteral("UTILIZADOR") || (!consultation && name == QStringLiteral("FOTO_PACIENTE")))
            continue;
        QString before = regionalText(f->oldValue(), f->kind());
        QString after = regionalText(f->value(), f->kind());
        // Values are compared as their displayed text, so two nulls, or null and "", make no
        // entry.
        if (before == after)
            continue;
        if (before.isEmpty())
            before = QStringLiteral("vazio");
        if (after.isEmpty())
            after = QStringLiteral("vazio");
        if (consultation && name == QStringLiteral("DESCRICAO_CONSULTA")) {
            // As a rich-text control shows them; an empty value gives an empty text here.
            before = richtext::plainText(f->oldValue().toString());
            after = richtext::plainText(f->value().toString());
        }
        // One entry reads like "NOME Ana - Ana Maria"; entries are joined with " | ", and a
        // record's text starts with "Consulta nº " and its ID.
        entries << name + QLatin1Char(' ') + before + QStringLiteral(" - ") + after;
    }
    if (entries.isEmpty())
        return {};
    QString text = entries.join(QStringLiteral(" | "));
    if (consultation)
        text = QStringLiteral("Consulta nº ") + q.field(QStringLiteral("ID")).asString() + QLatin1Char(' ') + text;
    return text;
}

void TFcrm::Button2Click()
{
    patientLog_ = {};
    // Called only from the post rules; outside an edit it leaves no log.
    if (!Qcrm->isEditing())
        return;
    const QString text = changeLog(*Qcrm, patientColumns(), false);
    if (text.isEmpty())
        return;
    // The pending log holds a set flag, the patient's number, the text and the origin written to
    // log_cliente.
    patientLog_ = { true, Qcrm->field(QStringLiteral("NUM_PACIENTE")).value(), text, QStringLiteral("Ficha Cliente") };
}

void TFcrm::Button1Click()
{
    recordLog_ = {};
    if (!Qhistorico->isEditing())
        return;
    const QString text = changeLog(*Qhistorico, recordColumns(), true);
    if (text.isEmpty())
        return;
    recordLog_ = { true, Qcrm->field(QStringLiteral("NUM_PACIENTE")).value(), text, QStringLiteral("Ficha Consulta") };
}

void TFcrm::writePendingLog(PendingLog& log)
{
    if (!log.set)
        return;
    // The log is copied and cleared before the insert, so if the insert fails the same entry is
    // not written again by a later post.
    const PendingLog entry = log;
    log = {};
    QString text = entry.text;
    // Apostrophes are removed from the text, so "d'água" is stored as "dágua"; the values
    // themselves are passed as parameters.
    text.remove(QLatin1Char('\''));
    Qgeral->close();
    Qgeral->sql().clear();
    Qgeral->sql().add(QStringLiteral("insert into log_cliente (id,num_cliente,descricao,utilizador,datahora,origem)"));
    Qgeral->sql().add(QStringLiteral("values (0,:num_cliente,:descricao,:utilizador,current_timestamp,:origem)"));
    Qgeral->clearParams();
    Qgeral->setParam(QStringLiteral("num_cliente"), entry.numCliente);
    Qgeral->setParam(QStringLiteral("descricao"), text);
    Qgeral->setParam(QStringLiteral("utilizador"), userName());
    Qgeral->setParam(QStringLiteral("origem"), entry.origem);
    Qgeral->execSQL();
}

} // namespace clinic
