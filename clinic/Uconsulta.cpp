/*
 * Shows one consultation record of the patient open in the CRM window and lets the user edit, step
 * through, delete and print it. The editors and the navigation buttons all work on Fcrm's history
 * query (reached through records()), while the dialog's own read-only Qhistorico feeds the history
 * grid for the same patient. FormShow runs once on first show: it logs the view, opens the lookup
 * lists and loads the grid. Closing goes through done(), which saves or cancels a pending edit,
 * reloads Fcrm's history and holds back while a print is running. A startup hook wires the patient
 * card's "new" and "open" links to newRecord and openRecord.
 */
#include "Uconsulta.h"

#include "Pictures.h"

#include "RecordBand.h"
#include "ReportPrinting.h"
#include "Ucrm.h"
#include "Upaciente.h"
#include "fprincipal.h"
#include "richtext/Rtf.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/PictureButton.h"
#include "ui/RecordToolbar.h"
#include "ui/RichEdit.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace clinic
{

TFconsulta* Fconsulta = nullptr;

namespace
{

const QColor bandColour(213, 11, 0); // the stored colour number 3029

// Fcrm's history query: the record the editors are bound to, which every navigation, print and log
// step acts on. Fcrm must exist whenever this is called.
db::Query& records()
{
    return *Fcrm->Qhistorico;
}

// A report dataset that shows only some fields of the query's current row.
class CurrentRowFields : public reports::DataSet
{
public:
    // Keeps the requested fields in the order asked, dropping any the query lacks. For example, if
    // the query has columns A,B,C and the request is "C,X,A", then names_ becomes C,A and index_
    // becomes 2,0.
    CurrentRowFields(db::Query* q, const QStringList& fields)
        : rows_(q, reports::RowMode::CurrentRow)
    {
        const QStringList all = rows_.fieldNames();
        for (const QString& f : fields)
            if (const int at = int(all.indexOf(f)); at >= 0) {
                names_ << f;
                index_ << at;
            }
    }
    QStringList fieldNames() const override { return names_; }
    int rowCount() const override { return rows_.rowCount(); }
    // Maps the report's field number to the query's column through index_. A field number past the
    // list gives -1.
    QVariant value(int row, int field) const override { return rows_.value(row, index_.value(field, -1)); }
    void beginReport() override { rows_.beginReport(); }

private:
    reports::QueryDataSet rows_;
    QStringList names_;
    QList<int> index_;
};

// Splits on commas only, with no trimming, so the lists passed here must contain no spaces.
QStringList fields(const char* list)
{
    return QString::fromLatin1(list).split(QLatin1Char(','));
}

// Draws a 44×44 icon in white on a transparent background, with details in the band colour. The
// left one has a cross; the right one has ruled lines at y = 13, 19, 25 and 31, so four lines in
// all.
QPixmap sidePicture(bool left)
{
    QPixmap pm(44, 44);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    if (left) {
        // a clipboard with a cross
        p.drawRoundedRect(QRectF(9, 6, 26, 34), 3, 3);
        p.setBrush(bandColour);
        p.drawRect(QRectF(19, 13, 6, 18));
        p.drawRect(QRectF(13, 19, 18, 6));
    } else {
        // lines of a written record
        p.drawRect(QRectF(8, 6, 28, 34));
        p.setPen(QPen(bandColour, 2));
        for (int y = 13; y < 36; y += 6)
            p.drawLine(12, y, 32, y);
    }
    return pm;
}

// The grey caption strip above the description and above the history grid.
QLabel* header(const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("background: #E8E8E8; color: #303030; font-weight: bold; padding: 4px;"));
    return l;
}

} // namespace

