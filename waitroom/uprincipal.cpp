/*
 * The main window holds the login panel built over a banner, the user list and the live settings
 * row, and the program's start and end. The user combo lists utilizador rows in query order, so
 * combo index i matches record number i + 1. Enter in the combo moves focus to the password, and
 * Enter there or a click on the OK picture logs in. A successful login hides the panel, runs a new
 * waiting-room window modally and then closes the main window. startUp builds the main window
 * first, because the waiting-room constructor reads Fprincipal, and shutDown deletes it together
 * with its child windows.
 */
#include "uprincipal.h"

#include "Look.h"
#include "Uconfig.h"
#include "Umensagem.h"
#include "Usala_espera.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace waitroom
{

TFprincipal* Fprincipal = nullptr;

TFprincipal::TFprincipal(QWidget* parent)
    : QWidget(parent)
{
    ui::markWindow(this, QStringLiteral("Fprincipal"));
    setWindowTitle(QString());
    ui::paintWhite(this);
    resize(1024, 768);

    IBODatabase1 = new db::Connection(this); // reads ini.ini before each attempt to connect
    IBODatabase1->setObjectName(QStringLiteral("IBODatabase1"));
    Qutilizador = new db::Query(IBODatabase1, this);
    Qutilizador->setObjectName(QStringLiteral("Qutilizador"));
    Qutilizador->sql().add(QStringLiteral("Select * from utilizador"));
    Qutilizador->sql().add(QStringLiteral("order by cod_utilizador"));
    Ds_utilizador = new db::DataSource(Qutilizador, this);
    Qregisto = new db::Query(IBODatabase1, this);
    Qregisto->setObjectName(QStringLiteral("Qregisto"));
    Qregisto->sql().add(QStringLiteral("select * from config"));
    // Ordering by id desc makes the first record the one with the highest id, which FormShow and
    // cxButton1Click both use.
    Qregisto->sql().add(QStringLiteral("order by id desc"));
    Ds_config = new db::DataSource(Qregisto, this);

    // Login panel: 514 x 265, the controls lying on the banner that fills its top 217 pixels.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, 0, 514, 265);
    ui::paintWhite(Panel1);
    Panel1->setFrameShape(QFrame::NoFrame);

    Image1 = new QLabel(Panel1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 514, 217);
    Image1->setPixmap(bannerPicture(QSize(514, 217)));

    auto* logo = new QLabel(Panel1);
    logo->setGeometry(24, 18, 48, 48);
    logo->setPixmap(logoPicture(QSize(48, 48)));
    auto* title = new QLabel(QStringLiteral("Gestão de Sala de Espera"), Panel1);
    title->setGeometry(86, 18, 410, 48);
    QFont titleFont;
    titleFont.setPixelSize(22);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    QFont f;
    f.setPixelSize(15);
    auto caption = [&](const QString& text, int y) {
        auto* l = new QLabel(text, Panel1);
        l->setGeometry(40, y, 110, 30);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: white; background: transparent; font-weight: bold;"));
        return l;
    };
    caption(QStringLiteral("Utilizador"), 90)->setObjectName(QStringLiteral("Label2"));
    caption(QStringLiteral("Password"), 130)->setObjectName(QStringLiteral("Label3"));

    cxutilizador = new QComboBox(Panel1);
    cxutilizador->setObjectName(QStringLiteral("cxutilizador"));
    cxutilizador->setGeometry(150, 90, 320, 30);
    cxutilizador->setFont(f);
    cxutilizador->setStyleSheet(QStringLiteral("QComboBox { color: black; background: white; }"));
    // The filter lets eventFilter catch Enter in the combo before the combo itself acts on it.
    cxutilizador->installEventFilter(this);

    cxpassword = new QLineEdit(Panel1);
    cxpassword->setObjectName(QStringLiteral("cxpassword"));
    cxpassword->setGeometry(150, 130, 320, 30);
    cxpassword->setFont(f);
    cxpassword->setEchoMode(QLineEdit::Password);

    Image2 = new PictureButton(Panel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(378, 168, 92, 41);
    Image2->setPixmap(okButtonPicture(QSize(92, 41)));

    cxButton1 = new QPushButton(QStringLiteral("..."), Panel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton1->setGeometry(488, 240, 20, 18);
    cxButton1->setToolTip(QStringLiteral("Rodapé"));
    cxButton1->setFocusPolicy(Qt::NoFocus);
    cxButton1->setCursor(Qt::PointingHandCursor);

    Image7 = new QLabel(this);
    Image7->setObjectName(QStringLiteral("Image7"));
    Image7->setGeometry(16, 12, 260, 64);
    Image7->setPixmap(logoPicture(QSize(260, 64)));
    Image7->hide();

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont footer(QStringLiteral("Verdana"));
    footer.setPixelSize(13);
    Label1->setFont(footer);
    // height() is 768 after the resize above, so the footer starts at y = 693; FormResize moves it
    // with the window.
    Label1->move(8, height() - 75);
    Label1->hide();

    // Selecting a name moves Qutilizador to the matching record, with index 0 as record 1. The -1
    // index of an emptied combo is ignored.
    connect(cxutilizador, &QComboBox::currentIndexChanged, this, [this](int i) {
        ui::guarded([&] {
            if (i >= 0 && Qutilizador->active())
                Qutilizador->setRecNo(i + 1);
        });
    });
    connect(cxpassword, &QLineEdit::returnPressed, this, [this] { ui::guarded([&] { cxpasswordKeyDown(); }); });
    connect(Image2, &PictureButton::clicked, this, [this] { ui::guarded([&] { Image2Click(); }); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton1Click(); }); });

    // Runs before Fprincipal is set, so FormCreate works through members only.
    ui::guarded([&] { FormCreate(); });
    Fprincipal = this; // only once whole: see ui::markWindow
}

TFprincipal::~TFprincipal()
{
    if (Fprincipal == this)
        Fprincipal = nullptr;
}

void TFprincipal::FormCreate()
{
    Qutilizador->open(); // the first use of the connection
    fillUserList();
    Qregisto->open();
}

void TFprincipal::fillUserList()
{
    // Signals are blocked so that clearing and refilling the combo does not fire
    // currentIndexChanged; first() sets the current record once at the end instead.
    const QSignalBlocker block(cxutilizador);
    cxutilizador->clear();
    const int nome = Qutilizador->field(QStringLiteral("NOME")).index();
    for (int r = 0; r < Qutilizador->rowCount(); ++r)
        cxutilizador->addItem(Qutilizador->valueAt(r, nome).toString());
    if (cxutilizador->count() > 0) {
        cxutilizador->setCurrentIndex(0);
        Qutilizador->first();
    }
}

void TFprincipal::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    ui::guarded([&] { FormResize(); });
}

