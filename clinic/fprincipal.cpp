/*
 * Builds the program's main window, which shows a login panel first and, after a successful login,
 * a side bar of tiles that open the other windows inside an MDI area. The constructor creates the
 * database connection and two queries: active users and the config table. It then builds the side
 * bar, the status bar and three hand-placed panels (login, waiting-room notice and password
 * change), starts a one-minute timer, and runs FormCreate, which opens the user query and fills
 * the user list. Qt events are passed to the Form* handlers, and every handler runs inside
 * ui::guarded, where throwing Abort stops the action. The current row of Qutilizador is the chosen
 * user, and the permission checks and the waiting-room notice read that row. Other windows arrive
 * only through the std::function slots of openWindowHooks, which this code calls but never fills.
 */
#include "fprincipal.h"

#include "net/SmsGateway.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/MdiFrame.h"
#include "ui/SideBar.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <cmath>

// The pictures live in the clinic_units library; make sure they are registered.
static void initClinicResources()
{
    Q_INIT_RESOURCE(clinic);
}

namespace clinic
{

// Set to the user's NOME at login; every TFpai constructor clears it.
QString nome_utilizador;
// Set to 0 while the Agenda tile recreates its window, and back to 1 when that click ends, even if
// it ends by an exception.
int sincroniza_agenda = 0;
// Set at login to 1 if the Remoto box is checked, otherwise 0.
int modo_remoto = 0;
TFpai* Fpai = nullptr;

// Created on the first call and shared for the rest of the program; the caller fills in the slots
// it has.
WindowHooks& openWindowHooks()
{
    static WindowHooks hooks;
    return hooks;
}

namespace
{

// Opened by the credit link of the login panel.
const char* const makerAddress = "https://tavomera.example/";

const QColor accent(0xE0, 0x0B, 0x00);

// Nearest integer, halves to the even one (the centring rule of the login and password panels).
int roundHalfEven(double v)
{
    // Example: 400.5 floors to 400 with d = 0.5, and 400 is even, so the result is 400; 401.5
    // gives 402.
    const double f = std::floor(v);
    const double d = v - f;
    if (d > 0.5)
        return int(f) + 1;
    if (d < 0.5)
        return int(f);
    return (std::fmod(f, 2.0) == 0.0) ? int(f) : int(f) + 1;
}

QFont fontOf(const char* family, int points, bool bold = false)
{
    QFont f(QString::fromLatin1(family), points);
    f.setBold(bold);
    return f;
}

QFrame* titleStrip(QWidget* parent, const QString& name, const QString& caption)
{
    auto* strip = new QFrame(parent);
    strip->setObjectName(name);
    // The selector is scoped to the frame's object name, so the caption label and the close button
    // do not inherit the red background.
    strip->setStyleSheet(QStringLiteral("QFrame#%1 { background: #E00B00; }").arg(name));
    if (!caption.isEmpty()) {
        auto* l = new QLabel(caption, strip);
        l->setObjectName(name + QStringLiteral("Caption"));
        l->setFont(fontOf("Tahoma", 8, true));
        l->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
        l->move(6, 3);
    }
    return strip;
}

QPushButton* closeButton(QWidget* parent, const QString& name)
{
    auto* b = new QPushButton(QStringLiteral("X"), parent);
    b->setObjectName(name);
    b->setFont(fontOf("Tahoma", 8, true));
    b->setCursor(Qt::PointingHandCursor);
    // Clicking the close button does not take the focus from the field being typed in.
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QPushButton { color: #E00B00; background: white; border: 1px solid #8E0700;"
                                    " border-radius: 2px; padding: 0; }"
                                    "QPushButton:hover { background: #FFE5E3; }"));
    return b;
}

void blackOnWhite(QWidget* w)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    p.setColor(QPalette::Button, Qt::white);
    p.setColor(QPalette::ButtonText, Qt::black);
    w->setPalette(p);
}

// Each typed character shows as "*".
void starEcho(QLineEdit* e)
{
    e->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; padding-left: 2px; }"));
}

void dropShadow(QWidget* w)
{
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 90));
    w->setGraphicsEffect(shadow);
}

// Shows the warning, then throws so that the caller's remaining steps never run. For example, a
// refused tile never reaches its reuse, recreate or openModal call.
void refuse(const QString& text)
{
    ui::Dialogs::warning(text);
    throw Abort();
}

} // namespace

