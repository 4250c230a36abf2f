/*
 * A settings dialog whose six pages, picked from a side bar, edit users with their mail accounts,
 * weekly shifts and passwords, the general settings row of Fpai, the specialties and three lookup
 * tables. Each page edits its own query on Fpai's connection, and FormCreate opens them all. The
 * users' query events feed member handlers that check required fields, the time-clock code and,
 * inside the writing transaction, that an active administrator remains. The mail accounts query
 * has the users data source as its master. openGeneralSettings opens either the whole window or
 * only the general page, and closing the dialog reopens Fpai->Qregisto.
 */
#include "Uconfig.h"

#include "BookingLinks.h"
#include "Ucrm.h"
#include "fprincipal.h"
#include "scheduler/Storage.h"
#include "ui/CellDelegates.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/PictureButton.h"
#include "ui/RecordToolbar.h"
#include "ui/SideBar.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>
#include <utility>

namespace clinic
{

// The live instance, or null; it is set only at the end of the constructor.
TFconfig* Fconfig = nullptr;

namespace
{

constexpr int clientWidth = 675;
constexpr int clientHeight = 603;
constexpr int headerHeight = 63;
constexpr int barWidth = 129;
// This is 675 - 129 = 546 px. The pages place their controls from x = 8 to x = 538.
constexpr int pageWidth = clientWidth - barWidth;
// The limit that MemoCellDelegate applies to a specialty's TEXTO_SMS cell.
constexpr int smsTextLength = 160;
// The limit that cxRemetente applies to the REMETENTE_SMS sender.
constexpr int senderLength = 11;

// The day prefixes of the shift columns, Monday first, in the same order as the day captions on
// the users page.
const char* const weekdays[7] = { "SEG", "TER", "QUA", "QUI", "SEX", "SAB", "DOM" };
// Joined with a day prefix these give column names: d = 5 and r = 3 give "SAB_SAIDA2".
const char* const shiftColumns[4] = { "ENTRADA", "SAIDA", "ENTRADA2", "SAIDA2" };

// The side bar opens this window for administrators; the booking confirmation for anyone.
const bool hooked = [] {
    // This runs during static initialisation of this file. Fpai is read only when the hook is
    // called, not when it is registered.
    openWindowHooks().createConfig = []() -> QDialog* { return new TFconfig(Fpai); };
    BookingLinks::openGeneralSettings = [] { openGeneralSettings(); };
    return true;
}();

// Shows the warning, puts focus on the offending control when one is given, then throws Abort.
// Nothing after the call in the event handler runs.
void refuse(const QString& text, QWidget* focus = nullptr)
{
    ui::Dialogs::warning(text);
    if (focus)
        focus->setFocus();
    throw Abort();
}

QPixmap headerPicture(int w, int h)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A horizontal gradient from near-black on the left to near-white on the right, with a red 4
    // px stripe along the bottom.
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(0x26, 0x26, 0x26));
    g.setColorAt(0.55, QColor(0x50, 0x50, 0x50));
    g.setColorAt(1, QColor(0xEE, 0xEE, 0xEE));
    p.fillRect(pm.rect(), g);
    p.fillRect(QRect(0, h - 4, w, 4), ui::colours::red);
    // A cog at the left, under the title.
    p.translate(32, h / 2 - 2);
    p.setPen(Qt::NoPen);
    p.setBrush(ui::colours::red);
    // Eight teeth, each a 7×8 rectangle reaching from radius 17 in to radius 9. After eight turns
    // of 45° the painter is back at its start.
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-3.5, -17, 7, 8));
        p.rotate(45);
    }
    // A radius-12 body covers the inner ends of the teeth, and a radius-5 disc in the dark colour
    // makes the hole.
    p.drawEllipse(QPointF(0, 0), 12, 12);
    p.setBrush(QColor(0x26, 0x26, 0x26));
    p.drawEllipse(QPointF(0, 0), 5, 5);
    return pm;
}

QLabel* label(const QString& text, QWidget* parent, int x, int y, int w, Qt::Alignment a = Qt::AlignLeft)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, w, 21);
    // The height is always 21 px. The caller's horizontal alignment is kept and vertical centring
    // is always added.
    l->setAlignment(a | Qt::AlignVCenter);
    return l;
}

QLineEdit* maskedEdit(const char* name, QWidget* parent, int x, int y, int w)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setGeometry(x, y, w, 21);
    e->setEchoMode(QLineEdit::Password);
    // FormCreate lowers this further to the real column size when Qutilizador reports one.
    e->setMaxLength(50); // the width of PASSWORD_UTILIZADOR
    return e;
}

QToolButton* pictureButton(ui::RecordToolbar::Button b, const char* name, const QString& hint, QWidget* parent)
{
    auto* t = new ui::FocusMarked<QToolButton>(parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setIcon(ui::RecordToolbar::picture(b));
    // The record toolbar's pictures at 32 px, so these loose buttons look like the toolbar on the
    // other pages.
    t->setIconSize(QSize(32, 32));
    t->setToolTip(hint);
    t->setAutoRaise(true);
    t->setCursor(Qt::PointingHandCursor);
    return t;
}

// The five buttons of a record toolbar under the names the window gives them. Delete acts only
// while browsing: a row being typed is neither asked about nor dropped.
void nameToolbar(ui::RecordToolbar* bar, QToolButton** buttons, const char* const* names, QObject* owner,
    const std::function<void()>& deleteClick)
{
    // Each names[i] goes to the button order[i]. The users' "cxButton2" to "cxButton6" become New,
    // Edit, Save, Cancel and Delete. Both arrays must hold exactly five entries.
    const ui::RecordToolbar::Button order[5] = { ui::RecordToolbar::New, ui::RecordToolbar::Edit,
        ui::RecordToolbar::Save, ui::RecordToolbar::Cancel, ui::RecordToolbar::Delete };
    bar->setNavigatorVisible(false);
    for (int i = 0; i < 5; ++i) {
        buttons[i] = bar->button(order[i]);
        buttons[i]->setObjectName(QString::fromLatin1(names[i]));
    }
    // Every connection from the Delete button to the bar is removed, so the bar's own delete no
    // longer runs and only deleteClick answers the click.
    QObject::disconnect(buttons[4], &QToolButton::clicked, bar, nullptr);
    // deleteClick is captured by copy, so the caller's temporary lambda may go out of scope.
    QObject::connect(buttons[4], &QToolButton::clicked, owner, [deleteClick] { ui::guarded(deleteClick); });
}

// The width of the text column behind a grid cell (0 when it is no text).
int columnWidth(const QModelIndex& index)
{
    // Goes from the view's model to its dataset and maps the grid column to a field index. If any
    // step fails, or the field holds no text, the result is 0.
    const auto* model = qobject_cast<const ui::QueryModel*>(index.model());
    db::Query* q = model ? model->dataset() : nullptr;
    const int f = model ? model->fieldIndex(index.column()) : -1;
    if (!q || f < 0 || !q->fields()[f]->isText())
        return 0;
    return q->fields()[f]->size();
}

// A typed cell limited to its column's width; a masked one shows stars and edits the stored text.
class TextCellDelegate : public ui::CellDelegate
{
public:
    explicit TextCellDelegate(QAbstractItemView* view, bool masked = false)
        : ui::CellDelegate(view)
        , masked_(masked)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only a QLineEdit editor is changed; any other editor the base class makes is returned as
        // it is.
        QWidget* w = ui::CellDelegate::createEditor(parent, option, index);
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // A width of 0 (unknown or not text) leaves the editor's default limit in place.
            if (const int max = columnWidth(index); max > 0)
                e->setMaxLength(max);
            if (masked_)
                e->setEchoMode(QLineEdit::Password);
        }
        return w;
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        ui::CellDelegate::initStyleOption(option, index);
        // The cell shows one '*' per character of the stored text. The editor still receives the
        // real text and is masked separately in createEditor.
        if (masked_)
            option->text = QString(option->text.size(), QLatin1Char('*'));
    }

private:
    bool masked_;
};

// The SMS text: a memo that drops below its cell, at most 160 characters; Enter keeps it.
class MemoCellDelegate : public ui::CellDelegate
{
public:
    MemoCellDelegate(QAbstractItemView* view, int maxLength)
        : ui::CellDelegate(view)
        , maxLength_(maxLength)
    {
    }
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // The editor is always a plain-text memo, whatever the cell's value type.
        auto* memo = new QPlainTextEdit(parent);
        memo->setObjectName(QStringLiteral("memoTextoSms"));
        memo->setFrameShape(QFrame::Box);
        const int max = maxLength_;
        // Any change past the limit is cut back: a 170-character paste keeps its first 160. The
        // blocker stops setPlainText from firing this slot again, and the cursor goes to the end.
        QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, max] {
            const QString t = memo->toPlainText();
            if (t.size() <= max)
                return;
            const QSignalBlocker block(memo);
            memo->setPlainText(t.left(max));
            memo->moveCursor(QTextCursor::End);
        });
        return memo;
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        QRect r = option.rect;
        // The editor keeps the cell's position and width but is at least 96 px tall, so it drops
        // below a short row.
        r.setHeight(qMax(r.height(), 96));
        editor->setGeometry(r);
    }

