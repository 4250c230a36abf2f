// Two workstations on one database: bookings saved at the same moment never double-book a slot,
// and a save that went through is not reported as failed because another workstation touched the
// same patient. The other workstation is a real second process (through the server when the tests
// run through one), or a transaction of another attachment held open at a chosen moment.

#include "Peer.h"
#include "Uconfig.h"
#include "clinic/BookingFixture.h"

#include <QThread>
#include <future>
#include <thread>

using bookingtest::Clinic;
using bookingtest::Entry;
using testing::DialogScript;
using testing::ModalQueue;
using testing::PeerResult;
using testing::PeerRole;
using ui::BoxKind;

namespace
{

const QString outsideHours = QStringLiteral("Atenção está a efectuar uma marcação fora do horário do funcionário!!");
const QString overlapText = QStringLiteral("Atenção já se encontra uma marcação para este intervalo de datas!!");
const QString limitText = QStringLiteral("Atenção atingiu o número máximo de marcações em simultâneo!!");

// After the shifts, so that every save shows the working-hours warning between its own overlap
// test and its write.
Entry evening(const QString& professional)
{
    Entry e;
    e.start = bookingtest::at(QStringLiteral("19:00"));
    e.end = bookingtest::at(QStringLiteral("20:00"));
    e.profissional = professional;
    return e;
}

// Saves a booking through the dialog; true when the dialog closed on a saved booking.
bool book(const Entry& entry)
{
    ModalQueue modal;
    bool saved = false;
    bookingtest::newBooking(modal, [&](clinic::TFmarcacao& m) {
        bookingtest::fill(m, entry);
        bookingtest::click(m.cxButton5);
        saved = !m.isVisible();
    });
    return saved;
}

// The other workstation, a process of its own: logs in on the database at args[0] and books the
// evening slot for the professional args[1]. Prints the boxes it saw; exit code 0 when it saved.
int bookingPeer(const QStringList& args)
{
    qApp->setQuitOnLastWindowClosed(false);
    Clinic other;
    other.dbPath = args.value(0);
    other.start(QStringLiteral("peer-wd"));
    other.login(QStringLiteral("Marta"), QStringLiteral("marta123"));
    other.choosePatient(Clinic::rita);
    DialogScript script;
    script.setLenient(true);
    const bool saved = book(evening(args.value(1)));
    printf("%s\n", qPrintable(script.texts().join(QLatin1Char('\n'))));
    other.stop();
    return saved ? 0 : 1;
}

// Another workstation's transaction on an attachment of its own, in a thread of its own: `hold`
// runs in it, and it commits only once a statement of this workstation holding `waiter` is seen
// waiting for it.
class HeldTransaction
{
public:
    HeldTransaction(const QString& path, std::function<void(db::Work&)> hold, const QString& waiter)
    {
        std::promise<void> started;
        ready_ = started.get_future();
        thread_ = std::thread([this, path, hold, waiter, started = std::move(started)]() mutable {
            try {
                auto conn = testing::TestDb::connect(path);
                auto watch = testing::TestDb::connect(path);
                conn->transaction().run([&](unsigned int* tr) {
                    db::Work w(*conn, tr);
                    const QVariant self = w.scalar(QStringLiteral("select current_connection from rdb$database"));
                    hold(w);
                    started.set_value();
                    for (int i = 0; i < 400 && !sawWaiter; ++i) {
                        sawWaiter = watch
                                        ->scalar(QStringLiteral("select count(*) from mon$statements s "
                                                                "where s.mon$state = 1 and s.mon$attachment_id not in "
                                                                "(current_connection, ?) "
                                                                "and s.mon$sql_text containing ?"),
                                            { self, waiter })
                                        .toInt()
                            > 0;
                        if (!sawWaiter)
                            QThread::msleep(50);
                    }
                });
            } catch (const std::exception& e) {
                error = QString::fromUtf8(e.what());
                try {
                    started.set_value();
                } catch (const std::future_error&) {
                }
            }
        });
        ready_.wait();
    }
    ~HeldTransaction() { join(); }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }

    std::atomic<bool> sawWaiter { false };
    QString error;

private:
    std::future<void> ready_;
    std::thread thread_;
};

} // namespace

