// The newsletter window: definitions, the formatted text with its toolbar, the recipient filter
// and the sending account.
#include "Unewsletter.h"
#include "TopBand.h"

#include "Ucrm.h"
#include "fRTFtoHTML.h"
#include "fprincipal.h"
#include "richtext/Rtf.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/DrawnOnce.h"
#include "ui/Guard.h"
#include "ui/PictureButton.h"
#include "ui/RichEdit.h"
#include "ui/Styles.h"
#include "ui/ValueEditors.h"
#include "ui/Windows.h"

#include <QButtonGroup>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <stdexcept>

namespace clinic
{

// Points at the open newsletter window. The constructor sets it only as its last step, and the
// destructor clears it only while it still points at this window, so a second window's destruction
// cannot clear the first one's pointer.
TFnewsletter* Fnewsletter = nullptr;

namespace
{

// Runs during static initialisation, so the program's window hooks can create this window without
// knowing its class. The bool exists only to make the lambda run once.
const bool hooksSet = [] {
    openWindowHooks().createNewsletter = []() -> QWidget* { return new TFnewsletter(); };
    return true;
}();

// Fill colour of every band that bigButton draws.
const QColor buttonColour(0x2E, 0x6D, 0xA4);

// A large picture button: a rounded band with its label drawn on it.
QPushButton* bigButton(QWidget* parent, const QString& name, const QString& label, const QSize& size)
{
    // ui::drawnOnce caches the picture by label, width and height, so buttons with the same text
    // and size share one icon, and the lambda runs only on the first request. The band is inset
    // one pixel on each side. The font's pixel size is the smaller of 14 and a third of the
    // height: 44 gives 14, and 34 gives 11.
    const QIcon& picture = ui::drawnOnce(std::tuple(label, size.width(), size.height()), [&] {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(buttonColour);
            p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 6, 6);
            p.setPen(Qt::white);
            QFont f = p.font();
            f.setBold(true);
            f.setPixelSize(std::min(14, size.height() / 3));
            p.setFont(f);
            p.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter | Qt::TextWordWrap, label);
        }
        return QIcon(pm);
    });
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setIcon(picture);
    b->setIconSize(size);
    // The button is 4 pixels larger than its picture in each direction, so a 170×44 picture gives
    // a 174×48 button.
    b->setFixedSize(size + QSize(4, 4));
    b->setFlat(true);
    // The label exists only as pixels in the icon, so it is repeated as the accessible name and
    // the tooltip.
    b->setAccessibleName(label);
    b->setToolTip(label);
    b->setCursor(Qt::PointingHandCursor);
    // Without this, the button could become a dialog's default button when it takes focus, and
    // Enter would press it.
    b->setAutoDefault(false);
    return b;
}

// A small fixed-size tool button. With check set, it toggles, as the bold, italic, underline and
// alignment buttons do.
QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& hint, bool check)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(check);
    b->setAutoRaise(true);
    b->setFixedSize(26, 24);
    return b;
}

// Four lines of text set to one side or centred.
QIcon alignmentIcon(Qt::Alignment a)
{
    // Cached by the alignment value, so each alignment's icon is drawn once. The four lines
    // alternate widths 14 and 9 at y = 3, 6, 9 and 12. x is 15 − w when right-aligned (1 and 6),
    // (16 − w) / 2 when centred (1 and 3), and 1 otherwise. Right is tested first, so a value
    // carrying both bits draws right-aligned.
    return ui::drawnOnce(int(a), [&] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1.5));
        const int widths[] = { 14, 9, 14, 9 };
        for (int i = 0; i < 4; ++i) {
            const int w = widths[i];
            const int x = a & Qt::AlignRight ? 15 - w : a & Qt::AlignHCenter ? (16 - w) / 2 : 1;
            p.drawLine(x, 3 + i * 3, x + w, 3 + i * 3);
        }
        return QIcon(pm);
    });
}

QLabel* caption(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}

} // namespace

// ---------------------------------------------------------------- construction

