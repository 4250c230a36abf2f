// The newsletter window's page composition, preview and send runs.
#include "NewsletterPage.h"
#include "NewsletterSend.h"
#include "Unewsletter.h"

#include "fprincipal.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/ValueEditors.h"
#include "ui/Windows.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <stdexcept>

namespace clinic
{

// Cleared by prepare at the start of each composition and set by WebBrowser1DocumentComplete.
// waitForPage polls it, so the "HTML" format reads only a page whose load finished after the last
// prepare.
bool pagina_carregada = false;

namespace
{

// A relative name: cxButton17Click removes it from the current directory, and loadPreviewFile
// writes it there before loading it.
const QString kPreviewFile = QStringLiteral("teste.html");

// Shows the warning, then throws db::Abort, so none of the caller's remaining steps run. Every
// check that stops an action uses it.
void refuse(const QString& text)
{
    ui::Dialogs::warning(text);
    throw db::Abort();
}

// Waits without blocking the window's repaint.
void pauseMs(int ms)
{
    // A local event loop that a single-shot timer quits. Events keep being processed during the
    // pause, so a page load can finish and set pagina_carregada while waitForPage waits.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The four format names a send accepts from "Formato". contentChecks(true) refuses any other text,
// including an empty one.
bool knownFormat(const QString& f)
{
    return f == QLatin1String("TEXTO") || f == QLatin1String("TEXTO FORMATADO") || f == QLatin1String("HTML")
        || f == QLatin1String("IMAGEM");
}

// Keeps the window from closing or starting another run while a run goes on.
struct RunGuard {
    // Bound to sending_, which sending() exposes and which closeEvent and the send handlers test.
    bool& flag;
    QList<QWidget*> controls;
    // The controls stay disabled for the guard's lifetime. The destructor also runs while an
    // exception unwinds, so a refused or failed run still re-enables them and clears the flag.
    RunGuard(bool& f, QList<QWidget*> c)
        : flag(f)
        , controls(std::move(c))
    {
        flag = true;
        for (QWidget* w : controls)
            w->setEnabled(false);
    }
    ~RunGuard()
    {
        flag = false;
        for (QWidget* w : controls)
            w->setEnabled(true);
    }
};

} // namespace

// Creates the message object and the hidden controls of the older paths on the message page. It
// must run before any handler touches IdMessage, Memo1 or those buttons.
void TFnewsletter::buildSendControls()
{
    IdMessage = std::make_unique<net::MailMessage>();
    Memo1 = new QPlainTextEdit(cxTabSheet3);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->hide();
    // Each hidden button's click runs its member handler inside ui::guarded, the same way the
    // browser's signals are wired.
    auto hidden = [this](QPushButton*& b, const char* name, const QString& text, void (TFnewsletter::*h)()) {
        b = new QPushButton(text, cxTabSheet3);
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
        connect(b, &QPushButton::clicked, this, [this, h] { ui::guarded([&] { (this->*h)(); }); });
    };
    hidden(Button1, "Button1", QStringLiteral("old Envio mail"), &TFnewsletter::Button1Click);
    hidden(Button3, "Button3", QStringLiteral("Enviar Email"), &TFnewsletter::Button3Click);
    hidden(Button4, "Button4", QStringLiteral("Envio Gmail"), &TFnewsletter::Button4Click);
    hidden(cxButton2, "cxButton2", QString(), &TFnewsletter::cxButton2Click);
    hidden(cxButton12, "cxButton12", QString(), &TFnewsletter::cxButton12Click);
}

// The older preview and the legacy send check the stored format itself.
static void olderFormatChecks(const NewsletterValues& v)
{
    // Compares the stored spellings "Imagem" and "Html", not the upper-case combo names that
    // contentChecks uses.
    if (v.tipoEnvio.isEmpty())
        refuse(QStringLiteral("Atenção Tipo Envio é um campo obrigatório!!"));
    if (v.tipoEnvio == QLatin1String("Imagem") && v.imagemFundo.isEmpty())
        refuse(QStringLiteral("Atenção Imagem de fundo é um campo obrigatório!!"));
    if (v.tipoEnvio == QLatin1String("Html") && v.textoHtml.isEmpty())
        refuse(QStringLiteral("Atenção Texto Html é um campo obrigatório!!"));
}

// Made on the first call and added to page 2's layout. Later calls return the same view, so the
// loadFinished and menu connections are made once.
QWebEngineView* TFnewsletter::browser()
{
    if (WebBrowser1)
        return WebBrowser1;
    WebBrowser1 = new QWebEngineView(cxTabSheet2);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    cxTabSheet2->layout()->addWidget(WebBrowser1);
    connect(WebBrowser1, &QWebEngineView::loadFinished, this,
        [this](bool ok) { ui::guarded([&] { WebBrowser1DocumentComplete(ok); }); });
    PopupMenu1 = new QMenu(WebBrowser1);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    // The menu's single action. Right-clicks on the view pop the menu up at the click point,
    // mapped to screen coordinates.
    PopupMenu1->addAction(QStringLiteral("aqui..."), this, [this] { ui::guarded([this] { aqui1Click(); }); });
    WebBrowser1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(WebBrowser1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& p) { PopupMenu1->popup(WebBrowser1->mapToGlobal(p)); });
    return WebBrowser1;
}

void TFnewsletter::WebBrowser1DocumentComplete(bool)
{
    // loadFinished comes for the top-level document only.
    pagina_carregada = true;
}

void TFnewsletter::aqui1Click()
{
    // Shows the view's x position, or 0 while the view has not been made.
    ui::Dialogs::information(QString::number(WebBrowser1 ? WebBrowser1->x() : 0));
}

void TFnewsletter::closeEvent(QCloseEvent* e)
{
    // The window lives until the program ends, with its recipient list: closing only minimises
    // it, and not at all while a run is going on.
    e->ignore();
    // While sending_ is set, the close is ignored without even minimising.
    if (!sending_)
        ui::minimiseWindow(this);
}

// ---------------------------------------------------------------- composition

void TFnewsletter::prepare()
{
    // Cleared first, so waitForPage cannot count a load that finished before this composition.
    pagina_carregada = false;
    // Once the browser holds any URL, this returns at once with pagina_carregada left false. For
    // "TEXTO FORMATADO", pageInputs still runs Button2Click itself.
    if (WebBrowser1 && !WebBrowser1->url().isEmpty())
        return;
    const QString format = cxComboBox1->currentText();
    if (format == QLatin1String("TEXTO FORMATADO"))
        Button2Click();
    else if (format == QLatin1String("HTML") && !cxTextEdit2->text().isEmpty())
        browser()->load(QUrl::fromUserInput(cxTextEdit2->text()));
    // A fixed 1.5 s pause with events running, so a load just started can progress before
    // composing.
    pauseMs(1500);
}

// Checks the elapsed time before each 250 ms pause. With the default 15000 ms that allows about 60
// pauses before it throws.
void TFnewsletter::waitForPage()
{
    // Bounded: a page that never loads ends the action with a message instead of a hang.
    QElapsedTimer t;
    t.start();
    while (!pagina_carregada) {
        if (t.elapsed() > pageLoadTimeoutMs)
            throw std::runtime_error("A página web da newsletter não carregou a tempo.");
        pauseMs(250);
    }
}

QString TFnewsletter::pageInnerHtml()
{
    // With no browser, no page was ever loaded, so an empty text is returned rather than an error.
    if (!WebBrowser1)
        return {};
    QString html;
    bool done = false;
    // The JavaScript result arrives asynchronously. The callback writes the locals by reference,
    // so the loop below pumps events until it has run or the timeout passes.
    WebBrowser1->page()->runJavaScript(QStringLiteral("document.documentElement.innerHTML"), [&](const QVariant& v) {
        html = v.toString();
        done = true;
    });
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < pageLoadTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!done)
        throw std::runtime_error("A página web da newsletter não respondeu.");
    return html;
}

