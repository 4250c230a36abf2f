// The patient filter window and its sales view.
#include "Ufiltro.h"

#include "Pictures.h"
#include "TopBand.h"
#include "Ucrm.h"
#include "Upesquisa.h"
#include "fprincipal.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/GridExport.h"
#include "ui/Guard.h"
#include "ui/VerticalGrid.h"
#include "ui/Windows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <cmath>

namespace clinic
{

// The single filter window, set by the constructor and cleared by the destructor; the crossed-out
// check on the destructor keeps a second instance from clearing another's pointer.
TFfiltro* Ffiltro = nullptr;

namespace
{

// Runs once during static initialisation to register how the filter window is made; the bool only
// exists so that the lambda runs, and nothing reads it.
const bool hooksSet = [] {
    openWindowHooks().createFiltro = []() -> QWidget* { return new TFfiltro(); };
    return true;
}();

// A number typed into a criterion row, converted here so that only digits reach the SQL.
// Null when the row is empty; a warning and the silent abort when it is not a number of the kind
// asked for (whole and not negative, or any decimal number).
enum class NumberKind { Whole, Age, Decimal };

// Parses whole kinds with the integer flag, so Whole and Age both refuse fractions and negatives.
// For example, "-3" passes the parse but fails the >= 0 test and falls to the switch's warning.
// "3000000000" passes both tests but exceeds 2147483647, so it gets the range message instead.
// Either way the caller stops at the throw.
std::optional<double> typedNumber(const ui::VerticalGrid* g, int row, NumberKind kind)
{
    const QString t = g->text(row);
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const QVariant v = ui::DBNumberEdit::parse(t, kind != NumberKind::Decimal, &ok);
    const QString caption = g->caption(row);
    // A parse that succeeds with a null value is treated like a failed parse and falls through to
    // the kind's warning.
    if (ok && !v.isNull() && (kind == NumberKind::Decimal || v.toLongLong() >= 0)) {
        // Compared with integers, or with sums of amounts (NUMERIC(18,2)): a literal beyond them
        // is no SQL the database takes.
        const bool whole = kind != NumberKind::Decimal;
        if (std::fabs(v.toDouble()) <= (whole ? 2147483647.0 : 9999999999999999.99))
            return v.toDouble();
        ui::Dialogs::warning(whole ? db::rangeMessage(caption, QStringLiteral("0"), QStringLiteral("2147483647"), true)
                                   : db::rangeMessage(caption, QStringLiteral("-9999999999999999,99"),
                                       QStringLiteral("9999999999999999,99"), false));
        throw db::Abort();
    }
    // Reached for text that does not parse, for a null result, and for a negative whole number or
    // age; each branch words the warning for its kind.
    switch (kind) {
    case NumberKind::Age:
        ui::Dialogs::warning(
            QStringLiteral("O campo \"%1\" tem de ser uma idade em anos (um número inteiro)!!").arg(caption));
        break;
    case NumberKind::Whole:
        ui::Dialogs::warning(
            QStringLiteral("O campo \"%1\" tem de ser um número inteiro igual ou superior a 0!!").arg(caption));
        break;
    case NumberKind::Decimal:
        ui::Dialogs::warning(QStringLiteral("O campo \"%1\" tem de ser um valor numérico!!").arg(caption));
        break;
    }
    throw db::Abort();
}

// A date row's value as typed, even before its box was left: null when empty; a text that is no
// date is refused by the box (its warning names the row, and the silent abort), never read as
// the date the box held before.
QVariant typedDate(const ui::VerticalGrid* g, int row)
{
    // The row's editor is assumed to be a date box, so this helper must only be called with rows
    // made by addDateRow.
    const QDate d = static_cast<ui::DBDateEdit*>(g->editor(row))->typedDate();
    return d.isValid() ? QVariant(d) : QVariant();
}

// Writes a bound as plain digits for the SQL. The cast drops any fraction, and the 2147483647 cap
// in typedNumber keeps the value well inside qint64.
QString digits(double whole)
{
    return QString::number(qint64(whole));
}

// A decimal bound written as SQL: a dot and two decimals, never an exponent.
QString decimalSql(double v)
{
    // QString::number ignores the locale, so the separator is always a dot: 1234.5 becomes
    // "1234.50" and 1e20 would never appear as an exponent.
    return QString::number(v, 'f', 2);
}

} // namespace

// Builds the queries before the widgets because buildUi binds grids and lookup rows to Ds_crm,
// Ds_grupo, Ds_utilizador and DS_vendas, so those data sources must already exist.
TFfiltro::TFfiltro(QWidget* parent)
    : QWidget(parent)
{
    // Registers the window under its object name before the global pointer is set below.
    ui::markWindow(this, QStringLiteral("Ffiltro"));
    setWindowState(Qt::WindowMaximized);
    db::Connection* c = Fpai->IBODatabase1;

    Qcrm = new db::Query(c, this);
    Qcrm->setObjectName(QStringLiteral("Qcrm"));
    // The grids only read; editing goes through the patient card opened on double-click.
    Qcrm->setReadOnly(true);
    // A filter may match every patient: the grid shows the first rows and reads on as it scrolls.
    Qcrm->setFetchOnDemand(true);
    Ds_crm = new db::DataSource(Qcrm, this);
    Ds_crm->autoEdit = false;
    Qgrupo = new db::Query(c, this);
    Qgrupo->setObjectName(QStringLiteral("Qgrupo"));
    Qgrupo->setReadOnly(true);
    // Lists the groups for the Grupo lookup row; FormCreate opens it, and that row is hidden on
    // the page.
    Qgrupo->sql() << QStringLiteral("Select * from Grupo") << QStringLiteral("order by descricao");
    Ds_grupo = new db::DataSource(Qgrupo, this);
    Qutilizador = new db::Query(c, this);
    Qutilizador->setObjectName(QStringLiteral("Qutilizador"));
    Qutilizador->setReadOnly(true);
    // Only users with agenda=1 appear in the Utilizador lookup, which matches by name against
    // agenda.resource_id in the sales query.
    Qutilizador->sql() << QStringLiteral("select a.cod_utilizador,a.nome from utilizador a")
                       << QStringLiteral("where agenda=1") << QStringLiteral("order by nome");
    Ds_utilizador = new db::DataSource(Qutilizador, this);
    QVendas = new db::Query(c, this);
    QVendas->setObjectName(QStringLiteral("QVendas"));
    QVendas->setReadOnly(true);
    DS_vendas = new db::DataSource(QVendas, this);
    DS_vendas->autoEdit = false;

    buildUi();
    // Opening the lookups can fail; the guard keeps such a failure from escaping the constructor,
    // so the window is still built and registered.
    ui::guarded([this] { FormCreate(); });
    Ffiltro = this; // only once whole: see ui::markWindow
}

TFfiltro::~TFfiltro()
{
    // Clears the global only if it still points here, so destroying another instance leaves the
    // live window registered.
    if (Ffiltro == this)
        Ffiltro = nullptr;
}

void TFfiltro::buildUi()
{
    setWindowTitle(QStringLiteral("Filtro Dados"));
    setAutoFillBackground(true);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const TopBand band
        = makeTopBand(this, QStringLiteral("Filtro Dados"), QStringLiteral("XLS"), QStringLiteral("Image2"));
    // Hands the band's frame and pictures to the members that FormResize later repositions from
    // the right edge.
    band.into(Panel2, Image7, Image3, Image4, Image5, Image6);
    XLS = band.name;
    Image2 = band.title;
    root->addWidget(Panel2);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    auto* left = new QWidget(this);
    // The criteria column keeps a fixed width; only the result grids stretch with the window.
    left->setFixedWidth(366);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(2, 2, 2, 2);

    Panel3 = new QFrame(left);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* selector = new QHBoxLayout(Panel3);
    selector->setContentsMargins(4, 2, 4, 2);
    selector->addWidget(new QLabel(QStringLiteral("Filtrar por"), Panel3));
    cxComboBox1 = new QComboBox(Panel3);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxComboBox1->addItems({ QStringLiteral("Paciente"), QStringLiteral("Volume de Vendas") });
    selector->addWidget(cxComboBox1, 1);
    // The selector is hidden, so the pages only change when its index is set in code.
    Panel3->hide();
    leftLayout->addWidget(Panel3);

    cxPageControl1 = new QTabWidget(left);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));

    // A page of criteria: the grid with its category, and under it the run and clear pictures,
    // made once the grid has its rows so that Tab goes down the criteria before it reaches them.
    struct Page {
        QWidget* page;
        ui::VerticalGrid* grid;
        QVBoxLayout* layout;
    };
    auto criteriaPage = [](const QString& grid, const QString& category) {
        Page p;
        p.page = new QWidget;
        p.layout = new QVBoxLayout(p.page);
        p.layout->setContentsMargins(0, 0, 0, 0);
        p.grid = new ui::VerticalGrid(p.page);
        p.grid->setObjectName(grid);
        // Each page's grid uses the same caption width, so both criteria lists line up.
        p.grid->setCaptionWidth(170);
        p.grid->addCategory(category);
        p.layout->addWidget(p.grid, 1);
        return p;
    };
    auto pageButtons = [this](const Page& p, QPushButton*& run, const QString& runName, const QString& runHint,
                           QPushButton*& clear, const QString& clearName) {
        auto* buttons = new QHBoxLayout;
        // The run button shows a green check and the clear button a grey cross; only the run
        // button's hint differs between pages.
        run = pictureButton(p.page, runName, tile(QStringLiteral("✓"), QColor(0x2E, 0x8B, 0x57)), runHint);
        clear = pictureButton(
            p.page, clearName, tile(QStringLiteral("✗"), QColor(0x99, 0x99, 0x99)), QStringLiteral("Limpar"));
        buttons->addWidget(run);
        buttons->addWidget(clear);
        buttons->addStretch(1);
        p.layout->addLayout(buttons);
    };

    // Patient criteria.
    const Page patients = criteriaPage(QStringLiteral("cxVerticalGrid1"), QStringLiteral("Filtro de Dados"));
    auto* g = cxVerticalGrid1 = patients.grid;
    cxVerticalGridPaciente = g->addButtonRow(QStringLiteral("Paciente"));
    cxVerticalGridLocalidade = g->addTextRow(QStringLiteral("Localidade"));
    // The patient list's pictures: 0 female, 1 male.
    const QIcon female = Fcrm && Fcrm->ilPics.size() > 1 ? Fcrm->ilPics[0] : QIcon();
    const QIcon male = Fcrm && Fcrm->ilPics.size() > 1 ? Fcrm->ilPics[1] : QIcon();
    // The option values M and F are what cxButton5Click maps to sexo=1 and sexo=2; the empty state
    // adds no condition.
    cxVerticalGridsexo = g->addPictureComboRow(QStringLiteral("Sexo"),
        { { QStringLiteral("Masculino"), male, QStringLiteral("M") },
            { QStringLiteral("Feminino"), female, QStringLiteral("F") } });
    cxVerticalGrididade = g->addLabelRow(QStringLiteral("Idade"));
    // The two age rows sit under the Idade label row, which endLabelRow closes, so Profissão is a
    // top-level row again.
    cxVerticalGrid_da_idade = g->addTextRow(QStringLiteral("da idade"));
    cxVerticalGrid_a_idade = g->addTextRow(QStringLiteral("à idade"));
    g->endLabelRow();
    cxVerticalGridProfissao = g->addTextRow(QStringLiteral("Profissão"));
    // The blank first entry means no e-mail condition; only Preenchido and Vazio add SQL.
    cxVerticalGridEMail = g->addComboRow(
        QStringLiteral("E-Mail"), { QString(), QStringLiteral("Preenchido"), QStringLiteral("Vazio") });
    cxVerticalGridGrupo
        = g->addLookupRow(QStringLiteral("Grupo"), Ds_grupo, QStringLiteral("ID"), QStringLiteral("DESCRICAO"));
    cxVerticalGridsessoes_aprovar = g->addCheckRow(QStringLiteral("Sessões por aprovar"));
    cxVerticalGridaltas_aprovar = g->addCheckRow(QStringLiteral("Altas por aprovar"));
    cxVerticalGridsessoes_activas = g->addTextRow(QStringLiteral("Pacientes menos de x sessões"));
    cxVerticalGrid1Assinou = g->addCheckRow(QStringLiteral("Consent. RGPD"));
    cxVerticalGrid1Nao_Assinou = g->addCheckRow(QStringLiteral("Sem Consent. RGPD"));
    // These four criteria are still read by cxButton5Click, but hidden rows stay empty or unticked
    // unless set in code, so they normally add nothing.
    for (int row : { cxVerticalGridGrupo, cxVerticalGridsessoes_aprovar, cxVerticalGridaltas_aprovar,
             cxVerticalGridsessoes_activas })
        g->setRowVisible(row, false);
    // Clearing after every row exists starts each criterion from the empty state that the filter
    // reads as "no condition".
    g->clear();
    pageButtons(patients, cxButton5, QStringLiteral("cxButton5"), QStringLiteral("Filtrar"), cxButton8,
        QStringLiteral("cxButton8"));
    cxPageControl1->addTab(patients.page, QStringLiteral(" Filtro Pacientes"));

    // Sales criteria.
    const Page sales = criteriaPage(QStringLiteral("cxVerticalGrid2"), QStringLiteral("Volume de Vendas"));
    auto* s = cxVerticalGrid2 = sales.grid;
    cxVerticalGrid2EditorRow1
        = s->addLookupRow(QStringLiteral("Utilizador"), Ds_utilizador, QStringLiteral("NOME"), QStringLiteral("NOME"));
    cxVerticalGrid2EditorRow8 = s->addDateRow(QStringLiteral("Da data"));
    cxVerticalGrid2EditorRow9 = s->addDateRow(QStringLiteral("à data"));
    cxVerticalGrid2EditorRow3 = s->addTextRow(QStringLiteral("Do Ano"));
    cxVerticalGrid2EditorRow6 = s->addTextRow(QStringLiteral("ao Ano"));
    cxVerticalGrid2EditorRow2 = s->addTextRow(QStringLiteral("Do Mês"));
    cxVerticalGrid2EditorRow7 = s->addTextRow(QStringLiteral("ao Mês"));
    cxVerticalGrid2EditorRow4 = s->addTextRow(QStringLiteral("Do Valor"));
    cxVerticalGrid2EditorRow5 = s->addTextRow(QStringLiteral("Ao Valor"));
    // Clears the sales page for the same reason as the patient page.
    s->clear();
    pageButtons(sales, cxButton1, QStringLiteral("cxButton1"), QStringLiteral("Pesquisar"), cxButton2,
        QStringLiteral("cxButton2"));
    cxPageControl1->addTab(sales.page, QStringLiteral("  Volume Vendas  "));
    leftLayout->addWidget(cxPageControl1, 1);
    middle->addWidget(left);

    // Result grids.
    cxPageControl2 = new QTabWidget(this);
    cxPageControl2->setObjectName(QStringLiteral("cxPageControl2"));
    cxGrid1DBTableView1 = new ui::DBGrid;
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    // Each entry gives a field, its caption and a width; the field names must match columns of
    // paciente, since the query selects a.*.
    const struct {
        const char* field;
        const char* caption;
        int width;
    } patientColumns[] = { { "NUM_PACIENTE", "Nº Paciente", 70 }, { "NUM_PROCESSO", "Nº Processo", 75 },
        { "NOME", "Nome", 220 }, { "MORADA", "Morada", 200 }, { "LOCALIDADE", "Localidade", 110 },
        { "COD_POSTAL", "Cód. Postal", 80 }, { "PROFISSAO", "Profissão", 110 }, { "EMAIL", "E-mail", 160 },
        { "DATA_NASCIMENTO", "Data Nascimento", 95 }, { "CONTACTO1", "contacto 1", 95 },
        { "CONTACTO2", "Contacto 2", 95 }, { "NOTAS", "Notas", 160 }, { "CONTRIBUINTE", "Contribuinte", 90 },
        { "CARTAO_UTENTE", "Cartão Utente", 95 }, { "NUM_BI", "Nº B.I", 90 } };
    for (const auto& col : patientColumns)
        cxGrid1DBTableView1->addColumn(QString::fromLatin1(col.field), QString::fromUtf8(col.caption), col.width);
    cxGrid1DBTableView1->setDataSource(Ds_crm);
    cxPageControl2->addTab(cxGrid1DBTableView1, QStringLiteral(" Pacientes  "));

    cxGrid2DBTableView1 = new ui::DBGrid;
    cxGrid2DBTableView1->setObjectName(QStringLiteral("cxGrid2DBTableView1"));
    cxGrid2DBTableView1->setGroupByBox(true);
    cxGrid2DBTableView1->addColumn(QStringLiteral("NOME"), QStringLiteral("Técnico"), 200);
    cxGrid2DBTableView1->addColumn(QStringLiteral("ANO"), QStringLiteral("Ano"), 60);
    cxGrid2DBTableView1->addColumn(QStringLiteral("MES"), QStringLiteral("Mês"), 50);
    // The three money columns show currency and a footer total; QHash is built once because it is
    // static.
    for (const char* field : { "VALOR", "OBJECTIVO", "DIFERENCA" }) {
        static const QHash<QString, QString> captions { { QStringLiteral("VALOR"), QStringLiteral("Valor Mensal") },
            { QStringLiteral("OBJECTIVO"), QStringLiteral("Objectivo Mensal") },
            { QStringLiteral("DIFERENCA"), QStringLiteral("Diferença") } };
        const QString f = QString::fromLatin1(field);
        const int col = cxGrid2DBTableView1->addColumn(f, captions.value(f), 120);
        cxGrid2DBTableView1->setColumnCurrency(col);
        cxGrid2DBTableView1->setColumnFooterSum(col);
        // Grouped rows sum the value and the target, not the difference.
        cxGrid2DBTableView1->setColumnGroupSum(col, f != QStringLiteral("DIFERENCA"));
    }
    cxGrid2DBTableView1->setFooterVisible(true);
    cxGrid2DBTableView1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cxGrid2DBTableView1->setDataSource(DS_vendas);
    // Colours each sales row through the style function, which reads DIFERENCA and OBJECTIVO for
    // that row.
    cxGrid2DBTableView1->setCellStyle([this](int row, int) { return cxGrid2DBTableView1StylesGetContentStyle(row); });
    cxGrid2DBTableView1->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The two actions work on the sales grid only, since only that grid opens this menu.
    ve = PopupMenu1->addAction(QStringLiteral("Imprimir Vista"));
    ve->setObjectName(QStringLiteral("ve"));
    Exportarpara1 = PopupMenu1->addAction(QStringLiteral("Exportar para Excel"));
    Exportarpara1->setObjectName(QStringLiteral("Exportarpara1"));
    cxPageControl2->addTab(cxGrid2DBTableView1, QStringLiteral("  volume Vendas  "));
    middle->addWidget(cxPageControl2, 1);
    root->addLayout(middle, 1);

    // Every slot runs inside UI_GUARD, so the db::Abort that a warning throws ends the click
    // without reaching Qt.
    connect(cxComboBox1, &QComboBox::currentIndexChanged, this, [this] { UI_GUARD(cxComboBox1PropertiesChange()); });
    connect(cxButton5, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton5Click()); });
    connect(cxButton8, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton8Click()); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton1Click()); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton2Click()); });
    // The patient row is the only button row; other rows' clicks are ignored.
    connect(cxVerticalGrid1, &ui::VerticalGrid::buttonClicked, this, [this](int row) {
        if (row == cxVerticalGridPaciente)
            UI_GUARD(cxVerticalGridPacienteEditPropertiesButtonClick());
    });
    connect(cxGrid1DBTableView1, &ui::DBGrid::doubleClicked, this, [this] { UI_GUARD(cxGrid1DBTableView1DblClick()); });
    // Maps the click point from the viewport, where the grid reports it, to screen coordinates for
    // the menu.
    connect(cxGrid2DBTableView1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { PopupMenu1->popup(cxGrid2DBTableView1->viewport()->mapToGlobal(at)); });
    connect(ve, &QAction::triggered, this, [this] { UI_GUARD(veClick()); });
    connect(Exportarpara1, &QAction::triggered, this, [this] { UI_GUARD(Exportarpara1Click()); });
}

