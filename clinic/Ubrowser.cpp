/*
 * Shows a web page in a resizable dialog: a web view fills the window above a 38 px bar holding
 * one reload button. navigate hands an address to the view, and the button reloads whatever page
 * is current. The global Fbrowser is set at the end of the constructor and cleared by the
 * destructor only while it still points to this window.
 */
#include "Ubrowser.h"

#include "ui/DrawnOnce.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWebEngineView>

namespace clinic
{

// The live instance, or null; it is set only once construction has finished.
TFbrowser* Fbrowser = nullptr;

namespace
{

// A circular arrow: reload.
QIcon refreshPicture()
{
    // The picture is drawn inside the lambda that ui::drawnOnce is given under key 0.
    return ui::drawnOnce(0, [&] {
        QPixmap pm(24, 24);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c(0x2E, 0x7D, 0x32);
        p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap));
        // Qt angles are in sixteenths of a degree, counted anticlockwise from 3 o'clock. A 290°
        // arc starting at 60° leaves a 70° gap at the upper right, where the arrowhead sits.
        p.drawArc(QRectF(4, 4, 16, 16), 60 * 16, 290 * 16);
        QPainterPath head;
        // The arrowhead is a filled triangle at the upper end of the arc, pointing along its
        // direction.
        head.moveTo(15.5, 1.5);
        head.lineTo(21.5, 5.5);
        head.lineTo(14.5, 9.0);
        head.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawPath(head);
        return QIcon(pm);
    });
}

} // namespace

TFbrowser::TFbrowser(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fbrowser"));
    setWindowTitle(QString());
    setSizeGripEnabled(true);
    // This is only a starting size: the size grip lets the user resize the window.
    resize(899, 664);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    WebBrowser1 = new QWebEngineView(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    // A stretch of 1 gives the view all the height except the fixed 38 px of Panel1.
    root->addWidget(WebBrowser1, 1);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(38);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(6, 4, 6, 4);
    cxButton7 = new QPushButton(Panel1);
    cxButton7->setObjectName(QStringLiteral("cxButton7"));
    cxButton7->setFixedSize(80, 29);
    cxButton7->setIcon(refreshPicture());
    cxButton7->setIconSize(QSize(22, 22));
    cxButton7->setToolTip(QStringLiteral("Actualizar"));
    cxButton7->setStyleSheet(QStringLiteral("QPushButton { background: white; border: 1px solid #B0B0B0; }"
                                            "QPushButton:pressed { background: #E8E8E8; }"));
    bottom->addWidget(cxButton7);
    bottom->addStretch(1);
    root->addWidget(Panel1);

    // The click runs inside ui::guarded rather than calling the handler directly.
    connect(cxButton7, &QPushButton::clicked, this, [this] { ui::guarded([this] { cxButton7Click(); }); });
    Fbrowser = this; // only once whole: see ui::markWindow
}

TFbrowser::~TFbrowser()
{
    // The pointer is cleared only if it still names this window.
    if (Fbrowser == this)
        Fbrowser = nullptr;
}

void TFbrowser::navigate(const QUrl& url)
{
    // QWebEngineView::load returns at once; the page loads later.
    WebBrowser1->load(url);
}

void TFbrowser::cxButton7Click()
{
    // This reloads the view's current address, which is the one last given to navigate or reached
    // by following a link.
    WebBrowser1->reload();
}

} // namespace clinic