TFnewsletter::TFnewsletter(QWidget* parent)
    : QWidget(parent)
{
    // Marks the window under this name before anything else is built. Fnewsletter itself is set
    // only at the end of the constructor.
    ui::markWindow(this, QStringLiteral("Fnewsletter"));
    setWindowTitle(QStringLiteral("Newsletter"));
    resize(978, 860);

    // Every query of this window runs on the main window's connection.
    db::Connection* c = Fpai->IBODatabase1;
    Qnewsletter = new db::Query(c, this);
    Qnewsletter->setObjectName(QStringLiteral("Qnewsletter"));
    // Ordering by id matters: QnewsletterAfterPost falls back to the last row when it has no id to
    // locate.
    Qnewsletter->sql() << QStringLiteral("select * from newsletter") << QStringLiteral("order by id");
    // Qnewsletter's callbacks capture this. The destructor resets them, so they cannot reach a
    // window being torn down.
    Qnewsletter->events.afterInsert = [this](db::Query&) { QnewsletterAfterInsert(); };
    Qnewsletter->events.beforePost = [this](db::Query&) { QnewsletterBeforePost(); };
    Qnewsletter->events.afterPost = [this](db::Query&) { QnewsletterAfterPost(); };
    Qnewsletter->events.afterScroll = [this](db::Query&) { QnewsletterAfterScroll(); };
    Ds_newsletter = new db::DataSource(Qnewsletter, this);
    Ds_newsletter->setObjectName(QStringLiteral("Ds_newsletter"));
    // With autoEdit off, the New and Edit buttons (cxButton3Click, cxButton4Click) are the code
    // here that puts the record into insert or edit state.
    Ds_newsletter->autoEdit = false;

    Qemail_utilizador = new db::Query(c, this);
    Qemail_utilizador->setObjectName(QStringLiteral("Qemail_utilizador"));
    // :cod_utilizador is set by readAccounts from the main window's current user row before each
    // open, so only that user's sending accounts are listed.
    Qemail_utilizador->sql() << QStringLiteral("Select * from email_utilizador")
                             << QStringLiteral("where cod_utilizador=:cod_utilizador");
    Qemail_utilizador->setReadOnly(true);
    Ds_email_utilizador = new db::DataSource(Qemail_utilizador, this);
    Ds_email_utilizador->setObjectName(QStringLiteral("Ds_email_utilizador"));

    // Has no SQL yet: cxButton1Click writes the whole statement each time the filter runs.
    Qdados_newsletter = new db::Query(c, this);
    Qdados_newsletter->setObjectName(QStringLiteral("Qdados_newsletter"));
    Qdados_newsletter->setReadOnly(true);
    Ds_dados_newsletter = new db::DataSource(Qdados_newsletter, this);
    Ds_dados_newsletter->setObjectName(QStringLiteral("Ds_dados_newsletter"));

    Qhistorico_cliente = new db::Query(c, this);
    Qhistorico_cliente->setObjectName(QStringLiteral("Qhistorico_cliente"));
    Qhistorico_cliente->sql() << QStringLiteral("Select * from historico_paciente");
    // Every consultation record of the years, and nothing shows or reads them: opened, it holds
    // only its first rows.
    Qhistorico_cliente->setFetchOnDemand(true);
    Qhistorico_cliente->events.beforePost = [this](db::Query&) { QhistoricoClienteBeforePost(); };

    // Each list query is named "Q" plus its table, e.g. "Qzona" for zona, and selects the whole
    // table. None of them is opened here.
    auto list = [&](db::Query*& q, const char* table) {
        q = new db::Query(c, this);
        q->setObjectName(QStringLiteral("Q") + QString::fromLatin1(table));
        q->sql() << QStringLiteral("select * from %1").arg(QString::fromLatin1(table));
    };
    list(QEstado_cliente, "Estado_cliente");
    list(QTipo_cliente, "Tipo_cliente");
    list(Qnivel_potencial, "nivel_potencial");
    list(Qempresa, "empresa");
    list(Qconhecimento, "conhecimento");
    list(Qtipo_produto, "tipo_produto");
    list(Qzona, "zona");
    list(QFUNCAO_CONTACTO_QUADRO, "FUNCAO_CONTACTO_QUADRO");
    list(Qsector_actividade, "sector_actividade");
    list(Qgrupo, "grupo");

    // The widgets must exist before FormCreate, which selects pages, sets the format combo and
    // opens the datasets they display.
    buildUi();
    buildSendControls();

    // subWindowActivated narrows this signal to this window's own subwindow.
    if (Fpai->mdiArea())
        connect(Fpai->mdiArea(), &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { ui::guarded([&] { subWindowActivated(w); }); });
    // The settings window is a dialog over this one: when it closes, this window is active again
    // without the MDI area activating it.
    connect(Fpai, &TFpai::modalClosed, this, [this] {
        ui::guarded([this] {
            // Acts only while this window's subwindow is the current one, so a dialog closing over
            // another window does not reread the accounts here.
            if (parentWidget() && Fpai->mdiArea() && Fpai->mdiArea()->currentSubWindow() == parentWidget())
                FormActivate();
        });
    });

    // A failure shows its message and leaves the window empty; it still opens.
    ui::guarded([this] { FormCreate(); });
    Fnewsletter = this; // only once whole: see ui::markWindow
}

TFnewsletter::~TFnewsletter()
{
    if (Fnewsletter == this)
        Fnewsletter = nullptr;
    setObjectName(QString());
    // Children are destroyed in creation order: the editors' signals must not reach handlers of a
    // window whose datasets are already gone.
    for (QObject* o : findChildren<QObject*>())
        disconnect(o, nullptr, this, nullptr);
    // Runs before the child queries are destroyed, so no dataset event during teardown calls back
    // into this half-destroyed window.
    Qnewsletter->events = {};
}

