/*
 * Keeps SMS campaigns, which are rows of `sms` edited through a record band, and sends a chosen
 * campaign's text to patients. The campaign's own filter fields build a patient query, Qgeral,
 * whose rows are read on demand into dxMemData. Only patients with a number starting with 9 are
 * kept, and SmsRecipientModel shows them in the grid, growing as it scrolls. A send first reads
 * the whole listing, then cuts it into batches with smsBatches. It sends them one after another
 * through WebBrowser1, waits pauseMs between a reply and the next request, and ends with a summary
 * message. While a run is going, running_ blocks a second send or listing, the controls are
 * disabled and a close request is held back until the run ends.
 */
#include "Usms.h"

#include "RecordBand.h"
#include "SmsConfirmation.h"
#include "TopBand.h"
#include "Ubrowser.h"
#include "fprincipal.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/RecordToolbar.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

namespace clinic
{

TFsms* Fsms = nullptr;

// "Sexo" of a campaign: "Masculino" stores 1, "Feminino" 2, the empty choice NULL (no filter).
class SexoCombo : public QComboBox, public ui::DataControl
{
public:
    explicit SexoCombo(QWidget* parent = nullptr)
        : QComboBox(parent)
        , DataControl(this)
    {
        // The empty first item carries no data, so choosing it writes a null value and clears the
        // filter.
        addItem(QString());
        addItem(QStringLiteral("Masculino"), 1);
        addItem(QStringLiteral("Feminino"), 2);
        connect(this, &QComboBox::activated, this, [this](int i) {
            if (refreshing())
                return;
            // A write the data layer refuses puts the combo back to the value the field really
            // holds.
            if (!userWrite(itemData(i)))
                refresh();
        });
    }

protected:
    void showValue(db::Field* f) override
    {
        // A missing or null field shows the empty item. A stored value other than 1 or 2 is not
        // found (-1), so it also falls back to item 0.
        const int i = f && !f->isNull() ? findData(f->asInteger()) : 0;
        setCurrentIndex(i < 0 ? 0 : i);
    }
};

namespace
{

void setLinks()
{
    // Runs once at application start-up, so other windows can create this one through the hook
    // without including this file.
    openWindowHooks().createSms = []() -> QWidget* { return new TFsms(); };
}
Q_COREAPP_STARTUP_FUNCTION(setLinks)

QPushButton* pictureButton(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setCursor(Qt::PointingHandCursor);
    b->setIcon(QIcon(QStringLiteral(":/clinic/tile_sm.png")));
    b->setIconSize(QSize(20, 20));
    return b;
}

// Short helper for reading a query field by a Latin-1 column name.
db::Field& f(db::Query* q, const char* name)
{
    return q->field(QString::fromLatin1(name));
}

} // namespace

TFsms::TFsms(QWidget* parent)
    : QWidget(parent)
{
    ui::markWindow(this, QStringLiteral("Fsms"));
    setWindowTitle(QStringLiteral("Sms"));
    setWindowState(Qt::WindowMaximized);

    Qsms = new db::Query(Fpai->IBODatabase1, this);
    Qsms->setObjectName(QStringLiteral("Qsms"));
    Qsms->sql() << QStringLiteral("select * from sms") << QStringLiteral("order by id");
    // Every post of a campaign goes through QsmsBeforePost, which resets the ID of new rows.
    Qsms->events.beforePost = [this](db::Query&) { QsmsBeforePost(); };
    // Campaigns pile up over the years: the window shows the first and reads on as the user moves
    // (the last-row picture reads the rest first).
    Qsms->setFetchOnDemand(true);
    Ds_sms = new db::DataSource(Qsms, this);
    Ds_sms->setObjectName(QStringLiteral("Ds_sms"));
    // With autoEdit off, typing into a bound editor does not start an edit by itself; New or Edit
    // must be pressed first.
    Ds_sms->autoEdit = false;
    Qgeral = new db::Query(Fpai->IBODatabase1, this);
    Qgeral->setObjectName(QStringLiteral("Qgeral"));
    Qgeral->setReadOnly(true);
    // A campaign may reach every patient: the grid shows the first recipients, a run reads them all.
    Qgeral->setFetchOnDemand(true);

    WebBrowser1 = new net::HttpSender(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One shot per pause: pauseOver decides whether to wait again or send the next batch, so the
    // timer never fires on its own between runs.
    Timer1->setSingleShot(true);
    Timer1->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, [this] { UI_GUARD(pauseOver()); });

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    TopBand band = makeTopBand(this, QStringLiteral("Sms"), QStringLiteral("Image2"), QStringLiteral("Image1"));
    band.into(Panel2, Image8, Image3, Image4, Image5, Image6);
    Image8->setObjectName(QStringLiteral("Image8"));
    onNavigation(this, band, &TFsms::Image3Click, &TFsms::Image4Click, &TFsms::Image5Click, &TFsms::Image6Click);
    root->addWidget(Panel2);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    auto* left = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    cxButton7
        = pictureButton(this, QStringLiteral("cxButton7"), QStringLiteral("Enviar"), QStringLiteral("Enviar Sms"));
    cxButton1 = pictureButton(
        this, QStringLiteral("cxButton1"), QStringLiteral("Listar"), QStringLiteral("Listar destinatários"));
    cxButton8 = new QPushButton(this);
    cxButton8->setObjectName(QStringLiteral("cxButton8"));
    cxButton8->hide();
    buttons->addWidget(cxButton7);
    buttons->addWidget(cxButton1);
    buttons->addStretch(1);
    left->addLayout(buttons);
    buildCampaignGrid();
    left->addWidget(cxDBVerticalGrid1, 1);
    body->addLayout(left);

    ds_memdata = new SmsRecipientModel(this);
    ds_memdata->setObjectName(QStringLiteral("ds_memdata"));
    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(ds_memdata);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    body->addWidget(cxGrid1, 1);
    root->addLayout(body, 1);

    Panel5 = addRecordBand(this, root, QStringLiteral("Panel5"), 40, Ds_sms, toolbar,
        { &cxButton2, &cxButton3, &cxButton5, &cxButton4, &cxButton6 });
    // Delete only while browsing: a campaign being typed is neither asked about nor dropped.
    QObject::disconnect(cxButton6, &QToolButton::clicked, toolbar, nullptr);
    // cxButton6Click runs in place of the toolbar's own delete, which was disconnected just above.
    connect(cxButton6, &QToolButton::clicked, this, [this] { UI_GUARD(cxButton6Click()); });

    connect(cxButton1, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton1Click()); });
    connect(cxButton7, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton7Click()); });
    connect(cxButton8, &QPushButton::clicked, this, [this] { UI_GUARD(cxButton8Click()); });
    // Set last, so a constructor that throws part way leaves the global pointing at no half-built
    // window.
    Fsms = this; // only once whole: see ui::markWindow
}

