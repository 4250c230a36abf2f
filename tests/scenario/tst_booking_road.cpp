// The road of one booking on one real database, as the clinic lives it: the receptionist books
// the patient for today through the booking dialog; on the day the patient checks in at the
// kiosk (the other program, a process of its own on the same database); the main program's
// waiting-room view shows the arrival at its next refresh; ticking "Consultado" concludes the
// booking and uses one session of the patient's pack; the chart of bookings per professional
// counts it as concluded.

// Both programs have a window unit named Usala_espera: each is included from its own folder.
#include "../../clinic/Usala_espera.h"
#include "../../waitroom/Usala_espera.h"

#include "Peer.h"
#include "charts/BarChart.h"
#include "clinic/BookingFixture.h"
#include "ugrafico.h"
#include "waitroom/KioskFixture.h"

#include <QTableView>

using bookingtest::Clinic;
using clinic::WaitingList;
using testing::clickCheck;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

const QString outsideHours = QStringLiteral("Atenção está a efectuar uma marcação fora do horário do funcionário!!");

int rowOf(const clinic::TFsala_espera& w, int patient)
{
    for (int i = 0; i < w.dxsala_espera->count(); ++i)
        if (w.dxsala_espera->at(i).Num_Paciente.toInt() == patient)
            return i;
    return -1;
}

// The kiosk on the database at args[0]: patient 1 checks in with Ana's password. Prints the
// waiting-room rows it wrote; exit code 0 when the waiting-room dialog ran.
int kioskPeer(const QStringList& args)
{
    qApp->setQuitOnLastWindowClosed(false);
    DialogScript boxes; // a box (the database not found) ends the run instead of waiting for a user
    boxes.setLenient(true);
    kiosk::Kiosk k;
    k.startBeside(args.value(0), QStringLiteral("road-kiosk"));
    ModalQueue modal;
    const bool ran = kiosk::inWaitingRoom(modal, QStringLiteral("ana123"), [&](waitroom::TFsala_espera& kw) {
        kiosk::typeNumber(kw, QStringLiteral("1"));
        kiosk::tap(kw.cxButton12); // "Entrada"
        kiosk::tap(kw.cxButton14); // "Sim"
    });
    printf("%s\n", qPrintable(k.salaEspera().join(QLatin1Char('\n'))));
    fprintf(stderr, "%s\n", qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    k.stop();
    return ran ? 0 : 1;
}

} // namespace