PageInputs TFnewsletter::pageInputs()
{
    PageInputs in;
    in.format = cxComboBox1->currentText();
    // Reads the current row of Qemail_utilizador, so readAccounts or syncSendingAccount must have
    // placed it first.
    in.accountEmail = MailAccount::fromRow(*Qemail_utilizador).email;
    in.plainText = RichEdit1->toPlainText();
    if (in.format == QLatin1String("TEXTO FORMATADO")) {
        Button2Click(); // throws when the text cannot be converted: nothing is sent
        in.convertedHtml = Memo3->toPlainText();
    } else if (in.format == QLatin1String("HTML")) {
        // Waits, with events running, for a top-level load since the last prepare. It throws after
        // pageLoadTimeoutMs.
        waitForPage();
        in.webAddress = cxTextEdit2->text();
        in.webInnerHtml = pageInnerHtml();
    }
    return in;
}

void TFnewsletter::compose(net::MailMessage& m, PageUse use)
{
    // Cleared so parts of an earlier send or preview do not carry over.
    m.clear();
    const PageInputs in = pageInputs();
    const QString page = composeMessage(m, NewsletterValues::fromRow(*Qnewsletter), in, use);
    // For "IMAGEM", the composed page is also kept in Memo3.
    if (in.format == QLatin1String("IMAGEM"))
        Memo3->setPlainText(page);
}