TFsms::~TFsms()
{
    // A run cut short by the program's end sends nothing more.
    Timer1->stop();
    // Dropping pending requests also drops their reply callbacks, which would otherwise reach a
    // destroyed window.
    WebBrowser1->abortAll();
    // Cleared only when this is the registered window, so destroying some other instance does not
    // wipe the pointer to the live one.
    if (Fsms == this)
        Fsms = nullptr;
}

void TFsms::buildCampaignGrid()
{
    cxDBVerticalGrid1 = new QFrame(this);
    cxDBVerticalGrid1->setObjectName(QStringLiteral("cxDBVerticalGrid1"));
    cxDBVerticalGrid1->setFixedWidth(380);
    auto* grid = new QGridLayout(cxDBVerticalGrid1);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setVerticalSpacing(3);
    int row = 0;
    auto category = [&](const QString& text) {
        auto* l = new QLabel(text, cxDBVerticalGrid1);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        ui::applyStyle(l, ui::cxStyle(4));
        grid->addWidget(l, row++, 0, 1, 2);
    };
    auto add = [&](const QString& caption, QWidget* editor, const char* field, bool visible = true) {
        // Editors are named "cx" plus the field, for example "cxNOME_CAMPANHA", and only editors
        // that are DataControls get bound to Ds_sms.
        editor->setObjectName(QStringLiteral("cx") + QString::fromLatin1(field));
        if (auto* c = dynamic_cast<ui::DataControl*>(editor))
            c->setDataBinding(Ds_sms, QString::fromLatin1(field));
        auto* label = new QLabel(caption, cxDBVerticalGrid1);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(editor, row++, 1);
        // Hidden rows keep their grid row and binding; only the label and editor are hidden.
        label->setVisible(visible);
        editor->setVisible(visible);
    };
    category(QStringLiteral("Dados Campanha"));
    add(QStringLiteral("Nº Campanha"), cxID = new ui::DBNumberEdit(cxDBVerticalGrid1), "ID", false);
    cxID->setReadOnly(true); // the database assigns it
    add(QStringLiteral("Nome Campanha"), cxNOME_CAMPANHA = new ui::DBEdit(cxDBVerticalGrid1), "NOME_CAMPANHA");
    add(QStringLiteral("texto Sms"), cxTEXTO_SMS = new ui::DBMemo(cxDBVerticalGrid1), "TEXTO_SMS");
    // Four text lines plus a 12-pixel allowance for the frame.
    cxTEXTO_SMS->setFixedHeight(4 * cxTEXTO_SMS->fontMetrics().lineSpacing() + 12);
    add(QStringLiteral("Agendar SMS"), cxAGENDAR_SMS = new ui::DBCheckBox(cxDBVerticalGrid1), "AGENDAR_SMS");
    // The tick stores 1 and the blank stores 0; cxButton7Click schedules only when the field
    // equals 1.
    cxAGENDAR_SMS->setValues(1, 0);
    add(QStringLiteral("Data Envio"), cxDATA_ENVIO = new ui::DBDateEdit(cxDBVerticalGrid1), "DATA_ENVIO");
    add(QStringLiteral("Hora Envio"), cxHORA_ENVIO = new ui::DBTimeEdit(cxDBVerticalGrid1), "HORA_ENVIO");
    add(QStringLiteral("Data/Hora Envio"), cxDATAHORA_ENVIO = new ui::DBEdit(cxDBVerticalGrid1), "DATAHORA_ENVIO",
        false);
    category(QStringLiteral("Filtro Dados"));
    add(QStringLiteral("Localidade"), cxLOCALIDADE = new ui::DBEdit(cxDBVerticalGrid1), "LOCALIDADE");
    add(QStringLiteral("Sexo"), cxSEXO = new SexoCombo(cxDBVerticalGrid1), "SEXO");
    add(QStringLiteral("da idade"), cxDA_IDADE = new ui::DBNumberEdit(cxDBVerticalGrid1), "DA_IDADE");
    add(QStringLiteral("à idade"), cxA_IDADE = new ui::DBNumberEdit(cxDBVerticalGrid1), "A_IDADE");
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(1, 1);
}