void TFfiltro::FormCreate()
{
    // Opens the two lookup sources; Qcrm and QVendas stay closed until a search is run.
    Qgrupo->open();
    Qutilizador->open();
    cxPageControl1->setCurrentIndex(0);
    cxPageControl2->setCurrentIndex(0);
    // The pages change by the hidden selector alone: their page controls show no tabs, and Tab
    // passes them by instead of stopping at a tab bar that is not there.
    for (QTabWidget* pages : { cxPageControl1, cxPageControl2 }) {
        pages->tabBar()->hide();
        pages->tabBar()->setFocusPolicy(Qt::NoFocus);
        pages->setFocusPolicy(Qt::NoFocus);
    }
    // The sales criteria tab is hidden here, while the result control keeps both of its pages.
    cxPageControl1->setTabVisible(1, false);
}

void TFfiltro::FormResize()
{
    const int w = width();
    // Keeps the band's pictures anchored to the right edge at each width.
    placeFromRight(w, Image7, Image3, Image4, Image5, Image6);
}

void TFfiltro::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Guarded because this runs from a Qt event, where an exception must not escape.
    UI_GUARD(FormResize());
}

void TFfiltro::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Opened, or brought back from minimised: the focus on the page's first criterion, where a
    // keyboard user starts, not on the hidden selector.
    if (!e->spontaneous()) {
        // Chooses the first criterion row of whichever page is current.
        if (cxPageControl1->currentIndex() == 0)
            cxVerticalGrid1->focusRow(cxVerticalGridPaciente);
        else
            cxVerticalGrid2->focusRow(cxVerticalGrid2EditorRow1);
    }
}