void TFnewsletter::buildUi()
{
    // Builds the window top to bottom: the top band with navigation, the large action buttons, the
    // stacked pages and the record toolbar.
    ui::paintWhite(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    const TopBand band
        = makeTopBand(this, QStringLiteral("Newsletter"), QStringLiteral("Image2"), QStringLiteral("Image1"));
    // band.into copies the band's widgets into these members. onNavigation then wires Image3 to
    // Image6 to first, prior, next and last.
    band.into(Panel2, Image7, Image3, Image4, Image5, Image6);
    Image2 = band.name;
    Image1 = band.title;
    root->addWidget(Panel2);
    onNavigation(this, band, &TFnewsletter::Image3Click, &TFnewsletter::Image4Click, &TFnewsletter::Image5Click,
        &TFnewsletter::Image6Click);

    Panel6 = new QFrame(this);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    ui::applyStyle(Panel6, ui::Style { QColor(Qt::white), {}, {} });
    auto* big = new QHBoxLayout(Panel6);
    big->setContentsMargins(8, 4, 8, 4);
    big->setSpacing(10);
    const QSize bigSize(170, 44);
    // Of these four actions, cxButton19 and cxButton16 only switch pages.
    cxButton15 = bigButton(Panel6, QStringLiteral("cxButton15"), QStringLiteral("ENVIAR CORREIO"), bigSize);
    cxButton19 = bigButton(Panel6, QStringLiteral("cxButton19"), QStringLiteral("CRIAR MENSAGEM"), bigSize);
    cxButton16 = bigButton(Panel6, QStringLiteral("cxButton16"), QStringLiteral("VER DESTINATÁRIOS"), bigSize);
    cxButton17 = bigButton(Panel6, QStringLiteral("cxButton17"), QStringLiteral("PRÉ-VISUALIZAR"), bigSize);
    for (QPushButton* b : { cxButton15, cxButton19, cxButton16, cxButton17 })
        big->addWidget(b);
    big->addStretch(1);
    root->addWidget(Panel6);

    // The order of addWidget fixes the page indices used elsewhere: 0 is the message, 1 the
    // recipients and 2 the preview.
    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxTabSheet3 = buildMessagePage();
    cxTabSheet1 = buildRecipientsPage();
    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    cxTabSheet2->setWindowTitle(QStringLiteral(" Visualizar "));
    new QVBoxLayout(cxTabSheet2);
    cxPageControl1->addWidget(cxTabSheet3);
    cxPageControl1->addWidget(cxTabSheet1);
    cxPageControl1->addWidget(cxTabSheet2);
    // Stretch factor 1 gives the pages all spare height; the button bands keep their fixed size.
    root->addWidget(cxPageControl1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ui::applyStyle(Panel1, ui::Style { QColor(Qt::white), {}, {} });
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(8, 4, 8, 4);
    bottom->setSpacing(6);
    const QSize small(96, 34);
    cxButton3 = bigButton(Panel1, QStringLiteral("cxButton3"), QStringLiteral("NOVO"), small);
    cxButton4 = bigButton(Panel1, QStringLiteral("cxButton4"), QStringLiteral("EDITAR"), small);
    cxButton5 = bigButton(Panel1, QStringLiteral("cxButton5"), QStringLiteral("GUARDAR"), small);
    cxButton10 = bigButton(Panel1, QStringLiteral("cxButton10"), QStringLiteral("CANCELAR"), small);
    cxButton11 = bigButton(Panel1, QStringLiteral("cxButton11"), QStringLiteral("ELIMINAR"), small);
    cxButton13
        = bigButton(Panel1, QStringLiteral("cxButton13"), QStringLiteral("ENVIAR E-MAIL DE TESTE"), QSize(200, 34));
    for (QPushButton* b : { cxButton3, cxButton4, cxButton5, cxButton10, cxButton11, cxButton13 })
        bottom->addWidget(b);
    bottom->addStretch(1);
    root->addWidget(Panel1);

    // This table is built after both pages exist, because cxButton1 and Button2 are created inside
    // buildRecipientsPage and buildMessagePage. Before that, both pointers would still be unset.
    const std::pair<QPushButton*, void (TFnewsletter::*)()> clicks[] = {
        { cxButton15, &TFnewsletter::cxButton15Click },
        { cxButton19, &TFnewsletter::cxButton19Click },
        { cxButton16, &TFnewsletter::cxButton16Click },
        { cxButton17, &TFnewsletter::cxButton17Click },
        { cxButton3, &TFnewsletter::cxButton3Click },
        { cxButton4, &TFnewsletter::cxButton4Click },
        { cxButton5, &TFnewsletter::cxButton5Click },
        { cxButton10, &TFnewsletter::cxButton10Click },
        { cxButton11, &TFnewsletter::cxButton11Click },
        { cxButton13, &TFnewsletter::cxButton13Click },
        { cxButton1, &TFnewsletter::cxButton1Click },
        { Button2, &TFnewsletter::Button2Click },
    };
    // The handler pointer is copied into the lambda, because the structured binding refers to the
    // local array that ends with this function. ui::guarded shows a failure's message instead of
    // letting it leave the click.
    for (const auto& [button, handler] : clicks)
        connect(button, &QPushButton::clicked, this, [this, h = handler] { ui::guarded([&] { (this->*h)(); }); });
}

QWidget* TFnewsletter::buildMessagePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheet3"));
    page->setWindowTitle(QStringLiteral("Mensagem"));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(10, 6, 10, 6);

    auto* form = new QGridLayout;
    form->setHorizontalSpacing(8);
    int row = 0;
    // Places a caption in grid column col*2 and its editor in col*2+1. So col 1 uses columns 2 and
    // 3, while a span of 3 from col 0 stretches an editor over columns 1 to 3.
    auto put = [&](const QString& text, QWidget* w, int col = 0, int span = 1) {
        form->addWidget(caption(text, page), row, col * 2);
        form->addWidget(w, row, col * 2 + 1, 1, span);
    };

    cxComboBox1 = new ui::DBComboBox(page);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    // Editable, so any text can be stored in TIPO_ENVIO. cxComboBox1PropertiesChange reacts to
    // three texts, one of which (HTML) is not in the list.
    cxComboBox1->setEditable(true);
    cxComboBox1->addItems({ QStringLiteral("TEXTO FORMATADO"), QStringLiteral("IMAGEM") });
    cxComboBox1->setDataBinding(Ds_newsletter, QStringLiteral("TIPO_ENVIO"));
    // Fires on every text change, whether the user or the bound record changes it, so the enabled
    // editors always follow the shown format.
    connect(cxComboBox1, &QComboBox::currentTextChanged, this,
        [this] { ui::guarded([this] { cxComboBox1PropertiesChange(); }); });
    put(QStringLiteral("Formato"), cxComboBox1);

    cxDBLookupComboBox1 = new ui::DBLookupCombo(page);
    cxDBLookupComboBox1->setObjectName(QStringLiteral("cxDBLookupComboBox1"));
    cxDBLookupComboBox1->setListSource(Ds_email_utilizador, QStringLiteral("EMAIL"), { QStringLiteral("EMAIL") });
    // With the list cursor synced, picking an address moves Qemail_utilizador. keyValueChanged
    // then runs syncSendingAccount, which keeps that cursor on the record's EMAIL_ENVIO.
    cxDBLookupComboBox1->syncListCursor = true;
    cxDBLookupComboBox1->setDataBinding(Ds_newsletter, QStringLiteral("EMAIL_ENVIO"));
    connect(cxDBLookupComboBox1, &ui::DBLookupCombo::keyValueChanged, this,
        [this] { ui::guarded([this] { syncSendingAccount(); }); });
    put(QStringLiteral("E-mail Envio"), cxDBLookupComboBox1, 1);
    ++row;

    cxTextEdit1 = new ui::DBEdit(page);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setDataBinding(Ds_newsletter, QStringLiteral("ASSUNTO"));
    put(QStringLiteral("Assunto"), cxTextEdit1, 0, 3);
    ++row;

    cxDBButtonEdit1 = new ui::DBButtonEdit(page);
    cxDBButtonEdit1->setObjectName(QStringLiteral("cxDBButtonEdit1"));
    cxDBButtonEdit1->setDataBinding(Ds_newsletter, QStringLiteral("FICHEIRO_ANEXO"));
    connect(cxDBButtonEdit1, &ui::DBButtonEdit::buttonClicked, this,
        [this] { ui::guarded([this] { cxDBButtonEdit1PropertiesButtonClick(); }); });
    put(QStringLiteral("Anexo"), cxDBButtonEdit1, 0, 3);
    ++row;

    cxDBimage = new ui::DBEdit(page);
    cxDBimage->setObjectName(QStringLiteral("cxDBimage"));
    cxDBimage->setDataBinding(Ds_newsletter, QStringLiteral("IMAGEM_FUNDO"));
    put(QStringLiteral("Imagem Fundo"), cxDBimage);
    cxDBHyperLinkEdit1 = new ui::DBHyperLinkEdit(page);
    cxDBHyperLinkEdit1->setObjectName(QStringLiteral("cxDBHyperLinkEdit1"));
    cxDBHyperLinkEdit1->setDataBinding(Ds_newsletter, QStringLiteral("LINK_IMAGEM"));
    put(QStringLiteral("Link"), cxDBHyperLinkEdit1, 1);
    ++row;

    cxDBColorComboBox1 = new ui::DBColorComboBox(page);
    cxDBColorComboBox1->setObjectName(QStringLiteral("cxDBColorComboBox1"));
    cxDBColorComboBox1->setDataBinding(Ds_newsletter, QStringLiteral("COR_FUNDO"));
    put(QStringLiteral("Cor Fundo"), cxDBColorComboBox1);
    cxDBComboBox1 = new ui::DBComboBox(page);
    cxDBComboBox1->setObjectName(QStringLiteral("cxDBComboBox1"));
    cxDBComboBox1->addItems({ QStringLiteral("Esquerda"), QStringLiteral("Centro"), QStringLiteral("Direita") });
    cxDBComboBox1->setDataBinding(Ds_newsletter, QStringLiteral("ALINHAR_IMAGEM"));
    put(QStringLiteral("Alinhar Imagem"), cxDBComboBox1, 1);
    ++row;

    cxDBCheckBox2 = new ui::DBCheckBox(QStringLiteral("Incluir opção de remover da lista de e-mails "), page);
    cxDBCheckBox2->setObjectName(QStringLiteral("cxDBCheckBox2"));
    // Checked stores 1 and unchecked stores 0; QnewsletterAfterInsert defaults new records to 1.
    cxDBCheckBox2->setValues(1, 0);
    cxDBCheckBox2->setDataBinding(Ds_newsletter, QStringLiteral("REMOVER_DA_LISTA"));
    form->addWidget(cxDBCheckBox2, row, 0, 1, 4);
    ++row;
    cxDBColorComboBox2 = new ui::DBColorComboBox(page);
    cxDBColorComboBox2->setObjectName(QStringLiteral("cxDBColorComboBox2"));
    cxDBColorComboBox2->setDataBinding(Ds_newsletter, QStringLiteral("COR_LETRA"));
    put(QStringLiteral("Cor Letra"), cxDBColorComboBox2);
    cxDBSpinEdit1 = new ui::DBSpinEdit(page);
    cxDBSpinEdit1->setObjectName(QStringLiteral("cxDBSpinEdit1"));
    cxDBSpinEdit1->setRange(0, 999);
    cxDBSpinEdit1->setDataBinding(Ds_newsletter, QStringLiteral("TAMANHO_LETRA"));
    put(QStringLiteral("Tamanho Letra"), cxDBSpinEdit1, 1);
    ++row;
    // Only the editor columns 1 and 3 take extra width; the caption columns keep their natural
    // size.
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    v->addLayout(form);

    // These three stay hidden. cxTextEdit2 is the editor enabled for the HTML format, Memo3
    // receives Button2's converted text, and Button2 is still wired in buildUi's click table.
    cxTextEdit2 = new QLineEdit(page);
    cxTextEdit2->setObjectName(QStringLiteral("cxTextEdit2"));
    cxTextEdit2->hide();
    Memo3 = new QPlainTextEdit(page);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->hide();
    Button2 = new QPushButton(QStringLiteral("Rtf to Html"), page);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->hide();

    // Rich-text toolbar over the text.
    StandardToolBar = new QFrame(page);
    StandardToolBar->setObjectName(QStringLiteral("StandardToolBar"));
    auto* tb = new QHBoxLayout(StandardToolBar);
    tb->setContentsMargins(0, 2, 0, 2);
    tb->setSpacing(2);
    cxDBFontNameComboBox2 = new QFontComboBox(StandardToolBar);
    cxDBFontNameComboBox2->setObjectName(QStringLiteral("cxDBFontNameComboBox2"));
    // textActivated fires only on a user's pick, not when the list is filled, so loading does not
    // restyle the selection.
    cxDBFontNameComboBox2->setEditable(true);
    cxDBFontNameComboBox2->setFixedWidth(180);
    connect(cxDBFontNameComboBox2, &QComboBox::textActivated, this,
        [this] { ui::guarded([this] { cxDBFontNameComboBox2Change(); }); });
    tb->addWidget(cxDBFontNameComboBox2);
    cxSpinEdit1 = new ui::DBSpinEdit(StandardToolBar);
    cxSpinEdit1->setObjectName(QStringLiteral("cxSpinEdit1"));
    // Not bound to a field. The start value 10 matches the TAMANHO_LETRA default of new records.
    cxSpinEdit1->setRange(0, 200);
    cxSpinEdit1->setValue(10);
    cxSpinEdit1->setFixedWidth(60);
    connect(cxSpinEdit1, &ui::DBSpinEdit::valueEdited, this,
        [this] { ui::guarded([this] { cxSpinEdit1PropertiesChange(); }); });
    tb->addWidget(cxSpinEdit1);
    cxDBColorComboBox5 = new ui::DBColorComboBox(StandardToolBar);
    cxDBColorComboBox5->setObjectName(QStringLiteral("cxDBColorComboBox5"));
    cxDBColorComboBox5->setValue(0); // Black
    cxDBColorComboBox5->setFixedWidth(120);
    connect(cxDBColorComboBox5, &ui::DBColorComboBox::valueEdited, this,
        [this] { ui::guarded([this] { cxDBColorComboBox5PropertiesChange(); }); });
    tb->addWidget(cxDBColorComboBox5);
    UndoButton = toolButton(StandardToolBar, QStringLiteral("UndoButton"), QStringLiteral("↶"), QString(), false);
    BoldButton
        = toolButton(StandardToolBar, QStringLiteral("BoldButton"), QStringLiteral("B"), QStringLiteral("Bold"), true);
    ItalicButton = toolButton(
        StandardToolBar, QStringLiteral("ItalicButton"), QStringLiteral("I"), QStringLiteral("Italic"), true);
    UnderlineButton = toolButton(
        StandardToolBar, QStringLiteral("UnderlineButton"), QStringLiteral("U"), QStringLiteral("Underline"), true);
    LeftAlign = toolButton(StandardToolBar, QStringLiteral("LeftAlign"), QString(), QStringLiteral("Align Left"), true);
    CenterAlign = toolButton(StandardToolBar, QStringLiteral("CenterAlign"), QString(), QStringLiteral("Center"), true);
    RightAlign
        = toolButton(StandardToolBar, QStringLiteral("RightAlign"), QString(), QStringLiteral("Align Right"), true);
    QFont bold = BoldButton->font();
    bold.setBold(true);
    BoldButton->setFont(bold);
    QFont italic = ItalicButton->font();
    italic.setItalic(true);
    ItalicButton->setFont(italic);
    QFont underline = UnderlineButton->font();
    underline.setUnderline(true);
    UnderlineButton->setFont(underline);
    // The exclusive group keeps exactly one alignment checked; left is checked at start.
    auto* align = new QButtonGroup(StandardToolBar);
    align->setExclusive(true);
    for (QToolButton* b : { LeftAlign, CenterAlign, RightAlign })
        align->addButton(b);
    LeftAlign->setIcon(alignmentIcon(Qt::AlignLeft));
    CenterAlign->setIcon(alignmentIcon(Qt::AlignHCenter));
    RightAlign->setIcon(alignmentIcon(Qt::AlignRight));
    LeftAlign->setChecked(true);
    tb->addWidget(UndoButton);
    tb->addSpacing(6);
    for (QToolButton* b : { BoldButton, ItalicButton, UnderlineButton })
        tb->addWidget(b);
    tb->addSpacing(6);
    for (QToolButton* b : { LeftAlign, CenterAlign, RightAlign })
        tb->addWidget(b);
    tb->addStretch(1);
    connect(UndoButton, &QToolButton::clicked, this, [this] { ui::guarded([this] { UndoButtonClick(); }); });
    connect(BoldButton, &QToolButton::clicked, this, [this] { ui::guarded([this] { BoldButtonClick(); }); });
    connect(ItalicButton, &QToolButton::clicked, this, [this] { ui::guarded([this] { ItalicButtonClick(); }); });
    connect(UnderlineButton, &QToolButton::clicked, this, [this] { ui::guarded([this] { UnderlineButtonClick(); }); });
    // Each alignment button sets the alignment of the current paragraphs, not the toggle state of
    // the others.
    connect(
        LeftAlign, &QToolButton::clicked, this, [this] { ui::guarded([this] { AlignButtonClick(Qt::AlignLeft); }); });
    connect(CenterAlign, &QToolButton::clicked, this,
        [this] { ui::guarded([this] { AlignButtonClick(Qt::AlignHCenter); }); });
    connect(
        RightAlign, &QToolButton::clicked, this, [this] { ui::guarded([this] { AlignButtonClick(Qt::AlignRight); }); });

    v->addWidget(caption(QStringLiteral("Texto"), page));
    v->addWidget(StandardToolBar);
    // The rich text is stored in TEXTO. Button2Click converts this same document, not the stored
    // field.
    RichEdit1 = new ui::DBRichEdit(page);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setDataBinding(Ds_newsletter, QStringLiteral("TEXTO"));
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v->addWidget(RichEdit1, 1);
    return page;
}

QWidget* TFnewsletter::buildRecipientsPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheet1"));
    page->setWindowTitle(QStringLiteral(" Dados "));
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(10, 6, 10, 6);

    cxGroupBox1 = new QGroupBox(QStringLiteral("  Filtro Dados  "), page);
    cxGroupBox1->setObjectName(QStringLiteral("cxGroupBox1"));
    auto* g = new QGridLayout(cxGroupBox1);
    // Each filter editor is bound to a column of the newsletter record, so the filter is saved
    // with the newsletter and read back through current().
    auto edit = [&](ui::DBEdit*& e, const char* name, const char* column, int width) {
        e = new ui::DBEdit(cxGroupBox1);
        e->setObjectName(QString::fromLatin1(name));
        e->setDataBinding(Ds_newsletter, QString::fromLatin1(column));
        e->setMaximumWidth(width);
    };
    edit(cxDBTextEdit1, "cxDBTextEdit1", "DA_IDADE", 60);
    edit(cxDBTextEdit2, "cxDBTextEdit2", "A_IDADE", 60);
    edit(cxDBTextEdit3, "cxDBTextEdit3", "LOCALIDADE", 240);
    edit(cxDBTextEdit4, "cxDBTextEdit4", "INICIAR_CLIENTE_N", 90);
    edit(cxDBTextEdit5, "cxDBTextEdit5", "AO_CLIENTE_N", 90);
    g->addWidget(caption(QStringLiteral("Da Idade"), cxGroupBox1), 0, 0);
    g->addWidget(cxDBTextEdit1, 0, 1);
    g->addWidget(caption(QStringLiteral("à Idade"), cxGroupBox1), 0, 2);
    g->addWidget(cxDBTextEdit2, 0, 3);
    g->addWidget(caption(QStringLiteral("Localidade"), cxGroupBox1), 0, 4);
    g->addWidget(cxDBTextEdit3, 0, 5);
    g->addWidget(caption(QStringLiteral("Do Paciente nº"), cxGroupBox1), 1, 0);
    g->addWidget(cxDBTextEdit4, 1, 1);
    g->addWidget(caption(QStringLiteral("ao Paciente nº"), cxGroupBox1), 1, 2);
    g->addWidget(cxDBTextEdit5, 1, 3);
    cxDBRadioGroup1 = new ui::DBRadioGroup(QStringLiteral("  Sexo  "), cxGroupBox1);
    cxDBRadioGroup1->setObjectName(QStringLiteral("cxDBRadioGroup1"));
    cxDBRadioGroup1->setColumns(3);
    // Value 3 means all patients: cxButton1Click adds no sex condition for it, nor for 0 or an
    // empty value.
    cxDBRadioGroup1->addItem(QStringLiteral("Masculino"), 1);
    cxDBRadioGroup1->addItem(QStringLiteral("Feminimo"), 2);
    cxDBRadioGroup1->addItem(QStringLiteral("Todos"), 3);
    cxDBRadioGroup1->setDataBinding(Ds_newsletter, QStringLiteral("SEXO"));
    g->addWidget(cxDBRadioGroup1, 1, 4, 1, 2);
    // OK runs the filter (cxButton1Click). It spans both rows of column 6, and the stretch on
    // empty column 7 keeps the fields packed to the left.
    cxButton1 = bigButton(cxGroupBox1, QStringLiteral("cxButton1"), QStringLiteral("OK"), QSize(60, 44));
    g->addWidget(cxButton1, 0, 6, 2, 1);
    g->setColumnStretch(7, 1);
    v->addWidget(cxGroupBox1);

    // Hidden. It holds the group names of the last filter run.
    ListBox_grupo = new QListWidget(page);
    ListBox_grupo->setObjectName(QStringLiteral("ListBox_grupo"));
    ListBox_grupo->hide();

    cxGrid1 = new ui::DBGrid(page);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->addColumn(QStringLiteral("NUM_PACIENTE"), QStringLiteral("Nº "), 80);
    cxGrid1->addColumn(QStringLiteral("NOME"), QStringLiteral("Nome"), 360);
    cxGrid1->addColumn(QStringLiteral("EMAIL"), QStringLiteral("E-mail"), 300);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->applyStyleSheet(ui::cxGridTableViewStyleSheet1());
    // The grid shows the rows of the last filter run.
    cxGrid1->setDataSource(Ds_dados_newsletter);
    v->addWidget(cxGrid1, 1);
    return page;
}

