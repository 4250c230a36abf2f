// The RTF-to-HTML converter through its C interface: what the HTML holds for a table of RTF
// inputs, the whole page of each output format as a reader parses it back, the options block, the
// file conversion's result codes, and mutated and random input (no crash, no hang, nothing that runs).
#include "TestDb.h"
#include "richtext/Rtf.h"
#include "rtftohtml/RtfToHtml.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <cstddef>

namespace
{

// Runs ConvertString with no second argument and reads its result as UTF-8. A null result becomes
// the text "(null)", so a failing check prints something readable instead of dereferencing null.
QString convert(const QByteArray& rtf, const RtfToHtmlOptions& o)
{
    const char* html = ConvertString(rtf.constData(), nullptr, o);
    return html ? QString::fromUtf8(html) : QStringLiteral("(null)");
}

// Takes the default options and sets htmlParts to 1, which bodyOnlyAndStyleName shows leaves out
// the html and body elements, so checks see only the converted paragraphs. Formats 0, 1 and 2 are
// the XHTML, HTML 3.2 and HTML 4.01 pages of wholePages.
RtfToHtmlOptions bodyOnly(int format = 1)
{
    RtfToHtmlOptions o = rtftohtml::defaultOptions();
    o.outputFormat = format;
    o.htmlParts = 1;
    return o;
}

QByteArray rtf(const char* body)
{
    // The header's font table has f0 Arial and f1 Times New Roman. Its colour table has an empty
    // entry 0, red as entry 1 and navy as entry 2, so \cf1 must give #ff0000 and \cf2 #000080 in
    // the rows below.
    return QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                      "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}")
        + body + "}";
}

