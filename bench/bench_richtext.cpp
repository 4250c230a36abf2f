// Rich text: reading and writing a long styled consultation text against the same text read and
// written plain, and a history grid of rich-text rows, each row its own text, as a history window
// opened anew shows them, against the same rows plain, in one run, at 7,500 and 75,000 characters,
// at 50 and 500 rows; the verdicts: each rich-text figure in proportion from the smaller to the
// larger (bench::growthVerdict).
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
#include <QLocale>
#include <QRandomGenerator>
#include <QTextDocument>
#include <cstdio>
#include <functional>
#include <utility>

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

// The grid shown afresh: its rows read, sized to their text and drawn. `first` runs at the start of
// each run.
double gridMs(ui::DBGrid& grid, db::DataSource& ds, const std::function<void()>& first = {})
{
    return bench::timeMs([&] {
        if (first)
            first();
        grid.setDataSource(nullptr);
        grid.setDataSource(&ds);
        grid.verticalHeader()->resizeSections(QHeaderView::ResizeToContents);
        grid.viewport()->repaint();
        QApplication::processEvents();
    });
}

// A rich-text figure beside the same work on plain text: what the styling costs, not a bare loop
// of the same work (the verdicts rest on the growth instead).
void besidePlain(const QString& what, double ms, double plainMs)
{
    std::printf("%-46s %9.2f ms   plain %9.2f ms   ratio %.2f\n", qPrintable(what), ms, plainMs,
        plainMs > 0 ? ms / plainMs : 0.0);
}

struct TextRun {
    double read = 0, write = 0, toPlain = 0;
};

// A styled text of `chars` characters read, written and made plain, each beside the plain text.
TextRun textRun(int chars)
{
    const richtext::RichText text = styledText(chars);
    const QFont font(QStringLiteral("Tahoma"), 8);
    const QString rtf = richtext::write(text, font);
    const QString plain = text.plainText();
    std::printf("styled text: %lld characters, %lld of RTF\n", qint64(plain.size()), qint64(rtf.size()));
    QTextDocument doc;
    doc.setDefaultFont(font);
    TextRun r;
    r.read = bench::timeMs([&] { richtext::readInto(rtf, doc); }, 20);
    r.write = bench::timeMs([&] { richtext::writeRtf(doc); }, 20);
    QTextDocument plainDoc;
    const double readPlain = bench::timeMs([&] { plainDoc.setPlainText(plain); }, 20);
    const double writePlain = bench::timeMs([&] { (void)plainDoc.toPlainText(); }, 20);
    r.toPlain = bench::timeMs([&] { (void)richtext::plainText(rtf); }, 20);
    const QLocale en(QLocale::English);
    besidePlain(QStringLiteral("read %1 styled characters into a document").arg(en.toString(chars)), r.read, readPlain);
    besidePlain(QStringLiteral("write the document as RTF"), r.write, writePlain);
    besidePlain(QStringLiteral("RTF to plain text (logs, grids)"), r.toPlain, readPlain);
    return r;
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

    const int chars[2] = { 7500, 75000 };
    const TextRun texts[2] = { textRun(chars[0]), textRun(chars[1]) };
    const QString characters = QStringLiteral("characters");
    bench::growthVerdict(
        QStringLiteral("read styled text"), characters, chars[0], texts[0].read, chars[1], texts[1].read);
    bench::growthVerdict(
        QStringLiteral("write styled text"), characters, chars[0], texts[0].write, chars[1], texts[1].write);
    bench::growthVerdict(
        QStringLiteral("RTF to plain text"), characters, chars[0], texts[0].toPlain, chars[1], texts[1].toPlain);

    // A history grid: rich cells, rows as tall as their text, against plain cells.
    const QFont font(QStringLiteral("Tahoma"), 8);
    auto conn = bench::scratchDatabase(QStringLiteral("richtext"));
    conn->execute(QStringLiteral("insert into paciente (num_paciente, nome) values (1, 'Ana')"));
    // Each row its own text, as a patient's history has: the grid's documents are kept per text.
    const auto row = [&font](int n) {
        richtext::RichText text = styledText(300);
        text.paragraphs.first().runs.first().text.prepend(QStringLiteral("Consulta %1: ").arg(n));
        return richtext::write(text, font);
    };
    db::Query q(conn.get());
    q.sql() << QStringLiteral("select id, data, descricao_consulta from historico_paciente order by id");
    db::DataSource ds(&q);

    ui::DBGrid plainGrid;
    plainGrid.resize(800, 600);
    plainGrid.addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80);
    const int pc = plainGrid.addColumn(QStringLiteral("DESCRICAO_CONSULTA"), QStringLiteral("Histórico"), 600);
    plainGrid.setColumnDisplay(pc, [](const QVariant& v, int) { return richtext::plainText(v.toString()); });
    plainGrid.setWordWrap(true);
    plainGrid.verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    plainGrid.show();

    ui::DBGrid richGrid;
    richGrid.resize(800, 600);
    richGrid.addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80);
    const int rc = richGrid.addColumn(QStringLiteral("DESCRICAO_CONSULTA"), QStringLiteral("Histórico"), 600);
    richGrid.setColumnDisplay(rc, [](const QVariant& v, int) { return richtext::plainText(v.toString()); });
    // A new delegate for each run, as a history window opened anew has: no row's document kept.
    ui::RichTextDelegate* delegate = ui::showRichText(&richGrid, rc);
    const auto freshDelegate = [&] { delete std::exchange(delegate, ui::showRichText(&richGrid, rc)); };
    richGrid.show();

    const int rows[2] = { 50, 500 };
    double richMs[2];
    int seeded = 0;
    for (int i = 0; i < 2; ++i) {
        for (; seeded < rows[i]; ++seeded)
            conn->execute(QStringLiteral("insert into historico_paciente (id, num_paciente, data, descricao_consulta) "
                                         "values (0, 1, current_date, ?)"),
                { row(seeded) });
        q.close();
        q.open();
        const double plainMs = gridMs(plainGrid, ds);
        richMs[i] = gridMs(richGrid, ds, freshDelegate);
        besidePlain(QStringLiteral("history grid, %1 rich-text rows").arg(rows[i]), richMs[i], plainMs);
    }
    bench::growthVerdict(QStringLiteral("history grid of rich-text rows"), QStringLiteral("rows"), rows[0], richMs[0],
        rows[1], richMs[1]);
    return 0;
}