class TestBookingRoad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void road()
    {
        Clinic clinic;
        clinic.setUp(); // logged in as "Ana Sá", the patient list open
        const auto end = qScopeGuard([&] { clinic.tearDown(); });

        // João's treatment-session packs of the knee group: one full, one open (the one to use),
        // one not approved; and one of another group.
        auto pack = [&](int group, int validado, int sessoes, int usadas) {
            return clinic
                .scalar(QStringLiteral("insert into lancamento_sessoes (id, num_paciente, nome, grupo, validado, "
                                       "num_sessoes, sessoes_utilizadas) values (0, ?, 'Pack', ?, ?, ?, ?) "
                                       "returning id"),
                    { Clinic::joao, group, validado, sessoes, usadas })
                .toInt();
        };
        const int full = pack(1, 1, 5, 5), open = pack(1, 1, 10, 2), unapproved = pack(1, 0, 10, 0),
                  otherGroup = pack(2, 1, 10, 1);

        // 1. The booking, for today, late enough for the patient to arrive before it.
        const QDate today = QDate::currentDate();
        const bool evening = QTime::currentTime() < QTime(22, 0);
        bookingtest::Entry entry;
        entry.start = QDateTime(today, evening ? QTime(23, 0) : QTime(0, 30));
        entry.end = entry.start.addSecs(45 * 60);
        entry.especialidade = QStringLiteral("Pilates"); // no confirmation SMS
        {
            DialogScript boxes;
            boxes.setLenient(true); // the hour may lie outside Ana's shifts: a warning only
            ModalQueue modal;
            clinic.choosePatient(Clinic::joao);
            QVERIFY(bookingtest::newBooking(modal, [&](clinic::TFmarcacao& m) {
                bookingtest::fill(m, entry);
                bookingtest::click(m.cxButton5); // save
                QVERIFY(!m.isVisible());
            }));
            for (const auto& shown : boxes.shown())
                QCOMPARE(shown.text, outsideHours);
        }
        const int id
            = clinic
                  .scalar(QStringLiteral("select id from agenda where num_paciente = ? and datahora_inicio = ?"),
                      { Clinic::joao, entry.start })
                  .toInt();
        QVERIFY(id > 0);
        // The treatment group is given to bookings from outside both programs.
        clinic.db().execute(QStringLiteral("update agenda set grupo_lesao = 1 where id = ?"), { id });

        DialogScript boxes; // from here on no box may appear
        ModalQueue modal;
        bool viewShown = false;
        modal.push([&](QDialog& d) {
            auto* w = qobject_cast<clinic::TFsala_espera*>(&d);
            if (!w)
                return int(QDialog::Rejected);
            viewShown = true;
            w->show();
            [&] {
                QVERIFY(QTest::qWaitForWindowExposed(w));
                const int before = rowOf(*w, Clinic::joao);
                QVERIFY(before >= 0);
                const int waiting = w->dxsala_espera->at(before).cor;
                QCOMPARE(waiting, QTime::currentTime() > entry.start.time() ? 3 : 2);

                // 2. The patient checks in at the kiosk, another program (a process of its own) on
                // the same database, while this one keeps it open.
                const testing::PeerResult kioskRun = testing::runPeer(QStringLiteral("kiosk"), { clinic.dbPath });
                QVERIFY2(kioskRun.exitCode == 0, qPrintable(kioskRun.errors));
                QCOMPARE(kioskRun.output.trimmed(), QStringLiteral("1|E|Ana Sá"));
                const QTime arrival
                    = clinic.scalar(QStringLiteral("select hora from sala_espera where num_paciente = 1")).toTime();

                // 3. Nothing tells the view: it shows the arrival at its next refresh.
                QCOMPARE(w->dxsala_espera->at(rowOf(*w, Clinic::joao)).cor, waiting);
                w->Timer1Timer();
                const int row = rowOf(*w, Clinic::joao);
                QVERIFY(row >= 0);
                const clinic::WaitingRow& r = w->dxsala_espera->at(row);
                QCOMPARE(r.cor, arrival <= entry.start.time() ? 1 : 4);
                QCOMPARE(
                    r.Hora_Chegada.toString(QStringLiteral("HH:mm:ss")), arrival.toString(QStringLiteral("HH:mm:ss")));
                QCOMPARE(r.Nome_Paciente, QStringLiteral("João Gonçalves"));
                QVERIFY(r.Tempo_espera.isValid());

                // 4. The therapist ticks "Consultado".
                clickCheck(w->cxGrid1, row, WaitingList::Consultado);
                QTRY_COMPARE(w->dxsala_espera->at(rowOf(*w, Clinic::joao)).cor, 6);
                QCOMPARE(
                    clinic.scalar(QStringLiteral("select consulta_concluida from agenda where id = ?"), { id }).toInt(),
                    1);
                const QTime fim
                    = clinic.scalar(QStringLiteral("select hora_fim_consulta from agenda where id = ?"), { id })
                          .toTime();
                QVERIFY(fim.isValid());
                const int done = rowOf(*w, Clinic::joao);
                QCOMPARE(w->dxsala_espera->at(done).Hora_saida, fim);
                QVERIFY(!w->dxsala_espera->at(done).Tempo_espera.isValid());
                auto used = [&](int p) {
                    return clinic
                        .scalar(QStringLiteral("select sessoes_utilizadas from lancamento_sessoes where id = ?"), { p })
                        .toInt();
                };
                QCOMPARE(used(open), 3);
                QCOMPARE(used(full), 5);
                QCOMPARE(used(unapproved), 0);
                QCOMPARE(used(otherGroup), 1);
                QCOMPARE(w->dxgrafico[1].valor, 1);

                // 5. The chart of bookings per professional counts it as concluded.
                bool charted = false;
                modal.push([&](QDialog& cd) {
                    auto* g = qobject_cast<clinic::Tfgrafico*>(&cd);
                    if (!g)
                        return int(QDialog::Rejected);
                    g->show();
                    QTest::mouseClick(g->cxButton1, Qt::LeftButton); // "Ok": today, every professional
                    charted = g->dxMemData1.size() == 1 && g->dxMemData1[0].RESOURCE_ID == QStringLiteral("Ana Sá")
                        && g->dxMemData1[0].count1 == 1 && g->dxMemData1[0].COUNT == 0
                        && g->cxGrid2->categories() == QStringList { QStringLiteral("Ana Sá") }
                        && g->cxGrid2->value(1, 0) == 1.0 && g->cxGrid2->value(0, 0) == 0.0;
                    g->close();
                    return g->result();
                });
                QTest::mouseClick(w->cxButton1, Qt::LeftButton);
                QVERIFY(charted);
            }();
            w->close();
            return w->result();
        });
        clinic.main->Barra_menusItemClick(8); // "Sala Espera"
        QVERIFY(viewShown);
        QVERIFY(modal.empty());
        QVERIFY(clinic::Fsala_espera == nullptr);
        QVERIFY(boxes.shown().isEmpty());
    }
};

TAVOMERA_TEST_MAIN_WITH_PEERS(
    TestBookingRoad, (QHash<QString, testing::PeerRole> { { QStringLiteral("kiosk"), kioskPeer } }))
#include "tst_booking_road.moc"
