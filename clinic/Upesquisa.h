#pragma once

#include "db/Query.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;

namespace ui
{
class DBGrid;
}

namespace clinic
{

// The patient search: finds patients by name, number, town, phone or e-mail and moves the patient
// list's cursor Fcrm->Qcrm to the one picked. Writes nothing. Callers create it, show it modally
// (ui::showModal) and destroy it.
class TFpesquisa : public QDialog
{
    Q_OBJECT
public:
    explicit TFpesquisa(QWidget* parent = nullptr);
    ~TFpesquisa() override;

    db::Query* Qpesquisa;
    db::DataSource* Ds_pesquisa;

    QLabel* Label1; // "Pesquisar"
    QComboBox* cxtipo_pesquisa; // "Nome", "Nº Utente", "Localidade", "Contacto", "E-mail"
    QLineEdit* cxpesquisa;
    QPushButton* cxButton1; // "ok", the default button
    ui::DBGrid* cxGrid1DBTableView1;

    void cxButton1Click(); // the search
    void cxGrid1DBTableView1DblClick(); // picks the focused patient

    // Kinds of search, by their place in cxtipo_pesquisa.
    enum Kind { Nome = 0, NumUtente = 1, Localidade = 2, Contacto = 3, Email = 4 };

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
};

extern TFpesquisa* Fpesquisa;

} // namespace clinic
