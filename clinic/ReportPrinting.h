#pragma once

#include "reports/Report.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace clinic
{

// Report variables, in the order they are set: a name and a value. A text value prints exactly as
// typed (quotes, brackets and expressions in it included); it is never evaluated.
using ReportVariables = QList<QPair<QString, QVariant>>;

// The template path: the live settings' CAMINHO_REPORTS followed directly by the file name (no
// separator is added; an empty folder leaves the bare name, relative to the working directory).
QString templatePath(const QString& fileName);

// Prints one of the clinic's template reports with the window's report: clears it, reads the
// template, sets the variables, offers "frxDBConfig" (every config row, the live one first) beside
// the datasets the window offered, prepares it and shows the modal preview (Print and PDF there).
// A missing template file is a warning naming the path: no preview, and false is returned so the
// caller writes no access-log row. A template the report layer refuses throws reports::ReportError
// (ui::guarded shows its message). True once the preview was closed.
bool printTemplate(reports::Report& report, const QString& fileName, const ReportVariables& variables = {});

// A report designed in code: offers "frxDBConfig", prepares it and shows the modal preview.
void previewReport(reports::Report& report);

} // namespace clinic
