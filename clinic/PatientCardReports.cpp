// The patient card's reports: personal data, clinical history and the process sheet, printed
// from the card's own datasets (its patient, its consultation list) through the clinic's templates.
#include "ReportPrinting.h"
#include "Ucrm.h"
#include "Upaciente.h"
#include "fprincipal.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"

#include <QCoreApplication>
#include <cmath>

namespace clinic
{

namespace
{

db::Query& crm()
{
    return *Fcrm->Qcrm;
}

QString sexo()
{
    const db::Field& f = crm().field(QStringLiteral("SEXO"));
    if (f.isNull())
        return {};
    switch (f.asInteger()) {
    case 1:
        return QStringLiteral("Masculino");
    case 2:
        return QStringLiteral("Feminino");
    default:
        return {};
    }
}

// The notes as the card's notes editor shows them; nothing when it shows no text.
QString notas()
{
    if (!Fpaciente || Fpaciente->cxDBMemo1->text().isEmpty())
        return {};
    return crm().field(QStringLiteral("NOTAS")).asString();
}

// Whole years as the card's age label counts them; empty without a birth date.
QVariant idade()
{
    const QDate birth = crm().field(QStringLiteral("DATA_NASCIMENTO")).asDate();
    if (!birth.isValid())
        return QString();
    const qint64 days = std::llabs(birth.daysTo(QDate::currentDate()));
    return qint64(std::trunc(double(days) / 365.25));
}

// The card's report query: the patient's consultation records, newest first, with the
// professional's name. It belongs to the card that prints.
db::Query* Qlistagem()
{
    auto* q = Fpaciente->findChild<db::Query*>(QStringLiteral("Qlistagem"));
    if (!q) {
        q = new db::Query(Fpai->IBODatabase1, Fpaciente);
        q->setObjectName(QStringLiteral("Qlistagem"));
        q->setReadOnly(true);
        q->sql() << QStringLiteral("select a.*,b.nome as campo_medico from historico_paciente a")
                 << QStringLiteral("left outer join utilizador b on (b.cod_utilizador=a.medico)")
                 << QStringLiteral("where num_paciente=:num_paciente")
                 << QStringLiteral("order by data desc,hora desc");
    }
    return q;
}

// frxReport1 and frxReport2 of the card: both see the card's patient and its consultation list.
void offerCardDataSets(reports::Report& report)
{
    report.offer(QStringLiteral("frxDBCRM"), Fcrm->Qcrm, reports::RowMode::CurrentRow);
    report.offer(QStringLiteral("frxDBHistorico"), Qlistagem(), reports::RowMode::AllRows);
}

bool personalDataReport()
{
    reports::Report frxReport1;
    offerCardDataSets(frxReport1);
    return printTemplate(
        frxReport1, QStringLiteral("listagem_dados_pessoais.fr3"), { { QStringLiteral("sexo"), sexo() } });
}

bool clinicalHistoryReport()
{
    const auto shown
        = [] { return crm().isEmpty() ? QVariant() : crm().field(QStringLiteral("NUM_PACIENTE")).value(); };
    // The card's patient; a new one has its number once saved (the list then stands on it).
    const bool inserting = crm().state() == db::Query::Insert;
    if (!inserting && (!crm().active() || crm().isEmpty())) {
        ui::Dialogs::warning(QStringLiteral("Atenção não existe nenhum paciente seleccionado!!"));
        return false;
    }
    QVariant patient = shown();
    // A pending edit is saved first, with the patient rules and their messages.
    if (crm().isEditing())
        crm().post();
    if (inserting)
        patient = shown();
    // One row away and back: the patient list's after-scroll rules run again before printing.
    // Whether this is the last row is asked of the next one, not of a count of every patient.
    crm().next();
    if (crm().eof()) {
        crm().prior();
        crm().next();
    } else {
        crm().prior();
    }
    const QVariant now = shown();
    if (patient.isNull() || now.isNull() || patient.toLongLong() != now.toLongLong()) {
        ui::Dialogs::warning(
            QStringLiteral("A lista de pacientes já não está no paciente desta ficha; o relatório não foi impresso."));
        return false;
    }
    db::Query* q = Qlistagem();
    q->close();
    q->setParam(QStringLiteral("num_paciente"), now);
    q->open();
    reports::Report frxReport1;
    offerCardDataSets(frxReport1);
    return printTemplate(frxReport1, QStringLiteral("ficha_medica.fr3"));
}

void processSheet()
{
    reports::Report frxReport2;
    offerCardDataSets(frxReport2);
    printTemplate(frxReport2, QStringLiteral("folha_processo.fr3"),
        { { QStringLiteral("sexo"), sexo() }, { QStringLiteral("notas"), notas() },
            { QStringLiteral("idade"), idade() } });
}

void setLinks()
{
    PatientCardLinks::personalDataReport = [] { return Fcrm && Fpaciente && personalDataReport(); };
    PatientCardLinks::clinicalHistoryReport = [] { return Fcrm && Fpaciente && clinicalHistoryReport(); };
    PatientCardLinks::processSheet = [] {
        if (Fcrm && Fpaciente)
            processSheet();
    };
}

} // namespace
Q_COREAPP_STARTUP_FUNCTION(setLinks)

} // namespace clinic
