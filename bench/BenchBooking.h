#pragma once

// Saving one booking as the booking dialog saves it, shared by the benches that time it: through
// the shared bookings cursor and all its rules, and the bare statements of the same save.
#include "BenchSupport.h"
#include "Ucrm.h"
#include "Umarcacao_agenda.h"
#include "fprincipal.h"
#include "ui/Guard.h"

#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <memory>

namespace bench
{

// A clinic of 48 professionals (two shifts a weekday) and user "Ana Sá" (password ana123, no
// column of her own); `bookings` one-hour bookings on weekdays from `first` on, eight a day per
// professional; as many patients as bookings (patient 1 with an approved pack of group 1), one
// specialty and one treatment group with alerts; settings without SMS after a booking.
constexpr int professionals = 48;
inline void seedBookings(db::Connection& c, int bookings, const QDate& first)
{
    QString days, values;
    for (const char* d : { "seg", "ter", "qua", "qui", "sex" }) {
        days += QStringLiteral(", %1_entrada, %1_saida, %1_entrada2, %1_saida2").arg(QLatin1String(d));
        values += QStringLiteral(", '09:00', '13:00', '14:00', '18:00'");
    }
    c.execute(QStringLiteral(
        "insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, editar_dados, "
        "eliminar_dados, administrador, todos_pacientes, agenda, activo) "
        "values (1000, 'Ana Sá', 'ana123', 1, 1, 1, 1, 1, 0, 1)"));
    c.execute(QStringLiteral("execute block as declare p integer = 1; begin while (p <= %1) do begin "
                             "insert into utilizador (cod_utilizador, nome, password_utilizador, agenda, activo%2) "
                             "values (:p, 'Profissional ' || :p, 'x', 1, 1%3); p = p + 1; end end")
                  .arg(professionals)
                  .arg(days, values));
    c.execute(QStringLiteral("insert into config (id, enviar_sms_apos_marcacao, antecedencia_sms, num_max_marcacoes, "
                             "horario_inicio, horario_fim, escala_tempo, cor_feriado) "
                             "values (1, 0, '02:00', 1000, '08:00', '20:00', '30', '8421631')"));
    c.execute(QStringLiteral("insert into especialidade (id, descricao, cor, multi_item, envia_sms) "
                             "values (1, 'Fisioterapia', '255', 0, 0)"));
    c.execute(QStringLiteral("insert into grupo_lesao (id, descricao, alertas) values (1, 'Joelho', 1)"));
    c.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                             "insert into paciente (num_paciente, nome, contacto1, responsavel) "
                             "values (:i, 'Paciente ' || :i, '91' || lpad(:i, 7, '0'), 1000); i = i + 1; end end")
                  .arg(bookings));
    c.execute(
        QStringLiteral("insert into lancamento_sessoes (id, num_paciente, grupo, num_sessoes, sessoes_utilizadas, "
                       "validado, alta) values (0, 1, 1, 10, 2, 1, 0)"));
    c.execute(QStringLiteral(
        "execute block as "
        "declare d date = '%3'; declare n integer = 0; declare p integer; declare s integer; "
        "declare h integer; declare t timestamp; "
        "begin while (n < %1) do begin "
        "  if (extract(weekday from d) between 1 and 5) then begin "
        "    p = 1; "
        "    while (p <= %2 and n < %1) do begin "
        "      s = 0; "
        "      while (s < 8 and n < %1) do begin "
        "        h = iif(s < 4, 9 + s, 10 + s); t = dateadd(h hour to cast(d as timestamp)); "
        "        insert into agenda (id, datahora_inicio, datahora_fim, titulo, event_type, cor, options, state, "
        "          utilizador, resource_id, num_paciente, cod_especialidade, consulta_concluida, sms) "
        "        values (0, :t, dateadd(1 hour to :t), 'Consulta [' || :n || ']', 0, 255, 2, 0, 'Ana Sá', "
        "          'Profissional ' || :p, mod(:n, %1) + 1, 1, 0, 0); "
        "        n = n + 1; s = s + 1; "
        "      end p = p + 1; "
        "    end "
        "  end d = d + 1; "
        "end end")
                  .arg(bookings)
                  .arg(professionals)
                  .arg(first.toString(Qt::ISODate)));
}

