// A save that reached the database is a saved record: a patient, a booking or a consultation
// record saved while the server is stopped by its process id at a step after the commit (the new
// row's read-back, the after-post re-read, a rule's own statement after it) is left saved and the
// user is told so, and the next Save, once the server is back, stores nothing a second time.

#include "PrivateServer.h"
#include "ProgramMain.h"
#include "Uconsulta.h"
#include "Upaciente.h"
#include "clinic/BookingFixture.h"
#include "ui/RichEdit.h"

#include <QScopeGuard>

using bookingtest::Clinic;
using clinic::Fcrm;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

enum Record { Patient, Booking, Consultation };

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
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("step");
        QTest::newRow("new patient, before its read-back") << int(Patient) << int(ReadBack);
        QTest::newRow("new booking, before its read-back") << int(Booking) << int(ReadBack);
        QTest::newRow("new consultation record, before its read-back") << int(Consultation) << int(ReadBack);
        QTest::newRow("new patient, before the re-read after it") << int(Patient) << int(AfterPost);
        QTest::newRow("new booking, before the patient's update after the re-read") << int(Booking) << int(AfterReRead);
    }
    void serverStoppedAfterTheCommit()
    {
        QFETCH(int, record);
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
        db::Query* q = record == Booking ? Fcrm->Qagenda : record == Consultation ? Fcrm->Qhistorico : Fcrm->Qcrm;
        const QString rows = QStringLiteral("select count(*) from ") + q->updateTable();
        const int before = clinic.count(rows);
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
            stateAfterFailure = q->state() == db::Query::Browse && q->field(q->keyField()).asInteger() > 0;
            restart();
            const int shown = int(boxes.shown().size());
            bookingtest::click(save);
            secondSaveBoxes = int(boxes.shown().size()) - shown;
        };
        if (record == Booking) {
            bookingtest::Entry entry;
            entry.start = bookingtest::at(QStringLiteral("10:00"));
            entry.end = bookingtest::at(QStringLiteral("11:00"));
            entry.especialidade = QStringLiteral("Pilates");
            bookingtest::newBooking(modal, [&](clinic::TFmarcacao& m) {
                bookingtest::fill(m, entry);
                saveTwice(m.cxButton5);
            });
        } else if (record == Consultation) {
            modal.push([&](QDialog& d) {
                auto& dialog = static_cast<clinic::TFconsulta&>(d);
                dialog.show();
                dialog.RichEdit1->setFocus();
                QTest::keyClicks(dialog.RichEdit1, "Dor lombar");
                saveTwice(dialog.cxButton5);
                if (dialog.isVisible())
                    dialog.close();
                return dialog.result();
            });
            QVERIFY(ui::guarded([] { clinic::TFconsulta::newRecord(); }));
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

        // One row more; the user was told it was saved, with the server's words below; the second
        // Save said nothing and stored nothing.
        QCOMPARE(clinic.count(rows), before + 1);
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
