// The booking dialog TFmarcacao on the real database: its number list, the end-time rule, the day
// view of the chosen professional with working hours and holidays, the SMS box, the patient
// choice, the close question.
#include "BookingFixture.h"
#include "PrivateServer.h"
#include "ProgramMain.h"
#include "Upesquisa.h"
#include "ui/Styles.h"

using namespace bookingtest;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{
qint64 lengthOf(db::Query* a)
{
    return a->field("DATAHORA_INICIO").asDateTime().secsTo(a->field("DATAHORA_FIM").asDateTime());
}
QColor background(int style)
{
    return ui::cxStyle(style).background.value_or(QColor());
}
} // namespace

class TestMarcacao : public QObject
{
    Q_OBJECT
    Clinic clinic;

private Q_SLOTS:
    void init() { clinic.setUp(); }
    void cleanup() { clinic.tearDown(); }

    // Only numbers that begin with "9" are offered, CONTACTO1 first; the first one is chosen.
    void numbersOffered_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("both") << Clinic::joao << QStringList { "912 345 678", "936666666" };
        QTest::newRow("only the second") << Clinic::pedro << QStringList { "967777777" };
        QTest::newRow("none") << Clinic::rita << QStringList();
        QTest::newRow("short, still offered") << Clinic::maria << QStringList { "91234567" };
    }
    void numbersOffered()
    {
        QFETCH(int, patient);
        QFETCH(QStringList, items);
        clinic.choosePatient(patient);
        ModalQueue modal;
        QStringList shown;
        QString chosen;
        newBooking(modal, [&](TFmarcacao& m) {
            for (int i = 0; i < m.cxComboBox1->count(); ++i)
                shown << m.cxComboBox1->itemText(i);
            chosen = m.cxComboBox1->currentText();
            // The user cannot pick another entry.
            QTest::keyClick(m.cxComboBox1, Qt::Key_Down);
            QCOMPARE(m.cxComboBox1->currentText(), chosen);
        });
        QCOMPARE(shown, items);
        QCOMPARE(chosen, items.value(0));
    }

    // A new booking opens with 1 h 30; a booking opened for viewing keeps its stored end.
    void endTimeRule()
    {
        const int id = clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("10:20"));
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            QCOMPARE(lengthOf(Fcrm->Qagenda), 5400);
            m.cxDBTextEdit3->setFocus();
            typeDateTime(m.cxDBDateEdit1, at("15:00"));
            m.cxDBMemo1->setFocus(); // leaving the start editor
            QCOMPARE(Fcrm->Qagenda->field("DATAHORA_FIM").asDateTime(), at("16:30"));
            // The user then sets another end; it stays until the start is left again.
            typeDateTime(m.cxDBDateEdit2, at("15:45"));
            m.cxDBMemo1->setFocus();
            QCOMPARE(Fcrm->Qagenda->field("DATAHORA_FIM").asDateTime(), at("15:45"));
        });
        openStored(modal, id, [&](TFmarcacao& m) {
            QCOMPARE(Fcrm->Qagenda->field("DATAHORA_FIM").asDateTime(), at("10:20"));
            QVERIFY(!m.cxScheduler1->isVisible()); // viewing: no day view
            // The dialog's own New: one hour from the after-insert rule, until the start is left.
            click(m.cxButton2);
            QCOMPARE(Fcrm->Qagenda->state(), db::Query::Insert);
            QCOMPARE(lengthOf(Fcrm->Qagenda), 3600);
            m.cxDBDateEdit1->timePart->setFocus();
            m.cxDBTextEdit3->setFocus();
            QCOMPARE(lengthOf(Fcrm->Qagenda), 5400);
        });
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 1);
    }

    // Tab leaves the text as it leaves every other field: no tab character is typed into it.
    void tabLeavesTheText()
    {
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            m.cxDBMemo1->setFocus(Qt::TabFocusReason);
            QTest::keyClicks(m.cxDBMemo1, "Trazer exames");
            QTest::keyClick(m.cxDBMemo1, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != m.cxDBMemo1);
            QCOMPARE(Fcrm->Qagenda->field("TEXTO").asString(), QStringLiteral("Trazer exames"));
        });
    }

    // A box of the save (here the working-hours warning) takes the focus into its own window while
    // the start editor still has it: that is not leaving the editor, so the end the user entered is
    // the one checked and written.
    void boxKeepsTheEnd()
    {
        clinic.choosePatient(Clinic::rita);
        QStringList shown;
        TFmarcacao* dialog = nullptr;
        // As a real box does: a window of its own becomes active and its button has the focus.
        ui::Dialogs::setHandler([&](BoxKind, const QString& text) {
            shown << text;
            QWidget box;
            auto* ok = new QPushButton(QStringLiteral("OK"), &box);
            box.show();
            QApplication::setActiveWindow(&box);
            if (QTest::qWaitForWindowActive(&box))
                ok->setFocus();
            QApplication::processEvents();
            box.close();
            if (dialog)
                QApplication::setActiveWindow(dialog);
            QApplication::processEvents();
            return ui::Answer { true, {}, {} };
        });
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            dialog = &m;
            Entry e;
            e.start = at("13:00"); // between Ana's shifts: the warning box
            e.end = at("13:30");
            fill(m, e);
            m.cxDBDateEdit1->timePart->setFocus();
            click(m.cxButton5);
        });
        ui::Dialogs::setHandler({});
        QCOMPARE(shown,
            QStringList { QStringLiteral("Atenção está a efectuar uma marcação fora do horário do funcionário!!") });
        QCOMPARE(
            clinic.count(QStringLiteral("select count(*) from agenda where datahora_inicio = ? and datahora_fim = ?"),
                { at("13:00"), at("13:30") }),
            1);
    }

    // Cells selected in the day view while editing set the booking's start and end.
    void dayViewSelection()
    {
        const int own = clinic.addBooking(QStringLiteral("Ana Sá"), at("09:00"), at("10:00"));
        const int overnight = clinic.addBooking(QStringLiteral("Ana Sá"), at("22:00", -1), at("00:30"));
        const int nextWeek = clinic.addBooking(QStringLiteral("Ana Sá"), at("11:00", 7), at("12:00", 7));
        clinic.addBooking(QStringLiteral("Rui D'Almeida"), at("09:00"), at("10:00"));
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            // Inserting with a professional: the day view is there, with her bookings of the shown
            // day (one begun the evening before included), not those of other days.
            QVERIFY(m.cxScheduler1->isVisible());
            QCOMPARE(m.height(), TFmarcacao::heightWithDayView);
            typeDateTime(m.cxDBDateEdit1, at("08:00"));
            QCOMPARE(m.cxScheduler1->selectedDate(), monday());
            QCOMPARE(m.Qagenda->recordCount(), 2);
            QVERIFY(m.cxSchedulerDBStorage1->findEvent(own));
            QVERIFY(m.cxSchedulerDBStorage1->findEvent(overnight));
            QVERIFY(!m.cxSchedulerDBStorage1->findEvent(nextWeek));
            // Another date: that day's bookings.
            typeDateTime(m.cxDBDateEdit1, at("08:00", 7));
            QCOMPARE(m.Qagenda->recordCount(), 1);
            QVERIFY(m.cxSchedulerDBStorage1->findEvent(nextWeek));
            QVERIFY(!m.cxSchedulerDBStorage1->findEvent(own));
            typeDateTime(m.cxDBDateEdit1, at("08:00"));
            m.cxScheduler1->selectRange(at("15:00"), at("16:00"));
            QCOMPARE(Fcrm->Qagenda->field("DATAHORA_INICIO").asDateTime(), at("15:00"));
            QCOMPARE(Fcrm->Qagenda->field("DATAHORA_FIM").asDateTime(), at("16:00"));
            m.cxDBDateEdit1->datePart->setFocus();
            m.cxDBTextEdit3->setFocus();
            QCOMPARE(Fcrm->Qagenda->field("DATAHORA_FIM").asDateTime(), at("16:30"));
            // Another professional: the view follows.
            pick(m.cxDBLookupComboBox1, QStringLiteral("Rui D'Almeida"));
            QCOMPARE(m.Qagenda->recordCount(), 1);
        });
    }

    // Choosing a professional shows the day view without growing or moving the dialog, so the
    // next click lands where the user aims: a stored booking put into edit, and a new booking.
    void dialogStaysPut()
    {
        const int id = clinic.addBooking(QStringLiteral("Ana Sá"), at("10:00"), at("11:00"));
        ModalQueue modal;
        const auto choose = [](TFmarcacao& m, const QString& professional) {
            const QRect before = m.frameGeometry();
            pick(m.cxDBLookupComboBox1, professional);
            QVERIFY(m.cxScheduler1->isVisible());
            QCOMPARE(m.frameGeometry(), before);
        };
        openStored(modal, id, [&](TFmarcacao& m) {
            QVERIFY(!m.cxScheduler1->isVisible());
            click(m.cxButton3);
            choose(m, QStringLiteral("Rui D'Almeida"));
        });
        newBooking(modal, [&](TFmarcacao& m) { choose(m, QStringLiteral("Rui D'Almeida")); });
    }

    // Working time and cell colours of the day view, from the chosen professional's shifts.
    void workTimeAndColours_data()
    {
        QTest::addColumn<QString>("entrada"); // Monday's first entry of Marta
        QTest::addColumn<QTime>("cell");
        QTest::addColumn<bool>("work");
        QTest::addColumn<int>("style");
        QTest::newRow("08:00") << "09:00:00" << QTime(8, 0) << false << 16;
        QTest::newRow("09:00") << "09:00:00" << QTime(9, 0) << true << 15;
        QTest::newRow("12:00") << "09:00:00" << QTime(12, 0) << true << 15;
        QTest::newRow("13:00") << "09:00:00" << QTime(13, 0) << false << 16;
        QTest::newRow("14:00") << "09:00:00" << QTime(14, 0) << true << 15;
        QTest::newRow("17:00") << "09:00:00" << QTime(17, 0) << true << 15;
        QTest::newRow("18:00") << "09:00:00" << QTime(18, 0) << false << 16;
        QTest::newRow("entry with seconds") << "09:00:30" << QTime(9, 0) << true << 16;
        QTest::newRow("entry with seconds, 10:00") << "09:00:30" << QTime(10, 0) << true << 15;
    }
    void workTimeAndColours()
    {
        QFETCH(QString, entrada);
        QFETCH(QTime, cell);
        QFETCH(bool, work);
        QFETCH(int, style);
        clinic.db().execute(QStringLiteral("update utilizador set seg_entrada = ? where nome = 'Marta'"),
            { QTime::fromString(entrada, "hh:mm:ss") });
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            pick(m.cxDBLookupComboBox1, QStringLiteral("Marta"));
            QCOMPARE(m.Qutilizador->field("NOME").asString(), QStringLiteral("Marta"));
            const QDateTime t(monday(), cell);
            QCOMPARE(m.cxScheduler1->isWorkTime(t, QString()), work);
            QCOMPARE(m.cxScheduler1StylesGetContentStyle(t).background, background(style));
            // Sunday has no shifts; a holiday is painted as one all day.
            QCOMPARE(m.cxScheduler1->isWorkTime(t.addDays(6), QString()), false);
            QCOMPARE(m.cxScheduler1StylesGetContentStyle(t.addDays(6)).background, background(16));
        });
    }

    void holidayPaintedAllDay()
    {
        clinic.db().execute(
            QStringLiteral("insert into feriados (id, descricao, data) values (0, 'Feriado', ?)"), { monday() });
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            QCOMPARE(m.cxScheduler1StylesGetContentStyle(at("10:00")).background, background(19));
            QCOMPARE(m.cxScheduler1StylesGetContentStyle(at("03:00")).background, background(19));
            QCOMPARE(m.cxScheduler1StylesGetContentStyle(at("10:00", 1)).background, background(15));
        });
    }

    // The SMS box starts from the setting and then follows the specialty.
    void smsBox_data()
    {
        QTest::addColumn<int>("setting");
        QTest::newRow("send after booking") << 1;
        QTest::newRow("do not send") << 0;
    }
    void smsBox()
    {
        QFETCH(int, setting);
        clinic.settings(QStringLiteral("enviar_sms_apos_marcacao"), setting);
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            QCOMPARE(m.cxEnviar_SMS->isChecked(), setting == 1);
            pick(m.cxDBLookupComboBox2, QStringLiteral("Pilates"));
            QVERIFY(!m.cxEnviar_SMS->isChecked());
            QCOMPARE(m.Qespecialidade->field("ID").asInteger(), Clinic::pilates);
            pick(m.cxDBLookupComboBox2, QStringLiteral("Fisioterapia"));
            QVERIFY(m.cxEnviar_SMS->isChecked());
            QCOMPARE(Fcrm->Qagenda->field("SMS").asInteger(), 1);
        });
    }

    // The patient of a new booking is chosen through the search; a stored booking keeps its own.
    void choosingThePatient()
    {
        clinic.choosePatient(Clinic::rita);
        DialogScript script;
        ModalQueue modal;
        newBooking(modal, [&](TFmarcacao& m) {
            typeInto(m.cxDBTextEdit3, QStringLiteral("Esquecido"));
            modal.push([](QDialog& d) {
                // The search moves the patient list to the patient picked.
                auto& p = static_cast<clinic::TFpesquisa&>(d);
                p.cxtipo_pesquisa->setCurrentIndex(clinic::TFpesquisa::Nome);
                typeInto(p.cxpesquisa, QStringLiteral("Pedro"));
                click(p.cxButton1);
                p.cxGrid1DBTableView1DblClick();
                return int(QDialog::Accepted);
            });
            click(m.cxDBButtonEdit1Button);
            QCOMPARE(m.cxDBButtonEdit1->text(), QStringLiteral("4"));
            QCOMPARE(m.cxDBTextEdit1->text(), QStringLiteral("Pedro Reis"));
            QCOMPARE(m.cxComboBox1->currentText(), QStringLiteral("967777777"));
            QCOMPARE(m.cxDBTextEdit3->text(), QString()); // the title starts again
            Entry e;
            e.start = at("10:00");
            e.end = at("11:00");
            e.especialidade = QStringLiteral("Pilates");
            e.assunto = QStringLiteral("Reavaliação");
            fill(m, e);
            click(m.cxButton5);
        });
        QVERIFY(script.allAnswered());
        const int id = clinic.scalar(QStringLiteral("select id from agenda")).toInt();
        QCOMPARE(clinic.scalar(QStringLiteral("select num_paciente from agenda")).toInt(), Clinic::pedro);
        QCOMPARE(clinic.scalar(QStringLiteral("select titulo from agenda")).toString(),
            QStringLiteral("Reavaliação [4 - Pedro Reis - 222]"));

        // Stored: neither browsing nor editing lets the patient change.
        const QString refusal = QStringLiteral("Não é possível alterar o Paciente da marcação!!");
        script.expect(BoxKind::Warning, refusal).expect(BoxKind::Warning, refusal);
        openStored(modal, id, [&](TFmarcacao& m) {
            click(m.cxDBButtonEdit1Button);
            click(m.cxButton3);
            click(m.cxDBButtonEdit1Button);
            QCOMPARE(Fcrm->Qagenda->state(), db::Query::Edit);
        });
        QVERIFY(script.allAnswered());
    }

    // Closing while a booking is being entered asks whether to keep it.
    void closeQuestion_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("complete");
        QTest::addColumn<bool>("saved");
        QTest::newRow("No discards") << false << true << false;
        QTest::newRow("Yes saves") << true << true << true;
        QTest::newRow("Yes, refused, stays open") << true << false << false;
    }
    void closeQuestion()
    {
        QFETCH(bool, yes);
        QFETCH(bool, complete);
        QFETCH(bool, saved);
        clinic.choosePatient(Clinic::rita);
        DialogScript script;
        script.expect(BoxKind::Information, QStringLiteral("Deseja guardar este registo?"), yes);
        if (!complete)
            script.expect(BoxKind::Warning, QStringLiteral("A Especialidade é um campo obrigatório!!!"));
        ModalQueue modal;
        bool open = false;
        newBooking(modal, [&](TFmarcacao& m) {
            Entry e;
            e.start = at("10:00");
            e.end = at("11:00");
            if (!complete)
                e.especialidade.clear();
            fill(m, e);
            m.close(); // the window's close box
            open = m.isVisible();
            if (open)
                QCOMPARE(Fcrm->Qagenda->state(), db::Query::Insert);
        });
        QVERIFY(script.allAnswered());
        QCOMPARE(open, !complete);
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), saved ? 1 : 0);
        QCOMPARE(clinic::sincroniza_agenda, 1);
    }

    // The dialog is the one "Fmarcacao" while it exists, and only then.
    void nameWhileOpen()
    {
        ModalQueue modal;
        bool found = false;
        newBooking(modal, [&](TFmarcacao&) { found = ui::windowExists(QStringLiteral("fmarcacao")); });
        QVERIFY(found);
        QVERIFY(!ui::windowExists(QStringLiteral("Fmarcacao")));
        QVERIFY(clinic::Fmarcacao == nullptr);
        QVERIFY(!Fcrm->Qagenda->isEditing());
    }

    // The database server goes away while the clinic works: a booking dialog that cannot be built
    // leaves no "Fmarcacao" behind, and once the server is back a booking posted without the
    // dialog (its after-insert rule asks for the dialog) is saved.
    void failedCreationLeavesNothing()
    {
        testing::PrivateServer server(testing::TestDb::tempDir() + QStringLiteral("/server-marcacao"));
        QVERIFY(server.start());
        clinic.db().disconnect();
        testing::TestDb::writeIni(clinic.workDir, server.location(clinic.dbPath));
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 0);
        server.stop();

        DialogScript boxes;
        boxes.expect(BoxKind::Error,
            QStringLiteral("Não foi possível comunicar com o servidor da base de dados. Verifique se o servidor está "
                           "ligado e a rede a funcionar e tente de novo."));
        ModalQueue modal; // nothing is shown
        QVERIFY(!ui::guarded([] { clinic::openNewBooking(); }));
        QVERIFY(boxes.allAnswered());
        QVERIFY(modal.empty());
        QVERIFY(clinic::Fmarcacao == nullptr);
        QVERIFY(!ui::windowExists(QStringLiteral("Fmarcacao")));

        QVERIFY(server.start());
        testing::TestDb::writeIni(clinic.workDir, server.location(clinic.dbPath));
        boxes.clear();
        db::Query* a = Fcrm->Qagenda;
        QVERIFY(ui::guarded([a] {
            a->append();
            a->field(QStringLiteral("DATAHORA_INICIO")).setValue(at("10:00"));
            a->field(QStringLiteral("DATAHORA_FIM")).setValue(at("11:00"));
            a->post();
        }));
        QVERIFY(boxes.shown().isEmpty());
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda where resource_id = 'Ana Sá'")), 1);
    }
};

TAVOMERA_TEST_MAIN(TestMarcacao)
#include "tst_marcacao.moc"
