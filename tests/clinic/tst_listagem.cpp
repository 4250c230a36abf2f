// The agenda's bookings listing, read back from its prepared pages and from a PDF, and the
// booking-value chart with its totals and its print-out.
#include "CrmFixture.h"
#include "ProgramMain.h"
#include "ReadBack.h"
#include "Uagenda.h"
#include "Ugrafico_vendas.h"
#include "Ulistagem.h"
#include "charts/BarChart.h"
#include "reports/Preview.h"
#include "ui/DataWidgets.h"

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QToolButton>

using namespace crmtest;
using clinic::TFagenda;
using clinic::TFgrafico_vendas;
using clinic::TFlistagem;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

// An unparsable string gives an invalid QDateTime, which the database would then receive as the
// booking's time.
QDateTime at(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

// The text is long enough to wrap in the description column. It becomes Rui's booking text, and
// its exact value is how his description cell is found on his page.
const QString longText = QStringLiteral(
    "Reavaliação do joelho esquerdo com exercícios de fortalecimento, alongamentos e indicações para casa; "
    "rever dentro de quinze dias e trazer os exames pedidos na última consulta.");

// The value axis's tick labels as drawn along the bottom of a chart of horizontal bars.
QStringList valueAxisLabels(charts::BarChart* c)
{
    // Grabbing the view lays out and paints the chart, so the plot area and the text items have
    // real scene positions before they are read.
    c->view()->grab(); // laid out and drawn
    // Tick labels sit below the plot area's bottom edge. The one-unit margin lets a label whose
    // top touches that edge still count.
    const QRectF plot = c->chart()->plotArea();
    QList<QGraphicsTextItem*> ticks;
    // Only visible text items below the plot count. The text "Volume de Vendas" is dropped because
    // it lies below the plot too but is not a tick.
    for (QGraphicsItem* i : c->chart()->scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(i); t && t->isVisible()
            && t->sceneBoundingRect().top() >= plot.bottom() - 1
            && t->toPlainText() != QStringLiteral("Volume de Vendas"))
            ticks << t;
    // The scene's item order is not left to right, so the labels are sorted by x to read in axis
    // order.
    std::sort(ticks.begin(), ticks.end(), [](QGraphicsTextItem* a, QGraphicsTextItem* b) {
        return a->sceneBoundingRect().x() < b->sceneBoundingRect().x();
    });
    QStringList out;
    for (QGraphicsTextItem* t : ticks)
        out << t->toPlainText();
    return out;
}

} // namespace

// Each slot builds its data with start(), and cleanup() tears the clinic down after every slot,
// data rows included.
class TestListagem : public QObject
{
    Q_OBJECT
    Clinic clinic_;