TFpai::TFpai(QWidget* parent)
    : QMainWindow(parent)
{
    // Runs before any ":/clinic/" picture below is loaded.
    initClinicResources();
    // Resets the shared globals, so a new main window starts with no user and both flags at 0.
    nome_utilizador.clear();
    sincroniza_agenda = 0;
    modo_remoto = 0;

    ui::markWindow(this, QStringLiteral("Fpai"));
    setWindowTitle(QStringLiteral("Tavomera"));
    setWindowIcon(QIcon(QStringLiteral(":/clinic/tavomera.png")));
    setMinimumSize(800, 600);
    setFont(fontOf("Tahoma", 8));
    ui::paintWhite(this);

    // Where the program runs may name its own SMS gateway; the build's address is the default.
    net::readSmsGatewayFromEnvironment();
    IBODatabase1 = new db::Connection(this); // reads ini.ini before each attempt to connect
    IBODatabase1->setObjectName(QStringLiteral("IBODatabase1"));

    Qutilizador = new db::Query(IBODatabase1, this);
    Qutilizador->setObjectName(QStringLiteral("Qutilizador"));
    // Only active users, ordered by code. fillUserList adds one combo item per row in this order.
    Qutilizador->sql().add(QStringLiteral("Select * from utilizador"));
    Qutilizador->sql().add(QStringLiteral("where activo=1"));
    Qutilizador->sql().add(QStringLiteral("order by cod_utilizador"));
    Ds_utilizador = new db::DataSource(Qutilizador, this);
    Ds_utilizador->setObjectName(QStringLiteral("Ds_utilizador"));

    Qregisto = new db::Query(IBODatabase1, this);
    Qregisto->setObjectName(QStringLiteral("Qregisto"));
    // Newest config row first.
    Qregisto->sql().add(QStringLiteral("select * from config"));
    Qregisto->sql().add(QStringLiteral("order by id desc"));
    // Every inserted config row gets ID 0 before it is posted; edits keep their ID.
    Qregisto->events.beforePost = [this](db::Query&) { QregistoBeforePost(); };
    Ds_config = new db::DataSource(Qregisto, this);
    Ds_config->setObjectName(QStringLiteral("Ds_config"));
    Ds_config->autoEdit = false;

    // Client area: side bar, divider, then the MDI area where the other windows open.
    auto* centre = new QWidget(this);
    centre->setObjectName(QStringLiteral("ClientArea"));
    auto* row = new QHBoxLayout(centre);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Must run before the next line, because buildSideBar creates Barra_menusArea.
    buildSideBar();
    row->addWidget(Barra_menusArea);
    Panel2 = new QFrame(centre);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedWidth(5);
    Panel2->setAutoFillBackground(true);
    {
        QPalette p = Panel2->palette();
        p.setColor(QPalette::Window, QColor(0x3C, 0x3C, 0x3C));
        Panel2->setPalette(p);
    }
    row->addWidget(Panel2);
    mdi_ = new QMdiArea(centre);
    mdi_->setObjectName(QStringLiteral("ClientMdi"));
    mdi_->setBackground(Qt::white);
    mdi_->setFrameShape(QFrame::NoFrame);
    // A window bigger than the area (the main window at its smallest) is reached by scrolling.
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Stretch 1 gives the MDI area all of the width left after the 126-pixel bar and the 5-pixel
    // divider.
    row->addWidget(mdi_, 1);
    setCentralWidget(centre);

    // Status bar: an empty panel as wide as the side bar, the user, the date.
    dxStatusBar1 = statusBar();
    dxStatusBar1->setObjectName(QStringLiteral("dxStatusBar1"));
    dxStatusBar1->setSizeGripEnabled(false);
    dxStatusBar1->setStyleSheet(QStringLiteral("QStatusBar { background: #F0F0F0; border-top: 1px solid #B4B4B4; }"
                                               "QStatusBar::item { border: none; }"
                                               "QStatusBar QLabel { padding: 2px 6px; color: #202020;"
                                               " border-right: 1px solid #C8C8C8; }"));
    statusFirst = new QLabel(dxStatusBar1);
    statusFirst->setObjectName(QStringLiteral("dxStatusBar1Panel1"));
    // As wide as the side bar, so the user panel starts where the client area does.
    statusFirst->setFixedWidth(126);
    statusUser = new QLabel(QStringLiteral("Utilizador:"), dxStatusBar1);
    statusUser->setObjectName(QStringLiteral("dxStatusBar1Panel2"));
    statusUser->setFixedWidth(250);
    statusDate = new QLabel(QStringLiteral("Data:"), dxStatusBar1);
    statusDate->setObjectName(QStringLiteral("dxStatusBar1Panel3"));
    dxStatusBar1->addWidget(statusFirst);
    dxStatusBar1->addWidget(statusUser);
    dxStatusBar1->addWidget(statusDate, 1);

    // These panels are children of the window, not of the layout. They are placed by hand with
    // move() in FormResize, Timer1Timer and Image6Click.
    buildLoginPanel();
    buildNoticePanel();
    buildPasswordPanel();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 60000 ms: the user's row and its ALERTA flag are checked once a minute.
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guardedTick(Timer1, [&] { Timer1Timer(); }); });
    Timer1->start();

    // Runs after all the panels exist, because fillUserList fills cxutilizador.
    ui::guarded([&] { FormCreate(); });
    Fpai = this; // only once whole: see ui::markWindow
}