// ---------------------------------------------------------------- window

void TFsms::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Opening the campaigns on every show does nothing once Qsms is active.
    UI_GUARD(FormActivate());
}

void TFsms::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FormResize();
}

void TFsms::closeEvent(QCloseEvent* e)
{
    // Closing only minimises the window; during a run it waits for the run's end.
    e->ignore();
    // finishRun sees closePending_ and calls close() again once the run's message is done, and the
    // window is then minimised.
    if (running_) {
        closePending_ = true;
        return;
    }
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
        sub->showMinimized();
    else
        showMinimized();
}

void TFsms::FormActivate()
{
    if (!Qsms->active())
        Qsms->open();
}

void TFsms::FormResize()
{
    placeFromRight(width(), Image8, Image3, Image4, Image5, Image6);
}

void TFsms::Image3Click()
{
    toolbar->doFirst();
}
void TFsms::Image4Click()
{
    toolbar->doPrior();
}
void TFsms::Image5Click()
{
    toolbar->doNext();
}
void TFsms::Image6Click()
{
    toolbar->doLast();
}

void TFsms::cxButton6Click()
{
    // In Insert or Edit state the button does nothing, so a row being typed is never deleted.
    if (Qsms->state() != db::Query::Browse)
        return;
    toolbar->doDelete();
}