private:
    int maxLength_;
};

int fieldSize(db::Query* q, const char* name)
{
    // Returns 0 when the query has no such field, which callers treat as no limit.
    db::Field* f = q->findField(QString::fromLatin1(name));
    return f ? f->size() : 0;
}

db::Field& fld(db::Query* q, const char* name)
{
    return q->field(QString::fromLatin1(name));
}

bool loggedInAdministrator()
{
    db::Query* u = Fpai ? Fpai->Qutilizador : nullptr;
    // False without a main window or its user query, and false when that query is closed or empty.
    // Otherwise the current user's ADMINISTRADOR must be exactly 1.
    return u && u->active() && !u->isEmpty() && fld(u, "ADMINISTRADOR").asInteger() == 1;
}

} // namespace

void openGeneralSettings()
{
    // The QPointer becomes null if the dialog is destroyed elsewhere, so Destroy then deletes
    // nothing. Destroy runs on every exit, including an exception from showModal.
    QPointer<TFconfig> d = new TFconfig(Fpai);
    struct Destroy {
        QPointer<TFconfig>& d;
        ~Destroy() { delete d.data(); }
    } destroy { d };
    // An administrator gets the whole window, opened on page 1 (Config. Extra). Anyone else gets
    // the general page alone.
    if (loggedInAdministrator())
        d->Barra_menusItemClick(1);
    else
        d->generalPageOnly();
    ui::showModal(*d);
}

TFconfig::TFconfig(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fconfig"));
    setWindowTitle(QString());
    setFixedSize(clientWidth, clientHeight);
    ui::applyStyle(this, ui::Style { QColor(Qt::white), {}, {} });

    // Every query of the window shares Fpai's connection, so Fpai must exist before the window is
    // built.
    db::Connection* c = Fpai->IBODatabase1;
    Qutilizador = new db::Query(c, this);
    Qutilizador->setObjectName(QStringLiteral("Qutilizador"));
    Qutilizador->sql() << QStringLiteral("Select * from utilizador") << QStringLiteral("order by cod_utilizador");
    Ds_utilizador = new db::DataSource(Qutilizador, this);
    Ds_utilizador->setObjectName(QStringLiteral("Ds_utilizador"));
    // Auto-edit is switched off for the users, mail and specialties sources. The lookup sources
    // below keep their default.
    Ds_utilizador->autoEdit = false;

    Qmail_utilizador = new db::Query(c, this);
    Qmail_utilizador->setObjectName(QStringLiteral("Qmail_utilizador"));
    // The :cod_utilizador parameter ties the accounts to the current row of Ds_utilizador, which
    // is set here as the master.
    Qmail_utilizador->sql() << QStringLiteral("select * from email_utilizador")
                            << QStringLiteral("where cod_utilizador=:cod_utilizador") << QStringLiteral("order by id");
    Qmail_utilizador->setMasterSource(Ds_utilizador);
    Ds_mail_utilizador = new db::DataSource(Qmail_utilizador, this);
    Ds_mail_utilizador->setObjectName(QStringLiteral("Ds_mail_utilizador"));
    Ds_mail_utilizador->autoEdit = false;

    // No SQL yet: QutilizadorBeforePost rebuilds this query each time for the time-clock check.
    Qgeral = new db::Query(c, this);
    Qgeral->setObjectName(QStringLiteral("Qgeral"));

    Qespecialidade = new db::Query(c, this);
    Qespecialidade->setObjectName(QStringLiteral("Qespecialidade"));
    Qespecialidade->sql() << QStringLiteral("Select * from especialidade") << QStringLiteral("order by id");
    Ds_especialidade = new db::DataSource(Qespecialidade, this);
    Ds_especialidade->setObjectName(QStringLiteral("Ds_especialidade"));
    Ds_especialidade->autoEdit = false;

    auto& u = Qutilizador->events;
    u.beforeInsert = [this](db::Query&) { QutilizadorBeforeInsert(); };
    u.afterInsert = [this](db::Query&) { QutilizadorAfterInsert(); };
    u.beforeEdit = [this](db::Query&) { QutilizadorBeforeEdit(); };
    u.beforeDelete = [this](db::Query&) { QutilizadorBeforeDelete(); };
    u.beforeScroll = [this](db::Query&) { QutilizadorBeforeScroll(); };
    u.afterScroll = [this](db::Query&) { QutilizadorAfterScroll(); };
    u.beforePost = [this](db::Query&) { QutilizadorBeforePost(); };
    u.afterPost = [this](db::Query&) { QutilizadorAfterPost(); };
    // Both write hooks receive the db::Work that writes the row, so the administrator check runs
    // inside that transaction.
    u.beforeWrite = [this](db::Query&, db::Work& w) { keepAnAdministrator(w, false); };
    u.beforeDeleteWrite = [this](db::Query&, db::Work& w) { keepAnAdministrator(w, true); };
    auto& m = Qmail_utilizador->events;
    m.beforeInsert = [this](db::Query&) { Qmail_utilizadorBeforeInsert(); };
    m.afterInsert = [this](db::Query&) { Qmail_utilizadorAfterInsert(); };
    // An account opened for editing also records its owner, because its before-post writes
    // accountOwner_ into COD_UTILIZADOR.
    m.afterEdit = [this](db::Query&) { accountOwner_ = fld(Qutilizador, "COD_UTILIZADOR").value(); };
    m.beforePost = [this](db::Query&) { Qmail_utilizadorBeforePost(); };
    m.afterPost = [this](db::Query&) { Qmail_utilizadorAfterPost(); };
    Qespecialidade->events.beforePost = [this](db::Query&) { QespecialidadeBeforePost(); };

    // The lookup tables start an edit as soon as a cell is typed into.
    auto lookup = [&](db::Query*& q, db::DataSource*& ds, const char* name, const char* table) {
        q = new db::Query(c, this);
        q->setObjectName(QString::fromLatin1(name));
        // "Grupo" gives "Select * from Grupo" followed by "order by id".
        q->sql() << QStringLiteral("Select * from %1").arg(QLatin1String(table)) << QStringLiteral("order by id");
        ds = new db::DataSource(q, this);
        // The name minus its leading "Q": "Qgrupo" gives "Ds_grupo".
        ds->setObjectName(QStringLiteral("Ds_") + QString::fromLatin1(name).mid(1));
    };
    lookup(Qgrupo, Ds_grupo, "Qgrupo", "Grupo");
    lookup(Qlesao, Ds_lesao, "Qlesao", "lesao");
    lookup(Qgrupo_lesao, Ds_grupo_lesao, "Qgrupo_lesao", "Grupo_lesao");
    Qgrupo->events.beforePost = [this](db::Query&) { QgrupoBeforePost(); };
    Qgrupo->events.afterPost = [this](db::Query&) { QgrupoAfterPost(); };
    Qlesao->events.beforePost = [this](db::Query&) { QlesaoBeforePost(); };
    Qlesao->events.afterPost = [this](db::Query&) { QlesaoAfterPost(); };
    Qgrupo_lesao->events.beforePost = [this](db::Query&) { Qgrupo_lesaoBeforePost(); };
    Qgrupo_lesao->events.afterPost = [this](db::Query&) { Qgrupo_lesaoAfterPost(); };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(buildHeader());
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    root->addLayout(body, 1);

    // The page index equals the side bar tag: 0 users, 1 general, 2 specialties, 3 groups, 4
    // injuries, 5 injury groups. showPage and Barra_menusItemClick rely on this order.
    cxPageControl1 = new QStackedWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->addWidget(buildUsersPage());
    cxPageControl1->addWidget(buildGeneralPage());
    cxPageControl1->addWidget(buildSpecialtiesPage());
    cxPageControl1->addWidget(buildLookupPage("cxTabSheet4", QStringLiteral("Grupos"), Ds_grupo, cxGridGrupos,
        toolbarGrupos, { { QStringLiteral("DESCRICAO"), QStringLiteral("Grupo") } }));
    cxPageControl1->addWidget(buildLookupPage("cxTabSheet5", QStringLiteral("  Lesão  "), Ds_lesao, cxGridLesao,
        toolbarLesao, { { QStringLiteral("DESCRICAO"), QStringLiteral("Patologia") } }));
    cxPageControl1->addWidget(buildLookupPage("cxTabSheet6", QStringLiteral("  Grupo Lesão  "), Ds_grupo_lesao,
        cxGridGrupoLesao, toolbarGrupoLesao,
        { { QStringLiteral("DESCRICAO"), QStringLiteral("Grupo Lesão") },
            { QStringLiteral("ALERTAS"), QStringLiteral("Alertas") } }));

    Barra_menus = new ui::SideBar(this);
    Barra_menus->setObjectName(QStringLiteral("Barra_menus"));
    Barra_menus->setBarWidth(barWidth);
    Barra_menus->setIconSize(QSize(84, 81)); // six tiles in the window's height
    Barra_menus->addItem(QPixmap(QStringLiteral(":/clinic/tile_ut.png")), 0, QStringLiteral("Utilizadores"));
    Barra_menus->addItem(QPixmap(QStringLiteral(":/clinic/tile_ce.png")), 1, QStringLiteral("Config. Extra"));
    Barra_menus->addItem(QPixmap(QStringLiteral(":/clinic/tile_ep.png")), 2, QStringLiteral("Especialidades"));
    Barra_menus->addItem(QPixmap(QStringLiteral(":/clinic/tile_gp.png")), 3, QStringLiteral("Grupos"));
    Barra_menus->addItem(QPixmap(QStringLiteral(":/clinic/tile_pt.png")), 4, QStringLiteral("PATOLOGIA"));
    Barra_menus->addItem(QPixmap(QStringLiteral(":/clinic/tile_gl.png")), 5, QStringLiteral("GRUPO LESÃO"));
    // The tag given to addItem comes back here and is used as the page index.
    connect(Barra_menus, &ui::SideBar::itemClicked, this,
        [this](int tag) { ui::guarded([&] { Barra_menusItemClick(tag); }); });
    // Made after the pages, the bar comes after them in the tab order: the window still opens on
    // its page, and Tab reaches the bar past the page's last control.
    Barra_menus->setKeyboardReach();
    body->addWidget(Barra_menus);
    body->addWidget(cxPageControl1, 1);

    // Enter in an editor is not a click on one of the window's buttons.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);

    // FormCreate runs only after every page and query exists, because it opens the queries and
    // sizes the password edits.
    ui::guarded([this] { FormCreate(); });
    Fconfig = this; // only once whole: see ui::markWindow
}