TFpai::~TFpai()
{
    // Stopped first, so no tick queries the user row during teardown.
    Timer1->stop();
    // The windows that use the connection go before it: MDI children, then any other window
    // parented here.
    for (QMdiSubWindow* s : mdi_->subWindowList())
        delete s;
    // Guarded pointers: deleting one window can delete another one in the list along with it, and
    // that pointer then reads null, so the delete does nothing.
    QList<QPointer<QWidget>> windows;
    for (QObject* o : children())
        if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow())
            windows << w;
    for (const QPointer<QWidget>& w : windows)
        delete w.data();
    // The queries go before the connection they were created on.
    delete Qutilizador;
    Qutilizador = nullptr;
    delete Qregisto;
    Qregisto = nullptr;
    delete IBODatabase1;
    IBODatabase1 = nullptr;
    if (Fpai == this)
        Fpai = nullptr;
}

void TFpai::buildSideBar()
{
    Barra_menusArea = new QScrollArea(this);
    Barra_menusArea->setObjectName(QStringLiteral("Barra_menusArea"));
    Barra_menusArea->setFrameShape(QFrame::NoFrame);
    Barra_menusArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Barra_menusArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    Barra_menusArea->setWidgetResizable(true);
    Barra_menusArea->setStyleSheet(
        QStringLiteral("QScrollArea { background: black; }"
                       "QScrollBar:vertical { background: #262626; width: 8px; margin: 0; }"
                       "QScrollBar::handle:vertical { background: #787878; min-height: 24px; border-radius: 3px; }"
                       "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
                       "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }"));
    Barra_menus = new ui::SideBar;
    Barra_menus->setObjectName(QStringLiteral("Barra_menus"));
    Barra_menus->setFont(fontOf("Tahoma", 9, true));
    Barra_menus->setIconSize(QSize(106, 102));
    struct Item {
        const char* picture;
        int tag;
        QString caption;
    };
    // Tags are not in display order. Barra_menusItemClick switches on the tag, so a tile's tag,
    // not its position, decides what it opens.
    const Item items[] = {
        { "tile_bd", 1, QStringLiteral("Base de Dados") },
        { "tile_fm", 2, QStringLiteral("Ficha Médica") },
        { "tile_ag", 6, QStringLiteral("Agenda") },
        { "tile_se", 8, QStringLiteral("Sala Espera") },
        { "tile_fd", 10, QStringLiteral("Filtro Dados") },
        { "tile_nw", 9, QStringLiteral("Newsletter") },
        { "tile_sm", 7, QStringLiteral("Sms") },
        { "tile_cf", 5, QStringLiteral("Configurações") },
    };
    for (const Item& it : items)
        Barra_menus->addItem(
            QPixmap(QStringLiteral(":/clinic/%1.png").arg(QString::fromLatin1(it.picture))), it.tag, it.caption);
    Barra_menusArea->setWidget(Barra_menus);
    Barra_menusArea->setFixedWidth(126);
    // Hidden until Button1Click accepts a login.
    Barra_menusArea->hide();
    connect(Barra_menus, &ui::SideBar::itemClicked, this,
        [this](int tag) { ui::guarded([&] { Barra_menusItemClick(tag); }); });
    // Tab out of the side bar enters the active MDI window through tabIntoActiveWindow.
    Barra_menus->setKeyboardReach([this](bool next) { return tabIntoActiveWindow(next); });
}