void TFsms::QsmsBeforePost()
{
    if (Qsms->state() == db::Query::Insert)
        f(Qsms, "ID").setValue(0);
}

void TFsms::cxButton8Click()
{
    // QPointer becomes null if the browser is destroyed elsewhere while the modal runs; deleting a
    // null pointer then does nothing.
    QPointer<TFbrowser> d = new TFbrowser(Fpai);
    struct Destroy {
        QPointer<TFbrowser>& d;
        // Runs on every exit from this method, including an exception from navigate or showModal,
        // so the browser window is always released.
        ~Destroy() { delete d.data(); }
    } destroy { d };
    d->navigate(net::smsPublicPageUrl());
    ui::showModal(*d);
}

// ---------------------------------------------------------------- recipient listing

void TFsms::cxButton1Click()
{
    // Listing again during a send would clear the recipients while the run is still reading them.
    if (running_)
        return;
    if (!Qsms->active() || Qsms->isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("Não há dados para serem listados!!!"));
        // db::Abort ends the click quietly after the warning; the UI_GUARD around the handler
        // catches it.
        throw db::Abort();
    }
    // What is still being typed into the campaign counts; a bad age stops here, before any SQL.
    if (Qsms->isEditing())
        Qsms->updateRecord();
    // A null age adds no filter. A value below 0 stops the listing, so a negative number never
    // reaches the SQL text.
    auto age = [this](const char* field) -> QString {
        const db::Field& a = f(Qsms, field);
        if (a.isNull())
            return {};
        if (a.asLargeInt() < 0) {
            ui::Dialogs::warning(QStringLiteral("A idade tem de ser um número inteiro igual ou superior a 0."));
            throw db::Abort();
        }
        return QString::number(a.asLargeInt());
    };
    const QString daIdade = age("DA_IDADE");
    const QString aIdade = age("A_IDADE");

    db::SqlLines sql;
    sql.add(QStringLiteral("select * from paciente where 1=1"));
    if (Fpai->Qutilizador->field(QStringLiteral("TODOS_PACIENTES")).asInteger() != 1)
        sql.add(QStringLiteral("and responsavel=")
            + QString::number(Fpai->Qutilizador->field(QStringLiteral("COD_UTILIZADOR")).asLargeInt()));
    const QString localidade = f(Qsms, "LOCALIDADE").asString();
    if (!localidade.isEmpty())
        sql.add(QStringLiteral("and upper(localidade) like upper(") + db::sqlQuote(localidade) + ')');
    const int sexo = f(Qsms, "SEXO").asInteger();
    // Any value other than 1 or 2, including the null of the empty choice, adds no sex filter.
    if (sexo == 1)
        sql.add(QStringLiteral("and sexo=1"));
    else if (sexo == 2)
        sql.add(QStringLiteral("and sexo=2"));
    if (!daIdade.isEmpty())
        sql.add(QStringLiteral("and (f_year(data_nascimento)<=f_year(current_date)-") + daIdade
            + QStringLiteral(") and (data_nascimento is not null)"));
    if (!aIdade.isEmpty())
        sql.add(QStringLiteral("and f_year(data_nascimento)>=f_year(current_date)-") + aIdade);
    sql.add(QStringLiteral("order by num_paciente"));
    // A failed listing keeps the recipients shown before it, and the rest of them still readable.
    Qgeral->openWith(sql);

    // Reached only after the new query opened, so the old recipients are replaced only by a
    // successful listing.
    dxMemData.clear();
    listed_ = 0;
    // Resets the grid to zero rows before the first batch is read into the emptied list.
    ds_memdata->follow(true);
    readRecipients();
}

