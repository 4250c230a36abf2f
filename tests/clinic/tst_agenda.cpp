// The agenda window TFagenda on the real database, opened from the side bar and driven with the
// mouse and the keys: columns by the user's rights, the date filter, the settings, new bookings
// from a selection, opening and deleting bookings, holidays, refresh and deactivation.
#include "AgendaFixture.h"
#include "PictureKeys.h"
#include "ProgramMain.h"
#include "Ubrowser.h"
#include "Upaciente.h"
#include "net/SmsGateway.h"
#include "scheduler/DateNavigator.h"
#include "ui/Styles.h"

#include <QLabel>

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSpinBox>
#include <QTimer>
#include <cmath>

using namespace agendatest;
using bookingtest::activate;
using bookingtest::click;
using bookingtest::pick;
using bookingtest::typeInto;
using clinic::TFmarcacao;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

// White is the colour the tests expect for working-time cells and for cells on days that are not
// holidays.
const QColor white(Qt::white);
// Silver is the colour expected for cells outside the working hours, such as one time-scale step
// before the start or after the last working cell.
const QColor silver = ui::colours::silver;
// Red is the holiday colour expected when the cor_feriado setting is missing or is not a number.
const QColor red = ui::colours::red;

// Dates in these tests are built from the run's own day, because the agenda's default lower bound
// is today minus 15 days and the date checks compare against it.
QDate today()
{
    return QDate::currentDate();
}

// The booking dialog as the test's hands find it: shown (its show step runs), then whatever the
// step checks, then closed without saving.
std::function<int(QDialog&)> inspect(const std::function<void(TFmarcacao&)>& check)
{
    // The handler casts to TFmarcacao, so a queue entry built with inspect must only ever be
    // answered by the booking dialog. The check runs after activate, so the dialog's show step has
    // already filled its fields.
    return [check](QDialog& d) {
        auto& m = static_cast<TFmarcacao&>(d);
        activate(&m);
        check(m);
        // A new booking leaves Qagenda in Insert. Cancelling it before rejecting means nothing is
        // stored and the cursor is back in Browse. Tests such as newBookingWholeDayAndWithout rely
        // on this when they check for zero rows and the Browse state.
        if (Fcrm->Qagenda->isEditing())
            Fcrm->Qagenda->cancel();
        m.reject();
        // The handler's return value is the result the modal call reports, so rejected bookings
        // look to the caller as if the user had given them up.
        return int(QDialog::Rejected);
    };
}

} // namespace

// Each test function starts its own session through clinic.start, with or without a user and
// password. The bookings and settings it adds are then read by the agenda that openAgenda opens
// afterwards.
class TestAgenda : public QObject
{
    Q_OBJECT
    AgendaClinic clinic;

private Q_SLOTS:
    // Qt runs cleanup after every test function and after every data row, so each row begins with
    // a fresh session.
    void cleanup()
    {
        clinic.stop();
        // otherWindows points the SMS gateway at a local address. Clearing it here keeps that
        // setting out of every later test.
        net::setSmsGatewayBase(QString());
    }

    // The side bar gives a new agenda each time, loaded from today minus 15 days with no upper
    // bound, one column per professional in code order.
    void openedFromTheSideBar()
    {
        clinic.start();
        // The three bookings test the default period. The first ends one day before it and must be
        // left out. The second starts exactly at midnight of today minus 15, the bound itself, so
        // it is loaded. The third is in Marta's column with no upper bound to exclude it. shownIds
        // must list the second and third, in that order.
        const int before = clinic.addBooking(QStringLiteral("Ana Sá"), QDateTime(today().addDays(-16), QTime(23, 0)),
            QDateTime(today().addDays(-16), QTime(23, 30)));
        const int first = clinic.addBooking(QStringLiteral("Rui D'Almeida"),
            QDateTime(today().addDays(-15), QTime(0, 0)), QDateTime(today().addDays(-15), QTime(0, 30)));
        const int far = clinic.addBooking(QStringLiteral("Marta"), at("10:00"), at("11:00"));
        // The script is created before the agenda opens, so any message box raised while opening
        // is recorded. The last line then requires that there were none.
        DialogScript boxes;

        // A QPointer is used so that the test can see this window being destroyed when the side
        // bar is used again.
        QPointer<TFagenda> agenda = clinic.openAgenda();
        QVERIFY(agenda);
        QCOMPARE(agenda->windowTitle(), QStringLiteral("Agenda Tavomera"));
        QVERIFY(AgendaClinic::frameOf(agenda)->isMaximized());
        QCOMPARE(Fpai->mdiArea()->activeSubWindow(), AgendaClinic::frameOf(agenda));
        QStringList columns;
        // The resources are gathered in their scheduler order. The expected list is the four
        // professionals in code order.
        for (const sched::Resource& r : agenda->cxScheduler1->resources())
            columns << r.name;
        QCOMPARE(columns, QStringList({ "Ana Sá", "Rui D'Almeida", "Marta", "Carla" }));
        // With no dates typed, the from-box shows the default lower bound and the to-box stays a
        // null date, meaning no upper bound.
        QCOMPARE(agenda->cxDateEdit2->date(), today().addDays(-15));
        QVERIFY(agenda->cxDateEdit3->date().isNull());
        QCOMPARE(AgendaClinic::shownIds(), QList<int>({ first, far }));
        QVERIFY(!AgendaClinic::shownIds().contains(before));
        // sincroniza_agenda is expected to be 1 once the agenda is open. The refresh test checks
        // the same value again after a reload.
        QCOMPARE(clinic::sincroniza_agenda, 1);
        // Qagenda's afterScroll handler is expected to be in place while the agenda is open. It is
        // what lets the patient list follow the booking under the cursor, as
        // newBookingGivenUpKeepsThePatient checks at its end.
        QVERIFY(Fcrm->Qagenda->events.afterScroll);

        // Chosen again: a fresh window.
        QPointer<TFagenda> second = clinic.openAgenda();
        // The first QPointer is now null: choosing the agenda again destroys the old window
        // instead of reusing it.
        QVERIFY(!agenda);
        QVERIFY(second);
        // Only two sub-windows remain, which confirms that the old agenda's frame went away with
        // it.
        QCOMPARE(Fpai->mdiArea()->subWindowList().size(), 2); // the patient list and the agenda
        QVERIFY(boxes.shown().isEmpty());
    }

    // Who sees which columns; a user without a column sees no bookings at all.
    // A fresh agenda paints the very pictures the one before it painted: none is drawn anew.
    void picturesDrawnOnce()
    {
        clinic.start();
        DialogScript boxes;
        QPointer<TFagenda> first = clinic.openAgenda();
        QVERIFY(first);
        // The keys identify the pictures the first window painted. The list must not be empty, or
        // the comparison below would pass trivially.
        const QList<qint64> pictures = testing::pictureKeys(*first);
        QVERIFY(!pictures.isEmpty());
        QPointer<TFagenda> second = clinic.openAgenda();
        QVERIFY(!first);
        QVERIFY(second);
        // Equal key lists mean the second agenda reuses the same cached pictures rather than
        // drawing any of them again.
        QCOMPARE(testing::pictureKeys(*second), pictures);
        QVERIFY(boxes.shown().isEmpty());
    }

