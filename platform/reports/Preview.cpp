/*
 * Shows prepared report pages in a modal dialog: a toolbar of print, PDF, zoom and page controls
 * above a scroll area that holds one PageView. The dialog keeps the current page index and zoom.
 * The nav buttons, the page spin box and the keys go through setPage, and zoom choices go through
 * setZoom. Both end in showPage, which brings the toolbar in line and hands page and zoom to the
 * PageView, which resizes itself and repaints. Print and PDF hand the whole prepared report to its
 * own print and export methods.
 */
#include "Preview.h"

#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/PrintPreview.h"
#include "ui/Windows.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports
{

// One prepared page drawn at the preview's zoom, on white paper with a shadow.
class PageView : public QWidget
{
public:
    PageView(const PreparedReport& prepared, QWidget* parent)
        : QWidget(parent)
        , prepared_(prepared)
    {
    }
    // The paper size is in millimetres and is turned into device units at the zoom. For an index
    // out of range, QList::value gives a default-constructed page, and its paperSize is used. The
    // fixed size adds the margin on both sides plus the shadow offset, so each way is paper + 28
    // units, and the scroll area can scroll over the whole sheet.
    void show(int page, double zoom)
    {
        page_ = page;
        zoom_ = zoom;
        const QSizeF mm = prepared_.pages.value(page).paperSize;
        paper_ = QSize(int(mm.width() * unitsPerMm * zoom), int(mm.height() * unitsPerMm * zoom));
        setFixedSize(paper_ + QSize(2 * margin + shadow, 2 * margin + shadow));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(128, 128, 128));
        // Before the first show (page_ is -1), or for an index out of range, only the grey
        // background is painted.
        if (page_ < 0 || page_ >= prepared_.pageCount())
            return;
        const QRect paper(QPoint(margin, margin), paper_);
        // The shadow is the paper shifted down and right and drawn first, so the white sheet
        // covers all of it but a strip along the right and bottom edges.
        p.fillRect(paper.translated(shadow, shadow), QColor(64, 64, 64));
        p.fillRect(paper, Qt::white);
        // paintPage draws in page coordinates from the paper's top-left corner. The clip keeps
        // whatever runs past the paper off the margin and the shadow.
        p.translate(paper.topLeft());
        p.setClipRect(QRect(QPoint(0, 0), paper_));
        prepared_.paintPage(page_, p, zoom_);
    }

private:
    static constexpr int margin = 12, shadow = 4;
    const PreparedReport& prepared_;
    int page_ = -1;
    double zoom_ = 1;
    QSize paper_;
};

namespace
{

QToolButton* toolButton(QWidget* parent, const QString& name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    return b;
}

} // namespace

