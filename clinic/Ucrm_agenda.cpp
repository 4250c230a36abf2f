// Booking rules: the events of TFcrm's shared bookings cursor Qagenda and of the cancelled
// bookings Qagendamentos_anulados. They run whichever window started the change (agenda, booking
// dialog, patient card).
#include "BookingLinks.h"
#include "SmsConfirmation.h"
#include "Ucrm.h"
#include "Umarcacao_agenda.h"
#include "fprincipal.h"
#include "net/HttpSender.h"
#include "net/SmsGateway.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/Windows.h"

#include <QDateTime>
#include <optional>

namespace clinic
{

namespace
{

// The confirmation request of the booking being posted. Its questions are asked inside the
// before-post rule, but it is sent only once the booking has been written (after-post): a later
// refusal or a database error must not leave a message scheduled for a booking that does not exist.
struct PendingSms {
    const TFcrm* owner = nullptr;
    std::optional<net::SmsRequest> request;
};
PendingSms pendingSms;

// What the before-post rule knew of the booking being posted that its row does not hold.
struct WriteCheck {
    const TFcrm* owner = nullptr;
    bool multiItem = false;
};
WriteCheck writeCheck;

// The values of a booking being deleted: copied into agendamentos_anulados once the delete has
// gone through, so a refused or failed delete leaves no copy behind.
struct DeletedCopy {
    const TFcrm* owner = nullptr;
    bool set = false;
    QVariant inicio, fim, titulo, texto, resourceId, numPaciente;
};
DeletedCopy deletedCopy;

// The booking dialog while it exists.
TFmarcacao* bookingDialog()
{
    return Fmarcacao && ui::windowExists(QStringLiteral("Fmarcacao")) ? Fmarcacao : nullptr;
}

void refuse(const QString& text)
{
    ui::Dialogs::warning(text);
    throw Abort();
}

// The chosen specialty's row: the dialog's list kept on it, or the table when no dialog is open.
struct Specialty {
    bool found = false;
    int multiItem = 0;
    QVariant cor;
    QString textoSms;
};

Specialty specialtyOf(db::Connection* c, const QVariant& id, TFmarcacao* dlg)
{
    Specialty s;
    if (!id.isValid() || id.isNull())
        return s;
    if (dlg && dlg->Qespecialidade->active()) {
        db::Query* q = dlg->Qespecialidade;
        if (q->field(QStringLiteral("ID")).value() != id && !q->locate(QStringLiteral("ID"), id))
            return s;
        s.found = true;
        s.multiItem = q->field(QStringLiteral("MULTI_ITEM")).asInteger();
        s.cor = q->field(QStringLiteral("COR")).value();
        s.textoSms = q->field(QStringLiteral("TEXTO_SMS")).asString();
        return s;
    }
    db::Query q(c);
    q.sql().add(QStringLiteral("select multi_item, cor, texto_sms from especialidade where id = :id"));
    q.setParam(QStringLiteral("id"), id);
    q.open();
    if (!q.isEmpty()) {
        s.found = true;
        s.multiItem = q.field(QStringLiteral("MULTI_ITEM")).asInteger();
        s.cor = q.field(QStringLiteral("COR")).value();
        s.textoSms = q.field(QStringLiteral("TEXTO_SMS")).asString();
    }
    return s;
}

// Every booking the overlap test below can find starts at most the longest booking's length
// before the interval or ends within it: a range on each of the two indexes, so the test reads
// the bookings near the day, not the whole history. The same rows; an extra day covers rounding
// of the length. Nothing when an end is unknown (the test alone then decides).
QString overlapBound(const QVariant& dataini, const QVariant& datafim)
{
    if (!dataini.toDateTime().isValid() || !datafim.toDateTime().isValid())
        return QString();
    auto literal = [](const QDateTime& t) {
        return QStringLiteral("timestamp '") + t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))
            + QLatin1Char('\'');
    };
    const QString lo = literal(std::min(dataini.toDateTime(), datafim.toDateTime()));
    const QString hi = literal(std::max(dataini.toDateTime(), datafim.toDateTime()));
    return QStringLiteral("and (a.datahora_inicio between %1 - 1 - maxvalue(coalesce((select max(l.datahora_fim - "
                          "l.datahora_inicio) from agenda l), 0), 0) and %2 or a.datahora_fim between %1 and %2)")
        .arg(lo, hi);
}