void TFpai::buildLoginPanel()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::NoFrame);
    Panel1->setGeometry(0, 0, 514, 265);
    ui::paintWhite(Panel1);
    dropShadow(Panel1);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The banner fills the top 217 of the panel's 265 pixels; the 48-pixel strip under it holds
    // the credit line.
    Image1->setGeometry(0, 0, 514, 217);
    Image1->setPixmap(QPixmap(QStringLiteral(":/clinic/login_banner.png")));

    const QString captionStyle = QStringLiteral("color: white; background: transparent;");
    Label1 = new QLabel(QStringLiteral("Utilizador"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(40, 84, 95, 22);
    Label1->setFont(fontOf("Verdana", 9, true));
    Label1->setStyleSheet(captionStyle);
    Label2 = new QLabel(QStringLiteral("Password"), Panel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(40, 116, 95, 22);
    Label2->setFont(fontOf("Verdana", 9, true));
    Label2->setStyleSheet(captionStyle);

    cxutilizador = new QComboBox(Panel1);
    cxutilizador->setObjectName(QStringLiteral("cxutilizador"));
    cxutilizador->setGeometry(140, 84, 260, 22);
    cxutilizador->setFont(fontOf("Verdana", 8));
    blackOnWhite(cxutilizador);
    // eventFilter catches Enter here and in cxpassword.
    cxutilizador->installEventFilter(this);
    connect(
        cxutilizador, &QComboBox::currentIndexChanged, this, [this](int i) { ui::guarded([&] { userChosen(i); }); });

    cxpassword = new QLineEdit(Panel1);
    cxpassword->setObjectName(QStringLiteral("cxpassword"));
    cxpassword->setGeometry(140, 116, 260, 22);
    cxpassword->setEchoMode(QLineEdit::Password);
    cxpassword->setMaxLength(50);
    cxpassword->setText(QStringLiteral("625"));
    blackOnWhite(cxpassword);
    starEcho(cxpassword);
    cxpassword->installEventFilter(this);

    Label6 = new QLabel(QStringLiteral("Password = 625"), Panel1);
    Label6->setObjectName(QStringLiteral("Label6"));
    Label6->setGeometry(140, 141, 260, 16);
    Label6->setFont(fontOf("Tahoma", 8, true));
    Label6->setStyleSheet(QStringLiteral("color: #D8D8D8; background: transparent;"));

    Image6 = new PictureButton(Panel1);
    Image6->setObjectName(QStringLiteral("Image6"));
    Image6->setGeometry(408, 112, 30, 30);
    Image6->setPixmap(QPixmap(QStringLiteral(":/clinic/padlock.png")));
    Image6->setToolTip(QStringLiteral("Alterar Password"));
    connect(Image6, &PictureButton::clicked, this, [this] { ui::guarded([&] { Image6Click(); }); });

    // Transparent: the OK button is drawn in the banner underneath.
    Image2 = new PictureButton(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    // Same rectangle as the hidden Button1 below; both run Button1Click.
    Image2->setGeometry(328, 166, 92, 41);
    Image2->setToolTip(QStringLiteral("Entrar"));
    connect(Image2, &PictureButton::clicked, this, [this] { ui::guarded([&] { Image2Click(); }); });

    Button1 = new QPushButton(QStringLiteral("Ok"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(328, 166, 92, 41);
    Button1->hide();
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded([&] { Button1Click(); }); });

    cxremoto = new QCheckBox(QStringLiteral("Remoto"), Panel1);
    cxremoto->setObjectName(QStringLiteral("cxremoto"));
    cxremoto->setGeometry(40, 176, 90, 20);
    cxremoto->setChecked(false);
    // As built it stays unchecked and hidden, so a login sets modo_remoto to 0 unless something
    // checks the box.
    cxremoto->hide();

    // Credit line on the white strip under the banner.
    Label4 = new QLabel(QStringLiteral("Tavomera · Gestão de Clínica"), Panel1);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(16, 229, 400, 24);
    Label4->setFont(fontOf("Tahoma", 8));
    Label4->setStyleSheet(QStringLiteral("color: #6E6E6E; background: transparent;"));
    Image3 = new PictureButton(Panel1);
    Image3->setObjectName(QStringLiteral("Image3"));
    Image3->setGeometry(474, 229, 24, 24);
    Image3->setPixmap(
        QPixmap(QStringLiteral(":/clinic/tavomera.png")).scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    Image3->setToolTip(QString::fromLatin1(makerAddress));
    connect(Image3, &PictureButton::clicked, this, [this] { ui::guarded([&] { Image3Click(); }); });

    setTabOrder(cxutilizador, cxpassword);
}

void TFpai::buildNoticePanel()
{
    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setGeometry(0, 0, 216, 80);
    Panel4->setStyleSheet(QStringLiteral("QFrame#Panel4 { background: white; border: 1px solid #8C8C8C; }"));
    dropShadow(Panel4);

    Panel5 = titleStrip(Panel4, QStringLiteral("Panel5"), QString());
    Panel5->setGeometry(1, 1, 214, 20);
    cxButton1 = closeButton(Panel5, QStringLiteral("cxButton1"));
    // At x 194 and 18 pixels wide, it ends at 212, inside the 214-pixel strip.
    cxButton1->setGeometry(194, 2, 18, 16);
    connect(cxButton1, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton1Click(); }); });

    Label5 = new QLabel(QStringLiteral("Novo Paciente na Sala de Espera"), Panel4);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(6, 24, 204, 22);
    // Tahoma 10, smaller where the font that stands in for it is wider than the panel.
    QFont noticeFont = fontOf("Tahoma", 10);
    // Example: starts at 10 pt and drops by 0.5 pt while the text is wider than 202 pixels,
    // stopping at 7 pt even if it still does not fit.
    while (
        noticeFont.pointSizeF() > 7 && QFontMetrics(noticeFont).horizontalAdvance(Label5->text()) > Label5->width() - 2)
        noticeFont.setPointSizeF(noticeFont.pointSizeF() - 0.5);
    Label5->setFont(noticeFont);
    Label5->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    cxButton2 = new QPushButton(QStringLiteral("Ver Sala Espera"), Panel4);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    cxButton2->setGeometry(96, 50, 114, 24);
    cxButton2->setCursor(Qt::PointingHandCursor);
    connect(cxButton2, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton2Click(); }); });

    // Shown only by Timer1Timer.
    Panel4->hide();
}

