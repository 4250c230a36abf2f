#pragma once

// A clinic on a fresh database for the booking tests: three professionals with shifts, settings
// with an SMS account, specialties, patients with various phone numbers, treatment groups; the
// main window logged in as "Ana Sá" and the patient list open. The booking dialog is driven as a
// user drives it: typing into its editors, choosing from its lists and clicking its buttons.

#include "DialogScript.h"
#include "GridClicks.h"
#include "HttpRecorder.h"
#include "MainSession.h"
#include "TestDb.h"
#include "Ucrm.h"
#include "Umarcacao_agenda.h"
#include "fprincipal.h"
#include "net/SmsGateway.h"
#include "scheduler/Scheduler.h"
#include "ui/DataWidgets.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace bookingtest
{

using clinic::Fcrm;
using clinic::Fpai;
using clinic::TFmarcacao;

// A Monday well in the future, so that "now" never gets in the way.
inline QDate monday()
{
    QDate d(2031, 3, 3);
    while (d.dayOfWeek() != 1)
        d = d.addDays(1);
    return d;
}

inline QDateTime at(const QString& hhmm, int dayOffset = 0)
{
    return QDateTime(monday().addDays(dayOffset), QTime::fromString(hhmm, QStringLiteral("hh:mm")));
}

struct Clinic : testing::MainSession {

    // Patients by number.
    static constexpr int joao = 1; // 912 345 678 / 936666666
    static constexpr int maria = 2; // 91234567 (8 digits) / 221112222
    static constexpr int rita = 3; // +351911111111 / 251000000: no number begins with 9
    static constexpr int pedro = 4; // 222 / 967777777: only the second
    // Specialties.
    static constexpr int fisioterapia = 1; // SMS text, sends SMS, one at a time
    static constexpr int pilates = 2; // several at once, no SMS
    static constexpr int osteopatia = 3; // sends SMS but has no text
    static constexpr int postura = 4; // "&" and "#" in its own name

    void setUp(const QString& who = QStringLiteral("Ana Sá"), const QString& password = QStringLiteral("ana123"))
    {
        dbPath = testing::TestDb::freshCopy();
        {
            auto c = testing::TestDb::connect(dbPath);
            seed(*c);
        }
        start(QStringLiteral("booking-wd"));
        login(who, password);
    }

    void tearDown()
    {
        net::setSmsGatewayBase(QString());
        stop();
    }

    static void seed(db::Connection& c)
    {
        const QString shifts = QStringLiteral("'09:00','13:00','14:00','18:00'");
        QString days;
        QString values;
        for (const char* d : { "seg", "ter", "qua", "qui", "sex" }) {
            days += QStringLiteral(", %1_entrada, %1_saida, %1_entrada2, %1_saida2").arg(QLatin1String(d));
            values += QStringLiteral(", ") + shifts;
        }
        auto user = [&](int code, const QString& name, const QString& pass, int eliminar) {
            c.execute(
                QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                               "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo%1) "
                               "values (%2, %3, %4, 1, 1, %5, 1, 1, 1, 1%6)")
                    .arg(days)
                    .arg(code)
                    .arg(db::sqlQuote(name), db::sqlQuote(pass))
                    .arg(eliminar)
                    .arg(values));
        };
        user(1, QStringLiteral("Ana Sá"), QStringLiteral("ana123"), 1);
        user(2, QStringLiteral("Rui D'Almeida"), QStringLiteral("rui123"), 1);
        user(3, QStringLiteral("Marta"), QStringLiteral("marta123"), 0);
        c.execute(QStringLiteral(
            "insert into config (id, enviar_sms_apos_marcacao, antecedencia_sms, user_sms, pass_sms, remetente_sms, "
            "num_max_marcacoes) values (1, 0, '02:00', 'clínica.sá', 'segredo', 'Clínica+Sá', 3)"));
        c.execute(
            QStringLiteral("insert into especialidade (id, descricao, cor, multi_item, texto_sms, envia_sms) values "
                           "(1, 'Fisioterapia', '255', 0, ?, 1)"),
            { QStringLiteral("Olá! [especialidade] a [data] às [hora] ([DATA]). Responda #SIM & traga o cartão") });
        c.execute(
            QStringLiteral("insert into especialidade (id, descricao, cor, multi_item, texto_sms, envia_sms) values "
                           "(2, 'Pilates', '65280', 1, null, 0)"));
        c.execute(
            QStringLiteral("insert into especialidade (id, descricao, cor, multi_item, texto_sms, envia_sms) values "
                           "(3, 'Osteopatia', '16711680', 0, null, 1)"));
        c.execute(
            QStringLiteral("insert into especialidade (id, descricao, cor, multi_item, texto_sms, envia_sms) values "
                           "(4, 'Dor & Postura #2', '8421504', 0, '[especialidade]: [hora] [hora]', 1)"));
        auto patient = [&](int n, const QString& name, const QString& c1, const QString& c2) {
            c.execute(
                QStringLiteral("insert into paciente (num_paciente, nome, contacto1, contacto2, responsavel) values "
                               "(?, ?, ?, ?, 1)"),
                { n, name, c1, c2 });
        };
        patient(joao, QStringLiteral("João Gonçalves"), QStringLiteral("912 345 678"), QStringLiteral("936666666"));
        patient(maria, QStringLiteral("Maria Lopes"), QStringLiteral("91234567"), QStringLiteral("221112222"));
        patient(rita, QStringLiteral("Rita Antunes"), QStringLiteral("+351911111111"), QStringLiteral("251000000"));
        patient(pedro, QStringLiteral("Pedro Reis"), QStringLiteral("222"), QStringLiteral("967777777"));
        c.execute(QStringLiteral("insert into grupo_lesao (id, descricao, alertas) values (1, 'Joelho', 1)"));
        c.execute(QStringLiteral("insert into grupo_lesao (id, descricao, alertas) values (2, 'Ombro', 0)"));
    }

    // A stored booking written straight into the table (what other workstations left there).
    int addBooking(const QString& resource, const QDateTime& start, const QDateTime& end,
        int especialidade = fisioterapia, int paciente = joao, const QString& titulo = QStringLiteral("Existente"))
    {
        const int id
            = scalar(QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, "
                                    "cod_especialidade, num_paciente, event_type, options, state, sms) "
                                    "values (0, ?, ?, ?, ?, ?, ?, 0, 2, 0, 0) returning id"),
                { start, end, titulo, resource, especialidade, paciente })
                  .toInt();
        Fcrm->Qagenda->refresh();
        return id;
    }

    void setLimit(int n) { settings(QStringLiteral("num_max_marcacoes"), n); }
    void settings(const QString& column, const QVariant& value)
    {
        db().execute(QStringLiteral("update config set %1 = ? where id = 1").arg(column), { value });
        Fpai->Qregisto->refresh();
    }

    void choosePatient(int num) { QVERIFY(Fcrm->Qcrm->locate(QStringLiteral("NUM_PACIENTE"), num)); }
};

