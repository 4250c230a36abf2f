/*
 * Builds the newsletter's e-mail bodies and preview pages from a stored newsletter row. fromRow
 * reads the row's columns into NewsletterValues as text, and colourText, decimal and htmlEscaped
 * turn those texts into the colours, sizes and escaped values written into the markup. imagePage
 * and layeredPage build each page as a list of lines, and removalRow adds the unsubscribe row to
 * it. composeMessage uses the input format to choose which parts go into a mail message, and
 * previewPage returns the same pages without the removal row.
 */
#include "NewsletterPage.h"

#include "db/Query.h"

namespace clinic
{

namespace
{

// Head lines shared by imagePage and layeredPage, written before the styles or head of every page
// they build.
const QString kDoctype = QStringLiteral("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                                        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">");
const QString kHtmlStart = QStringLiteral("<html xmlns=\"http://www.w3.org/1999/xhtml\">");
const QString kMeta = QStringLiteral("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />");

QString tableStart(const QString& alignment)
{
    // Any stored word other than "Esquerda" or "Direita", an empty one included, centres the
    // table.
    const QString align = alignment == QLatin1String("Esquerda") ? QStringLiteral("left")
        : alignment == QLatin1String("Direita")                  ? QStringLiteral("right")
                                                                 : QStringLiteral("center");
    return QStringLiteral("<table align=\"%1\" border=\"0\">").arg(align);
}

// A whole number as the page writes it: the stored text's number, 0 when it holds none.
QString decimal(const QString& text)
{
    // toLongLong needs the whole trimmed text to be a number, so " 14 " gives "14" while "14px" or
    // an empty value gives "0".
    return QString::number(text.trimmed().toLongLong());
}

} // namespace

NewsletterValues NewsletterValues::fromRow(db::Query& q)
{
    // A column the row lacks gives an empty string rather than a failure, so every member is
    // filled even from a partial row.
    auto s = [&q](const char* name) {
        db::Field* f = q.findField(QString::fromLatin1(name));
        return f ? f->asString() : QString();
    };
    NewsletterValues v;
    v.corFundo = s("COR_FUNDO");
    v.corLetra = s("COR_LETRA");
    v.tamanhoLetra = s("TAMANHO_LETRA");
    v.alinharImagem = s("ALINHAR_IMAGEM");
    v.linkImagem = s("LINK_IMAGEM");
    v.imagemFundo = s("IMAGEM_FUNDO");
    v.removerDaLista = s("REMOVER_DA_LISTA");
    v.ficheiroAnexo = s("FICHEIRO_ANEXO");
    v.tipoEnvio = s("TIPO_ENVIO");
    v.tipoLetra = s("TIPO_LETRA");
    v.corCaixaTexto = s("COR_CAIXA_TEXTO");
    v.caixaTexto = s("CAIXA_TEXTO");
    v.tituloTexto = s("TITULO_TEXTO");
    v.larguraCaixa = s("LARGURA_CAIXA");
    v.alturaCaixa = s("ALTURA_CAIXA");
    v.valorLeft = s("VALOR_LEFT");
    v.valorTop = s("VALOR_TOP");
    v.transparenciaCaixa = s("TRANSPARENCIA_CAIXA");
    v.texto = s("TEXTO");
    v.textoHtml = s("TEXTO_HTML");
    v.assunto = s("ASSUNTO");
    return v;
}

QString colourText(const QString& stored)
{
    // Blank text gives an empty colour, so the page writes a bare "#" where the colour goes.
    if (stored.trimmed().isEmpty())
        return {};
    // The stored number holds red in its low byte, and the bytes are written low first: 255
    // (0x0000FF) becomes "FF0000" and 65280 (0xFF00) becomes "00FF00". Text that is not a number
    // reads as 0 and gives "000000".
    const quint32 c = quint32(stored.trimmed().toLongLong());
    return QStringLiteral("%1%2%3")
        .arg(c & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((c >> 16) & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

QString htmlEscaped(const QString& text)
{
    // toHtmlEscaped does not escape the single quote, so it is replaced here as well.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"));
}

QStringList removalRow(const NewsletterValues& v, const QString& accountEmail, PageUse use)
{
    // Only the exact text "1" asks for the row. Anything else, " 1" included, gives an empty list
    // that adds nothing to a page.
    if (v.removerDaLista != QLatin1String("1"))
        return {};
    const QString colour = colourText(v.corLetra);
    const QString size = decimal(v.tamanhoLetra);
    const QString style = QStringLiteral("color:#%1;font-size: %2px;font-family:verdana;").arg(colour, size);
    // The row is always three entries with the cell at index 1. layeredPage rewrites that entry
    // and depends on the Send form of its opening. The test send differs only by a space before
    // the first break.
    return { QStringLiteral("<tr>"),
        (use == PageUse::TestSend ? QStringLiteral("<td class=\"style1\"> <br>")
                                  : QStringLiteral("<td class=\"style1\"><br>"))
            + QStringLiteral("<span style=\"%1\">Para se remover da lista, por favor </span> <a href=\"mailto:%2\" "
                             "style=\"%1\"> clique aqui </a></td>")
                  .arg(style, htmlEscaped(accountEmail)),
        QStringLiteral("</tr>") };
}

QStringList imagePage(const NewsletterValues& v, const QString& accountEmail, PageUse use)
{
    QStringList page { kDoctype, kHtmlStart, QStringLiteral("<head>"), kMeta, QStringLiteral("</head>") };
    // A preview leaves out the body tag here and the removal row below. A send writes the image
    // tag with no leading space, and the other uses write it with one.
    if (use != PageUse::Preview)
        page << QStringLiteral("<body border=\"0\" bgcolor=\"#%1\">").arg(colourText(v.corFundo));
    page << tableStart(v.alinharImagem) << QStringLiteral("<tr>")
         << QStringLiteral("<td> <a href=\"%1\">").arg(htmlEscaped(v.linkImagem))
         << QStringLiteral("%1<img src=\"%2\" border=\"0\"> </a> </td>")
                .arg(use == PageUse::Send ? QString() : QStringLiteral(" "), htmlEscaped(v.imagemFundo))
         << QStringLiteral("</tr>");
    if (use != PageUse::Preview)
        page << removalRow(v, accountEmail, use);
    page << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return page;
}

QStringList layeredPage(const NewsletterValues& v, const QString& accountEmail, bool legacy)
{
    const QString letter = colourText(v.corLetra);
    const QString background = colourText(v.corFundo);
    const QString box = colourText(v.corCaixaTexto);
    // The styled box layer sits 10 pixels left of the stored value, so "120" gives "left: 110px;".
    // The text layer uses leftPlain with the value as stored, and an empty value gives 0 for both.
    const QString left = v.valorLeft.isEmpty()
        ? QStringLiteral("left: 0px;")
        : QStringLiteral("left: %1px;").arg(v.valorLeft.trimmed().toLongLong() - 10);
    const QString leftPlain
        = v.valorLeft.isEmpty() ? QStringLiteral("left: 0px;") : QStringLiteral("left: %1px;").arg(v.valorLeft);
    const QString top
        = v.valorTop.isEmpty() ? QStringLiteral("top: 0px;") : QStringLiteral("top: %1px;").arg(v.valorTop);
    QString boxText = v.texto;
    // Only Windows line ends become breaks; a lone newline stays in the text as it is.
    boxText.replace(QLatin1String("\r\n"), QLatin1String("<br>"));

    QStringList page { kDoctype, kHtmlStart, QStringLiteral("<style type=\"text/css\">"), QStringLiteral("<!--"),
        QStringLiteral("\t.style_layer_menu1 {"), QStringLiteral("\t\tfont-family: %1;").arg(v.tipoLetra),
        QStringLiteral("\t\tfont-size: %1px;").arg(v.tamanhoLetra), QStringLiteral("\t\tcolor:#%1;").arg(letter),
        QStringLiteral("\t\tbackground-color:#%1;").arg(box),
        QStringLiteral("\t\tfilter:alpha(opacity=%1)").arg(v.transparenciaCaixa),
        QStringLiteral("\t\t-moz-opacity: .05;") };
    // The legacy page omits this line, gives its body a border attribute and takes its removal row
    // from removalRow.
    if (!legacy)
        page << QStringLiteral("\t\t-khtml-opacity: .05;");
    page << QStringLiteral("\t\topacity: 0.5;") << QStringLiteral("\t\twidth:%1px;").arg(v.larguraCaixa)
         << QStringLiteral("\t\theight:%1px;").arg(v.alturaCaixa) << QStringLiteral("\t\t") + left
         << QStringLiteral("\t\tposition:absolute;") << QStringLiteral("\t\t") + top << QStringLiteral("\t}")
         << QStringLiteral(".style1 {") << QStringLiteral("font-size: %1px;").arg(v.tamanhoLetra)
         << QStringLiteral("font-family:verdana;") << QStringLiteral("color: #%1;").arg(letter) << QStringLiteral("}")
         << QStringLiteral("-->") << QStringLiteral("</style>") << QStringLiteral("<style type=\"text/css\">")
         << QStringLiteral("<!--") << QStringLiteral("\t.style_layer1 {")
         << QStringLiteral("\t\tfont-family: %1;").arg(v.tipoLetra)
         << QStringLiteral("\t\tfont-size: %1px;").arg(v.tamanhoLetra) << QStringLiteral("\t\tcolor:#%1;").arg(letter)
         << QStringLiteral("\t\twidth:%1px;").arg(v.larguraCaixa)
         << QStringLiteral("\t\theight:%1px;").arg(v.alturaCaixa) << QStringLiteral("\t\t") + leftPlain
         << QStringLiteral("\t\tposition:absolute;") << QStringLiteral("\t\t") + top
         << QStringLiteral("\t\ttext-align:justify;") << QStringLiteral("\t\tline-height:1.5;") << QStringLiteral("\t}")
         << QStringLiteral("-->") << QStringLiteral("</style>") << QStringLiteral("<head>") << kMeta
         << QStringLiteral("</head>")
         << (legacy ? QStringLiteral("<body border=\"0\" bgcolor=\"#%1\">") : QStringLiteral("<body bgcolor=\"#%1\">"))
                .arg(background)
         << tableStart(v.alinharImagem) << QStringLiteral("<tr>")
         << QStringLiteral("<td> <a href=\"%1\">").arg(htmlEscaped(v.linkImagem))
         << QStringLiteral("<img border=\"0\" src=\"%1\">").arg(htmlEscaped(v.imagemFundo));
    // The title and text layers appear only when the stored flag, once trimmed, is "1".
    if (v.caixaTexto.trimmed() == QLatin1String("1"))
        page << QStringLiteral("<div id=\"Layer1\" class=\"style_layer_menu1\" > <h2>&nbsp; %1 </h2></div><br><div "
                               "id=\"Layer2\" class=\"style_layer1\" ><p><br><br></p> %2 </div>")
                    .arg(v.tituloTexto, boxText);
    page << QStringLiteral("</a></td>") << QStringLiteral("</tr>");
    if (v.removerDaLista == QLatin1String("1")) {
        if (legacy) {
            QStringList row = removalRow(v, accountEmail, PageUse::Send);
            // Adds two more breaks before the text by rewriting the Send form of the cell's
            // opening.
            row[1].replace(
                QStringLiteral("<td class=\"style1\"><br>"), QStringLiteral("<td class=\"style1\"> <br><br><br>"));
            page << row;
        } else {
            // The current page writes its own row, styled by the style1 class instead of inline
            // spans.
            page << QStringLiteral("<tr>")
                 << QStringLiteral("<td class=\"style1\"><br><br><br>Para se remover da lista, por favor <a "
                                   "href=\"mailto:%1\" class=\"style1\"> clique aqui </a></td>")
                        .arg(htmlEscaped(accountEmail))
                 << QStringLiteral("</tr>");
        }
    }
    page << QStringLiteral("</table>") << QStringLiteral("</body>") << QStringLiteral("</html>");
    return page;
}

QString composeMessage(net::MailMessage& m, const NewsletterValues& v, const PageInputs& in, PageUse use)
{
    // The removal row is built once and appended only where the format uses it, as lines joined by
    // newlines.
    const QStringList removal = removalRow(v, in.accountEmail, use);
    auto part = [&m](const char* type, const QString& body) {
        m.parts << net::MailMessage::Part { QString::fromLatin1(type), body };
    };
    QString page;
    // A format not matched below adds no part and returns an empty page. Plain text also returns
    // an empty page, since only its part carries the text.
    if (in.format == QLatin1String("TEXTO")) {
        part("text/plain", (QStringList { in.plainText } + removal).join(QLatin1Char('\n')));
    } else if (in.format == QLatin1String("TEXTO FORMATADO")) {
        page = in.convertedHtml;
        part("text/html", (QStringList { in.convertedHtml } + removal).join(QLatin1Char('\n')));
    } else if (in.format == QLatin1String("HTML")) {
        page = QStringLiteral("<BASE href=\"%1\">").arg(htmlEscaped(in.webAddress)) + in.webInnerHtml;
        // Only the test send adds the removal row to a web page.
        part("text/html", use == PageUse::TestSend ? (QStringList { page } + removal).join(QLatin1Char('\n')) : page);
    } else if (in.format == QLatin1String("IMAGEM")) {
        // The image format sends an empty plain part before the HTML one.
        part("text/plain", QString());
        page = imagePage(v, in.accountEmail, use).join(QLatin1Char('\n'));
        part("text/html", page);
    }
    // An empty path leaves any attachment already on the message in place.
    if (!v.ficheiroAnexo.isEmpty())
        m.attachmentPath = v.ficheiroAnexo;
    return page;
}

QString previewPage(const NewsletterValues& v, const PageInputs& in)
{
    // Mirrors composeMessage's pages without removal rows. Plain text and unknown formats have no
    // preview and give an empty string.
    if (in.format == QLatin1String("TEXTO FORMATADO"))
        return in.convertedHtml;
    if (in.format == QLatin1String("HTML"))
        return QStringLiteral("<BASE href=\"%1\">").arg(htmlEscaped(in.webAddress)) + in.webInnerHtml;
    if (in.format == QLatin1String("IMAGEM"))
        return imagePage(v, in.accountEmail, PageUse::Preview).join(QLatin1Char('\n'));
    return QString();
}

} // namespace clinic