void TFnewsletter::subWindowActivated(QMdiSubWindow* w)
{
    // A null w (no active subwindow) is ignored and keeps active_ as it was. Another window's
    // activation clears active_, so returning to this window runs FormActivate once. Repeated
    // signals for this window while it stays active do nothing.
    auto* mine = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!w || !mine)
        return;
    if (w != mine) {
        active_ = false;
        return;
    }
    if (active_)
        return;
    active_ = true;
    FormActivate();
}

void TFnewsletter::resizeEvent(QResizeEvent* e)
{
    // The base class handles the resize first; FormResize then places the navigation images from
    // the new width.
    QWidget::resizeEvent(e);
    ui::guarded([this] { FormResize(); });
}

// ---------------------------------------------------------------- window handlers

void TFnewsletter::FormCreate()
{
    // Navigation pictures are placed from this window's width, and the message page is shown
    // first.
    placeFromRight(width(), Image7, Image3, Image4, Image5, Image6);
    cxPageControl1->setCurrentIndex(0);
    // Index 0 is "TEXTO FORMATADO". Its text change runs cxComboBox1PropertiesChange, which
    // enables the rich text and disables the image editors.
    cxComboBox1->setCurrentIndex(0);
    Qnewsletter->open();
    Qhistorico_cliente->open();
    // Runs after Qnewsletter is open, so syncSendingAccount can read the current record's
    // EMAIL_ENVIO.
    readAccounts();
}

