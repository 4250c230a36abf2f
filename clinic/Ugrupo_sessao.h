#pragma once

#include <QDialog>

class QPushButton;

namespace ui
{
class DBGrid;
} // namespace ui

namespace clinic
{

// The treatment groups of Fsessoes.Qgrupo, edited in the grid; the group rules run in TFsessoes.
class TFgrupo_sessao : public QDialog
{
    Q_OBJECT
public:
    explicit TFgrupo_sessao(QWidget* parent = nullptr);
    ~TFgrupo_sessao() override;

    QPushButton* cxGrid1DBTableView1NewItemRow; // "inserir novo registo"
    ui::DBGrid* cxGrid1DBTableView1;

protected:
    void done(int r) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void newRow();
    void deleteRow();
};

extern TFgrupo_sessao* Fgrupo_sessao;

} // namespace clinic
