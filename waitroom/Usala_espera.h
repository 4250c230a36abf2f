#pragma once

#include "db/Query.h"

#include <QDialog>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace waitroom
{

// 0 after "Entrada" was pressed, 1 after "Saída"; kept from one patient to the next.
extern int tipo_movimento;

// The waiting room: patients type their number on the keypad and record an arrival or a
// departure for today's booking (one sala_espera row each).
class TFsala_espera : public QDialog
{
    Q_OBJECT
public:
    explicit TFsala_espera(QWidget* parent = nullptr);
    ~TFsala_espera() override;

    db::Query* Qpaciente; // the patient of the typed number
    db::DataSource* Ds_Paciente;
    db::Query* Qsala_espera; // the rows written here
    db::DataSource* Ds_sala_espera;
    db::Query* Qgeral; // today's bookings of the patient; the entry and exit sums

    QLabel* Image1; // banner with the caption
    QPushButton* cxButton16; // "Inicio"
    QLineEdit* cxTextEdit1; // the typed number (read-only: only the keypad writes it)
    QLineEdit* cxTextEdit2; // the day the waiting room was opened
    QLineEdit* cxTimeEdit1; // clock

    QFrame* Panel1; // keypad
    QPushButton* digitButtons[10]; // cxButton1 .. cxButton9 are "1" .. "9", cxButton10 is "0"
    QPushButton* cxButton11; // "Corrigir"
    QPushButton* cxButton12; // "Entrada"
    QPushButton* cxButton13; // "Saída"

    QFrame* Panel2; // confirmation
    QLabel* Label3;
    QPushButton* cxButton14; // "Sim"
    QPushButton* cxButton15; // "Não"

    QFrame* Panel3; // choice among today's bookings
    QLabel* Label4;
    QLabel* dados[3]; // dados1 .. dados3
    QPushButton* cxbt[3]; // cxbt1 .. cxbt3
    QLineEdit* Edit[3]; // Edit1 .. Edit3, hidden: the row's professional

    QTimer* Timer1;

    void FormShow();
    void digitClick(int digit);
    void cxButton11Click();
    void cxButton12Click();
    void cxButton13Click();
    void cxButton14Click();
    void cxButton15Click();
    void cxButton16Click();
    void cxbtClick(int row); // 0, 1, 2
    void Timer1Timer();
    void Qsala_esperaBeforePost(db::Query& q);
    void Qsala_esperaAfterPost(db::Query& q);

    // The balance check of kind "Entrada" or "Saida"; refuses with a message.
    void VerificaEntradaSaida(const QString& kind);

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void numberCheck();
    void recordMovement(const QString& medico);
    // Shows the message to the patient and ends the current action.
    [[noreturn]] void mensagem(const QString& text);

    qint64 numPaciente_ = 0; // the patient found by the number check
};

extern TFsala_espera* Fsala_espera;

} // namespace waitroom