void TFnewsletter::FormActivate()
{
    // A mail account added in the settings meanwhile is offered now.
    readAccounts();
}

void TFnewsletter::readAccounts()
{
    // Closed first so the new parameter takes effect when the query reopens. The main window's
    // user row can change between activations.
    Qemail_utilizador->close();
    Qemail_utilizador->setParam(
        QStringLiteral("cod_utilizador"), Fpai->Qutilizador->field(QStringLiteral("COD_UTILIZADOR")).value());
    Qemail_utilizador->open();
    syncSendingAccount();
}

void TFnewsletter::FormResize()
{
    // From the window's own width, whatever window was opened or resized before.
    placeFromRight(width(), Image7, Image3, Image4, Image5, Image6);
}

void TFnewsletter::Image3Click()
{
    // Image3 to Image6 move the newsletter cursor to the first, previous, next and last record;
    // the bound editors follow.
    Qnewsletter->first();
}

void TFnewsletter::Image4Click()
{
    Qnewsletter->prior();
}

void TFnewsletter::Image5Click()
{
    Qnewsletter->next();
}

void TFnewsletter::Image6Click()
{
    Qnewsletter->last();
}

void TFnewsletter::cxButton3Click()
{
    // Only from Browse: a record already being inserted or edited keeps its unsaved values.
    if (Qnewsletter->state() == db::Query::Browse)
        Qnewsletter->append();
}