void TFpai::buildPasswordPanel()
{
    Panel6 = new QFrame(this);
    Panel6->setObjectName(QStringLiteral("Panel6"));
    Panel6->setGeometry(0, 0, 246, 153);
    Panel6->setStyleSheet(QStringLiteral("QFrame#Panel6 { background: white; border: 1px solid #8C8C8C; }"));
    dropShadow(Panel6);

    Panel7 = titleStrip(Panel6, QStringLiteral("Panel7"), QStringLiteral("Alterar Password"));
    Panel7->setGeometry(1, 1, 244, 20);
    cxButton3 = closeButton(Panel7, QStringLiteral("cxButton3"));
    cxButton3->setGeometry(224, 2, 18, 16);
    connect(cxButton3, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton3Click(); }); });

    cxaltera_password = new QGroupBox(QStringLiteral(" Alterar Password "), Panel6);
    cxaltera_password->setObjectName(QStringLiteral("cxaltera_password"));
    cxaltera_password->setGeometry(6, 24, 234, 94);
    // Adds one caption and password field row at height y inside the group box.
    auto edit = [this](const char* name, const char* caption, int y) {
        auto* l = new QLabel(QString::fromUtf8(caption), cxaltera_password);
        l->setObjectName(QStringLiteral("Label_%1").arg(QString::fromLatin1(name)));
        l->setGeometry(6, y, 94, 20);
        auto* e = new QLineEdit(cxaltera_password);
        e->setObjectName(QString::fromLatin1(name));
        e->setGeometry(102, y, 122, 20);
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(50); // the width of PASSWORD_UTILIZADOR
        starEcho(e);
        return e;
    };
    // Rows 24 pixels apart, at y 20, 44 and 68.
    cxold_pass = edit("cxold_pass", "Password", 20);
    cxnewpass = edit("cxnewpass", "Nova Password", 44);
    cxnewpass1 = edit("cxnewpass1", "Confirmar Pass", 68);

    cxButton4 = new QPushButton(QStringLiteral("Aplicar"), Panel6);
    cxButton4->setObjectName(QStringLiteral("cxButton4"));
    cxButton4->setGeometry(84, 123, 75, 24);
    connect(cxButton4, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton4Click(); }); });
    cxButton5 = new QPushButton(QStringLiteral("Cancelar"), Panel6);
    cxButton5->setObjectName(QStringLiteral("cxButton5"));
    cxButton5->setGeometry(165, 123, 75, 24);
    connect(cxButton5, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton5Click(); }); });

    Panel6->hide();
}

// --- form events ---------------------------------------------------------------------------

void TFpai::FormCreate()
{
    Qutilizador->open(); // the program's first connection
    fillUserList();
}

void TFpai::fillUserList()
{
    // Stops each added item from calling userChosen; the block ends with the scope.
    const QSignalBlocker block(cxutilizador);
    cxutilizador->clear();
    // Column indexes are looked up once and then read for each row.
    const int nome = Qutilizador->field(QStringLiteral("NOME")).index();
    const int cod = Qutilizador->field(QStringLiteral("COD_UTILIZADOR")).index();
    for (int r = 0; r < Qutilizador->rowCount(); ++r)
        cxutilizador->addItem(Qutilizador->valueAt(r, nome).toString(), Qutilizador->valueAt(r, cod));
    if (cxutilizador->count() > 0) {
        // With signals blocked, index 0 and the first row are lined up explicitly.
        Qutilizador->first();
        cxutilizador->setCurrentIndex(0);
    }
}

void TFpai::userChosen(int index)
{
    // Ignored when there is no item (index -1), the query is closed, or a row is being edited, so
    // an edit in progress is never moved off its row.
    if (index < 0 || !Qutilizador->active() || Qutilizador->isEditing())
        return;
    const QVariant key = cxutilizador->itemData(index);
    // Choosing the user that is already current does not move the query.
    if (Qutilizador->field(QStringLiteral("COD_UTILIZADOR")).value() != key)
        Qutilizador->locate(QStringLiteral("COD_UTILIZADOR"), key);
}

void TFpai::FormShow()
{
    // When the first connection has just failed, its message was enough: no second attempt.
    if (IBODatabase1->connected())
        Qregisto->open();
}

void TFpai::FormActivate()
{
    // Leave the focus where a refusal put it (the password field, or a field of the
    // change-password panel). A box's answer reactivates the window after the refusal has run,
    // before the window gives its focus back: the focus the window holds counts, not the
    // application's, which has none at that moment.
    QWidget* held = focusWidget();
    // Example: after a wrong password, cxpassword holds the focus; Panel1 contains it, so the
    // focus stays there.
    if (Panel1->isVisible() && !Panel1->isAncestorOf(held) && !(Panel6->isVisible() && Panel6->isAncestorOf(held)))
        cxutilizador->setFocus();
}

void TFpai::FormResize()
{
    // The frame size includes the title bar and borders.
    const QSize outer = frameGeometry().size();
    // Example: a 1024×768 frame gives 512−250 = 262 and 384−140 = 244.
    Panel1->move(roundHalfEven(outer.width() / 2.0) - 250, roundHalfEven(outer.height() / 2.0) - 140);
    fitSideBar();
}