TFconsulta::TFconsulta(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fconsulta"));
    setWindowTitle(QString());
    setMinimumSize(600, 450);
    setWindowState(Qt::WindowMaximized);
    db::Connection* c = Fpai->IBODatabase1;

    Qutilizador = new db::Query(c, this);
    Qutilizador->setObjectName(QStringLiteral("Qutilizador"));
    Qutilizador->sql() << QStringLiteral("Select * from utilizador") << QStringLiteral("order by cod_utilizador");
    Ds_utilizador = new db::DataSource(Qutilizador, this);
    Qlesao = new db::Query(c, this);
    Qlesao->setObjectName(QStringLiteral("Qlesao"));
    Qlesao->sql() << QStringLiteral("Select * from lesao") << QStringLiteral("order by id");
    Qgrupo_lesao = new db::Query(c, this);
    Qgrupo_lesao->setObjectName(QStringLiteral("Qgrupo_lesao"));
    Qgrupo_lesao->sql() << QStringLiteral("Select * from grupo_lesao") << QStringLiteral("order by id");
    Qhistorico = new db::Query(c, this);
    Qhistorico->setObjectName(QStringLiteral("Qhistorico"));
    // Lists the patient's consultations for the grid only. The num_paciente parameter is set in
    // FormShow, and autoEdit off keeps the grid from starting an edit.
    Qhistorico->setReadOnly(true);
    Qhistorico->sql() << QStringLiteral("select a.id,a.data,a.descricao_consulta from historico_paciente a")
                      << QStringLiteral("where a.num_paciente=:num_paciente") << QStringLiteral("order by a.data desc");
    Ds_historico = new db::DataSource(Qhistorico, this);
    Ds_historico->autoEdit = false;
    Qgeral = new db::Query(c, this);
    Qgeral->setObjectName(QStringLiteral("Qgeral"));

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header strip.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(52);
    ui::applyStyle(Panel1, ui::Style { bandColour, QColor(Qt::white), std::nullopt });
    auto* band = new QHBoxLayout(Panel1);
    // The right margin of 200 leaves free space for the four navigation buttons. They are placed
    // by hand in resizeEvent, not by this layout.
    band->setContentsMargins(6, 4, 200, 4);
    auto* leftPic = new QLabel(Panel1);
    leftPic->setPixmap(sidePicture(true));
    band->addWidget(leftPic);
    Label1 = new QLabel(QStringLiteral("Registo de Consulta"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: white; font-size: 14pt; font-weight: bold;"));
    band->addWidget(Label1, 1);
    auto* rightPic = new QLabel(Panel1);
    rightPic->setPixmap(sidePicture(false));
    band->addWidget(rightPic);
    auto nav = [this](const QString& name, ui::RecordToolbar::Button b, const QString& hint) {
        auto* p = new ui::PictureButton(Panel1);
        p->setObjectName(name);
        p->setPixmap(ui::RecordToolbar::picture(b, { 32, 32 }).pixmap(32, 32));
        p->setToolTip(hint);
        p->setFixedSize(34, 34);
        // A provisional spot. resizeEvent moves each button horizontally against the band's right
        // edge and keeps this y.
        p->move(0, 9);
        return p;
    };
    Image2 = nav(QStringLiteral("Image2"), ui::RecordToolbar::First, QStringLiteral("Primeiro registo"));
    Image3 = nav(QStringLiteral("Image3"), ui::RecordToolbar::Prior, QStringLiteral("Registo anterior"));
    Image5 = nav(QStringLiteral("Image5"), ui::RecordToolbar::Next, QStringLiteral("Registo seguinte"));
    Image4 = nav(QStringLiteral("Image4"), ui::RecordToolbar::Last, QStringLiteral("Último registo"));
    connect(Image2, &ui::PictureButton::clicked, this, [this] { ui::guarded([this] { Image2Click(); }); });
    connect(Image3, &ui::PictureButton::clicked, this, [this] { ui::guarded([this] { Image3Click(); }); });
    connect(Image5, &ui::PictureButton::clicked, this, [this] { ui::guarded([this] { Image5Click(); }); });
    connect(Image4, &ui::PictureButton::clicked, this, [this] { ui::guarded([this] { Image4Click(); }); });
    root->addWidget(Panel1);

    // Identification row.
    auto* ident = new QHBoxLayout;
    ident->setContentsMargins(8, 6, 8, 6);
    ident->addWidget(new QLabel(QStringLiteral("Nome"), this));
    cxDBTextEdit1 = new ui::DBEdit(this);
    cxDBTextEdit1->setObjectName(QStringLiteral("cxDBTextEdit1"));
    cxDBTextEdit1->setReadOnly(true);
    cxDBTextEdit1->setFixedWidth(60);
    // The identification fields are bound to the CRM window's sources, so they always show the
    // patient and record that Fcrm is on.
    cxDBTextEdit1->setDataBinding(Fcrm->Ds_Crm, QStringLiteral("NUM_PACIENTE"));
    ident->addWidget(cxDBTextEdit1);
    cxDBTextEdit2 = new ui::DBEdit(this);
    cxDBTextEdit2->setObjectName(QStringLiteral("cxDBTextEdit2"));
    cxDBTextEdit2->setReadOnly(true);
    cxDBTextEdit2->setDataBinding(Fcrm->Ds_Crm, QStringLiteral("NOME"));
    ident->addWidget(cxDBTextEdit2, 1);
    ident->addSpacing(12);
    ident->addWidget(new QLabel(QStringLiteral("Data"), this));
    cxDBDateEdit1 = new ui::DBDateEdit(this);
    cxDBDateEdit1->setObjectName(QStringLiteral("cxDBDateEdit1"));
    cxDBDateEdit1->setFixedWidth(110);
    cxDBDateEdit1->setDataBinding(Fcrm->Ds_historico, QStringLiteral("DATA"));
    ident->addWidget(cxDBDateEdit1);
    ident->addSpacing(12);
    ident->addWidget(new QLabel(QStringLiteral("Terapeuta"), this));
    cxDBLookupComboBox1 = new ui::DBLookupCombo(this);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    cxDBLookupComboBox1->setMinimumWidth(200);
    cxDBLookupComboBox1->setListSource(Ds_utilizador, QStringLiteral("COD_UTILIZADOR"), { QStringLiteral("NOME") });
    cxDBLookupComboBox1->setDataBinding(Fcrm->Ds_historico, QStringLiteral("MEDICO"));
    // Read-only by default; FormShow lifts this for administrators only.
    cxDBLookupComboBox1->setReadOnly(true);
    ident->addWidget(cxDBLookupComboBox1);
    cxDBCheckBox1 = new ui::DBCheckBox(QStringLiteral("Primeira Consulta"), this);
    cxDBCheckBox1->setObjectName(QStringLiteral("cxDBCheckBox1"));
    cxDBCheckBox1->setDataBinding(Fcrm->Ds_historico, QStringLiteral("PRIMEIRA_CONSULTA"));
    // Still bound to PRIMEIRA_CONSULTA, but never shown.
    cxDBCheckBox1->hide();
    root->addLayout(ident);

    // Left half: the description; right: the history.
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(4);
    Panel2 = new QWidget(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* left = new QVBoxLayout(Panel2);
    left->setContentsMargins(4, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(header(QStringLiteral("Descrição da Consulta"), Panel2));
    RichEdit1 = new ui::DBRichEdit(Panel2);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    formatting = new ui::RichTextToolBar(RichEdit1, false, Panel2);
    // The toolbar's own widgets are given the names these members had, so they can be found by
    // object name.
    cxDBFontNameComboBox2 = formatting->fontName;
    cxDBFontNameComboBox2->setObjectName(QStringLiteral("cxDBFontNameComboBox2"));
    cxSpinEdit1 = formatting->fontSize;
    cxSpinEdit1->setObjectName(QStringLiteral("cxSpinEdit1"));
    cxDBColorComboBox5 = formatting->colour;
    cxDBColorComboBox5->setObjectName(QStringLiteral("cxDBColorComboBox5"));
    UndoButton = formatting->undo;
    UndoButton->setObjectName(QStringLiteral("UndoButton"));
    BoldButton = formatting->bold;
    BoldButton->setObjectName(QStringLiteral("BoldButton"));
    ItalicButton = formatting->italic;
    ItalicButton->setObjectName(QStringLiteral("ItalicButton"));
    UnderlineButton = formatting->underline;
    UnderlineButton->setObjectName(QStringLiteral("UnderlineButton"));
    left->addWidget(formatting);
    // The description is stored as rich text in the record being edited, not in the grid's query.
    RichEdit1->setDataBinding(Fcrm->Ds_historico, QStringLiteral("DESCRICAO_CONSULTA"));
    left->addWidget(RichEdit1, 1);
    body->addWidget(Panel2);

    auto* right = new QVBoxLayout;
    right->setContentsMargins(0, 0, 4, 0);
    right->setSpacing(0);
    right->addWidget(header(QStringLiteral("Histórico"), this));
    cxGrid1DBTableView1 = new ui::DBGrid(this);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("ID"), QString(), 40, false);
    const int data = cxGrid1DBTableView1->addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80);
    const int historico
        = cxGrid1DBTableView1->addColumn(QStringLiteral("DESCRICAO_CONSULTA"), QStringLiteral("Histórico"), 300);
    cxGrid1DBTableView1->setColumnDisplay(
        historico, [](const QVariant& v, int) { return richtext::plainText(v.toString()); });
    cxGrid1DBTableView1->setColumnAlignment(data, Qt::AlignCenter);
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(historico, QHeaderView::Stretch);
    cxGrid1DBTableView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui::showRichText(cxGrid1DBTableView1, historico);
    // The grid gets its row selection and read-only settings before it is bound to Ds_historico.
    cxGrid1DBTableView1->setDataSource(Ds_historico);
    right->addWidget(cxGrid1DBTableView1, 1);
    body->addLayout(right, 1);
    root->addLayout(body, 1);

    // Bottom bar.
    QFrame* bottom = addRecordBand(this, root, QStringLiteral("Panel3"), 44, Fcrm->Ds_historico, toolbar,
        { &cxButton2, &cxButton3, &cxButton5, &cxButton4, &cxButton6 });
    // Delete acts only while browsing, and a deleted record closes the dialog.
    QObject::disconnect(cxButton6, &QToolButton::clicked, toolbar, nullptr);
    connect(cxButton6, &QToolButton::clicked, this, [this] { ui::guarded([this] { cxButton6Click(); }); });
    cxButton7 = new QToolButton(bottom);
    cxButton7->setObjectName(QStringLiteral("cxButton7"));
    cxButton7->setToolTip(QStringLiteral("Imprimir"));
    cxButton7->setIcon(QIcon(printerPicture()));
    cxButton7->setIconSize(QSize(32, 32));
    cxButton7->setAutoRaise(true);
    toolbar->addButton(cxButton7);
    connect(cxButton7, &QToolButton::clicked, this, [this] { ui::guarded([this] { cxButton7Click(); }); });
    Fconsulta = this; // only once whole: see ui::markWindow
}

TFconsulta::~TFconsulta()
{
    // The editors let go of their sources while the window is still whole.
    delete Ds_utilizador;
    delete Ds_historico;
    if (Fconsulta == this)
        Fconsulta = nullptr;
    setObjectName(QString());
}

void TFconsulta::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    ui::guarded([this] { FormShow(); });
}

void TFconsulta::FormShow()
{
    writeLog(
        QStringLiteral("Visualização dos Dados da Consulta nº ") + records().field(QStringLiteral("ID")).asString());
    // Only a logged-in user whose ADMINISTRADOR is 1 may change the therapist.
    cxDBLookupComboBox1->setReadOnly(Fpai->Qutilizador->field(QStringLiteral("ADMINISTRADOR")).asInteger() != 1);
    // The lookup lists are opened here because the therapist combo and the print's lesao and grupo
    // variables read them.
    Qutilizador->open();
    Qlesao->open();
    Qgrupo_lesao->open();
    // Closed before the parameter changes, so the reopen runs again for whatever patient
    // Fcrm->Qcrm is on now.
    Qhistorico->close();
    Qhistorico->setParam(QStringLiteral("num_paciente"), Fcrm->Qcrm->field(QStringLiteral("NUM_PACIENTE")).value());
    Qhistorico->open();
}

void TFconsulta::writeLog(const QString& description)
{
    const db::Field& patient = Fcrm->Qcrm->field(QStringLiteral("NUM_PACIENTE"));
    const db::Field& id = records().field(QStringLiteral("ID"));
    if (patient.isNull() || id.isNull())
        return; // a record not saved yet has no number to log
    // Qgeral is a shared scratch query, so its statement and parameters are rebuilt on each call.
    Qgeral->close();
    Qgeral->sql().clear();
    Qgeral->sql().add(QStringLiteral("insert into log_cliente (id,num_cliente,descricao,utilizador,datahora,origem)"));
    Qgeral->sql().add(QStringLiteral("values (0,:num_cliente,:descricao,:utilizador,current_timestamp,:origem)"));
    Qgeral->clearParams();
    Qgeral->setParam(QStringLiteral("num_cliente"), patient.value());
    Qgeral->setParam(QStringLiteral("descricao"), description);
    Qgeral->setParam(QStringLiteral("utilizador"), Fpai->Qutilizador->field(QStringLiteral("NOME")).value());
    Qgeral->setParam(QStringLiteral("origem"), QStringLiteral("Ficha Consulta"));
    Qgeral->execSQL();
}

void TFconsulta::cxButton6Click()
{
    // A record being edited or inserted is not deleted from here; the click does nothing.
    if (records().state() != db::Query::Browse)
        return;
    // The dialog closes only when the toolbar reports that the delete went through. Closing runs
    // done() and so reloads the history.
    if (toolbar->doDelete())
        close();
}

// The description of the row of `list` whose ID is the record's code; empty when none.
QString TFconsulta::lookupText(db::Query* list, const QString& codeField)
{
    // A linear scan of the list's rows, comparing as whole numbers. For example, COD_LESAO 7
    // returns the DESCRICAO of the row whose ID is 7, or an empty string if there is no such row.
    const db::Field& code = records().field(codeField);
    if (code.isNull() || !list->active())
        return {};
    const int id = list->field(QStringLiteral("ID")).index();
    const int descricao = list->field(QStringLiteral("DESCRICAO")).index();
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->valueAt(row, id).toLongLong() == code.value().toLongLong())
            return list->valueAt(row, descricao).toString();
    return {};
}