bool TFsms::moreRecipients() const
{
    // True while Qgeral has rows already fetched but not yet examined, or rows not yet fetched.
    return Qgeral->active() && (listed_ < Qgeral->rowCount() || !Qgeral->allFetched());
}

void TFsms::readRecipients(int wanted)
{
    if (!Qgeral->active())
        return;
    // Held in 64 bits because a send passes INT_MAX as `wanted`, and adding it to the current size
    // would overflow an int.
    const qint64 target = qint64(dxMemData.size()) + wanted;
    const int nome = f(Qgeral, "NOME").index(), localidade = f(Qgeral, "LOCALIDADE").index();
    const int contacto1 = f(Qgeral, "CONTACTO1").index(), contacto2 = f(Qgeral, "CONTACTO2").index();
    // Every patient read becomes a recipient when one of his numbers is a mobile one (CONTACTO1
    // first); the others are passed over.
    auto take = [&] {
        // listed_ only moves on while the target is not reached, so the next call starts at the
        // first row not yet examined.
        for (; listed_ < Qgeral->rowCount() && dxMemData.size() < target; ++listed_) {
            SmsRecipient r;
            const QString c1 = Qgeral->valueAt(listed_, contacto1).toString();
            const QString c2 = Qgeral->valueAt(listed_, contacto2).toString();
            // A number counts as mobile when it starts with '9'. CONTACTO2 is used only when
            // CONTACTO1 does not qualify.
            if (c1.startsWith(QLatin1Char('9')))
                r.telemovel = c1;
            else if (c2.startsWith(QLatin1Char('9')))
                r.telemovel = c2;
            else
                continue;
            r.nome = Qgeral->valueAt(listed_, nome).toString();
            r.Localidade = Qgeral->valueAt(listed_, localidade).toString();
            dxMemData.append(r);
        }
    };
    struct Follow {
        SmsRecipientModel* m;
        // The grid learns of the new rows on every way out, including an exception from fetchMore,
        // so rows already added are always shown.
        ~Follow() { m->follow(false); }
    } follow { ds_memdata };
    take();
    while (dxMemData.size() < target && !Qgeral->allFetched()) {
        // If more than one batch of recipients is still missing, everything left is fetched at
        // once (the send's INT_MAX case). Otherwise one batch at a time, since rows without a
        // mobile may still leave the target short.
        Qgeral->fetchMore(target - dxMemData.size() > db::Query::fetchBatch ? std::numeric_limits<int>::max()
                                                                            : db::Query::fetchBatch);
        take();
    }
}

// ---------------------------------------------------------------- recipient grid

SmsRecipientModel::SmsRecipientModel(TFsms* owner)
    : QAbstractTableModel(owner)
    , owner_(owner)
{
}

int SmsRecipientModel::rowCount(const QModelIndex& parent) const
{
    // rows_ is what the view has been told of, not the live size of dxMemData; the two meet only
    // when follow runs.
    return parent.isValid() ? 0 : rows_;
}

int SmsRecipientModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant SmsRecipientModel::data(const QModelIndex& index, int role) const
{
    // Guards against rows the view still counts after dxMemData shrank and before follow reset the
    // model.
    if (!index.isValid() || index.row() >= owner_->dxMemData.size() || role != Qt::DisplayRole)
        return {};
    const SmsRecipient& r = owner_->dxMemData[index.row()];
    switch (index.column()) {
    case 0:
        return r.nome;
    case 1:
        return r.telemovel;
    case 2:
        return r.Localidade;
    default:
        return {};
    }
}

QVariant SmsRecipientModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    static const QStringList captions { QStringLiteral("Nome"), QStringLiteral("Telemóvel"),
        QStringLiteral("Localidade") };
    return captions.value(section);
}

bool SmsRecipientModel::canFetchMore(const QModelIndex& parent) const
{
    // The view asks this when scrolled to the end; it stays true until the listing is examined to
    // its end.
    return !parent.isValid() && owner_->moreRecipients();
}

void SmsRecipientModel::fetchMore(const QModelIndex& parent)
{
    if (!parent.isValid())
        ui::guarded([this] { owner_->readRecipients(); });
}

