// A save that reached the database is a saved record: the server stopped by its process id at a
// step after the commit (the new row's read-back, the after-post re-read, a rule's own statement
// after it) leaves the record saved and the user told so, and the next Save, once the server is
// back, stores nothing a second time.

#include "PrivateServer.h"
#include "ProgramMain.h"
#include "Upaciente.h"
#include "clinic/BookingFixture.h"

#include <QScopeGuard>

using bookingtest::Clinic;
using clinic::Fcrm;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

enum Step {
    ReadBack, // between the insert's commit and the read-back of the new row
    AfterPost, // before the after-post rule re-reads the cursor
    AfterReRead, // after that re-read, before the rule's own statement
};

} // namespace

class TestSavedOnce : public QObject
{
    Q_OBJECT
    Clinic clinic;

private Q_SLOTS:
    void init() { clinic.setUp(); }
    void cleanup() { clinic.tearDown(); }

    void serverStoppedAfterTheCommit_data()
    {
        QTest::addColumn<bool>("booking");
        QTest::addColumn<int>("step");
        QTest::newRow("new patient, before its read-back") << false << int(ReadBack);
        QTest::newRow("new booking, before its read-back") << true << int(ReadBack);
        QTest::newRow("new patient, before the re-read after it") << false << int(AfterPost);
        QTest::newRow("new booking, before the patient's update after the re-read") << true << int(AfterReRead);
    }
    void serverStoppedAfterTheCommit()
    {
        QFETCH(bool, booking);
        QFETCH(int, step);
        static int run = 0;
        testing::PrivateServer server(testing::TestDb::tempDir() + QStringLiteral("/server%1").arg(++run));
        QVERIFY(server.start());
        clinic.db().disconnect();
        testing::TestDb::writeIni(clinic.workDir, server.location(clinic.dbPath));
        auto restart = [&] {
            if (server.start())
                testing::TestDb::writeIni(clinic.workDir, server.location(clinic.dbPath));
        };

        // The server is stopped once, at the chosen step of the first save.
        db::Query* q = booking ? Fcrm->Qagenda : Fcrm->Qcrm;
        const db::Query::Events rules = q->events;
        db::Transaction& transaction = clinic.db().transaction();
        bool stopAtCommit = false;
        bool first = true;
        QMetaObject::Connection atReRead;
        const auto restore = qScopeGuard([&] {
            q->events = rules;
            transaction.afterCommit = nullptr;
            QObject::disconnect(atReRead);
        });
        transaction.afterCommit = [&] {
            if (std::exchange(stopAtCommit, false))
                server.stop();
        };
        if (step == ReadBack) {
            q->events.beforeWrite = [&](db::Query& self, db::Work& w) {
                if (rules.beforeWrite)
                    rules.beforeWrite(self, w);
                stopAtCommit = std::exchange(first, false); // the next commit is this write's
            };
        } else {
            q->events.afterPost = [&](db::Query& self) {
                if (std::exchange(first, false)) {
                    if (step == AfterPost)
                        server.stop();
                    else // the re-read tells its rows are new
                        atReRead = QObject::connect(q, &db::Query::rowsReset, [&] {
                            QObject::disconnect(atReRead);
                            server.stop();
                        });
                }
                rules.afterPost(self);
            };
        }

        DialogScript boxes;
        boxes.expect(BoxKind::Error, db::SavedButUnread::text());
        int secondSaveBoxes = -1;
        bool stateAfterFailure = false;
        ModalQueue modal;
        // Save, the server stopped on the way; Save again once it is back.
        auto saveTwice = [&](QToolButton* save) {
            bookingtest::click(save);
            stateAfterFailure
                = q->state() == db::Query::Browse && q->field(booking ? "ID" : "NUM_PACIENTE").asInteger() > 0;
            restart();
            const int before = int(boxes.shown().size());
            bookingtest::click(save);
            secondSaveBoxes = int(boxes.shown().size()) - before;
        };
        if (booking) {
            bookingtest::Entry entry;
            entry.start = bookingtest::at(QStringLiteral("10:00"));
            entry.end = bookingtest::at(QStringLiteral("11:00"));
            entry.especialidade = QStringLiteral("Pilates");
            bookingtest::newBooking(modal, [&](clinic::TFmarcacao& m) {
                bookingtest::fill(m, entry);
                saveTwice(m.cxButton5);
            });
        } else {
            modal.push([&](QDialog& d) {
                auto& card = static_cast<clinic::TFpaciente&>(d);
                card.show();
                bookingtest::typeInto(card.cxDBTextEdit1, QStringLiteral("Inês Marques"));
                saveTwice(card.cxButton5);
                return card.result();
            });
            QVERIFY(ui::guarded([] { Fcrm->cxButton2Click(); }));
        }
        QVERIFY(modal.empty());
        QVERIFY(server.running());

        // One row; the user was told it was saved, with the server's words below; the second
        // Save said nothing and stored nothing.
        QCOMPARE(booking ? clinic.count(QStringLiteral("select count(*) from agenda"))
                         : clinic.count(QStringLiteral("select count(*) from paciente where nome = ?"),
                             { QStringLiteral("Inês Marques") }),
            1);
        QVERIFY(boxes.allAnswered());
        QCOMPARE(boxes.shown().size(), 1);
        QVERIFY2(boxes.shown().first().detail.contains(QStringLiteral("Unable to complete network request")),
            qPrintable(boxes.shown().first().detail));
        QVERIFY(stateAfterFailure);
        QCOMPARE(secondSaveBoxes, 0);
        QVERIFY(!q->isEditing());
    }
};

TAVOMERA_TEST_MAIN(TestSavedOnce)
#include "tst_saved_once.moc"