TFconfig::~TFconfig()
{
    if (Fconfig == this)
        Fconfig = nullptr;
    // The object name is emptied as the window is destroyed.
    setObjectName(QString());
}

QWidget* TFconfig::buildHeader()
{
    // The header label holds the picture and is the parent of the title and the four navigation
    // buttons.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedSize(clientWidth, headerHeight);
    Image1->setPixmap(headerPicture(clientWidth, headerHeight));
    auto* title = new QLabel(QStringLiteral("Configurações"), Image1);
    title->setStyleSheet(QStringLiteral("color: white; font-size: 14pt; font-weight: bold; background: transparent;"));
    title->setGeometry(62, 14, 300, 30);

    struct Nav {
        ui::PictureButton** member;
        const char* name;
        ui::RecordToolbar::Button picture;
        const char* hint;
        void (TFconfig::*handler)();
    };
    const Nav navs[4] = {
        { &Image2, "Image2", ui::RecordToolbar::First, "Primeiro registo", &TFconfig::Image2Click },
        { &Image3, "Image3", ui::RecordToolbar::Prior, "Registo anterior", &TFconfig::Image3Click },
        { &Image4, "Image4", ui::RecordToolbar::Next, "Registo seguinte", &TFconfig::Image4Click },
        { &Image5, "Image5", ui::RecordToolbar::Last, "Último registo", &TFconfig::Image5Click },
    };
    // x starts at 675 - 152 - 10 = 513, so the buttons stand at 513, 551, 589 and 627. The last
    // one ends at 659, 16 px from the right edge.
    int x = clientWidth - 4 * 38 - 10;
    for (const Nav& n : navs) {
        auto* b = new ui::PictureButton(Image1);
        b->setObjectName(QString::fromLatin1(n.name));
        b->setPixmap(ui::RecordToolbar::picture(n.picture).pixmap(32, 32));
        b->setToolTip(QString::fromUtf8(n.hint));
        b->setGeometry(x, 14, 32, 32);
        x += 38;
        auto handler = n.handler;
        // The member-function pointer is copied into the lambda so each button calls its own
        // handler.
        connect(b, &ui::PictureButton::clicked, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
        *n.member = b;
    }
    return Image1;
}

QWidget* TFconfig::buildUsersPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheet1"));
    page->setWindowTitle(QStringLiteral("Utilizadores"));

    label(QStringLiteral("Utilizador"), page, 8, 8, 64);
    cxDBTextEdit1 = new ui::DBEdit(page);
    cxDBTextEdit1->setObjectName(QStringLiteral("cxDBTextEdit1"));
    cxDBTextEdit1->setGeometry(76, 8, 330, 21);
    cxDBTextEdit1->setDataBinding(Ds_utilizador, QStringLiteral("NOME"));
    cxActivo = new ui::DBCheckBox(QStringLiteral("Activo"), page);
    cxActivo->setObjectName(QStringLiteral("cxActivo"));
    cxActivo->setGeometry(420, 8, 100, 21);
    cxActivo->setDataBinding(Ds_utilizador, QStringLiteral("ACTIVO"));

    label(QStringLiteral("Contacto"), page, 8, 34, 64);
    cxContacto = new ui::DBEdit(page);
    cxContacto->setObjectName(QStringLiteral("cxContacto"));
    cxContacto->setGeometry(76, 34, 150, 21);
    cxContacto->setDataBinding(Ds_utilizador, QStringLiteral("CONTACTO"));
    label(QStringLiteral("Função"), page, 236, 34, 50);
    cxFuncao = new ui::DBEdit(page);
    cxFuncao->setObjectName(QStringLiteral("cxFuncao"));
    cxFuncao->setGeometry(290, 34, 248, 21);
    cxFuncao->setDataBinding(Ds_utilizador, QStringLiteral("FUNCAO"));

    cxPermissoes = new QGroupBox(QStringLiteral("  Permissões  "), page);
    cxPermissoes->setObjectName(QStringLiteral("cxPermissoes"));
    cxPermissoes->setGeometry(8, 60, 530, 64);
    struct Right {
        ui::DBCheckBox** member;
        const char* name;
        const char* caption;
        const char* column;
    };
    // Eight rights, laid out in two rows of four inside the group box.
    const Right rights[8] = {
        { &cxInserir, "cxInserir", " Inserir dados", "INSERIR_DADOS" },
        { &cxEditar, "cxEditar", " Editar dados", "EDITAR_DADOS" },
        { &cxEliminar, "cxEliminar", " Eliminar dados", "ELIMINAR_DADOS" },
        { &cxAdministrador, "cxAdministrador", "Administrador", "ADMINISTRADOR" },
        { &cxAgenda, "cxAgenda", "Agenda", "AGENDA" },
        { &cxNewsletter, "cxNewsletter", "Newsletter", "VER_NEWSLETTER" },
        { &cxSms, "cxSms", "SMS", "VER_SMS" },
        { &cxHistorico, "cxHistorico", "Histórico Consultas", "VER_HISTORICO" },
    };
    for (int i = 0; i < 8; ++i) {
        auto* box = new ui::DBCheckBox(QString::fromUtf8(rights[i].caption), cxPermissoes);
        box->setObjectName(QString::fromLatin1(rights[i].name));
        const int x[4] = { 12, 128, 244, 368 };
        // Column i % 4, row i / 4. For example i = 5 (Newsletter) sits at x = 128, y = 40, 114 px
        // wide. The fourth column (Administrador, Histórico Consultas) is 156 px wide to fit
        // longer captions.
        box->setGeometry(x[i % 4], 18 + (i / 4) * 22, i % 4 == 3 ? 156 : 114, 20);
        box->setDataBinding(Ds_utilizador, QString::fromLatin1(rights[i].column));
        *rights[i].member = box;
    }

    cxGrid1DBTableView1 = new ui::DBGrid(page);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->setGeometry(8, 130, 530, 104);
    ui::DBGrid* g = cxGrid1DBTableView1;
    // The calls below address columns through the mail* indexes, so adding or reordering columns
    // here changes what those indexes point to.
    g->addColumn(QStringLiteral("ID"), QStringLiteral("ID"), 40, false);
    g->addColumn(QStringLiteral("EMAIL"), QStringLiteral("E-mail"), 130);
    g->addColumn(QStringLiteral("USER_EMAIL"), QStringLiteral("User"), 100);
    g->addColumn(QStringLiteral("HOST"), QStringLiteral("Host"), 110);
    g->addColumn(QStringLiteral("PASSWORD_MAIL"), QStringLiteral("Password"), 70);
    g->addColumn(QStringLiteral("PORTA_SMTP"), QStringLiteral("SMTP"), 50);
    g->addCheckColumn(QStringLiteral("SSL"), QStringLiteral("SSL"), 40);
    g->addColumn(QStringLiteral("CABECALHO_MAIL"), QStringLiteral("Banner"), 80, false);
    g->addColumn(QStringLiteral("SITE_EMPRESA"), QStringLiteral("Site"), 80, false);
    g->addColumn(QStringLiteral("CONTACTO"), QStringLiteral("Contacto"), 80, false);
    g->addColumn(QStringLiteral("RODAPE_MAIL"), QStringLiteral("Imagem"), 80, false);
    g->addColumn(QStringLiteral("LARGURA_MAIL"), QStringLiteral("Largura"), 60, false);
    g->addColumn(QStringLiteral("MOSTRA_DADOS_UTILIZADOR"), QStringLiteral("Dados Visíveis"), 60, false);
    // Only the columns from e-mail to SSL, inclusive, can be typed into.
    for (int col = mailEmail; col <= mailSsl; ++col)
        g->setColumnEditable(col, true);
    g->horizontalHeader()->setSectionResizeMode(mailEmail, QHeaderView::Stretch);
    // These cells cap typed text at the width of their database column.
    for (int col : { int(mailEmail), int(mailUser), int(mailHost), int(mailSmtp) })
        g->setItemDelegateForColumn(col, new TextCellDelegate(g));
    // The password cell shows stars and its editor is masked as well.
    g->setItemDelegateForColumn(mailPassword, new TextCellDelegate(g, true));
    g->setBackgroundStyle(ui::cxStyle(10));
    g->setContentStyle(ui::cxStyle(9));
    g->setSelectionStyle(ui::cxStyle(3), ui::cxStyle(3));
    g->setHeaderStyle(ui::cxStyle(4));
    g->setDataSource(Ds_mail_utilizador);

    Popmenu_mails = new QMenu(this);
    Popmenu_mails->setObjectName(QStringLiteral("Popmenu_mails"));
    struct Item {
        QAction** member;
        const char* name;
        const char* caption;
        void (TFconfig::*handler)();
    };
    const Item items[5] = {
        { &Inserir1, "Inserir1", "Inserir", &TFconfig::Inserir1Click },
        { &Editar1, "Editar1", "Editar", &TFconfig::Editar1Click },
        { &Guardar1, "Guardar1", "Guardar", &TFconfig::Guardar1Click },
        { &Cancelar1, "Cancelar1", "Cancelar", &TFconfig::Cancelar1Click },
        { &Eliminar1, "Eliminar1", "Eliminar", &TFconfig::Eliminar1Click },
    };
    for (const Item& it : items) {
        QAction* a = Popmenu_mails->addAction(QString::fromLatin1(it.caption));
        a->setObjectName(QString::fromLatin1(it.name));
        auto handler = it.handler;
        connect(a, &QAction::triggered, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
        *it.member = a;
    }
    g->setContextMenuPolicy(Qt::CustomContextMenu);
    // The menu opens at the right-clicked point, converted from viewport to screen coordinates.
    connect(g, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { Popmenu_mails->popup(cxGrid1DBTableView1->viewport()->mapToGlobal(pos)); });

    // Shifts: one column of four time editors per weekday.
    const char* const days[7]
        = { "Segunda-feira", "Terça-feira", "Quarta-feira", "Quinta-feira", "Sexta-feira", "Sábado", "Domingo" };
    const char* const rows[4] = { "Entrada", "Saída", "Entrada", "Saída" };
    for (int r = 0; r < 4; ++r)
        label(QString::fromUtf8(rows[r]), page, 8, 262 + r * 24, 60);
    for (int d = 0; d < 7; ++d) {
        // Monday's column starts at 70 and Sunday's at 472. Each editor sits 4 px in and is 58 px
        // wide.
        const int x = 70 + d * 67;
        // Two lines where the day's name is wider than its column.
        QLabel* day = label(QString::fromUtf8(days[d]), page, x, 228, 66, Qt::AlignHCenter);
        day->setWordWrap(true);
        // The label is made taller (32 px) and aligned to the bottom, so a wrapped name grows
        // upwards and a one-line name sits just above the editors.
        day->setGeometry(x, 228, 66, 32);
        day->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        for (int r = 0; r < 4; ++r) {
            auto* e = new ui::DBTimeEdit(page);
            const QString column
                = QStringLiteral("%1_%2").arg(QLatin1String(weekdays[d]), QLatin1String(shiftColumns[r]));
            e->setObjectName(QStringLiteral("cx") + column);
            e->setGeometry(x + 4, 262 + r * 24, 58, 21);
            e->setAlignment(Qt::AlignCenter);
            e->setDataBinding(Ds_utilizador, column);
            horario[d][r] = e;
        }
    }

    // QutilizadorAfterScroll switches this caption between creating and changing, and
    // cxButton_passClick reads the caption to choose which group to open.
    cxButton_pass = new QPushButton(QStringLiteral("Criar Password"), page);
    cxButton_pass->setObjectName(QStringLiteral("cxButton_pass"));
    cxButton_pass->setGeometry(8, 364, 130, 25);
    connect(cxButton_pass, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton_passClick(); }); });
    cxButton30 = new QPushButton(QStringLiteral("Limpar Password"), page);
    cxButton30->setObjectName(QStringLiteral("cxButton30"));
    cxButton30->setGeometry(144, 364, 130, 25);
    connect(cxButton30, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton30Click(); }); });

    cxcriar_password = new QGroupBox(QStringLiteral(" Criar Password "), page);
    cxcriar_password->setObjectName(QStringLiteral("cxcriar_password"));
    // Both password groups take the same place, and at most one is shown at a time.
    cxcriar_password->setGeometry(76, 394, 300, 72);
    label(QStringLiteral("Password"), cxcriar_password, 10, 20, 100);
    cxpass = maskedEdit("cxpass", cxcriar_password, 114, 20, 170);
    label(QStringLiteral("Confirmar Pass"), cxcriar_password, 10, 44, 100);
    cxpass1 = maskedEdit("cxpass1", cxcriar_password, 114, 44, 170);
    // Starts hidden. QutilizadorBeforePost takes a visible group to mean a password is being set.
    cxcriar_password->hide();

    cxaltera_password = new QGroupBox(QStringLiteral(" Alterar Password "), page);
    cxaltera_password->setObjectName(QStringLiteral("cxaltera_password"));
    cxaltera_password->setGeometry(76, 394, 300, 96);
    label(QStringLiteral("Password"), cxaltera_password, 10, 20, 100);
    cxold_pass = maskedEdit("cxold_pass", cxaltera_password, 114, 20, 170);
    label(QStringLiteral("Nova Password"), cxaltera_password, 10, 44, 100);
    cxnewpass = maskedEdit("cxnewpass", cxaltera_password, 114, 44, 170);
    label(QStringLiteral("Confirmar Pass"), cxaltera_password, 10, 68, 100);
    cxnewpass1 = maskedEdit("cxnewpass1", cxaltera_password, 114, 68, 170);
    cxaltera_password->hide();

    toolbarUtilizadores = new ui::RecordToolbar(Ds_utilizador, page);
    toolbarUtilizadores->setObjectName(QStringLiteral("toolbarUtilizadores"));
    toolbarUtilizadores->setGeometry(8, 496, 300, 40);
    toolbarUtilizadores->setDeleteQuestion(QStringLiteral("Deseja eliminar este utilizador?"));
    QToolButton* users[5];
    const char* const userNames[5] = { "cxButton2", "cxButton3", "cxButton5", "cxButton4", "cxButton6" };
    // The toolbar's Delete goes through cxButton6Click, which acts only while browsing.
    nameToolbar(toolbarUtilizadores, users, userNames, this, [this] { cxButton6Click(); });
    cxButton2 = users[0];
    cxButton3 = users[1];
    cxButton5 = users[2];
    cxButton4 = users[3];
    cxButton6 = users[4];
    return page;
}