// ---- the user's hands

inline void activate(QWidget* w)
{
    w->show();
    QApplication::setActiveWindow(w);
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// Focus on the editor, select what it shows, type, press Enter.
inline void typeInto(QLineEdit* e, const QString& text)
{
    e->setFocus(Qt::TabFocusReason);
    e->selectAll();
    for (const QChar ch : text) {
        if (ch.unicode() < 128)
            QTest::keyClick(e, char(ch.unicode()));
        else // keyClicks takes ASCII only
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    QTest::keyClick(e, Qt::Key_Return);
}

inline void typeDateTime(clinic::DateTimeEditor* e, const QDateTime& dt)
{
    typeInto(e->datePart, dt.date().toString(QStringLiteral("dd/MM/yyyy")));
    typeInto(e->timePart, dt.time().toString(QStringLiteral("hh:mm")));
}

// The user opens the drop-down and picks the line with that text.
inline void pick(QComboBox* box, const QString& text)
{
    const int i = box->findText(text);
    QVERIFY2(i >= 0, qPrintable(QStringLiteral("no item %1").arg(text)));
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
}

inline void click(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// What the user enters for a booking: start, end (typed after the start, as the end-time rule
// rewrites the end when the focus leaves the start), specialty and professional.
struct Entry {
    QDateTime start, end;
    QString especialidade = QStringLiteral("Fisioterapia");
    QString profissional = QStringLiteral("Ana Sá");
    QString assunto = QStringLiteral("Consulta");
};

inline void fill(TFmarcacao& m, const Entry& e)
{
    typeInto(m.cxDBTextEdit3, e.assunto);
    typeDateTime(m.cxDBDateEdit1, e.start);
    typeDateTime(m.cxDBDateEdit2, e.end);
    if (!e.especialidade.isEmpty())
        pick(m.cxDBLookupComboBox2, e.especialidade);
    if (!e.profissional.isEmpty())
        pick(m.cxDBLookupComboBox1, e.profissional);
}

// Opens a new booking through the dialog, runs `act` on the shown dialog, and returns when the
// dialog is closed and destroyed.
inline bool newBooking(testing::ModalQueue& modal, const std::function<void(TFmarcacao&)>& act)
{
    modal.push([act](QDialog& d) {
        auto& m = static_cast<TFmarcacao&>(d);
        activate(&m);
        act(m);
        if (m.isVisible()) {
            // A refusal left it open: the user gives up.
            Fcrm->Qagenda->cancel();
            m.reject();
        }
        return m.result();
    });
    return clinic::openNewBooking();
}

// Opens a stored booking in the dialog (browsing) and runs `act` on it.
inline bool openStored(testing::ModalQueue& modal, int id, const std::function<void(TFmarcacao&)>& act)
{
    modal.push([act](QDialog& d) {
        auto& m = static_cast<TFmarcacao&>(d);
        activate(&m);
        act(m);
        if (m.isVisible() && Fcrm->Qagenda->isEditing())
            Fcrm->Qagenda->cancel();
        m.reject();
        return m.result();
    });
    return clinic::openBooking(id);
}

} // namespace bookingtest