void TFfiltro::closeEvent(QCloseEvent* e)
{
    // The window is kept with its criteria and results: closing it only minimises it.
    e->ignore();
    ui::minimiseWindow(this);
}

void TFfiltro::cxComboBox1PropertiesChange()
{
    // The selector's index equals the page index in both controls: 0 patients, 1 sales. -1 (an
    // empty selector) changes nothing.
    const int page = cxComboBox1->currentIndex();
    if (page < 0)
        return;
    cxPageControl1->setCurrentIndex(page);
    cxPageControl2->setCurrentIndex(page);
}

// ---------------------------------------------------------------- patient filter

void TFfiltro::cxButton5Click()
{
    // Reads every criterion from the patient grid; an empty row adds no condition.
    const ui::VerticalGrid* g = cxVerticalGrid1;
    auto filled = [g](int row) { return !g->isEmpty(row); };
    auto ticked = [g](int row) { return g->value(row).toBool(); };

    // Every number is converted before any SQL is built: typed text never reaches the statement.
    const auto paciente = typedNumber(g, cxVerticalGridPaciente, NumberKind::Whole);
    const auto daIdade = typedNumber(g, cxVerticalGrid_da_idade, NumberKind::Age);
    const auto aIdade = typedNumber(g, cxVerticalGrid_a_idade, NumberKind::Age);
    const auto sessoes = typedNumber(g, cxVerticalGridsessoes_activas, NumberKind::Whole);
    // The pack conditions share one exists clause, built further down.
    const bool packApproval = ticked(cxVerticalGridsessoes_aprovar) || ticked(cxVerticalGridaltas_aprovar);

    // Closed before the SQL text is replaced and reopened at the end with the new statement.
    Qcrm->close();
    db::SqlLines& s = Qcrm->sql();
    s.clear();
    // Each patient is one row of paciente: the pack conditions are asked with exists, so no join
    // repeats a patient and no distinct over every column is needed.
    s.add(QStringLiteral("select a.* from paciente a"));
    // The always-true condition lets every optional clause below start with "and".
    s.add(QStringLiteral("where 1=1"));
    // Restricts results to the patients of a responsible person when TFcrm::responsibleRestriction
    // returns a code.
    if (const auto code = TFcrm::responsibleRestriction())
        s.add(QStringLiteral("and a.responsavel=") + QString::number(*code));
    if (paciente)
        s.add(QStringLiteral("and a.num_paciente=") + digits(*paciente));
    // No wildcard is added: "Lisboa" matches only that text, ignoring case, unless the user types
    // % or _ themselves.
    if (filled(cxVerticalGridLocalidade))
        s.add(QStringLiteral("and upper(a.localidade) like upper(")
            + db::sqlQuote(g->value(cxVerticalGridLocalidade).toString()) + QStringLiteral(")"));
    const QString sexo = g->value(cxVerticalGridsexo).toString();
    if (sexo == QStringLiteral("M"))
        s.add(QStringLiteral("and a.sexo=1"));
    else if (sexo == QStringLiteral("F"))
        s.add(QStringLiteral("and a.sexo=2"));
    // A validated, undischarged pack with at most n sessions left. For example, 10 bought and 8
    // used leaves 2, which n=3 keeps.
    if (sessoes)
        s.add(QStringLiteral("and exists (select 1 from lancamento_sessoes c where c.num_paciente=a.num_paciente"
                             " and ((c.alta=0) or (c.alta is null)) and c.validado=1"
                             " and (c.num_sessoes-c.sessoes_utilizadas)<=")
            + digits(*sessoes) + QStringLiteral(")"));
    // Ages go by year only. With the current year Y and n=18, birth years up to Y-18 pass,
    // whatever the birthday; a null birth date is excluded.
    if (daIdade)
        s.add(QStringLiteral("and (f_year(a.data_nascimento)<=f_year(current_date)-") + digits(*daIdade)
            + QStringLiteral(") and (a.data_nascimento is not null)"));
    // With n=65, birth years from Y-65 on pass; a null birth date fails the comparison, so it is
    // left out too.
    if (aIdade)
        s.add(QStringLiteral("and f_year(a.data_nascimento)>=f_year(current_date)-") + digits(*aIdade));
    if (filled(cxVerticalGridProfissao))
        s.add(QStringLiteral("and upper(a.profissao) like upper(")
            + db::sqlQuote(g->value(cxVerticalGridProfissao).toString()) + QStringLiteral(")"));
    const QString email = g->value(cxVerticalGridEMail).toString();
    if (email == QStringLiteral("Preenchido"))
        s.add(QStringLiteral("and ((a.email is not null) and (a.email<>''))"));
    else if (email == QStringLiteral("Vazio"))
        s.add(QStringLiteral("and ((a.email is null) or (a.email=''))"));
    // The value is written back as an integer, so no text from the lookup reaches the SQL.
    if (filled(cxVerticalGridGrupo))
        s.add(QStringLiteral("and a.cod_grupo=") + QString::number(g->value(cxVerticalGridGrupo).toLongLong()));
    // With both boxes ticked, the same pack must be unvalidated and also have an open discharge
    // request.
    if (packApproval) {
        // One pack that is still to be approved and/or has a discharge request waiting.
        QString pack
            = QStringLiteral("and exists (select 1 from lancamento_sessoes b where b.num_paciente=a.num_paciente");
        if (ticked(cxVerticalGridsessoes_aprovar))
            pack += QStringLiteral(" and ((b.validado=0) or (b.validado is null))");
        if (ticked(cxVerticalGridaltas_aprovar))
            pack += QStringLiteral(" and b.pedido_alta=1 and ((b.alta is null) or (b.alta=0))");
        s.add(pack + QStringLiteral(")"));
    }
    // Ticking both consent boxes asks for regra=1 and regra 0 or null at once, so no patient
    // matches.
    if (ticked(cxVerticalGrid1Assinou))
        s.add(QStringLiteral("and a.regra=1"));
    if (ticked(cxVerticalGrid1Nao_Assinou))
        s.add(QStringLiteral("and ((a.regra=0) or (a.regra is null))"));
    s.add(QStringLiteral("order by a.num_paciente"));
    // Opens with fetch on demand, so only the first rows are read now.
    Qcrm->open();
}

