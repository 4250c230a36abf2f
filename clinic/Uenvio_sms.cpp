/*
 * Builds the modal dialog that sends one free-text SMS through an HTTP gateway, and sets the
 * patient card's hook that fills and opens it. Every change to the text memo runs
 * dxtextoPropertiesChange, which uses charCount and fitted to cut the text at maxChars and then
 * updates the counter label. A send from either button checks the fields, builds a net::SmsRequest
 * and passes its URL to WebBrowser1. The reply comes back to WebBrowser1DocumentComplete, which
 * enables the buttons again and closes the dialog only on success. waiting_ blocks a second send
 * until that reply comes, and done aborts any request still open.
 */
#include "Uenvio_sms.h"

#include "SmsConfirmation.h"
#include "Upaciente.h"
#include "fprincipal.h"
#include "net/SmsGateway.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCursor>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <algorithm>

namespace clinic
{

// Set at the end of the constructor and cleared by the destructor only while it still points at
// that dialog, so a second dialog's pointer is never wiped by the first one's destruction.
TFenvio_sms* Fenvio_sms = nullptr;

namespace
{

// The patient card opens the dialog with the clinic's sender id and the patient's mobile number.
void openSingleSms(const QString& remetente, const QString& para)
{
    // Held as a QPointer so that if the dialog is destroyed while it is shown, d turns null and
    // the cleanup below deletes nothing instead of a freed object.
    QPointer<TFenvio_sms> d = new TFenvio_sms(Fpai);
    // The local struct's destructor deletes the dialog when this function leaves, whether
    // showModal returns or throws, so each dialog serves one message.
    struct Destroy {
        QPointer<TFenvio_sms>& d;
        ~Destroy() { delete d.data(); }
    } destroy { d };
    d->dxde->setText(remetente);
    d->dxpara->setText(para);
    // The schedule fields start at the moment of opening; they are read only if cxagenda is
    // checked at send time.
    d->cxDBDateEdit1->setDate(QDate::currentDate());
    d->cxDBTimeEdit1->setTime(QTime::currentTime());
    ui::showModal(*d);
}

void setLinks()
{
    // Q_COREAPP_STARTUP_FUNCTION runs this once the QCoreApplication exists, so the hook is set
    // before any patient card can use it.
    PatientCardLinks::singleSms = openSingleSms;
}
Q_COREAPP_STARTUP_FUNCTION(setLinks)

QPixmap banner()
{
    // As wide as the dialog's fixed 560 px: a green band with a white speech bubble (a rounded box
    // plus a triangular tail) and the title.
    QPixmap pm(560, 56);
    pm.fill(QColor(0x2E, 0x7D, 0x32));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(14, 12, 40, 26), 6, 6);
    QPolygonF tail;
    tail << QPointF(22, 36) << QPointF(20, 46) << QPointF(32, 36);
    p.drawPolygon(tail);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(22);
    p.setFont(f);
    p.drawText(QRect(70, 0, 480, 56), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Enviar SMS"));
    return pm;
}

} // namespace

TFenvio_sms::TFenvio_sms(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fenvio_sms"));
    setWindowTitle(QStringLiteral("Enviar SMS"));
    setFixedSize(560, 300);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(banner());
    root->addWidget(Image1);

    // Lies under the panel and is never seen: it only carries the request.
    WebBrowser1 = new net::HttpSender(this);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ui::applyStyle(Panel1, ui::Style { QColor(Qt::white), {}, {} });
    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(12, 10, 12, 10);
    grid->setHorizontalSpacing(8);

    dxde = new QLineEdit(Panel1);
    dxde->setObjectName(QStringLiteral("dxde"));
    dxde->setReadOnly(true);
    dxpara = new QLineEdit(Panel1);
    dxpara->setObjectName(QStringLiteral("dxpara"));
    dxtexto = new QPlainTextEdit(Panel1);
    dxtexto->setObjectName(QStringLiteral("dxtexto"));
    dxtexto->setTabChangesFocus(true);
    // Room for three lines of text plus 12 px for the frame and margins.
    dxtexto->setFixedHeight(3 * dxtexto->fontMetrics().lineSpacing() + 12);
    grid->addWidget(ui::caption(QStringLiteral("De"), Panel1), 0, 0);
    grid->addWidget(dxde, 0, 1);
    grid->addWidget(ui::caption(QStringLiteral("Para"), Panel1), 1, 0);
    grid->addWidget(dxpara, 1, 1);
    grid->addWidget(ui::caption(QStringLiteral("Texto"), Panel1), 2, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(dxtexto, 2, 1);

    auto* row = new QHBoxLayout;
    cxagenda = new QCheckBox(QStringLiteral("Agendar envio"), Panel1);
    cxagenda->setObjectName(QStringLiteral("cxagenda"));
    cxDBDateEdit1 = new ui::DBDateEdit(Panel1);
    cxDBDateEdit1->setObjectName(QStringLiteral("cxDBDateEdit1"));
    cxDBDateEdit1->setFixedWidth(104);
    cxDBTimeEdit1 = new QTimeEdit(Panel1);
    cxDBTimeEdit1->setObjectName(QStringLiteral("cxDBTimeEdit1"));
    cxDBTimeEdit1->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // 00:00 is only the default; openSingleSms sets the current time.
    cxDBTimeEdit1->setTime(QTime(0, 0));
    cxLabel4 = new QLabel(Panel1);
    cxLabel4->setObjectName(QStringLiteral("cxLabel4"));
    cxLabel4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(cxagenda);
    row->addWidget(cxDBDateEdit1);
    row->addWidget(cxDBTimeEdit1);
    row->addStretch(1);
    row->addWidget(cxLabel4);
    grid->addLayout(row, 3, 1);

    Button1 = new QPushButton(QStringLiteral("Enviar"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setIcon(QIcon(QStringLiteral(":/clinic/tile_sm.png")));
    Button1->setIconSize(QSize(24, 24));
    Button1->setCursor(Qt::PointingHandCursor);
    Button2 = new QPushButton(QStringLiteral("sms"), Panel1);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Hidden but still connected, so a programmatic click sends through the same path as Button1.
    Button2->hide();
    grid->addWidget(Button1, 4, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    root->addWidget(Panel1, 1);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->hide();

    // Run once before any typing so the counter shows 0 of 160 and lastText_ holds the starting
    // text that the first change is compared against.
    dxtextoPropertiesChange();
    connect(dxtexto, &QPlainTextEdit::textChanged, this, [this] { UI_GUARD(dxtextoPropertiesChange()); });
    connect(Button1, &QPushButton::clicked, this, [this] { UI_GUARD(Button1Click()); });
    connect(Button2, &QPushButton::clicked, this, [this] { UI_GUARD(Button2Click()); });
    Fenvio_sms = this; // only once whole: see ui::markWindow
}

TFenvio_sms::~TFenvio_sms()
{
    // The destructor clears the global only if it still points at this dialog.
    if (Fenvio_sms == this)
        Fenvio_sms = nullptr;
}

int TFenvio_sms::charCount(const QString& text)
{
    // size() counts UTF-16 units and each '\n' is counted once more, so "ab\ncd" gives 5 + 1 = 6.
    return int(text.size() + text.count(QLatin1Char('\n')));
}

QString TFenvio_sms::fitted(const QString& before, const QString& after, int* cursor)
{
    // The change is what lies between the parts the two texts share at their start and end.
    const qsizetype most = std::min(before.size(), after.size());
    // head is the length of the prefix the two texts share.
    qsizetype head = 0;
    while (head < most && before[head] == after[head])
        ++head;
    qsizetype tail = 0;
    // tail is limited to most - head so the shared suffix never overlaps the prefix: with before
    // "aa" and after "aaa", head is 2, tail stays 0 and the added text is the final "a".
    while (tail < most - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
        ++tail;
    const QString kept = after.left(head) + after.right(tail);
    const QString added = after.mid(head, after.size() - head - tail);
    // As much of the typed or pasted text as still fits, from its start, never half a character.
    int room = maxChars - charCount(kept);
    // take grows over added from its start. It stops at the first piece that does not fit, so what
    // is kept is always a prefix of the insertion.
    qsizetype take = 0;
    while (take < added.size()) {
        // A high surrogate with a unit after it is taken as a pair that costs 2 and is kept whole
        // or not at all. A newline costs 2 but moves take by only 1.
        const qsizetype step = added[take].isHighSurrogate() && take + 1 < added.size() ? 2 : 1;
        const int cost = added[take] == QLatin1Char('\n') ? 2 : int(step);
        // Example: with 158 kept and "x\ny" pasted, 'x' costs 1 and leaves room 1, then '\n' costs
        // 2 and ends the loop, so only "x" is kept and the cursor goes to head + 1.
        if (cost > room)
            break;
        room -= cost;
        take += step;
    }
    *cursor = int(head + take);
    return after.left(head) + added.left(take) + after.right(tail);
}

void TFenvio_sms::dxtextoPropertiesChange()
{
    const QString t = dxtexto->toPlainText();
    // Only a text over the limit is cut. Because lastText_ is always the accepted text, fitted
    // compares against a text that is within the limit.
    if (charCount(t) > maxChars) {
        // The memo takes no character beyond the limit: what was typed or pasted is cut there.
        int cursor = 0;
        const QString cut = fitted(lastText_, t, &cursor);
        // Stops setPlainText from emitting textChanged and running this method again while the cut
        // text is put in. The block ends with the scope.
        const QSignalBlocker block(dxtexto);
        dxtexto->setPlainText(cut);
        QTextCursor c = dxtexto->textCursor();
        c.setPosition(cursor);
        dxtexto->setTextCursor(c);
        // The next change is compared against what the memo now shows, not against what was typed.
        lastText_ = cut;
    } else {
        lastText_ = t;
    }
    // lastText_ equals the memo's text in both branches, so the counter never shows more than 160.
    cxLabel4->setText(QStringLiteral("Caracteres %1 de %2").arg(charCount(lastText_)).arg(maxChars));
}

QString TFenvio_sms::smsText(const QString& text)
{
    // Each pair replaces every occurrence, in table order. For example, "Ação & #1" becomes "Acao
    // e 1".
    static const struct {
        const char* from;
        const char* to;
    } replacements[] = { { "#", "" }, { "&", "e" }, { "á", "a" }, { "à", "a" }, { "ã", "a" }, { "Ã", "A" },
        { "À", "A" }, { "Á", "A" }, { "é", "e" }, { "è", "e" }, { "É", "E" }, { "È", "E" }, { "ç", "c" }, { "Ç", "C" },
        { "í", "i" }, { "Í", "I" } };
    QString t = text;
    for (const auto& r : replacements)
        t.replace(QString::fromUtf8(r.from), QString::fromUtf8(r.to));
    return t;
}

void TFenvio_sms::Button1Click()
{
    // Both buttons share one send path.
    Button2Click();
}

void TFenvio_sms::Button2Click()
{
    // One request per message: a press while the gateway has not answered yet sends nothing.
    if (waiting_)
        return;
    // refuse shows the warning and then throws db::Abort, so no later step of this send runs and
    // nothing is requested.
    auto refuse = [](const QString& text) {
        ui::Dialogs::warning(text);
        throw db::Abort();
    };
    if (dxde->text().isEmpty())
        refuse(QStringLiteral("O \"DE\" é um campo obrigatório"));
    if (dxpara->text().isEmpty())
        refuse(QStringLiteral("O \"PARA\" é um campo obrigatório"));
    if (dxtexto->toPlainText().isEmpty())
        refuse(QStringLiteral("O \"TEXTO\" é um campo obrigatório"));
    // A nullopt means the destination was rejected, and the send is refused.
    const std::optional<QString> number = smsNumber(dxpara->text(), QStringLiteral("00351"));
    if (!number)
        refuse(QStringLiteral("Nº de destino inválido"));

    net::SmsRequest r;
    // The gateway session is the USER_SMS field of Fpai->Qregisto's current record, but only if
    // Fpai exists and that query is open and has a record; otherwise it is empty.
    r.session = Fpai && Fpai->Qregisto->active() && !Fpai->Qregisto->isEmpty()
        ? Fpai->Qregisto->field(QStringLiteral("USER_SMS")).asString()
        : QString();
    r.to = net::smsNumberList({ *number });
    r.from = dxde->text();
    r.text = smsText(dxtexto->toPlainText());
    // Without the checkbox, scheduling keeps its default value and the date and time fields are
    // ignored.
    if (cxagenda->isChecked())
        r.scheduling
            = smsScheduleMoment(cxDBDateEdit1->typedDate(), cxDBTimeEdit1->time(), QDateTime::currentDateTime());

    // Set together with disabling both buttons, before the request goes out, so a second press
    // returns at the waiting_ check.
    waiting_ = true;
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    WebBrowser1->navigate(net::smsRequestUrl(r),
        [this](const net::HttpSender::Reply& reply) { UI_GUARD(WebBrowser1DocumentComplete(reply)); });
}

void TFenvio_sms::WebBrowser1DocumentComplete(const net::HttpSender::Reply& reply)
{
    // Cleared first so that any reply, good or bad, allows another try.
    waiting_ = false;
    Button1->setEnabled(true);
    Button2->setEnabled(true);
    // The hidden memo keeps the raw body of the last reply.
    Memo1->setPlainText(QString::fromUtf8(reply.body));
    // Only the gateway's acceptance counts; on anything else the message stays for another try.
    if (!reply.ok()) {
        ui::Dialogs::warning(QStringLiteral("O Sms não foi enviado.\n") + reply.failureText());
        return;
    }
    ui::Dialogs::information(QStringLiteral("Sms Enviado com sucesso"));
    // accept goes through done, which aborts what is left and resets waiting_.
    accept();
}

void TFenvio_sms::done(int r)
{
    // A reply that comes after the dialog closed has nothing left to tell.
    WebBrowser1->abortAll();
    // Cleared with the abort so the dialog is not left refusing sends because of a request that
    // was dropped.
    waiting_ = false;
    QDialog::done(r);
}

} // namespace clinic
