#pragma once

#include "db/Query.h"

#include <QDialog>

class QCheckBox;
class QFrame;
class QToolButton;

namespace ui
{
class DBCheckBox;
class DBEdit;
class DBLookupCombo;
class DBNumberEdit;
class PictureButton;
class RecordToolbar;
} // namespace ui

namespace clinic
{

// The treatment-session packs of the patient list's current patient, one at a time, and the list
// of treatment groups that TFgrupo_sessao edits. Only administrators change the approval.
class TFsessoes : public QDialog
{
    Q_OBJECT
public:
    explicit TFsessoes(QWidget* parent = nullptr);
    ~TFsessoes() override;

    db::Query* Qsessoes;
    db::DataSource* Ds_sessoes;
    db::Query* Qgrupo;
    db::DataSource* ds_grupo;

    ui::PictureButton* Image2; // "Primeiro registo"
    ui::PictureButton* Image3; // "Registo anterior"
    ui::PictureButton* Image5; // "Registo seguinte"
    ui::PictureButton* Image4; // "Último registo"
    ui::PictureButton* Image6; // "Configuração Grupo"
    ui::DBEdit* cxDBTextEdit1; // NUM_PACIENTE
    ui::DBEdit* cxDBTextEdit2; // NOME
    ui::DBLookupCombo* cxDBLookupComboBox1; // GRUPO
    ui::DBNumberEdit* cxDBSpinEdit1; // NUM_SESSOES
    ui::DBNumberEdit* cxDBSpinEdit2; // SESSOES_UTILIZADAS
    ui::DBEdit* cxDBTextEdit3; // UTILIZADOR_ORIGEM
    ui::DBEdit* cxDBTextEdit4; // UTILIZADOR
    ui::DBCheckBox* cxaprovado; // VALIDADO
    ui::DBCheckBox* cxalta; // ALTA, hidden
    ui::DBCheckBox* cxpedido_alta; // PEDIDO_ALTA, hidden
    ui::RecordToolbar* toolbar;
    QToolButton* cxButton2; // New
    QToolButton* cxButton3; // Edit
    QToolButton* cxButton5; // Save
    QToolButton* cxButton4; // Cancel
    QToolButton* cxButton6; // Delete

    void FormCreate();
    void cxButton2Click();
    void Image6Click();
    void QsessoesAfterInsert();
    void QsessoesBeforePost();
    void QsessoesAfterPost();
    void QgrupoBeforePost();
    void QgrupoAfterPost();

    // Shows the dialog modally on Fcrm.Qcrm's current patient (the patient card's button).
    static void openForPatient();

protected:
    void done(int r) override;
};

extern TFsessoes* Fsessoes;

// Closing a window over a row being edited: "Deseja guardar este registo?"; Yes posts (a refusal
// keeps the window open), No cancels. False when the window must stay open.
bool askToSaveBeforeClosing(db::Query& q);

} // namespace clinic
