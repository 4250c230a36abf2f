#pragma once

// A clinic on a fresh database for the patient-list tests: three users with different rights,
// a dozen patients (accents, apostrophes, phones with and without blanks, towns, ages, consent),
// a record, a booking, an attachment and a session pack; the main window started from ini.ini
// and logged in, so the patient list is open as a user finds it.

#include "DialogScript.h"
#include "MainSession.h"
#include "TestDb.h"
#include "Ucrm.h"
#include "fprincipal.h"
#include "ui/DBGrid.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace crmtest
{

using clinic::Fcrm;
using clinic::Fpai;

// Patients by number.
enum Patient {
    joao = 1, // Porto, "912 345 678" / "936666666", e-mail, 45 years, consent 1, Professor; Ana's
    maria = 2, // "Maria da Conceição", Lisboa, e-mail '' , 30 years, consent 0; Rui's
    ana = 3, // "Ana D'Almeida", Évora, nº CC "12 345 678", 20 years, consent null; Rui's
    jose = 4, // "JOSÉ ÁLVARO", "porto", no birth date; Ana's; only a session pack
    rita = 5, // "Rita Antunes", Porto, e-mail; Ana's; has a booking
    pedro = 6, // "Pedro Reis", "Sant'Ana"; Ana's; has an attachment
    sofia = 7, // "Sofia Lima"; Ana's; has a consultation record
    last = 12 // 8..12: "Paciente n", Ana's
};

enum User { anaSa = 1, rui = 2, marta = 3 };

struct Clinic : testing::MainSession {
    std::function<void(int)> cardLink; // the card's own link, put back after each test
    int morePatients = 0; // set before setUp: patients last+1 .. last+morePatients, "Paciente n", Ana's

    static int year() { return QDate::currentDate().year(); }

    void setUp(const QString& user = QStringLiteral("Ana Sá"), const QString& password = QStringLiteral("ana123"))
    {
        cardLink = clinic::TFcrm::openPatientCard;
        dbPath = testing::TestDb::freshCopy();
        {
            auto c = testing::TestDb::connect(dbPath);
            seed(*c);
            if (morePatients > 0)
                c->execute(QStringLiteral("execute block as declare n integer = %1; begin while (n < %2) do begin "
                                          "n = n + 1; insert into paciente (num_paciente, nome, responsavel) "
                                          "values (:n, 'Paciente ' || :n, %3); end end")
                               .arg(int(last))
                               .arg(int(last) + morePatients)
                               .arg(int(anaSa)));
        }
        start(QStringLiteral("crm-wd"), QSize(1200, 800));
        login(user, password);
    }

    void tearDown()
    {
        clinic::TFcrm::openPatientCard = cardLink;
        morePatients = 0;
        stop();
        QVERIFY(Fcrm == nullptr);
    }

    // The patient numbers a patient query holds (the list's Qcrm by default), in its order.
    static QList<int> listed(db::Query* q = nullptr)
    {
        QList<int> out;
        if (!q)
            q = Fcrm->Qcrm;
        if (!q->active())
            return out;
        const int col = q->field(QStringLiteral("NUM_PACIENTE")).index();
        for (int r = 0; r < q->rowCount(); ++r)
            out << q->valueAt(r, col).toInt();
        return out;
    }
    static QList<int> sorted(QList<int> l)
    {
        std::sort(l.begin(), l.end());
        return l;
    }
    static QList<int> all()
    {
        QList<int> l;
        for (int i = joao; i <= last; ++i)
            l << i;
        return l;
    }

    // Rows of log_cliente as "NUM_CLIENTE|DESCRICAO|UTILIZADOR|ORIGEM", in key order.
    QStringList logRows()
    {
        db::Query q(&db());
        q.sql() << QStringLiteral("select * from log_cliente where datahora is not null order by id");
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1|%2|%3|%4")
                       .arg(q.field("NUM_CLIENTE").asString(), q.field("DESCRICAO").asString(),
                           q.field("UTILIZADOR").asString(), q.field("ORIGEM").asString());
        return out;
    }

    static void seed(db::Connection& c)
    {
        auto user = [&](int code, const QString& name, const QString& pass, int rights, int admin, int todos) {
            c.execute(
                QStringLiteral(
                    "insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                    "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo, ver_historico) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?, 1, 1, 1)"),
                { code, name, pass, rights, rights, rights, admin, todos });
        };
        user(anaSa, QStringLiteral("Ana Sá"), QStringLiteral("ana123"), 1, 1, 1);
        // An administrator who still sees only his own patients.
        user(rui, QStringLiteral("Rui D'Almeida"), QStringLiteral("rui123"), 1, 1, 0);
        user(marta, QStringLiteral("Marta"), QStringLiteral("marta123"), 0, 0, 1);

        auto patient = [&](int n, const QVariantList& v) {
            c.execute(
                QStringLiteral("insert into paciente (num_paciente, nome, localidade, contacto1, contacto2, email, "
                               "data_nascimento, sexo, profissao, regra, responsavel, num_bi, contribuinte) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                QVariantList { n } + v);
        };
        const QVariant none;
        patient(joao,
            { QStringLiteral("João Gonçalves"), QStringLiteral("Porto"), QStringLiteral("912 345 678"),
                QStringLiteral("936666666"), QStringLiteral("joao@exemplo.pt"), QDate(year() - 45, 5, 10), 1,
                QStringLiteral("Professor"), 1, anaSa, none, none });
        patient(maria,
            { QStringLiteral("Maria da Conceição"), QStringLiteral("Lisboa"), QStringLiteral("219876543"), none,
                QString(""), QDate(year() - 30, 1, 2), 2, QStringLiteral("Enfermeira"), 0, rui, none, none });
        patient(ana,
            { QStringLiteral("Ana D'Almeida"), QStringLiteral("Évora"), QStringLiteral("966111222"), none, none,
                QDate(year() - 20, 12, 31), 2, none, none, rui, QStringLiteral("12 345 678"),
                QStringLiteral("123456789") });
        patient(jose,
            { QStringLiteral("JOSÉ ÁLVARO"), QStringLiteral("porto"), none, none, none, none, 1, none, none, anaSa,
                none, none });
        patient(rita,
            { QStringLiteral("Rita Antunes"), QStringLiteral("Porto"), QStringLiteral("253000111"), none,
                QStringLiteral("rita@exemplo.pt"), QDate(1990, 6, 15), 2, none, 1, anaSa, none, none });
        patient(pedro,
            { QStringLiteral("Pedro Reis"), QStringLiteral("Sant'Ana"), none, none, none, none, 1, none, none, anaSa,
                none, none });
        patient(sofia,
            { QStringLiteral("Sofia Lima"), QStringLiteral("Faro"), none, none, none, none, 2, none, none, anaSa, none,
                none });
        for (int n = 8; n <= last; ++n)
            patient(n,
                { QStringLiteral("Paciente %1").arg(n), none, none, none, none, none, none, none, none, anaSa, none,
                    none });

        c.execute(
            QStringLiteral("insert into historico_paciente (id, num_paciente, data, hora, descricao_consulta, medico) "
                           "values (0, ?, current_date, current_time, 'Dor lombar', 1)"),
            { sofia });
        c.execute(
            QStringLiteral(
                "insert into agenda (id, num_paciente, datahora_inicio, datahora_fim, titulo, resource_id) "
                "values (0, ?, timestamp '2030-01-07 10:00', timestamp '2030-01-07 11:00', 'Consulta', 'Ana Sá')"),
            { rita });
        c.execute(QStringLiteral("insert into anexos_paciente (id, num_paciente, nome_anexo, caminho) values (0, ?, "
                                 "'rx.jpg', 'rx.jpg')"),
            { pedro });
        c.execute(
            QStringLiteral("insert into lancamento_sessoes (id, num_paciente, nome, num_sessoes, sessoes_utilizadas) "
                           "values (0, ?, 'Pack', 10, 2)"),
            { jose });
    }
};

} // namespace crmtest