// The lines shared by the overlap and the simultaneous-limit tests.
void addOverlapLines(db::Query& q, const QVariant& dataini, const QVariant& datafim)
{
    q.sql().add(QStringLiteral("select * from agenda a"));
    q.sql().add(QStringLiteral("where (((:dataini between a.datahora_inicio and a.datahora_fim) or (:datafim between "
                               "a.datahora_inicio and a.datahora_fim))"));
    q.sql().add(QStringLiteral(
        "or ((a.datahora_inicio between :dataini and :datafim) or (a.datahora_fim between :dataini and :datafim)))"));
    if (const QString bound = overlapBound(dataini, datafim); !bound.isEmpty())
        q.sql().add(bound);
}

QString weekdayPrefix(const QDate& d)
{
    static const char* names[] = { "seg", "ter", "qua", "qui", "sex", "sab", "dom" }; // Monday first
    return QString::fromLatin1(names[d.dayOfWeek() - 1]);
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a.toLongLong() == b.toLongLong();
}

// The booking itself, when it is stored (a new one has no key yet, or 0).
bool isOwnRow(const QVariant& rowId, const QVariant& ownId)
{
    return !ownId.isNull() && ownId.toLongLong() != 0 && sameValue(rowId, ownId);
}

// The overlap test's verdict on the ids of the same professional's bookings it found: any row
// conflicts unless the only one is the booking itself.
bool overlapConflict(const QVariantList& sameProfessionalIds, const QVariant& ownId)
{
    return !sameProfessionalIds.isEmpty()
        && !(sameProfessionalIds.size() == 1 && isOwnRow(sameProfessionalIds.first(), ownId));
}

// Waits for a booking another workstation is writing, then holds the settings rows until this
// transaction ends: the saves of bookings take turns, each seeing the ones before it.
void lockBookings(db::Work& w)
{
    w.lockedRows(QStringLiteral("select id from config"));
}

} // namespace

void TFcrm::connectAgendaEvents()
{
    Ds_agenda->autoEdit = false;
    Qagenda->events.beforeInsert = [this](db::Query&) { QagendaBeforeInsert(); };
    Qagenda->events.afterInsert = [this](db::Query&) { QagendaAfterInsert(); };
    Qagenda->events.beforeEdit = [this](db::Query&) { QagendaBeforeEdit(); };
    Qagenda->events.beforePost = [this](db::Query&) { QagendaBeforePost(); };
    Qagenda->events.beforeWrite = [this](db::Query&, db::Work& w) { QagendaBeforeWrite(w); };
    Qagenda->events.afterPost = [this](db::Query&) { QagendaAfterPost(); };
    // A cancelled booking drops the confirmation its save had prepared.
    Qagenda->events.afterCancel = [this](db::Query&) {
        if (pendingSms.owner == this)
            pendingSms = {};
    };
    Qagenda->events.beforeDelete = [this](db::Query&) { QagendaBeforeDelete(); };
    Qagenda->events.afterDelete = [this](db::Query&) { QagendaAfterDelete(); };
    Qagenda->events.afterScroll = [this](db::Query&) { QagendaAfterScroll(); };
    Qagendamentos_anulados->events.beforePost = [this](db::Query&) { Qagendamentos_anuladosBeforePost(); };
    Qagendamentos_anulados->events.afterPost = [this](db::Query&) { Qagendamentos_anuladosAfterPost(); };
}

void TFcrm::QagendaBeforeInsert()
{
    Fpai->verifica_inserir();
}

void TFcrm::QagendaBeforeEdit()
{
    Fpai->verifica_editar();
}

// Defaults of a new booking.
void TFcrm::QagendaAfterInsert()
{
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    Qagenda->field(QStringLiteral("DATAHORA_INICIO")).setValue(now);
    Qagenda->field(QStringLiteral("DATAHORA_FIM")).setValue(now.addSecs(QTime(0, 0).secsTo(cxTimeEdit1)));
    Qagenda->field(QStringLiteral("NUM_PACIENTE"))
        .setValue(Qcrm->active() ? Qcrm->field(QStringLiteral("NUM_PACIENTE")).value() : QVariant());
    Qagenda->field(QStringLiteral("RESOURCE_ID")).setValue(nome_utilizador);
    if (Fmarcacao)
        Fmarcacao->fillContactos();
}