// name_ is built from prepared_ after the move, because members are initialised in declaration
// order and prepared_ comes before name_.
PreviewDialog::PreviewDialog(PreparedReport prepared, QWidget* parent)
    : QDialog(parent)
    , prepared_(std::move(prepared))
    , name_(ui::documentName(prepared_.title, parent))
{
    setObjectName(QStringLiteral("frxPreview"));
    // A report with an empty title gets only the base caption, with no trailing " - ".
    setWindowTitle(QStringLiteral("Pré-visualização")
        + (prepared_.title.isEmpty() ? QString() : QStringLiteral(" - ") + prepared_.title));
    auto* top = new QWidget(this);
    auto* bar = new QHBoxLayout(top);
    bar->setContentsMargins(4, 4, 4, 4);
    btnPrint = toolButton(top, QStringLiteral("btnPrint"), QStringLiteral("Imprimir"), QStringLiteral("Imprimir"));
    btnPdf = toolButton(top, QStringLiteral("btnPdf"), QStringLiteral("PDF"), QStringLiteral("Exportar para PDF"));
    zoomBox = new QComboBox(top);
    zoomBox->setObjectName(QStringLiteral("zoomBox"));
    // Each preset stores its factor as item data, so 125 stores 1.25. The two fit modes store -1
    // and -2 as markers for the zoom handler to pick up.
    for (int z : { 50, 75, 100, 125, 150, 200 })
        zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    zoomBox->addItem(QStringLiteral("Largura da página"), -1.0);
    zoomBox->addItem(QStringLiteral("Página inteira"), -2.0);
    btnFirst = toolButton(top, QStringLiteral("btnFirst"), QStringLiteral("|<"), QStringLiteral("Primeira página"));
    btnPrior = toolButton(top, QStringLiteral("btnPrior"), QStringLiteral("<"), QStringLiteral("Página anterior"));
    pageBox = new QSpinBox(top);
    pageBox->setObjectName(QStringLiteral("pageBox"));
    // The upper bound stays at least 1, so a report with no pages still gives the spin box a valid
    // range. The label then reads "de 0".
    pageBox->setRange(1, std::max(1, prepared_.pageCount()));
    countLabel_ = new QLabel(QStringLiteral("de %1").arg(prepared_.pageCount()), top);
    btnNext = toolButton(top, QStringLiteral("btnNext"), QStringLiteral(">"), QStringLiteral("Página seguinte"));
    btnLast = toolButton(top, QStringLiteral("btnLast"), QStringLiteral(">|"), QStringLiteral("Última página"));
    btnClose = toolButton(top, QStringLiteral("btnClose"), QStringLiteral("Fechar"), QStringLiteral("Fechar"));
    bar->addWidget(btnPrint);
    bar->addWidget(btnPdf);
    bar->addSpacing(12);
    bar->addWidget(zoomBox);
    bar->addSpacing(12);
    bar->addWidget(btnFirst);
    bar->addWidget(btnPrior);
    bar->addWidget(pageBox);
    bar->addWidget(countLabel_);
    bar->addWidget(btnNext);
    bar->addWidget(btnLast);
    bar->addStretch(1);
    bar->addWidget(btnClose);

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scroll_->setBackgroundRole(QPalette::Dark);
    view_ = new PageView(prepared_, scroll_);
    scroll_->setWidget(view_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(scroll_, 1);

    connect(btnFirst, &QToolButton::clicked, this, [this] { setPage(0); });
    connect(btnPrior, &QToolButton::clicked, this, [this] { setPage(page_ - 1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { setPage(page_ + 1); });
    connect(btnLast, &QToolButton::clicked, this, [this] { setPage(prepared_.pageCount() - 1); });
    // The box is 1-based and pages are 0-based. showPage blocks this box's signals while it writes
    // the value back, so this does not loop.
    connect(pageBox, &QSpinBox::valueChanged, this, [this](int v) { setPage(v - 1); });
    connect(zoomBox, &QComboBox::currentIndexChanged, this, [this](int) {
        const double z = zoomBox->currentData().toDouble();
        const QSizeF mm = prepared_.pages.value(page_).paperSize;
        const QSizeF units = mm * unitsPerMm;
        // The fit modes measure the current page against the viewport less 32 units of slack for
        // the margins, the shadow and a scroll bar. For example, room 800×600 and a page of
        // 800×1100 units give 1.0 for page width, and min(1.0, 0.545) = 0.545 for the whole page.
        // The width check keeps a page with no size from being divided by.
        const QSize room = scroll_->viewport()->size() - QSize(32, 32);
        if (z == -1.0 && units.width() > 0)
            setZoom(room.width() / units.width());
        else if (z == -2.0 && units.width() > 0)
            setZoom(std::min(room.width() / units.width(), room.height() / units.height()));
        else if (z > 0)
            setZoom(z);
    });
    connect(btnPrint, &QToolButton::clicked, this, [this] { printClick(); });
    connect(btnPdf, &QToolButton::clicked, this, [this] { exportPdfClick(); });
    connect(btnClose, &QToolButton::clicked, this, &QDialog::accept);

    // Index 2 is 100%. Changing the index fires the handler above, which calls setZoom(1.0). The
    // showPage after it draws the first page whatever the handler did.
    zoomBox->setCurrentIndex(2);
    ui::fitToScreen(this, QSize(900, 1000));
    showPage();
}

void PreviewDialog::setPage(int index)
{
    // The upper bound is held at 0 when there are no pages, so clamp's bounds stay ordered. With 5
    // pages, 7 becomes 4 and -1 becomes 0. The early return skips a redraw and the jump back to
    // the top for the page already shown. It does not apply before the view is visible, so the
    // first display is never skipped.
    index = std::clamp(index, 0, std::max(0, prepared_.pageCount() - 1));
    if (index == page_ && view_->isVisible())
        return;
    page_ = index;
    showPage();
}

void PreviewDialog::setZoom(double zoom)
{
    // Zoom is kept within 0.1 to 8. A fit result of 0.05 for a tiny window becomes 0.1.
    zoom_ = std::clamp(zoom, 0.1, 8.0);
    showPage();
}

void PreviewDialog::showPage()
{
    // The blocker stops pageBox's valueChanged from calling setPage again while the box is
    // updated.
    const QSignalBlocker block(pageBox);
    pageBox->setValue(page_ + 1);
    btnFirst->setEnabled(page_ > 0);
    btnPrior->setEnabled(page_ > 0);
    btnNext->setEnabled(page_ < prepared_.pageCount() - 1);
    btnLast->setEnabled(page_ < prepared_.pageCount() - 1);
    view_->show(page_, zoom_);
    // Every page change and every zoom change starts at the top of the page.
    scroll_->verticalScrollBar()->setValue(0);
}

void PreviewDialog::keyPressEvent(QKeyEvent* event)
{
    // PageUp and PageDown step one page, and Ctrl+Home and Ctrl+End jump to the ends. Plain Home
    // and End, and every other key, go to QDialog, so its own keys, such as Escape to close, keep
    // working.
    switch (event->key()) {
    case Qt::Key_PageDown:
        setPage(page_ + 1);
        return;
    case Qt::Key_PageUp:
        setPage(page_ - 1);
        return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) {
            setPage(0);
            return;
        }
        break;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) {
            setPage(prepared_.pageCount() - 1);
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void PreviewDialog::exportPdfClick()
{
    ui::guarded([&] {
        QString path;
        // An empty path means the save dialog was cancelled, and the step ends. The loop asks
        // again for as long as refuseNamelessFile turns down the chosen name.
        do {
            path = ui::Dialogs::saveFileName(QStringLiteral("Exportar para PDF"),
                QStringLiteral("Ficheiros PDF (*.pdf)"), name_ + QStringLiteral(".pdf"));
            if (path.isEmpty())
                return;
        } while (ui::refuseNamelessFile(path));
        // The extension is added unless it is already there in any letter case. "report" becomes
        // "report.pdf", and "REPORT.PDF" is kept as it is.
        if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            path += QStringLiteral(".pdf");
        prepared_.exportPdf(path);
    });
}

void PreviewDialog::printClick()
{
    ui::guarded([&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(name_);
        QPrintDialog dialog(&printer, this);
        // The page range offered follows the report, and is at least 1 so that an empty report
        // still gives a valid range.
        dialog.setMinMax(1, std::max(1, prepared_.pageCount()));
        if (dialog.exec() != QDialog::Accepted)
            return;
        // When printing to a PDF file was chosen in the dialog, its file name goes through the
        // same check as in exportPdfClick. A refused name drops the printing.
        if (printer.outputFormat() == QPrinter::PdfFormat && ui::refuseNamelessFile(printer.outputFileName()))
            return;
        prepared_.print(printer);
    });
}

void showPreview(const PreparedReport& prepared, QWidget* parent)
{
    // The constructor takes the report by value, so the dialog works on its own copy of the
    // caller's report.
    PreviewDialog dialog(prepared, parent);
    ui::showModal(dialog);
}

} // namespace reports
