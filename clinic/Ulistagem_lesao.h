#pragma once

#include "db/Query.h"
#include "reports/Report.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QToolButton;

namespace ui
{
class DBDateEdit;
class DBLookupCombo;
} // namespace ui

namespace clinic
{

// The consultations-by-pathology listing: the consultation records of the patient shown on the
// card, grouped by pathology, for one pathology or all and an optional date range, printed
// through "listagem_patologias.fr3". The card creates it, shows it modally and destroys it.
class TFlistagem_lesao : public QDialog
{
    Q_OBJECT
public:
    explicit TFlistagem_lesao(QWidget* parent = nullptr);
    ~TFlistagem_lesao() override;

    db::Query* Qlesao;
    db::DataSource* Ds_lesao;
    db::Query* Qdados; // rebuilt at each print
    reports::Report frxReport1; // offers "frxDBDataset1": every row of Qdados

    QCheckBox* cxCheck_lesao; // "Todas as Patologias"
    ui::DBLookupCombo* cxLookup_lesao; // "Patologia"
    ui::DBDateEdit* cxDateEdit1; // "Da data"
    ui::DBDateEdit* cxDateEdit2; // "à data"
    QToolButton* cxButton7; // print

    void FormShow();
    void cxCheck_lesaoChange();
    void cxButton7Click();

protected:
    void showEvent(QShowEvent* e) override;
};

extern TFlistagem_lesao* Flistagem_lesao;

} // namespace clinic
