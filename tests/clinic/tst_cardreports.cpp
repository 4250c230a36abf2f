// The patient card's reports and the consultations-by-pathology listing, printed from the clinic's
// own templates in demo/reports against a real database, read back from the preview's pages (and
// from the PDFs it exports, through poppler's tools), with the access-log rows that follow and the
// cursors that must not move.

#include "CardFixture.h"
#include "PdfText.h"
#include "ProgramMain.h"
#include "ReportPrinting.h"
#include "StyledPrint.h"
#include "Uconsulta.h"
#include "Ulistagem_lesao.h"
#include "reports/Preview.h"
#include "ui/DataWidgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QToolButton>
#include <cmath>

using namespace cardtest;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

const QString reportsDir = QDir::cleanPath(QStringLiteral(TAVOMERA_SCHEMA_DIR "/../demo/reports")) + QLatin1Char('/');
const QString dadosPessoais = QStringLiteral("Impressão do Relatório de Dados Pessoais");
const QString historial = QStringLiteral("Impressão do Relatório de Historial Clinico");

QString mark(int line)
{
    return QStringLiteral("L%1").arg(line, 3, 10, QLatin1Char('0'));
}

// The preview: its pages' texts are kept, then it is closed as the user closes it.
void onPreview(ModalQueue& modals, QStringList* pages, std::function<void(reports::PreviewDialog&)> act = {})
{
    modals.push([pages, act](QDialog& d) {
        auto* preview = qobject_cast<reports::PreviewDialog*>(&d);
        if (!preview) {
            QTest::qFail("the modal window is not the report preview", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        pages->clear();
        for (int i = 0; i < preview->prepared().pageCount(); ++i)
            pages->append(preview->prepared().pageText(i));
        if (act)
            act(*preview);
        return int(QDialog::Accepted);
    });
}

void click(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// Where each live cursor of the main window stands.
QString cursors()
{
    return QStringLiteral("crm %1 %2 | registo %3 | utilizador %4")
        .arg(Fcrm->Qcrm->recNo())
        .arg(Fcrm->Qcrm->state())
        .arg(Fpai->Qregisto->recNo())
        .arg(Fpai->Qutilizador->recNo());
}

// A consultation description of one-line paragraphs, each led by its own mark "Lnnn"; paragraph
// `large` (none when 0) at 28 points.
QString markedDescription(int lines, int large)
{
    richtext::RichText rich;
    for (int i = 1; i <= lines; ++i) {
        richtext::CharStyle style;
        if (i == large)
            style.size = 28;
        rich.paragraphs.append({ Qt::AlignLeft, { { mark(i) + QStringLiteral(" dor lombar ao levantar"), style } } });
    }
    return richtext::write(rich, QFont(QStringLiteral("Tahoma"), 8));
}

// The words of every page of a PDF.
QList<QList<testing::PdfWord>> pdfPages(const QString& pdf)
{
    QList<QList<testing::PdfWord>> pages;
    for (int n = 1;; ++n) {
        const QList<testing::PdfWord> words = testing::pdfWords(pdf, n);
        if (words.isEmpty())
            return pages;
        pages.append(words);
    }
}

// The box of the caption "Exames clínicos" on a page; empty when the page does not show it.
QRectF examsCaption(const QList<testing::PdfWord>& words)
{
    const QRectF clinicos = testing::pdfWordBox(words, QStringLiteral("clínicos"));
    if (clinicos.isEmpty())
        return {};
    for (const testing::PdfWord& w : words)
        if (w.text == QLatin1String("Exames") && std::abs(w.box.top() - clinicos.top()) < 1)
            return w.box.united(clinicos);
    return clinicos;
}

} // namespace

class TestCardReports : public QObject
{
    Q_OBJECT
    Clinic k;

    void setReportsFolder(const QString& folder)
    {
        k.db().execute(QStringLiteral("update config set caminho_reports = ?"), { folder });
        Fpai->Qregisto->refresh();
    }

    // Opens the card on a patient, runs `act` on it, and closes it.
    void withCard(int patient, ModalQueue& modals, std::function<void(TFpaciente&)> act)
    {
        Clinic::select(patient);
        onCard(modals, [act](TFpaciente& c) {
            act(c);
            if (Fcrm->Qcrm->isEditing())
                Fcrm->Qcrm->cancel();
            c.close();
        });
    }

    void openCard()
    {
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
    }

    // Opens the card with the actions queued; the report's preview is exported to `pdf` (".pdf"
    // is added) as the user does with its PDF button.
    void openCardExporting(ModalQueue& modals, const QString& pdf)
    {
        QStringList pages;
        onPreview(modals, &pages, [&](reports::PreviewDialog& preview) { styled::exportPreview(preview, pdf); });
        openCard();
        QVERIFY(modals.empty());
    }

    // Rita's consultation printed from her card, in the clinical history or through the
    // consultation dialog's print, and exported to `pdf` (".pdf" is added).
    void printConsultation(bool history, const QString& pdf)
    {
        DialogScript boxes;
        ModalQueue modals;
        withCard(rita, modals, [&](TFpaciente& c) {
            if (history)
                click(c.cxButton7);
            else
                QVERIFY(ui::guarded([&] { c.cxGrid1DBTableView1DblClick(); }));
        });
        if (!history)
            modals.push([](QDialog& d) {
                if (auto* record = qobject_cast<clinic::TFconsulta*>(&d))
                    click(record->cxButton7);
                return 1;
            });
        openCardExporting(modals, pdf);
    }

private Q_SLOTS:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        k.setUp();
        // A newer config row: the live one (highest ID) comes first in frxDBConfig.
        k.db().execute(QStringLiteral("update config set texto_rgpd = 'antigo'"));
        k.db().execute(QStringLiteral("insert into config (id, caminho_anexos, anexos_remotos, remetente_sms, "
                                      "texto_rgpd, pass_sms) select 0, caminho_anexos, anexos_remotos, "
                                      "remetente_sms, ?, 'segredo' from config where id = 1"),
            { QStringLiteral("Os dados são tratados pela clínica.") });
        setReportsFolder(reportsDir);
    }

    void cleanup() { k.tearDown(); }

    // Personal data: the patient's fields and "sexo" as a value; the access-log row once the
    // preview is closed; no cursor of the main window moves.
    void personalData_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("line");
        QTest::newRow("male") << int(joao) << "Sexo\nMasculino";
        QTest::newRow("female") << int(maria) << "Sexo\nFeminino";
        QTest::newRow("no sex") << int(rita) << "Data Nasc.\nSexo\nMorada";
    }

    void personalData()
    {
        QFETCH(int, patient);
        QFETCH(QString, line);
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        ModalQueue modals;
        QStringList pages;
        QString before, during;
        withCard(patient, modals, [&](TFpaciente& c) {
            before = cursors();
            click(c.cxButton16);
            during = cursors();
        });
        onPreview(modals, &pages);
        openCard();
        QVERIFY(modals.empty());
        QCOMPARE(pages.size(), 1);
        const QString text = pages.first();
        QVERIFY2(text.startsWith(QStringLiteral("DADOS PESSOAIS\nNº Paciente\n%1\n").arg(patient)), qPrintable(text));
        QVERIFY2(text.contains(line), qPrintable(text));
        QVERIFY2(
            text.contains(QStringLiteral("Proteção de dados\nOs dados são tratados pela clínica.")), qPrintable(text));
        QCOMPARE(during, before);
        QCOMPARE(
            k.logRows(logBefore).last(), QStringLiteral("%1|%2|Ana Sá|Ficha Paciente").arg(patient).arg(dadosPessoais));
    }

    // The clinical history saves the pending edit first, then lists the consultations newest
    // first; a patient without any has an empty list under his own name.
    void clinicalHistory()
    {
        k.db().execute(
            QStringLiteral(
                "insert into historico_paciente (id, num_paciente, data, hora, descricao_consulta, tratamento, medico) "
                "values (0, 2, date '2024-06-10', time '09:00:00', ?, 'Exercícios', 1)"),
            { QStringLiteral(R"({\rtf1\ansi Recupera\'e7\'e3o {\b boa}\par})") });
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        ModalQueue modals;
        QStringList pages;
        QString savedFirst;
        withCard(maria, modals, [&](TFpaciente& c) {
            click(c.cxButton3);
            retype(c.cxlocalidade, QStringLiteral("Setúbal"));
            click(c.cxButton7);
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
        });
        modals.push([&](QDialog& d) {
            savedFirst = k.scalar(QStringLiteral("select localidade from paciente where num_paciente = 2")).toString();
            auto* preview = qobject_cast<reports::PreviewDialog*>(&d);
            pages << (preview ? preview->prepared().pageText(0) : QString());
            return 1;
        });
        openCard();
        QVERIFY(modals.empty());
        QCOMPARE(savedFirst, QStringLiteral("Setúbal"));
        const QString text = pages.value(0);
        QVERIFY2(text.contains(QStringLiteral("Paciente: 2 - Maria Sousa")), qPrintable(text));
        const int newer = int(text.indexOf(QStringLiteral("de 10/06/2024\n09:00\nTerapeuta: Ana Sá")));
        const int older = int(text.indexOf(QStringLiteral("de 01/03/2024\n10:30\nTerapeuta: Rui Lopes")));
        QVERIFY2(newer > 0 && older > newer, qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Descrição da consulta\nRecuperação boa")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Descrição da consulta\nDor lombar")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Total de consultas: 2")), qPrintable(text));
        QCOMPARE(k.logRows(logBefore).last(), QStringLiteral("2|%1|Ana Sá|Ficha Paciente").arg(historial));

        pages.clear();
        withCard(rita, modals, [&](TFpaciente& c) { click(c.cxButton7); });
        onPreview(modals, &pages);
        openCard();
        QVERIFY(modals.empty());
        QVERIFY2(pages.value(0).contains(QStringLiteral("Paciente: 3 - Rita Antunes")), qPrintable(pages.value(0)));
        QVERIFY2(pages.value(0).contains(QStringLiteral("Total de consultas: 0")), qPrintable(pages.value(0)));
    }

    // When saving the edit takes the patient out of the list (a search by town), the report would
    // print someone else: it warns and neither prints nor logs.
    void clinicalHistoryOfAPatientNoLongerListed_data()
    {
        QTest::addColumn<QString>("towns");
        QTest::newRow("list empty") << "'Lisboa'";
        QTest::newRow("another patient") << "'Lisboa','Porto'";
    }

    void clinicalHistoryOfAPatientNoLongerListed()
    {
        QFETCH(QString, towns);
        Fcrm->Qcrm->close();
        Fcrm->Qcrm->sql().clear();
        Fcrm->Qcrm->sql() << QStringLiteral("select * from paciente where localidade in (%1)").arg(towns)
                          << QStringLiteral("order by num_paciente");
        Fcrm->Qcrm->open();
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        boxes.expect(BoxKind::Warning,
            QStringLiteral("A lista de pacientes já não está no paciente desta ficha; o relatório não foi impresso."));
        ModalQueue modals;
        withCard(maria, modals, [&](TFpaciente& c) {
            click(c.cxButton3);
            retype(c.cxlocalidade, QStringLiteral("Coimbra"));
            click(c.cxButton7);
        });
        openCard();
        QVERIFY(modals.empty());
        QVERIFY(boxes.allAnswered());
        QCOMPARE(k.scalar(QStringLiteral("select localidade from paciente where num_paciente = 2")).toString(),
            QStringLiteral("Coimbra"));
        for (const QString& row : k.logRows(logBefore))
            QVERIFY2(!row.contains(historial), qPrintable(row));
    }

    // The card opened on an empty patient list: the clinical-history button says there is no
    // patient, and neither prints nor logs.
    void clinicalHistoryWithNoPatient()
    {
        Fcrm->Qcrm->close();
        Fcrm->Qcrm->sql().clear();
        Fcrm->Qcrm->sql() << QStringLiteral("select * from paciente where 1=0");
        Fcrm->Qcrm->open();
        QVERIFY(Fcrm->Qcrm->isEmpty());
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("Atenção não existe nenhum paciente seleccionado!!"));
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            click(c.cxButton7);
            c.close();
        });
        openCard();
        QVERIFY(modals.empty());
        QVERIFY(boxes.allAnswered());
        for (const QString& row : k.logRows(logBefore))
            QVERIFY2(!row.contains(historial), qPrintable(row));
    }

    // The process sheet: age, sex and the notes exactly as typed (an apostrophe, brackets and an
    // expression among them, never evaluated); no access-log row.
    void processSheet()
    {
        const QString notes = QStringLiteral(R"(O'Neil: ' + [frxDBConfig."PASS_SMS"] + ' [idade])");
        k.db().execute(
            QStringLiteral("update paciente set notas = ?, num_processo = 77 where num_paciente = 1"), { notes });
        Fcrm->Qcrm->refresh();
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        ModalQueue modals;
        QStringList joaoPages, ritaPages;
        withCard(joao, modals, [&](TFpaciente& c) { QVERIFY(ui::guarded([&] { c.cxButton12Click(); })); });
        onPreview(modals, &joaoPages);
        openCard();
        withCard(rita, modals, [&](TFpaciente& c) { QVERIFY(ui::guarded([&] { c.cxButton12Click(); })); });
        onPreview(modals, &ritaPages);
        openCard();
        QVERIFY(modals.empty());

        const qint64 years = qint64(std::trunc(double(QDate(1980, 5, 10).daysTo(QDate::currentDate())) / 365.25));
        const QString joaoText = joaoPages.value(0);
        QVERIFY2(joaoText.startsWith(QStringLiteral("FICHA DE UTENTE\nNº Processo\n77\n")), qPrintable(joaoText));
        QVERIFY2(joaoText.contains(QStringLiteral("Idade\n%1\nSexo\nMasculino").arg(years)), qPrintable(joaoText));
        QVERIFY2(
            joaoText.contains(QStringLiteral("Notas\n") + notes + QStringLiteral("\nDeclaro")), qPrintable(joaoText));
        QVERIFY(!joaoText.contains(QStringLiteral("segredo")));
        // No birth date, no notes: both print empty.
        const QString ritaText = ritaPages.value(0);
        QVERIFY2(ritaText.contains(QStringLiteral("Data Nasc.\nIdade\nSexo\nProfissão")), qPrintable(ritaText));
        QVERIFY2(ritaText.contains(QStringLiteral("Notas\nDeclaro")), qPrintable(ritaText));
        QCOMPARE(k.logRows(logBefore).filter(QStringLiteral("Impressão")), QStringList());
    }

    // A template that is not there: a warning naming the path, no preview, no access-log row.
    // Without the separator at its end the folder's last name and the file name run together.
    void missingTemplate_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("no separator") << reportsDir.chopped(1);
        QTest::newRow("no such folder") << testing::TestDb::tempDir() + QStringLiteral("/nada/");
    }

    void missingTemplate()
    {
        QFETCH(QString, folder);
        setReportsFolder(folder);
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        boxes.expect(BoxKind::Warning,
            QStringLiteral("O ficheiro do relatório não foi encontrado: ") + folder
                + QStringLiteral("listagem_dados_pessoais.fr3"));
        ModalQueue modals;
        withCard(joao, modals, [&](TFpaciente& c) { click(c.cxButton16); });
        openCard();
        QVERIFY(modals.empty());
        QVERIFY(boxes.allAnswered());
        QCOMPARE(k.logRows(logBefore).filter(QStringLiteral("Impressão")), QStringList());
    }

    // A template that cannot be laid out ends in an error box naming the file and what does not
    // fit: no preview, no access-log row, and the card goes on to print the clinic's template.
    void unprintableTemplate_data()
    {
        QTest::addColumn<QString>("band");
        QTest::addColumn<QString>("reason");
        const QString memo
            = QStringLiteral(R"(<TfrxMemoView Name="Memo1" Left="0" Top="0" Width="600" Height="18" Text="%1"/>)");
        QTest::newRow("page header taller than the page")
            << QStringLiteral(R"(<TfrxPageHeader Name="PageHeader1" Top="0" Height="1100">%1</TfrxPageHeader>)")
                   .arg(memo.arg(QStringLiteral("Cabeçalho")))
            << R"(, objecto "PageHeader1": a banda não cabe numa página, e cada página nova começa com ela.)";
        QTest::newRow("expression nested past any need")
            << QStringLiteral(R"(<TfrxReportTitle Name="ReportTitle1" Top="0" Height="20">%1</TfrxReportTitle>)")
                   .arg(memo.arg('[' + QString(50000, '(') + '1' + QString(50000, ')') + ']'))
            << QStringLiteral(
                   R"(, objecto "Memo1": a expressão não se avalia: "%1…" tem mais de 256 níveis encadeados)")
                   .arg(QString(30, '('));
        QTest::newRow("row count past what can be printed")
            << QStringLiteral(
                   R"(<TfrxMasterData Name="MasterData1" Top="0" Height="18" RowCount="2000000000">%1</TfrxMasterData>)")
                   .arg(memo.arg(QStringLiteral("linha")))
            << R"(: o valor "2000000000" de RowCount em "MasterData1" passa o máximo de 100000 linhas.)";
    }

    void unprintableTemplate()
    {
        QFETCH(QString, band);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("listagem_dados_pessoais.fr3"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(
            R"(<?xml version="1.0" encoding="utf-8"?><TfrxReport><TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297">%1</TfrxReportPage></TfrxReport>)")
                       .arg(band)
                       .toUtf8());
        file.close();
        setReportsFolder(dir.path() + QLatin1Char('/'));
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        boxes.expect(BoxKind::Error, QStringLiteral("Relatório \"%1\"").arg(path) + reason);
        ModalQueue modals;
        QStringList pages;
        withCard(joao, modals, [&](TFpaciente& c) {
            click(c.cxButton16);
            QVERIFY(boxes.allAnswered());
            QCOMPARE(k.logRows(logBefore).filter(QStringLiteral("Impressão")), QStringList());
            setReportsFolder(reportsDir);
            click(c.cxButton16);
        });
        onPreview(modals, &pages);
        openCard();
        QVERIFY(modals.empty());
        QCOMPARE(pages.size(), 1);
        QVERIFY2(pages.first().startsWith(QStringLiteral("DADOS PESSOAIS\n")), qPrintable(pages.first()));
        QCOMPARE(k.logRows(logBefore).filter(QStringLiteral("Impressão")).size(), 1);
    }

    // The preview's PDF export reads back with pdftotext.
    void pdfExport()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("dados.pdf"));
        DialogScript boxes;
        boxes.expect(BoxKind::SaveFile, QStringLiteral("Exportar para PDF"), true, path);
        ModalQueue modals;
        QStringList pages;
        withCard(joao, modals, [&](TFpaciente& c) { click(c.cxButton16); });
        onPreview(modals, &pages, [](reports::PreviewDialog& p) { p.btnPdf->click(); });
        openCard();
        QVERIFY(boxes.allAnswered());
        const QString text = testing::pdfText(path);
        for (const char* expected : { "DADOS PESSOAIS", "João Gonçalves", "Masculino", "10/05/1980", "Página 1 de 1" })
            QVERIFY2(text.contains(QString::fromUtf8(expected)), qPrintable(text));
    }

    // The consultation record's template with the datasets the consultation dialog offers: the
    // current patient, consultation and users, and the variables "lesao" and "grupo".
    void consultationRecordTemplate()
    {
        Clinic::select(maria);
        db::Query users(&k.db());
        users.sql() << QStringLiteral("Select * from utilizador") << QStringLiteral("order by cod_utilizador");
        users.open();
        reports::Report report;
        report.offer(QStringLiteral("frxDBCRM"), Fcrm->Qcrm, reports::RowMode::CurrentRow);
        report.offer(QStringLiteral("frxDBHistorico"), Fcrm->Qhistorico, reports::RowMode::CurrentRow);
        report.offer(QStringLiteral("frxDBUtilizador"), &users, reports::RowMode::CurrentRow);
        report.offer(QStringLiteral("frxDBvinheta"), Fpai->Qutilizador, reports::RowMode::CurrentRow);
        DialogScript boxes;
        ModalQueue modals;
        QStringList pages;
        onPreview(modals, &pages);
        QVERIFY(ui::guarded([&] {
            clinic::printTemplate(report, QStringLiteral("registo_consulta.fr3"),
                { { QStringLiteral("lesao"), QStringLiteral("Lombalgia [x]") },
                    { QStringLiteral("grupo"), QString() } });
        }));
        QVERIFY(modals.empty());
        const QString text = pages.value(0);
        for (const QString& expected : { QStringLiteral("REGISTO DE CONSULTA\nPaciente: 2 - Maria Sousa"),
                 QStringLiteral("de 01/03/2024\nHora: 10:30"), QStringLiteral("Patologia: Lombalgia [x]\nGrupo: \n"),
                 QStringLiteral("Descrição da consulta\nDor lombar"), QStringLiteral("\nAna Sá\n") })
            QVERIFY2(text.contains(expected), qPrintable(text));
    }

    // The pathology listing: grouped by pathology, a new page each, with its count; the
    // pathology and the dates narrow it; a pathology must be chosen once "all" is cleared.
    void pathologyListing_data()
    {
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("lesao");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("pages"); // per page: "pathology: dates"
        // Firebird places records without a pathology (NULL code) first.
        QTest::newRow("all") << true << 0 << QDate() << QDate()
                             << QStringList { ": 04/02/2024 | 1", "Entorse: 01/02/2024 05/02/2024 | 2",
                                    "Tendinite: 03/02/2024 | 1" };
        QTest::newRow("from a date") << true << 0 << QDate(2024, 2, 4) << QDate()
                                     << QStringList { ": 04/02/2024 | 1", "Entorse: 05/02/2024 | 1" };
        QTest::newRow("up to a date") << true << 0 << QDate() << QDate(2024, 2, 3)
                                      << QStringList { "Entorse: 01/02/2024 | 1", "Tendinite: 03/02/2024 | 1" };
        QTest::newRow("one pathology") << false << 10 << QDate() << QDate()
                                       << QStringList { "Entorse: 01/02/2024 05/02/2024 | 2" };
    }

    void pathologyListing()
    {
        QFETCH(bool, all);
        QFETCH(int, lesao);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, pages);
        auto& c = k.db();
        c.execute(QStringLiteral("insert into lesao (id, descricao) values (10, 'Entorse')"));
        c.execute(QStringLiteral("insert into lesao (id, descricao) values (20, 'Tendinite')"));
        const auto record = [&](const QString& date, const QVariant& code, const QString& note) {
            c.execute(QStringLiteral("insert into historico_paciente (id, num_paciente, data, cod_lesao, descricao, "
                                     "diagnostico, medico) values (0, 1, ?, ?, ?, 'Diag', 2)"),
                { QDate::fromString(date, QStringLiteral("dd/MM/yyyy")), code, note });
        };
        record(QStringLiteral("05/02/2024"), 10, QStringLiteral("segunda"));
        record(QStringLiteral("03/02/2024"), 20, QStringLiteral("tendão"));
        record(QStringLiteral("01/02/2024"), 10, QStringLiteral("primeira"));
        record(QStringLiteral("04/02/2024"), QVariant(), QStringLiteral("sem patologia"));

        DialogScript boxes;
        ModalQueue modals;
        QStringList printed;
        withCard(joao, modals, [](TFpaciente& c) { click(c.cxButton13); });
        const auto fill = [&](clinic::TFlistagem_lesao* l) {
            QVERIFY2(l, "not the pathology listing");
            l->show();
            QVERIFY(l->cxCheck_lesao->isChecked());
            QVERIFY(!l->cxLookup_lesao->isEnabled());
            if (!all) {
                l->cxCheck_lesao->setChecked(false);
                QVERIFY(l->cxLookup_lesao->isEnabled());
                boxes.expect(BoxKind::Warning, QStringLiteral("A Lesão é um campo obrigatório!!"));
                click(l->cxButton7);
                QVERIFY(boxes.allAnswered());
                l->cxLookup_lesao->setKeyValue(lesao);
            }
            l->cxDateEdit1->setDate(from);
            l->cxDateEdit2->setDate(to);
            click(l->cxButton7);
        };
        modals.push([&](QDialog& d) {
            fill(qobject_cast<clinic::TFlistagem_lesao*>(&d));
            return 1;
        });
        onPreview(modals, &printed);
        openCard();
        QVERIFY(modals.empty());

        // Each page: its group's name, the dates of its records in order, and the footer's count.
        QStringList got;
        for (const QString& page : printed) {
            QVERIFY2(page.startsWith(QStringLiteral("Listagem de Patologias\n")), qPrintable(page));
            static const QRegularExpression name(QStringLiteral("Patologia : (.*)\n"));
            static const QRegularExpression date(QStringLiteral("Data: (\\S+)"));
            static const QRegularExpression total(QStringLiteral("Total de tratamentos da Patologia : (.*) (\\d+)\n"));
            QString line = name.match(page).captured(1) + QStringLiteral(":");
            for (auto it = date.globalMatch(page); it.hasNext();)
                line += QLatin1Char(' ') + it.next().captured(1);
            const auto t = total.match(page);
            QCOMPARE(t.captured(1), name.match(page).captured(1));
            got << line + QStringLiteral(" | ") + t.captured(2);
        }
        QCOMPARE(got, pages);
    }

    // A description styled in the editor prints as the editor shows it in the clinical history
    // and in the pathology listing, under the template's logo.
    void styledDescriptionPrintsAsWritten_data()
    {
        QTest::addColumn<bool>("listing");
        QTest::newRow("clinical history") << false;
        QTest::newRow("pathology listing") << true;
    }

    void styledDescriptionPrintsAsWritten()
    {
        QFETCH(bool, listing);
        k.db().execute(QStringLiteral("insert into historico_paciente (id, num_paciente, data, descricao_consulta, "
                                      "medico) values (0, 3, date '2024-06-10', ?, 1)"),
            { styled::description() });
        DialogScript boxes;
        ModalQueue modals;
        withCard(rita, modals, [&](TFpaciente& c) { click(listing ? c.cxButton13 : c.cxButton7); });
        if (listing)
            modals.push([](QDialog& d) {
                if (auto* l = qobject_cast<clinic::TFlistagem_lesao*>(&d))
                    click(l->cxButton7);
                return 1;
            });
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("impresso"));
        openCardExporting(modals, pdf);
        styled::checkPage(pdf + QStringLiteral(".pdf"));
    }

    // A description longer than a page goes on over the next one, every line once and in order;
    // the caption below it follows its last line as on a one-page print, also when a line of
    // 28 points comes near the page's end.
    void longDescriptionOverPages_data()
    {
        QTest::addColumn<bool>("history");
        QTest::addColumn<int>("large");
        QTest::newRow("record") << false << 0;
        QTest::newRow("record, 28 pt paragraph") << false << 60;
        QTest::newRow("clinical history") << true << 0;
        QTest::newRow("clinical history, 28 pt paragraph") << true << 60;
    }

    void longDescriptionOverPages()
    {
        QFETCH(bool, history);
        QFETCH(int, large);
        k.db().execute(QStringLiteral("insert into historico_paciente (id, num_paciente, data, hora, "
                                      "descricao_consulta, exames_clinicos, medico) values (0, 3, "
                                      "date '2024-06-10', time '09:00:00', ?, 'Raio X', 1)"),
            { markedDescription(5, 0) });
        const auto gapBelow = [](const QList<testing::PdfWord>& words, int last) {
            return examsCaption(words).top() - testing::pdfWordBox(words, mark(last)).bottom();
        };
        QTemporaryDir dir;
        printConsultation(history, dir.filePath(QStringLiteral("curta")));
        const auto onePage = pdfPages(dir.filePath(QStringLiteral("curta.pdf")));
        QCOMPARE(onePage.size(), 1);
        const double gap = gapBelow(onePage[0], 5);
        QVERIFY2(gap > 3, qPrintable(QString::number(gap)));

        const int lines = 120;
        k.db().execute(QStringLiteral("update historico_paciente set descricao_consulta = ? where num_paciente = 3"),
            { markedDescription(lines, large) });
        Fcrm->Qhistorico->refresh();
        printConsultation(history, dir.filePath(QStringLiteral("longa")));
        const auto pages = pdfPages(dir.filePath(QStringLiteral("longa.pdf")));
        QStringList marks, expected;
        for (int i = 1; i <= lines; ++i)
            expected << mark(i);
        int captionPage = -1;
        for (int p = 0; p < pages.size(); ++p) {
            for (const testing::PdfWord& w : pages[p])
                if (w.text.size() == 4 && w.text.startsWith(QLatin1Char('L')) && w.text.mid(1).toInt() > 0)
                    marks << w.text;
            if (!examsCaption(pages[p]).isEmpty())
                captionPage = p;
        }
        QCOMPARE(marks, expected);
        QVERIFY(captionPage > 0);
        const QRectF caption = examsCaption(pages[captionPage]);
        for (const testing::PdfWord& w : pages[captionPage])
            QVERIFY2(!w.box.intersects(caption) || caption.contains(w.box), qPrintable(w.text));
        const double after = gapBelow(pages[captionPage], lines);
        QVERIFY2(std::abs(after - gap) < 0.5, qPrintable(QStringLiteral("%1 against %2").arg(after).arg(gap)));
    }

    // A professional's name too long for its place in the clinical history ends in "…" where the
    // line is cut, in the PDF as printed.
    void longProfessionalNameMarkedWhereCut()
    {
        const QString name = QStringLiteral("Dra. Maria Margarida de Albuquerque Vasconcelos e Menezes Sottomayor");
        k.db().execute(QStringLiteral("update utilizador set nome = ? where nome = 'Rui Lopes'"), { name });
        k.db().execute(QStringLiteral("insert into historico_paciente (id, num_paciente, data, hora, medico) values "
                                      "(0, 3, date '2024-06-10', time '09:00:00', "
                                      "(select cod_utilizador from utilizador where nome = ?))"),
            { name });
        QTemporaryDir dir;
        printConsultation(true, dir.filePath(QStringLiteral("ficha")));
        const QString text = testing::pdfText(dir.filePath(QStringLiteral("ficha.pdf")));
        const qsizetype at = text.indexOf(QStringLiteral("Terapeuta: "));
        QVERIFY2(at > 0, qPrintable(text));
        const QString shown = text.mid(at + 11, text.indexOf(QLatin1Char('\n'), at) - at - 11).trimmed();
        QVERIFY2(shown.endsWith(QChar(0x2026)) && name.startsWith(shown.chopped(1).trimmed()), qPrintable(shown));
        QVERIFY2(!text.contains(QStringLiteral("Sottomayor")), qPrintable(text));
    }

    // A new patient not saved yet has no number: the listing prints over no records.
    void pathologyListingOfANewPatient()
    {
        DialogScript boxes;
        boxes.setLenient(true);
        ModalQueue modals;
        QStringList printed;
        onCard(modals, [](TFpaciente& c) {
            click(c.cxButton2);
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Insert);
            click(c.cxButton13);
            Fcrm->Qcrm->cancel();
            c.close();
        });
        modals.push([](QDialog& d) {
            auto* l = qobject_cast<clinic::TFlistagem_lesao*>(&d);
            if (l)
                click(l->cxButton7);
            return 1;
        });
        onPreview(modals, &printed);
        openCard();
        QVERIFY(modals.empty());
        QCOMPARE(printed.size(), 1);
        QVERIFY2(printed.first().startsWith(QStringLiteral("Listagem de Patologias\n")), qPrintable(printed.first()));
        QVERIFY(!printed.first().contains(QStringLiteral("Patologia :")));
        QCOMPARE(boxes.shown().size(), 0);
    }
};

TAVOMERA_TEST_MAIN(TestCardReports)
#include "tst_cardreports.moc"