void TFcrm::QagendaBeforePost()
{
    pendingSms = {};
    writeCheck = {};
    TFmarcacao* dlg = bookingDialog();
    db::Query& a = *Qagenda;
    const bool inserting = a.state() == db::Query::Insert;
    const QVariant ownId = a.field(QStringLiteral("ID")).value();
    const QString resource = a.field(QStringLiteral("RESOURCE_ID")).asString();
    const Specialty specialty
        = specialtyOf(Qagenda->connection(), a.field(QStringLiteral("COD_ESPECIALIDADE")).value(), dlg);

    // 1-minute margins: back-to-back bookings (10:00-11:00 and 11:00-12:00) do not overlap.
    const int margin = QTime(0, 0).secsTo(cxTimeEdit2);
    const QDateTime inicio = a.field(QStringLiteral("DATAHORA_INICIO")).asDateTime();
    const QDateTime fim = a.field(QStringLiteral("DATAHORA_FIM")).asDateTime();
    const QVariant dataini = inicio.isValid() ? QVariant(inicio.addSecs(margin)) : QVariant();
    const QVariant datafim = fim.isValid() ? QVariant(fim.addSecs(-margin)) : QVariant();

    // 1. Overlap with the same professional.
    Qgeral->close();
    Qgeral->sql().clear();
    addOverlapLines(*Qgeral, dataini, datafim);
    Qgeral->sql().add(QStringLiteral("and a.resource_id=") + db::sqlQuote(resource) + QLatin1Char(' '));
    Qgeral->clearParams();
    Qgeral->setParam(QStringLiteral("dataini"), dataini);
    Qgeral->setParam(QStringLiteral("datafim"), datafim);
    Qgeral->open();
    QVariantList sameProfessional;
    const int idColumn = Qgeral->field(QStringLiteral("ID")).index();
    for (int r = 0; r < Qgeral->rowCount(); ++r)
        sameProfessional << Qgeral->valueAt(r, idColumn);
    if (overlapConflict(sameProfessional, ownId) && specialty.multiItem != 1) {
        if (!dlg)
            cancelBooking();
        refuse(QStringLiteral("Atenção já se encontra uma marcação para este intervalo de datas!!"));
    }

    // 2. Simultaneous bookings of the whole clinic.
    Qaux->close();
    Qaux->sql().clear();
    addOverlapLines(*Qaux, dataini, datafim);
    Qaux->clearParams();
    Qaux->setParam(QStringLiteral("dataini"), dataini);
    Qaux->setParam(QStringLiteral("datafim"), datafim);
    Qaux->open();
    int simultaneous = 0;
    const int idCol = Qaux->field(QStringLiteral("ID")).index();
    for (int r = 0; r < Qaux->rowCount(); ++r)
        if (ownId.isNull() || !sameValue(Qaux->valueAt(r, idCol), ownId))
            ++simultaneous;
    if (simultaneous >= Fpai->Qregisto->field(QStringLiteral("NUM_MAX_MARCACOES")).asInteger()) {
        if (!dlg)
            cancelBooking();
        refuse(QStringLiteral("Atenção atingiu o número máximo de marcações em simultâneo!!"));
    }

    // 3. A new booking belongs to the current patient; a stored one keeps its own.
    if (inserting)
        a.field(QStringLiteral("NUM_PACIENTE"))
            .setValue(Qcrm->active() ? Qcrm->field(QStringLiteral("NUM_PACIENTE")).value() : QVariant());

    if (dlg) {
        // 4. Mandatory data, from what the editors hold.
        const QDateTime start = dlg->cxDBDateEdit1->value();
        const QDateTime end = dlg->cxDBDateEdit2->value();
        if (start.isValid() && end.isValid() && start > end) {
            ui::Dialogs::warning(QStringLiteral("Atenção a data de inicio é superior à data de fim da marcação!!!"));
            dlg->cxDBDateEdit1->setFocus();
            throw Abort();
        }
        if (!start.isValid()) {
            ui::Dialogs::warning(QStringLiteral("A data de inicio é um campo obrigatório!!!"));
            dlg->cxDBDateEdit1->setFocus();
            throw Abort();
        }
        if (!end.isValid()) {
            ui::Dialogs::warning(QStringLiteral("A data de fim é um campo obrigatório!!!"));
            dlg->cxDBDateEdit2->setFocus();
            throw Abort();
        }
        if (a.field(QStringLiteral("RESOURCE_ID")).asString().isEmpty()) {
            ui::Dialogs::warning(QStringLiteral("Tem de indicar em que agenda esta marcação vai ficar!!!"));
            dlg->cxDBLookupComboBox1->setFocus();
            throw Abort();
        }
        if (a.field(QStringLiteral("COD_ESPECIALIDADE")).isNull()) {
            ui::Dialogs::warning(QStringLiteral("A Especialidade é um campo obrigatório!!!"));
            dlg->cxDBLookupComboBox2->setFocus();
            throw Abort();
        }

        // 5. Working hours: wholly inside one of the professional's two shifts of that weekday.
        const QString day = weekdayPrefix(inicio.date());
        Qgeral->close();
        Qgeral->sql().clear();
        Qgeral->sql().add(QStringLiteral("select * from utilizador a"));
        Qgeral->sql().add(QStringLiteral("where a.nome=") + db::sqlQuote(resource));
        Qgeral->sql().add(QStringLiteral(
            "and ((a.%1_entrada<=:inicio and a.%1_saida>=:fim) or (a.%1_entrada2<=:inicio and a.%1_saida2>=:fim))")
                              .arg(day));
        Qgeral->clearParams();
        Qgeral->setParam(QStringLiteral("inicio"), inicio.time());
        Qgeral->setParam(QStringLiteral("fim"), fim.time());
        Qgeral->open();
        if (Qgeral->isEmpty())
            ui::Dialogs::warning(
                QStringLiteral("Atenção está a efectuar uma marcação fora do horário do funcionário!!"));

        // 6. Confirmation SMS of a new booking.
        const QString contacto = dlg->cxComboBox1->currentText();
        if (inserting && a.field(QStringLiteral("SMS")).asInteger() == 1 && !contacto.isEmpty()) {
            db::Query& cfg = *Fpai->Qregisto;
            BookingSms in;
            in.sender = cfg.field(QStringLiteral("REMETENTE_SMS")).asString();
            in.account = cfg.field(QStringLiteral("USER_SMS")).asString();
            in.password = cfg.field(QStringLiteral("PASS_SMS")).asString();
            if (!cfg.field(QStringLiteral("ANTECEDENCIA_SMS")).isNull())
                in.lead = cxDBTimeEdit1();
            in.patientName = Qcrm->active() ? Qcrm->field(QStringLiteral("NOME")).asString() : QString();
            in.contacto = contacto;
            in.especialidade = dlg->cxDBLookupComboBox2->textForKey(dlg->cxDBLookupComboBox2->keyValue());
            in.start = start;
            in.textTemplate = specialty.textoSms;
            if (auto request = prepareBookingConfirmation(in))
                pendingSms = { this, std::move(request) };
        }
    }

    // 7. The database gives the key.
    if (inserting) {
        a.field(QStringLiteral("ID")).setValue(0);
        a.field(QStringLiteral("CONSULTA_CONCLUIDA")).setValue(0);
    }

    // 8. The specialty's colour (stored as decimal text).
    if (dlg && specialty.found) {
        bool ok = false;
        const qint64 colour = specialty.cor.toString().trimmed().toLongLong(&ok);
        if (ok)
            a.field(QStringLiteral("COR")).setValue(colour);
    }

    // 9. Remaining sessions of the booking's treatment group.
    if (!a.field(QStringLiteral("GRUPO_LESAO")).isNull()) {
        const QString grupo = QString::number(a.field(QStringLiteral("GRUPO_LESAO")).asLargeInt());
        const QString paciente = QString::number(a.field(QStringLiteral("NUM_PACIENTE")).asLargeInt());
        Qgeral->close();
        Qgeral->sql().clear();
        Qgeral->sql().add(
            QStringLiteral("select sum(a.num_sessoes-a.sessoes_utilizadas)as num_sessoes from lancamento_sessoes a"));
        Qgeral->sql().add(QStringLiteral("where a.num_paciente=") + paciente + QStringLiteral(" and a.grupo=") + grupo);
        Qgeral->sql().add(QStringLiteral("and validado=1 and ((alta=0)or (a.alta is null))"));
        Qgeral->clearParams();
        Qgeral->open();
        Qaux->close();
        Qaux->sql().clear();
        Qaux->sql().add(QStringLiteral("select a.alertas from grupo_lesao a"));
        Qaux->sql().add(QStringLiteral("where a.id=") + grupo);
        Qaux->clearParams();
        Qaux->open();
        if (Qgeral->field(QStringLiteral("NUM_SESSOES")).asInteger() < 1
            && Qaux->field(QStringLiteral("ALERTAS")).asInteger() == 1)
            refuse(QStringLiteral("Atenção este paciente não tem sessões disponíveis para o grupo escolhido!!"));
    }

    // 10. The patient in the title of a new booking, cut to what the column holds.
    if (inserting) {
        db::Field& titulo = a.field(QStringLiteral("TITULO"));
        QString t = titulo.asString() + QStringLiteral(" [")
            + (Qcrm->active() ? Qcrm->field(QStringLiteral("NUM_PACIENTE")).asString() : QString())
            + QStringLiteral(" - ") + (Qcrm->active() ? Qcrm->field(QStringLiteral("NOME")).asString() : QString())
            + QStringLiteral(" - ") + (Qcrm->active() ? Qcrm->field(QStringLiteral("CONTACTO1")).asString() : QString())
            + QLatin1Char(']');
        if (titulo.size() > 0 && t.size() > titulo.size())
            t.truncate(titulo.size());
        titulo.setValue(t);
    }

    // 11. Fixed scheduler values and the user.
    a.field(QStringLiteral("EVENT_TYPE")).setValue(0);
    a.field(QStringLiteral("OPTIONS")).setValue(2);
    a.field(QStringLiteral("STATE")).setValue(0);
    a.field(QStringLiteral("UTILIZADOR")).setValue(nome_utilizador);
    writeCheck = { this, specialty.multiItem == 1 };
}