void TFfiltro::cxButton8Click()
{
    cxVerticalGrid1->clear();
}

void TFfiltro::cxVerticalGridPacienteEditPropertiesButtonClick()
{
    {
        // The dialog is scoped so that it closes and is destroyed before the patient list's
        // current row is read.
        TFpesquisa dialog(Fpai);
        ui::showModal(dialog);
    }
    // The search moves the patient list to the chosen patient; without a choice it stays put.
    QVariant num;
    // Reads the patient list's current row, so the value is taken even if the search was
    // cancelled. An empty or closed list gives null, which clears the row.
    if (Fcrm && Fcrm->Qcrm->active() && !Fcrm->Qcrm->isEmpty())
        num = Fcrm->Qcrm->field(QStringLiteral("NUM_PACIENTE")).value();
    // Stored as text because the row is a text-edited button row that typedNumber parses later.
    cxVerticalGrid1->setValue(cxVerticalGridPaciente, num.isNull() ? QVariant() : QVariant(num.toString()));
    // Moves on to the next criterion once the patient is set.
    cxVerticalGrid1->focusRow(cxVerticalGridLocalidade);
}

void TFfiltro::cxGrid1DBTableView1DblClick()
{
    // Ignores double-clicks when there are no results.
    if (!Qcrm->active() || Qcrm->isEmpty())
        return;
    const QVariant num = Qcrm->field(QStringLiteral("NUM_PACIENTE")).value();
    // The card opens on the patient list's current row, so the patient must be located there
    // first. This fails if the list is absent or the patient is outside that list.
    if (!Fcrm || !Fcrm->Qcrm->locate(QStringLiteral("num_paciente"), num)) {
        ui::Dialogs::warning(QStringLiteral("Atenção este cliente não está visivel na base de dados!!"));
        return;
    }
    // The card opener is a hook that may be unset, in which case the locate is all that happens.
    if (TFcrm::openPatientCard)
        TFcrm::openPatientCard(TFcrm::CardView);
}