void TFpai::fitSideBar()
{
    // The tiles scroll when the screen is too short for all eight; the thin scroll bar then
    // widens the bar so the tiles keep their width.
    const bool scrolls = Barra_menus->sizeHint().height() > Barra_menusArea->height();
    Barra_menusArea->setFixedWidth(scrolls ? 126 + 8 : 126);
}

void TFpai::FormClose()
{
    // Answering no throws Abort, which keeps the window open through closeEvent.
    if (!ui::Dialogs::askYesNo(ui::BoxKind::Information, QStringLiteral("Deseja sair do programa?")))
        throw Abort();
}

void TFpai::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // FormShow runs on the first show only; later shows, such as restoring from minimised, skip
    // it.
    if (!shown_) {
        shown_ = true;
        ui::guarded([&] { FormShow(); });
    }
}

void TFpai::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    ui::guarded([&] { FormResize(); });
}

void TFpai::changeEvent(QEvent* e)
{
    QMainWindow::changeEvent(e);
    // Only when the window gains activation, not when it loses it.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        ui::guarded([&] { FormActivate(); });
}

void TFpai::closeEvent(QCloseEvent* e)
{
    // The close is accepted only when guarded reports that FormClose ran without an exception.
    e->setAccepted(ui::guarded([&] { FormClose(); }));
}

bool TFpai::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && (watched == cxutilizador || watched == cxpassword)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Enter in the user box moves to the password field, and Enter in the password field logs
        // in. Returning true keeps the key from the widget itself.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == cxutilizador)
                ui::guarded([&] { cxutilizadorKeyDown(); });
            else
                ui::guarded([&] { cxpasswordKeyDown(); });
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, e);
}

// --- windows ---------------------------------------------------------------------------------

void TFpai::showChild(QWidget* w)
{
    if (!w)
        return;
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    // A widget not yet inside a sub-window of this area gets wrapped in a new frame.
    if (!sub || sub->mdiArea() != mdi_) {
        // Read before the widget is wrapped, so the new frame can open maximised.
        const bool maximised = w->windowState() & Qt::WindowMaximized;
        sub = new ui::MdiFrame(
            [this](bool next) { return Barra_menus->takeFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason); });
        sub->setWidget(w);
        mdi_->addSubWindow(sub);
        // Closing the frame deletes it together with its window.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(w->windowTitle());
        sub->setWindowIcon(w->windowIcon().isNull() ? windowIcon() : w->windowIcon());
        connect(w, &QWidget::windowTitleChanged, sub, &QWidget::setWindowTitle);
        // A window destroyed directly takes its empty frame with it. When the frame itself is
        // being destroyed (it deletes its window) it is no longer a sub-window: nothing to do.
        QPointer<QObject> frame(sub);
        connect(w, &QObject::destroyed, this, [frame] {
            if (auto* f = qobject_cast<QMdiSubWindow*>(frame.data()))
                f->deleteLater();
        });
        if (maximised)
            sub->showMaximized();
        else
            sub->show();
    } else if (auto* frame = dynamic_cast<ui::MdiFrame*>(sub)) {
        frame->showAgain(); // a window that closing only minimised comes back as it was
    } else {
        sub->show();
    }
    w->show();
    sub->raise();
    mdi_->setActiveSubWindow(sub);
}