QWidget* TFconfig::buildGeneralPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheet2"));
    page->setWindowTitle(QStringLiteral("Config. Extra"));
    // The general page is bound to Fpai's settings source. Its buttons start and end edits on
    // Fpai->Qregisto, not on any query of this window.
    db::DataSource* ds = Fpai->Ds_config;
    auto edit = [&](const char* name, QWidget* parent, int x, int y, int w, const char* column) {
        auto* e = new ui::DBEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, y, w, 21);
        e->setDataBinding(ds, QString::fromLatin1(column));
        return e;
    };
    auto time = [&](const char* name, QWidget* parent, int x, int y, const char* column) {
        auto* e = new ui::DBTimeEdit(parent);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(x, y, 70, 21);
        e->setDataBinding(ds, QString::fromLatin1(column));
        return e;
    };

    auto* sms = new QGroupBox(QStringLiteral("  Configurações Sms  "), page);
    sms->setObjectName(QStringLiteral("cxGroupBoxSms"));
    sms->setGeometry(8, 6, 530, 112);
    auto* conta = new QGroupBox(QStringLiteral("  Conta Sms  "), sms);
    conta->setObjectName(QStringLiteral("cxGroupBoxContaSms"));
    conta->setGeometry(10, 18, 270, 86);
    label(QStringLiteral("Remetente"), conta, 10, 18, 94);
    cxRemetente = edit("cxRemetente", conta, 106, 18, 152, "REMETENTE_SMS");
    cxRemetente->setMaxChars(senderLength);
    label(QStringLiteral("User Sms"), conta, 10, 40, 94);
    cxUserSms = edit("cxUserSms", conta, 106, 40, 152, "USER_SMS");
    label(QStringLiteral("Password Sms"), conta, 10, 62, 94);
    cxPassSms = edit("cxPassSms", conta, 106, 62, 152, "PASS_SMS");
    label(QStringLiteral("Antecedência de envio do sms"), sms, 296, 36, 220);
    cxAntecedencia = time("cxAntecedencia", sms, 296, 60, "ANTECEDENCIA_SMS");
    cxAntecedencia->setSeconds(true);

    auto* agenda = new QGroupBox(QStringLiteral("  Configurações da Agenda  "), page);
    agenda->setObjectName(QStringLiteral("cxGroupBoxAgenda"));
    agenda->setGeometry(8, 122, 530, 100);
    label(QStringLiteral("Vista Agenda"), agenda, 10, 20, 116);
    cxVistaAgenda = new ui::DBComboBox(agenda);
    cxVistaAgenda->setObjectName(QStringLiteral("cxVistaAgenda"));
    cxVistaAgenda->setGeometry(128, 20, 140, 21);
    // The combos are editable, so the stored value need not be one of the listed items.
    cxVistaAgenda->setEditable(true);
    cxVistaAgenda->addItems({ QStringLiteral("Vista Diária"), QStringLiteral("Vista Semanal"),
        QStringLiteral("Vista Mensal"), QStringLiteral("Vista Anual") });
    cxVistaAgenda->setDataBinding(ds, QStringLiteral("VISTA_AGENDA"));
    label(QStringLiteral("Escala Tempo"), agenda, 10, 46, 116);
    cxEscalaTempo = new ui::DBComboBox(agenda);
    cxEscalaTempo->setObjectName(QStringLiteral("cxEscalaTempo"));
    cxEscalaTempo->setGeometry(128, 46, 70, 21);
    cxEscalaTempo->setEditable(true);
    cxEscalaTempo->addItems({ QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("30"),
        QStringLiteral("60") });
    cxEscalaTempo->setDataBinding(ds, QStringLiteral("ESCALA_TEMPO"));
    label(QStringLiteral("Minutos"), agenda, 204, 46, 60);
    label(QStringLiteral("Nº Max. Marcações"), agenda, 10, 72, 116);
    cxNumMaxMarcacoes = new ui::DBNumberEdit(agenda);
    cxNumMaxMarcacoes->setObjectName(QStringLiteral("cxNumMaxMarcacoes"));
    cxNumMaxMarcacoes->setGeometry(128, 72, 70, 21);
    cxNumMaxMarcacoes->setDataBinding(ds, QStringLiteral("NUM_MAX_MARCACOES"));
    label(QStringLiteral("Hora Inicio"), agenda, 290, 20, 80);
    cxHoraInicio = time("cxHoraInicio", agenda, 374, 20, "HORARIO_INICIO");
    label(QStringLiteral("Hora Fim"), agenda, 290, 46, 80);
    cxHoraFim = time("cxHoraFim", agenda, 374, 46, "HORARIO_FIM");
    label(QStringLiteral("Cor Feriado"), agenda, 290, 72, 80);
    // The holiday colour is kept as text. It is set through the "..." button and previewed in the
    // frame beside it.
    cxCorFeriado = edit("cxCorFeriado", agenda, 374, 72, 90, "COR_FERIADO");
    cxCorFeriadoButton = new QPushButton(QStringLiteral("..."), agenda);
    cxCorFeriadoButton->setObjectName(QStringLiteral("cxCorFeriadoButton"));
    cxCorFeriadoButton->setGeometry(466, 72, 24, 21);
    connect(
        cxCorFeriadoButton, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxCorFeriadoButtonClick(); }); });
    cxCorFeriadoAmostra = new QFrame(agenda);
    cxCorFeriadoAmostra->setObjectName(QStringLiteral("cxCorFeriadoAmostra"));
    cxCorFeriadoAmostra->setGeometry(496, 72, 21, 21);
    cxCorFeriadoAmostra->setFrameShape(QFrame::Box);
    cxCorFeriadoAmostra->setAutoFillBackground(true);
    // The preview follows a change of row, of a field, of state, and a reload of the rows.
    connect(ds, &db::DataSource::currentChanged, this, [this] { showHolidayColour(); });
    connect(ds, &db::DataSource::fieldChanged, this, [this] { showHolidayColour(); });
    connect(ds, &db::DataSource::stateChanged, this, [this] { showHolidayColour(); });
    connect(ds, &db::DataSource::rowsReset, this, [this] { showHolidayColour(); });
    showHolidayColour(); // the stored colour from the start, not only once the row changes

    auto* anexos = new QGroupBox(QStringLiteral("  Configurações dos Anexos  "), page);
    anexos->setObjectName(QStringLiteral("cxGroupBoxAnexos"));
    anexos->setGeometry(8, 226, 530, 70);
    label(QStringLiteral("Pasta Anexos"), anexos, 10, 18, 116);
    cxPastaAnexos = edit("cxPastaAnexos", anexos, 128, 18, 390, "CAMINHO_ANEXOS");
    label(QStringLiteral("Caminho Reports"), anexos, 10, 42, 116);
    cxCaminhoReports = edit("cxCaminhoReports", anexos, 128, 42, 390, "CAMINHO_REPORTS");

    label(QStringLiteral("Tempo esp. Email"), page, 18, 302, 116);
    cxTempoEmail = new ui::DBNumberEdit(page);
    cxTempoEmail->setObjectName(QStringLiteral("cxTempoEmail"));
    cxTempoEmail->setGeometry(136, 302, 70, 21);
    cxTempoEmail->setDataBinding(ds, QStringLiteral("TEMPO_ESPERA_ENTRE_EMAILS"));
    label(QStringLiteral("( tempo em milisegundos 1sg = 1000 milisegundos)"), page, 212, 302, 326);

    auto* rgpd = new QGroupBox(QStringLiteral("  Texto RGPD  "), page);
    rgpd->setObjectName(QStringLiteral("cxGroupBoxRgpd"));
    rgpd->setGeometry(8, 328, 530, 164);
    auto* rgpdLayout = new QVBoxLayout(rgpd);
    rgpdLayout->setContentsMargins(8, 4, 8, 8);
    cxTextoRgpd = new ui::DBMemo(rgpd);
    cxTextoRgpd->setObjectName(QStringLiteral("cxTextoRgpd"));
    cxTextoRgpd->setDataBinding(ds, QStringLiteral("TEXTO_RGPD"));
    rgpdLayout->addWidget(cxTextoRgpd);

    // Three loose buttons take the place of a record toolbar for the single settings row.
    cxButton7 = pictureButton(ui::RecordToolbar::Edit, "cxButton7", QStringLiteral("Editar"), page);
    cxButton7->setGeometry(8, 496, 40, 40);
    cxButton9 = pictureButton(ui::RecordToolbar::Save, "cxButton9", QStringLiteral("Gravar"), page);
    cxButton9->setGeometry(50, 496, 40, 40);
    cxButton8 = pictureButton(ui::RecordToolbar::Cancel, "cxButton8", QStringLiteral("Cancelar"), page);
    cxButton8->setGeometry(92, 496, 40, 40);
    connect(cxButton7, &QToolButton::clicked, this, [this] { ui::guarded([&] { cxButton7Click(); }); });
    connect(cxButton9, &QToolButton::clicked, this, [this] { ui::guarded([&] { cxButton9Click(); }); });
    connect(cxButton8, &QToolButton::clicked, this, [this] { ui::guarded([&] { cxButton8Click(); }); });
    return page;
}