void SmsRecipientModel::follow(bool replaced)
{
    const int held = int(owner_->dxMemData.size());
    // A new listing, or one that shrank, needs a full reset.
    if (replaced || held < rows_) {
        beginResetModel();
        rows_ = held;
        endResetModel();
    } else if (held > rows_) {
        // Only appended rows are announced: with 50 rows shown and 75 held, rows 50 to 74 are
        // inserted.
        beginInsertRows({}, rows_, held - 1);
        rows_ = held;
        endInsertRows();
    }
}

// ---------------------------------------------------------------- send run

QVector<SmsBatch> TFsms::smsBatches(const QVector<SmsRecipient>& rows)
{
    QVector<SmsBatch> out;
    QStringList numbers;
    QString previous;
    // counter counts rows, not numbers, so rows without a valid number still fill a batch. For
    // example, 60 rows give batches for rows 0-24, 25-49 and 50-59.
    int counter = 0;
    for (int i = 0; i < rows.size(); ++i) {
        ++counter;
        if (const std::optional<QString> n = smsNumber(rows[i].telemovel, QStringLiteral("00351"))) {
            // previous is never reset between batches, so a number equal to the last batch's final
            // number is dropped too. Non-adjacent repeats are still sent.
            if (*n != previous)
                numbers << *n;
            previous = *n;
        }
        // An empty `rows` gives no batches at all, so finishRun then reports that nothing was
        // sent.
        if (counter == batchRows || i == rows.size() - 1) {
            out.append({ net::smsNumberList(numbers), int(numbers.size()) });
            numbers.clear();
            counter = 0;
        }
    }
    return out;
}

void TFsms::cxButton7Click()
{
    // One run at a time: its batches would otherwise interleave with a second one's.
    if (running_)
        return;
    // Unsaved edits to the text or schedule are taken in before they are checked.
    if (Qsms->active() && Qsms->isEditing())
        Qsms->updateRecord();
    auto refuse = [](const QString& text) {
        ui::Dialogs::warning(text);
        throw db::Abort();
    };
    if (dxMemData.isEmpty())
        refuse(QStringLiteral("Atenção registos não encontrados!!"));
    if (!Qsms->active() || Qsms->isEmpty())
        refuse(QStringLiteral("Nome campanha é um campo obrigatório!!"));
    if (f(Qsms, "NOME_CAMPANHA").asString().isEmpty())
        refuse(QStringLiteral("Nome campanha é um campo obrigatório!!"));
    if (f(Qsms, "TEXTO_SMS").asString().isEmpty())
        refuse(QStringLiteral("Texto Sms é um campo obrigatório!!"));
    const bool agendar = f(Qsms, "AGENDAR_SMS").asInteger() == 1;
    if (agendar && (f(Qsms, "DATA_ENVIO").isNull() || f(Qsms, "HORA_ENVIO").isNull()))
        refuse(QStringLiteral("Atenção para agendar um sms terá de indicar a \"Data Envio\" e \"Hora Envio\"!!"));

    // The run works on a copy: moving to another campaign or listing again changes nothing of it.
    Run r;
    // Without a Qregisto row, session and sender stay empty and the request is still built.
    const db::Query* settings = Fpai->Qregisto;
    if (settings->active() && !settings->isEmpty()) {
        r.request.session = Fpai->Qregisto->field(QStringLiteral("USER_SMS")).asString();
        r.request.from = Fpai->Qregisto->field(QStringLiteral("REMETENTE_SMS")).asString();
    }
    r.request.text = smsCampaignText(f(Qsms, "TEXTO_SMS").asString());
    if (agendar)
        r.request.scheduling = smsScheduleMoment(
            f(Qsms, "DATA_ENVIO").asDate(), f(Qsms, "HORA_ENVIO").asTime(), QDateTime::currentDateTime());
    // The run goes to every recipient of the listing, also those the grid has not shown yet.
    readRecipients(std::numeric_limits<int>::max());
    // Built after the full read, so the batches cover the entire listing and not just the rows the
    // grid had shown.
    r.batches = smsBatches(dxMemData);
    run_ = r;
    running_ = true;
    setProperty("busy", true); // the side bar brings the window forward instead of replacing it
    setControlsEnabled(false);
    sendNextBatch();
}