// ---------------------------------------------------------------- sales view

void TFfiltro::cxButton1Click()
{
    // Reads the logged-in user's row in the main form; any value other than 1 stops the search.
    if (Fpai->Qutilizador->field(QStringLiteral("ADMINISTRADOR")).asInteger() != 1) {
        ui::Dialogs::warning(QStringLiteral("Não tem permissões para aceder ao menu Configurações!!"));
        throw db::Abort();
    }
    const ui::VerticalGrid* g = cxVerticalGrid2;
    // As in the patient filter, all numbers are checked before QVendas is closed.
    const auto doAno = typedNumber(g, cxVerticalGrid2EditorRow3, NumberKind::Whole);
    const auto aoAno = typedNumber(g, cxVerticalGrid2EditorRow6, NumberKind::Whole);
    const auto doMes = typedNumber(g, cxVerticalGrid2EditorRow2, NumberKind::Whole);
    const auto aoMes = typedNumber(g, cxVerticalGrid2EditorRow7, NumberKind::Whole);
    const auto doValor = typedNumber(g, cxVerticalGrid2EditorRow4, NumberKind::Decimal);
    const auto aoValor = typedNumber(g, cxVerticalGrid2EditorRow5, NumberKind::Decimal);
    // A date that is not valid is refused inside typedDate's box, so only valid dates or nulls get
    // this far.
    const QVariant da = typedDate(g, cxVerticalGrid2EditorRow8);
    const QVariant ate = typedDate(g, cxVerticalGrid2EditorRow9);

    QVendas->close();
    // Drops the previous run's date parameters, since the new SQL may not name them.
    QVendas->clearParams();
    db::SqlLines& s = QVendas->sql();
    s.clear();
    // The target comes from one user row: two users sharing a name never double the sums.
    const QString objectivo = QStringLiteral(
        "(select first 1 b.valor from utilizador b where b.nome=a.resource_id order by b.cod_utilizador)");
    s.add(
        QStringLiteral("select sum (a.valor_marcacao)as Valor, a.resource_id as Nome, f_year(a.datahora_inicio)as ano, "
                       "f_month(a.datahora_inicio) as mes, ")
        + objectivo + QStringLiteral(" as objectivo,(sum (a.valor_marcacao)-") + objectivo
        + QStringLiteral(") as Diferenca from agenda a"));
    s.add(QStringLiteral("where 1=1"));
    if (!g->isEmpty(cxVerticalGrid2EditorRow1))
        s.add(QStringLiteral("and a.resource_id=") + db::sqlQuote(g->value(cxVerticalGrid2EditorRow1).toString()));
    if (doAno)
        s.add(QStringLiteral("and f_year(a.datahora_inicio)>=") + digits(*doAno));
    if (aoAno)
        s.add(QStringLiteral("and f_year(a.datahora_inicio)<=") + digits(*aoAno));
    // The month bounds apply within every year: from 3 to 5 keeps March to May of each year in
    // range.
    if (doMes)
        s.add(QStringLiteral("and f_month(a.datahora_inicio)>=") + digits(*doMes));
    if (aoMes)
        s.add(QStringLiteral("and f_month(a.datahora_inicio)<=") + digits(*aoMes));
    // The start timestamp is cast to a date, so the whole of the "à data" day is included.
    if (da.isValid())
        s.add(QStringLiteral("and cast(a.datahora_inicio as date)>=:data1"));
    if (ate.isValid())
        s.add(QStringLiteral("and cast(a.datahora_inicio as date)<=:data2"));
    s.add(QStringLiteral("group by a.resource_id, f_year(a.datahora_inicio), f_month(a.datahora_inicio)"));
    // With both bounds, any values set the range; with one bound alone, zero or a negative bound
    // adds nothing. For example, 0 to 500 filters, but 0 alone does not.
    if (doValor && aoValor)
        s.add(QStringLiteral("having sum (a.valor_marcacao)>=") + decimalSql(*doValor)
            + QStringLiteral(" and sum (a.valor_marcacao)<=") + decimalSql(*aoValor));
    else if (aoValor && *aoValor > 0)
        s.add(QStringLiteral("having sum (a.valor_marcacao)<=") + decimalSql(*aoValor));
    else if (doValor && *doValor > 0)
        s.add(QStringLiteral("having sum (a.valor_marcacao)>=") + decimalSql(*doValor));
    s.add(QStringLiteral("order by  f_year(a.datahora_inicio),f_month(a.datahora_inicio),a.resource_id"));
    // Bound after the SQL text is final, so the named parameters exist.
    if (da.isValid())
        QVendas->setParam(QStringLiteral("data1"), da.toDate());
    if (ate.isValid())
        QVendas->setParam(QStringLiteral("data2"), ate.toDate());
    QVendas->open();
}