void TFconsulta::cxButton7Click()
{
    // While this is true, done() defers any close request. Reset clears it on every way out,
    // thrown errors included, and then carries out a close that arrived during printing.
    printing_ = true;
    struct Reset {
        TFconsulta* d;
        ~Reset()
        {
            d->printing_ = false;
            if (d->closeAfterPrint_) {
                d->closeAfterPrint_ = false;
                d->close();
            }
        }
    } reset { this };
    if (records().isEditing()) {
        // The saved record is printed: after the post the list is read again, so find it by key.
        records().post();
        const QVariant key = records().field(QStringLiteral("ID")).value();
        if (!key.isNull())
            records().locate(QStringLiteral("ID"), key);
    }
    // The professional's row for the template.
    const db::Field& medico = records().field(QStringLiteral("MEDICO"));
    // Puts the professional's own row under the report's frxDBUtilizador data set. The logged-in
    // user's row feeds frxDBvinheta.
    if (!medico.isNull() && Qutilizador->active())
        Qutilizador->locate(QStringLiteral("COD_UTILIZADOR"), medico.value());

    reports::Report frxReport1;
    frxReport1.setDataSet(QStringLiteral("frxDBCRM"),
        std::make_shared<CurrentRowFields>(Fcrm->Qcrm,
            fields("NUM_PACIENTE,NOME,MORADA,LOCALIDADE,COD_POSTAL,NATURALIDADE,PROFISSAO,EMAIL,DATA_NASCIMENTO,"
                   "CONTACTO1,CONTACTO2,SEXO,TIPO_SANGUE,NOTAS,FOTO,FOTO_PACIENTE,IDADE,CONTRIBUINTE,CARTAO_UTENTE,"
                   "NUM_BI,COD_GRUPO,VALOR")));
    frxReport1.setDataSet(QStringLiteral("frxDBHistorico"),
        std::make_shared<CurrentRowFields>(&records(),
            fields("ID,NUM_PACIENTE,DATA,HORA,PESO,ALTURA,TENSAO_ARTERIAL,PULSO,DESCRICAO_CONSULTA,EXAMES_CLINICOS,"
                   "EXAMES_IMAGEM,DIAGNOSTICO,TRATAMENTO,OBSERVACOES,UTILIZADOR,ANEXO,MEDICO,DESCRICAO")));
    const QStringList userFields = fields("COD_UTILIZADOR,NOME,PASSWORD_UTILIZADOR,CONTACTO,INSERIR_DADOS,"
                                          "EDITAR_DADOS,ELIMINAR_DADOS,FUNCAO,ADMINISTRADOR,ALERTA,VINHETA,"
                                          "IMAGEM_VINHETA");
    frxReport1.setDataSet(
        QStringLiteral("frxDBUtilizador"), std::make_shared<CurrentRowFields>(Qutilizador, userFields));
    frxReport1.setDataSet(
        QStringLiteral("frxDBvinheta"), std::make_shared<CurrentRowFields>(Fpai->Qutilizador, userFields));
    // Lesion and lesion group go to the template as text, taken from the lists FormShow opened.
    const ReportVariables variables { { QStringLiteral("lesao"), lookupText(Qlesao, QStringLiteral("COD_LESAO")) },
        { QStringLiteral("grupo"), lookupText(Qgrupo_lesao, QStringLiteral("COD_GRUPO_LESAO")) } };
    // A print that was not done is not logged. Reset still runs and clears the printing state.
    if (!printTemplate(frxReport1, QStringLiteral("registo_consulta.fr3"), variables))
        return;
    writeLog(QStringLiteral("Impressão da Consulta nº ") + records().field(QStringLiteral("ID")).asString());
}