QWidget* TFconfig::buildSpecialtiesPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("cxTabSheet3"));
    page->setWindowTitle(QStringLiteral("Tabelas"));

    LabelParametros = label(QStringLiteral("Parâmetros Texto SMS - [data]  [hora]  [especialidade]"), page, 8, 6, 530);
    LabelParametros->setObjectName(QStringLiteral("LabelParametros"));

    cxGrid2DBTableView1 = new ui::DBGrid(page);
    cxGrid2DBTableView1->setObjectName(QStringLiteral("cxGrid2DBTableView1"));
    cxGrid2DBTableView1->setGeometry(8, 30, 530, 460);
    ui::DBGrid* g = cxGrid2DBTableView1;
    g->addColumn(QStringLiteral("ID"), QStringLiteral("ID"), 40, false);
    g->addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Especialidade"), 140);
    g->addColumn(QStringLiteral("COR"), QStringLiteral("cor"), 90);
    g->addCheckColumn(QStringLiteral("MULTI_ITEM"), QStringLiteral("Multi Marcação"), 100);
    g->addColumn(QStringLiteral("TEXTO_SMS"), QStringLiteral("Texto Sms"), 150);
    g->addCheckColumn(QStringLiteral("ENVIA_SMS"), QStringLiteral("Envia Sms"), 72);
    // The colour column is not among these: it changes only through the ellipsis picker.
    for (int col : { int(espDescricao), int(espMulti), int(espTexto), int(espEnviaSms) })
        g->setColumnEditable(col, true);
    g->horizontalHeader()->setSectionResizeMode(espTexto, QHeaderView::Stretch);
    g->setItemDelegateForColumn(espDescricao, new TextCellDelegate(g));
    g->setItemDelegateForColumn(espTexto, new MemoCellDelegate(g, smsTextLength));
    g->setItemDelegateForColumn(
        espCor, new ui::EllipsisDelegate(g, false, [this](int row) { ui::guarded([&] { corButtonClick(row); }); }));
    g->setBackgroundStyle(ui::cxStyle(10));
    g->setContentStyle(ui::cxStyle(9));
    g->setSelectionStyle(ui::cxStyle(3), ui::cxStyle(3));
    g->setHeaderStyle(ui::cxStyle(4));
    // The colour cell shows its colour behind the number.
    g->setCellStyle(
        [this, styles = std::make_shared<QHash<int, ui::Style>>()](int row, int column) -> const ui::Style* {
            if (column != espCor)
                return nullptr;
            // A value that gives no valid colour leaves the cell's normal style.
            const QColor c = sched::colourFromValue(cxGrid2DBTableView1->queryModel()->value(row, column));
            if (!c.isValid())
                return nullptr;
            ui::Style& s = (*styles)[row];
            s.background = c;
            // Perceived brightness decides the text colour. Pure red gives 76.2, below 140, so
            // white text. Yellow (255, 255, 0) gives 225.9, so black text.
            const double luma = 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue();
            s.text = luma < 140 ? QColor(Qt::white) : QColor(Qt::black);
            return &s;
        });
    g->setDataSource(Ds_especialidade);

    toolbarEspecialidades = new ui::RecordToolbar(Ds_especialidade, page);
    toolbarEspecialidades->setObjectName(QStringLiteral("toolbarEspecialidades"));
    toolbarEspecialidades->setGeometry(8, 496, 300, 40);
    QToolButton* b[5];
    const char* const names[5] = { "cxButton1", "cxButton10", "cxButton12", "cxButton11", "cxButton13" };
    nameToolbar(toolbarEspecialidades, b, names, this, [this] { cxButton13Click(); });
    cxButton1 = b[0];
    cxButton10 = b[1];
    cxButton12 = b[2];
    cxButton11 = b[3];
    cxButton13 = b[4];
    // What was typed in a cell is part of the row being saved.
    toolbarEspecialidades->setAction(ui::RecordToolbar::Save, [this] {
        // A cell still open in the grid is committed first; otherwise its text would be left out
        // of the post.
        ui::CellDelegate::finishEdits(cxGrid2DBTableView1);
        Qespecialidade->post();
    });
    return page;
}