void TFnewsletter::cxButton4Click()
{
    if (Qnewsletter->state() == db::Query::Browse)
        Qnewsletter->edit();
}

void TFnewsletter::cxButton5Click()
{
    // Save and Cancel do nothing unless the record is in insert or edit state.
    if (Qnewsletter->isEditing())
        Qnewsletter->post();
}

void TFnewsletter::cxButton10Click()
{
    if (Qnewsletter->isEditing())
        Qnewsletter->cancel();
}

void TFnewsletter::cxButton11Click()
{
    // Deleting needs a browsed, non-empty record and a Yes to the question.
    if (Qnewsletter->state() != db::Query::Browse || Qnewsletter->isEmpty())
        return;
    if (ui::Dialogs::askYesNo(ui::BoxKind::Confirmation, QStringLiteral("Deseja eliminar esta newsletter?")))
        Qnewsletter->remove();
}

void TFnewsletter::cxButton19Click()
{
    cxPageControl1->setCurrentIndex(0);
}

void TFnewsletter::cxButton16Click()
{
    cxPageControl1->setCurrentIndex(1);
}

void TFnewsletter::Button2Click()
{
    // Output goes to the hidden Memo3; cleared first so a failed conversion leaves no earlier
    // text.
    Memo3->clear();
    // The rich text goes to the converter in memory: the program's folder may be read-only.
    const QString rtf = richtext::writeRtf(*RichEdit1->document());
    // Parented to this window but owned by the unique_ptr, so the converter is destroyed when the
    // click ends.
    std::unique_ptr<TForm_Rtf_Html> converter(new TForm_Rtf_Html(this));
    converter->rtfInput->setPlainText(rtf);
    // The converter's own button handler turns its rtfInput into memOutput, which is read on the
    // next line.
    converter->Button2Click();
    Memo3->setPlainText(converter->memOutput->toPlainText());
}

