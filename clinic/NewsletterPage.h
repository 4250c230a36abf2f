#pragma once

#include "net/MailMessage.h"

#include <QString>
#include <QStringList>

namespace db
{
class Query;
}

namespace clinic
{

// The newsletter row's columns that the page reads, as the texts the row holds.
struct NewsletterValues {
    QString corFundo, corLetra, tamanhoLetra, alinharImagem, linkImagem, imagemFundo, removerDaLista, ficheiroAnexo;
    // Read only by the older layered page.
    QString tipoEnvio, tipoLetra, corCaixaTexto, caixaTexto, tituloTexto, larguraCaixa, alturaCaixa, valorLeft,
        valorTop, transparenciaCaixa, texto, textoHtml, assunto;

    static NewsletterValues fromRow(db::Query& newsletter);
};

// What a composition is for: the send runs, the test send (a few lines differ) or the preview.
enum class PageUse { Send, TestSend, Preview };

// The page's inputs besides the row: the format text of the combo box, the editor's plain text,
// the converted HTML of its rich text, the web page (base address and the root element's inner
// HTML), and the sending account's address.
struct PageInputs {
    QString format;
    QString plainText;
    QString convertedHtml;
    QString webAddress;
    QString webInnerHtml;
    QString accountEmail;
};

// A stored colour number (red in the low byte) as "RRGGBB"; empty when the text is empty.
QString colourText(const QString& stored);
// A text safe inside an HTML attribute value or element.
QString htmlEscaped(const QString& text);

QStringList removalRow(const NewsletterValues& v, const QString& accountEmail, PageUse use);
QStringList imagePage(const NewsletterValues& v, const QString& accountEmail, PageUse use);
// The older layered page; legacy is the hidden send's variant of it.
QStringList layeredPage(const NewsletterValues& v, const QString& accountEmail, bool legacy);

// Fills the message's parts and attachment for the format; returns the page text the window keeps
// (its hidden page buffer), unchanged (empty result) for formats that compose no page.
QString composeMessage(net::MailMessage& message, const NewsletterValues& v, const PageInputs& in, PageUse use);
// The page the preview shows for the format; a null string when the format has no page (the
// buffer then keeps its previous text).
QString previewPage(const NewsletterValues& v, const PageInputs& in);

} // namespace clinic
