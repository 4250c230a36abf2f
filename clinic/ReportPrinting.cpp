/*
 * Resolves template paths against the settings row and prints templates through the modal preview.
 * printTemplate builds the path, clears and loads the report, sets the variables, then hands off
 * to previewReport.
 */
#include "ReportPrinting.h"

#include "fprincipal.h"
#include "reports/Preview.h"
#include "ui/Dialogs.h"

#include <QApplication>
#include <QFileInfo>

namespace clinic
{

QString templatePath(const QString& fileName)
{
    QString folder;
    // Without the main window or a settings row, the folder stays empty and the bare name is used.
    if (Fpai && Fpai->Qregisto->active() && !Fpai->Qregisto->isEmpty())
        folder = Fpai->Qregisto->field(QStringLiteral("CAMINHO_REPORTS")).asString();
    return folder + fileName;
}

void previewReport(reports::Report& report)
{
    // "frxDBConfig" is offered only while the main window exists.
    if (Fpai)
        report.offer(QStringLiteral("frxDBConfig"), Fpai->Qregisto, reports::RowMode::AllRows);
    const reports::PreparedReport prepared = report.prepare();
    reports::showPreview(prepared, QApplication::activeModalWidget());
}

bool printTemplate(reports::Report& report, const QString& fileName, const ReportVariables& variables)
{
    const QString path = templatePath(fileName);
    // The report is cleared before the file check, so a missing template also leaves it empty.
    report.clear();
    if (!QFileInfo(path).isFile()) {
        ui::Dialogs::warning(QStringLiteral("O ficheiro do relatório não foi encontrado: ") + path);
        return false;
    }
    report.loadFromFile(path);
    for (const auto& [name, value] : variables)
        report.setVariable(name, value);
    previewReport(report);
    return true;
}

} // namespace clinic
