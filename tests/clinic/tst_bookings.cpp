// Booking rules and the SMS confirmation, on the real database, through the booking dialog as a
// user drives it; the SMS gateway is a real HTTP server on loopback.
#include "BookingFixture.h"
#include "ProgramMain.h"
#include "Uconfig.h"
#include "Upaciente.h"
#include "net/HttpSender.h"
#include "ui/DBGrid.h"

#include <QStackedWidget>

#include <QSignalSpy>

using namespace bookingtest;
using testing::DialogScript;
using testing::HttpRecorder;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

// Each warning text below is compared exactly against what the dialog shows, so any change to the
// dialog's wording must be made here as well.
const QString overlapText = QStringLiteral("Atenção já se encontra uma marcação para este intervalo de datas!!");
const QString limitText = QStringLiteral("Atenção atingiu o número máximo de marcações em simultâneo!!");
const QString outsideText = QStringLiteral("Atenção está a efectuar uma marcação fora do horário do funcionário!!");
const QString sessionsText
    = QStringLiteral("Atenção este paciente não tem sessões disponíveis para o grupo escolhido!!");

// "kind|text" for a box, so a data table can list the boxes a save shows.
QString box(BoxKind k, const QString& text)
{
    // Joins the kind's name and the text with '|'. expectBoxes takes the kind from the part before
    // the first '|' and everything after it as the text, so a text that itself contains '|' is
    // still kept whole.
    return testing::kindName(k) + QLatin1Char('|') + text;
}

// Registers each listed box with the script, in list order. The kind is found by comparing its
// name with the names of the five kinds below, so a name that matches none of them adds no
// expectation for that entry.
void expectBoxes(DialogScript& script, const QStringList& boxes)
{
    for (const QString& b : boxes) {
        const QString kind = b.section(QLatin1Char('|'), 0, 0);
        const QString text = b.section(QLatin1Char('|'), 1);
        // Maps the kind's name back to its enum value by trying each kind's name in turn; at most
        // one can match.
        for (BoxKind k :
            { BoxKind::Warning, BoxKind::Information, BoxKind::Confirmation, BoxKind::Error, BoxKind::Question })
            if (testing::kindName(k) == kind)
                script.expect(k, text);
    }
}