void TFnewsletter::contentChecks(bool formatRequired)
{
    const QString format = cxComboBox1->currentText();
    // Only the main send passes true. The preview skips this check but keeps the per-format checks
    // below.
    if (formatRequired && !knownFormat(format))
        refuse(QStringLiteral("Atenção Tipo Envio é um campo obrigatório!!"));
    // Each format needs its own source: text for "TEXTO FORMATADO", a web address for "HTML", a
    // background image for "IMAGEM".
    if (format == QLatin1String("TEXTO FORMATADO") && RichEdit1->toPlainText().isEmpty())
        refuse(QStringLiteral("Atenção o campo texto está vazio!!"));
    if (format == QLatin1String("HTML") && cxTextEdit2->text().isEmpty())
        refuse(QStringLiteral("Atenção o campo Página Web está vazio!!"));
    if (format == QLatin1String("IMAGEM") && cxDBimage->text().isEmpty())
        refuse(QStringLiteral("Atenção o campo Imagem de Fundo está vazio!!"));
}

void TFnewsletter::loadPreviewFile(const QString& text)
{
    // An absolute path in the current directory, so the file URL loaded afterwards names the file
    // just written.
    const QString path = QDir::current().absoluteFilePath(kPreviewFile);
    QFile f(path);
    // Fails when the open fails or the write returns a negative count. The message carries the
    // path and Qt's error text.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
        throw std::runtime_error(
            QStringLiteral("Não foi possível gravar %1: %2").arg(path, f.errorString()).toStdString());
    f.close();
    // This load's loadFinished also sets pagina_carregada.
    browser()->load(QUrl::fromLocalFile(path));
}

void TFnewsletter::cxButton17Click()
{
    contentChecks(false);
    // Deleted first, so a failure below leaves no earlier preview file behind.
    QFile::remove(kPreviewFile);
    cxPageControl1->setCurrentIndex(2);
    IdMessage->clear();
    const PageInputs in = pageInputs();
    const QString page = previewPage(NewsletterValues::fromRow(*Qnewsletter), in);
    // A null page keeps Memo3's current text, which is then written and loaded: the last HTML
    // conversion or the last composed image page.
    if (!page.isNull())
        Memo3->setPlainText(page);
    loadPreviewFile(Memo3->toPlainText());
}

// ---------------------------------------------------------------- sending

void TFnewsletter::cxButton15Click()
{
    // A click while a run holds sending_ does nothing.
    if (sending_)
        return;
    if (!ui::Dialogs::askYesNo(ui::BoxKind::Information, QStringLiteral("Deseja enviar esta newsletter?")))
        return;
    // Shows the recipients page and repaints before the checks.
    cxPageControl1->setCurrentIndex(1);
    QCoreApplication::processEvents();
    // Requires a filter run (cxButton1Click) that produced at least one recipient.
    if (!Qdados_newsletter->active() || Qdados_newsletter->isEmpty())
        refuse(QStringLiteral("Atenção não tem contactos seleccionados para enviar newsletter!!"));
    contentChecks(true);
    // The account as stored now: the settings may have changed it while this window stayed open.
    readAccounts();
    // secure() picks Button4Click or Button3Click. Both go through sendRun.
    if (MailAccount::fromRow(*Qemail_utilizador).secure())
        Button4Click();
    else
        Button3Click();
}

