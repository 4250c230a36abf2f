// The newsletter's message parts by format, and the pages they carry.

#include "NewsletterPage.h"

#include <QtTest>

using namespace clinic;

namespace
{

NewsletterValues base()
{
    NewsletterValues v;
    v.corFundo = QStringLiteral("255"); // red in the low byte
    // 16711680 is 255 * 65536, so only the third byte is set, and colourText turns it into
    // "0000FF".
    v.corLetra = QStringLiteral("16711680"); // blue
    v.tamanhoLetra = QStringLiteral("10");
    v.alinharImagem = QStringLiteral("Esquerda");
    v.linkImagem = QStringLiteral("https://clinica.example/promo?a=1&b=\"2\"");
    v.imagemFundo = QStringLiteral("https://clinica.example/verao.jpg");
    v.removerDaLista = QStringLiteral("1");
    return v;
}

// The start of the removal row's text. Tests look for it in a page, or in the joined message
// parts, to tell whether that row is there.
const QString kRemoval = QStringLiteral("Para se remover da lista, por favor");

} // namespace

class TestNewsletterPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // colourText reads the stored decimal number with red in the low byte and writes it as RRGGBB
    // hex. For 0x123456, the low byte 0x56 is red, 0x34 is green and 0x12 is blue, so the text is
    // "563412". An empty value gives an empty text rather than a colour.
    void colours_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("text");
        QTest::newRow("red") << "255"
                             << "FF0000";
        QTest::newRow("blue") << QString::number(255 * 65536) << "0000FF";
        QTest::newRow("mixed") << QString::number(0x123456) << "563412";
        QTest::newRow("empty") << ""
                               << "";
    }
    void colours()
    {
        QFETCH(QString, stored);
        QFETCH(QString, text);
        QCOMPARE(colourText(stored), text);
    }

    // Parts in their order and types, with the removal row only where the format takes it.
    void partsByFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("use");
        QTest::addColumn<QStringList>("types");
        QTest::addColumn<bool>("removal");
        // PageUse goes through the data table as an int and is cast back in the test.
        const int send = int(PageUse::Send), test = int(PageUse::TestSend);
        QTest::newRow("texto") << "TEXTO" << send << QStringList { "text/plain" } << true;
        QTest::newRow("formatado") << "TEXTO FORMATADO" << send << QStringList { "text/html" } << true;
        // The same HTML format drops the removal row on a real send but keeps it on a test send.
        // So the use, and not only the format, decides whether the row is there.
        QTest::newRow("html send") << "HTML" << send << QStringList { "text/html" } << false;
        QTest::newRow("html test") << "HTML" << test << QStringList { "text/html" } << true;
        // IMAGEM is the only format here that makes two parts: plain text first, then HTML.
        QTest::newRow("imagem") << "IMAGEM" << send << QStringList { "text/plain", "text/html" } << true;
        // Format names are matched exactly. The lower-case name matches no format, so the message
        // gets no parts and no removal row.
        QTest::newRow("lower case") << "imagem" << send << QStringList {} << false;
    }
    void partsByFormat()
    {
        QFETCH(QString, format);
        QFETCH(int, use);
        QFETCH(QStringList, types);
        QFETCH(bool, removal);
        net::MailMessage m;
        // The inputs hold a text with a literal tag, converted HTML, a web address, a web page
        // body and the address a reader writes to for removal. The parts show which of them each
        // format uses.
        PageInputs in { format, QStringLiteral("Olá <b>"), QStringLiteral("<html>convertido</html>"),
            QStringLiteral("https://clinica.example/"), QStringLiteral("<body>web</body>"),
            QStringLiteral("clinica@example.pt") };
        composeMessage(m, base(), in, PageUse(use));
        QStringList got;
        QString all;
        // Types are gathered in part order. All bodies are joined, so the removal text is found
        // whichever part carries it.
        for (const auto& p : m.parts) {
            got << p.contentType;
            all += p.body;
        }
        QCOMPARE(got, types);
        QCOMPARE(all.contains(kRemoval), removal);
        // The plain-text part of an image message is there but empty.
        if (format == QLatin1String("IMAGEM"))
            QCOMPARE(m.parts[0].body, QString());
        if (format == QLatin1String("TEXTO")) // tags arrive as plain text after the text
            QVERIFY(all.startsWith(QStringLiteral("Olá <b>\n<tr>\n<td class=\"style1\"><br><span")));
    }

    void imagePageLines()
    {
        NewsletterValues v = base();
        QStringList page = imagePage(v, QStringLiteral("clinica@example.pt"), PageUse::Send);
        // corFundo 255 becomes bgcolor #FF0000, the same conversion colourText makes.
        QCOMPARE(page[5], QStringLiteral("<body border=\"0\" bgcolor=\"#FF0000\">"));
        QCOMPARE(page[6], QStringLiteral("<table align=\"left\" border=\"0\">"));
        // Addresses are escaped inside their attributes.
        QCOMPARE(page[8], QStringLiteral("<td> <a href=\"https://clinica.example/promo?a=1&amp;b=&quot;2&quot;\">"));
        QCOMPARE(page[9], QStringLiteral("<img src=\"https://clinica.example/verao.jpg\" border=\"0\"> </a> </td>"));
        // The removal row takes its colour from corLetra (16711680, so #0000FF) and its size from
        // tamanhoLetra. It links by mailto to the address passed in.
        QCOMPARE(page[12],
            QStringLiteral("<td class=\"style1\"><br><span style=\"color:#0000FF;font-size: 10px;"
                           "font-family:verdana;\">Para se remover da lista, por favor </span> <a "
                           "href=\"mailto:clinica@example.pt\" style=\"color:#0000FF;font-size: "
                           "10px;font-family:verdana;\"> clique aqui </a></td>"));
        // With removal on, the page has 17 lines. The page below, with removal "0", has 14, so the
        // removal row and its surroundings take three lines.
        QCOMPARE(page.size(), 17);

        v.corFundo.clear();
        v.alinharImagem = QStringLiteral("Centro");
        v.removerDaLista = QStringLiteral("0");
        v.linkImagem.clear();
        page = imagePage(v, QString(), PageUse::TestSend);
        // An empty colour yields a bare "#", not a default colour.
        QCOMPARE(page[5], QStringLiteral("<body border=\"0\" bgcolor=\"#\">"));
        QCOMPARE(page[6], QStringLiteral("<table align=\"center\" border=\"0\">"));
        QCOMPARE(page[8], QStringLiteral("<td> <a href=\"\">"));
        // With no link, the image line starts with a space.
        QVERIFY(page[9].startsWith(QStringLiteral(" <img src=")));
        QCOMPARE(page.size(), 14);

        // The preview has no body tag and never the removal row.
        page = imagePage(base(), QString(), PageUse::Preview);
        QVERIFY(!page.join(QString()).contains(QStringLiteral("<body")));
        QVERIFY(!page.join(QString()).contains(kRemoval));
    }

    void layeredPages()
    {
        NewsletterValues v = base();
        v.valorLeft = QStringLiteral("100");
        v.caixaTexto = QStringLiteral("1");
        v.tituloTexto = QStringLiteral("Título");
        v.texto = QStringLiteral("linha 1\r\nlinha 2");
        const QStringList older = layeredPage(v, QStringLiteral("c@x.pt"), false);
        QCOMPARE(older.size(), 59);
        QCOMPARE(older[15].trimmed(), QStringLiteral("left: 90px;"));
        QCOMPARE(older[34].trimmed(), QStringLiteral("left: 100px;"));
        QCOMPARE(older[17].trimmed(), QStringLiteral("top: 0px;"));
        // The CR LF in texto becomes <br> inside the text.
        QVERIFY(older[50].contains(QStringLiteral("linha 1<br>linha 2")));
        QCOMPARE(older[45], QStringLiteral("<body bgcolor=\"#FF0000\">"));
        const QStringList legacy = layeredPage(v, QStringLiteral("c@x.pt"), true);
        // The legacy page is one line shorter and has no khtml lines. Its body tag carries
        // border="0" and sits one line earlier (44 against 45).
        QCOMPARE(legacy.size(), 58);
        QVERIFY(!legacy.join(QString()).contains(QStringLiteral("khtml")));
        QCOMPARE(legacy[44], QStringLiteral("<body border=\"0\" bgcolor=\"#FF0000\">"));
        // In the legacy page the removal row starts with three line breaks before its text.
        QVERIFY(legacy[53].startsWith(QStringLiteral("<td class=\"style1\"> <br><br><br><span style=\"color:#0000FF")));
    }
};

QTEST_GUILESS_MAIN(TestNewsletterPage)
#include "tst_newsletter_page.moc"