QWidget* TFconfig::buildLookupPage(const char* name, const QString& caption, db::DataSource* ds, ui::DBGrid*& grid,
    ui::RecordToolbar*& bar, const QList<QPair<QString, QString>>& columns)
{
    auto* page = new QWidget;
    page->setObjectName(QString::fromLatin1(name));
    page->setWindowTitle(caption);
    grid = new ui::DBGrid(page);
    // The grid's name is built from the page name: "cxTabSheet4" gives "cxGridTabSheet4".
    grid->setObjectName(QStringLiteral("cxGrid") + QString::fromLatin1(name).mid(2));
    grid->setGeometry(8, 8, 530, 482);
    grid->addColumn(QStringLiteral("ID"), QStringLiteral("ID"), 40, false);
    for (const auto& [field, title] : columns) {
        // ALERTAS becomes a 70 px check column. Any other field becomes a 300 px text column with
        // the length-capping delegate.
        const bool flag = field == QStringLiteral("ALERTAS");
        const int col = flag ? grid->addCheckColumn(field, title, 70) : grid->addColumn(field, title, 300);
        grid->setColumnEditable(col, true);
        if (!flag)
            grid->setItemDelegateForColumn(col, new TextCellDelegate(grid));
    }
    // Column 1, the first field after the ID, takes up the spare width.
    grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    grid->setBackgroundStyle(ui::cxStyle(10));
    grid->setContentStyle(ui::cxStyle(9));
    grid->setSelectionStyle(ui::cxStyle(3), ui::cxStyle(3));
    grid->setHeaderStyle(ui::cxStyle(4));
    grid->setDataSource(ds);

    bar = new ui::RecordToolbar(ds, page);
    bar->setGeometry(8, 496, 300, 40);
    bar->setNavigatorVisible(false);
    ui::DBGrid* g = grid;
    ui::RecordToolbar* b = bar;
    // What was typed in a cell is part of the row being saved; Delete only while browsing.
    bar->setAction(ui::RecordToolbar::Save, [g, ds] {
        ui::CellDelegate::finishEdits(g);
        ds->dataset()->post();
    });
    QToolButton* del = bar->button(ui::RecordToolbar::Delete);
    // The bar's own delete is disconnected, so the only delete left is the one below, which runs
    // only while browsing.
    QObject::disconnect(del, &QToolButton::clicked, bar, nullptr);
    connect(del, &QToolButton::clicked, this, [b, ds] {
        if (ds->dataset()->state() == db::Query::Browse)
            b->doDelete();
    });
    return page;
}

// --- window ----------------------------------------------------------------------------------

void TFconfig::FormCreate()
{
    // Qmail_utilizador is opened last, after Qutilizador, the query under its master source.
    Qutilizador->open();
    Qespecialidade->open();
    Qgrupo->open();
    Qlesao->open();
    Qgrupo_lesao->open();
    Qmail_utilizador->open();
    // The password edits take no more than the column holds.
    if (const int max = fieldSize(Qutilizador, "PASSWORD_UTILIZADOR"); max > 0)
        for (QLineEdit* e : { cxpass, cxpass1, cxold_pass, cxnewpass, cxnewpass1 })
            e->setMaxLength(max);
    // The window opens on the users page. openGeneralSettings may switch it afterwards.
    showPage(0);
}

void TFconfig::showPage(int index)
{
    cxPageControl1->setCurrentIndex(index);
    // The side bar's highlight is kept on the same tag as the page shown.
    Barra_menus->setSelectedTag(index);
}

void TFconfig::Barra_menusItemClick(int tag)
{
    // In general-only mode every side bar click is ignored, even though the bar is hidden.
    if (generalOnly_)
        return;
    // Tags outside 0 to count - 1 are ignored.
    if (tag >= 0 && tag < cxPageControl1->count())
        showPage(tag);
}

void TFconfig::generalPageOnly()
{
    generalOnly_ = true;
    // Page 1 is the general settings.
    showPage(1);
    Barra_menus->hide();
    for (ui::PictureButton* b : { Image2, Image3, Image4, Image5 })
        b->hide();
    // Nothing of the users or the specialties stays within reach.
    Ds_utilizador->setEnabled(false);
    Ds_mail_utilizador->setEnabled(false);
    Ds_especialidade->setEnabled(false);
    Ds_grupo->setEnabled(false);
    Ds_lesao->setEnabled(false);
    Ds_grupo_lesao->setEnabled(false);
}

