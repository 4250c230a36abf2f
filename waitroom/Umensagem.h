#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace waitroom
{

// The large-print message to the patient, with one "Ok".
class TFmensagem : public QDialog
{
    Q_OBJECT
public:
    explicit TFmensagem(QWidget* parent = nullptr);
    ~TFmensagem() override;

    QLabel* Label3;
    QPushButton* cxButton14; // "Ok"

    void cxButton14Click();
};

extern TFmensagem* Fmensagem;

} // namespace waitroom