namespace
{

// Every recipient row's addresses, checked before anything is composed or sent; a bad one is
// refused by name.
QList<QStringList> checkedRows(db::Query& q)
{
    QList<Recipient> rows;
    if (q.active()) {
        // The column positions are looked up once. Rows are then read by index, so the loop never
        // moves the query's current row.
        const int number = q.field(QStringLiteral("NUM_PACIENTE")).index();
        const int email = q.field(QStringLiteral("EMAIL")).index();
        for (int r = 0; r < q.rowCount(); ++r)
            rows << Recipient { q.valueAt(r, number).toString(), q.valueAt(r, email).toString() };
    }
    // checkedRecipients reports a bad address as a runtime_error. It is shown through refuse, so
    // nothing is composed or sent.
    try {
        return checkedRecipients(rows);
    } catch (const std::runtime_error& e) {
        refuse(QString::fromStdString(e.what()));
    }
    // Not reached, since refuse always throws.
    return {};
}

int pauseSetting()
{
    // Missing or null gives -1, which is passed on to the run as is. A stored -200 becomes 0, and
    // 3000 stays 3000.
    db::Field* f = Fpai->Qregisto->findField(QStringLiteral("TEMPO_ESPERA_ENTRE_EMAILS"));
    if (!f || f->isNull())
        return -1;
    return qMax(0, f->asInteger()); // a negative pause counts as none
}

} // namespace

NewsletterRun TFnewsletter::newRun()
{
    NewsletterRun run;
    run.account = MailAccount::fromRow(*Qemail_utilizador);
    run.senderName = Fpai->Qutilizador->field(QStringLiteral("NOME")).asString();
    run.subject = cxTextEdit1->text();
    run.pauseMs = pauseSetting();
    // The grid follows the run, and the window repaints between messages.
    run.between = [this](int) {
        Qdados_newsletter->next();
        QCoreApplication::processEvents();
    };
    return run;
}

void TFnewsletter::Button3Click()
{
    sendRun(false);
}

void TFnewsletter::Button4Click()
{
    sendRun(true);
}

void TFnewsletter::sendRun(bool secure)
{
    if (sending_)
        return;
    // The addresses are checked before the guard, so a bad one is refused without disabling the
    // window.
    const QList<QStringList> recipients = checkedRows(*Qdados_newsletter);
    readAccounts();
    {
        // The inner block ends the guard before the success dialog, so the window is enabled again
        // by then.
        RunGuard guard(sending_, { Panel1, Panel2, Panel6, cxPageControl1 });
        prepare();
        compose(*IdMessage, PageUse::Send);
        NewsletterRun run = newRun();
        // Overrides the stored ssl value: "1" for the secure run, empty for the plain one.
        run.account.ssl = secure ? QStringLiteral("1") : QString();
        // The grid starts at its first row so that between() steps along with the recipients.
        Qdados_newsletter->first();
        run.send(*IdMessage, recipients);
    }
    ui::Dialogs::information(QStringLiteral("Newsletter enviada com sucesso!!"));
    // After a secure run the window starts afresh, unless a definition is being edited: that
    // edit is never thrown away.
    if (!secure || Qnewsletter->isEditing())
        return;
    // The old window drops its object name and hides its frame, and a new TFnewsletter is shown
    // through Fpai. deleteLater defers the deletion until after this handler returns, since the
    // handler is still running on this object.
    setObjectName(QString());
    QWidget* frame = parentWidget();
    if (frame)
        frame->hide();
    Fpai->showChild(new TFnewsletter());
    if (frame && frame != Fpai)
        frame->deleteLater();
    else
        deleteLater();
}