void TFsms::setControlsEnabled(bool on)
{
    // Covers navigation, campaign fields, both action buttons, the hidden page button and the
    // record band, so the campaign cannot change while a run is going.
    for (QWidget* w : { static_cast<QWidget*>(Panel2), cxDBVerticalGrid1, static_cast<QWidget*>(cxButton1),
             static_cast<QWidget*>(cxButton7), static_cast<QWidget*>(cxButton8), static_cast<QWidget*>(Panel5) })
        w->setEnabled(on);
    setCursor(on ? Qt::ArrowCursor : Qt::BusyCursor);
}

void TFsms::sendNextBatch()
{
    // A batch whose rows were all too short or repeats sends nothing; the run goes on.
    while (run_.next < run_.batches.size() && run_.batches[run_.next].numbers == 0)
        ++run_.next;
    if (run_.next >= run_.batches.size()) {
        finishRun();
        return;
    }
    net::SmsRequest request = run_.request;
    request.to = run_.batches[run_.next].to;
    // sent counts requests made, not numbers; failedNumbers holds the numbers.
    ++run_.sent;
    WebBrowser1->navigate(
        net::smsRequestUrl(request), [this](const net::HttpSender::Reply& reply) { UI_GUARD(batchReplied(reply)); });
}

void TFsms::batchReplied(const net::HttpSender::Reply& reply)
{
    // run_.next moves on only here, so it still points at the batch whose reply this is.
    const SmsBatch& batch = run_.batches[run_.next];
    ++run_.next;
    if (!reply.ok()) {
        ++run_.failed;
        run_.failedNumbers += batch.numbers;
        // Only the first failure's text is kept for the final message; later failures just add to
        // the counts.
        if (run_.firstFailure.isEmpty())
            run_.firstFailure = reply.failureText();
    }
    // The gateway gets a pause after every request; the window stays alive meanwhile.
    pause_.start();
    // The pause is measured from the reply, not from the request, so a slow gateway does not
    // shorten it.
    Timer1->start(pauseMs);
}

// A gateway's rate limit counts on the whole pause: a timer that fires early waits the rest.
void TFsms::pauseOver()
{
    // Milliseconds left of the pause, for example 2000 - 1995 = 5, so the timer is started again
    // for 5 ms.
    const qint64 left = pauseMs - pause_.nsecsElapsed() / 1000000;
    if (left > 0) {
        Timer1->start(int(left));
        return;
    }
    sendNextBatch();
}

void TFsms::finishRun()
{
    // std::exchange leaves run_ in its default state, with next, sent and failed at 0, for the
    // next send.
    const Run r = std::exchange(run_, {});
    running_ = false;
    setProperty("busy", false);
    setControlsEnabled(true);
    struct Close {
        TFsms* w;
        ~Close()
        {
            // Runs when the method returns, after the summary dialog has closed. With running_
            // already false, close() now minimises the window.
            if (w->closePending_) {
                w->closePending_ = false;
                w->close();
            }
        }
    } closeAfter { this };
    // sent stays 0 only when no batch had a number, for example when every recipient's number was
    // rejected by smsNumber.
    if (r.sent == 0)
        ui::Dialogs::warning(QStringLiteral("Nenhum Sms foi enviado: nenhum destinatário tem um número válido."));
    else if (r.failed == 0)
        ui::Dialogs::information(QStringLiteral("Sms enviado com sucesso!!"));
    else
        ui::Dialogs::warning(
            QStringLiteral("Atenção: falharam %1 de %2 envios (%3 destinatários não receberam o Sms).\n")
                .arg(r.failed)
                .arg(r.sent)
                .arg(r.failedNumbers)
            + r.firstFailure);
}

} // namespace clinic