void TFfiltro::cxButton2Click()
{
    cxVerticalGrid2->clear();
}

const ui::Style* TFfiltro::cxGrid2DBTableView1StylesGetContentStyle(int row) const
{
    // Rows outside the open result, including those asked for while it is closed, get the normal
    // style 2.
    if (!QVendas->active() || row < 0 || row >= QVendas->rowCount())
        return &ui::cxStyle(2);
    const QVariant diferenca = QVendas->valueAt(row, QVendas->field(QStringLiteral("DIFERENCA")).index());
    const QVariant objectivo = QVendas->valueAt(row, QVendas->field(QStringLiteral("OBJECTIVO")).index());
    // Style 17 marks a month whose sum fell short of a positive target; a null or zero target
    // never marks a row.
    if (!diferenca.isNull() && !objectivo.isNull() && diferenca.toDouble() < 0 && objectivo.toDouble() > 0)
        return &ui::cxStyle(17);
    return &ui::cxStyle(2);
}

ui::GridPrint TFfiltro::salesPrint() const
{
    ui::GridPrint p(cxGrid2DBTableView1);
    p.title = QStringLiteral("Volume de Vendas");
    p.titleFont = QFont(QStringLiteral("Tahoma"), 12, QFont::Bold);
    p.page.orientation = QPageLayout::Portrait;
    // The margins follow the page's units, and header and footer heights are set apart from them.
    p.page.margins = QMarginsF(12.7, 14.3, 12.7, 12.7);
    p.page.header = 6.35;
    p.page.footer = 6.35;
    // Prints the grid's current footer texts, so the totals match what is on screen.
    p.footer = cxGrid2DBTableView1->footerTexts();
    return p;
}

