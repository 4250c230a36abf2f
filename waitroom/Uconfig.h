#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QSpinBox;

namespace waitroom
{

// The footer settings: text, font name and size of the live settings row. Closing saves.
class TFconfig : public QDialog
{
    Q_OBJECT
public:
    explicit TFconfig(QWidget* parent = nullptr);
    ~TFconfig() override;

    QLabel* Image1;
    QPlainTextEdit* cxDBMemo1; // TEXTO_RODAPE
    QComboBox* cxDBFontNameComboBox1; // FONT
    QSpinBox* cxDBSpinEdit1; // TAMANHO_FONTE (0 shows and stores empty)

    void FormShow();
    void FormClose();

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool editing_ = false;
};

extern TFconfig* Fconfig;

} // namespace waitroom
