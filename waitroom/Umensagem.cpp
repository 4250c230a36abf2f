/*
 * Builds the modal large-print message box that tells a waiting-room patient why an action was
 * refused, and handles its "Ok". The constructor sets the global Fmensagem to this instance, and
 * the destructor clears it only if it still points here. "Ok" closes the box and, when the waiting
 * room exists, returns it to an empty keypad.
 */
#include "Umensagem.h"

#include "Look.h"
#include "Usala_espera.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace waitroom
{

TFmensagem* Fmensagem = nullptr;

TFmensagem::TFmensagem(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fmensagem"));
    setWindowTitle(QString());
    setModal(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x16, 0x32, 0x3a));
    setPalette(pal);
    setFixedSize(475, 177);

    // A coloured frame: the message must stand out from the waiting room behind it.
    auto* frame = new QFrame(this);
    // rect() is already 475 x 177 here because the fixed size is set first. The frame is created
    // before the label and the button, so as the earlier sibling it lies beneath them.
    frame->setGeometry(rect());
    frame->setStyleSheet(QStringLiteral("QFrame { border: 3px solid #d9822b; background: white; }"));

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(16, 10, 443, 84);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    Label3->setTextFormat(Qt::PlainText);
    Label3->setFont(pixelFont(19, true));

    cxButton14 = new QPushButton(QStringLiteral("Ok"), this);
    cxButton14->setObjectName(QStringLiteral("cxButton14"));
    cxButton14->setGeometry(157, 102, 160, 61);
    styleKioskButton(cxButton14);

    connect(cxButton14, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton14Click(); }); });
    Fmensagem = this; // only once whole: see ui::markWindow
}

TFmensagem::~TFmensagem()
{
    if (Fmensagem == this)
        Fmensagem = nullptr;
}

void TFmensagem::cxButton14Click()
{
    // accept() comes first, so the box ends its modal run even when there is no waiting room;
    // Panel3 is left as it is.
    accept();
    // "Ok" (not the close box) also takes the waiting room back to the keypad.
    if (Fsala_espera) {
        Fsala_espera->Panel2->hide();
        Fsala_espera->Panel1->show();
        Fsala_espera->Panel1->raise();
        Fsala_espera->cxTextEdit1->clear();
    }
}

} // namespace waitroom