bool TFpai::tabIntoActiveWindow(bool next)
{
    // While the focus is outside the MDI area there may be no active sub-window, so the current
    // one is used instead.
    QMdiSubWindow* active = mdi_->activeSubWindow() ? mdi_->activeSubWindow() : mdi_->currentSubWindow();
    auto* frame = dynamic_cast<ui::MdiFrame*>(active);
    // Returns false when there is no ui::MdiFrame to enter.
    if (!frame)
        return false;
    QWidget* stop = frame->endStop(next);
    (stop ? stop : frame)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void TFpai::destroyWindow(QWidget* w)
{
    if (!w)
        return;
    // Deleting the sub-window deletes its widget with it; a widget without a frame is deleted
    // directly.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        delete sub;
    else
        delete w;
}

void TFpai::openModal(const std::function<QDialog*()>& create)
{
    if (!create)
        return;
    // Guarded, so a dialog that deletes itself during showModal leaves d null, and the later
    // delete does nothing.
    QPointer<QDialog> d = create();
    if (!d)
        return;
    {
        // Deletes the dialog even when showModal throws. modalClosed is emitted only when
        // showModal returns normally.
        struct Destroy {
            QPointer<QDialog>& d;
            ~Destroy() { delete d.data(); }
        } destroy { d };
        ui::showModal(*d);
    }
    Q_EMIT modalClosed();
}

// --- menu ------------------------------------------------------------------------------------

void TFpai::Barra_menusItemClick(int tag)
{
    WindowHooks& hooks = openWindowHooks();
    // True only when the chosen user's row exists and the column holds exactly 1.
    auto right = [this](const char* column) {
        return Qutilizador->active() && !Qutilizador->isEmpty()
            && Qutilizador->field(QString::fromLatin1(column)).asInteger() == 1;
    };
    // Reuses the window of that name, or creates it.
    auto reuse = [this](const QString& name, const std::function<QWidget*()>& create) {
        QWidget* w = ui::findWindow(name);
        // A missing hook leaves w null, and showChild then does nothing.
        if (!w && create)
            w = create();
        showChild(w);
    };
    // Destroys the window of that name and creates it again.
    auto recreate = [this](const QString& name, const std::function<QWidget*()>& create) {
        if (!create)
            return;
        if (QWidget* old = ui::findWindow(name)) {
            // A window still at work (a campaign being sent) is brought forward, not destroyed.
            if (old->property("busy").toBool()) {
                showChild(old);
                return;
            }
            destroyWindow(old);
        }
        showChild(create());
    };

    switch (tag) {
    case 1: // Base de Dados
        reuse(QStringLiteral("Fcrm"), hooks.createCrm);
        break;
    case 2: // Ficha Médica
        // Ficha Médica opens through its hook only; no window name is looked up here.
        if (hooks.crmOpenPatientCard)
            hooks.crmOpenPatientCard();
        break;
    case 6: { // Agenda
        // Without an agenda hook, sincroniza_agenda is left as it was.
        if (!hooks.createAgenda)
            break;
        if (hooks.crmFormCreate)
            hooks.crmFormCreate();
        sincroniza_agenda = 0;
        // Following the bookings goes back on even when the agenda could not be built.
        struct Resume {
            ~Resume() { sincroniza_agenda = 1; }
        } resume;
        // The agenda window is always rebuilt unless it is marked busy.
        recreate(QStringLiteral("Fagenda"), hooks.createAgenda);
        break;
    }
    case 8: // Sala Espera
        openModal(hooks.createSalaEspera);
        break;
    case 10: // Filtro Dados
        reuse(QStringLiteral("Ffiltro"), hooks.createFiltro);
        break;
    case 9: // Newsletter
        // Refusal throws, so the window is not opened.
        if (!right("VER_NEWSLETTER"))
            refuse(QStringLiteral("Não tem permissões para aceder ao menu Newsletter!!"));
        reuse(QStringLiteral("Fnewsletter"), hooks.createNewsletter);
        break;
    case 7: // Sms
        if (!right("VER_SMS"))
            refuse(QStringLiteral("Não tem permissões para aceder ao menu SMS!!"));
        recreate(QStringLiteral("Fsms"), hooks.createSms);
        break;
    case 5: // Configurações
        if (!right("ADMINISTRADOR"))
            refuse(QStringLiteral("Não tem permissões para aceder ao menu Configurações!!"));
        openModal(hooks.createConfig);
        break;
    // Unknown tags do nothing.
    default:
        break;
    }
}

// --- waiting-room notice ---------------------------------------------------------------------

void TFpai::Timer1Timer()
{
    // No refresh while the row is being edited, so the refresh cannot overwrite an edit in
    // progress.
    if (!Qutilizador->active() || Qutilizador->isEmpty() || Qutilizador->isEditing())
        return;
    // Re-reads the user's row, so a changed ALERTA is seen on this tick.
    Qutilizador->refreshRecord();
    // Before a login the notice's button would open patient data to anyone.
    if (!logado_)
        return;
    if (Qutilizador->field(QStringLiteral("ALERTA")).asInteger() != 1)
        return;
    // No notice while the waiting-room window is open.
    if (ui::windowExists(QStringLiteral("fsala_espera")))
        return;
    const QSize outer = frameGeometry().size();
    // Example: a 1024×768 frame puts the panel at 1024−216−17 = 791 and 768−80−35 = 653, near the
    // bottom right.
    Panel4->move(outer.width() - Panel4->width() - 17, outer.height() - Panel4->height() - 35);
    Panel4->show();
    Panel4->raise();
}

void TFpai::clearAlert()
{
    // Writes ALERTA = 0, so later ticks stop showing the notice until the flag is 1 again.
    Qutilizador->edit();
    try {
        Qutilizador->field(QStringLiteral("ALERTA")).setValue(0);
        Qutilizador->post();
    } catch (...) {
        // Nothing half-done stays in the logged-in user's row.
        Qutilizador->cancel();
        throw;
    }
}

void TFpai::cxButton1Click()
{
    // Hidden before the write: if the write fails, the notice is still closed, and the next tick
    // shows it again because ALERTA is still 1.
    Panel4->hide();
    clearAlert();
}

void TFpai::cxButton2Click()
{
    Panel4->hide();
    clearAlert();
    // Opens the waiting-room window as a modal dialog, through the same hook as the Sala Espera
    // tile.
    openModal(openWindowHooks().createSalaEspera);
}

void TFpai::QregistoBeforePost()
{
    if (Qregisto->state() == db::Query::Insert)
        Qregisto->field(QStringLiteral("ID")).setValue(0);
}

void TFpai::Image3Click()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(makerAddress)));
}

// --- login and password --------------------------------------------------------------------

void TFpai::cxutilizadorKeyDown()
{
    cxpassword->setFocus();
}

