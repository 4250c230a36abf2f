// The RTF reader and writer: a table of what clinic texts hold, the writer's output read back
// unchanged, and a bounded mutation run of the reader (no crash, no hang).

#include "richtext/Rtf.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextDocument>
#include <QtTest>

using namespace richtext;

namespace
{

// Paragraphs as "A:" (alignment, left omitted) plus runs "[attrs]text", joined by " ¶ ".
QString describe(const RichText& rich)
{
    // A field is printed only when set: non-empty font, size above 0, valid colour. Left alignment
    // prints no prefix. For example, a bold 8-point Tahoma run in a right-aligned paragraph gives
    // "R:[f=Tahoma,s=8,b]".
    QStringList paragraphs;
    for (const Paragraph& p : rich.paragraphs) {
        QString d;
        if (p.alignment == Qt::AlignHCenter)
            d += QStringLiteral("C:");
        else if (p.alignment == Qt::AlignRight)
            d += QStringLiteral("R:");
        else if (p.alignment == Qt::AlignJustify)
            d += QStringLiteral("J:");
        for (const Run& r : p.runs) {
            QStringList a;
            if (!r.style.font.isEmpty())
                a << QStringLiteral("f=") + r.style.font;
            if (r.style.size > 0)
                a << QStringLiteral("s=") + QString::number(r.style.size);
            if (r.style.colour.isValid())
                a << r.style.colour.name();
            if (r.style.bold)
                a << QStringLiteral("b");
            if (r.style.italic)
                a << QStringLiteral("i");
            if (r.style.underline)
                a << QStringLiteral("u");
            if (!r.style.link.isEmpty())
                a << QStringLiteral("l=") + r.style.link;
            QString t = r.text;
            // Line separators, which the reader produces for \line, and tabs are made visible so
            // the expected strings can show them.
            t.replace(QChar::LineSeparator, QStringLiteral("<br>"));
            t.replace(QLatin1Char('\t'), QStringLiteral("<tab>"));
            d += (a.isEmpty() ? QString() : QLatin1Char('[') + a.join(QLatin1Char(',')) + QLatin1Char(']')) + t;
        }
        paragraphs << d;
    }
    return paragraphs.join(QStringLiteral(" ¶ "));
}

// The colour table starts with an empty entry, so \cf1 is red and \cf2 is blue, as the expected
// "#ff0000" and "#0000ff" show. \deff0 makes Tahoma the font for text without an \f word.
const char* header = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}{\\f1\\froman Times "
                     "New Roman;}}{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}";

QString rtf(const char* body)
{
    // The header is Latin-1 and the body is UTF-8. The appended brace closes the group the header
    // opened.
    return QString::fromLatin1(header) + QString::fromUtf8(body) + QLatin1Char('}');
}

// A document with everything the writer has to carry.
RichText sample()
{
    // Covers centred and justified paragraphs, colours, bold and italic, braces and backslashes
    // that must be escaped, the euro sign, dashes, guillemets, tabs, a line separator, a link,
    // Cyrillic text, an emoji outside the BMP, a 10.5-point size, an empty paragraph, edge spaces
    // and a non-ASCII font name.
    RichText r;
    Paragraph p1;
    p1.alignment = Qt::AlignHCenter;
    p1.runs = { Run { QStringLiteral("Relatório "), { QStringLiteral("Arial"), 14, {}, true } },
        Run { QStringLiteral("clínico"), { QStringLiteral("Arial"), 14, QColor(200, 10, 0), true, true } } };
    Paragraph p2;
    p2.runs = { Run { QStringLiteral("Dor lombar {aguda} \\ 40€ — «ok» ção\tfim"), { QStringLiteral("Tahoma"), 8 } },
        Run { QStringLiteral("linha\u2028quebrada "), { QStringLiteral("Tahoma"), 8, {}, false, false, true } },
        Run { QStringLiteral("site"),
            { QStringLiteral("Tahoma"), 8, QColor(0, 0, 255), false, false, true,
                QStringLiteral("https://x.pt/a?b=1") } },
        Run { QStringLiteral("Здравствуйте 😀"), { QStringLiteral("Times New Roman"), 10.5 } } };
    Paragraph empty;
    Paragraph p4;
    p4.alignment = Qt::AlignJustify;
    p4.runs = { Run { QStringLiteral(" espaços  "), { QStringLiteral("Çalibri Ñ"), 8 } } };
    r.paragraphs = { p1, p2, empty, p4 };
    return r;
}

} // namespace