void TFfiltro::veClick()
{
    salesPrint().preview(this);
}

bool TFfiltro::exportSales(const QString& file, QString* error) const
{
    // Exports the sales grid as shown, titled like the printout; false comes back with the reason
    // in error.
    return ui::exportGrid(*cxGrid2DBTableView1, QStringLiteral("Volume de Vendas"), file, error);
}

void TFfiltro::Exportarpara1Click()
{
    // An empty name means the dialog was cancelled.
    QString file = ui::Dialogs::saveFileName(QStringLiteral("Exportar para Excel"));
    if (file.isEmpty())
        return;
    // Written as an .xls workbook whatever extension was typed.
    const QFileInfo info(file);
    // The suffix is replaced, not added: "vendas.csv" becomes "vendas.xls", "a.b.csv" keeps "a.b",
    // and "vendas" gains ".xls".
    if (info.suffix().compare(QStringLiteral("xls"), Qt::CaseInsensitive) != 0)
        file = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".xls");
    // Lets the closed dialog repaint before the export, which may take some time.
    QApplication::processEvents();
    QString error;
    const bool ok = exportSales(file, &error);
    QApplication::processEvents();
    if (!ok) {
        ui::Dialogs::error(error);
        // The abort that follows the error box ends the action without the success message.
        throw db::Abort();
    }
    ui::Dialogs::information(QStringLiteral("Exportação concluída com sucesso!"));
}

} // namespace clinic
