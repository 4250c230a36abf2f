#pragma once

// A consultation description styled in the editor (a red, Courier New 28 pt, centred paragraph
// over a plain one) and what the clinic's printouts of it must show on the page: the styled
// word in red, at its size and face, centred on the page, under the template's logo.

#include "DialogScript.h"
#include "PdfPage.h"
#include "reports/Preview.h"
#include "richtext/Rtf.h"

#include <QToolButton>
#include <QtTest>

namespace styled
{

const QString word = QStringLiteral("Vermelho");

// As the consultation dialog's editor stores it.
inline QString description()
{
    richtext::RichText rich;
    richtext::Paragraph title;
    title.alignment = Qt::AlignHCenter;
    title.runs = { { word, { QStringLiteral("Courier New"), 28, QColor(255, 0, 0) } } };
    richtext::Paragraph plain;
    plain.runs = { { QStringLiteral("texto simples"), {} } };
    rich.paragraphs = { title, plain };
    return richtext::write(rich, QFont(QStringLiteral("Tahoma"), 8));
}

// Exports the preview's pages to `path` (".pdf" is added) as the user does with its PDF button.
inline void exportPreview(reports::PreviewDialog& preview, const QString& path)
{
    testing::DialogScript script;
    script.expect(ui::BoxKind::SaveFile, QStringLiteral("Exportar para PDF"), true, path);
    preview.btnPdf->click();
    QVERIFY(script.allAnswered());
}

// The first page of the PDF shows the styled word as written and the demo templates' logo.
inline void checkPage(const QString& pdf)
{
    const QRectF box = testing::pdfWordBox(testing::pdfWords(pdf), word);
    QVERIFY2(!box.isEmpty(), qPrintable(pdf));
    QVERIFY2(box.height() > 25 && box.height() < 40, qPrintable(QString::number(box.height())));
    const double pageCentre = 210 / 25.4 * 72 / 2; // every description spans the page's width
    QVERIFY2(std::abs(box.center().x() - pageCentre) < 3, qPrintable(QString::number(box.center().x())));
    QVERIFY(testing::pdfHasFace(pdf, QStringLiteral("Courier New")));
    const QImage page = testing::pdfPageImage(pdf);
    QVERIFY(!page.isNull());
    QVERIFY(testing::pixelsLike(page, box, Qt::red) > 30);
    // The logo's teal in the band at the top margin.
    const int teal = testing::pixelsLike(page, QRectF(0, 40, page.width(), 35), QColor(0x0E, 0x7C, 0x7B), 30);
    QVERIFY2(teal > 150, qPrintable(QString::number(teal)));
}

} // namespace styled
