#pragma once

#include "db/Query.h"

#include <QDialog>

class QFrame;
class QLabel;
class QComboBox;
class QSpinBox;
class QToolButton;

namespace ui
{
class DBCheckBox;
class DBEdit;
class DBDateEdit;
class DBLookupCombo;
class DBRichEdit;
class DBGrid;
class PictureButton;
class RecordToolbar;
class RichTextToolBar;
} // namespace ui

namespace clinic
{

// One consultation record of the current patient: the current row of Fcrm.Qhistorico, its
// description as rich text, the patient's earlier records, and the printed record. The record
// rules run in TFcrm's cursor events; this dialog starts the actions, logs views and prints, and
// asks before closing over an edit.
class TFconsulta : public QDialog
{
    Q_OBJECT
public:
    explicit TFconsulta(QWidget* parent = nullptr);
    ~TFconsulta() override;

    db::Query* Qutilizador;
    db::DataSource* Ds_utilizador;
    db::Query* Qlesao;
    db::Query* Qgrupo_lesao;
    db::Query* Qhistorico; // the history list, read-only
    db::DataSource* Ds_historico;
    db::Query* Qgeral;

    QFrame* Panel1; // header strip
    QLabel* Label1; // "Registo de Consulta"
    ui::PictureButton* Image2; // "Primeiro registo"
    ui::PictureButton* Image3; // "Registo anterior"
    ui::PictureButton* Image5; // "Registo seguinte"
    ui::PictureButton* Image4; // "Último registo"
    ui::DBEdit* cxDBTextEdit1; // NUM_PACIENTE
    ui::DBEdit* cxDBTextEdit2; // NOME
    ui::DBDateEdit* cxDBDateEdit1; // DATA
    ui::DBLookupCombo* cxDBLookupComboBox1; // MEDICO
    ui::DBCheckBox* cxDBCheckBox1; // "Primeira Consulta" (PRIMEIRA_CONSULTA), never shown
    QWidget* Panel2; // the left half
    ui::RichTextToolBar* formatting;
    QComboBox* cxDBFontNameComboBox2;
    QSpinBox* cxSpinEdit1;
    QComboBox* cxDBColorComboBox5;
    QToolButton* UndoButton;
    QToolButton* BoldButton;
    QToolButton* ItalicButton;
    QToolButton* UnderlineButton;
    ui::DBRichEdit* RichEdit1;
    ui::DBGrid* cxGrid1DBTableView1; // history
    ui::RecordToolbar* toolbar;
    QToolButton* cxButton2; // New
    QToolButton* cxButton3; // Edit
    QToolButton* cxButton5; // Save
    QToolButton* cxButton4; // Cancel
    QToolButton* cxButton6; // Delete
    QToolButton* cxButton7; // Print

    void FormShow();
    void cxButton6Click();
    void cxButton7Click();
    void Image2Click();
    void Image3Click();
    void Image5Click();
    void Image4Click();

    // Opens the dialog on the current record of Fcrm.Qhistorico, or on a row appended to it.
    static void openRecord();
    static void newRecord();

protected:
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void done(int r) override;

private:
    void writeLog(const QString& description);
    bool closeSteps(); // false when the close is called off
    QString lookupText(db::Query* list, const QString& codeField);
    bool shown_ = false;
    bool closing_ = false; // the close steps are running
    bool closed_ = false; // they ran: the dialog only closes now
    bool printing_ = false;
    bool closeAfterPrint_ = false;
};

extern TFconsulta* Fconsulta;

} // namespace clinic