    // Fixture: specialty 7, an inactive second user with Ana's name, and five bookings. For March,
    // Ana has 150.5 + 1200 + 5 = 1355.5 by start date, Rui has 80, and Marta's only booking starts
    // on 28 February.
    void start()
    {
        clinic_.setUp();
        db::Connection& c = clinic_.db();
        c.execute(QStringLiteral("insert into especialidade (id, descricao) values (7, 'Fisioterapia')"));
        // A second user who shares Ana's name: nothing may count twice.
        c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, agenda, activo) "
                                 "values (4, 'Ana Sá', 'x', 0, 0)"));
        // This is the only booking with text, a patient and a specialty all set, so its row shows
        // every column filled.
        booking(at("2030-03-05T10:00:00"), at("2030-03-05T11:00:00"), "Ana Sá", "Primeira consulta", joao, 7, 150.5);
        // A null text and zero patient and specialty become NULL columns. This booking lets the
        // listing's blanks and its start order be checked, since it starts before the one inserted
        // just above.
        booking(at("2030-03-02T09:00:00"), at("2030-03-02T09:30:00"), "Ana Sá", nullptr, 0, 0, 1200);
        booking(at("2030-03-10T15:00:00"), at("2030-03-10T16:00:00"), "Rui D'Almeida", nullptr, maria, 0, 80);
        // It starts on 28 February and ends on 1 March, so it falls outside the March listing but
        // inside a one-day chart for 28 February.
        booking(at("2030-02-28T23:00:00"), at("2030-03-01T00:30:00"), "Marta", "antes", 0, 0, 10);
        // It starts on 31 March but ends on 1 April. The listing drops it for ending after the
        // range, while the chart's month total of 1.355,50 still counts its 5.
        booking(at("2030-03-31T23:00:00"), at("2030-04-01T00:30:00"), "Ana Sá", "depois", 0, 0, 5);
        // The apostrophe in Rui's name is doubled inside the SQL literal. The long text is bound
        // as a parameter instead.
        c.execute(QStringLiteral("update agenda set texto=? where resource_id='Rui D''Almeida'"), { longText });
    }

    // Null text and zero patient or specialty are stored as NULL. The title is always 'T', and the
    // listing must not print it.
    void booking(const QDateTime& from, const QDateTime& to, const char* who, const char* text, int patient,
        int specialty, double value)
    {
        clinic_.db().execute(
            QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, resource_id, texto, titulo, "
                           "num_paciente, cod_especialidade, valor_marcacao) values (0, ?, ?, ?, ?, 'T', ?, ?, ?)"),
            { from, to, QString::fromUtf8(who), text ? QVariant(QString::fromUtf8(text)) : QVariant(),
                patient ? QVariant(patient) : QVariant(), specialty ? QVariant(specialty) : QVariant(), value });
    }

    // Runs the listing from the agenda's link; `act` sets the dialog up before the list button,
    // `inPreview` acts in the preview.
    reports::PreparedReport listing(const std::function<void(TFlistagem&)>& act, bool expectPreview = true,
        const std::function<void(reports::PreviewDialog&)>& inPreview = {})
    {
        // The preview's prepared pages are copied out here so they outlive the dialog.
        reports::PreparedReport prepared;
        // Queued handlers answer modal dialogs in push order: first the listing dialog, then, if
        // expected, the preview.
        ModalQueue modal;
        modal.push([&](QDialog& d) {
            auto& w = static_cast<TFlistagem&>(d);
            w.show(); // the dialog's showing opens its user list and sets today's dates
            // Every listing runs over March 2030, which leaves out Marta's and Ana's "depois"
            // bookings at the range's edges.
            w.cxDateEdit1->setDate(QDate(2030, 3, 1));
            w.cxDateEdit2->setDate(QDate(2030, 3, 31));
            act(w);
            // The list button builds the report, and the preview it opens is taken by the second
            // queued handler.
            QTest::mouseClick(w.cxButton7, Qt::LeftButton);
            return int(QDialog::Accepted);
        });
        // When the dialog refuses to list, no preview comes, so nothing is queued for one and the
        // queue can still end empty.
        if (expectPreview)
            modal.push([&](QDialog& d) {
                auto* preview = qobject_cast<reports::PreviewDialog*>(&d);
                // A dialog that is not the preview leaves the result as an empty report, and the
                // test's comparisons then fail.
                if (preview)
                    prepared = preview->prepared();
                if (preview && inPreview)
                    inPreview(*preview);
                return int(QDialog::Accepted);
            });
        // The agenda's link opens the listing dialog modally, and each queued handler runs as its
        // dialog appears.
        TFagenda::openListagem();
        // QVERIFY returns from the enclosing function with no value, so it is wrapped in a void
        // lambda inside this function that returns a report.
        [&] { QVERIFY(modal.empty()); }();
        return prepared;
    }

