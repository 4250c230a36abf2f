#pragma once

#include "NewsletterPage.h"
#include "NewsletterSend.h"
#include "db/Query.h"
#include "net/MailMessage.h"
#include "ui/RichEdit.h" // RichEdit1 is a QTextEdit to every unit that reads it

#include <QStringList>
#include <QWidget>
#include <memory>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QMdiSubWindow;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTextEdit;
class QToolButton;
class QLineEdit;
class QFontComboBox;
class QMenu;
class QWebEngineView;

namespace ui
{
class DBButtonEdit;
class DBCheckBox;
class DBColorComboBox;
class DBComboBox;
class DBEdit;
class DBGrid;
class DBHyperLinkEdit;
class DBLookupCombo;
class DBRadioGroup;
class DBSpinEdit;
class PictureButton;
} // namespace ui

namespace clinic
{

// The e-mail newsletters: their definitions, the formatted text, the recipient filter and the
// sending account. The send runs and the preview build on this window.
class TFnewsletter : public QWidget
{
    Q_OBJECT
public:
    explicit TFnewsletter(QWidget* parent = nullptr);
    ~TFnewsletter() override;

    db::Query* Qnewsletter;
    db::DataSource* Ds_newsletter; // does not start editing by itself
    db::Query* Qemail_utilizador; // the logged-in user's mail accounts; current row = sending account
    db::DataSource* Ds_email_utilizador;
    db::Query* Qdados_newsletter; // the recipients of the last filter run
    db::DataSource* Ds_dados_newsletter;
    db::Query* Qhistorico_cliente;
    // Targeting lists and groups: declared, never opened.
    db::Query* QEstado_cliente;
    db::Query* QTipo_cliente;
    db::Query* Qnivel_potencial;
    db::Query* Qempresa;
    db::Query* Qconhecimento;
    db::Query* Qtipo_produto;
    db::Query* Qzona;
    db::Query* QFUNCAO_CONTACTO_QUADRO;
    db::Query* Qsector_actividade;
    db::Query* Qgrupo;

    // Header.
    QFrame* Panel2;
    QLabel* Image1;
    QLabel* Image2;
    QLabel* Image7;
    QLabel* Image3; // "Primeiro registo"
    QLabel* Image4; // "Registo anterior"
    QLabel* Image5; // "Registo seguinte"
    QLabel* Image6; // "Último registo"

    // The four large buttons in place of the page tabs.
    QFrame* Panel6;
    QPushButton* cxButton15; // ENVIAR CORREIO
    QPushButton* cxButton19; // CRIAR MENSAGEM
    QPushButton* cxButton16; // VER DESTINATÁRIOS
    QPushButton* cxButton17; // PRÉ-VISUALIZAR

    QStackedWidget* cxPageControl1;
    QWidget* cxTabSheet3; // 0 "Mensagem"
    QWidget* cxTabSheet1; // 1 " Dados "
    QWidget* cxTabSheet2; // 2 " Visualizar "

    // Message page.
    ui::DBComboBox* cxComboBox1; // "Formato"
    ui::DBLookupCombo* cxDBLookupComboBox1; // "E-mail Envio"
    ui::DBEdit* cxTextEdit1; // "Assunto"
    ui::DBButtonEdit* cxDBButtonEdit1; // "Anexo"
    ui::DBRichEdit* RichEdit1; // "Texto"
    ui::DBEdit* cxDBimage; // "Imagem Fundo"
    ui::DBHyperLinkEdit* cxDBHyperLinkEdit1; // "Link"
    ui::DBColorComboBox* cxDBColorComboBox1; // "Cor Fundo"
    ui::DBComboBox* cxDBComboBox1; // "Alinhar Imagem"
    ui::DBCheckBox* cxDBCheckBox2; // "Incluir opção de remover da lista de e-mails "
    ui::DBColorComboBox* cxDBColorComboBox2; // "Cor Letra"
    ui::DBSpinEdit* cxDBSpinEdit1; // "Tamanho Letra"
    QLineEdit* cxTextEdit2; // hidden: the web-page address of the older "HTML" format
    QPlainTextEdit* Memo3; // hidden: the HTML of the last conversion
    QPushButton* Button2; // hidden: "Rtf to Html"

    // Rich-text toolbar.
    QFrame* StandardToolBar;
    QFontComboBox* cxDBFontNameComboBox2;
    ui::DBSpinEdit* cxSpinEdit1;
    ui::DBColorComboBox* cxDBColorComboBox5;
    QToolButton* UndoButton;
    QToolButton* BoldButton;
    QToolButton* ItalicButton;
    QToolButton* UnderlineButton;
    QToolButton* LeftAlign;
    QToolButton* CenterAlign;
    QToolButton* RightAlign;

