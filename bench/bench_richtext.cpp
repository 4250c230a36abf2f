// Rich text: reading and writing a long styled consultation text against the same text read and
// written plain, and a history grid of 500 rich-text rows against 500 plain rows, in one run.
// An optional argument runs the reader over mutated input for that many seconds (no crash, no
// hang), a longer run than the test's.
#include "BenchSupport.h"
#include "BenchUi.h"
#include "richtext/Rtf.h"
#include "ui/DBGrid.h"
#include "ui/RichEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QRandomGenerator>
#include <QTextDocument>
#include <cstdio>

namespace
{

// About `chars` characters of Portuguese text in paragraphs, every fourth word styled.
richtext::RichText styledText(int chars)
{
    const QStringList words
        = { "Paciente", "refere", "dor", "lombar", "há", "três", "semanas,", "agravada", "ao", "levantar;", "sem",
              "irradiação.", "Tensão", "12/8,", "pulso", "regular.", "Reavaliação", "em", "15", "dias", "(40€)." };
    richtext::RichText r;
    int n = 0, w = 0;
    while (n < chars) {
        richtext::Paragraph p;
        for (int k = 0; k < 14 && n < chars; ++k, ++w) {
            richtext::Run run;
            run.text = words[w % words.size()] + QLatin1Char(' ');
            run.style.font = QStringLiteral("Tahoma");
            run.style.size = 8;
            if (w % 4 == 0) {
                run.style.bold = true;
                run.style.colour = QColor(200, 0, 0);
            } else if (w % 4 == 2) {
                run.style.italic = true;
            }
            n += int(run.text.size());
            p.runs.append(run);
        }
        r.paragraphs.append(p);
    }
    return r;
}

void fuzz(int seconds)
{
    const QString seed = richtext::write(styledText(600), QFont(QStringLiteral("Tahoma"), 8));
    const QString tokens[] = { "{", "}", "\\", "\\'", "\\u-", "\\uc9", "\\bin9", "\\*", "\\par", "\\field", "\\fldrslt",
        "\\fonttbl", "\\colortbl", "\\fs", "\\cf9", ";", "\\'e9" };
    QRandomGenerator rng(QRandomGenerator::global()->generate());
    QElapsedTimer t;
    t.start();
    qint64 runs = 0, slowest = 0;
    while (t.elapsed() < seconds * 1000LL) {
        QString s = seed;
        for (int e = 1 + rng.bounded(16); e > 0; --e) {
            const int at = rng.bounded(int(s.size()) + 1);
            switch (rng.bounded(4)) {
            case 0:
                s.insert(at, tokens[rng.bounded(int(std::size(tokens)))]);
                break;
            case 1:
                s.remove(at, 1 + rng.bounded(20));
                break;
            case 2:
                s.insert(at, QChar(char16_t(rng.bounded(0x10000))));
                break;
            default:
                s.insert(at, QString(rng.bounded(2000), QLatin1Char('{')));
            }
        }
        QElapsedTimer one;
        one.start();
        QTextDocument doc;
        richtext::readInto(s, doc);
        richtext::writeRtf(doc);
        slowest = std::max(slowest, one.elapsed());
        ++runs;
    }
    std::printf("fuzz: %lld inputs in %d s, slowest %lld ms\n", runs, seconds, slowest);
}

double gridMs(ui::DBGrid& grid, db::DataSource& ds, bool rich)
{
    return bench::timeMs(
        [&] {
            grid.setDataSource(nullptr);
            grid.setDataSource(&ds);
            grid.verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
            grid.viewport()->repaint();
            QApplication::processEvents();
        },
        rich ? 3 : 3);
}

} // namespace

int main(int argc, char** argv)
{
    bench::headless();
    QApplication app(argc, argv);
    if (argc > 1) {
        fuzz(QString::fromLocal8Bit(argv[1]).toInt());
        return 0;
    }

    // 7,500 characters of styled text: read, write, and the plain conversion, against plain text.
    const richtext::RichText text = styledText(7500);
    const QFont font(QStringLiteral("Tahoma"), 8);
    const QString rtf = richtext::write(text, font);
    const QString plain = text.plainText();
    std::printf("styled text: %lld characters, %lld of RTF\n", qint64(plain.size()), qint64(rtf.size()));
    QTextDocument doc;
    doc.setDefaultFont(font);
    const double readRich = bench::timeMs([&] { richtext::readInto(rtf, doc); }, 20);
    const double writeRich = bench::timeMs([&] { richtext::writeRtf(doc); }, 20);
    QTextDocument plainDoc;
    const double readPlain = bench::timeMs([&] { plainDoc.setPlainText(plain); }, 20);
    const double writePlain = bench::timeMs([&] { (void)plainDoc.toPlainText(); }, 20);
    const double toPlain = bench::timeMs([&] { (void)richtext::plainText(rtf); }, 20);
    bench::report(QStringLiteral("read 7,500 styled characters into a document"), readRich, readPlain);
    bench::report(QStringLiteral("write the document as RTF"), writeRich, writePlain);
    bench::report(QStringLiteral("RTF to plain text (logs, grids)"), toPlain, readPlain);

    // A history grid of 500 rows: rich cells, rows as tall as their text, against plain cells.
    auto conn = bench::scratchDatabase(QStringLiteral("richtext"));
    conn->execute(QStringLiteral("insert into paciente (num_paciente, nome) values (1, 'Ana')"));
    const QString row = richtext::write(styledText(300), font);
    for (int i = 0; i < 500; ++i)
        conn->execute(QStringLiteral("insert into historico_paciente (id, num_paciente, data, descricao_consulta) "
                                     "values (0, 1, current_date, ?)"),
            { row });
    db::Query q(conn.get());
    q.sql() << QStringLiteral("select id, data, descricao_consulta from historico_paciente order by id");
    q.open();
    db::DataSource ds(&q);

    ui::DBGrid plainGrid;
    plainGrid.resize(800, 600);
    plainGrid.addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80);
    const int pc = plainGrid.addColumn(QStringLiteral("DESCRICAO_CONSULTA"), QStringLiteral("Histórico"), 600);
    plainGrid.setColumnDisplay(pc, [](const QVariant& v, int) { return richtext::plainText(v.toString()); });
    plainGrid.setWordWrap(true);
    plainGrid.verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    plainGrid.show();
    const double plainMs = gridMs(plainGrid, ds, false);

    ui::DBGrid richGrid;
    richGrid.resize(800, 600);
    richGrid.addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80);
    const int rc = richGrid.addColumn(QStringLiteral("DESCRICAO_CONSULTA"), QStringLiteral("Histórico"), 600);
    richGrid.setColumnDisplay(rc, [](const QVariant& v, int) { return richtext::plainText(v.toString()); });
    ui::showRichText(&richGrid, rc);
    richGrid.show();
    const double richMs = gridMs(richGrid, ds, true);
    bench::report(QStringLiteral("history grid, 500 rich-text rows (plain rows as baseline)"), richMs, plainMs);
    return 0;
}
