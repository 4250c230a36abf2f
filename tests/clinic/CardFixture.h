#pragma once

// A clinic on a fresh database for the patient-card and viewer tests: three users with different
// rights, three patients (one with a consultation, one with a booking), the live settings with an
// attachments folder; the main window started from ini.ini and logged in, so the patient list is
// open as a user finds it. The card is opened as the list opens it and driven inside the modal
// driver, as a user drives it.

#include "DialogScript.h"
#include "TestDb.h"
#include "Ucrm.h"
#include "Upaciente.h"
#include "fprincipal.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace cardtest
{

using clinic::Fcrm;
using clinic::Fpai;
using clinic::TFpaciente;

enum Patient { joao = 1, maria = 2, rita = 3 };
enum User { anaSa = 1, rui = 2, marta = 3 };

// Types as a user does, one key at a time (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        if (ch.unicode() < 0x80 && ch.isPrint())
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Replaces the text of an editor by typing over it; Enter leaves it.
inline void retype(QLineEdit* e, const QString& text)
{
    e->setFocus();
    e->selectAll();
    if (text.isEmpty())
        QTest::keyClick(e, Qt::Key_Delete);
    else
        typeText(e, text);
    QTest::keyClick(e, Qt::Key_Return);
}

// The card shown by the modal driver: it is shown, the test acts on it as a user, then returns.
inline void onCard(testing::ModalQueue& modals, std::function<void(TFpaciente&)> act)
{
    modals.push([act](QDialog& d) {
        auto* card = qobject_cast<TFpaciente*>(&d);
        if (!card) {
            QTest::qFail("the modal window is not the patient card", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        d.show();
        act(*card);
        return d.result();
    });
}

struct Clinic {
    QString dbPath;
    QString workDir;
    QString oldDir;
    QString anexos; // the attachments folder, with its trailing separator
    std::unique_ptr<clinic::TFpai> main;

    void setUp(const QString& user = QStringLiteral("Ana Sá"), const QString& password = QStringLiteral("ana123"))
    {
        static int n = 0;
        ++n;
        workDir = testing::TestDb::tempDir() + QStringLiteral("/card-wd%1").arg(n);
        anexos = testing::TestDb::tempDir() + QStringLiteral("/anexos%1/").arg(n);
        QDir().mkpath(workDir);
        QDir().mkpath(anexos);
        dbPath = testing::TestDb::freshCopy();
        {
            auto c = testing::TestDb::connect(dbPath);
            seed(*c, anexos);
        }
        testing::TestDb::writeIni(workDir, testing::TestDb::location(dbPath));
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir);
        main = std::make_unique<clinic::TFpai>();
        main->resize(1200, 800);
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        login(user, password);
    }

    void login(const QString& name, const QString& password)
    {
        const int i = main->cxutilizador->findText(name);
        QVERIFY2(i >= 0, qPrintable(name));
        main->cxutilizador->setCurrentIndex(i);
        Q_EMIT main->cxutilizador->activated(i);
        main->cxpassword->setText(password);
        QVERIFY(ui::guarded([&] { main->Button1Click(); }));
        QVERIFY(main->loggedIn());
        QVERIFY(Fcrm != nullptr);
    }

    void tearDown()
    {
        clinic::modo_remoto = 0;
        main.reset();
        QVERIFY(Fcrm == nullptr);
        QDir::setCurrent(oldDir);
    }

    db::Connection& db() { return *Fpai->IBODatabase1; }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }
    int count(const QString& sql, const QVariantList& params = {}) { return scalar(sql, params).toInt(); }

    // Moves the patient list to a patient.
    static void select(int patient) { QVERIFY(Fcrm->Qcrm->locate(QStringLiteral("NUM_PACIENTE"), patient)); }

    // Access-log rows written after `afterId`, as "NUM_CLIENTE|DESCRICAO|UTILIZADOR|ORIGEM".
    QStringList logRows(int afterId = 0)
    {
        db::Query q(&db());
        q.sql() << QStringLiteral("select * from log_cliente where id > :id order by id");
        q.setParam(QStringLiteral("id"), afterId);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.field("NUM_CLIENTE").asString(), q.field("DESCRICAO").asString(),
                           q.field("UTILIZADOR").asString(), q.field("ORIGEM").asString());
        return out;
    }
    int lastLogId() { return scalar(QStringLiteral("select coalesce(max(id), 0) from log_cliente")).toInt(); }

    static void seed(db::Connection& c, const QString& anexos)
    {
        auto user = [&](int code, const QString& name, const QString& pass, int inserir, int admin, int historico) {
            c.execute(
                QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                               "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo, "
                               "ver_historico, alerta) values (?, ?, ?, ?, 1, 1, ?, 1, 1, 1, ?, 0)"),
                { code, name, pass, inserir, admin, historico });
        };
        user(anaSa, QStringLiteral("Ana Sá"), QStringLiteral("ana123"), 1, 1, 1);
        user(rui, QStringLiteral("Rui Lopes"), QStringLiteral("rui123"), 1, 0, 0); // no history, not admin
        user(marta, QStringLiteral("Marta"), QStringLiteral("marta123"), 0, 0, 1); // may not insert

        c.execute(QStringLiteral("insert into paciente (num_paciente, nome, localidade, contacto1, contacto2, "
                                 "data_nascimento, sexo, responsavel) values (?, ?, ?, ?, ?, ?, ?, 1)"),
            { joao, QStringLiteral("João Gonçalves"), QStringLiteral("Porto"), QStringLiteral("912345678"),
                QStringLiteral("225550000"), QDate(1980, 5, 10), 1 });
        c.execute(QStringLiteral("insert into paciente (num_paciente, nome, localidade, contacto1, contacto2, sexo, "
                                 "responsavel) values (?, ?, ?, ?, ?, ?, 1)"),
            { maria, QStringLiteral("Maria Sousa"), QStringLiteral("Lisboa"), QStringLiteral("213334444"),
                QStringLiteral("961112222"), 2 });
        c.execute(
            QStringLiteral("insert into paciente (num_paciente, nome, localidade, responsavel) values (?, ?, ?, 1)"),
            { rita, QStringLiteral("Rita Antunes"), QStringLiteral("Faro") });
        c.execute(QStringLiteral(
                      "insert into historico_paciente (id, num_paciente, data, hora, peso, tensao_arterial, "
                      "descricao_consulta, exames_clinicos, diagnostico, medico, descricao, cod_lesao, "
                      "primeira_consulta, utilizador) values (0, ?, date '2024-03-01', time '10:30:00', 70.5, '12/8', "
                      "?, 'Raio X', 'Lombalgia', 2, 'Nota', 4, 1, 'Rui Lopes')"),
            { maria, QStringLiteral("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0 Dor lombar\\par}") });
        c.execute(
            QStringLiteral(
                "insert into agenda (id, num_paciente, datahora_inicio, datahora_fim, titulo, resource_id) "
                "values (0, ?, timestamp '2030-01-07 10:00', timestamp '2030-01-07 11:00', 'Consulta', 'Ana Sá')"),
            { rita });
        c.execute(QStringLiteral(
                      "insert into config (id, caminho_anexos, anexos_remotos, remetente_sms) values (1, ?, ?, ?)"),
            { anexos, QStringLiteral("/srv/remoto/anexos/"), QStringLiteral("Clinica") });
    }
};

} // namespace cardtest