// The first weekday of a history of `bookings` whose last third lies after today.
inline QDate firstDayWithFutureThird(int bookings)
{
    const int weekdays = bookings / (professionals * 8) + 1;
    QDate first = QDate::currentDate();
    for (int back = weekdays * 2 / 3; back > 0; first = first.addDays(-1))
        if (first.addDays(-1).dayOfWeek() <= 5)
            --back;
    return first;
}

// One save through every rule, the dialog open as when a user saves, on `day` 10:00-11:00 for
// `resource`: timed from post() to its return (before-post rules, the write, the after-post
// re-read and relocation), and the two parts through the cursor's own events. Negative when the
// save was refused.
inline double saveBooking(const QDate& day, const QString& resource, double* rulesMs, double* afterMs)
{
    std::unique_ptr<clinic::TFmarcacao> dlg(new clinic::TFmarcacao(clinic::Fpai));
    db::Query* a = clinic::Fcrm->Qagenda;
    ui::guarded([&] { a->append(); });
    a->field("DATAHORA_INICIO").setValue(QDateTime(day, QTime(10, 0)));
    a->field("DATAHORA_FIM").setValue(QDateTime(day, QTime(11, 0)));
    a->field("COD_ESPECIALIDADE").setValue(1);
    a->field("RESOURCE_ID").setValue(resource);
    a->field("GRUPO_LESAO").setValue(1);
    a->field("TITULO").setValue(QStringLiteral("Nova"));
    QElapsedTimer part;
    const auto saved = a->events;
    a->events.beforePost = [&](db::Query& q) {
        part.start();
        saved.beforePost(q);
        *rulesMs = part.nsecsElapsed() / 1e6;
    };
    a->events.afterPost = [&](db::Query& q) {
        part.start();
        saved.afterPost(q);
        *afterMs = part.nsecsElapsed() / 1e6;
    };
    QElapsedTimer t;
    t.start();
    const bool ok = ui::guarded([&] { a->post(); });
    const double ms = t.nsecsElapsed() / 1e6;
    a->events = saved;
    if (!ok || a->isEditing()) {
        std::printf("the save was refused\n");
        ui::guarded([&] { a->cancel(); });
        return -1;
    }
    return ms;
}

// The bare write of the same save: the INSERT with its key read back.
inline void bareBookingWrite(db::Connection& c, const QDateTime& start, const QString& resource)
{
    c.scalar(
        QStringLiteral(
            "insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, num_paciente, "
            "cod_especialidade, grupo_lesao, event_type, options, state, utilizador, consulta_concluida, cor, sms) "
            "values (0, ?, ?, 'Nova', ?, 1, 1, 1, 0, 2, 0, 'Ana Sá', 0, 255, 0) returning id"),
        { start, start.addSecs(3600), resource });
}

// What a cursor reads again after a post, as the bare client reads it: its statement to the
// `given` rows it had read (all when negative; a cursor reading on demand, nothing scrolled, its
// first batch) and, in the same transaction, the saved row by its key when the statement has not
// reached it (`keyed`, none when its SQL is empty).
struct ReRead {
    Statement held;
    int given = -1;
    Statement keyed;
};
inline ReRead reReadOf(db::Query& cursor)
{
    ReRead r { statementOf(cursor), cursor.allFetched() ? -1 : int(db::Query::fetchBatch), {} };
    if (r.given >= 0 && cursor.currentRow() >= r.given)
        r.keyed = { cursor.rowsByKeyStatement(1),
            r.held.params + QVariantList { cursor.field(cursor.keyField()).value() } };
    return r;
}
inline void bareReRead(db::Connection& c, const ReRead& r)
{
    c.transaction().run([&](unsigned int* tr) {
        bareFetchIn(c, tr, r.held, r.given);
        if (!r.keyed.sql.isEmpty())
            bareFetchIn(c, tr, r.keyed);
    });
}