void TFconfig::FormClose()
{
    // Every window reads the settings again, as stored; an edit left open is dropped.
    db::Query* r = Fpai->Qregisto;
    // Closing and reopening rereads the settings row from the database.
    r->close();
    r->open();
}

void TFconfig::done(int r)
{
    // FormClose runs first, inside ui::guarded, and then QDialog::done closes the dialog with r.
    ui::guarded([this] { FormClose(); });
    QDialog::done(r);
}

void TFconfig::Image2Click()
{
    // In general-only mode the navigation does nothing even when called directly. The same holds
    // for the next three handlers.
    if (!generalOnly_)
        Qutilizador->first();
}

void TFconfig::Image3Click()
{
    if (!generalOnly_)
        Qutilizador->prior();
}

void TFconfig::Image4Click()
{
    if (!generalOnly_)
        Qutilizador->next();
}

void TFconfig::Image5Click()
{
    if (!generalOnly_)
        Qutilizador->last();
}

// --- users -----------------------------------------------------------------------------------

void TFconfig::cxButton2Click()
{
    // The same as the toolbar's New. The next three handlers likewise match Edit, Cancel and Save.
    toolbarUtilizadores->doNew();
}

void TFconfig::cxButton3Click()
{
    toolbarUtilizadores->doEdit();
}

void TFconfig::cxButton4Click()
{
    toolbarUtilizadores->doCancel();
}

void TFconfig::cxButton5Click()
{
    toolbarUtilizadores->doSave();
}

void TFconfig::cxButton6Click()
{
    // A delete is asked for only while the user row is browsed, never while it is being typed.
    if (Qutilizador->state() == db::Query::Browse)
        toolbarUtilizadores->doDelete();
}

void TFconfig::cxButton_passClick()
{
    // The password groups open only while the user row is in edit or insert, so that the following
    // post can store the password.
    if (!Qutilizador->isEditing())
        return;
    // "Criar Password" opens the create group (password and confirmation). Any other caption opens
    // the change group (old, new and confirmation).
    const bool create = cxButton_pass->text() == QStringLiteral("Criar Password");
    QGroupBox* shown = create ? cxcriar_password : cxaltera_password;
    QGroupBox* hidden = create ? cxaltera_password : cxcriar_password;
    hidden->hide();
    // The group keeps its height on the page and is moved back to x = 76.
    shown->move(76, shown->y());
    shown->show();
    (create ? cxpass : cxold_pass)->setFocus();
}

void TFconfig::cxButton30Click()
{
    // A row without a positive code is unsaved or empty, so there is no stored password to clear.
    if (fld(Qutilizador, "COD_UTILIZADOR").asLargeInt() <= 0)
        return;
    if (Qutilizador->state() == db::Query::Browse)
        Qutilizador->edit();
    // Clearing is its own action: a password group left open earlier takes no part in it.
    cxcriar_password->hide();
    cxaltera_password->hide();
    // The emptied password is posted at once. With both groups hidden, the before-post makes no
    // password checks and the empty value stays.
    fld(Qutilizador, "PASSWORD_UTILIZADOR").setValue(QString(""));
    Qutilizador->post();
}

void TFconfig::QutilizadorBeforeInsert()
{
    Fpai->verifica_inserir();
}

void TFconfig::QutilizadorAfterInsert()
{
    fld(Qutilizador, "TODOS_PACIENTES").setValue(1);
    fld(Qutilizador, "ACTIVO").setValue(1);
}

void TFconfig::QutilizadorBeforeEdit()
{
    Fpai->verifica_editar();
}

void TFconfig::QutilizadorBeforeDelete()
{
    Fpai->verifica_eliminar();
    // The table must keep at least one user. refuse throws out of this event.
    if (Qutilizador->recordCount() <= 1)
        refuse(QStringLiteral("Não é permitido apagar o último utilizador!!"));
}

void TFconfig::QutilizadorBeforeScroll()
{
    // The account being typed belongs to the user being left: it is written before the accounts
    // show another user's.
    Qmail_utilizador->checkBrowseMode();
}

void TFconfig::QutilizadorAfterScroll()
{
    // The caption comes from whether the stored password is non-empty. Both groups close, so a
    // group opened for one user never applies to the next.
    const bool hasPassword = Qutilizador->active() && !Qutilizador->isEmpty()
        && !fld(Qutilizador, "PASSWORD_UTILIZADOR").asString().isEmpty();
    cxButton_pass->setText(hasPassword ? QStringLiteral("Alterar Password") : QStringLiteral("Criar Password"));
    cxcriar_password->hide();
    cxaltera_password->hide();
}

void TFconfig::QutilizadorBeforePost()
{
    db::Query* q = Qutilizador;
    // Cleared first, so a post refused earlier leaves no message behind.
    passwordMessage_.clear();
    if (q->state() == db::Query::Insert)
        fld(q, "COD_UTILIZADOR").setValue(0);
    if (fld(q, "NOME").asString().trimmed().isEmpty())
        refuse(QStringLiteral("Nome é um campo obrigatório!!"), cxDBTextEdit1);

    // A new password is checked here and stored only once every other check has passed; its
    // success box waits for the row to be written.
    std::optional<QString> password;
    if (!cxcriar_password->isHidden()) {
        if (cxpass->text() != cxpass1->text())
            refuse(QStringLiteral("Password diferente da Confirmação da Password!!"), cxpass);
        password = cxpass->text();
        passwordMessage_ = QStringLiteral("Password criada com sucesso!!");
    } else if (!cxaltera_password->isHidden()) {
        db::Field& stored = fld(q, "PASSWORD_UTILIZADOR");
        // During an edit the old password is compared with the value held before this edit began.
        const QString current = q->state() == db::Query::Edit ? stored.oldValue().toString() : stored.asString();
        if (cxold_pass->text() != current)
            refuse(QStringLiteral("Password errada!!"), cxold_pass);
        if (cxnewpass->text() != cxnewpass1->text())
            refuse(QStringLiteral("Nova Password diferente da Confirmação da Password!!"), cxnewpass);
        password = cxnewpass->text();
        passwordMessage_ = QStringLiteral("Password alterada com sucesso!!");
    }

    // The time-clock code: an empty code is compared as the empty text.
    Qgeral->close();
    Qgeral->sql().clear();
    Qgeral->sql() << QStringLiteral("select * from utilizador a") << QStringLiteral("where a.cod_relogio=:cod_relogio")
                  << QStringLiteral("and a.cod_utilizador<>:cod_utilizador");
    // Any other user with the same code makes the result non-empty. Example: saving user 7 with
    // code "12" while user 3 also has "12" is refused.
    Qgeral->setParam(QStringLiteral("cod_relogio"), fld(q, "COD_RELOGIO").asString());
    Qgeral->setParam(QStringLiteral("cod_utilizador"), fld(q, "COD_UTILIZADOR").asLargeInt());
    Qgeral->open();
    const bool inUse = !Qgeral->isEmpty();
    Qgeral->close();
    if (inUse) {
        // The success message is dropped so that a refused post shows no confirmation later.
        passwordMessage_.clear();
        refuse(QStringLiteral("Atenção este código de relógio de ponto já está em uso!!!"));
    }

    // The password is written last, after every check has passed.
    if (password)
        fld(q, "PASSWORD_UTILIZADOR").setValue(*password);
}

void TFconfig::QutilizadorAfterPost()
{
    // The message is taken and the member emptied in one step, so it is shown once at most.
    const QString message = std::exchange(passwordMessage_, QString());
    if (!message.isEmpty()) {
        cxcriar_password->hide();
        cxaltera_password->hide();
        ui::Dialogs::confirmation(message);
    }
    // The key is read before the query is reopened, then looked up again. A key of 0, or one that
    // is not found, leaves the cursor on the last row.
    const QVariant key = fld(Qutilizador, "COD_UTILIZADOR").value();
    Qutilizador->close();
    Qutilizador->open();
    if (key.toLongLong() == 0 || !Qutilizador->locate(QStringLiteral("COD_UTILIZADOR"), key))
        Qutilizador->last();
}

