#pragma once

#include "Report.h"
#include "ui/DBGrid.h"

namespace reports
{

// A grid's printout as the grid shows it: the title on the first page, the visible columns'
// captions at the top of every page, one line per row (texts as shown, never evaluated), the
// print date and page number at the foot. Each column is as wide as its caption and texts need
// (ui::fitColumnWidths on the paper's width); texts that need more than a portrait page print on
// landscape paper. Replaces the report's design and offers the rows as the dataset "grid".
void buildGridReport(Report& report, const QString& title, const ui::DBGrid::DisplayTable& table);

// Builds the grid's printout and shows it in the modal preview.
void previewGrid(const QString& title, const ui::DBGrid& grid, QWidget* parent = nullptr);

} // namespace reports