// The overlap and limit tests once more, inside the transaction that writes the booking and after
// taking the bookings' lock: a booking another workstation saved since the tests above (while a
// box was open, or at the same moment) is seen, and the second save of a slot is refused.
void TFcrm::QagendaBeforeWrite(db::Work& w)
{
    if (writeCheck.owner != this)
        return;
    lockBookings(w);
    db::Query& a = *Qagenda;
    const QVariant ownId = a.state() == db::Query::Insert ? QVariant() : a.field(QStringLiteral("ID")).value();
    const int margin = QTime(0, 0).secsTo(cxTimeEdit2);
    const QDateTime inicio = a.field(QStringLiteral("DATAHORA_INICIO")).asDateTime();
    const QDateTime fim = a.field(QStringLiteral("DATAHORA_FIM")).asDateTime();
    const QVariant dataini = inicio.isValid() ? QVariant(inicio.addSecs(margin)) : QVariant();
    const QVariant datafim = fim.isValid() ? QVariant(fim.addSecs(-margin)) : QVariant();
    const QList<QVariantList> found = w.rows(
        QStringLiteral("select a.id, case when a.resource_id = ? then 1 else 0 end from agenda a "
                       "where (((? between a.datahora_inicio and a.datahora_fim) or (? between "
                       "a.datahora_inicio and a.datahora_fim)) or ((a.datahora_inicio between ? and ?) or "
                       "(a.datahora_fim between ? and ?))) ")
            + overlapBound(dataini, datafim),
        { a.field(QStringLiteral("RESOURCE_ID")).asString(), dataini, datafim, dataini, datafim, dataini, datafim });

    QVariantList sameProfessional;
    int simultaneous = 0;
    for (const QVariantList& row : found) {
        if (row[1].toInt() == 1)
            sameProfessional << row[0];
        if (!isOwnRow(row[0], ownId))
            ++simultaneous;
    }
    QString refusal;
    if (overlapConflict(sameProfessional, ownId) && !writeCheck.multiItem)
        refusal = QStringLiteral("Atenção já se encontra uma marcação para este intervalo de datas!!");
    else if (simultaneous >= Fpai->Qregisto->field(QStringLiteral("NUM_MAX_MARCACOES")).asInteger())
        refusal = QStringLiteral("Atenção atingiu o número máximo de marcações em simultâneo!!");
    if (refusal.isEmpty())
        return;
    const bool dialogOpen = bookingDialog() != nullptr;
    throw db::Refusal([this, refusal, dialogOpen] {
        pendingSms = {};
        if (!dialogOpen)
            cancelBooking();
        ui::Dialogs::warning(refusal);
    });
}