void TFprincipal::FormResize()
{
    // The window's outer size; halves round to the even integer.
    const QRect outer = frameGeometry();
    // A 1024 x 768 outer frame puts the panel at (512 - 250, 384 - 140) = (262, 244). A frame 1025
    // wide gives 512.5, which rounds to 512.
    Panel1->move(int(std::lrint(outer.width() / 2.0)) - 250, int(std::lrint(outer.height() / 2.0)) - 140);
    // Only y follows the window; x stays wherever the timer has scrolled the footer.
    Label1->move(Label1->x(), outer.height() - 75);
}

bool TFprincipal::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == cxutilizador && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ui::guarded([&] { cxutilizadorKeyDown(); });
            // Returning true eats the key, so the combo does not also handle it.
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void TFprincipal::cxutilizadorKeyDown()
{
    cxpassword->setFocus();
}

void TFprincipal::cxpasswordKeyDown()
{
    login();
}

void TFprincipal::Image2Click()
{
    login();
}

void TFprincipal::login()
{
    // An empty combo, an unopened query and an empty user table all count as a wrong password.
    bool ok = !cxutilizador->currentText().isEmpty() && Qutilizador->active() && !Qutilizador->isEmpty();
    if (ok) {
        // The record is set again from the combo, so the password compared is always the chosen
        // user's.
        Qutilizador->setRecNo(cxutilizador->currentIndex() + 1);
        // Clear text, case-sensitive; a user without a password logs in with an empty field.
        ok = cxpassword->text() == Qutilizador->field(QStringLiteral("PASSWORD_UTILIZADOR")).asString();
    }
    if (!ok) {
        ui::Dialogs::warning(QStringLiteral("Password incorrecta."));
        cxpassword->setFocus();
        return;
    }
    // The panel and logo are not restored afterwards, because the window closes once the waiting
    // room ends.
    Panel1->hide();
    Image7->show();

    // Each login gets a new waiting-room window, parented here and separate from the one startUp
    // makes, deleted when its modal run ends.
    auto* sala = new TFsala_espera(this);
    ui::showModal(*sala);
    delete sala;
    // Closing the waiting room ends the program.
    close();
}

void TFprincipal::cxButton1Click()
{
    if (!Qregisto->active())
        Qregisto->open();
    // The window edits the live settings row only; it never creates one.
    if (Qregisto->isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("Não existe nenhum registo de configuração na base de dados."));
        return;
    }
    // The settings window gets the highest-id row, the same row FormShow reads for the footer.
    Qregisto->first();
    auto* config = new TFconfig(this);
    ui::showModal(*config);
    delete config;
}

void startUp()
{
    // The windows have no caption of their own: their title bars show the program's name.
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Sala de Espera"));
    // Each window names itself (Fprincipal, Fsala_espera...) once whole; the others belong to the first.
    auto* main = new TFprincipal;
    // Created unshown, after TFprincipal has set Fprincipal, which this constructor asserts and
    // reads.
    new TFsala_espera(main);
    new TFmensagem(main);
    new TFconfig(main);
    // Covers the screen also where no window manager maximises (a bare kiosk session).
    ui::showMaximisedOnScreen(Fprincipal);
}

void shutDown()
{
    // The startup windows are its children and are deleted with it; its destructor clears
    // Fprincipal.
    delete Fprincipal;
}

} // namespace waitroom