void TFpai::cxpasswordKeyDown()
{
    Button1Click();
}

void TFpai::Image2Click()
{
    Button1Click();
}

void TFpai::Button1Click()
{
    // Without a connection, OK tries again (ini.ini is read again) and fills the list.
    if (!Qutilizador->active()) {
        FormCreate();
        if (!Qregisto->active())
            Qregisto->open();
        return;
    }
    // Lines up the query row with the combo box before comparing passwords.
    userChosen(cxutilizador->currentIndex());

    const QString typed = cxpassword->text();
    const QString name = cxutilizador->currentText();
    // An exact, case-sensitive comparison with the chosen row; an empty name or an empty query
    // always fails.
    if (name.isEmpty() || Qutilizador->isEmpty()
        || typed != Qutilizador->field(QStringLiteral("PASSWORD_UTILIZADOR")).asString()) {
        ui::Dialogs::warning(QStringLiteral("Password incorrecta."));
        cxpassword->setFocus();
        throw Abort();
    }
    // A password equal to the user name, or an empty one, prompts a change. Yes opens the password
    // panel and stops the login; no lets the login go on.
    if (typed == name || typed.isEmpty()) {
        if (ui::Dialogs::askYesNo(ui::BoxKind::Information,
                QStringLiteral("A sua Password é pouco segura, deseja alterar a Password!!"))) {
            Image6Click();
            throw Abort();
        }
    }
    modo_remoto = cxremoto->isChecked() ? 1 : 0;
    Panel1->hide();
    Panel6->hide(); // it belongs to the login panel
    Barra_menusArea->show();
    fitSideBar();
    // NOME is read from the row that matched the password.
    nome_utilizador = Qutilizador->field(QStringLiteral("NOME")).asString();
    // From now on Timer1Timer may show the waiting-room notice.
    logado_ = true;

    WindowHooks& hooks = openWindowHooks();
    // The first window after login, when its hook is set.
    if (hooks.createCrm)
        showChild(hooks.createCrm());
}

void TFpai::Image6Click()
{
    cxold_pass->clear();
    cxnewpass->clear();
    cxnewpass1->clear();
    const QSize outer = frameGeometry().size();
    // Example: a 1024×768 frame gives 512−123 = 389 and 384−79 = 305.
    Panel6->move(roundHalfEven(outer.width() / 2.0) - 123, roundHalfEven(outer.height() / 2.0) - 79);
    Panel6->show();
    Panel6->raise();
    cxold_pass->setFocus();
}

void TFpai::cxButton3Click()
{
    Panel6->hide();
}

void TFpai::cxButton4Click()
{
    // The old password is checked against the chosen user's row, not the logged-in one, as the
    // panel is reachable before login.
    if (!Qutilizador->active() || Qutilizador->isEmpty()
        || cxold_pass->text() != Qutilizador->field(QStringLiteral("PASSWORD_UTILIZADOR")).asString()) {
        ui::Dialogs::warning(QStringLiteral("Password errada!!"));
        cxold_pass->setFocus();
        throw Abort();
    }
    // Only requires the two fields to match, so two empty fields also pass.
    if (cxnewpass->text() != cxnewpass1->text()) {
        ui::Dialogs::warning(QStringLiteral("Nova Password diferente da Confirmação da Password!!"));
        cxnewpass->setFocus();
        throw Abort();
    }
    // Stored first; the success box only once the row is written. A failed write leaves the
    // row as stored (not in edit), so the login keeps checking the password the database holds.
    Qutilizador->edit();
    try {
        Qutilizador->field(QStringLiteral("PASSWORD_UTILIZADOR")).setValue(cxnewpass->text());
        Qutilizador->post();
    } catch (...) {
        Qutilizador->cancel();
        throw;
    }
    ui::Dialogs::confirmation(QStringLiteral("Password alterada com sucesso!!"));
    Panel6->hide();
}

void TFpai::cxButton5Click()
{
    Panel6->hide();
}

void TFpai::verifica_inserir()
{
    // Any nonzero value allows the action here, whereas the tile checks in Barra_menusItemClick
    // need exactly 1. For example, a value of 2 passes this check but not those.
    if (Qutilizador->active() && !Qutilizador->isEmpty()
        && Qutilizador->field(QStringLiteral("INSERIR_DADOS")).asInteger() != 0)
        return;
    refuse(QStringLiteral("Não tem permissões para inserir dados!"));
}

void TFpai::verifica_editar()
{
    if (Qutilizador->active() && !Qutilizador->isEmpty()
        && Qutilizador->field(QStringLiteral("EDITAR_DADOS")).asInteger() != 0)
        return;
    refuse(QStringLiteral("Não tem permissões para editar dados!"));
}

void TFpai::verifica_eliminar()
{
    if (Qutilizador->active() && !Qutilizador->isEmpty()
        && Qutilizador->field(QStringLiteral("ELIMINAR_DADOS")).asInteger() != 0)
        return;
    refuse(QStringLiteral("Não tem permissões para eliminar dados!"));
}

} // namespace clinic
