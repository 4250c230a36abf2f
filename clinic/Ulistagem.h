#pragma once

#include "db/Query.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;

namespace reports
{
class Report;
}
namespace ui
{
class DBDateEdit;
class DBLookupCombo;
} // namespace ui

namespace clinic
{

// The bookings of one professional or of all between two dates, listed in the report
// "Listagem de Marcações" (a page per professional) shown in the report preview. Read only;
// opened from the agenda, created and destroyed around its modal showing.
class TFlistagem : public QDialog
{
    Q_OBJECT
public:
    explicit TFlistagem(QWidget* parent = nullptr);
    ~TFlistagem() override;

    db::Query* Qutilizador;
    db::DataSource* Ds_utilizador;
    db::Query* Qdados;
    std::unique_ptr<reports::Report> frxReport1;

    QLabel* Image1; // banner
    QCheckBox* cxCheck_users; // "Todos os Utilizadores"
    ui::DBLookupCombo* cxLookup_users;
    ui::DBDateEdit* cxDateEdit1; // "Da data"
    ui::DBDateEdit* cxDateEdit2; // "à data"
    QPushButton* cxButton7; // list

    void FormShow();
    void cxButton7Click();

    // The report's design: page header, a group per professional on a page of its own, a row
    // per booking.
    static void designListing(reports::Report& report);

protected:
    void showEvent(QShowEvent* e) override;

private:
    bool shown_ = false;
};

extern TFlistagem* Flistagem;

} // namespace clinic
