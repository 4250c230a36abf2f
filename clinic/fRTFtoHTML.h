#pragma once

#include "rtftohtml/RtfToHtml.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace clinic
{

// The converter window: it holds the converter's options and calls it. The newsletter window
// creates one for each conversion, never shows it, and destroys it right after.
class TForm_Rtf_Html : public QDialog
{
    Q_OBJECT
public:
    explicit TForm_Rtf_Html(QWidget* parent = nullptr);
    ~TForm_Rtf_Html() override;

    RtfToHtmlOptions options; // passed by value to every call

    QPlainTextEdit* rtfInput; // "RTF"
    QPlainTextEdit* memOutput; // "HTML"
    QLineEdit* styleName; // "CSS style name"
    QComboBox* cmbType; // "Output format:"
    QComboBox* cmbParts; // "Html parts:"
    QLineEdit* RtfName;
    QLineEdit* HtmlName;
    QPushButton* Button2; // "String convert"
    QPushButton* Button1; // "File convert"
    QLabel* result;

    void FormCreate();
    void cmbTypeChange();
    void cmbPartsChange();
    // Converts rtfInput into memOutput; a conversion that fails throws with a clear message.
    void Button2Click();
    void Button1Click();

    // The text `result` shows for a result code of the file conversion.
    static QString resultText(int code);

private:
    void copyStyleName();
};

extern TForm_Rtf_Html* Form_Rtf_Html;

} // namespace clinic