void TFnewsletter::cxButton13Click()
{
    if (sending_)
        return;
    // Runs the older preview first. Its format checks throw before any address is asked for.
    cxButton2Click();
    cxPageControl1->setCurrentIndex(0);
    QCoreApplication::processEvents();
    QString address;
    // Cancelling or an empty answer ends quietly.
    if (!ui::Dialogs::inputBox(QString(), QStringLiteral("E-mail"), address) || address.trimmed().isEmpty())
        return;
    QString bad;
    const QStringList to = net::splitAddresses(address, &bad);
    // Refused only when no address results. The message names the bad part, or the whole input
    // when splitAddresses names none.
    if (to.isEmpty())
        refuse(QStringLiteral("O endereço de e-mail \"%1\" não é válido.").arg(bad.isEmpty() ? address : bad));
    readAccounts();
    // Unscoped, so the window stays disabled until the handler ends, including during the success
    // dialog.
    RunGuard guard(sending_, { Panel1, Panel2, Panel6, cxPageControl1 });
    prepare();
    compose(*IdMessage, PageUse::TestSend);
    newRun().sendOne(*IdMessage, to);
    QCoreApplication::processEvents();
    ui::Dialogs::information(QStringLiteral("E-mail enviado com sucesso!!"));
}

void TFnewsletter::cxButton2Click()
{
    const NewsletterValues v = NewsletterValues::fromRow(*Qnewsletter);
    olderFormatChecks(v);
    cxPageControl1->setCurrentIndex(1);
    Memo1->clear();
    // Only "Imagem" and "Html" fill the page. Any other stored format writes and loads an empty
    // preview file.
    if (v.tipoEnvio == QLatin1String("Imagem"))
        Memo1->setPlainText(
            layeredPage(v, MailAccount::fromRow(*Qemail_utilizador).email, false).join(QLatin1Char('\n')));
    else if (v.tipoEnvio == QLatin1String("Html"))
        Memo1->setPlainText(v.textoHtml);
    loadPreviewFile(Memo1->toPlainText());
}

void TFnewsletter::cxButton12Click()
{
    // Runs the filter, then the legacy send over its result.
    cxButton1Click();
    Button1Click();
}

void TFnewsletter::Button1Click()
{
    if (sending_)
        return;
    const NewsletterValues v = NewsletterValues::fromRow(*Qnewsletter);
    readAccounts();
    const MailAccount account = MailAccount::fromRow(*Qemail_utilizador);
    olderFormatChecks(v);
    if (account.email.isEmpty())
        refuse(QStringLiteral("O E-mail de envio é um campo obrigatório!!"));
    cxPageControl1->setCurrentIndex(0);
    const QList<QStringList> recipients = checkedRows(*Qdados_newsletter);
    RunGuard guard(sending_, { Panel1, Panel2, Panel6, cxPageControl1 });
    net::MailMessage m;
    // The legacy message always has an empty plain-text part and then one HTML part. The HTML part
    // is empty for formats other than "Imagem" and "Html".
    m.parts << net::MailMessage::Part { QStringLiteral("text/plain"), QString() };
    if (v.tipoEnvio == QLatin1String("Imagem"))
        m.parts << net::MailMessage::Part { QStringLiteral("text/html"),
            layeredPage(v, account.email, true).join(QLatin1Char('\n')) };
    else if (v.tipoEnvio == QLatin1String("Html"))
        m.parts << net::MailMessage::Part { QStringLiteral("text/html"), v.textoHtml };
    else
        m.parts << net::MailMessage::Part { QStringLiteral("text/html"), QString() };
    NewsletterRun run = newRun();
    // The account read above and the stored subject replace the ones newRun took from the current
    // row and the "Assunto" editor.
    run.account = account;
    run.subject = v.assunto;
    Qdados_newsletter->first();
    // The guard stays held until the handler ends, so the window is still disabled while the
    // success dialog shows.
    run.sendLegacy(m, recipients);
    ui::Dialogs::information(QStringLiteral("Newsletter enviada com sucesso!!"));
}

} // namespace clinic