class TestRichText : public QObject
{
    Q_OBJECT
private slots:
    // Columns: the input, the describe() result of reading it, and the result of plainText().
    void reads_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("plain");

        // Without an RTF header, each line becomes an unformatted paragraph and r.rtf is false.
        QTest::newRow("not rich text") << "Texto simples\nsegunda"
                                       << "Texto simples ¶ segunda"
                                       << "Texto simples\nsegunda";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
        // \fs16 counts half points, so the size is 8. The final \par closes "Linha dois" without
        // opening an empty paragraph, and the font and colour tables yield no text.
        QTest::newRow("tables skipped, closing paragraph mark")
            << rtf("\\viewkind4\\uc1\\pard\\f0\\fs16 Linha um\\par\\cf1 Linha dois\\par\n")
            << "[f=Tahoma,s=8]Linha um ¶ [f=Tahoma,s=8,#ff0000]Linha dois"
            << "Linha um\nLinha dois";
        // \'xx bytes are decoded in the \ansicpg1252 code page, where \'80 is the euro sign.
        QTest::newRow("Portuguese letters and euro in the code page")
            << rtf("Concei\\'e7\\'e3o, cora\\'e7\\'f5es \\'e0 \\'c9vora: \\'8020")
            << "[f=Tahoma]Conceição, corações à Évora: €20"
            << "Conceição, corações à Évora: €20";
        QTest::newRow("unicode escapes, negative and with uc")
            << rtf("\\uc1\\u8364?\\u-10179?\\u-8704? {\\uc2\\u231\\'e7\\'e7a}\\uc0\\u227 o") << "[f=Tahoma]€😀 ça\u00e3o"
            << "€😀 ça\u00e3o";
        // Groups starting with \*, plus \info, \stylesheet and \pict, are dropped with all their
        // text. Unknown words like \foobar12 are ignored.
        QTest::newRow("unknown destinations and words")
            << rtf("{\\*\\generator Riched20;}{\\info{\\title T\\'edtulo}}{\\stylesheet{\\s0 Normal;}}"
                   "{\\*\\qualquer {\\b oculto}}\\foobar12 \\viewkind4 Texto{\\pict\\pngblip 89504e47}")
            << "[f=Tahoma]Texto"
            << "Texto";
        // A group restores the outer formatting on close, so "e" alone is Times New Roman 12 red.
        // \plain drops size and attributes but keeps the default font. The second space after
        // \plain is text.
        QTest::newRow("styles on and off")
            << rtf("\\f0\\fs16 a \\b b\\b0  c \\i\\ul d\\ulnone\\i0  {\\cf1\\f1\\fs24 e} f\\b1\\i1\\ul1 g\\b0\\i0\\ul0 "
                   "h\\plain  i")
            << "[f=Tahoma,s=8]a [f=Tahoma,s=8,b]b[f=Tahoma,s=8] c [f=Tahoma,s=8,i,u]d[f=Tahoma,s=8] "
               "[f=Times New Roman,s=12,#ff0000]e[f=Tahoma,s=8] f[f=Tahoma,s=8,b,i,u]g[f=Tahoma,s=8]h[f=Tahoma] i"
            << "a b c d e fgh i";
        // \pard returns to left alignment, so the last paragraph has no prefix.
        QTest::newRow("alignment per paragraph, reset by pard")
            << rtf("\\pard\\qc centro\\par\\qr direita\\par\\pard\\qj justo\\par\\pard esquerda")
            << "C:[f=Tahoma]centro ¶ R:[f=Tahoma]direita ¶ J:[f=Tahoma]justo ¶ [f=Tahoma]esquerda"
            << "centro\ndireita\njusto\nesquerda";
        // \par\par in the middle gives an empty paragraph. At the end it leaves one trailing empty
        // paragraph, shown as " ¶ " with nothing after it.
        QTest::newRow("line, tab, empty paragraphs")
            << rtf("a\\line b\\tab c\\par\\par d\\par\\par") << "[f=Tahoma]a<br>b<tab>c ¶  ¶ [f=Tahoma]d ¶ "
            << "a\nb\tc\n\nd\n";
        // \~ becomes U+00A0 in the runs but an ordinary space in the plain column. The optional
        // hyphen \- drops out.
        QTest::newRow("escaped braces and backslash, special characters")
            << rtf("a\\{b\\}c\\\\d\\~e\\emdash\\endash\\bullet\\lquote x\\rquote\\ldblquote y\\rdblquote\\-z")
            << "[f=Tahoma]a{b}c\\d\u00a0e—–•‘x’“y”z"
            << "a{b}c\\d e—–•‘x’“y”z";
        // The URL in fldinst becomes the link of the result's runs. The instruction text itself
        // never shows.
        QTest::newRow("hyperlink field") << rtf(
            "Ver {\\field{\\*\\fldinst{HYPERLINK \"https://clinica.pt/marcar\" }}{\\fldrslt{\\ul\\cf2 o "
            "site}}} hoje") << "[f=Tahoma]Ver [f=Tahoma,#0000ff,u,l=https://clinica.pt/marcar]o site[f=Tahoma] hoje"
                                         << "Ver o site hoje";
        // A field other than HYPERLINK contributes only its result text.
        QTest::newRow("other field shows its result")
            << rtf("{\\field{\\*\\fldinst PAGE}{\\fldrslt 3}}") << "[f=Tahoma]3"
            << "3";
        // \bin4 takes the next four characters "}}{{" as data, so those braces do not count as
        // groups. The following "}" closes the blob.
        QTest::newRow("binary data and pictures never show") << rtf("a{\\*\\blob\\bin4 }}{{}b") << "[f=Tahoma]ab"
                                                             << "ab";
        // The document's \ansicpg1250 decodes \'e8 in \f0. The font's \fcharset204 decodes the
        // byte in \f1 in a different code page.
        QTest::newRow("code page of the document and of a font")
            << "{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Arial;}{\\f1\\fcharset204 Arial Cyr;}}\\f0 \\'e8 {\\f1 "
               "\\'e0}}"
            << "[f=Arial]č [f=Arial Cyr]а"
            << "č а";
        // Text after a stray closing brace is still read, and \b applies to "ghi" with no group to
        // end it. r.rtf stays true because the input starts like RTF.
        QTest::newRow("truncated, stray braces") << "{\\rtf1 abc}} def\\b ghi"
                                                 << "abc def[b]ghi"
                                                 << "abc defghi";
        QTest::newRow("control characters are no text") << "{\\rtf1 a\\u1?\\u0?b\\u-4?\\'00c}"
                                                        << "abc"
                                                        << "abc";
    }
    void reads()
    {
        QFETCH(QString, source);
        QFETCH(QString, expected);
        QFETCH(QString, plain);
        const RichText r = read(source);
        QCOMPARE(describe(r), expected);
        // The rtf flag of the read result must agree with isRtf on the same input.
        QCOMPARE(r.rtf, isRtf(source));
        QCOMPARE(plainText(source), plain);
    }

    // What the writer writes is ASCII, and reads back as it was, through a document too.
    void writtenTextReadsBackUnchanged()
    {
        const RichText original = sample();
        const QFont defaultFont(QStringLiteral("Tahoma"), 8);
        const QString written = write(original, defaultFont);
        for (QChar c : written)
            QVERIFY2(c.unicode() < 128, qPrintable(written));
        QVERIFY(isRtf(written));
        const RichText back = read(written);
        QCOMPARE(describe(back), describe(original));
        // Writing the read-back result again must give identical text, so a second save changes
        // nothing.
        QCOMPARE(write(back, defaultFont), written);

        QTextDocument doc;
        doc.setDefaultFont(defaultFont);
        // The QTextDocument path must agree with the RichText path in both plain text and written
        // RTF.
        readInto(written, doc);
        QCOMPARE(doc.toPlainText(), back.plainText());
        QCOMPARE(writeRtf(doc), written);
    }

    // Runs without font or size take the document's; the result no longer depends on it.
    void unsetFontAndSizeBecomeTheDefault()
    {
        RichText r;
        r.paragraphs = { Paragraph { Qt::AlignLeft, { Run { QStringLiteral("x"), {} } } } };
        // A run with no font or size is written with Verdana 11, so reading back shows them set
        // explicitly.
        const RichText back = read(write(r, QFont(QStringLiteral("Verdana"), 11)));
        QCOMPARE(describe(back), QStringLiteral("[f=Verdana,s=11]x"));
    }

    // Random documents of random runs: each reads back exactly.
    void randomDocumentsRoundTrip()
    {
        // A fixed seed makes a failing round reproducible.
        QRandomGenerator rng(20261212);
        const QString alphabet = QStringLiteral("ab Zé€ç{}\\;\"\t\u2028\u00a0ãΩ😀-0");
        const QStringList fonts = { QStringLiteral("Tahoma"), QStringLiteral("Times New Roman"), QStringLiteral("Ñu") };
        const QFont defaultFont(QStringLiteral("Tahoma"), 8);
        for (int round = 0; round < 300; ++round) {
            RichText r;
            const int paragraphs = 1 + rng.bounded(4);
            for (int p = 0; p < paragraphs; ++p) {
                Paragraph par;
                const Qt::Alignment aligns[] = { Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify };
                par.alignment = aligns[rng.bounded(4)];
                const int runs = rng.bounded(5);
                for (int k = 0; k < runs; ++k) {
                    Run run;
                    const int len = 1 + rng.bounded(8);
                    for (int c = 0; c < len; ++c) {
                        const int at = rng.bounded(int(alphabet.size()));
                        run.text += alphabet[at];
                        // 😀 takes two UTF-16 units. A high surrogate brings its low partner along.
                        // A lone low surrogate is removed again, which can leave the run empty,
                        // hence "x".
                        if (alphabet[at].isHighSurrogate())
                            run.text += alphabet[at + 1];
                        else if (alphabet[at].isLowSurrogate())
                            run.text.chop(1);
                    }
                    if (run.text.isEmpty())
                        run.text = QStringLiteral("x");
                    run.style.font = fonts[rng.bounded(int(fonts.size()))];
                    // Sizes from 6.0 to 15.5 in half-point steps, the precision of \fs.
                    run.style.size = 6 + rng.bounded(20) / 2.0;
                    if (rng.bounded(2))
                        run.style.colour = QColor::fromRgb(rng.bounded(0x1000000u));
                    run.style.bold = rng.bounded(2);
                    run.style.italic = rng.bounded(2);
                    run.style.underline = rng.bounded(2);
                    if (rng.bounded(4) == 0)
                        run.style.link = QStringLiteral("https://x.pt/") + QString::number(rng.bounded(3));
                    // Equal neighbours are merged, so no paragraph holds two adjacent runs with
                    // the same style. A count of 0 runs leaves an empty paragraph.
                    if (!par.runs.isEmpty() && par.runs.last().style == run.style)
                        par.runs.last().text += run.text;
                    else
                        par.runs.append(run);
                }
                r.paragraphs.append(par);
            }
            const QString written = write(r, defaultFont);
            const RichText back = read(written);
            QCOMPARE(describe(back), describe(r));
        }
    }

    // Mutated samples: the reader always ends, and what it gives a document takes.
    void mutatedInputNeverCrashes()
    {
        // The seeds are the writer's own output, a field with surrogates and \bin, and a font
        // whose \fcharset128 selects a multi-byte code page.
        QStringList seeds = { write(sample(), QFont(QStringLiteral("Tahoma"), 8)),
            rtf("{\\field{\\*\\fldinst{HYPERLINK \"u\"}}{\\fldrslt{\\ul x}}}\\u-10179?\\'e9\\bin3 abc\\qc\\par"),
            QStringLiteral("{\\rtf1{\\fonttbl{\\f0\\fcharset128 M;}}\\f0\\'82\\'a0\\uc3\\u1234 abc{\\*\\x}}") };
        const QString tokens[] = { "{", "}", "\\", "\\'", "\\u", "\\uc", "\\bin", "\\*", "\\par", "\\field",
            "\\fldrslt", "\\fonttbl", "\\colortbl", "\\f", "\\fs", "\\cf", "-", "9", "99999999999", ";", "\\'ff",
            "\\u-1", "{\\*\\fldinst HYPERLINK ", "\"", "\\line", "\\plain", "\\uc0", "\\fcharset238" };
        QRandomGenerator rng(7);
        // The duration comes from the environment. Unset, 0 or negative means 3 seconds.
        const int seconds = qEnvironmentVariableIntValue("TAVOMERA_FUZZ_SECONDS");
        QElapsedTimer total;
        total.start();
        qint64 slowest = 0;
        int runs = 0;
        while (total.elapsed() < 1000LL * (seconds > 0 ? seconds : 3)) {
            QString s = seeds[rng.bounded(int(seeds.size()))];
            const int edits = 1 + rng.bounded(12);
            for (int e = 0; e < edits; ++e) {
                const int at = s.isEmpty() ? 0 : rng.bounded(int(s.size()) + 1);
                // Cases: 0 inserts a token; 1 deletes up to 8 characters; 2 inserts any UTF-16
                // unit, including a lone surrogate; 3 inserts up to 599 braces of one kind to nest
                // deeply or close too much; the default splices in a piece of a seed.
                switch (rng.bounded(5)) {
                case 0:
                    s.insert(at, tokens[rng.bounded(int(std::size(tokens)))]);
                    break;
                case 1:
                    s.remove(at, 1 + rng.bounded(8));
                    break;
                case 2:
                    s.insert(at, QChar(char16_t(rng.bounded(0x10000))));
                    break;
                case 3:
                    s.insert(at, QString(rng.bounded(600), QLatin1Char(rng.bounded(2) ? '{' : '}')));
                    break;
                default: {
                    const QString& other = seeds[rng.bounded(int(seeds.size()))];
                    const int from = rng.bounded(int(other.size()));
                    s.insert(at, other.mid(from, rng.bounded(40)));
                }
                }
            }
            QElapsedTimer one;
            one.start();
            const RichText r = read(s);
            // Even empty or garbled input must give at least one paragraph.
            QVERIFY(!r.paragraphs.isEmpty());
            QTextDocument doc;
            // Both paths are normalised through write and read, so they are compared in the same
            // form.
            toDocument(r, doc);
            const QString again = write(fromDocument(doc), QFont(QStringLiteral("Tahoma"), 8));
            const QString viaDoc = describe(read(again));
            const QString direct = describe(read(write(r, QFont(QStringLiteral("Tahoma"), 8))));
            // Before the comparison fails, shows the text around the first differing character.
            if (viaDoc != direct) {
                qsizetype d = 0;
                while (d < viaDoc.size() && d < direct.size() && viaDoc[d] == direct[d])
                    ++d;
                qInfo() << "differs at" << d << viaDoc.mid(d - 20, 60) << direct.mid(d - 20, 60);
            }
            QCOMPARE(viaDoc, direct);
            slowest = std::max(slowest, one.elapsed());
            // About one mutated input in 50 under 20000 characters becomes a seed, so later rounds
            // build on earlier mutations.
            if (rng.bounded(50) == 0 && s.size() < 20000)
                seeds << s;
            ++runs;
        }
        qInfo("%d mutated inputs, slowest %lld ms", runs, slowest);
        QVERIFY2(slowest < 5000, "the reader hangs on some input"); // a hang, not a speed target
    }
};

// Runs each private slot in order. The data slots feed reads one row at a time.
QTEST_MAIN(TestRichText)
#include "tst_richtext.moc"
