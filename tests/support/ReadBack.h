#pragma once

// Third-party readers for the files the programs write: .xls through libfreexl and python3-xlrd,
// PDF through poppler's pdftotext and pdfinfo; and the print preview driven to a PDF file as a
// user prints.

#include <QDialog>
#include <QFile>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QString>
#include <freexl.h>
#include <functional>

namespace testing
{

class XlsFile
{
public:
    explicit XlsFile(const QString& path)
    {
        rc_ = freexl_open(QFile::encodeName(path).constData(), &h_);
        if (rc_ == FREEXL_OK)
            rc_ = freexl_select_active_worksheet(h_, 0);
        if (rc_ == FREEXL_OK)
            rc_ = freexl_worksheet_dimensions(h_, &rows_, &cols_);
    }
    ~XlsFile()
    {
        if (h_)
            freexl_close(h_);
    }
    XlsFile(const XlsFile&) = delete;
    XlsFile& operator=(const XlsFile&) = delete;
    int status() const { return rc_; }
    unsigned rows() const { return rows_; }
    unsigned cols() const { return cols_; }
    // "null", "number:12.5", "text:...", "date:yyyy-mm-dd" or "error".
    QString cell(unsigned r, unsigned c) const
    {
        FreeXL_CellValue v;
        if (freexl_get_cell_value(h_, r, static_cast<unsigned short>(c), &v) != FREEXL_OK)
            return QStringLiteral("error");
        switch (v.type) {
        case FREEXL_CELL_NULL:
            return QStringLiteral("null");
        case FREEXL_CELL_INT:
            return QStringLiteral("number:%1").arg(v.value.int_value);
        case FREEXL_CELL_DOUBLE:
            return QStringLiteral("number:") + QString::number(v.value.double_value, 'g', 17);
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
            return QStringLiteral("text:") + QString::fromUtf8(v.value.text_value);
        case FREEXL_CELL_DATE:
            return QStringLiteral("date:") + QString::fromUtf8(v.value.text_value);
        default:
            return QStringLiteral("type:%1").arg(v.type);
        }
    }

private:
    const void* h_ = nullptr;
    int rc_ = FREEXL_OK;
    unsigned rows_ = 0;
    unsigned short cols_ = 0;
};

// The first sheet as python3-xlrd reads it, with the number formats: one line per row, its cells
// joined by '|'; a number as Python's shortest repr of the stored double (so 100.1 is exactly the
// double nearest 100.10) with its format in brackets, a text as itself, an empty cell as nothing.
inline QStringList xlsFormatted(const QString& path)
{
    static const char* script = R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sheet = book.sheet_by_index(0)
lines = []
for r in range(sheet.nrows):
    cells = []
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            form = book.format_map[book.xf_list[cell.xf_index].format_key].format_str
            cells.append('%r [%s]' % (cell.value, form))
        else:
            cells.append(str(cell.value))
    lines.append('|'.join(cells))
sys.stdout.buffer.write('\n'.join(lines).encode('utf-8'))
)py";
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), { QStringLiteral("-c"), QString::fromLatin1(script), path });
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return { QStringLiteral("xlrd failed: ") + QString::fromUtf8(p.readAllStandardError()) };
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
}

inline QString runReader(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString& path)
{
    return runReader(QStringLiteral("pdftotext"), { QStringLiteral("-layout"), path, QStringLiteral("-") });
}

inline QString pdfInfo(const QString& path)
{
    return runReader(QStringLiteral("pdfinfo"), { path });
}

// A modal-queue action: the print preview is printed to `pdf` and closed; `title` gets its title.
inline std::function<int(QDialog&)> printPreviewToPdf(const QString& pdf, QString* title = nullptr)
{
    return [pdf, title](QDialog& d) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(&d);
        if (!preview)
            return int(QDialog::Rejected);
        if (title)
            *title = preview->windowTitle();
        QFile::remove(pdf);
        QPrinter* printer = preview->printer();
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        preview->findChild<QPrintPreviewWidget*>()->print();
        return int(QDialog::Accepted);
    };
}

} // namespace testing