void TFconsulta::Image2Click()
{
    // Image2 through Image5 move Fcrm's history query. The bound editors follow it, while the grid
    // stays on its own query.
    records().first();
}

void TFconsulta::Image3Click()
{
    records().prior();
}

void TFconsulta::Image5Click()
{
    records().next();
}

void TFconsulta::Image4Click()
{
    records().last();
}

void TFconsulta::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // The description side takes half the window and the history grid takes the rest.
    Panel2->setFixedWidth(qRound(width() / 2.0));
    // Positions measured from the band's right edge, left to right as first, prior, next, last.
    // For example, a width of 1000 gives x = 827, 865, 907 and 942.
    const int w = Panel1->width();
    Image2->move(w - 173, Image2->y());
    Image3->move(w - 135, Image3->y());
    Image5->move(w - 93, Image5->y());
    Image4->move(w - 58, Image4->y());
}

bool TFconsulta::closeSteps()
{
    // Answering yes posts the edit; answering no throws the edit away before the reload below.
    if (records().isEditing()) {
        if (ui::Dialogs::askYesNo(QStringLiteral("Deseja guardar este registo?")))
            records().post(); // a refusal throws: the dialog stays open with the record in edit
        else
            records().cancel();
    }
    // The patient's records read afresh with the standard statement.
    db::Query& h = records();
    h.close();
    h.sql().clear();
    h.sql() << QStringLiteral("select * from historico_paciente") << QStringLiteral("where num_paciente=:num_paciente")
            << QStringLiteral("order by data desc,hora desc");
    h.open();
    // Always true. A failure shows up as a thrown error, which makes ui::guarded in done() return
    // false.
    return true;
}

