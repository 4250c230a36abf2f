#pragma once

#include "Prepared.h"

#include <QDialog>

class QLabel;
class QComboBox;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace reports
{

class PageView;

// The modal preview of prepared pages: page navigation, zoom, Print and export to PDF.
class PreviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit PreviewDialog(PreparedReport prepared, QWidget* parent = nullptr);
    const PreparedReport& prepared() const { return prepared_; }

    int currentPage() const { return page_; } // 0-based
    void setPage(int index);
    double zoom() const { return zoom_; } // 1 = real size on a 96 dpi screen
    void setZoom(double zoom);

    // The buttons' steps: the PDF asks for a file name through ui::Dialogs, offering the report's
    // name (ui::documentName), and asks again for a name that is only an extension; the print
    // step goes through the system's print dialog. Errors are shown, never thrown.
    void exportPdfClick();
    void printClick();

    QToolButton *btnFirst, *btnPrior, *btnNext, *btnLast, *btnPrint, *btnPdf, *btnClose;
    QSpinBox* pageBox;
    QComboBox* zoomBox;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showPage();
    PreparedReport prepared_;
    QString name_; // ui::documentName of the report's title and the window it is shown over
    int page_ = 0;
    double zoom_ = 1;
    QLabel* countLabel_;
    QScrollArea* scroll_;
    PageView* view_;
};

// Shows the prepared pages in the modal preview (ui::showModal); returns when it is closed.
void showPreview(const PreparedReport& prepared, QWidget* parent = nullptr);

} // namespace reports