void TFcrm::QagendaAfterPost()
{
    // The booking is written: now its confirmation may go out (never waiting for the gateway).
    if (pendingSms.owner == this && pendingSms.request) {
        const net::SmsRequest request = *pendingSms.request;
        pendingSms = {};
        if (!WebBrowser1)
            WebBrowser1 = new net::HttpSender(this);
        WebBrowser1->navigate(net::smsRequestUrl(request));
    }
    pendingSms = {};

    const QVariant p = Qcrm->active() ? Qcrm->field(QStringLiteral("NUM_PACIENTE")).value() : QVariant();
    const QVariant b = Qagenda->field(QStringLiteral("ID")).value();
    const QVariant bookingPatient = Qagenda->field(QStringLiteral("NUM_PACIENTE")).value();
    Qagenda->refresh();
    if (ui::windowExists(QStringLiteral("Fagenda")) && BookingLinks::agendaReloadEvents)
        BookingLinks::agendaReloadEvents();
    if (b.isNull() || b.toLongLong() < 1 || !Qagenda->locate(QStringLiteral("ID"), b))
        Qagenda->last();
    if (Qcrm->active() && !p.isNull() && !sameValue(Qcrm->field(QStringLiteral("NUM_PACIENTE")).value(), p)
        && !Qcrm->isEditing())
        Qcrm->locate(QStringLiteral("NUM_PACIENTE"), p);
    // The booking's own patient: for an edited booking that is not necessarily the current one.
    if (!bookingPatient.isNull()) {
        Qaux->close();
        Qaux->sql().clear();
        Qaux->sql().add(QStringLiteral("update paciente a set a.ultima_nota=current_date"));
        Qaux->sql().add(QStringLiteral("where a.num_paciente=") + QString::number(bookingPatient.toLongLong()));
        Qaux->clearParams();
        db::followUp([this] { Qaux->execSQL(); });
    }
}