// Only an administrator (ADMINISTRADOR = 1) opens the settings: the last active one may not be
// deleted, deactivated or lose the right. The check runs in the transaction that writes, after
// locking the active administrators' rows, so two workstations never each take one of the last two.
void TFconfig::keepAnAdministrator(db::Work& w, bool deleting)
{
    db::Query* q = Qutilizador;
    // A new row cannot take the right away from anyone, so it needs no check.
    if (q->state() == db::Query::Insert)
        return;
    // A save writes only what changed: a column left alone keeps what the database holds.
    auto dropped = [q](const char* name) {
        const db::Field& f = fld(q, name);
        return f.asInteger() != 1 && !db::sameValue(f.value(), f.oldValue());
    };
    const bool dropsRight = !deleting && dropped("ADMINISTRADOR");
    // Without a delete, a lost right or a deactivation there is nothing to check.
    if (!deleting && !dropsRight && !dropped("ACTIVO"))
        return;
    const qint64 own = fld(q, "COD_UTILIZADOR").asLargeInt();
    bool isOne = false;
    bool another = false;
    // Each locked row of an active administrator sets isOne when it is this user and another
    // otherwise.
    for (const QVariantList& row :
        w.lockedRows(QStringLiteral("select cod_utilizador from utilizador where activo=1 and administrador=1")))
        (row.value(0).toLongLong() == own ? isOne : another) = true;
    // The write is refused only when this user is an active administrator and no other one exists.
    // With administrators 2 and 5, deactivating 5 passes.
    if (!isOne || another)
        return;
    const QString text = deleting ? QStringLiteral("Não é permitido apagar o último administrador!!")
        : dropsRight ? QStringLiteral("Não é permitido retirar a permissão de Administrador ao último administrador!!")
                     : QStringLiteral("Não é permitido desactivar o último administrador!!");
    // The refusal carries a callback that shows the warning matching the change.
    throw db::Refusal([text] { ui::Dialogs::warning(text); });
}

// --- mail accounts ---------------------------------------------------------------------------

void TFconfig::Inserir1Click()
{
    // A new account is started only while browsing. Its before-insert may first save a user being
    // inserted.
    if (Qmail_utilizador->state() == db::Query::Browse)
        Qmail_utilizador->append();
}

void TFconfig::Editar1Click()
{
    if (Qmail_utilizador->state() == db::Query::Browse && !Qmail_utilizador->isEmpty())
        Qmail_utilizador->edit();
}

void TFconfig::Guardar1Click()
{
    // A cell still open in the grid is committed before the state is tested.
    ui::CellDelegate::finishEdits(cxGrid1DBTableView1);
    if (Qmail_utilizador->isEditing())
        Qmail_utilizador->post();
}

void TFconfig::Cancelar1Click()
{
    if (Qmail_utilizador->isEditing())
        Qmail_utilizador->cancel();
}

void TFconfig::Eliminar1Click()
{
    if (Qmail_utilizador->state() == db::Query::Browse && !Qmail_utilizador->isEmpty())
        Qmail_utilizador->remove();
}

void TFconfig::Qmail_utilizadorBeforeInsert()
{
    // An account needs a saved user: the user being inserted is saved first and stays in edit.
    if (Qutilizador->state() == db::Query::Insert) {
        // The post gives the user a stored row, and edit puts it straight back into edit mode.
        Qutilizador->post();
        Qutilizador->edit();
    }
}

void TFconfig::Qmail_utilizadorAfterInsert()
{
    // The owner is fixed when the account is started, and the SMTP port defaults to 25.
    accountOwner_ = fld(Qutilizador, "COD_UTILIZADOR").value();
    fld(Qmail_utilizador, "PORTA_SMTP").setValue(25);
}

void TFconfig::Qmail_utilizadorBeforePost()
{
    if (Qmail_utilizador->state() == db::Query::Insert)
        fld(Qmail_utilizador, "ID").setValue(0);
    // Every post, new or edited, writes the remembered owner into the account.
    fld(Qmail_utilizador, "COD_UTILIZADOR").setValue(accountOwner_);
}

void TFconfig::Qmail_utilizadorAfterPost()
{
    Qmail_utilizador->refresh();
}

// --- general settings ------------------------------------------------------------------------

void TFconfig::cxButton7Click()
{
    if (Fpai->Qregisto->state() == db::Query::Browse)
        Fpai->Qregisto->edit(); // on an empty table this starts the first settings row
}

void TFconfig::cxButton9Click()
{
    if (Fpai->Qregisto->isEditing())
        Fpai->Qregisto->post();
}

void TFconfig::cxButton8Click()
{
    if (Fpai->Qregisto->isEditing())
        Fpai->Qregisto->cancel();
}

void TFconfig::cxCorFeriadoButtonClick()
{
    // A colour can be picked only while the settings row is being edited.
    if (Fpai->Qregisto->isEditing())
        pickColour(fld(Fpai->Qregisto, "COR_FERIADO"));
}

void TFconfig::showHolidayColour()
{
    db::Query* r = Fpai->Qregisto;
    // The field is read only from an open, non-empty settings row. Otherwise the preview falls
    // back to the window's background colour.
    db::Field* f = r->active() && !r->isEmpty() ? r->findField(QStringLiteral("COR_FERIADO")) : nullptr;
    const QColor c = f ? sched::colourFromValue(f->value()) : QColor();
    QPalette p = cxCorFeriadoAmostra->palette();
    p.setColor(QPalette::Window, c.isValid() ? c : palette().color(QPalette::Window));
    cxCorFeriadoAmostra->setPalette(p);
}

void TFconfig::pickColour(db::Field& field)
{
    const QString text = field.asString().trimmed();
    // The dialog starts at the stored colour when there is one, falling back to the last colour
    // chosen.
    if (!text.isEmpty())
        ColorDialog1 = sched::colourFromValue(text, ColorDialog1);
    const QColor chosen = ui::Dialogs::chooseColour(ColorDialog1);
    if (!chosen.isValid())
        return; // cancelled: the stored colour stays as it was
    ColorDialog1 = chosen;
    // The colour is stored as the text of sched::colourToInt's number.
    field.setValue(QString::number(sched::colourToInt(chosen)));
}

// --- specialties -----------------------------------------------------------------------------

void TFconfig::cxButton1Click()
{
    toolbarEspecialidades->doNew();
}

void TFconfig::cxButton10Click()
{
    toolbarEspecialidades->doEdit();
}

void TFconfig::cxButton11Click()
{
    toolbarEspecialidades->doCancel();
}

void TFconfig::cxButton12Click()
{
    toolbarEspecialidades->doSave();
}

void TFconfig::cxButton13Click()
{
    if (Qespecialidade->state() == db::Query::Browse)
        toolbarEspecialidades->doDelete();
}

void TFconfig::corButtonClick(int row)
{
    // A click on any other row, or while browsing, is ignored.
    if (!Qespecialidade->isEditing() || row != Qespecialidade->currentRow())
        return;
    pickColour(fld(Qespecialidade, "COR"));
}

void TFconfig::QespecialidadeBeforePost()
{
    db::Query* q = Qespecialidade;
    if (q->state() == db::Query::Insert)
        fld(q, "ID").setValue(0);
    if (fld(q, "DESCRICAO").asString().trimmed().isEmpty())
        refuse(QStringLiteral("A Especialidade é um campo obrigatório!!"));
    if (fld(q, "COR").asString().trimmed().isEmpty())
        refuse(QStringLiteral("A Cor é um campo obrigatório!!"));
}

// --- patient groups, injuries, injury groups ----------------------------------------------------

void TFconfig::lookupBeforePost(db::Query* q, const QString& refusal)
{
    // Shared by the three lookup tables: a new row gets ID 0, and a blank description is refused
    // with the table's own message.
    if (q->state() == db::Query::Insert)
        fld(q, "ID").setValue(0);
    if (fld(q, "DESCRICAO").asString().trimmed().isEmpty())
        refuse(refusal);
}

void TFconfig::QgrupoBeforePost()
{
    lookupBeforePost(Qgrupo, QStringLiteral("O Grupo é um campo obrigatório!!"));
}

void TFconfig::QgrupoAfterPost()
{
    // The patient windows offer the new group.
    if (Fcrm) {
        // Fcrm's own group query is reopened so that it holds the saved group.
        Fcrm->Qgrupo->close();
        Fcrm->Qgrupo->open();
    }
}

void TFconfig::QlesaoBeforePost()
{
    lookupBeforePost(Qlesao, QStringLiteral("A Lesão é um campo obrigatório!!"));
}

void TFconfig::QlesaoAfterPost()
{
    // The injuries and injury groups are refreshed in place after a save, rather than reopened.
    Qlesao->refresh();
}

void TFconfig::Qgrupo_lesaoBeforePost()
{
    lookupBeforePost(Qgrupo_lesao, QStringLiteral("O Grupo Lesão é um campo obrigatório!!"));
}

void TFconfig::Qgrupo_lesaoAfterPost()
{
    Qgrupo_lesao->refresh();
}

} // namespace clinic
