#pragma once

#include "db/Query.h"

#include <QDialog>

class QFrame;
class QLabel;
class QToolButton;

namespace ui
{
class DBGrid;
class RecordToolbar;
} // namespace ui

namespace clinic
{

// The clinic's holidays (feriados), edited in the grid itself. The agenda and the booking dialog
// paint every cell of a day that has a row here.
class TFferiados : public QDialog
{
    Q_OBJECT
public:
    explicit TFferiados(QWidget* parent = nullptr);
    ~TFferiados() override;

    db::Query* Qferiados; // opened by the opener
    db::DataSource* Ds_feriados;

    QFrame* Panel1; // banner
    QLabel* Label1; // "Feriados"
    ui::DBGrid* cxGrid1DBTableView1;
    QFrame* Panel5;
    ui::RecordToolbar* toolbar;
    QToolButton* cxButton2; // New
    QToolButton* cxButton3; // Edit
    QToolButton* cxButton5; // Save
    QToolButton* cxButton4; // Cancel
    QToolButton* cxButton6; // Delete

    void cxButton2Click();
    void cxButton3Click();
    void cxButton4Click();
    void cxButton5Click();
    void cxButton6Click();
    void QferiadosBeforePost();
    void QferiadosAfterPost();

    static constexpr int columnDescricao = 1;
    static constexpr int columnData = 2;

protected:
    void done(int r) override;

private:
    void editCurrentRow();
};

extern TFferiados* Fferiados;

} // namespace clinic
