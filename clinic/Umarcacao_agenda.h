#pragma once

#include "db/Query.h"

#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QTime>
#include <QVariant>

class QLabel;
class QToolButton;
class QPushButton;
class QVBoxLayout;

namespace ui
{
class DBEdit;
class DBMemo;
class DBCheckBox;
class DBDateEdit;
class DBTimeEdit;
class DBLookupCombo;
} // namespace ui

namespace sched
{
class Scheduler;
class Storage;
struct CellStyle;
} // namespace sched

namespace clinic
{

// A date-and-time editor over one timestamp field: the date part and the time part are two
// data-bound editors on the same field.
class DateTimeEditor : public QWidget
{
    Q_OBJECT
public:
    explicit DateTimeEditor(QWidget* parent = nullptr);
    void setDataBinding(db::DataSource* ds, const QString& fieldName);
    // What the editor holds now (invalid when it holds no date).
    QDateTime value() const;
    bool holds(const QWidget* w) const; // w is this editor or one of its parts
    ui::DBDateEdit* datePart;
    ui::DBTimeEdit* timePart;

Q_SIGNALS:
    void valueChanged(); // the shown date or time changed (user or dataset)
};

// The "Contacto" box: a list the program fills; the user sees it but cannot change it.
class ReadOnlyCombo : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override { }

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
};

// The booking dialog: one booking of Fcrm.Qagenda, its patient from Fcrm.Qcrm. The booking rules
// run in TFcrm's cursor events and read this dialog's controls while it exists.
// Callers: create it (Fmarcacao), append to or position Fcrm.Qagenda, show it modally (its show
// step runs when it is shown), destroy it. openNewBooking / openBooking do exactly that.
class TFmarcacao : public QDialog
{
    Q_OBJECT
public:
    explicit TFmarcacao(QWidget* parent = nullptr);
    ~TFmarcacao() override;

    // Own queries.
    db::Query* Qutilizador; // professionals (agenda=1); current row = chosen professional
    db::DataSource* Ds_Utilizador;
    db::Query* Qespecialidade; // specialties; current row = chosen specialty
    db::DataSource* Ds_especialidade;
    db::Query* Qagenda; // the chosen professional's bookings of the shown day, for the day view
    db::DataSource* Ds_agenda;
    db::Query* Qferiados; // holiday test of one painted day
    db::Query* Qgrupo_lesao; // treatment groups, opened at creation (no control shows them)

    // Controls, top to bottom.
    ui::DBEdit* cxDBButtonEdit1; // patient number (read-only) with its ellipsis button
    QToolButton* cxDBButtonEdit1Button;
    ui::DBEdit* cxDBTextEdit1; // patient name
    ui::DBEdit* cxDBTextEdit3; // "Assunto"
    ui::DBCheckBox* cxEnviar_SMS; // "SMS"
    ReadOnlyCombo* cxComboBox1; // "Contacto": mobile number of the confirmation SMS
    ui::DBMemo* cxDBMemo1; // "Texto"
    DateTimeEditor* cxDBDateEdit1; // "Inicio"
    DateTimeEditor* cxDBDateEdit2; // "Fim"
    ui::DBLookupCombo* cxDBLookupComboBox2; // "Especialidade"
    ui::DBLookupCombo* cxDBLookupComboBox1; // "Agendar para"
    sched::Scheduler* cxScheduler1; // day view of the chosen professional
    sched::Storage* cxSchedulerDBStorage1;
    QWidget* Panel1; // toolbar
    QToolButton* cxButton2; // New
    QToolButton* cxButton3; // Edit
    QToolButton* cxButton5; // Save
    QToolButton* cxButton4; // Cancel
    QToolButton* cxButton6; // Delete
    QToolButton* cxButton1; // patient card
    // Never shown.
    QToolButton* Image2; // first booking
    QToolButton* Image3; // previous
    QToolButton* Image5; // next
    QToolButton* Image4; // last
    QPushButton* cxButton7; // "Novo Paciente"
    QPushButton* Button1; // "calc data fim"
    QTime cxTimeEdit2; // default length of a booking (01:30)

    // Handlers.
    void FormCreate();
    void FormShow();
    void Button1Click();
    void cxDBDateEdit1Exit();
    void cxDBLookupComboBox1PropertiesChange();
    void cxDBDateEdit1PropertiesChange();
    void cxScheduler1SelectionChanged();
    void cxDBLookupComboBox2PropertiesChange();
    bool cxScheduler1IsWorkTime(const QDateTime& t);
    sched::CellStyle cxScheduler1StylesGetContentStyle(const QDateTime& t);
    void cxDBButtonEdit1PropertiesButtonClick();
    void cxButton2Click();
    void cxButton3Click();
    void cxButton5Click();
    void cxButton4Click();
    void cxButton6Click();
    void cxButton1Click();
    bool FormClose(); // false: the dialog stays open
    void Image2Click();
    void Image3Click();
    void Image5Click();
    void Image4Click();
    void cxButton7Click();

    // Steps 1-3 of the show step: the patient's numbers that begin with "9".
    void fillContactos();

    static constexpr int heightWithDayView = 647; // from the start: room for the day view

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    bool editing() const;
    void openDayView();
    void presetSms();
    void followList(db::Query* list, const QString& keyField, const QVariant& key);
    bool closing_ = false;
};

extern TFmarcacao* Fmarcacao;

// The patient card's booking buttons (and any other caller):
// a new booking for Fcrm.Qcrm's current patient; false when the insert was refused.
bool openNewBooking();
// The stored booking with that ID, browsing (Fcrm.Qagenda is moved to it; a dialog is created
// only when none is open); false when there is no such booking.
bool openBooking(const QVariant& id);

} // namespace clinic