// What a reader of the page sees: its text, with the blanks kept apart as the page keeps them.
QString pageText(const QString& html)
{
    // Parsing with QTextDocument reads the page as a rich-text reader would, so entities such as
    // &nbsp; come back as characters.
    QTextDocument doc;
    doc.setHtml(html);
    // The end of the last paragraph reads as a blank: only what comes before it counts.
    QString text = doc.toPlainText().replace(QChar::Nbsp, QLatin1Char(' '));
    // Only one trailing blank is chopped, so text that really ends in spaces keeps the rest of
    // them.
    if (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

} // namespace

class TestRtfToHtml : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fragments_data()
    {
        // Each row gives RTF input, substrings the body must contain (case-sensitive) and
        // substrings it must not contain in any letter case.
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        auto row = [](const char* name, const QByteArray& in, const QStringList& present,
                       const QStringList& absent = {}) { QTest::newRow(name) << in << present << absent; };
        // \'e1, \'e7, \'e3 and \'80 are bytes of code page 1252, which the header names with
        // \ansicpg1252; the last one must come out as the euro sign.
        row("accents and the euro sign", rtf("Ol\\'e1, a\\'e7\\'e3o: 5\\'80"), { "Olá, ação: 5€" });
        row("unicode with a fallback", rtf("\\uc1\\u233 e\\u8364 ?"), { "é€</font>" }, { "ée", "?" });
        row("unicode without a fallback", rtf("\\uc0\\u233 e"), { "ée</font>" });
        // RTF writes code points above 32767 as negative numbers: -1280 + 65536 = 64256, which is
        // U+FB00.
        row("negative unicode", rtf("\\uc0\\u-1280 x"), { QStringLiteral("\uFB00x") });
        // b0, i0 and ulnone each close only their own style. The expected string fixes the
        // nesting, and one font element wraps the whole run.
        row("styles on and off", rtf("a\\b b\\b0 c\\i d\\i0\\ul e\\ulnone f"),
            { "<font face=\"Arial\">a<b>b</b>c<i>d</i><u>e</u>f</font>" });
        // \plain closes both open styles in the order they nest, with b outside i.
        row("plain ends every style", rtf("\\b\\i x\\plain y"), { "<b><i>x</i></b>y" });
        // \fs counts half points, so fs28 must become 14pt. The face, the colour and the size go
        // on one font element.
        row("font, size and colour", rtf("\\f1\\fs28\\cf1 x\\cf2 y"),
            { "<font face=\"Times New Roman\" color=\"#ff0000\" style=\"font-size:14pt\">x</font>",
                "color=\"#000080\"" });
        // \pard resets the paragraph, so c, with no alignment word after it, is left aligned.
        // Every paragraph carries both the align attribute and the text-align style, with zero
        // margin.
        row("alignment per paragraph", rtf("\\qc a\\par\\pard\\qr b\\par\\pard c"),
            { "<p align=\"center\" style=\"margin:0;text-align:center\"><font face=\"Arial\">a</font></p>",
                "<p align=\"right\" style=\"margin:0;text-align:right\"><font face=\"Arial\">b</font></p>",
                "<p align=\"left\" style=\"margin:0;text-align:left\"><font face=\"Arial\">c</font></p>" });
        row("line break", rtf("a\\line b"), { "a<br>b" });
        // The empty paragraph between a and b must survive as a paragraph holding only &nbsp;.
        row("empty paragraphs kept", rtf("a\\par\\par b"), { ">a</font></p>\n<p", ">&nbsp;</p>\n<p", ">b</font></p>" });
        // The leading blank becomes &nbsp;, and the three blanks between a and b become one space
        // and then two &nbsp;, so a browser shows each of them.
        row("repeated blanks kept", rtf(" a   b"), { ">&nbsp;a &nbsp;&nbsp;b</font>" });
        // The field's instruction gives the href, with & escaped as &amp;. Only its result text is
        // shown, inside the anchor.
        row("hyperlink field", rtf("{\\field{\\*\\fldinst HYPERLINK \"http://x.pt/?a=1&b=2\"}{\\fldrslt Clique}} aqui"),
            { "<a href=\"http://x.pt/?a=1&amp;b=2\"><font face=\"Arial\">Clique</font></a><font face=\"Arial\"> "
              "aqui" });
        // A javascript: link keeps its text but loses the anchor. Absent strings are checked in
        // any case, so neither href nor the scheme may appear anywhere.
        row("a link that would run a script",
            rtf("{\\field{\\*\\fldinst HYPERLINK \"javascript:alert(1)\"}{\\fldrslt x}}"), { ">x</font></p>" },
            { "href", "javascript" });
        // All of <, &, " and ' are escaped, the apostrophe as &#39;.
        row("markup characters in the text", rtf("a<b & \"c\" 'd'"), { "a&lt;b &amp; &quot;c&quot; &#39;d&#39;" });
        row("markup typed as text", rtf("<script>alert(1)</script>"), { "&lt;script&gt;" }, { "<script" });
        // This input has no rtf() header. The quote and the angle brackets of the font name are
        // dropped, leaving face="Ascript", so the name cannot close the attribute.
        row("a font name that would end the attribute", "{\\rtf1{\\fonttbl{\\f0 A\"><script>;}}\\f0 x}",
            { "face=\"Ascript\"" }, { "<script" });
        // \* marks a destination the reader may skip when it does not know it. Neither its text
        // nor the generator group may reach the page.
        row("unknown destinations skipped", rtf("{\\*\\unknowndest secret}visible{\\*\\generator x;}"),
            { ">visible</font>" }, { "secret", "generator" });
        // The picture data is hex in the RTF. Neither those bytes nor the word pict may appear,
        // and the text on both sides joins up.
        row("pictures dropped", rtf("A{\\pict\\pngblip\\picw10 89504e470d0a}B"), { ">AB</font>" },
            { "89504e47", "pict" });
        // Input that does not start as RTF is taken as plain text and escaped.
        row("text that is not RTF", "Caro <cliente> & amigo", { "Caro &lt;cliente&gt; &amp; amigo" });
        // Empty input still yields one left-aligned paragraph holding &nbsp;, so the body is never
        // empty.
        row("empty text", "", { "<p align=\"left\" style=\"margin:0;text-align:left\">&nbsp;</p>" });
    }
    void fragments()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // Every row is converted with bodyOnly(), which is format 1.
        const QString html = convert(input, bodyOnly());
        for (const QString& p : present)
            QVERIFY2(html.contains(p), qPrintable(QStringLiteral("missing %1 in\n%2").arg(p, html)));
        for (const QString& a : absent)
            QVERIFY2(!html.contains(a, Qt::CaseInsensitive), qPrintable(QStringLiteral("%1 in\n%2").arg(a, html)));
    }

    // Each output format gives a whole page that a reader takes back with the same words and styles.
    void wholePages_data()
    {
        // Each row lists markers of that format's doctype, charset meta tag and line-break form,
        // and of how the default font (Verdana, 10) and the Arial run are written.
        QTest::addColumn<int>("format");
        QTest::addColumn<QStringList>("present");
        QTest::newRow("XHTML") << 0
                               << QStringList { "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0",
                                      "xmlns=", "charset=utf-8\" />", "<br />",
                                      "<span style=\"font-family:'Arial'\">Olá <b>mundo</b><br />" };
        QTest::newRow("HTML 3.2") << 1
                                  << QStringList { "HTML 3.2 Final", "charset=utf-8\">",
                                         "<body style=\"font-family:'Verdana';font-size:10pt\">", "<br>" };
        // Format 2 writes fonts into a style sheet. The run's font becomes class ts1, where ts is
        // the default style name checked in optionsBlock.
        QTest::newRow("HTML 4.01 with a style sheet")
            << 2
            << QStringList { "HTML 4.01 Transitional", "<style type=\"text/css\">",
                   "body { font-family:'Verdana';font-size:10pt }", ".ts1 { font-family:'Arial' }",
                   "<span class=\"ts1\">Olá <b>mundo</b><br>" };
    }
    void wholePages()
    {
        QFETCH(int, format);
        QFETCH(QStringList, present);
        RtfToHtmlOptions o = rtftohtml::defaultOptions();
        o.outputFormat = format;
        // \line is followed by two blanks: the first ends the control word, so the line reads "
        // 2". Then \par\pard\par leaves an empty paragraph before fim.
        const QByteArray in = rtf("\\qc Ol\\'e1 {\\b mundo}\\line  2 \\'80\\par\\pard\\par fim");
        const QString html = convert(in, o);
        // A whole page must start with a doctype and end with </html>, unlike the bodyOnly
        // fragments.
        QVERIFY(html.startsWith(QLatin1String("<!DOCTYPE")));
        QVERIFY(html.trimmed().endsWith(QLatin1String("</html>")));
        for (const QString& p : present)
            QVERIFY2(html.contains(p), qPrintable(QStringLiteral("missing %1 in\n%2").arg(p, html)));

        QTextDocument doc;
        doc.setHtml(html);
        // The line break and the empty paragraph's blank come back as the reader shows them.
        QCOMPARE(pageText(html), QStringLiteral("Olá mundo\n 2 €\n \nfim"));
        QTextCursor c(doc.firstBlock());
        // The \qc of the first paragraph must reach the reader as centred.
        QCOMPARE(doc.firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // QTextCursor::charFormat gives the format of the character before the cursor. Position 6
        // follows the u of mundo, which is bold; position 3 follows á, which is not.
        c.setPosition(6);
        QCOMPARE(c.charFormat().fontWeight(), int(QFont::Bold));
        c.setPosition(3);
        QVERIFY(c.charFormat().fontWeight() != int(QFont::Bold));
    }

    void bodyOnlyAndStyleName()
    {
        RtfToHtmlOptions o = rtftohtml::defaultOptions();
        o.outputFormat = 2;
        // setField copies the text into the fixed-size styleName array, bounded by the size passed
        // in.
        rtftohtml::setField(o.styleName, int(sizeof o.styleName), QStringLiteral("nl"));
        QVERIFY(convert(rtf("{\\i x}"), o).contains(QLatin1String(".nl1 { font-family:'Arial' }")));
        // A name that is no class name falls back to the usual one.
        rtftohtml::setField(o.styleName, int(sizeof o.styleName), QStringLiteral("a b{"));
        // Because the name holds a blank and a brace, the style sheet must keep the default
        // prefix, giving class ts1.
        QVERIFY(convert(rtf("{\\i x}"), o).contains(QLatin1String(".ts1 {")));
        // With htmlParts 1, even in format 2 the run gets an inline style instead of a class, and
        // there is no html or body element.
        o.htmlParts = 1;
        const QString body = convert(rtf("{\\i x}"), o);
        QVERIFY(!body.contains(QLatin1String("<html")));
        QVERIFY(!body.contains(QLatin1String("<body")));
        QVERIFY(body.contains(QLatin1String("<span style=\"font-family:'Arial'\"><i>x</i></span>")));
    }

    // The block is laid out byte for byte as the callers pass it.
    void optionsBlock()
    {
        // These sizes and offsets pin the byte layout of the options block. A change in the
        // struct's fields or padding fails here.
        QCOMPARE(sizeof(RtfToHtmlOptions), size_t(996));
        QCOMPARE(offsetof(RtfToHtmlOptions, extension), size_t(124));
        QCOMPARE(offsetof(RtfToHtmlOptions, fontName), size_t(134));
        QCOMPARE(offsetof(RtfToHtmlOptions, fontSize), size_t(184));
        QCOMPARE(offsetof(RtfToHtmlOptions, switches), size_t(196));
        QCOMPARE(offsetof(RtfToHtmlOptions, option220), size_t(220));
        QCOMPARE(offsetof(RtfToHtmlOptions, htmlParts), size_t(224));
        QCOMPARE(offsetof(RtfToHtmlOptions, option228), size_t(228));
        QCOMPARE(offsetof(RtfToHtmlOptions, styleName), size_t(728));
        QCOMPARE(offsetof(RtfToHtmlOptions, option848), size_t(848));
        QCOMPARE(offsetof(RtfToHtmlOptions, option852), size_t(852));
        QCOMPARE(offsetof(RtfToHtmlOptions, option972), size_t(972));
        QCOMPARE(offsetof(RtfToHtmlOptions, option976), size_t(976));
        const RtfToHtmlOptions o = rtftohtml::defaultOptions();
        // Reads the block as raw bytes, so the text fields are checked at the offsets asserted
        // above, not through their names.
        const auto* b = reinterpret_cast<const char*>(&o);
        QCOMPARE(o.outputFormat, 1);
        QCOMPARE(QByteArray(b + 124), QByteArray(".htm"));
        QCOMPARE(QByteArray(b + 134), QByteArray("Verdana"));
        QCOMPARE(QByteArray(b + 184), QByteArray("10"));
        QCOMPARE(QByteArray(b + 728), QByteArray("ts"));
        // The six ints from offset 196 up to 220 all default to 1.
        for (int i = 0; i < 6; ++i)
            QCOMPARE(o.switches[i], 1);
        QCOMPARE(o.option220, 6);
        QCOMPARE(o.option976, 1);
        // The 120 bytes after outputFormat, up to the extension at 124, default to zero.
        QCOMPARE(QByteArray(b + 4, 120), QByteArray(120, '\0'));
    }

    void styleNameNeverOverflows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("stored");
        // The field runs from offset 728 to 848, 120 bytes, so at most 119 bytes of text fit
        // before the terminator.
        QTest::newRow("fits") << "ts" << QByteArray("ts");
        QTest::newRow("119 bytes") << QString(119, 'a') << QByteArray(119, 'a');
        QTest::newRow("longer") << QString(300, 'b') << QByteArray(119, 'b');
        // 118 ASCII bytes then a two-byte letter: it does not fit whole, so it is left out.
        QTest::newRow("no half letter") << QString(118, 'c') + QStringLiteral("é") << QByteArray(118, 'c');
    }
    void styleNameNeverOverflows()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, stored);
        RtfToHtmlOptions o = rtftohtml::defaultOptions();
        // A sentinel pattern in the following field; it must be unchanged after any setField.
        o.option848 = 0x5A5A5A5A; // the next field
        rtftohtml::setField(o.styleName, int(sizeof o.styleName), name);
        QCOMPARE(QByteArray(o.styleName), stored);
        // The last byte is a terminator even when the name was cut.
        QCOMPARE(o.styleName[119], '\0');
        QCOMPARE(o.option848, 0x5A5A5A5A);
    }

    void fileConversionCodes()
    {
        QTemporaryDir dir;
        const QString src = dir.filePath(QStringLiteral("carta.rtf"));
        {
            // The inner braces close the QFile, so its bytes are on disk before ConvertFile opens
            // the path.
            QFile f(src);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(rtf("Ol\\'e1 {\\b todos}"));
        }
        const QString empty = dir.filePath(QStringLiteral("vazio.rtf"));
        {
            // The file is opened for writing and closed at once, leaving zero bytes.
            QFile f(empty);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const RtfToHtmlOptions o = rtftohtml::defaultOptions();
        // ConvertFile takes UTF-8 paths and returns a result code; flushlist() is called after
        // each run.
        auto run = [&](const QString& from, const QString& to) {
            const int code = ConvertFile(from.toUtf8().constData(), to.toUtf8().constData(), o);
            flushlist();
            return code;
        };
        // The codes: 4 for a missing source, 5 for an empty source, 3 when the output's folder
        // does not exist, and 0 on success.
        QCOMPARE(run(dir.filePath(QStringLiteral("nada.rtf")), dir.path()), 4);
        QCOMPARE(run(empty, dir.path()), 5);
        QCOMPARE(run(src, dir.filePath(QStringLiteral("falta/saida.htm"))), 3);
        QCOMPARE(run(src, dir.filePath(QStringLiteral("saida.html"))), 0);
        // Given a folder, the output is named after the source with the default extension .htm, so
        // carta.rtf becomes carta.htm, which the loop below reads.
        QCOMPARE(run(src, dir.path()), 0); // into the folder, with the file's name
        for (const char* name : { "saida.html", "carta.htm" }) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY2(f.open(QIODevice::ReadOnly), name);
            // Both outputs must read back as the source's text, accent included.
            QCOMPARE(pageText(QString::fromUtf8(f.readAll())), QStringLiteral("Olá todos"));
        }
    }

    // Mutated RTF and random bytes: every call returns a page, soon, with nothing in it that runs.
    void mutatedAndRandomInput()
    {
        QList<QByteArray> seeds = { rtf("\\qc Ol\\'e1 {\\b\\i mundo}\\line\\u-1280 x\\par\\pard\\f1\\fs40\\cf2 fim"),
            rtf("{\\field{\\*\\fldinst HYPERLINK \"http://a.pt\"}{\\fldrslt {\\ul link}}}{\\pict 0a0b}\\tab x"),
            QByteArray("{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0\\'82\\'a0\\uc3\\u1234 abc{\\*\\x}}") };
        // Fragments spliced into the seeds: unbalanced braces and escapes, cut-off fields, a
        // javascript link, huge numbers, markup and lone non-ASCII bytes.
        const char* tokens[] = { "{", "}", "\\", "\\'", "\\u", "\\uc", "\\bin", "\\*", "\\par", "\\field", "\\fldrslt",
            "{\\*\\fldinst HYPERLINK \"javascript:x\"}", "{\\*\\fldinst HYPERLINK \"", "\\fonttbl", "\\colortbl", "\\f",
            "\\fs", "\\cf", "-", "9", "99999999999", ";", "\\'ff", "\\u-1", "\"", "<", "&", "<script>", "\\line",
            "\\plain", "\\uc0", "\\qc", "\\qr", " ", "\xc3", "\xe9" };
        // A fixed seed makes the sequence of inputs the same on every run, so a failing input
        // comes back.
        QRandomGenerator rng(11);
        // The loop runs this many seconds when the variable is positive, otherwise 3.
        const int seconds = qEnvironmentVariableIntValue("TAVOMERA_FUZZ_SECONDS");
        QElapsedTimer total;
        total.start();
        qint64 slowest = 0;
        int runs = 0;
        // Four option sets taken in turn by runs % 4: an XHTML body, the default HTML 3.2 page, an
        // HTML 4.01 body, and a whole HTML 4.01 page.
        const RtfToHtmlOptions formats[] = { bodyOnly(0), rtftohtml::defaultOptions(), bodyOnly(2), [] {
                                                RtfToHtmlOptions o = rtftohtml::defaultOptions();
                                                o.outputFormat = 2;
                                                return o;
                                            }() };
        // Matches an href whose value, after optional blanks, starts with javascript:, vbscript:
        // or data:, in any case.
        static const QRegularExpression badLink(
            QStringLiteral("href=\"\\s*(javascript|vbscript|data):"), QRegularExpression::CaseInsensitiveOption);
        while (total.elapsed() < 1000LL * (seconds > 0 ? seconds : 3)) {
            QByteArray s;
            // One input in eight is random bytes, 0 to 1999 of them; the rest are mutated seeds.
            if (rng.bounded(8) == 0) {
                s.resize(rng.bounded(2000));
                for (char& c : s)
                    c = char(1 + rng.bounded(255)); // random bytes (no zero: the text ends there)
            } else {
                s = seeds[rng.bounded(int(seeds.size()))];
                // Each mutated input gets 1 to 12 edits. An edit inserts a token, deletes 1 to 8
                // bytes, inserts 0 to 399 copies of one brace, or splices up to 39 bytes from
                // another seed.
                const int edits = 1 + rng.bounded(12);
                for (int e = 0; e < edits; ++e) {
                    // The position may equal the size, so an edit can also append.
                    const int at = s.isEmpty() ? 0 : rng.bounded(int(s.size()) + 1);
                    switch (rng.bounded(4)) {
                    case 0:
                        s.insert(at, tokens[rng.bounded(int(std::size(tokens)))]);
                        break;
                    case 1:
                        s.remove(at, 1 + rng.bounded(8));
                        break;
                    case 2:
                        s.insert(at, QByteArray(rng.bounded(400), rng.bounded(2) ? '{' : '}'));
                        break;
                    default: {
                        const QByteArray& other = seeds[rng.bounded(int(seeds.size()))];
                        s.insert(at, other.mid(rng.bounded(int(other.size())), rng.bounded(40)));
                    }
                    }
                }
            }
            QElapsedTimer one;
            one.start();
            const char* out = ConvertString(s.constData(), nullptr, formats[runs % 4]);
            // Each output must be non-null, hold no script element or link with a script or data
            // scheme, and contain at least one </p>.
            QVERIFY(out != nullptr);
            const QString html = QString::fromUtf8(out);
            // Keeps the slowest single conversion for the hang check after the loop.
            slowest = std::max(slowest, one.elapsed());
            QVERIFY2(!html.contains(QLatin1String("<script"), Qt::CaseInsensitive), s.constData());
            QVERIFY2(!badLink.match(html).hasMatch(), s.constData());
            QVERIFY(html.contains(QLatin1String("</p>")));
            // About one input in 50 under 20000 bytes is kept as a seed, so later edits build on
            // earlier ones.
            if (rng.bounded(50) == 0 && s.size() < 20000)
                seeds << s;
            ++runs;
        }
        flushlist();
        qInfo("%d inputs, slowest %lld ms", runs, slowest);
        QVERIFY2(slowest < 5000, "the converter hangs on some input"); // a hang, not a speed target
    }
};

QTEST_MAIN(TestRtfToHtml)
#include "tst_rtftohtml.moc"