void TFconsulta::done(int r)
{
    // Set only after the close steps succeeded. Any later call goes straight to the base class.
    if (closed_) {
        QDialog::done(r);
        return;
    }
    if (printing_) {
        closeAfterPrint_ = true; // once the report has been shown and logged
        return;
    }
    if (closing_)
        return; // a save inside the close steps asks for the close we are already doing
    closing_ = true;
    // For example, a refused post makes ok false: closing_ is reset, closed_ stays false, and the
    // window stays open so the user can try again.
    const bool ok = ui::guarded([this] { closeSteps(); });
    closing_ = false;
    if (!ok)
        return;
    closed_ = true;
    QDialog::done(r);
}

// Static and modal. The dialog lives on the stack under the patient window (or the main window
// when there is none) and is destroyed when the modal call returns.
void TFconsulta::openRecord()
{
    TFconsulta dialog(Fpaciente ? static_cast<QWidget*>(Fpaciente) : Fpai);
    ui::showModal(dialog);
}

void TFconsulta::newRecord()
{
    // Appends to Fcrm's history query before the dialog opens, so the editors start on the new,
    // still unsaved record.
    records().append();
    openRecord();
}

namespace
{
void setLinks()
{
    // Registered at startup through Q_COREAPP_STARTUP_FUNCTION. Both links do nothing while the
    // CRM window does not exist.
    PatientCardLinks::newConsultation = [] {
        if (Fcrm)
            TFconsulta::newRecord();
    };
    PatientCardLinks::openConsultation = [] {
        if (Fcrm)
            TFconsulta::openRecord();
    };
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(setLinks)

} // namespace clinic