// `saves` saves, each on the day `nextDay` gives; after the first, which warms up, the fastest
// whole save with the statements its rules ran (through the list window's two rule cursors), each
// part at its best over them all (one slow write to the disk does not make a figure), and the keys
// of every booking saved.
struct SaveTimes {
    double ms = -1, rulesMs = 0, afterMs = 0;
    QVector<Statement> rules;
    QVariantList saved;
};
inline SaveTimes bestSave(const std::function<QDate()>& nextDay, const QString& resource, int saves = 4)
{
    SaveTimes best;
    QVariantList saved;
    for (int i = 0; i < saves; ++i) {
        SaveTimes one;
        StatementLog log({ clinic::Fcrm->Qgeral, clinic::Fcrm->Qaux });
        one.ms = saveBooking(nextDay(), resource, &one.rulesMs, &one.afterMs);
        one.rules = log.statements;
        if (one.ms < 0)
            continue;
        saved << clinic::Fcrm->Qagenda->field("ID").value();
        if (i == 0)
            continue;
        if (best.ms < 0) {
            best = one;
            continue;
        }
        if (one.ms < best.ms) {
            best.ms = one.ms;
            best.rules = one.rules;
        }
        best.rulesMs = std::min(best.rulesMs, one.rulesMs);
        best.afterMs = std::min(best.afterMs, one.afterMs);
    }
    best.saved = saved;
    return best;
}

// The same save by the bare client. The statements the rules of `live` ran, with their values,
// moved to a day like the live save's (its weekday, nothing booked yet: the rules ran before the
// booking was written, and a day that holds it answers more slowly), from `start` on; the write,
// weeks after that day; and what the program runs after the post on `cursor` (the shared bookings
// cursor, as the saves of `live` left it): its re-read (reReadOf) and the booking's patient's date.
inline SaveTimes bareSave(db::Connection& c, const SaveTimes& live, const QDateTime& start, const QString& resource,
    db::Query& cursor, double* writeMs = nullptr)
{
    QDate liveDay;
    for (const Statement& st : live.rules)
        for (const QVariant& v : st.params)
            if (!liveDay.isValid() && v.typeId() == QMetaType::QDateTime)
                liveDay = v.toDateTime().date();
    auto booked = [&c](const QDate& d) {
        return c.scalar(
                    QStringLiteral("select count(*) from agenda where datahora_inicio >= ? and datahora_inicio < ?"),
                    { QDateTime(d, QTime(0, 0)), QDateTime(d.addDays(1), QTime(0, 0)) })
                   .toInt()
            > 0;
    };
    QDate day = start.date();
    while (liveDay.isValid() && (day.dayOfWeek() != liveDay.dayOfWeek() || booked(day)))
        day = day.addDays(1);
    SaveTimes t;
    for (Statement st : live.rules) {
        if (liveDay.isValid()) {
            st.sql.replace(liveDay.toString(Qt::ISODate), day.toString(Qt::ISODate));
            for (QVariant& v : st.params)
                if (v.typeId() == QMetaType::QDateTime)
                    v = v.toDateTime().addDays(liveDay.daysTo(day));
        }
        t.rules << st;
    }
    t.rulesMs = timeMs([&] {
        for (const Statement& st : std::as_const(t.rules))
            bareFetch(c, st);
    });
    int extra = 0;
    const double write
        = timeMs([&] { bareBookingWrite(c, QDateTime(day, start.time()).addDays(7 * ++extra), resource); });
    const ReRead reRead = reReadOf(cursor);
    const QVariant patient = cursor.field("NUM_PACIENTE").value();
    const QString date = QStringLiteral("update paciente a set a.ultima_nota=current_date where a.num_paciente=")
        + QString::number(patient.toLongLong());
    t.afterMs = timeMs([&] {
        bareReRead(c, reRead);
        if (!patient.isNull())
            c.execute(date);
    });
    t.ms = t.rulesMs + write + t.afterMs;
    if (writeMs)
        *writeMs = write;
    return t;
}

} // namespace bench