// Builds the confirmation text the dialog shows before an SMS is sent. The start is written as
// dd/MM/yyyy HH:mm:ss, so a start at 09:30 ends the line with "09:30:00", matching the seconds
// shown in the SMS rows.
QString summary(const QString& patient, const QString& contacto, const QString& especialidade, const QDateTime& start)
{
    return QStringLiteral("Confirmação de Dados da Consulta:\nCliente: %1 | Contacto: %2\nEspecialidade: %3 | Data: %4")
        .arg(patient, contacto, especialidade, start.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

} // namespace

// Lets Entry be used as a column type in the data tables (addColumn<Entry>) and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Entry)

class TestBookings : public QObject
{
    Q_OBJECT
    Clinic clinic;
    // A new recorder is made for every test function and data row in init and dropped in cleanup,
    // so requests from one test never show up in another.
    std::unique_ptr<HttpRecorder> gateway;

private Q_SLOTS:
    // Runs before every test function and every data row. It rebuilds the clinic and points the
    // SMS gateway's base address at the new loopback recorder, so any SMS the booking code sends
    // lands in `gateway`.
    void init()
    {
        clinic.setUp();
        gateway = std::make_unique<HttpRecorder>();
        net::setSmsGatewayBase(gateway->baseUrl());
    }
    // Runs after every test function and data row. The clinic is torn down first, then the
    // recorder and its server are dropped.
    void cleanup()
    {
        clinic.tearDown();
        gateway.reset();
    }

    // ---- the gateway request

    void gatewayRequest_data()
    {
        // Each row gives the numbers, the message text, an optional sending time, and the
        // 'scheduling' value the gateway must receive (empty when none).
        QTest::addColumn<QStringList>("numbers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("stamp");
        // The text mixes accents, a dash, '&' and '#', all of which must survive URL encoding. The
        // time 07:05:09 makes the stamp end in "070509" (yyyyMMddhhmmss).
        QTest::newRow("scheduled") << QStringList { QStringLiteral("+351912345678") }
                                   << QStringLiteral("Consulta às 09:30 — até já, Sr. João & família #1")
                                   << QDateTime(QDate(2031, 1, 2), QTime(7, 5, 9)) << QStringLiteral("20310102070509");
        // Two numbers with a 00 prefix, a text full of '+', '=', '?' and '&', and an invalid
        // QDateTime. With no time set, the request must carry no 'scheduling' key at all.
        QTest::newRow("at once, several numbers")
            << QStringList { QStringLiteral("00351912345678"), QStringLiteral("00351936666666") }
            << QStringLiteral("a+b=c ?x=1&y=2") << QDateTime() << QString();
    }
    // Builds the gateway request directly, without the dialog, and sends it through HttpSender.
    // The recorder must then hand back every parameter decoded to exactly the values set here.
    void gatewayRequest()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QString, text);
        QFETCH(QDateTime, when);
        QFETCH(QString, stamp);
        net::SmsRequest r;
        r.session = QStringLiteral("clínica sá");
        r.to = net::smsNumberList(numbers);
        r.from = QStringLiteral("Clínica+Sá");
        r.text = text;
        r.scheduling = when;
        net::HttpSender sender;
        sender.navigate(net::smsRequestUrl(r));
        // Waits until the recorder has one request; the test fails if none arrives.
        QVERIFY(gateway->waitFor(1));
        const HttpRecorder::Request& got = gateway->requests().first();
        QCOMPARE(got.method, QStringLiteral("GET"));
        QCOMPARE(got.path, QStringLiteral("/index.php"));
        // got.keys() is compared as a list, so the parameter order matters too: r, session, to,
        // from, text, and 'scheduling' last, only when a sending time was given.
        QStringList keys = { "r", "session", "to", "from", "text" };
        if (!stamp.isEmpty())
            keys << QStringLiteral("scheduling");
        QCOMPARE(got.keys(), keys);
        QCOMPARE(got.value("r"), QStringLiteral("sms/enviarapi"));
        QCOMPARE(got.value("session"), QStringLiteral("clínica sá"));
        QCOMPARE(got.value("to"), numbers.join(QLatin1Char(',')) + QLatin1Char(','));
        QCOMPARE(got.value("from"), QStringLiteral("Clínica+Sá"));
        QCOMPARE(got.value("text"), text);
        // In the row without a time, the key is absent and the expected stamp is empty, so this
        // comparison is between two empty values.
        QCOMPARE(got.value("scheduling"), stamp);
    }

    // ---- overlap, clinic limit, mandatory data and working hours, through the dialog

    void saveOutcome_data()
    {
        // "professional|hh:mm|hh:mm|specialty", then the start's and the end's day when not the same one
        QTest::addColumn<QStringList>("existing");
        // The clinic-wide maximum of simultaneous bookings, passed to setLimit. The "no limit set"
        // row shows that 0 refuses every booking rather than removing the limit.
        QTest::addColumn<int>("limit");
        QTest::addColumn<Entry>("entry");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<bool>("saved");
        const QString ana = QStringLiteral("Ana Sá"), rui = QStringLiteral("Rui D'Almeida");
        // Builds an Entry running from one hh:mm time to another on the same day, shifted by `day`
        // days through at(). Day 0 is the base day; the Sunday row passes 6.
        auto entry = [](const QString& from, const QString& to, const QString& who,
                         const QString& esp = QStringLiteral("Fisioterapia"), int day = 0) {
            Entry e;
            e.start = at(from, day);
            e.end = at(to, day);
            e.profissional = who;
            e.especialidade = esp;
            return e;
        };
        // One stored booking for Ana, 10:00 to 11:00, with specialty code 1. It is the reference
        // slot for the boundary rows that follow.
        const QStringList ana10 = { QStringLiteral("Ana Sá|10:00|11:00|1") };
        // Touching is not overlapping: a new booking starting at 11:00, when the stored one ends
        // at 11:00, must be accepted. The same holds the other way round in the next row.
        QTest::newRow("right after") << ana10 << 3 << entry("11:00", "12:00", ana) << QStringList() << true;
        QTest::newRow("right before") << ana10 << 3 << entry("09:00", "10:00", ana) << QStringList() << true;
        // A single minute of overlap (10:59 against an end at 11:00) is already refused.
        QTest::newRow("one minute in") << ana10 << 3 << entry("10:59", "12:00", ana)
                                       << QStringList { box(BoxKind::Warning, overlapText) } << false;
        QTest::newRow("inside") << ana10 << 3 << entry("10:15", "10:45", ana)
                                << QStringList { box(BoxKind::Warning, overlapText) } << false;
        QTest::newRow("around") << ana10 << 3 << entry("09:30", "11:30", ana)
                                << QStringList { box(BoxKind::Warning, overlapText) } << false;
        // Bookings of other days are still seen when they reach into this one, however long.
        QTest::newRow("weeks long, around it")
            << QStringList { QStringLiteral("Ana Sá|09:00|12:00|1|-30|20") } << 3 << entry("10:00", "11:00", ana)
            << QStringList { box(BoxKind::Warning, overlapText) } << false;
        // The last two fields are day offsets for the stored start and end: -30 and -1 run from 30
        // days before to the day before. Such a booking does not reach this day, so the new one is
        // accepted.
        QTest::newRow("days long, ended the day before")
            << QStringList { QStringLiteral("Ana Sá|09:00|12:00|1|-30|-1") } << 3 << entry("10:00", "11:00", ana)
            << QStringList() << true;
        // A stored row whose end (09:00) comes before its start (10:30) must still block the 10:00
        // to 11:00 slot.
        QTest::newRow("stored with its end before its start")
            << QStringList { QStringLiteral("Ana Sá|10:30|09:00|1") } << 3 << entry("10:00", "11:00", ana)
            << QStringList { box(BoxKind::Warning, overlapText) } << false;
        // The overlap check is per professional: Rui may take the slot Ana already holds, with the
        // clinic count (1 of 3) still under the limit.
        QTest::newRow("another professional") << ana10 << 3 << entry("10:00", "11:00", rui) << QStringList() << true;
        // The check must also find a stored booking whose professional's name contains a single
        // quote.
        QTest::newRow("name with apostrophe")
            << QStringList { QStringLiteral("Rui D'Almeida|10:00|11:00|1") } << 3 << entry("10:30", "11:30", rui)
            << QStringList { box(BoxKind::Warning, overlapText) } << false;
        // Ana holds a booking with specialty code 2 in the same slot, and a Pilates booking for
        // her is still accepted with no box; one booking of 3 leaves the clinic under its limit.
        QTest::newRow("several at once") << QStringList { QStringLiteral("Ana Sá|10:00|11:00|2") } << 3
                                         << entry("10:00", "11:00", ana, QStringLiteral("Pilates")) << QStringList()
                                         << true;
        // Even where the previous row allowed the overlap, the clinic limit still applies: two
        // stored bookings already in the slot with a limit of 2 give the limit warning.
        QTest::newRow("several at once, clinic full")
            << QStringList { QStringLiteral("Ana Sá|10:00|11:00|2"), QStringLiteral("Rui D'Almeida|10:30|11:30|1") }
            << 2 << entry("10:00", "11:00", ana, QStringLiteral("Pilates"))
            << QStringList { box(BoxKind::Warning, limitText) } << false;
        // The limit counts bookings of every professional: Rui's and Marta's two bookings already
        // fill a limit of 2, so Ana's is refused. The next row shows that a limit of 3 accepts it.
        QTest::newRow("clinic full with others")
            << QStringList { QStringLiteral("Rui D'Almeida|10:00|11:00|1"), QStringLiteral("Marta|10:00|11:00|1") } << 2
            << entry("10:00", "11:00", ana) << QStringList { box(BoxKind::Warning, limitText) } << false;
        QTest::newRow("clinic not full") << QStringList { QStringLiteral("Rui D'Almeida|10:00|11:00|1"),
            QStringLiteral("Marta|10:00|11:00|1") }
                                         << 3 << entry("10:00", "11:00", ana) << QStringList() << true;
        // An empty agenda with a limit of 0 still refuses, because even the first booking would go
        // past a limit of zero.
        QTest::newRow("no limit set") << QStringList() << 0 << entry("10:00", "11:00", ana)
                                      << QStringList { box(BoxKind::Warning, limitText) } << false;
        // Being outside working hours only warns: the row expects the box and still expects the
        // booking to be saved.
        QTest::newRow("between the shifts") << QStringList() << 3 << entry("13:00", "14:00", ana)
                                            << QStringList { box(BoxKind::Warning, outsideText) } << true;
        QTest::newRow("past the end of the day") << QStringList() << 3 << entry("17:30", "18:30", ana)
                                                 << QStringList { box(BoxKind::Warning, outsideText) } << true;
        QTest::newRow("Sunday, no shifts")
            << QStringList() << 3 << entry("10:00", "11:00", ana, QStringLiteral("Fisioterapia"), 6)
            << QStringList { box(BoxKind::Warning, outsideText) } << true;
        // A booking filling exactly 14:00 to 18:00 raises no box, while one running to 18:30 does.
        // A slot ending exactly at the shift's end therefore counts as inside it.
        QTest::newRow("second shift, whole")
            << QStringList() << 3 << entry("14:00", "18:00", ana) << QStringList() << true;
        // A start after the end is refused with this single box. The row lists no overlap or hours
        // box alongside it.
        QTest::newRow("start after end")
            << QStringList() << 3 << entry("11:00", "10:00", ana)
            << QStringList { box(BoxKind::Warning,
                   QStringLiteral("Atenção a data de inicio é superior à data de fim da marcação!!!")) }
            << false;
        // An empty QString as the specialty leaves the specialty field unset, which must be
        // refused as a missing mandatory field.
        QTest::newRow("no specialty") << QStringList() << 3 << entry("10:00", "11:00", ana, QString())
                                      << QStringList { box(BoxKind::Warning,
                                             QStringLiteral("A Especialidade é um campo obrigatório!!!")) }
                                      << false;
    }
    // Seeds the stored bookings for patient rita and sets the limit, then saves one entry through
    // the dialog. It checks the boxes shown, whether the dialog stayed open, and how many rows
    // were written.
    void saveOutcome()
    {
        QFETCH(QStringList, existing);
        QFETCH(int, limit);
        QFETCH(Entry, entry);
        QFETCH(QStringList, boxes);
        QFETCH(bool, saved);
        for (const QString& e : existing) {
            const QStringList p = e.split(QLatin1Char('|'));
            // p.value(4) and p.value(5) return an empty string when the offsets are absent, and
            // toInt turns that into 0 (same day). "Ana Sá|09:00|12:00|1|-30|20" starts 30 days
            // before and ends 20 days after.
            clinic.addBooking(
                p[0], at(p[1], p.value(4).toInt()), at(p[2], p.value(5).toInt()), p[3].toInt(), Clinic::rita);
        }
        clinic.setLimit(limit);
        clinic.choosePatient(Clinic::rita); // no mobile number: no SMS questions here
        const int before = clinic.count(QStringLiteral("select count(*) from agenda"));

        DialogScript script;
        expectBoxes(script, boxes);
        ModalQueue modal;
        bool stayedOpen = false;
        // Opens a new-booking dialog and runs the lambda against it while it is shown modally
        // through the queue.
        newBooking(modal, [&](TFmarcacao& m) {
            fill(m, entry);
            click(m.cxButton5);
            // A dialog still visible after the save means the save was refused. The shared cursor
            // must then still be in Insert, so the user's entries stay for correction.
            stayedOpen = m.isVisible();
            if (stayedOpen)
                QCOMPARE(Fcrm->Qagenda->state(), db::Query::Insert);
        });
        QVERIFY(script.allAnswered());
        QCOMPARE(stayedOpen, !saved);
        // A save adds exactly one row and a refusal adds none. This includes the rows that only
        // warn about working hours, which still add their row.
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), before + (saved ? 1 : 0));
        if (saved) {
            // The stored row must carry the chosen professional and times. Its title must start
            // with "Consulta [": the default subject, followed by the patient suffix built as
            // shown in newBookingValues.
            const int n = clinic.count(
                QStringLiteral("select count(*) from agenda where resource_id = ? and datahora_inicio = ? "
                               "and datahora_fim = ? and titulo starting with 'Consulta ['"),
                { entry.profissional, entry.start, entry.end });
            QCOMPARE(n, 1);
        }
    }

    // A refused mandatory field puts the focus on its editor.
    void refusalMovesFocus_data()
    {
        // Names the field left wrong: "inicio" makes the start come after the end, and the "sem "
        // rows empty one of the two dates.
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("text");
        QTest::newRow("specialty") << "especialidade" << QStringLiteral("A Especialidade é um campo obrigatório!!!");
        QTest::newRow("professional") << "profissional"
                                      << QStringLiteral("Tem de indicar em que agenda esta marcação vai ficar!!!");
        QTest::newRow("start after end") << "inicio"
                                         << QStringLiteral(
                                                "Atenção a data de inicio é superior à data de fim da marcação!!!");
        QTest::newRow("no start") << "sem inicio" << QStringLiteral("A data de inicio é um campo obrigatório!!!");
        QTest::newRow("no end") << "sem fim" << QStringLiteral("A data de fim é um campo obrigatório!!!");
    }
    // Each save is refused with a single warning. The dialog stays open, and the focus must end on
    // the editor of the field that was refused.
    void refusalMovesFocus()
    {
        QFETCH(QString, missing);
        QFETCH(QString, text);
        clinic.choosePatient(Clinic::rita);
        DialogScript script;
        script.expect(BoxKind::Warning, text);
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            Entry e;
            e.start = at("10:00");
            // Only the "inicio" row puts the end (09:00) before the start (10:00).
            e.end = missing == "inicio" ? at("09:00") : at("11:00");
            if (missing == "especialidade")
                e.especialidade.clear();
            fill(m, e);
            if (missing == "profissional")
                QTest::keyClick(m.cxDBLookupComboBox1, Qt::Key_Delete); // the user clears the choice
            if (missing.startsWith("sem ")) {
                // The user empties the date of the start or of the end.
                QLineEdit* date = missing == "sem inicio" ? static_cast<QLineEdit*>(m.cxDBDateEdit1->datePart)
                                                          : static_cast<QLineEdit*>(m.cxDBDateEdit2->datePart);
                // Focus, select all, Delete, then Return, so the editor commits the now empty date
                // the same way a user's edit would.
                date->setFocus(Qt::TabFocusReason);
                date->selectAll();
                QTest::keyClick(date, Qt::Key_Delete);
                QTest::keyClick(date, Qt::Key_Return);
            }
            // Focus is moved to the subject before saving. If it ends on the refused field, that
            // can only be because the save moved it there.
            m.cxDBTextEdit3->setFocus();
            click(m.cxButton5);
            QVERIFY(m.isVisible());
            // Both "inicio" and "sem inicio" fall through to the start date editor in the last arm
            // of the choice.
            QWidget* expected = missing == "especialidade" ? static_cast<QWidget*>(m.cxDBLookupComboBox2)
                : missing == "profissional"                ? static_cast<QWidget*>(m.cxDBLookupComboBox1)
                : missing == "sem fim"                     ? static_cast<QWidget*>(m.cxDBDateEdit2->datePart)
                                                           : static_cast<QWidget*>(m.cxDBDateEdit1->datePart);
            QCOMPARE(QApplication::focusWidget(), expected);
        });
        QVERIFY(script.allAnswered());
    }

    // ---- what a new booking is written with

    void newBookingValues()
    {
        // Saves a plain booking and reads the stored row back to check every value a new booking
        // is written with.
        clinic.choosePatient(Clinic::rita);
        DialogScript script;
        ModalQueue modal;
        Entry e;
        e.start = at("10:00");
        e.end = at("11:00");
        e.assunto = QStringLiteral("Avaliação");
        newBooking(modal, [&](TFmarcacao& m) {
            fill(m, e);
            click(m.cxButton5);
        });
        QVERIFY(script.allAnswered());
        db::Query q(&clinic.db());
        q.sql().add(QStringLiteral("select * from agenda"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field("NUM_PACIENTE").asInteger(), Clinic::rita);
        // The title is the subject followed by " [number - name - contact]". For rita this is
        // patient 3 with the contact shown here.
        QCOMPARE(q.field("TITULO").asString(), QStringLiteral("Avaliação [3 - Rita Antunes - +351911111111]"));
        QCOMPARE(q.field("RESOURCE_ID").asString(), QStringLiteral("Ana Sá"));
        QCOMPARE(q.field("COD_ESPECIALIDADE").asInteger(), Clinic::fisioterapia);
        QCOMPARE(q.field("COR").asInteger(), 255);
        QCOMPARE(q.field("EVENT_TYPE").asInteger(), 0);
        QCOMPARE(q.field("OPTIONS").asInteger(), 2);
        QCOMPARE(q.field("STATE").asInteger(), 0);
        // CONSULTA_CONCLUIDA must be written explicitly as 0, not left null.
        QVERIFY(!q.field("CONSULTA_CONCLUIDA").isNull());
        QCOMPARE(q.field("CONSULTA_CONCLUIDA").asInteger(), 0);
        QCOMPARE(q.field("UTILIZADOR").asString(), QStringLiteral("Ana Sá"));
        QCOMPARE(q.field("DATAHORA_INICIO").asDateTime(), e.start);
        QCOMPARE(q.field("DATAHORA_FIM").asDateTime(), e.end);
        // Saving also sets the patient's ultima_nota to today.
        QCOMPARE(clinic.scalar(QStringLiteral("select ultima_nota from paciente where num_paciente = 3")).toDate(),
            QDate::currentDate());
        // The shared cursor sits on the new booking, the patient list on its patient.
        QCOMPARE(Fcrm->Qagenda->field("ID").asInteger(), q.field("ID").asInteger());
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), Clinic::rita);
    }

    // Years of bookings: the shared cursor holds the first rows only, and a booking made from the
    // patient card shows at once in the card's grid and as the cursor's current row, without the
    // history being read.
    void bookingFromCardOverLongHistory()
    {
        // Fills the agenda with 3000 half-hour bookings for Ana, one per day, all for patient 2.
        // That is enough rows that a full read would show in the cursor's row count.
        clinic.db().execute(QStringLiteral(
            "execute block as declare i integer = 0; declare t timestamp = '2016-01-04 09:00'; "
            "begin while (i < 3000) do begin "
            "insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, cod_especialidade, "
            "num_paciente, event_type, options, state, sms) "
            "values (0, :t, dateadd(30 minute to :t), 'Antiga', 'Ana Sá', 1, 2, 0, 2, 0, 0); "
            "t = dateadd(1 day to :t); i = i + 1; end end"));
        // Reopening the shared cursor must fetch only the first batch: its row count equals
        // db::Query::fetchBatch rather than 3000.
        Fcrm->Qagenda->close();
        Fcrm->Qagenda->open();
        QCOMPARE(Fcrm->Qagenda->rowCount(), int(db::Query::fetchBatch));
        clinic.choosePatient(Clinic::joao);
        // SMS after booking is turned off, so no confirmation questions come up during this save.
        clinic.settings(QStringLiteral("enviar_sms_apos_marcacao"), 0);

        DialogScript script;
        // Lenient, so boxes shown along the way do not have to be listed.
        script.setLenient(true);
        ModalQueue modal;
        int shownInCard = -1;
        QString titleInCard;
        // The first queued handler expects the patient card. Any other dialog reaching it is
        // rejected at once.
        modal.push([&](QDialog& d) {
            auto* card = qobject_cast<clinic::TFpaciente*>(&d);
            if (!card)
                return int(QDialog::Rejected);
            d.show();
            // The card is shown and switched to cxTabSheet2 before cxButton10 is clicked.
            card->cxPageControl1->setCurrentWidget(card->cxTabSheet2);
            Entry e;
            e.start = at("10:00");
            e.end = at("11:00");
            e.assunto = QStringLiteral("Nova");
            // The booking dialog's handler is queued before the click on cxButton10, because that
            // click opens the dialog modally and the queue must already hold its handler.
            modal.push([e](QDialog& b) {
                auto& m = static_cast<TFmarcacao&>(b);
                activate(&m);
                fill(m, e);
                click(m.cxButton5);
                // If the save was refused, the insert is cancelled and the dialog rejected so the
                // run goes on; the later checks then fail instead of the test hanging.
                if (m.isVisible()) {
                    Fcrm->Qagenda->cancel();
                    m.reject();
                }
                return m.result();
            });
            click(card->cxButton10);
            auto* grid = card->cxGridDBTableView1;
            // After the booking, the card's grid must list exactly one row, joao's new one, with
            // its title in the TITULO column.
            shownInCard = grid->model()->rowCount();
            if (shownInCard > 0)
                titleInCard = grid->displayText(0, grid->columnOf(QStringLiteral("TITULO")));
            card->close();
            return d.result();
        });
        // The main grid's double-click handler opens the patient card, which the queued handlers
        // above then drive.
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        // Both queued handlers must have been used.
        QVERIFY(modal.empty());
        // Patient 1 is joao, who had no bookings before, so this finds the new row's id.
        const int id = clinic.scalar(QStringLiteral("select id from agenda where num_paciente = 1")).toInt();
        QVERIFY(id > 0);
        QCOMPARE(shownInCard, 1);
        QVERIFY(titleInCard.startsWith(QStringLiteral("Nova")));
        QCOMPARE(Fcrm->Qagenda->field("ID").asInteger(), id);
        // The shared cursor stands on the new booking while holding fewer than the 3000 history
        // rows, so reaching it did not read the whole table.
        QVERIFY(Fcrm->Qagenda->rowCount() < 3000);
    }

    // The patient's suffix never makes the title longer than its column.
    void longTitleIsCut()
    {
        clinic.choosePatient(Clinic::joao);
        clinic.settings(QStringLiteral("enviar_sms_apos_marcacao"), 0);
        DialogScript script;
        ModalQueue modal;
        Entry e;
        e.start = at("10:00");
        e.end = at("11:00");
        // A 110-character subject plus the 35-character suffix " [1 - João Gonçalves - 912 345
        // 678]" makes 145 characters. The stored title is cut to 120: the 110 x's followed by " [1
        // - João".
        e.assunto = QString(110, QLatin1Char('x'));
        newBooking(modal, [&](TFmarcacao& m) {
            fill(m, e);
            // No SMS for this one: untick the box the specialty ticked.
            click(m.cxEnviar_SMS);
            click(m.cxButton5);
        });
        QVERIFY(script.allAnswered());
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 1);
        const QString titulo = clinic.scalar(QStringLiteral("select titulo from agenda")).toString();
        QCOMPARE(titulo.size(), 120);
        QCOMPARE(titulo, (e.assunto + QStringLiteral(" [1 - João Gonçalves - 912 345 678]")).left(120));
    }

    // ---- the confirmation SMS

    void smsReachesGateway_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("especialidade");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QString>("lead");
        QTest::addColumn<QStringList>("boxesBefore");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stamp");
        // monday() is the base day for at(). The expected dates in the texts and stamps are
        // written from it.
        const QDate d = monday();
        const QString ds = d.toString(QStringLiteral("dd/MM/yyyy"));
        // joao's contact "912 345 678" is sent as "+351912345678,", with the blanks removed and
        // +351 added. A 02:00 lead before 09:30 schedules it at 07:30:00, so the stamp ends in
        // "073000".
        QTest::newRow("nine digits with blanks")
            << Clinic::joao << "Fisioterapia" << at("09:30") << "02:00" << QStringList() << "+351912345678,"
            << QStringLiteral("Olá! Fisioterapia a %1 às 09:30:00 ([DATA]). Responda  SIM e traga o cartão").arg(ds)
            << d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("073000");
        // For pedro only 967777777 is sent. A 02:00 lead before 01:00 falls at 23:00 on the
        // previous day, so the stamp's day is d minus one. The early hour also raises the
        // working-hours warning first.
        QTest::newRow("only the second number, the day before")
            << Clinic::pedro << "Fisioterapia" << at("01:00") << "02:00"
            << QStringList { box(BoxKind::Warning, outsideText) } << "+351967777777,"
            << QStringLiteral("Olá! Fisioterapia a %1 às 01:00:00 ([DATA]). Responda  SIM e traga o cartão").arg(ds)
            << d.addDays(-1).toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("230000");
        // This specialty's message text contains '&' and '#', and both must arrive unchanged. A
        // 00:30 lead before 10:15 gives 09:45, stamp "094500".
        QTest::newRow("& and # of the specialty kept")
            << Clinic::joao << "Dor & Postura #2" << at("10:15") << "00:30" << QStringList() << "+351912345678,"
            << QStringLiteral("Dor & Postura #2: 10:15:00 10:15:00")
            << d.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("094500");
        // With no lead time set, the message goes at once and the request carries no 'scheduling'
        // key.
        QTest::newRow("no lead time: at once")
            << Clinic::joao << "Fisioterapia" << at("09:30") << QString() << QStringList() << "+351912345678,"
            << QStringLiteral("Olá! Fisioterapia a %1 às 09:30:00 ([DATA]). Responda  SIM e traga o cartão").arg(ds)
            << QString();
    }
    void smsReachesGateway()
    {
        QFETCH(int, patient);
        QFETCH(QString, especialidade);
        QFETCH(QDateTime, start);
        QFETCH(QString, lead);
        QFETCH(QStringList, boxesBefore);
        QFETCH(QString, to);
        QFETCH(QString, text);
        QFETCH(QString, stamp);
        // The lead time is stored as a QTime, or as null when the row gives none.
        clinic.settings(QStringLiteral("antecedencia_sms"),
            lead.isEmpty() ? QVariant() : QVariant(QTime::fromString(lead, "hh:mm")));
        clinic.choosePatient(patient);
        const QString nome = Fcrm->Qcrm->field("NOME").asString();
        // The contact the dialog must show in its number combo, which the summary repeats.
        const QString contacto = patient == Clinic::pedro ? QStringLiteral("967777777") : QStringLiteral("912 345 678");

        DialogScript script;
        expectBoxes(script, boxesBefore);
        // The summary box is answered Yes, which lets the booking be saved and the message be
        // sent.
        script.expect(BoxKind::Confirmation, summary(nome, contacto, especialidade, start), true);
        // The moment the gateway hears of it, the booking is already in the table.
        int rowsWhenReceived = -1;
        // Counts rows with sms = 1 at the moment the request arrives. Expecting 1 shows the row
        // was written, with its SMS mark, before the request went out.
        connect(gateway.get(), &HttpRecorder::received, this,
            [&] { rowsWhenReceived = clinic.count(QStringLiteral("select count(*) from agenda where sms = 1")); });
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            Entry e;
            e.start = start;
            e.end = start.addSecs(3600);
            e.especialidade = especialidade;
            fill(m, e);
            QVERIFY(m.cxEnviar_SMS->isChecked()); // the specialty sends SMS
            QCOMPARE(m.cxComboBox1->currentText(), contacto);
            click(m.cxButton5);
            QVERIFY(!m.isVisible());
        });
        QVERIFY(script.allAnswered());
        QVERIFY(gateway->waitFor(1));
        // Waits another 200 ms so a second, unwanted request would be caught before the count
        // below is checked.
        gateway->settle(200);
        QCOMPARE(gateway->requests().size(), 1);
        const HttpRecorder::Request& got = gateway->requests().first();
        QCOMPARE(got.path, QStringLiteral("/index.php"));
        QCOMPARE(got.value("r"), QStringLiteral("sms/enviarapi"));
        // Session, sender and texts come from the fixture's settings and the specialty, not from
        // this test's data rows.
        QCOMPARE(got.value("session"), QStringLiteral("clínica.sá"));
        QCOMPARE(got.value("from"), QStringLiteral("Clínica+Sá"));
        QCOMPARE(got.value("to"), to);
        QCOMPARE(got.value("text"), text);
        QCOMPARE(got.has("scheduling"), !stamp.isEmpty());
        QCOMPARE(got.value("scheduling"), stamp);
        QCOMPARE(rowsWhenReceived, 1);
    }

    // Refusals of the confirmation: nothing written, nothing sent, the dialog stays open.
    void smsRefused_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("clearSetting");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("settingsOpened");
        // maria's contact has only eight digits. Yes on the summary leads to the invalid-number
        // warning, and nothing is saved.
        const QString sum = summary(
            QStringLiteral("Maria Lopes"), QStringLiteral("91234567"), QStringLiteral("Fisioterapia"), at("10:00"));
        QTest::newRow("eight digits") << Clinic::maria << QString() << true << sum
                                      << QStringList { box(
                                             BoxKind::Warning, QStringLiteral("Nº de destino inválido!!")) }
                                      << 0;
        const QString sumJoao = summary(QStringLiteral("João Gonçalves"), QStringLiteral("912 345 678"),
            QStringLiteral("Fisioterapia"), at("10:00"));
        // No on the summary stops the save, with no further box.
        QTest::newRow("summary answered No") << Clinic::joao << QString() << false << sumJoao << QStringList() << 0;
        // With the sender setting cleared, a warning question about it replaces the summary. Yes
        // opens the settings window once.
        QTest::newRow("no sender, Yes")
            << Clinic::joao << "remetente_sms" << true
            << QStringLiteral(
                   "Atenção o Remetente não foi definido nas configurações do software, deseja definir agora?")
            << QStringList() << 1;
        QTest::newRow("no account, No")
            << Clinic::joao << "user_sms" << false
            << QStringLiteral("Atenção o User não foi definido nas configurações do software, deseja definir agora?")
            << QStringList() << 0;
        QTest::newRow("no password, Yes")
            << Clinic::joao << "pass_sms" << true
            << QStringLiteral(
                   "Atenção a Password não foi definida nas configurações do software, deseja definir agora?")
            << QStringList() << 1;
    }
    void smsRefused()
    {
        QFETCH(int, patient);
        QFETCH(QString, clearSetting);
        QFETCH(bool, yes);
        QFETCH(QString, question);
        QFETCH(QStringList, after);
        QFETCH(int, settingsOpened);
        // Clears one SMS setting to null before the patient is chosen.
        if (!clearSetting.isEmpty())
            clinic.settings(clearSetting, QVariant());
        int opened = 0;
        clinic.choosePatient(patient);
        DialogScript script;
        // A cleared setting makes the first box a Warning question about that setting; otherwise
        // the first box is the summary Confirmation. Either way it is answered with `yes`.
        script.expect(clearSetting.isEmpty() ? BoxKind::Confirmation : BoxKind::Warning, question, yes);
        expectBoxes(script, after);
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            Entry e;
            e.start = at("10:00");
            e.end = at("11:00");
            fill(m, e);
            // "Yes" opens the settings window on its general page; the user closes it.
            if (settingsOpened > 0)
                modal.push([&](QDialog& d) {
                    auto* w = qobject_cast<clinic::TFconfig*>(&d);
                    if (w && w->cxPageControl1->currentIndex() == 1)
                        ++opened;
                    d.close();
                    return d.result();
                });
            click(m.cxButton5);
            QVERIFY(m.isVisible());
            QCOMPARE(Fcrm->Qagenda->state(), db::Query::Insert);
            // The subject still reads "Consulta", the value fill() left in it.
            QCOMPARE(m.cxDBTextEdit3->text(), QStringLiteral("Consulta")); // entries kept
        });
        QVERIFY(script.allAnswered());
        QCOMPARE(opened, settingsOpened);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 0);
        // Waits the default time so a late request would still be seen before checking that none
        // was sent.
        gateway->settle();
        QCOMPARE(gateway->requests().size(), 0);
    }

    // Cases where the confirmation sends nothing (and asks only what it must).
    void smsNotSent_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("especialidade");
        QTest::addColumn<bool>("asksSummary");
        // rita has no number beginning with 9, so no summary is asked: the booking is saved and
        // nothing is sent.
        QTest::newRow("no number beginning with 9") << Clinic::rita << "Fisioterapia" << false;
        // Osteopatia asks the summary, but with no message text for the specialty nothing reaches
        // the gateway.
        QTest::newRow("specialty without text") << Clinic::joao << "Osteopatia" << true;
        // Pilates does not send SMS, so no summary is asked.
        QTest::newRow("specialty that sends no SMS") << Clinic::joao << "Pilates" << false;
    }
    void smsNotSent()
    {
        QFETCH(int, patient);
        QFETCH(QString, especialidade);
        QFETCH(bool, asksSummary);
        clinic.choosePatient(patient);
        DialogScript script;
        if (asksSummary)
            script.expect(BoxKind::Confirmation,
                summary(QStringLiteral("João Gonçalves"), QStringLiteral("912 345 678"), especialidade, at("10:00")));
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            Entry e;
            e.start = at("10:00");
            e.end = at("11:00");
            e.especialidade = especialidade;
            fill(m, e);
            click(m.cxButton5);
        });
        QVERIFY(script.allAnswered());
        // In every row the booking itself is saved.
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 1);
        gateway->settle();
        QCOMPARE(gateway->requests().size(), 0);
    }

    // The questions come at their step, but a later refusal or a failed write sends nothing.
    void noRequestWithoutBooking_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::newRow("no sessions left") << "sessions";
        QTest::newRow("database refuses the row") << "database";
    }
    void noRequestWithoutBooking()
    {
        QFETCH(QString, failure);
        if (failure == "database") {
            // The exception and a before-insert trigger make the database refuse only rows whose
            // title starts with 'FALHA', the subject this row types.
            clinic.db().execute(QStringLiteral("create exception e_teste 'Falha simulada na gravação'"));
            clinic.db().execute(
                QStringLiteral("create trigger agenda_falha for agenda active before insert position 5 as "
                               "begin if (new.titulo starting with 'FALHA') then exception e_teste; end"));
        }
        clinic.choosePatient(Clinic::joao);
        DialogScript script;
        // The summary comes before both the sessions check and the write, so it is expected in
        // both rows. The sessions row then also expects the sessions warning.
        script.expect(BoxKind::Confirmation,
            summary(QStringLiteral("João Gonçalves"), QStringLiteral("912 345 678"), QStringLiteral("Fisioterapia"),
                at("10:00")));
        if (failure == "sessions")
            script.expect(BoxKind::Warning, sessionsText);
        script.setLenient(true); // the database's own message
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            Entry e;
            e.start = at("10:00");
            e.end = at("11:00");
            e.assunto = failure == "database" ? QStringLiteral("FALHA") : QStringLiteral("Consulta");
            fill(m, e);
            if (failure == "sessions")
                Fcrm->Qagenda->field("GRUPO_LESAO").setValue(1); // a group with alerts, no pack
            click(m.cxButton5);
            QVERIFY(m.isVisible());
        });
        QVERIFY(script.allAnswered());
        if (failure == "database") {
            // The last box shown must be an Error carrying the trigger's own message.
            QCOMPARE(script.shown().last().kind, BoxKind::Error);
            QVERIFY2(script.shown().last().text.contains(QStringLiteral("Falha simulada na gravação")),
                qPrintable(script.shown().last().text));
        }
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 0);
        // A longer wait, so that a request sent late after the failed save would still be caught.
        gateway->settle(600);
        QCOMPARE(gateway->requests().size(), 0);

        // Saving the next booking must not send the message prepared for the failed one.
        DialogScript again;
        ModalQueue modal2;
        clinic.choosePatient(Clinic::rita);
        newBooking(modal2, [&](TFmarcacao& m) {
            Entry e;
            e.start = at("15:00");
            e.end = at("16:00");
            fill(m, e);
            click(m.cxButton5);
        });
        QVERIFY(again.allAnswered());
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 1);
        gateway->settle(600);
        QCOMPARE(gateway->requests().size(), 0);
    }

    // ---- remaining sessions of the booking's treatment group

    void sessions_data()
    {
        QTest::addColumn<int>("grupo");
        QTest::addColumn<QString>("packs"); // "granted,used,validated,alta;..."
        QTest::addColumn<bool>("saved");
        QTest::newRow("alerts, no pack") << 1 << QString() << false;
        // All 10 granted sessions used, so the booking is refused.
        QTest::newRow("alerts, pack used up") << 1 << "10,10,1,0" << false;
        // Validated, not discharged, with 7 sessions left, so the booking is saved.
        QTest::newRow("alerts, sessions left") << 1 << "10,3,1,0" << true;
        // An unvalidated pack does not count, so the booking is refused.
        QTest::newRow("alerts, pack not validated") << 1 << "10,3,0,0" << false;
        // A discharged pack (alta 1) does not count, so the booking is refused.
        QTest::newRow("alerts, pack discharged") << 1 << "10,3,1,1" << false;
        // "null" reaches the SQL as NULL, and a pack whose discharge was never set counts as open.
        QTest::newRow("alerts, discharge never set") << 1 << "10,3,1,null" << true;
        // Group 2 needs no pack at all.
        QTest::newRow("no alerts") << 2 << QString() << true;
    }
    void sessions()
    {
        QFETCH(int, grupo);
        QFETCH(QString, packs);
        QFETCH(bool, saved);
        for (const QString& p : packs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList v = p.split(QLatin1Char(','));
            // Inserts each pack for patient 3, which is rita. The first arg fills %1 with the
            // group, and the four-argument arg then fills %2 to %5 in order.
            clinic.db().execute(QStringLiteral("insert into lancamento_sessoes (id, num_paciente, grupo, num_sessoes, "
                                               "sessoes_utilizadas, validado, alta) values (0, 3, %1, %2, %3, %4, %5)")
                                    .arg(grupo)
                                    .arg(v[0], v[1], v[2], v[3]));
        }
        clinic.choosePatient(Clinic::rita);
        DialogScript script;
        if (!saved)
            script.expect(BoxKind::Warning, sessionsText);
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            Entry e;
            e.start = at("10:00");
            e.end = at("11:00");
            fill(m, e);
            // The group is set on the shared cursor's field after fill(), which does not set it.
            Fcrm->Qagenda->field("GRUPO_LESAO").setValue(grupo);
            click(m.cxButton5);
        });
        QVERIFY(script.allAnswered());
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), saved ? 1 : 0);
    }

    // ---- editing and deleting stored bookings

    // An edit keeps the booking's own patient, whoever is current in the patient list, and does
    // not collide with itself (limit 1, same times).
    void editKeepsItsOwnPatient()
    {
        // A limit of 1 with the booking's own times unchanged: the edit must not count the stored
        // row against itself.
        clinic.setLimit(1);
        // The booking belongs to joao, while maria is made the current patient in the list.
        const int id = clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("11:00"), Clinic::fisioterapia,
            Clinic::joao, QStringLiteral("Primeira [1 - João Gonçalves - 912 345 678]"));
        clinic.choosePatient(Clinic::maria);
        DialogScript script;
        ModalQueue modal;
        openStored(modal, id, [&](TFmarcacao& m) {
            // A stored booking opens in Browse. cxButton3 puts the cursor in Edit.
            QCOMPARE(Fcrm->Qagenda->state(), db::Query::Browse);
            click(m.cxButton3); // Edit
            QCOMPARE(Fcrm->Qagenda->state(), db::Query::Edit);
            typeInto(m.cxDBTextEdit3, QStringLiteral("Revisão"));
            click(m.cxButton5);
            QVERIFY(!m.isVisible());
        });
        QVERIFY(script.allAnswered());
        QCOMPARE(clinic.scalar(QStringLiteral("select num_paciente from agenda where id = ?"), { id }).toInt(),
            Clinic::joao);
        // After the edit the title is exactly the typed "Revisão", with no patient suffix added.
        QCOMPARE(clinic.scalar(QStringLiteral("select titulo from agenda where id = ?"), { id }).toString(),
            QStringLiteral("Revisão"));
        // ultima_nota is set for the booking's own patient (1). Patient 2, the current one in the
        // list, stays null.
        QCOMPARE(clinic.scalar(QStringLiteral("select ultima_nota from paciente where num_paciente = 1")).toDate(),
            QDate::currentDate());
        QVERIFY(clinic.scalar(QStringLiteral("select ultima_nota from paciente where num_paciente = 2")).isNull());
        // The patient list stays on maria.
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), Clinic::maria);
    }

    void deleteLeavesOneCopy_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("deleted");
        // `refusal` is the warning text expected when deletion is not allowed. "*" marks a refusal
        // by the database, with no text to expect.
        QTest::newRow("deleted") << "Ana Sá" << true << QString() << true;
        QTest::newRow("answered No") << "Ana Sá" << false << QString() << false;
        QTest::newRow("no right to delete")
            << "Marta" << true << QStringLiteral("Não tem permissões para eliminar dados!") << false;
        QTest::newRow("database refuses") << "Ana Sá" << true << QStringLiteral("*") << false;
    }
    void deleteLeavesOneCopy()
    {
        QFETCH(QString, who);
        QFETCH(bool, yes);
        QFETCH(QString, refusal);
        QFETCH(bool, deleted);
        // The clinic is set up again logged in as Marta, the user without the right to delete.
        if (who != QStringLiteral("Ana Sá")) {
            clinic.tearDown();
            clinic.setUp(who, QStringLiteral("marta123"));
        }
        if (refusal == QStringLiteral("*")) {
            // A before-delete trigger that raises on every delete from agenda.
            clinic.db().execute(QStringLiteral("create exception e_fixa 'Marcação protegida'"));
            clinic.db().execute(
                QStringLiteral("create trigger agenda_fixa for agenda active before delete position 5 as "
                               "begin exception e_fixa; end"));
        }
        // A second booking, of another professional, which must survive every row.
        const int keep = clinic.addBooking(QStringLiteral("Rui D'Almeida"), at("09:00"), at("10:00"));
        const int id = clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("11:00"), Clinic::fisioterapia,
            Clinic::joao, QStringLiteral("Para anular"));
        // texto is set directly in the database so the archived copy can be checked for it.
        clinic.db().execute(QStringLiteral("update agenda set texto = 'nota' where id = ?"), { id });
        // Refreshes the shared cursor so it sees the rows inserted outside it.
        Fcrm->Qagenda->refresh();
        DialogScript script;
        script.expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar esta marcação?"), yes);
        // The permission warning is expected only in its own row. The database's message is
        // covered by the lenient setting below.
        if (!refusal.isEmpty() && refusal != QStringLiteral("*"))
            script.expect(BoxKind::Warning, refusal);
        script.setLenient(true);
        ModalQueue modal;
        bool closed = false;
        openStored(modal, id, [&](TFmarcacao& m) {
            // cxButton6 deletes the booking. The dialog closes only when the delete succeeds.
            click(m.cxButton6);
            closed = !m.isVisible();
        });
        QVERIFY(script.allAnswered());
        QCOMPARE(closed, deleted);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda where id = ?"), { id }), deleted ? 0 : 1);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda where id = ?"), { keep }), 1);
        // A delete leaves one copy in agendamentos_anulados. A refusal leaves none.
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agendamentos_anulados")), deleted ? 1 : 0);
        // The after-scroll rule is attached again whatever happened.
        QVERIFY(bool(Fcrm->Qagenda->events.afterScroll));
        if (deleted) {
            db::Query q(&clinic.db());
            q.sql().add(QStringLiteral("select * from agendamentos_anulados"));
            q.open();
            QCOMPARE(q.field("DATAHORA_INICIO").asDateTime(), at("10:00"));
            QCOMPARE(q.field("DATAHORA_FIM").asDateTime(), at("11:00"));
            QCOMPARE(q.field("TITULO").asString(), QStringLiteral("Para anular"));
            QCOMPARE(q.field("TEXTO").asString(), QStringLiteral("nota"));
            QCOMPARE(q.field("RESOURCE_ID").asString(), QStringLiteral("Ana Sá"));
            QCOMPARE(q.field("NUM_PACIENTE").asInteger(), Clinic::joao);
            // NOME_PACIENTE is left empty in the copy, while NUM_PACIENTE keeps joao.
            QVERIFY(q.field("NOME_PACIENTE").asString().isEmpty());
            QCOMPARE(q.field("UTILIZADOR").asString(), QStringLiteral("Ana Sá"));
            // The shared cursor over cancelled bookings shows the new copy.
            QCOMPARE(Fcrm->Qagendamentos_anulados->recordCount(), 1);
        }
    }
};

// Runs every private slot of TestBookings as the test program's main.
TAVOMERA_TEST_MAIN(TestBookings)
#include "tst_bookings.moc"