void TFcrm::QagendaBeforeDelete()
{
    Fpai->verifica_eliminar();
    db::Query& a = *Qagenda;
    deletedCopy.owner = this;
    deletedCopy.set = true;
    deletedCopy.inicio = a.field(QStringLiteral("DATAHORA_INICIO")).value();
    deletedCopy.fim = a.field(QStringLiteral("DATAHORA_FIM")).value();
    deletedCopy.titulo = a.field(QStringLiteral("TITULO")).value();
    deletedCopy.texto = a.field(QStringLiteral("TEXTO")).value();
    deletedCopy.resourceId = a.field(QStringLiteral("RESOURCE_ID")).value();
    deletedCopy.numPaciente = a.field(QStringLiteral("NUM_PACIENTE")).value();
}

void TFcrm::QagendaAfterDelete()
{
    if (deletedCopy.owner == this && deletedCopy.set) {
        const DeletedCopy c = deletedCopy;
        deletedCopy = {};
        db::Query& x = *Qagendamentos_anulados;
        x.append();
        try {
            x.field(QStringLiteral("DATAHORA_INICIO")).setValue(c.inicio);
            x.field(QStringLiteral("DATAHORA_FIM")).setValue(c.fim);
            x.field(QStringLiteral("TITULO")).setValue(c.titulo);
            x.field(QStringLiteral("TEXTO")).setValue(c.texto);
            x.field(QStringLiteral("RESOURCE_ID")).setValue(c.resourceId);
            x.field(QStringLiteral("NUM_PACIENTE")).setValue(c.numPaciente);
            x.field(QStringLiteral("UTILIZADOR")).setValue(nome_utilizador);
            x.post();
        } catch (...) {
            x.cancel();
            throw;
        }
    }
    Qagenda->refresh();
    if (ui::windowExists(QStringLiteral("Fagenda")) && BookingLinks::agendaRefresh)
        BookingLinks::agendaRefresh();
}

void TFcrm::QagendaAfterScroll()
{
    if (sincroniza_agenda != 1 || !Qcrm->active() || Qcrm->isEditing() || !Qagenda->active())
        return;
    const QVariant p = Qagenda->field(QStringLiteral("NUM_PACIENTE")).value();
    if (p.isNull() || sameValue(Qcrm->field(QStringLiteral("NUM_PACIENTE")).value(), p))
        return;
    Qcrm->locate(QStringLiteral("NUM_PACIENTE"), p);
}

void TFcrm::cancelBooking()
{
    AgendaFollowingHeld held;
    Qagenda->cancel();
}

void TFcrm::Qagendamentos_anuladosBeforePost()
{
    if (Qagendamentos_anulados->state() == db::Query::Insert)
        Qagendamentos_anulados->field(QStringLiteral("ID")).setValue(0);
}

void TFcrm::Qagendamentos_anuladosAfterPost()
{
    Qagendamentos_anulados->refresh();
}

} // namespace clinic