// ---------------------------------------------------------------- dataset events

void TFnewsletter::QnewsletterAfterInsert()
{
    // Defaults of a new newsletter: letter size 10 and the remove-from-list option on.
    Qnewsletter->field(QStringLiteral("TAMANHO_LETRA")).setValue(10);
    Qnewsletter->field(QStringLiteral("REMOVER_DA_LISTA")).setValue(1);
}

void TFnewsletter::QnewsletterBeforePost()
{
    // An empty subject shows the warning, and db::Abort stops the post, so the record stays in
    // edit or insert with its values.
    if (Qnewsletter->field(QStringLiteral("ASSUNTO")).asString().isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("Assunto é um campo obrigatório!!"));
        throw db::Abort();
    }
    // New records are posted with ID 0. QnewsletterAfterPost treats 0 as "position unknown".
    if (Qnewsletter->state() == db::Query::Insert)
        Qnewsletter->field(QStringLiteral("ID")).setValue(0);
}

void TFnewsletter::QnewsletterAfterPost()
{
    // The id is read before refresh, because refresh can move the cursor. A known id is found
    // again. With 0, the cursor goes to the last row, which holds the highest id because the
    // select orders by id.
    const int id = Qnewsletter->field(QStringLiteral("ID")).asInteger();
    Qnewsletter->refresh();
    if (id != 0)
        Qnewsletter->locate(QStringLiteral("id"), id, db::Query::CaseInsensitive);
    else
        Qnewsletter->last();
}

void TFnewsletter::QnewsletterAfterScroll()
{
    cxDBCheckBox1PropertiesChange();
}

void TFnewsletter::cxDBCheckBox1PropertiesChange() { }

void TFnewsletter::QhistoricoClienteBeforePost()
{
    // New consultation records are also posted with ID 0.
    if (Qhistorico_cliente->state() == db::Query::Insert)
        Qhistorico_cliente->field(QStringLiteral("ID")).setValue(0);
}

// ---------------------------------------------------------------- editors

void TFnewsletter::cxComboBox1PropertiesChange()
{
    // Enabled widgets follow the format text. "IMAGEM" enables the four image editors and disables
    // cxTextEdit2 and the rich text. A text matching none of the three leaves both lists empty, so
    // nothing changes.
    const QString format = cxComboBox1->currentText();
    QList<QWidget*> on, off;
    QWidget* image[] = { cxDBimage, cxDBHyperLinkEdit1, cxDBColorComboBox1, cxDBComboBox1 };
    if (format == QStringLiteral("TEXTO FORMATADO")) {
        on = { RichEdit1 };
        off = { cxTextEdit2, cxDBimage, cxDBHyperLinkEdit1, cxDBColorComboBox1, cxDBComboBox1 };
    } else if (format == QStringLiteral("HTML")) {
        on = { cxTextEdit2 };
        off = { cxDBimage, cxDBHyperLinkEdit1, cxDBColorComboBox1, cxDBComboBox1, RichEdit1 };
    } else if (format == QStringLiteral("IMAGEM")) {
        on = QList<QWidget*>(std::begin(image), std::end(image));
        off = { cxTextEdit2, RichEdit1 };
    }
    for (QWidget* w : on)
        w->setEnabled(true);
    for (QWidget* w : off)
        w->setEnabled(false);
}

void TFnewsletter::cxDBButtonEdit1PropertiesButtonClick()
{
    // Only while the record is in insert or edit state. A cancelled file dialog returns an empty
    // name and leaves the field as it was.
    if (!Qnewsletter->isEditing())
        return;
    const QString file = ui::Dialogs::openFileName(QStringLiteral("Anexo"));
    if (!file.isEmpty())
        Qnewsletter->field(QStringLiteral("FICHEIRO_ANEXO")).setValue(file);
}

void TFnewsletter::syncSendingAccount()
{
    db::Query* a = Qemail_utilizador;
    // With no accounts loaded there is nothing to position.
    if (!a->active() || a->isEmpty())
        return;
    const QString email = current("EMAIL_ENVIO").toString();
    // An empty or unknown EMAIL_ENVIO puts the account cursor on the user's first account.
    if (email.isEmpty() || !a->locate(QStringLiteral("EMAIL"), email))
        a->first();
}

QVariant TFnewsletter::current(const char* column) const
{
    db::Query* q = Qnewsletter;
    // Returns a null value when the query is closed or has no row; an inserted record still counts
    // as a row. Callers then read it as empty text or 0.
    if (!q->active() || (q->isEmpty() && !q->isEditing()))
        return {};
    return q->field(QString::fromLatin1(column)).value();
}

// ---------------------------------------------------------------- rich-text toolbar

void TFnewsletter::cxDBFontNameComboBox2Change()
{
    RichEdit1->setSelectionFont(cxDBFontNameComboBox2->currentText());
}

void TFnewsletter::cxSpinEdit1PropertiesChange()
{
    const QVariant v = cxSpinEdit1->value();
    // Only sizes above zero reach the selection. Zero or an empty spin box is ignored.
    if (!v.isNull() && v.toLongLong() > 0)
        RichEdit1->setSelectionSize(double(v.toLongLong()));
}

void TFnewsletter::cxDBColorComboBox5PropertiesChange()
{
    const QVariant v = cxDBColorComboBox5->value();
    // A null or negative value is ignored; 0 (black) is accepted.
    if (!v.isNull() && v.toLongLong() >= 0)
        RichEdit1->setSelectionColour(cxDBColorComboBox5->colour());
}

void TFnewsletter::UndoButtonClick()
{
    RichEdit1->undoLast();
}

void TFnewsletter::BoldButtonClick()
{
    RichEdit1->setSelectionBold(BoldButton->isChecked());
}

void TFnewsletter::ItalicButtonClick()
{
    RichEdit1->setSelectionItalic(ItalicButton->isChecked());
}

