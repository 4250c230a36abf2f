/*
 * Builds a dialog that converts RTF to HTML, either from the RTF pane into the HTML pane or from
 * one file path to another, passing the converter settings held in `options`. The constructor lays
 * out the widgets, runs FormCreate to load the converter's default settings, and then connects
 * each control to its handler through ui::guarded. The combo handlers write the chosen index into
 * `options`, and both conversions copy the style name into it first. The file conversion turns its
 * integer result into text with resultText.
 */
#include "fRTFtoHTML.h"

#include "ui/Guard.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <stdexcept>

namespace clinic
{

TForm_Rtf_Html* Form_Rtf_Html = nullptr;

TForm_Rtf_Html::TForm_Rtf_Html(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("Form_Rtf_Html"));
    auto* form = new QFormLayout(this);
    rtfInput = new QPlainTextEdit(this);
    rtfInput->setObjectName(QStringLiteral("rtfInput"));
    form->addRow(QStringLiteral("RTF"), rtfInput);
    memOutput = new QPlainTextEdit(this);
    memOutput->setObjectName(QStringLiteral("memOutput"));
    form->addRow(QStringLiteral("HTML"), memOutput);
    styleName = new QLineEdit(QStringLiteral("ts"), this);
    styleName->setObjectName(QStringLiteral("styleName"));
    // Limits the typed name to one less than the byte size of options.styleName, which is the size
    // copyStyleName passes to setField.
    styleName->setMaxLength(int(sizeof options.styleName) - 1);
    form->addRow(QStringLiteral("CSS style name"), styleName);
    cmbType = new QComboBox(this);
    cmbType->setObjectName(QStringLiteral("cmbType"));
    cmbType->addItems({ QStringLiteral("XHTML"), QStringLiteral("plain HTML 3.2"), QStringLiteral("HTML 4.01 + CSS") });
    form->addRow(QStringLiteral("Output format:"), cmbType);
    cmbParts = new QComboBox(this);
    cmbParts->setObjectName(QStringLiteral("cmbParts"));
    cmbParts->setEditable(true);
    cmbParts->addItems({ QStringLiteral("HTML completely"), QStringLiteral("BODY") });
    form->addRow(QStringLiteral("Html parts:"), cmbParts);
    RtfName = new QLineEdit(QStringLiteral("d:\\1.rtf"), this);
    RtfName->setObjectName(QStringLiteral("RtfName"));
    form->addRow(RtfName);
    HtmlName = new QLineEdit(QStringLiteral("d:\\"), this);
    HtmlName->setObjectName(QStringLiteral("HtmlName"));
    form->addRow(HtmlName);
    Button2 = new QPushButton(QStringLiteral("String convert"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("File convert"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    form->addRow(Button2, Button1);
    result = new QLabel(this);
    result->setObjectName(QStringLiteral("result"));
    form->addRow(result);

    // FormCreate runs before any signal is connected, so its index change reaches no handler. The
    // settings therefore start as the converter's defaults, not as whatever the combo boxes show.
    ui::guarded([this] { FormCreate(); });
    connect(cmbType, &QComboBox::activated, this, [this] { ui::guarded([this] { cmbTypeChange(); }); });
    connect(cmbParts, &QComboBox::currentIndexChanged, this, [this] { ui::guarded([this] { cmbPartsChange(); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button2Click(); }); });
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded([this] { Button1Click(); }); });
    Form_Rtf_Html = this; // only once whole: see ui::markWindow
}

TForm_Rtf_Html::~TForm_Rtf_Html()
{
    // Clears the global only if it still points here, so destroying an older dialog leaves a newer
    // one registered.
    if (Form_Rtf_Html == this)
        Form_Rtf_Html = nullptr;
}

void TForm_Rtf_Html::FormCreate()
{
    // The converter is linked into the program: there is no library to load.
    cmbType->setCurrentIndex(0);
    options = rtftohtml::defaultOptions();
}

void TForm_Rtf_Html::cmbTypeChange()
{
    const int i = cmbType->currentIndex();
    if (i >= 0 && i <= 2)
        options.outputFormat = i;
}

void TForm_Rtf_Html::cmbPartsChange()
{
    const int i = cmbParts->currentIndex();
    // cmbParts is editable, so typed text can become a new item at index 2 or higher; only the two
    // listed choices change the setting.
    if (i == 0 || i == 1)
        options.htmlParts = i;
}

void TForm_Rtf_Html::copyStyleName()
{
    rtftohtml::setField(options.styleName, int(sizeof options.styleName), styleName->text());
}

void TForm_Rtf_Html::Button2Click()
{
    memOutput->clear();
    copyStyleName();
    const QByteArray rtf = rtfInput->toPlainText().toUtf8();
    const char* html = ConvertString(rtf.constData(), nullptr, options);
    // memOutput was cleared first, so after a failed conversion it stays empty.
    if (!html)
        throw std::runtime_error("Não foi possível converter o texto para HTML.");
    memOutput->setPlainText(QString::fromUtf8(html));
}

void TForm_Rtf_Html::Button1Click()
{
    copyStyleName();
    // The UTF-8 temporaries live until the end of this full expression, so both path pointers stay
    // valid for the whole call.
    const int code = ConvertFile(RtfName->text().toUtf8().constData(), HtmlName->text().toUtf8().constData(), options);
    flushlist();
    result->setText(resultText(code));
}

QString TForm_Rtf_Html::resultText(int code)
{
    // Code 1 and every unlisted code fall to "Unknown Error".
    switch (code) {
    case 0:
        return QStringLiteral("Converting OK");
    case 2:
        return QStringLiteral("Not enough memory");
    case 3:
        return QStringLiteral("Can't create HTML file");
    case 4:
        return QStringLiteral("Can't open RTF file");
    case 5:
        return QStringLiteral("RTF file has zero length");
    default:
        return QStringLiteral("Unknown Error");
    }
}

} // namespace clinic