private Q_SLOTS:
    void cleanup() { clinic_.tearDown(); }

    // Ana and Rui each get a page. Marta's booking is out of range, so she gets none, and the
    // inactive duplicate Ana adds no second page.
    void everyProfessionalOnHisOwnPage()
    {
        start();
        // By default the "all users" box is checked, which is what produces one page per
        // professional.
        const reports::PreparedReport r = listing([](TFlistagem& w) { QVERIFY(w.cxCheck_users->isChecked()); });
        QCOMPARE(r.pageCount(), 2);
        // The header's date is the day the listing is run, not either end of the range.
        const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
        const QString ana = r.pageText(0), rui = r.pageText(1);
        for (const QString& page : { ana, rui }) {
            QVERIFY(page.contains(QStringLiteral("Listagem de Marcações")));
            QVERIFY2(page.contains(QStringLiteral("Data | ") + today), qPrintable(page));
            for (const char* caption : { "Início", "Fim", "Descrição", "Nome", "Especialidade" })
                QVERIFY2(page.contains(QString::fromUtf8(caption)), caption);
        }
        QVERIFY(ana.contains(QStringLiteral("Utilizador : Ana Sá")));
        QVERIFY(!ana.contains(QStringLiteral("Rui D'Almeida")));
        QVERIFY(rui.contains(QStringLiteral("Utilizador : Rui D'Almeida")));
        // Bookings by start; the title is not printed; blanks where there is no text, patient or specialty.
        const int first = int(ana.indexOf(QStringLiteral("02-03-2030 09:00")));
        const int second = int(ana.indexOf(QStringLiteral("05-03-2030 10:00")));
        QVERIFY2(first >= 0 && second > first, qPrintable(ana));
        QVERIFY(ana.contains(QStringLiteral("05-03-2030 11:00")));
        QVERIFY(ana.contains(QStringLiteral("Primeira consulta")));
        QVERIFY(ana.contains(QStringLiteral("João Gonçalves")));
        QVERIFY(ana.contains(QStringLiteral("Fisioterapia")));
        // Starting before "Da data" or ending after "à data": not listed.
        QVERIFY(!ana.contains(QStringLiteral("depois")));
        QVERIFY(!(ana + rui).contains(QStringLiteral("antes")));
        QVERIFY(!(ana + rui).contains(QStringLiteral("Marta")));

        // The long description wraps and its row's cells grow together, rules included.
        const reports::PreparedPage& page = r.pages[1];
        QRectF described;
        for (const reports::PreparedItem& it : page.items)
            if (it.text == longText)
                described = it.rect;
        // The wrapped description's cell must be taller than 10 mm in report units, which a single
        // line of text would not reach.
        QVERIFY(described.height() > 2 * 5 * reports::unitsPerMm);
        QList<QRectF> row; // the cells beside it: start, end, patient, specialty
        // Text cells whose tops match the description's within 0.01 units form its row. The
        // description itself is among them, so five means it plus four cells beside it.
        for (const reports::PreparedItem& it : page.items)
            if (it.kind == reports::PreparedItem::Text && qAbs(it.rect.top() - described.top()) < 0.01)
                row << it.rect;
        QCOMPARE(row.size(), 5);
        for (const QRectF& cell : row)
            QCOMPARE(cell.height(), described.height());

        // Written as a PDF from the preview, read back by a third-party reader.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("listagem.pdf"));
        // The report is written straight to a PDF, then its text is extracted with an outside
        // reader.
        r.exportPdf(pdf);
        const QString text = testing::pdfText(pdf);
        // The extracted text separates pages with form-feed characters; empty pieces are dropped,
        // and more than two pages would still pass.
        const QStringList pages = text.split(QLatin1Char('\f'), Qt::SkipEmptyParts);
        QVERIFY2(pages.size() >= 2, qPrintable(text));
        QVERIFY(pages[0].contains(QStringLiteral("Utilizador : Ana Sá")));
        QVERIFY(pages[0].contains(QStringLiteral("João Gonçalves")));
        QVERIFY(pages[1].contains(QStringLiteral("Utilizador : Rui D'Almeida")));
        QVERIFY(pages[1].contains(QStringLiteral("fortalecimento")));
    }

    // The preview's PDF is offered under the listing's title and written under the name given.
    void savedAsPdfUnderItsTitle()
    {
        start();
        QTemporaryDir dir;
        // The file's name is the listing's title with ".pdf", matching the name the save box is
        // expected to suggest.
        const QString pdf = dir.filePath(QStringLiteral("Listagem de Marcações.pdf"));
        DialogScript boxes;
        // The save-file box titled "Exportar para PDF" is answered by accepting it with this path.
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para PDF"), true, pdf);
        // The PDF button is pressed inside the preview, while it is still open.
        listing([](TFlistagem&) {}, true, [](reports::PreviewDialog& p) { p.btnPdf->click(); });
        QVERIFY(boxes.allAnswered());
        // The box's detail carries the file name it suggested, which must be the listing's title.
        QCOMPARE(boxes.shown().constFirst().detail, QStringLiteral("Listagem de Marcações.pdf"));
        QVERIFY2(testing::pdfText(pdf).contains(QStringLiteral("Utilizador : Ana Sá")), qPrintable(pdf));
    }

    void oneProfessional()
    {
        start();
        // Unchecking "all users" enables the user lookup, and the key value picks Rui alone.
        const reports::PreparedReport r = listing([](TFlistagem& w) {
            w.cxCheck_users->setChecked(false);
            w.cxLookup_users->setKeyValue(int(rui));
        });
        QCOMPARE(r.pageCount(), 1);
        QVERIFY(r.pageText(0).contains(QStringLiteral("Utilizador : Rui D'Almeida")));
        // Ana's name must appear nowhere, not even on another page.
        QVERIFY(!r.text().contains(QStringLiteral("Ana Sá")));
    }

    // With "all users" off and no one chosen, the list button warns and no preview opens, so the
    // listing is run without expecting one.
    void oneProfessionalNotChosen()
    {
        start();
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("O Utilizador é um campo obrigatório!!"));
        listing([](TFlistagem& w) { w.cxCheck_users->setChecked(false); }, false);
        QVERIFY(boxes.allAnswered());
    }

    // ---- the booking-value chart

    void chart_data()
    {
        // Each row gives the range, the professionals expected in chart order, and their formatted
        // totals.
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("labels");
        // Totals by start date over March: Ana 150.5 + 1200 + 5 = 1355.5, shown as 1.355,50 with a
        // dot for thousands and a comma for decimals; Rui 80,00.
        QTest::newRow("month") << QDate(2030, 3, 1) << QDate(2030, 3, 31) << QStringList { "Ana Sá", "Rui D'Almeida" }
                               << QStringList { "1.355,50", "80,00" };
        // A range of one day takes in Rui's booking at 15:00 that day, so the end date counts as a
        // whole day.
        QTest::newRow("one day") << QDate(2030, 3, 10) << QDate(2030, 3, 10) << QStringList { "Rui D'Almeida" }
                                 << QStringList { "80,00" };
        // Marta's booking starts on 28 February and ends on 1 March. It is counted on the day it
        // starts.
        QTest::newRow("start counts, not end")
            << QDate(2030, 2, 28) << QDate(2030, 2, 28) << QStringList { "Marta" } << QStringList { "10,00" };
        // A start after the end gives no bars, but the value axis must still show at least two
        // ticks.
        QTest::newRow("dates the wrong way round")
            << QDate(2030, 3, 31) << QDate(2030, 3, 1) << QStringList {} << QStringList {};
    }
    void chart()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, names);
        QFETCH(QStringList, labels);
        start();
        // A fresh chart window starts with today's date in the first field.
        TFgrafico_vendas w(Fpai);
        QCOMPARE(w.cxDateEdit1->date(), QDate::currentDate());
        w.cxDateEdit1->setDate(from);
        w.cxDateEdit2->setDate(to);
        // No boxes are expected, and at the end none may have been shown.
        DialogScript boxes;
        QTest::mouseClick(w.cxButton1, Qt::LeftButton);
        charts::BarChart* c = w.cxGrid1DBChartView1;
        QCOMPARE(c->categories(), names);
        QCOMPARE(c->valueLabels(), labels);
        // The first professional at the top of the axis.
        QStringList reversed = names;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(c->axisCategories(), reversed);
        // The value axis counts in whole, evenly spaced steps: no label repeated or rounded.
        const QStringList ticks = valueAxisLabels(c);
        QVERIFY2(ticks.size() >= 2, qPrintable(ticks.join(' ')));
        for (int i = 1; i < ticks.size(); ++i) {
            bool ok = false;
            const int step = ticks[i].toInt(&ok) - ticks[i - 1].toInt();
            QVERIFY2(ok && step > 0 && step == ticks[1].toInt() - ticks[0].toInt(), qPrintable(ticks.join(' ')));
        }
        QVERIFY(boxes.shown().isEmpty());
    }

    // A first run over March draws two bars, then clearing the end date must make the next click
    // warn and leave those bars in place.
    void chartNeedsBothDates()
    {
        start();
        TFgrafico_vendas w(Fpai);
        w.cxDateEdit1->setDate(QDate(2030, 3, 1));
        w.cxDateEdit2->setDate(QDate(2030, 3, 31));
        // The click handler is called directly to draw the first chart without a mouse click.
        w.cxButton1Click();
        w.cxDateEdit2->clear();
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("Atenção terá de preencher o intervalo de datas!!"));
        QTest::mouseClick(w.cxButton1, Qt::LeftButton);
        QVERIFY(boxes.allAnswered());
        QCOMPARE(w.cxGrid1DBChartView1->categories().size(), 2); // the last chart stays
    }

    // The queue answers the chart window opened from the agenda, then the print preview, which
    // writes the PDF.
    void chartPrintOut()
    {
        start();
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("grafico.pdf"));
        ModalQueue modal;
        modal.push([&](QDialog& d) {
            auto& w = static_cast<TFgrafico_vendas&>(d);
            w.cxDateEdit1->setDate(QDate(2030, 3, 1));
            w.cxDateEdit2->setDate(QDate(2030, 3, 31));
            w.cxButton1Click();
            // Triggering the print action opens the modal print preview, which the second queued
            // handler turns into a PDF.
            w.ImprimirGrfico1->trigger();
            return int(QDialog::Accepted);
        });
        modal.push(testing::printPreviewToPdf(pdf));
        TFagenda::openGraficoVendas();
        QVERIFY(modal.empty());
        const QString text = testing::pdfText(pdf);
        for (const char* t : { "Volume de Vendas", "Ana Sá", "Rui D'Almeida", "1.355,50", "80,00" })
            QVERIFY2(text.contains(QString::fromUtf8(t)), qPrintable(text));
        const QString info = testing::pdfInfo(pdf);
        // The page must be A4 landscape in points, in either the rounded or the exact form the
        // info tool may print.
        QVERIFY2(info.contains(QStringLiteral("842 x 595")) || info.contains(QStringLiteral("841.89 x 595.276")),
            qPrintable(info));
        // The print-out must fit on exactly one page.
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages: +1\\n"))));
    }
};

TAVOMERA_TEST_MAIN(TestListagem)
#include "tst_listagem.moc"