void TFnewsletter::UnderlineButtonClick()
{
    RichEdit1->setSelectionUnderline(UnderlineButton->isChecked());
}

void TFnewsletter::AlignButtonClick(Qt::Alignment a)
{
    RichEdit1->setParagraphAlignment(a);
}

// ---------------------------------------------------------------- recipient filter

QStringList TFnewsletter::groupNames(const QString& grupo)
{
    // Digits are removed, then the first two characters are dropped, and the rest is split on ':'.
    // "xyA:B:" becomes "A:B:", which splits into A, B and an empty last item, which is removed.
    // "xy" or shorter gives no groups.
    QString t = grupo;
    t.remove(QRegularExpression(QStringLiteral("[0-9]")));
    t = t.mid(2);
    if (t.isEmpty())
        return {};
    QStringList names = t.split(QLatin1Char(':'));
    // As a list's text: a last line break ends the last line, it starts none.
    if (names.size() > 1 && names.last().isEmpty())
        names.removeLast();
    return names;
}

void TFnewsletter::cxButton1Click()
{
    // The recipients page is shown first, so the grid is visible while it fills.
    cxPageControl1->setCurrentIndex(1);
    // What is typed in an editor not yet left counts too.
    if (Qnewsletter->isEditing())
        Qnewsletter->updateRecord();

    // The group names both fill the hidden list and become the OR conditions below.
    const QStringList groups = groupNames(current("GRUPO").toString());
    ListBox_grupo->clear();
    ListBox_grupo->addItems(groups);

    db::Query* q = Qdados_newsletter;
    // Closing and clearing params and SQL each time means no condition or parameter of an earlier
    // run survives.
    q->close();
    q->clearParams();
    q->sql().clear();
    q->sql().add(QStringLiteral("select * from paciente a"));
    q->sql().add(QStringLiteral("left outer join grupo b on (b.id=a.cod_grupo)"));
    // Base rule: only patients with a non-empty e-mail who accept newsletters.
    q->sql().add(QStringLiteral("where ((a.email<>'')and(a.email is not null)) and a.receber_newsletter=1"));
    db::Query* u = Fpai->Qutilizador;
    if (u->field(QStringLiteral("TODOS_PACIENTES")).asInteger() != 1)
        q->sql().add(QStringLiteral("and responsavel=%1").arg(u->field(QStringLiteral("COD_UTILIZADOR")).asLargeInt()));
    const QVariant sexo = current("SEXO");
    // Only 1 or 2 adds a condition; 3 (all), 0 or empty selects every sex.
    if (sexo.toLongLong() > 0 && sexo.toLongLong() != 3)
        q->sql().add(QStringLiteral("and a.sexo=%1").arg(sexo.toLongLong()));
    const QString localidade = current("LOCALIDADE").toString();
    if (!localidade.isEmpty()) {
        // No wildcard is added, so without a % in the text, the whole locality must match,
        // ignoring case.
        q->sql().add(QStringLiteral("and upper(a.localidade) like upper(:localidade)"));
        q->setParam(QStringLiteral("localidade"), localidade);
    }
    const QString naturalidade = current("NATURALIDADE").toString();
    if (!naturalidade.isEmpty()) {
        q->sql().add(QStringLiteral("and upper(a.naturalidade) like upper(:naturalidade)"));
        q->setParam(QStringLiteral("naturalidade"), naturalidade);
    }
    const QVariant daIdade = current("DA_IDADE"), aIdade = current("A_IDADE");
    // An age counts only when the field holds a value. Empty fields add no age condition.
    const bool fromAge = !daIdade.isNull() && daIdade.isValid();
    const bool toAge = !aIdade.isNull() && aIdade.isValid();
    // A minimum age keeps patients born on or before the date that many years ago. With 18, those
    // born at most 18 years before today remain.
    if (fromAge)
        q->sql().add(QStringLiteral("and a.data_nascimento<=:data"));
    if (toAge)
        q->sql().add(QStringLiteral("and a.data_nascimento>=:data1"));
    const qint64 first = current("INICIAR_CLIENTE_N").toLongLong();
    // Zero or empty patient numbers add no bound, so either end of the range may be left open.
    if (first > 0)
        q->sql().add(QStringLiteral("and a.num_paciente>='%1'").arg(first));
    const qint64 last = current("AO_CLIENTE_N").toLongLong();
    if (last > 0)
        q->sql().add(QStringLiteral("and a.num_paciente<='%1'").arg(last));
    // Two groups produce "and((b.descricao containing :grupo0)or(b.descricao containing
    // :grupo1))". Each name goes in its own parameter.
    for (int i = 0; i < groups.size(); ++i) {
        q->sql().add(i == 0 ? QStringLiteral("and((") : QStringLiteral(")or("));
        q->sql().add(QStringLiteral("b.descricao containing :grupo%1").arg(i));
        q->setParam(QStringLiteral("grupo%1").arg(i), groups[i]);
    }
    if (!groups.isEmpty())
        q->sql().add(QStringLiteral("))"));
    q->sql().add(QStringLiteral("order by num_paciente"));

    // Born on or before today's date that many years ago (29 February falls back to the 28th).
    auto yearsAgo = [](const QVariant& years) {
        // The year is checked before addYears so an age that is too large or negative fails with a
        // message instead of giving an invalid date. With years = 200 and a current year below
        // 201, the year falls under 1 and an error is thrown.
        const QDate today = QDate::currentDate();
        const qint64 year = today.year() - years.toLongLong();
        if (year < 1 || year > 9999)
            throw std::runtime_error(
                QStringLiteral("A idade %1 não dá uma data válida.").arg(years.toLongLong()).toStdString());
        // addYears keeps month and day. A 29 February falls back to the 28th in a year without
        // one.
        return today.addYears(int(year - today.year()));
    };
    if (fromAge)
        q->setParam(QStringLiteral("data"), yearsAgo(daIdade));
    if (toAge)
        q->setParam(QStringLiteral("data1"), yearsAgo(aIdade));

    // Opening runs the statement built above. The message then shows how many recipients matched.
    q->open();
    ui::Dialogs::information(QStringLiteral("Nº Registos Filtrados %1").arg(q->recordCount()));
}

} // namespace clinic