class TestWorkstations : public QObject
{
    Q_OBJECT
    Clinic clinic;

private Q_SLOTS:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }
    void init() { clinic.setUp(); }
    void cleanup() { clinic.tearDown(); }

    // While this user reads the working-hours warning of a save that passed its overlap test,
    // another workstation books the same slot: this save then gets the overlap or the limit message.
    void secondSaveOfASlotIsRefused_data()
    {
        QTest::addColumn<QString>("otherProfessional");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("same professional") << QStringLiteral("Ana Sá") << 3 << overlapText;
        QTest::newRow("clinic full") << QStringLiteral("Rui D'Almeida") << 1 << limitText;
    }
    void secondSaveOfASlotIsRefused()
    {
        QFETCH(QString, otherProfessional);
        QFETCH(int, limit);
        QFETCH(QString, refusal);
        clinic.setLimit(limit);
        clinic.choosePatient(Clinic::rita);

        PeerResult peer;
        DialogScript script;
        script.expect(BoxKind::Warning, outsideHours).whileShown([&] {
            peer = testing::runPeer(QStringLiteral("book"), { clinic.dbPath, otherProfessional });
        });
        script.expect(BoxKind::Warning, refusal);
        const bool saved = book(evening(QStringLiteral("Ana Sá")));

        QVERIFY2(peer.exitCode == 0, qPrintable(QString::number(peer.exitCode) + QLatin1Char(' ') + peer.errors));
        QCOMPARE(peer.output.trimmed(), outsideHours);
        QVERIFY(script.allAnswered());
        QVERIFY(!saved);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 1);
        QCOMPARE(clinic.scalar(QStringLiteral("select utilizador from agenda")).toString(), QStringLiteral("Marta"));
    }

    // A save that meets another workstation's save still being written waits for it, then sees it.
    void saveWaitsForTheOneBeingWritten()
    {
        clinic.choosePatient(Clinic::rita);
        DialogScript script;
        script.expect(BoxKind::Warning, outsideHours);
        script.expect(BoxKind::Warning, overlapText);
        const Entry entry = evening(QStringLiteral("Ana Sá"));
        std::unique_ptr<HeldTransaction> other;
        bool saved = false;
        {
            // The other workstation's save holds the bookings' lock with its booking written, not
            // yet committed, until this save waits for the lock.
            other = std::make_unique<HeldTransaction>(
                clinic.dbPath,
                [&](db::Work& w) {
                    w.rows(QStringLiteral("select id from config with lock"));
                    w.execute(QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, resource_id, "
                                             "num_paciente) values (0, ?, ?, ?, ?)"),
                        { entry.start, entry.end, entry.profissional, int(Clinic::pedro) });
                },
                QStringLiteral("with lock"));
            saved = book(entry);
            other->join();
        }
        QVERIFY2(other->error.isEmpty(), qPrintable(other->error));
        QVERIFY(other->sawWaiter);
        QVERIFY(script.allAnswered());
        QVERIFY(!saved);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 1);
    }

    // The patient's last-booking date is stamped after the booking is written; another workstation
    // holding the patient's row at that moment makes the stamp wait and conflict. It is done again:
    // no error, the booking saved, both workstations' changes kept.
    void conflictAfterTheSaveIsNotAnError()
    {
        clinic.choosePatient(Clinic::rita);
        DialogScript script;
        script.expect(BoxKind::Warning, outsideHours);
        auto other = std::make_unique<HeldTransaction>(
            clinic.dbPath,
            [](db::Work& w) {
                w.execute(QStringLiteral("update paciente set contacto2 = '252000000' where num_paciente = ?"),
                    { int(Clinic::rita) });
            },
            QStringLiteral("ultima_nota"));
        const bool saved = book(evening(QStringLiteral("Ana Sá")));
        other->join();

        QVERIFY2(other->error.isEmpty(), qPrintable(other->error));
        QVERIFY(other->sawWaiter);
        QVERIFY(script.allAnswered());
        QVERIFY(saved);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 1);
        QCOMPARE(clinic
                     .scalar(QStringLiteral("select ultima_nota from paciente where num_paciente = ?"),
                         { int(Clinic::rita) })
                     .toDate(),
            QDate::currentDate());
        QCOMPARE(
            clinic
                .scalar(QStringLiteral("select contacto2 from paciente where num_paciente = ?"), { int(Clinic::rita) })
                .toString(),
            QStringLiteral("252000000"));
    }

    // Two administrators left, and two workstations each take the right from one of them at the
    // same moment: the save that meets the other one waits for it, sees it, and is refused.
    void oneAdministratorStays()
    {
        clinic.db().execute(QStringLiteral("update utilizador set administrador = 0 where nome = 'Marta'"));
        const QString admins = QStringLiteral("select count(*) from utilizador where activo = 1 and administrador = 1");
        QCOMPARE(clinic.count(admins), 2);
        DialogScript script;
        script.expect(BoxKind::Warning,
            QStringLiteral("Não é permitido retirar a permissão de Administrador ao último administrador!!"));
        // The other workstation's save of Rui D'Almeida, written and not yet committed, holds the
        // administrators' rows until this save waits for them.
        auto other = std::make_unique<HeldTransaction>(
            clinic.dbPath,
            [](db::Work& w) {
                w.lockedRows(
                    QStringLiteral("select cod_utilizador from utilizador where activo=1 and administrador=1"));
                w.execute(QStringLiteral("update utilizador set administrador = 0 where cod_utilizador = 2"));
            },
            QStringLiteral("with lock"));
        ModalQueue modal;
        modal.push([](QDialog& d) {
            auto* w = qobject_cast<clinic::TFconfig*>(&d);
            if (!w)
                return int(QDialog::Rejected);
            bookingtest::activate(w);
            bookingtest::click(w->cxButton3);
            bookingtest::click(w->cxAdministrador);
            bookingtest::click(w->cxButton5);
            if (w->Qutilizador->state() == db::Query::Edit)
                bookingtest::click(w->cxButton4);
            w->close();
            return w->result();
        });
        QVERIFY(ui::guarded([] { clinic::Fpai->Barra_menusItemClick(5); }));
        other->join();

        QVERIFY2(other->error.isEmpty(), qPrintable(other->error));
        QVERIFY(other->sawWaiter);
        QVERIFY(script.allAnswered());
        QVERIFY(modal.empty());
        QCOMPARE(clinic.count(admins), 1);
        QCOMPARE(clinic.scalar(QStringLiteral("select nome from utilizador where administrador = 1")).toString(),
            QStringLiteral("Ana Sá"));
    }
};

TAVOMERA_TEST_MAIN_WITH_PEERS(TestWorkstations, (QHash<QString, PeerRole> { { QStringLiteral("book"), bookingPeer } }))
#include "tst_workstations.moc"