    // There are three rights cases. Ana sees every patient and so every professional. Carla sees
    // only her own patients and gets her own column. Duarte sees only his own patients but has no
    // column in the agenda, so he sees nothing.
    void columnsByRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QStringList>("columns");
        QTest::newRow("every patient: every professional")
            << "Ana Sá"
            << "ana123" << QStringList { "Ana Sá", "Rui D'Almeida", "Marta", "Carla" };
        QTest::newRow("own patients: own column") << "Carla"
                                                  << "carla123" << QStringList { "Carla" };
        QTest::newRow("own patients, not in the agenda") << "Duarte"
                                                         << "duarte123" << QStringList();
    }
    void columnsByRights()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QStringList, columns);
        clinic.start(user, password);
        // Both bookings take the same slot in different columns, so whether each one is visible
        // depends only on which columns the user was given.
        const int ana = clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("11:00"));
        const int carla = clinic.addBooking(QStringLiteral("Carla"), at("10:00"), at("11:00"));
        DialogScript boxes;
        TFagenda* agenda = clinic.openAgenda();
        QVERIFY(agenda);
        QStringList shown;
        for (const sched::Resource& r : agenda->cxScheduler1->resources())
            shown << r.name;
        QCOMPARE(shown, columns);
        agenda->cxScheduler1->goToDate(monday());
        // The visible resources must equal the whole column list, because at most four columns are
        // ever expected and the default of five per page holds them all.
        QCOMPARE(agenda->cxScheduler1->visibleResourceIds(), columns);
        // What is on screen: only the columns' own bookings.
        QCOMPARE(!agenda->cxScheduler1->eventRect(ana).isEmpty(), columns.contains(QStringLiteral("Ana Sá")));
        QCOMPARE(!agenda->cxScheduler1->eventRect(carla).isEmpty(), columns.contains(QStringLiteral("Carla")));
        // With no columns at all, the storage must hold no events, not merely hide them.
        if (columns.isEmpty())
            QCOMPARE(agenda->cxSchedulerDBStorage1->eventCount(), 0);
    }

    // "ok" loads the period: both bounds compare the booking's start with midnight.
    void dateFilter_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("all");
        QTest::addColumn<QStringList>("loaded");
        // These are the 2040 titles the "every date" row expects. In each row the expected titles
        // are listed in text order, so "30/04 23:59" comes after the May ones.
        const QStringList may { "01/05 00:00", "02/05 10:00", "03/05 00:00", "03/05 09:00", "20/06 10:00" };
        // Both bounds compare a booking's start with midnight. A to-date of 3 May therefore keeps
        // 03/05 00:00 but drops 03/05 09:00, and a from-date of 1 May drops 30/04 23:59.
        QTest::newRow("from 1 to 3 May") << "01/05/2040"
                                         << "03/05/2040" << false
                                         << QStringList { "01/05 00:00", "02/05 10:00", "03/05 00:00" };
        QTest::newRow("from 3 May, no end")
            << "03/05/2040"
            << "" << false << QStringList { "03/05 00:00", "03/05 09:00", "20/06 10:00" };
        // With an empty from-date the lower bound falls back to today minus 15. "recent" (today
        // minus 15 at 10:00) is kept, "old" (today minus 20) is dropped, and every 2040 booking up
        // to 3 May is kept.
        QTest::newRow("no from: today - 15")
            << ""
            << "03/05/2040" << false
            << QStringList { "01/05 00:00", "02/05 10:00", "03/05 00:00", "30/04 23:59", "recent" };
        // Ticking "every date" clears both bounds, so every booking is loaded, including "old".
        QTest::newRow("every date") << ""
                                    << "" << true << (may + QStringList { "30/04 23:59", "old", "recent" });
    }
    void dateFilter()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, all);
        QFETCH(QStringList, loaded);
        clinic.start();
        // Every booking runs 30 minutes (1800 s) in Ana's column, for the same speciality and
        // patient. Its title is its own start as text, so the loaded titles show exactly which
        // starts got through.
        auto add = [&](const QDateTime& start, const QString& title) {
            clinic.addBooking(QStringLiteral("Ana Sá"), start, start.addSecs(1800), bookingtest::Clinic::pilates,
                bookingtest::Clinic::joao, title);
        };
        for (const QString& t :
            { "30/04 23:59", "01/05 00:00", "02/05 10:00", "03/05 00:00", "03/05 09:00", "20/06 10:00" })
            add(QDateTime::fromString(t + QStringLiteral(" 2040"), QStringLiteral("dd/MM hh:mm yyyy")), t);
        add(QDateTime(today().addDays(-20), QTime(10, 0)), QStringLiteral("old"));
        add(QDateTime(today().addDays(-15), QTime(10, 0)), QStringLiteral("recent"));
        DialogScript boxes;
        TFagenda* agenda = clinic.openAgenda();
        QVERIFY(agenda);

        if (all) {
            click(agenda->cxtodas);
            QVERIFY(agenda->cxDateEdit2->text().isEmpty());
            QVERIFY(agenda->cxDateEdit3->text().isEmpty());
        } else {
            // The from-box is cleared first, so an empty `from` really reaches "ok" empty and the
            // default has to be applied.
            agenda->cxDateEdit2->clear();
            if (!from.isEmpty())
                typeInto(agenda->cxDateEdit2, from); // Enter runs "ok" as well
            if (!to.isEmpty())
                typeInto(agenda->cxDateEdit3, to);
        }
        // cxButton5 is the "ok" that reloads the period, as the deactivation test also uses it.
        click(agenda->cxButton5);
        QCOMPARE(AgendaClinic::loadedTitles(), loaded);
        // The storage's event count must match the titles, so nothing outside the period is held
        // back in the storage unseen.
        QCOMPARE(agenda->cxSchedulerDBStorage1->eventCount(), loaded.size());
        // An empty from-date is shown as the default it took.
        QCOMPARE(agenda->cxDateEdit2->date(),
            from.isEmpty() ? today().addDays(-15) : QDate::fromString(from, QStringLiteral("dd/MM/yyyy")));
        QVERIFY(Fcrm->Qagenda->events.afterScroll);
        QVERIFY(boxes.shown().isEmpty());
    }

    // A date that does not exist is refused where it is typed, naming the box by its caption: the
    // text stays and so does the focus, to be put right; the button refuses it too, and the
    // loaded period stays.
    void badDate()
    {
        clinic.start();
        clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("11:00"));
        DialogScript boxes;
        TFagenda* agenda = clinic.openAgenda();
        // The titles loaded before the bad date are kept, so the test can show that a refused date
        // leaves the loaded period alone.
        const QStringList before = AgendaClinic::loadedTitles();
        // The refusal names the box by its caption and repeats the text exactly as typed.
        const QString refusal = QStringLiteral("O valor de «à data» ('31/02/2040') não é uma data válida.");
        boxes.expect(BoxKind::Warning, refusal);
        agenda->cxDateEdit3->setFocus();
        QTest::keyClicks(agenda->cxDateEdit3, "31/02/2040");
        // Tab is what leaves the box, and leaving it triggers the check. The warning must appear
        // at that moment, not later when "ok" is pressed.
        QTest::keyClick(agenda->cxDateEdit3, Qt::Key_Tab);
        QVERIFY(boxes.allAnswered());
        // The bad text stays in the box and the focus stays there too, so the user can correct it
        // where it was typed.
        QCOMPARE(agenda->cxDateEdit3->text(), QStringLiteral("31/02/2040"));
        QCOMPARE(QApplication::focusWidget(), agenda->cxDateEdit3);
        boxes.expect(BoxKind::Warning, refusal);
        click(agenda->cxButton5);
        QVERIFY(boxes.allAnswered());
        // The text does not parse, so date() is null. Pressing "ok" gives the same warning and
        // does not reload.
        QVERIFY(agenda->cxDateEdit3->date().isNull());
        QCOMPARE(AgendaClinic::loadedTitles(), before);
    }

    // Work hours, time scale and first view from the live settings row.
    void settings_data()
    {
        QTest::addColumn<QVariant>("inicio");
        QTest::addColumn<QVariant>("fim");
        QTest::addColumn<QString>("escala");
        QTest::addColumn<QString>("vista");
        QTest::addColumn<QTime>("workStart");
        QTest::addColumn<QTime>("workFinish");
        QTest::addColumn<int>("scale");
        QTest::addColumn<int>("view");
        const QVariant none;
        const int day = int(sched::ViewType::Day), week = int(sched::ViewType::Week),
                  month = int(sched::ViewType::Month), year = int(sched::ViewType::Year);
        // With no settings row values, the defaults are working hours 09:00 to 19:00, a 30-minute
        // scale and the day view.
        QTest::newRow("nothing set") << none << none << ""
                                     << "" << QTime(9, 0) << QTime(19, 0) << 30 << day;
        // A start of 00:00 is treated as unset and falls back to 09:00, while the end of 18:30 is
        // still used.
        QTest::newRow("midnight counts as unset") << QVariant(QTime(0, 0)) << QVariant(QTime(18, 30)) << "15"
                                                  << "Vista Diária" << QTime(9, 0) << QTime(18, 30) << 15 << day;
        QTest::newRow("weekly") << QVariant(QTime(8, 0)) << none << "60"
                                << "Vista Semanal" << QTime(8, 0) << QTime(19, 0) << 60 << week;
        QTest::newRow("monthly") << none << none << "10"
                                 << "Vista Mensal" << QTime(9, 0) << QTime(19, 0) << 10 << month;
        // Views are matched by their exact caption, so a lower-case caption falls back to the day
        // view.
        QTest::newRow("lower case matches nothing") << none << none << ""
                                                    << "vista mensal" << QTime(9, 0) << QTime(19, 0) << 30 << day;
        QTest::newRow("yearly") << none << none << ""
                                << "Vista Anual" << QTime(9, 0) << QTime(19, 0) << 30 << year;
    }
    void settings()
    {
        QFETCH(QVariant, inicio);
        QFETCH(QVariant, fim);
        QFETCH(QString, escala);
        QFETCH(QString, vista);
        QFETCH(QTime, workStart);
        QFETCH(QTime, workFinish);
        QFETCH(int, scale);
        QFETCH(int, view);
        clinic.start();
        // Empty strings in the data rows become null settings values, so the "nothing set" cases
        // store real nulls, not empty text.
        clinic.settings(QStringLiteral("horario_inicio"), inicio);
        clinic.settings(QStringLiteral("horario_fim"), fim);
        clinic.settings(QStringLiteral("escala_tempo"), escala.isEmpty() ? QVariant() : QVariant(escala));
        clinic.settings(QStringLiteral("vista_agenda"), vista.isEmpty() ? QVariant() : QVariant(vista));
        DialogScript boxes;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        QCOMPARE(s->workStart(), workStart);
        QCOMPARE(s->workFinish(), workFinish);
        QCOMPARE(s->timeScale(), scale);
        QCOMPARE(int(s->viewType()), view);
        // The default lower bound of the date filter does not depend on the view that was chosen.
        QCOMPARE(agenda->cxDateEdit2->date(), today().addDays(-15));
        // In the month view the agenda selects a range from today minus 15 to today plus 15.
        if (view == int(sched::ViewType::Month)) {
            QCOMPARE(s->firstSelectedDay(), today().addDays(-15));
            QCOMPARE(s->lastSelectedDay(), today().addDays(15));
        }
        if (view == int(sched::ViewType::Day)) {
            // The clinic's day, both ends included, in every column.
            s->goToDate(monday());
            // This is the slot just before the working day starts. With a start of 09:00 and a
            // scale of 30 it is 08:30, which must be silver.
            const QTime before = workStart.addSecs(-scale * 60);
            // The work finish is rounded down to a multiple of the scale. With 18:30 and a scale
            // of 15 this gives 18:30, and with 19:00 and 30 it gives 19:00. That cell is still
            // white, because both ends of the day are included; the next one is silver.
            QTime last(workFinish.hour(), workFinish.minute() - workFinish.minute() % scale);
            for (const QString& who : { QStringLiteral("Ana Sá"), QStringLiteral("Carla") }) {
                QCOMPARE(AgendaClinic::cellColour(s, QDateTime(monday(), before), who), silver);
                QCOMPARE(AgendaClinic::cellColour(s, QDateTime(monday(), workStart), who), white);
                QCOMPARE(AgendaClinic::cellColour(s, QDateTime(monday(), last), who), white);
                QCOMPARE(AgendaClinic::cellColour(s, QDateTime(monday(), last.addSecs(scale * 60)), who), silver);
            }
        }
    }

    // A selection of 10:00-11:00 in a professional's column plus Insert: that professional,
    // 10:00 and 11:30; the saved booking shows in that column.
    void newBookingFromSelection()
    {
        clinic.start();
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());
        const QString rui = QStringLiteral("Rui D'Almeida");
        // Dragging from the 10:00 cell to the 10:30 cell selects up to the end of the last cell,
        // so with the 30-minute default scale the selection finishes at 11:00.
        AgendaClinic::dragCells(s, rui, at("10:00"), at("10:30"));
        QCOMPARE(s->selectionStart(), at("10:00"));
        QCOMPARE(s->selectionFinish(), at("11:00"));
        modal.push([&](QDialog& d) {
            auto& m = static_cast<TFmarcacao&>(d);
            activate(&m);
            // The checks run inside a void lambda because QVERIFY and QCOMPARE return from the
            // enclosing function when they fail. Inside it, a failure only ends the checks, and
            // the dialog is still filled in and closed below.
            [&] {
                // Centred across the main window, not at the screen's left edge.
                QVERIFY(qAbs(m.frameGeometry().center().x() - Fpai->frameGeometry().center().x()) <= 2);
                QCOMPARE(Fcrm->Qagenda->state(), db::Query::Insert);
                QCOMPARE(m.cxDBLookupComboBox1->currentText(), rui);
                QCOMPARE(m.cxDBDateEdit1->value(), at("10:00"));
                // The end comes from the start plus 1 h 30, not from the selection's 11:00.
                QCOMPARE(m.cxDBDateEdit2->value(), at("11:30"));
                QCOMPARE(m.cxDBTextEdit1->text(), QStringLiteral("João Gonçalves"));
            }();
            typeInto(m.cxDBTextEdit3, QStringLiteral("Avaliação"));
            pick(m.cxDBLookupComboBox2, QStringLiteral("Pilates"));
            // cxButton5 saves the booking. The handler returns the dialog's own result so the
            // modal call sees how the dialog was closed.
            click(m.cxButton5);
            return m.result();
        });
        QTest::keyClick(s, Qt::Key_Insert);
        QVERIFY(modal.empty());
        QVERIFY(!ui::findWindow(QStringLiteral("Fmarcacao")));
        // The saved row is found by professional, start and the computed end, which also confirms
        // that 11:30 was stored.
        const QVariant id = clinic.scalar(QStringLiteral("select id from agenda where resource_id = ? and "
                                                         "datahora_inicio = ? and datahora_fim = ?"),
            { rui, at("10:00"), at("11:30") });
        QVERIFY(!id.isNull());
        const QRect shown = s->eventRect(id.toInt());
        const QRect column = s->cellRect(at("10:00"), rui);
        QVERIFY(!shown.isEmpty());
        // The event's rectangle must lie inside the horizontal bounds of Rui's column.
        QVERIFY(shown.left() >= column.left() && shown.right() <= column.right());
        QVERIFY(boxes.shown().isEmpty());
    }

    // A whole day selected (week view) and the new-booking button: that day at the present time,
    // 1 h 30; without a selection the logged-in user at the present time.
    void newBookingWholeDayAndWithout()
    {
        clinic.start();
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        agenda->Semanal1->trigger();
        s->goToDate(monday());
        const QDate wednesday = monday().addDays(2);
        // The 00:00 cell of a day in the week view stands for the whole day. Clicking it selects
        // that day in Marta's column.
        const QRect cell = s->cellRect(QDateTime(wednesday, QTime(0, 0)), QStringLiteral("Marta"));
        QVERIFY(!cell.isEmpty());
        QTest::mouseClick(s, Qt::LeftButton, {}, cell.center());
        QCOMPARE(s->selectionResource(), QStringLiteral("Marta"));
        QDateTime pressed;
        // `pressed` is captured by reference and set only after the handler is queued. This works
        // because the handler runs during the click that follows.
        modal.push(inspect([&](TFmarcacao& m) {
            const QDateTime start = Fcrm->Qagenda->field("DATAHORA_INICIO").asDateTime();
            QCOMPARE(start.date(), wednesday);
            // A whole-day selection takes the present time of day, within 5 seconds of the press.
            // Its milliseconds are zero and its end is 5400 s, that is 1 h 30, later.
            QVERIFY(qAbs(start.time().secsTo(pressed.time())) <= 5);
            QCOMPARE(start.time().msec(), 0);
            QCOMPARE(Fcrm->Qagenda->field("DATAHORA_FIM").asDateTime(), start.addSecs(5400));
            QCOMPARE(m.cxDBLookupComboBox1->currentText(), QStringLiteral("Marta"));
        }));
        pressed = QDateTime::currentDateTime();
        click(agenda->cxButton3);
        QVERIFY(modal.empty());

        // With no selection, Insert falls back to the logged-in user at the present moment.
        s->clearSelection();
        modal.push(inspect([&](TFmarcacao& m) {
            const QDateTime start = Fcrm->Qagenda->field("DATAHORA_INICIO").asDateTime();
            QVERIFY(qAbs(start.secsTo(QDateTime::currentDateTime())) <= 5);
            QCOMPARE(m.cxDBLookupComboBox1->currentText(), QStringLiteral("Ana Sá"));
        }));
        QTest::keyClick(s, Qt::Key_Insert);
        QVERIFY(modal.empty());
        // Both dialogs were rejected through inspect, which cancels the insert, so no booking row
        // was stored.
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 0);
        QCOMPARE(Fcrm->Qagenda->state(), db::Query::Browse);
        QVERIFY(boxes.shown().isEmpty());
    }

    // A user who may not insert: the refusal, and no dialog.
    void newBookingRefused()
    {
        clinic.start(QStringLiteral("Duarte"), QStringLiteral("duarte123"));
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        // A user who may not insert gets this warning straight away. No booking dialog is shown
        // and Qagenda never leaves Browse.
        boxes.expect(BoxKind::Warning, QStringLiteral("Não tem permissões para inserir dados!"));
        QTest::keyClick(agenda->cxScheduler1, Qt::Key_Insert);
        QVERIFY(boxes.allAnswered());
        QVERIFY(modal.shownNames().isEmpty());
        QVERIFY(!ui::findWindow(QStringLiteral("Fmarcacao")));
        QCOMPARE(Fcrm->Qagenda->state(), db::Query::Browse);
    }

    // A new booking from the patient card or from the agenda, given up however the user gives it
    // up: the patient list and the card stay on their patient, not on the patient of the booking
    // the bookings cursor lands on. Saved, it is that patient's. Afterwards the patient list
    // follows an opened booking's patient again.
    void newBookingGivenUpKeepsThePatient_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("how");
        // Eight rows: each of the two starting points combined with each of the four ways to leave
        // the dialog.
        for (const char* from : { "card", "agenda" })
            for (const char* how : { "Cancelar", "close, No", "Esc, No", "Guardar" })
                QTest::addRow("%s, %s", from, how) << QString::fromLatin1(from) << QString::fromLatin1(how);
    }
    void newBookingGivenUpKeepsThePatient()
    {
        QFETCH(QString, from);
        QFETCH(QString, how);
        using bookingtest::Clinic;
        clinic.start();
        // The agenda's cursor can land on these two bookings of other patients when a new booking
        // is given up. The test checks that the patient list does not follow it there.
        const int joaos = clinic.addBooking(
            QStringLiteral("Rui D'Almeida"), at("09:00"), at("10:00"), Clinic::pilates, Clinic::joao);
        const int pedros = clinic.addBooking(
            QStringLiteral("Rui D'Almeida"), at("15:00"), at("16:00"), Clinic::pilates, Clinic::pedro);
        DialogScript boxes;
        ModalQueue modal;
        // The agenda is opened only for the "agenda" rows. The card rows work from the patient
        // list alone.
        TFagenda* agenda = from == "agenda" ? clinic.openAgenda() : nullptr;
        clinic.choosePatient(Clinic::maria);

        // There are four ways out. Cancelar is cxButton4. Closing the window and pressing Esc in
        // the title box both ask whether to save, and the answer is No. Guardar fills in 11:00 to
        // 12:00 Pilates and saves with cxButton5.
        const auto inDialog = [&](QDialog& d) {
            auto& m = static_cast<TFmarcacao&>(d);
            activate(&m);
            if (how == "Cancelar") {
                click(m.cxButton4);
            } else if (how == "close, No") {
                boxes.expect(BoxKind::Information, QStringLiteral("Deseja guardar este registo?"), false);
                m.close();
            } else if (how == "Esc, No") {
                boxes.expect(BoxKind::Information, QStringLiteral("Deseja guardar este registo?"), false);
                m.cxDBTextEdit3->setFocus();
                QTest::keyClick(m.cxDBTextEdit3, Qt::Key_Escape);
            } else {
                bookingtest::Entry e;
                e.start = at("11:00");
                e.end = at("12:00");
                e.especialidade = QStringLiteral("Pilates");
                bookingtest::fill(m, e);
                click(m.cxButton5);
            }
            return m.result();
        };
        QString cardShows;
        if (agenda) {
            modal.push(inDialog);
            click(agenda->cxButton3);
        } else {
            // On the card path the card's handler queues the booking handler just before pressing
            // cxButton10. This order makes the booking dialog, opened from inside the card, take
            // the next queue entry.
            modal.push([&](QDialog& d) {
                auto& card = static_cast<clinic::TFpaciente&>(d);
                activate(&card);
                modal.push(inDialog);
                click(card.cxButton10);
                // The card's number and name are read after the booking dialog has closed, to show
                // that the card is still on Maria.
                cardShows = card.cxnum_paciente->text() + QLatin1Char(' ') + card.cxDBTextEdit1->text();
                card.close();
                return card.result();
            });
            Fcrm->cxGrid1DBTableView1DblClick();
            QCOMPARE(cardShows, QStringLiteral("2 Maria Lopes"));
        }
        QVERIFY(modal.empty());
        QVERIFY(boxes.allAnswered());
        QVERIFY(!ui::findWindow(QStringLiteral("Fmarcacao")));
        // The patient list is still on Maria whether the booking was saved or given up.
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), int(Clinic::maria));
        QCOMPARE(Fcrm->Qagenda->state(), db::Query::Browse);
        const bool saved = how == "Guardar";
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda where num_paciente = ?"), { Clinic::maria }),
            saved ? 1 : 0);
        // The bookings cursor is on the saved booking, or on Pedro's, where a cancelled one leaves it.
        if (saved)
            QCOMPARE(Fcrm->Qagenda->field("NUM_PACIENTE").asInteger(), int(Clinic::maria));
        else
            QCOMPARE(Fcrm->Qagenda->field("ID").asInteger(), pedros);
        // The two seeded bookings remain, plus one only when the booking was saved.
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), saved ? 3 : 2);

        // Moving to João's booking moves the patient list to João.
        QVERIFY(Fcrm->Qagenda->locate(QStringLiteral("ID"), joaos));
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), int(Clinic::joao));
        // Only the two "No" ways raise a box: the save question.
        QCOMPARE(boxes.shown().size(), how.endsWith("No") ? 1 : 0);
    }

    // Clicking a booking opens it, browsing, with its own patient; an empty cell opens nothing.
    void clickOpensBooking()
    {
        clinic.start();
        const int id = clinic.addBooking(QStringLiteral("Rui D'Almeida"), at("10:00"), at("10:20"),
            bookingtest::Clinic::pilates, bookingtest::Clinic::maria, QStringLiteral("Consulta Maria"));
        clinic.choosePatient(bookingtest::Clinic::joao);
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());
        s->scrollToTime(QTime(9, 0));

        // A click on the empty 15:00 cell in Ana's column must open no dialog.
        QTest::mouseClick(s, Qt::LeftButton, {}, s->cellRect(at("15:00"), QStringLiteral("Ana Sá")).center());
        QVERIFY(modal.shownNames().isEmpty());

        modal.push(inspect([&](TFmarcacao& m) {
            QCOMPARE(Fcrm->Qagenda->state(), db::Query::Browse);
            QCOMPARE(Fcrm->Qagenda->field("ID").asInteger(), id);
            QCOMPARE(m.cxDBTextEdit1->text(), QStringLiteral("Maria Lopes"));
            QCOMPARE(m.cxDBTextEdit3->text(), QStringLiteral("Consulta Maria"));
            // An existing booking keeps its stored end of 10:20. Only new bookings get the 1 h 30
            // default.
            QCOMPARE(m.cxDBDateEdit2->value(), at("10:20")); // not recomputed
        }));
        AgendaClinic::clickEvent(s, id);
        QVERIFY(modal.empty());
        QVERIFY(boxes.shown().isEmpty());
    }

    // A booking whose patient a search hides from the patient list opens with that patient (the
    // whole list is read again); one whose patient the user may not see does not open at all.
    void bookingPatientOutsideTheList()
    {
        clinic.start();
        const int id = clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("11:00"),
            bookingtest::Clinic::pilates, bookingtest::Clinic::maria);
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        // The user searches the patient list for João, then comes back to the agenda.
        Fcrm->cxbd->setText(QStringLiteral("João"));
        // cxButton26Click runs the patient search with the text typed in cxbd, which leaves only
        // João in Qcrm.
        Fcrm->cxButton26Click();
        QCOMPARE(Fcrm->Qcrm->recordCount(), 1);
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());
        modal.push(inspect([&](TFmarcacao& m) {
            // The booking opens with Maria even though she is not in the searched list.
            QCOMPARE(m.cxDBTextEdit1->text(), QStringLiteral("Maria Lopes"));
            // Edited and saved, it keeps its patient.
            click(m.cxButton3);
            // cxButton3 is pressed before typing to make the opened booking editable. The new
            // title is then saved with cxButton5 and checked in the database below.
            typeInto(m.cxDBTextEdit3, QStringLiteral("Revista"));
            click(m.cxButton5);
        }));
        AgendaClinic::clickEvent(s, id);
        QVERIFY(modal.empty());
        // Saving must not switch the booking to the patient the filtered list shows.
        QCOMPARE(clinic.scalar(QStringLiteral("select num_paciente from agenda where id = ?"), { id }).toInt(),
            int(bookingtest::Clinic::maria));
        QCOMPARE(clinic.scalar(QStringLiteral("select titulo from agenda where id = ?"), { id }).toString(),
            QStringLiteral("Revista"));
        QVERIFY(boxes.shown().isEmpty());
    }

    void restrictedUserForeignPatient()
    {
        clinic.start(QStringLiteral("Carla"), QStringLiteral("carla123"));
        const int foreign = clinic.addBooking(QStringLiteral("Carla"), at("10:00"), at("11:00"),
            bookingtest::Clinic::pilates, bookingtest::Clinic::maria, QStringLiteral("Maria"));
        const int own = clinic.addBooking(QStringLiteral("Carla"), at("14:00"), at("15:00"),
            bookingtest::Clinic::pilates, AgendaClinic::sofia, QStringLiteral("Sofia"));
        // This booking is inserted with no patient at all. `returning id` gives back the number
        // the database assigned to it.
        const int nobody = clinic
                               .scalar(QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, "
                                                      "titulo, resource_id) values (0, ?, ?, 'Sem paciente', "
                                                      "'Carla') returning id"),
                                   { at("17:00"), at("17:30") })
                               .toInt();
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());
        // Carla sees only her own patients, so her list holds a single patient.
        QCOMPARE(Fcrm->Qcrm->recordCount(), 1); // Sofia only

        // Each refused click raises its own warning and opens no dialog. One warning is for a
        // patient outside the user's list, the other for a booking with no patient.
        boxes.expect(BoxKind::Warning,
            QStringLiteral("Atenção o paciente desta marcação não se encontra na sua lista de pacientes!!"));
        AgendaClinic::clickEvent(s, foreign);
        boxes.expect(BoxKind::Warning, QStringLiteral("Atenção esta marcação não tem paciente associado!!"));
        AgendaClinic::clickEvent(s, nobody);
        QVERIFY(boxes.allAnswered());
        QVERIFY(modal.shownNames().isEmpty());

        // A booking of one of Carla's own patients opens normally, showing that patient's name.
        modal.push(inspect([&](TFmarcacao& m) { QCOMPARE(m.cxDBTextEdit1->text(), QStringLiteral("Sofia Lima")); }));
        AgendaClinic::clickEvent(s, own);
        QVERIFY(modal.empty());
    }

    // Delete removes the selected event's booking, whichever row the cursor is on; its copy goes
    // to the cancelled bookings.
    void deleteKey()
    {
        clinic.start();
        const int a = clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("11:00"),
            bookingtest::Clinic::pilates, bookingtest::Clinic::maria, QStringLiteral("A"));
        const int b = clinic.addBooking(QStringLiteral("Rui D'Almeida"), at("14:00"), at("15:00"),
            bookingtest::Clinic::pilates, bookingtest::Clinic::joao, QStringLiteral("B"));
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());

        // Clicking selects (and opens) A; afterwards the cursor is moved to B elsewhere.
        modal.push(inspect([](TFmarcacao&) {}));
        // The click selects A and also opens it. The inspect handler closes that dialog without
        // changes.
        AgendaClinic::clickEvent(s, a);
        QCOMPARE(s->selectedEventId().toInt(), a);
        // The bookings cursor is then moved to B, to prove that Delete acts on the scheduler's
        // selected event and not on the cursor's row.
        QVERIFY(Fcrm->Qagenda->locate(QStringLiteral("ID"), b));

        // The first answer is No, so both bookings must still be stored.
        boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar este item da agenda?"), false);
        QTest::keyClick(s, Qt::Key_Delete);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 2);

        boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar este item da agenda?"), true);
        QTest::keyClick(s, Qt::Key_Delete);
        QVERIFY(boxes.allAnswered());
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda where id = ?"), { a }), 0);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda where id = ?"), { b }), 1);
        // The cancelled copy records the title, the column, the user who deleted it and the
        // patient number, here Maria's 2.
        QCOMPARE(clinic
                     .scalar(QStringLiteral("select titulo || '|' || resource_id || '|' || utilizador || '|' || "
                                            "num_paciente from agendamentos_anulados"))
                     .toString(),
            QStringLiteral("A|Ana Sá|Ana Sá|2"));
        QCOMPARE(AgendaClinic::shownIds(), QList<int>({ b }));
        QVERIFY(Fcrm->Qagenda->events.afterScroll);
        // After the delete the agenda is still filtered to its period; it is not left showing
        // every booking.
        QVERIFY(agenda->filtered());

        // No event selected: no question.
        QTest::mouseClick(s, Qt::LeftButton, {}, s->cellRect(at("16:00"), QStringLiteral("Marta")).center());
        // Clicking an empty cell clears the event selection, so this Delete asks nothing. The box
        // count stays at the two questions already answered.
        QTest::keyClick(s, Qt::Key_Delete);
        QCOMPARE(boxes.shown().size(), 2);
    }

    // The agenda by keyboard: the scheduler reached by Tab from the filter bar (its mark on the top
    // cell, 09:00, of the first column), the keys of each row, the booking dialog they open (a new
    // booking saved or given up, a stored one looked at), the deletion's question; then the bookings
    // stored and what is current: the bookings cursor's booking, the patient, the scheduler's
    // chosen booking and day.
    void keyPaths_data()
    {
        QTest::addColumn<QList<int>>("keys");
        // The dialog string holds the parts that keyPaths splits on spaces. A two-word
        // professional's name is rejoined from the middle parts.
        QTest::addColumn<QString>("dialog"); // "new <professional> <start> save|cancel", "open <title>", ""
        QTest::addColumn<int>("answer"); // to "Deseja eliminar este item da agenda?": -1 not asked, 0 No, 1 Yes
        QTest::addColumn<QStringList>("stored");
        QTest::addColumn<QString>("current"); // the bookings cursor's booking afterwards; "" not looked at
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("chosen"); // the scheduler's selected booking
        // Tab from the filter bar puts the mark on the 09:00 cell of the first column, Ana's. With
        // the 30-minute scale, Right moves one column and Down moves one slot.
        const int right = Qt::Key_Right, down = Qt::Key_Down, tab = Qt::Key_Tab;
        const QStringList both { "Marta 14:00 Pedro", "Rui D'Almeida 10:00 Maria" };
        using bookingtest::Clinic;
        // Right then four Downs goes from Ana 09:00 to Rui 11:00, which is just past Maria's 10:00
        // to 11:00 booking and free.
        QTest::newRow("arrows to a free cell, Return books there")
            << QList<int> { right, down, down, down, down, Qt::Key_Return } << "new Rui D'Almeida 11:00 save" << -1
            << QStringList { "Marta 14:00 Pedro", "Rui D'Almeida 10:00 Maria", "Rui D'Almeida 11:00 Nova" } << "Nova"
            << int(Clinic::joao) << "";
        QTest::newRow("Insert on the chosen cell, given up")
            << QList<int> { right, right, down, Qt::Key_Insert } << "new Marta 09:30 cancel" << -1 << both << ""
            << int(Clinic::joao) << "";
        // Right and two Downs land on Rui 10:00, inside Maria's booking. Return opens it, and the
        // patient list moves to Maria.
        QTest::newRow("arrows onto a booking, Return opens it")
            << QList<int> { right, down, down, Qt::Key_Return } << "open Maria" << -1 << both << "Maria"
            << int(Clinic::maria) << "Maria";
        // The two Tabs are expected to end on Pedro's booking, the second of the two. Space opens
        // it and the patient follows.
        QTest::newRow("Tab to the next booking, Space opens it")
            << QList<int> { tab, tab, Qt::Key_Space } << "open Pedro" << -1 << both << "Pedro" << int(Clinic::pedro)
            << "Pedro";
        QTest::newRow("Delete on a booking, No") << QList<int> { right, down, down, Qt::Key_Delete } << "" << 0 << both
                                                 << "" << int(Clinic::joao) << "Maria";
        // Answering Yes removes Maria's booking and clears the scheduler's choice. Answering No in
        // the row above keeps Maria chosen.
        QTest::newRow("Delete on a booking, Yes")
            << QList<int> { right, down, down, Qt::Key_Delete } << "" << 1 << QStringList { "Marta 14:00 Pedro" } << ""
            << int(Clinic::joao) << "";
        QTest::newRow("Delete on a free cell asks nothing")
            << QList<int> { Qt::Key_Delete } << "" << -1 << both << "" << int(Clinic::joao) << "";
    }
    void keyPaths()
    {
        QFETCH(QList<int>, keys);
        QFETCH(QString, dialog);
        QFETCH(int, answer);
        QFETCH(QStringList, stored);
        QFETCH(QString, current);
        QFETCH(int, patient);
        QFETCH(QString, chosen);
        using bookingtest::Clinic;
        clinic.start();
        // The map takes each title to its booking's id, so the expected "chosen" name can be
        // compared with selectedEventId.
        const QMap<QString, int> ids { { "Maria",
                                           clinic.addBooking(QStringLiteral("Rui D'Almeida"), at("10:00"), at("11:00"),
                                               Clinic::pilates, Clinic::maria, QStringLiteral("Maria")) },
            { "Pedro",
                clinic.addBooking(QStringLiteral("Marta"), at("14:00"), at("15:00"), Clinic::pilates, Clinic::pedro,
                    QStringLiteral("Pedro")) } };
        clinic.choosePatient(Clinic::joao);
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());
        activate(Fpai);
        // Focus is put on cxnum_agenda with a tab reason, so that the next Tab follows the
        // window's tab order into the scheduler.
        agenda->cxnum_agenda->setFocus(Qt::TabFocusReason);
        QTest::keyClick(agenda->cxnum_agenda, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), s);

        const QStringList step = dialog.split(QLatin1Char(' '));
        if (step.first() == "new")
            modal.push([&](QDialog& d) {
                auto& m = static_cast<TFmarcacao&>(d);
                activate(&m);
                [&] {
                    QCOMPARE(Fcrm->Qagenda->state(), db::Query::Insert);
                    // For "new Rui D'Almeida 11:00 save" the split gives five parts. mid(1, 2)
                    // rejoins to "Rui D'Almeida", and value(3) is "11:00".
                    QCOMPARE(m.cxDBLookupComboBox1->currentText(), step.mid(1, step.size() - 3).join(' '));
                    QCOMPARE(m.cxDBDateEdit1->value(), at(step.value(step.size() - 2)));
                }();
                if (step.last() == "save") {
                    typeInto(m.cxDBTextEdit3, QStringLiteral("Nova"));
                    pick(m.cxDBLookupComboBox2, QStringLiteral("Pilates"));
                    click(m.cxButton5);
                } else {
                    click(m.cxButton4);
                }
                return m.result();
            });
        else if (step.first() == "open")
            modal.push(inspect([&](TFmarcacao&) {
                QCOMPARE(Fcrm->Qagenda->state(), db::Query::Browse);
                QCOMPARE(Fcrm->Qagenda->field("TITULO").asString(), step.value(1));
            }));
        // The confirmation is expected only in the Delete rows that answer it. An unexpected
        // question then shows up in the count of boxes shown.
        if (answer >= 0)
            boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar este item da agenda?"), answer == 1);
        for (int key : keys)
            QTest::keyClick(s, Qt::Key(key));
        QVERIFY(modal.empty());
        QVERIFY(boxes.allAnswered());
        QCOMPARE(boxes.shown().size(), answer >= 0 ? 1 : 0);

        // A booking's subject, without the patient the rules add to it.
        const auto subject = [](const QString& titulo) { return titulo.section(QStringLiteral(" ["), 0, 0); };
        // The booking rules append a part starting at " [" to the title, so "Avaliação [" followed
        // by anything compares as just "Avaliação".
        QStringList rows;
        db::Query q(&clinic.db());
        q.sql() << QStringLiteral("select resource_id, datahora_inicio, titulo from agenda");
        q.open();
        for (q.first(); !q.eof(); q.next())
            rows << q.field("RESOURCE_ID").asString() + QLatin1Char(' ')
                    + q.field("DATAHORA_INICIO").asDateTime().toString(QStringLiteral("HH:mm")) + QLatin1Char(' ')
                    + subject(q.field("TITULO").asString());
        // The rows are sorted so the comparison does not depend on the order the database returns
        // them in. The expected lists are written in that same text order.
        rows.sort();
        QCOMPARE(rows, stored);
        // Exactly one cancelled copy exists after a Yes, and none in any other row.
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agendamentos_anulados")), answer == 1 ? 1 : 0);
        if (!current.isEmpty())
            QCOMPARE(subject(Fcrm->Qagenda->field("TITULO").asString()), current);
        QCOMPARE(Fcrm->Qagenda->state(), db::Query::Browse);
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), patient);
        QCOMPARE(s->selectedEventId(), chosen.isEmpty() ? QVariant() : QVariant(ids.value(chosen)));
        // None of the key paths may move the scheduler away from the day it was sent to.
        QCOMPARE(s->selectedDate(), monday());
        QVERIFY(agenda->filtered());
    }

    // By keyboard alone: the day through the go-to-date panel, a professional's slot booked, the
    // booking opened again, then deleted.
    void bookedOpenedAndDeletedByKeyboard()
    {
        clinic.start();
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        activate(Fpai);
        // Tab is pressed from whatever has focus, at most 80 times, until the target gets it. The
        // lambda returns whether it got there, so a broken tab order fails instead of looping
        // forever.
        const auto tabTo = [](QWidget* target) {
            for (int i = 0; i < 80 && QApplication::focusWidget() != target; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            return QApplication::focusWidget() == target;
        };
        QVERIFY(QApplication::focusWidget());
        QVERIFY(tabTo(agenda->cxButton1));
        // Space on cxButton1 opens the go-to-date panel and moves the focus to its date box.
        QTest::keyClick(agenda->cxButton1, Qt::Key_Space);
        QCOMPARE(QApplication::focusWidget(), agenda->cxDateEdit1);
        // Ctrl+A selects the date already in the box, so the typed date replaces it. Return in the
        // panel goes to that date.
        QTest::keyClick(agenda->cxDateEdit1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(agenda->cxDateEdit1, monday().toString(QStringLiteral("dd/MM/yyyy")));
        QTest::keyClick(agenda->cxDateEdit1, Qt::Key_Return);
        QCOMPARE(s->selectedDate(), monday());
        QVERIFY(tabTo(s));

        const QString rui = QStringLiteral("Rui D'Almeida");
        modal.push([&](QDialog& d) {
            auto& m = static_cast<TFmarcacao&>(d);
            activate(&m);
            [&] {
                QCOMPARE(m.cxDBLookupComboBox1->currentText(), rui);
                QCOMPARE(m.cxDBDateEdit1->value(), at("10:00"));
            }();
            typeInto(m.cxDBTextEdit3, QStringLiteral("Avaliação"));
            pick(m.cxDBLookupComboBox2, QStringLiteral("Pilates"));
            click(m.cxButton5);
            return m.result();
        });
        // Right and two Downs from Ana 09:00 reach Rui 10:00. No booking exists there yet, so
        // Return opens a new booking there.
        for (int key : { Qt::Key_Right, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return })
            QTest::keyClick(s, Qt::Key(key));
        QVERIFY(modal.empty());
        const int id = clinic
                           .scalar(QStringLiteral("select id from agenda where resource_id = ? and "
                                                  "datahora_inicio = ?"),
                               { rui, at("10:00") })
                           .toInt();
        QVERIFY(id > 0);

        // Activating the main window again after the dialog must give the focus back to the
        // scheduler, so the next key reaches it.
        activate(Fpai);
        QCOMPARE(QApplication::focusWidget(), s);
        modal.push(inspect([&](TFmarcacao& m) {
            QCOMPARE(Fcrm->Qagenda->field("ID").asInteger(), id);
            // The stored title now carries the part that the rules appended after " [".
            QVERIFY(m.cxDBTextEdit3->text().startsWith(QStringLiteral("Avaliação [")));
        }));
        QTest::keyClick(s, Qt::Key_Return);
        QVERIFY(modal.empty());
        // Opening a booking by keyboard also makes it the scheduler's chosen event, and Delete
        // then acts on that event.
        QCOMPARE(s->selectedEventId(), QVariant(id));

        activate(Fpai);
        boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar este item da agenda?"), true);
        QTest::keyClick(s, Qt::Key_Delete);
        QVERIFY(boxes.allAnswered());
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 0);
        // The deleted booking's copy is found by the same professional and start time it had.
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agendamentos_anulados where resource_id = ? and "
                                             "datahora_inicio = ?"),
                     { rui, at("10:00") }),
            1);
    }

    void deleteRefused()
    {
        clinic.start(QStringLiteral("Marta"), QStringLiteral("marta123")); // may not delete
        const int a
            = clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("11:00"), bookingtest::Clinic::pilates);
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());
        modal.push(inspect([](TFmarcacao&) {}));
        AgendaClinic::clickEvent(s, a);
        // The question comes first. The rights check runs only after Yes, and then refuses with
        // its own warning.
        boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar este item da agenda?"), true);
        boxes.expect(BoxKind::Warning, QStringLiteral("Não tem permissões para eliminar dados!"));
        QTest::keyClick(s, Qt::Key_Delete);
        QVERIFY(boxes.allAnswered());
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 1);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agendamentos_anulados")), 0);
        // After the refusal the afterScroll link is still in place and the booking is still shown.
        QVERIFY(Fcrm->Qagenda->events.afterScroll);
        QCOMPARE(AgendaClinic::shownIds(), QList<int>({ a }));
    }

    // F5 and the refresh button read again what other workstations wrote.
    void refresh()
    {
        clinic.start();
        DialogScript boxes;
        TFagenda* agenda = clinic.openAgenda();
        // count() is just scalar().toInt(), so with `returning id` it gives the new booking's id.
        // The insert goes past the open agenda, as if another workstation had made it.
        const int other = clinic.count(QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, titulo, "
                                                      "resource_id) values (0, ?, ?, 'Outro posto', 'Marta') "
                                                      "returning id"),
            { at("09:00"), at("10:00") });
        QVERIFY(!AgendaClinic::shownIds().contains(other));
        // F5 on the scheduler reloads, and the button after it reloads too. The second one has to
        // notice the rows deleted directly in the database.
        QTest::keyClick(agenda->cxScheduler1, Qt::Key_F5);
        QCOMPARE(AgendaClinic::shownIds(), QList<int>({ other }));
        clinic.db().execute(QStringLiteral("delete from agenda"));
        click(agenda->cxButton10);
        QCOMPARE(AgendaClinic::shownIds(), QList<int>());
        QCOMPARE(clinic::sincroniza_agenda, 1);
        QVERIFY(agenda->filtered());
    }

    // Holidays paint every cell of their day in every column, in the colour of the settings;
    // the next repaint sees a holiday added elsewhere.
    void holidays_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<QColor>("colour");
        // A setting that is a number string gives the colour shown in this row. A missing value or
        // non-numeric text falls back to red.
        QTest::newRow("colour of the settings") << QVariant(QStringLiteral("16744448")) << QColor(0, 128, 255);
        QTest::newRow("no colour set") << QVariant() << red;
        QTest::newRow("not a number") << QVariant(QStringLiteral("azul")) << red;
    }
    void holidays()
    {
        QFETCH(QVariant, setting);
        QFETCH(QColor, colour);
        clinic.start();
        clinic.settings(QStringLiteral("cor_feriado"), setting);
        clinic.db().execute(
            QStringLiteral("insert into feriados (id, descricao, data) values (0, 'Feriado', ?)"), { monday() });
        DialogScript boxes;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());
        const QStringList columns { "Ana Sá", "Rui D'Almeida", "Marta", "Carla" };
        // Both a working-time cell and one outside the working hours must take the holiday colour,
        // in every column.
        for (const QString& who : columns) {
            QCOMPARE(AgendaClinic::cellColour(s, at("10:00"), who), colour); // working time
            QCOMPARE(AgendaClinic::cellColour(s, at("07:00"), who), colour); // outside it
        }
        // Its name is written above the scheduler, its day marked in the calendar.
        QCOMPARE(agenda->lblFeriados->text(), QStringLiteral("Feriado: ") + monday().toString("dd/MM") + " Feriado");
        // The holiday's day in the date navigator is marked with the same colour.
        QCOMPARE(s->dateNavigator()->dateTextFormat(monday()).background().color(), colour);
        // One query for the day per repaint, not one per cell.
        const int queries = agenda->holidayQueries();
        s->repaint();
        QCOMPARE(agenda->holidayQueries(), queries + 1);

        s->goToDate(monday().addDays(1));
        // On a day with no holiday the label is empty and the cell is white.
        QVERIFY(agenda->lblFeriados->text().isEmpty());
        QCOMPARE(AgendaClinic::cellColour(s, at("10:00", 1), QStringLiteral("Marta")), white);
        clinic.db().execute(QStringLiteral("insert into feriados (id, descricao, data) values (0, 'Outro', ?)"),
            { monday().addDays(1) });
        // The holiday is inserted straight into the database, yet the next colour check already
        // sees it. This works because each repaint queries the day again.
        QCOMPARE(AgendaClinic::cellColour(s, at("10:00", 1), QStringLiteral("Marta")), colour);

        // Week view: the whole day, each column.
        agenda->Semanal1->trigger();
        // In the week view the 00:00 cells stand for whole days. Monday takes the colour and
        // Wednesday, which has no holiday, stays white.
        s->goToDate(monday());
        for (const QString& who : columns) {
            QCOMPARE(AgendaClinic::cellColour(s, QDateTime(monday(), QTime(0, 0)), who), colour);
            QCOMPARE(AgendaClinic::cellColour(s, QDateTime(monday().addDays(2), QTime(0, 0)), who), white);
        }
        QVERIFY(boxes.shown().isEmpty());
    }

    // Switching to the patient list gives it every booking back; coming back, the agenda is empty
    // until "ok".
    void deactivation()
    {
        clinic.start();
        // This booking is 100 days back, outside the default period. Only the patient list gets it
        // once its query goes back to every booking.
        const int old = clinic.addBooking(QStringLiteral("Ana Sá"), QDateTime(today().addDays(-100), QTime(10, 0)),
            QDateTime(today().addDays(-100), QTime(11, 0)), bookingtest::Clinic::pilates);
        const int soon
            = clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("11:00"), bookingtest::Clinic::pilates);
        DialogScript boxes;
        TFagenda* agenda = clinic.openAgenda();
        QCOMPARE(AgendaClinic::shownIds(), QList<int>({ soon }));

        // Tag 1 of the menu bar brings the patient list to the front and deactivates the agenda.
        QTest::mouseClick(Fpai->Barra_menus->itemByTag(1), Qt::LeftButton); // "Base de Dados"
        QCOMPARE(Fpai->mdiArea()->activeSubWindow(), AgendaClinic::frameOf(Fcrm));
        // With the agenda inactive, Qagenda goes back to plain SQL with no period, so both
        // bookings are there. The old one can be reached and the afterScroll link stays in place.
        QCOMPARE(Fcrm->Qagenda->sql().text(), QStringLiteral("Select * from agenda"));
        QCOMPARE(Fcrm->Qagenda->recordCount(), 2);
        QVERIFY(Fcrm->Qagenda->locate(QStringLiteral("ID"), old));
        QVERIFY(Fcrm->Qagenda->events.afterScroll);
        // The agenda's storage is left empty while it is inactive.
        QCOMPARE(agenda->cxSchedulerDBStorage1->eventCount(), 0);

        Fpai->mdiArea()->setActiveSubWindow(AgendaClinic::frameOf(agenda));
        QCOMPARE(Fpai->mdiArea()->activeSubWindow(), AgendaClinic::frameOf(agenda));
        // Activating the agenda again does not reload it. The booking stays off screen until "ok"
        // is pressed.
        agenda->cxScheduler1->goToDate(monday());
        QVERIFY(agenda->cxScheduler1->eventRect(soon).isEmpty());
        QCOMPARE(agenda->cxSchedulerDBStorage1->eventCount(), 0);

        click(agenda->cxButton5);
        QCOMPARE(AgendaClinic::shownIds(), QList<int>({ soon }));
        QVERIFY(!agenda->cxScheduler1->eventRect(soon).isEmpty());
        QVERIFY(boxes.shown().isEmpty());
    }

    // Closing the agenda gives the other windows every booking back.
    void closing()
    {
        clinic.start();
        clinic.addBooking(QStringLiteral("Ana Sá"), QDateTime(today().addDays(-100), QTime(10, 0)),
            QDateTime(today().addDays(-100), QTime(11, 0)), bookingtest::Clinic::pilates);
        DialogScript boxes;
        QPointer<TFagenda> agenda = clinic.openAgenda();
        // While the agenda is open, Qagenda holds only the period, which the old booking falls
        // outside.
        QCOMPARE(Fcrm->Qagenda->recordCount(), 0);
        AgendaClinic::frameOf(agenda)->close();
        // QTRY_VERIFY waits, because the window may only be destroyed once the event loop runs.
        QTRY_VERIFY(!agenda);
        QVERIFY(!ui::findWindow(QStringLiteral("Fagenda")));
        // Closing gives Qagenda back its unfiltered query, so the old booking is there again.
        QCOMPARE(Fcrm->Qagenda->recordCount(), 1);
    }

    // The go-to-date panel, the view menu and the filter bar's other controls.
    void navigation()
    {
        clinic.start();
        DialogScript boxes;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;

        agenda->Semanal1->trigger();
        click(agenda->cxButton1);
        QVERIFY(agenda->Panel3->isVisible());
        // The panel's top left sits at half the window's height and 150 pixels left of its
        // horizontal centre. For a window 1200 wide, x is 600 - 150 = 450.
        QCOMPARE(agenda->Panel3->pos(),
            QPoint(int(std::lrint(agenda->width() / 2.0)) - 150, int(std::lrint(agenda->height() / 2.0))));
        QCOMPARE(agenda->cxDateEdit1->date(), today());
        agenda->cxDateEdit1->clear();
        QTest::keyClicks(agenda->cxDateEdit1, "24/12/2031");
        // cxButton2 goes to the typed date and hides the panel. It leaves the week view as it was.
        click(agenda->cxButton2);
        QVERIFY(!agenda->Panel3->isVisible());
        QCOMPARE(s->selectedDate(), QDate(2031, 12, 24));
        QCOMPARE(s->viewType(), sched::ViewType::Week);
        // Enter in the panel goes to the date (elsewhere it runs "ok").
        click(agenda->cxButton1);
        // typeInto ends with Enter. In the panel that goes to the date instead of running "ok".
        typeInto(agenda->cxDateEdit1, QStringLiteral("02/02/2032"));
        QVERIFY(!agenda->Panel3->isVisible());
        QCOMPARE(s->selectedDate(), QDate(2032, 2, 2));

        agenda->Anual1->trigger();
        QCOMPARE(s->viewType(), sched::ViewType::Year);
        // A right click on a day of the year offers the views, as in every other view.
        QStringList offered;
        // The zero-delay timer fires only once the event loop runs, that is, while the popup is
        // open and being executed. It records the visible actions and closes the menu so the send
        // returns. If no popup opened, `offered` stays empty and the comparison fails.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (QAction* a : menu->actions())
                if (a->isVisible())
                    offered << a->text();
            menu->close();
        });
        const QPoint day = s->cellRect(QDateTime(QDate(2032, 2, 10), QTime(0, 0))).center();
        QContextMenuEvent rightClick(QContextMenuEvent::Mouse, day, s->mapToGlobal(day));
        QApplication::sendEvent(s, &rightClick);
        // In the year view a right click on a day offers only the view entry. It also moves the
        // selection start to that day.
        QCOMPARE(offered, QStringList { QStringLiteral("Vista Agenda") });
        QCOMPARE(s->selectionStart(), QDateTime(QDate(2032, 2, 10), QTime(0, 0)));
        agenda->Mensal1->trigger();
        QCOMPARE(s->viewType(), sched::ViewType::Month);
        // Switching to the month view selects today minus 15 to today plus 15, and switching to
        // the day view goes back to today.
        QCOMPARE(s->firstSelectedDay(), today().addDays(-15));
        QCOMPARE(s->lastSelectedDay(), today().addDays(15));
        agenda->Diria1->trigger();
        QCOMPARE(s->viewType(), sched::ViewType::Day);
        QCOMPARE(s->selectedDate(), today());
        // The day view's popup has no insert entry shown, and PopupMenu1 is the scheduler's cell
        // menu.
        QVERIFY(!agenda->InserirMarcacao1->isVisible());
        QCOMPARE(s->cellPopupMenu(), agenda->PopupMenu1);

        QCOMPARE(s->resourcesPerPage(), 5);
        // cxnum_agenda sets how many columns fit on a page. With 2, only the first two
        // professionals are visible.
        agenda->cxnum_agenda->setValue(2);
        QCOMPARE(s->resourcesPerPage(), 2);
        QCOMPARE(s->visibleResourceIds(), QStringList({ "Ana Sá", "Rui D'Almeida" }));

        // "Todas as datas" empties both dates; unticking leaves them.
        typeInto(agenda->cxDateEdit3, QStringLiteral("01/01/2032"));
        click(agenda->cxtodas);
        QVERIFY(agenda->cxDateEdit2->text().isEmpty() && agenda->cxDateEdit3->text().isEmpty());
        typeInto(agenda->cxDateEdit3, QStringLiteral("01/01/2032"));
        // Unticking cxtodas leaves the dates as they are. The date typed after ticking it
        // survives.
        click(agenda->cxtodas);
        QCOMPARE(agenda->cxDateEdit3->date(), QDate(2032, 1, 1));
        QVERIFY(boxes.shown().isEmpty());
    }

    // The patient card of the current patient; the SMS provider's log page of the account.
    void otherWindows()
    {
        clinic.start();
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        clinic.choosePatient(bookingtest::Clinic::pedro);
        QString patient;
        modal.push([&](QDialog& d) {
            // The card is never really shown. The handler only reads which patient was current
            // when it was asked to open, and reports the card as rejected.
            if (Fcrm->Qcrm->active())
                patient = Fcrm->Qcrm->field("NOME").asString();
            return int(QDialog::Rejected);
        });
        click(agenda->cxButton4);
        QCOMPARE(modal.shownNames(), QStringList({ "Fpaciente" }));
        QCOMPARE(patient, QStringLiteral("Pedro Reis"));

        net::setSmsGatewayBase(QStringLiteral("http://127.0.0.1:9"));
        // The log address is built from the gateway base, followed by the SMS log path with the
        // account's user and password as query values.
        QCOMPARE(TFagenda::smsLogAddress(),
            QStringLiteral("http://127.0.0.1:9/smsapi/smslog.php?user=clínica.sá&pass=segredo"));
        QVERIFY(agenda->cxButton8->isHidden());
        QVERIFY(agenda->cxButton6->isHidden());
        modal.push([](QDialog&) { return int(QDialog::Rejected); });
        // cxButton8 is hidden, but click() still runs its handler. That handler opens the browser
        // window as a modal, which the queue rejects.
        agenda->cxButton8->click();
        QCOMPARE(modal.shownNames(), QStringList({ "Fpaciente", "Fbrowser" }));
        QVERIFY(boxes.shown().isEmpty());
    }
};

// The moc file included after this line is needed because TestAgenda's Q_OBJECT class is declared
// in this .cpp rather than in a header.
TAVOMERA_TEST_MAIN(TestAgenda)
#include "tst_agenda.moc"
