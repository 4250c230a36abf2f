// Check-in and check-out at the kiosk, driven through its windows on a real database: the
// keypad, "Entrada" / "Saída", the confirmation and choice panels, the messages to the patient
// and the sala_espera rows that result.
#include "KioskFixture.h"
#include "ProgramMain.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kiosk;
using waitroom::Fsala_espera;
using waitroom::TFsala_espera;

namespace
{
// The texts the kiosk's message window must show, compared exactly, accents included.
const QString noEntradaTwice = QStringLiteral("Atenção não pode dar Entrada sem primeiro ter dado Saída!!");
const QString noSaidaFirst = QStringLiteral("Atenção não pode dar Saída sem ter dado qualquer Entrada!!");
const QString saidaTwice = QStringLiteral("Atenção já deu Saída!!");
const QString noNumber = QStringLiteral("Atenção terá de indicar o seu Número de Paciente!!");
const QString unknownNumber = QStringLiteral("Atenção este Número de Paciente não existe na base de dados!!");
const QString noBooking
    = QStringLiteral("Atenção não tem nenhuma consulta agendada para hoje, por favor dirija-se à recepção!!");

// An SQL timestamp expression for midnight dayOffset days from the server's today plus `hour`
// hours: at(1, 10) is tomorrow at 10:00 and at(-1, 9) is yesterday at 9:00.
QString at(int dayOffset, int hour)
{
    return QStringLiteral("dateadd(%1 hour to cast(current_date + %2 as timestamp))").arg(hour).arg(dayOffset);
}
} // namespace

// Each test starts from a fresh database copy filled by init and a freshly started kiosk, enters
// the waiting room with the first user's password, and answers every modal window through the
// queue.
class TestCheckin : public QObject
{
    Q_OBJECT
    Kiosk k;
    std::unique_ptr<testing::DialogScript> boxes; // no box may appear: patients get TFmensagem
    // Answers for modal windows, each pushed before the tap that opens its window.
    std::unique_ptr<testing::ModalQueue> modals;
    // The texts of the message windows answered through answerMessage, in the order they appeared.
    QStringList messages;
    // The highest sala_espera id after the fixture rows, so that reading above it shows only what
    // the kiosk wrote.
    int fixtureRows = 0;

    // A one-hour booking starting at `hour` on the given day; the doctor's name goes into
    // resource_id.
    void booking(int patient, const QString& medico, int especialidade, int dayOffset, int hour)
    {
        k.conn->execute(
            QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, resource_id, num_paciente, "
                           "cod_especialidade) values (0, %1, %2, ?, ?, ?)")
                .arg(at(dayOffset, hour), at(dayOffset, hour + 1)),
            { medico, patient, especialidade });
    }

    // One patient action on the keypad up to the confirmation, which must name the patient.
    void ask(TFsala_espera& w, const QString& number, bool saida, const QString& name)
    {
        // The field must show exactly the digits typed, leading zeros included.
        typeNumber(w, number);
        QCOMPARE(w.cxTextEdit1->text(), number);
        // cxButton13 asks for a departure and cxButton12 for an arrival; either one must open the
        // confirmation panel.
        tap(saida ? w.cxButton13 : w.cxButton12);
        QVERIFY(w.Panel2->isVisible());
        QCOMPARE(w.Label3->text(), QStringLiteral("Confirma que o seu nome é %1 ?").arg(name));
    }

    // Back on the keypad with an empty number.
    static void onKeypad(TFsala_espera& w)
    {
        // Besides checking that the confirmation is hidden and the field is empty, this makes sure
        // that the digit 5 button is the widget found at its own centre, so no panel is left
        // covering the keypad.
        QVERIFY(!w.Panel2->isVisible());
        QCOMPARE(w.cxTextEdit1->text(), QString());
        const QPoint c = w.digitButtons[5]->mapTo(&w, w.digitButtons[5]->rect().center());
        QCOMPARE(w.childAt(c), static_cast<QWidget*>(w.digitButtons[5]));
    }