    // Recipients page.
    QGroupBox* cxGroupBox1; // "  Filtro Dados  "
    ui::DBEdit* cxDBTextEdit1; // "Da Idade"
    ui::DBEdit* cxDBTextEdit2; // "à Idade"
    ui::DBEdit* cxDBTextEdit3; // "Localidade"
    ui::DBRadioGroup* cxDBRadioGroup1; // "  Sexo  "
    ui::DBEdit* cxDBTextEdit4; // "Do Paciente nº"
    ui::DBEdit* cxDBTextEdit5; // "ao Paciente nº"
    QPushButton* cxButton1; // OK: runs the filter
    QListWidget* ListBox_grupo; // hidden: the group names of the last filter run
    ui::DBGrid* cxGrid1; // the recipients

    // Bottom toolbar.
    QFrame* Panel1;
    QPushButton* cxButton3; // NOVO
    QPushButton* cxButton4; // EDITAR
    QPushButton* cxButton5; // GUARDAR
    QPushButton* cxButton10; // CANCELAR
    QPushButton* cxButton11; // ELIMINAR
    QPushButton* cxButton13; // ENVIAR E-MAIL DE TESTE

    // Handlers.
    void FormCreate();
    void FormActivate();
    void FormResize();
    void Image3Click();
    void Image4Click();
    void Image5Click();
    void Image6Click();
    void cxButton3Click();
    void cxButton4Click();
    void cxButton5Click();
    void cxButton10Click();
    void cxButton11Click();
    void cxButton19Click();
    void cxButton16Click();
    void cxButton15Click(); // send: comes with the mail layer
    void cxButton17Click(); // preview: comes with the page composition
    void cxButton13Click(); // test send: comes with the mail layer
    void Button2Click(); // the formatted text as an HTML page, into Memo3
    void QnewsletterAfterInsert();
    void QnewsletterBeforePost();
    void QnewsletterAfterPost();
    void QnewsletterAfterScroll();
    void QhistoricoClienteBeforePost();
    void cxComboBox1PropertiesChange();
    void cxDBButtonEdit1PropertiesButtonClick();
    void cxDBCheckBox1PropertiesChange();
    void cxButton1Click();
    // Rich-text toolbar.
    void cxDBFontNameComboBox2Change();
    void cxSpinEdit1PropertiesChange();
    void cxDBColorComboBox5PropertiesChange();
    void UndoButtonClick();
    void BoldButtonClick();
    void ItalicButtonClick();
    void UnderlineButtonClick();
    void AlignButtonClick(Qt::Alignment a);

    // Page composition, preview and sending.
    QWebEngineView* WebBrowser1 = nullptr; // page 2; made when first needed
    QMenu* PopupMenu1 = nullptr; // the browser's "aqui..."
    QPlainTextEdit* Memo1 = nullptr; // hidden: the older preview's page
    QPushButton* Button1 = nullptr; // hidden: "old Envio mail"
    QPushButton* Button3 = nullptr; // hidden: "Enviar Email"
    QPushButton* Button4 = nullptr; // hidden: "Envio Gmail"
    QPushButton* cxButton2 = nullptr; // hidden: older preview
    QPushButton* cxButton12 = nullptr; // hidden: filter, then the legacy send
    void Button1Click(); // legacy send
    void Button3Click(); // plain run
    void Button4Click(); // secure run
    void cxButton2Click(); // older preview
    void cxButton12Click();
    void WebBrowser1DocumentComplete(bool ok);
    void aqui1Click();
    bool sending() const { return sending_; }
    // How long the "HTML" format waits for its web page.
    int pageLoadTimeoutMs = 15000;

    // The group names the filter takes from a stored GRUPO text, in order.
    static QStringList groupNames(const QString& grupo);
    // Moves the account list to the newsletter's sending account (its EMAIL_ENVIO), else the first.
    void syncSendingAccount();
    // Re-reads the logged-in user's accounts from the database and moves to the sending one.
    void readAccounts();

protected:
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildUi();
    QWidget* buildMessagePage();
    QWidget* buildRecipientsPage();
    void subWindowActivated(QMdiSubWindow* w);
    QVariant current(const char* column) const;
    bool active_ = false;

    void buildSendControls();
    QWebEngineView* browser();
    void prepare();
    PageInputs pageInputs();
    void compose(net::MailMessage& message, PageUse use);
    void contentChecks(bool formatRequired);
    void sendRun(bool secure);
    NewsletterRun newRun();
    void waitForPage();
    QString pageInnerHtml();
    void loadPreviewFile(const QString& text);
    std::unique_ptr<net::MailMessage> IdMessage;
    bool sending_ = false;
};

// Set by every completed top-level load of a newsletter window's browser; the send runs clear it.
extern bool pagina_carregada;

extern TFnewsletter* Fnewsletter;

} // namespace clinic