private Q_SLOTS:
    // Closing the waiting-room window in one test must not quit the application before the later
    // tests run.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        k.prepare();
        auto& c = *k.conn;
        c.execute("insert into utilizador (cod_utilizador, nome, password_utilizador, activo) values (1, 'Ana Sousa', "
                  "'segredo', 1)");
        c.execute("insert into utilizador (cod_utilizador, nome, password_utilizador, activo) values (2, 'Bruno "
                  "Costa', 'b', 1)");
        c.execute("insert into especialidade (id, descricao) values (1, 'Fisioterapia')");
        c.execute("insert into especialidade (id, descricao) values (2, 'Osteopatia')");
        // The doubled quote in the next insert is SQL escaping, so the confirmation must show the
        // name with a single apostrophe.
        c.execute("insert into paciente (num_paciente, nome) values (7, 'Maria Gonçalves')");
        c.execute("insert into paciente (num_paciente, nome) values (8, 'José D''Almeida')");
        c.execute("insert into paciente (num_paciente, nome) values (9, 'Rita Sá')");
        c.execute("insert into paciente (num_paciente, nome) values (10, 'Sem Consulta')");
        // Bookings today: patient 7 has one, patient 8 has two, patient 9 has four and patient 10
        // has none; the bookings on other days must be ignored.
        booking(7, QStringLiteral("Ana Sousa"), 1, 0, 10);
        booking(7, QStringLiteral("Bruno Costa"), 2, 1, 10); // tomorrow
        booking(8, QStringLiteral("Ana Sousa"), 1, 0, 9);
        booking(8, QStringLiteral("Bruno Costa"), 2, 0, 15);
        booking(8, QStringLiteral("Carla Reis"), 1, -1, 9); // yesterday
        booking(9, QStringLiteral("Ana Sousa"), 1, 0, 8);
        booking(9, QStringLiteral("Bruno Costa"), 2, 0, 10);
        booking(9, QStringLiteral("Carla Reis"), 1, 0, 12);
        booking(9, QStringLiteral("Duarte Lima"), 2, 0, 14);
        booking(10, QStringLiteral("Ana Sousa"), 1, -1, 10);
        booking(10, QStringLiteral("Ana Sousa"), 1, 1, 10);
        // Rows that must not count: an arrival of patient 7 yesterday without departure, and
        // another patient's arrival today.
        c.execute("insert into sala_espera (id, data, hora, num_paciente, entrada, medico) "
                  "values (0, current_date - 1, '10:00', 7, 1, 'Ana Sousa')");
        c.execute("insert into sala_espera (id, data, hora, num_paciente, entrada, medico) "
                  "values (0, current_date, '08:00', 9, 1, 'Ana Sousa')");
        // Taken after both fixture rows, so the lingering arrival from yesterday and patient 9's
        // arrival today stay below the rows each test reads back.
        fixtureRows = c.scalar("select max(id) from sala_espera").toInt();
        // The scripts are created before the kiosk starts, so they are in place before any of its
        // windows opens.
        boxes = std::make_unique<testing::DialogScript>();
        modals = std::make_unique<testing::ModalQueue>();
        messages.clear();
        k.start();
    }

    void cleanup()
    {
        // Read before the queue is destroyed, but checked only at the end so that a failure still
        // stops the kiosk and restores the working folder for the next test.
        const bool allShown = modals->empty();
        // The scripts go first: a queue left over would drive the next test's windows.
        modals.reset();
        boxes.reset();
        k.stop();
        QVERIFY2(allShown, "a message that was expected did not appear");
    }

    // One booking today: arrivals and departures must alternate, starting with an arrival.
    void oneBooking_data()
    {
        QTest::addColumn<QString>("actions"); // E = "Entrada", S = "Saída", one per patient visit to the kiosk
        QTest::addColumn<QStringList>("refusals"); // the message of each action, empty when accepted
        QTest::addColumn<QString>("written"); // the rows that result
        QTest::newRow("arrival") << "E" << QStringList { "" } << "E";
        QTest::newRow("second arrival refused") << "EE" << QStringList { "", noEntradaTwice } << "E";
        QTest::newRow("arrival and departure") << "ES" << QStringList { "", "" } << "ES";
        QTest::newRow("second departure refused") << "ESS" << QStringList { "", "", saidaTwice } << "ES";
        QTest::newRow("departure first refused") << "S" << QStringList { noSaidaFirst } << "";
        QTest::newRow("back after leaving") << "ESE" << QStringList { "", "", "" } << "ESE";
        // For "ESS", the first two actions are accepted and the third is refused with saidaTwice,
        // leaving the rows "ES". For "S", yesterday's unmatched arrival does not count, so the
        // departure is refused and nothing is written.
        QTest::newRow("leaves twice in one day") << "ESESS" << QStringList { "", "", "", "", saidaTwice } << "ESES";
    }
    void oneBooking()
    {
        QFETCH(QString, actions);
        QFETCH(QStringList, refusals);
        QFETCH(QString, written);
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("segredo"), [&](TFsala_espera& w) {
            for (int i = 0; i < actions.size(); ++i) {
                // The answer is pushed before the action, because the message opens modally during
                // the tap on "Sim" below.
                if (!refusals[i].isEmpty())
                    answerMessage(*modals, messages);
                // Patient 7's only booking today is with the first user, so no choice panel
                // appears and every row names that doctor.
                ask(w, QStringLiteral("7"), actions[i] == QLatin1Char('S'), QStringLiteral("Maria Gonçalves"));
                tap(w.cxButton14); // "Sim"
                onKeypad(w);
            }
        }));
        // The empty entries mean accepted actions; dropping them leaves the refusals in order.
        QStringList expectedMessages;
        for (const QString& r : refusals)
            if (!r.isEmpty())
                expectedMessages << r;
        QCOMPARE(messages, expectedMessages);
        QStringList rows;
        for (QChar c : written)
            rows << QStringLiteral("7|%1|Ana Sousa").arg(c);
        // For "ES" this expects two rows for patient 7, the first marked E and the second marked
        // S, both with the first doctor.
        QCOMPARE(k.salaEspera(fixtureRows), rows);
        // Every row is filed under the server's date and time.
        QCOMPARE(k.conn
                     ->scalar("select count(*) from sala_espera where id > ? and (data is null or hora is null or "
                              "datediff(second from data + hora to current_timestamp) not between 0 and 120)",
                         { fixtureRows })
                     .toInt(),
            0);
    }

    // Two bookings today: the choice panel, and each choice records what was asked for after
    // the same balance check as a single booking.
    void twoBookingsChoice()
    {
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("segredo"), [&](TFsala_espera& w) {
            const QString name = QStringLiteral("José D'Almeida");
            // Asks for patient 8 and confirms. The choice panel must replace the confirmation and
            // list only today's two bookings, with the 9:00 booking in the first row; the third
            // row and its button stay hidden. Then the given row is chosen.
            auto choose = [&](bool saida, int row) {
                ask(w, QStringLiteral("8"), saida, name);
                tap(w.cxButton14);
                QVERIFY(w.Panel3->isVisible());
                QVERIFY(!w.Panel2->isVisible());
                QCOMPARE(w.Label4->text(),
                    saida ? QStringLiteral("Tem mais que uma consulta para o dia, para qual deseja dar saída?")
                          : QStringLiteral("Tem mais que uma consulta para o dia, para qual deseja dar entrada?"));
                QCOMPARE(
                    w.dados[0]->text(), QStringLiteral("Consulta com Dr.(a) Ana Sousa | Especialidade Fisioterapia"));
                QCOMPARE(
                    w.dados[1]->text(), QStringLiteral("Consulta com Dr.(a) Bruno Costa | Especialidade Osteopatia"));
                QVERIFY(w.dados[1]->isVisible());
                QVERIFY(!w.dados[2]->isVisible());
                QVERIFY(!w.cxbt[2]->isVisible());
                QCOMPARE(w.cxbt[0]->text(), saida ? QStringLiteral("Saída") : QStringLiteral("Entrada"));
                tap(w.cxbt[row]);
            };

            // Leaving before arriving is refused here too; nothing is written.
            answerMessage(*modals, messages);
            // A departure on the first row before any arrival is refused, and the kiosk returns to
            // the keypad with no row written.
            choose(true, 0);
            QCOMPARE(messages, QStringList { noSaidaFirst });
            onKeypad(w);
            QCOMPARE(k.salaEspera(fixtureRows), QStringList());

            // An arrival on the second row is written under that booking's doctor, and the panel
            // closes with the field cleared.
            choose(false, 1);
            QVERIFY(!w.Panel3->isVisible());
            QCOMPARE(w.cxTextEdit1->text(), QString());
            QCOMPARE(k.salaEspera(fixtureRows), QStringList { "8|E|Bruno Costa" });

            answerMessage(*modals, messages);
            // An arrival on the first row is refused even though that booking has none: the
            // balance is the patient's for the whole day, not per booking.
            choose(false, 0);
            QCOMPARE(messages.last(), noEntradaTwice);

            // "Saída" through the choice records a departure, not another arrival.
            choose(true, 1);
            // The departure is written under the doctor of the row chosen.
            QCOMPARE(k.salaEspera(fixtureRows), (QStringList { "8|E|Bruno Costa", "8|S|Bruno Costa" }));

            answerMessage(*modals, messages);
            // A second departure is refused, even though it is made on the other row.
            choose(true, 0);
            QCOMPARE(messages.last(), saidaTwice);

            // After a departure, a new arrival is accepted again; this time it is filed under the
            // first row's doctor.
            choose(false, 0);
            onKeypad(w);
        }));
        // The final table after all the steps: only the three accepted actions left rows, in the
        // order they were made.
        QCOMPARE(k.salaEspera(fixtureRows), (QStringList { "8|E|Bruno Costa", "8|S|Bruno Costa", "8|E|Ana Sousa" }));
    }

    void fourBookingsOfferTheFirstThree()
    {
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("segredo"), [&](TFsala_espera& w) {
            // Patient 9 has four bookings today; only the first three are offered, and the 14:00
            // booking has no row.
            ask(w, QStringLiteral("9"), false, QStringLiteral("Rita Sá"));
            tap(w.cxButton14);
            QCOMPARE(w.dados[0]->text(), QStringLiteral("Consulta com Dr.(a) Ana Sousa | Especialidade Fisioterapia"));
            QCOMPARE(w.dados[1]->text(), QStringLiteral("Consulta com Dr.(a) Bruno Costa | Especialidade Osteopatia"));
            QCOMPARE(w.dados[2]->text(), QStringLiteral("Consulta com Dr.(a) Carla Reis | Especialidade Fisioterapia"));
            for (int i = 0; i < 3; ++i)
                QVERIFY(w.cxbt[i]->isVisible());
            // "Inicio" leaves the choice without writing anything.
            tap(w.cxButton16);
            // Leaving the choice must also close the panel, so the keypad is usable again.
            QVERIFY(!w.Panel3->isVisible());
            onKeypad(w);
        }));
        QCOMPARE(k.salaEspera(fixtureRows), QStringList());
    }

    // Numbers that find no patient, whichever way they fail.
    void numberRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saida");
        QTest::addColumn<QString>("message");
        // An empty number is refused the same way for either direction.
        QTest::newRow("nothing typed") << "" << false << noNumber;
        QTest::newRow("nothing typed, saída") << "" << true << noNumber;
        QTest::newRow("no such patient") << "999" << false << unknownNumber;
        QTest::newRow("zero") << "0" << true << unknownNumber;
        // One past the largest signed 32-bit value, so it must be refused as unknown rather than
        // wrap or fail to convert.
        QTest::newRow("above the key range") << "2147483648" << false << unknownNumber;
        // Beyond even the signed 64-bit range, and it still gives the unknown-number message.
        QTest::newRow("twenty digits") << "12345678901234567890" << false << unknownNumber;
    }
    void numberRefused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saida);
        QFETCH(QString, message);
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("segredo"), [&](TFsala_espera& w) {
            typeNumber(w, typed);
            // Pushed before the tap because these refusals come at once on "Entrada" or "Saída",
            // before any confirmation panel.
            answerMessage(*modals, messages);
            tap(saida ? w.cxButton13 : w.cxButton12);
            QCOMPARE(messages, QStringList { message });
            onKeypad(w);
        }));
        QCOMPARE(k.salaEspera(fixtureRows), QStringList());
    }

    void noBookingToday()
    {
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("segredo"), [&](TFsala_espera& w) {
            // The name is confirmed first; the refusal comes only on "Sim", because patient 10's
            // bookings are yesterday and tomorrow.
            ask(w, QStringLiteral("10"), false, QStringLiteral("Sem Consulta"));
            answerMessage(*modals, messages);
            tap(w.cxButton14);
            QCOMPARE(messages, QStringList { noBooking });
            onKeypad(w);
        }));
        QCOMPARE(k.salaEspera(fixtureRows), QStringList());
    }

    // Years of check-ins: the waiting room opens on the first rows only; a check-in and a
    // check-out still find today's booking and the day's balance, and each post leaves the rows
    // held plus the new one, not the whole table.
    void longHistoryReadOnDemand()
    {
        // Three batches of history: row i lies 1 + (i mod 700) days back, belongs to patient 7, 8
        // or 9 by i mod 3, and is an arrival for even i and a departure for odd i. For example,
        // row 0 is patient 7's arrival yesterday and row 1 is patient 8's departure two days ago.
        // None of these rows is from today.
        const int batch = db::Query::fetchBatch;
        k.conn->execute(QStringLiteral("execute block as declare i integer = 0; begin while (i < %1) do begin "
                                       "insert into sala_espera (id, data, hora, num_paciente, entrada, saida, medico) "
                                       "values (0, current_date - 1 - mod(:i, 700), '09:00', 7 + mod(:i, 3), "
                                       "iif(mod(:i, 2) = 0, 1, null), iif(mod(:i, 2) = 1, 1, null), 'Ana Sousa'); "
                                       "i = i + 1; end end")
                            .arg(batch * 3));
        // Rows above this id are the ones the two actions below write.
        const int before = k.conn->scalar("select max(id) from sala_espera").toInt();
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("segredo"), [&](TFsala_espera& w) {
            db::Query* q = w.Qsala_espera;
            // Opening the window fetches exactly one batch, leaving the rest unread.
            QCOMPARE(q->rowCount(), batch);
            QVERIFY(!q->allFetched());
            for (const bool saida : { false, true }) {
                ask(w, QStringLiteral("7"), saida, QStringLiteral("Maria Gonçalves"));
                tap(w.cxButton14);
                onKeypad(w);
                // After the arrival the query holds one batch plus one row, and after the
                // departure one batch plus two: the new rows are added without reading the rest of
                // the table.
                QCOMPARE(q->rowCount(), batch + (saida ? 2 : 1));
                QVERIFY(!q->allFetched());
                // The last row held must be the newest in the table, so the new row is appended at
                // the end.
                QCOMPARE(q->valueAt(q->rowCount() - 1, q->field("ID").index()).toInt(),
                    k.conn->scalar("select max(id) from sala_espera").toInt());
            }
        }));
        QCOMPARE(k.salaEspera(before), (QStringList { "7|E|Ana Sousa", "7|S|Ana Sousa" }));
    }

    // The patient is looked up when the number is typed: one added after the waiting room opened
    // is found, and the number is compared as a number (leading zeros).
    void patientAddedLaterIsFound()
    {
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("segredo"), [&](TFsala_espera& w) {
            // Inserted after the window opened, through the second connection, together with a
            // booking today at 11:00.
            k.conn->execute("insert into paciente (num_paciente, nome) values (50, 'Nova Paciente')");
            booking(50, QStringLiteral("Ana Sousa"), 1, 0, 11);
            // "050" must reach patient 50; the field still shows the leading zero, as ask checks.
            ask(w, QStringLiteral("050"), false, QStringLiteral("Nova Paciente"));
            tap(w.cxButton14);
            onKeypad(w);
        }));
        QCOMPARE(k.salaEspera(fixtureRows), QStringList { "50|E|Ana Sousa" });
    }

    void naoAndCorrigir()
    {
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("segredo"), [&](TFsala_espera& w) {
            // "Corrigir" clears all the digits typed, not only the last one.
            typeNumber(w, QStringLiteral("71"));
            tap(w.cxButton11); // "Corrigir"
            QCOMPARE(w.cxTextEdit1->text(), QString());
            ask(w, QStringLiteral("7"), false, QStringLiteral("Maria Gonçalves"));
            // "Não" on the confirmation goes back to the keypad without writing anything.
            tap(w.cxButton15); // "Não"
            onKeypad(w);
        }));
        QCOMPARE(k.salaEspera(fixtureRows), QStringList());
    }

    // A message closed with its close box instead of "Ok" leaves the screen as it was.
    void messageClosedByCloseBox()
    {
        QVERIFY(inWaitingRoom(*modals, QStringLiteral("segredo"), [&](TFsala_espera& w) {
            ask(w, QStringLiteral("7"), false, QStringLiteral("Maria Gonçalves"));
            tap(w.cxButton14);
            // The second arrival is refused; its message is closed with the close box instead of
            // "Ok".
            ask(w, QStringLiteral("7"), false, QStringLiteral("Maria Gonçalves"));
            answerMessage(*modals, messages, true);
            tap(w.cxButton14);
            QCOMPARE(messages, QStringList { noEntradaTwice });
            // After the close box the confirmation is still shown and the number is kept, whereas
            // "Ok" returns to the empty keypad.
            QVERIFY(w.Panel2->isVisible());
            QCOMPARE(w.cxTextEdit1->text(), QStringLiteral("7"));
            tap(w.cxButton15);
            onKeypad(w);
        }));
        QCOMPARE(k.salaEspera(fixtureRows), QStringList { "7|E|Ana Sousa" });
    }
};

// The program's own start-up runs before the test object is created.
TAVOMERA_TEST_MAIN(TestCheckin)
#include "tst_checkin.moc"
