// The holidays editor TFferiados and the cancelled-bookings list TFagendamento_anulado, opened from
// the agenda's buttons on the real database.
#include "AgendaFixture.h"
#include "Uagendamento_anulado.h"
#include "Uferiados.h"
#include "ui/DBGrid.h"

#include <QLabel>
#include <QLineEdit>

using namespace agendatest;
using bookingtest::activate;
using bookingtest::click;
using clinic::TFagendamento_anulado;
using clinic::TFferiados;
using testing::DialogScript;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

// Types into the current row's cell as a user does: the first key opens the cell's editor, Enter
// writes it (unless the editor is left open, as when the user clicks a button next).
void typeInCell(ui::DBGrid* grid, int column, const QString& text, bool leaveOpen = false)
{
    auto openEditor = [grid]() -> QLineEdit* {
        for (auto* e : grid->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible())
                return e;
        return nullptr;
    };
    const QModelIndex idx = grid->model()->index(grid->dataSource()->dataset()->currentRow(), column);
    grid->setCurrentIndex(idx);
    grid->setFocus();
    QTest::keyClick(grid, text.at(0).toLatin1());
    QLineEdit* editor = openEditor();
    QVERIFY2(editor, "no cell editor");
    for (const QChar ch : text.mid(1)) {
        if (ch.unicode() < 128)
            QTest::keyClick(editor, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
    if (!leaveOpen)
        QTest::keyClick(editor, Qt::Key_Return);
    else
        return;
    QCoreApplication::processEvents(); // the delegate writes the cell from the event loop
    if (QLineEdit* next = openEditor()) {
        QTest::keyClick(next, Qt::Key_Escape);
        QCoreApplication::processEvents();
    }
}

bool editorOpen(ui::DBGrid* grid)
{
    for (auto* e : grid->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible())
            return true;
    return false;
}

// The grid's rows as "descrição|dd/MM/yyyy", top to bottom.
QStringList rows(ui::DBGrid* grid)
{
    QStringList out;
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << grid->displayText(r, TFferiados::columnDescricao) + QLatin1Char('|')
                + grid->displayText(r, TFferiados::columnData);
    return out;
}

// The holidays in the table as "descrição|dd/MM/yyyy", by date.
QStringList storedHolidays(db::Connection& c)
{
    db::Query q(&c);
    q.sql() << QStringLiteral("select descricao, data from feriados order by data");
    q.open();
    QStringList out;
    for (q.first(); !q.eof(); q.next())
        out << q.field("DESCRICAO").asString() + QLatin1Char('|') + q.field("DATA").asString();
    return out;
}

} // namespace

class TestFeriados : public QObject
{
    Q_OBJECT
    AgendaClinic clinic;

private Q_SLOTS:
    void init() { clinic.start(); }
    void cleanup() { clinic.stop(); }

    // Adding, changing and deleting holidays in the grid; the agenda paints the new one as soon as
    // the editor is closed.
    void editHolidays()
    {
        clinic.db().execute(QStringLiteral("insert into feriados (id, descricao, data) values "
                                           "(0, 'Ano Novo', '2031-01-01')"));
        clinic.db().execute(QStringLiteral("insert into feriados (id, descricao, data) values "
                                           "(0, 'Carnaval', '2031-02-25')"));
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());
        QCOMPARE(AgendaClinic::cellColour(s, at("10:00"), QStringLiteral("Marta")), QColor(Qt::white));

        auto work = [&](TFferiados& f) {
            activate(&f);
            ui::DBGrid* grid = f.cxGrid1DBTableView1;
            // Newest date first.
            QCOMPARE(rows(grid), QStringList({ "Carnaval|25/02/2031", "Ano Novo|01/01/2031" }));

            click(f.cxButton2);
            QCOMPARE(f.Qferiados->state(), db::Query::Insert);
            typeInCell(grid, TFferiados::columnDescricao, QStringLiteral("Feriado municipal"));
            // Delete acts only while browsing: no question, the row being typed stays.
            click(f.cxButton6);
            QCOMPARE(f.Qferiados->state(), db::Query::Insert);
            typeInCell(grid, TFferiados::columnData, monday().toString(QStringLiteral("dd/MM/yyyy")));
            click(f.cxButton5);
            QCOMPARE(f.Qferiados->state(), db::Query::Browse);
            QCOMPARE(rows(grid).first(),
                QStringLiteral("Feriado municipal|") + monday().toString(QStringLiteral("dd/MM/yyyy")));
            QVERIFY(f.Qferiados->field("ID").asInteger() > 0);

            // Edit Carnaval; Cancel on another edit discards without a question.
            QVERIFY(f.Qferiados->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Carnaval")));
            click(f.cxButton3);
            typeInCell(grid, TFferiados::columnDescricao, QStringLiteral("Entrudo"));
            click(f.cxButton6);
            QCOMPARE(f.Qferiados->state(), db::Query::Edit);
            click(f.cxButton5);
            click(f.cxButton3);
            typeInCell(grid, TFferiados::columnDescricao, QStringLiteral("Outro"));
            click(f.cxButton4);

            // Delete: No keeps it, Yes removes it.
            QVERIFY(f.Qferiados->locate(QStringLiteral("DESCRICAO"), QStringLiteral("Ano Novo")));
            boxes.expect(BoxKind::Question, QStringLiteral("Deseja eliminar este registo ?"), false);
            click(f.cxButton6);
            boxes.expect(BoxKind::Question, QStringLiteral("Deseja eliminar este registo ?"), true);
            click(f.cxButton6);
        };
        modal.push([&](QDialog& d) {
            work(static_cast<TFferiados&>(d));
            d.reject();
            return int(QDialog::Rejected);
        });
        click(agenda->cxButton11);
        QVERIFY(modal.empty());
        QVERIFY(boxes.allAnswered());
        QVERIFY(!ui::findWindow(QStringLiteral("Fferiados")));

        QCOMPARE(storedHolidays(clinic.db()),
            QStringList({ "Entrudo|25/02/2031",
                QStringLiteral("Feriado municipal|") + monday().toString(QStringLiteral("dd/MM/yyyy")) }));

        // The agenda shows the new holiday at once, in every column, with its name.
        QCOMPARE(agenda->lblFeriados->text(),
            QStringLiteral("Feriado: ") + monday().toString("dd/MM") + " Feriado municipal");
        for (const QString& who : { "Ana Sá", "Rui D'Almeida", "Marta", "Carla" })
            QCOMPARE(AgendaClinic::cellColour(s, at("10:00"), who), QColor(0xE0, 0x0B, 0x00));
    }

    // No test guards the fields: a holiday without a date is saved and paints nothing; a row being
    // typed when the window is closed is dropped without a question.
    void withoutDateAndClosing()
    {
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        modal.push([&](QDialog& d) {
            auto& f = static_cast<TFferiados&>(d);
            activate(&f);
            click(f.cxButton2);
            typeInCell(f.cxGrid1DBTableView1, TFferiados::columnDescricao, QStringLiteral("Sem data"));
            click(f.cxButton5);
            click(f.cxButton2);
            typeInCell(f.cxGrid1DBTableView1, TFferiados::columnDescricao, QStringLiteral("Por gravar"));
            f.close();
            return int(QDialog::Rejected);
        });
        click(agenda->cxButton11);
        QCOMPARE(clinic.scalar(QStringLiteral("select list(descricao) from feriados")).toString(),
            QStringLiteral("Sem data"));
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from feriados where data is null")), 1);
        agenda->cxScheduler1->goToDate(monday());
        QCOMPARE(
            AgendaClinic::cellColour(agenda->cxScheduler1, at("10:00"), QStringLiteral("Marta")), QColor(Qt::white));
        QVERIFY(boxes.shown().isEmpty());
    }

    // What is typed in a cell counts when a toolbar button is clicked with its editor still open
    // (no Enter, no Tab); Cancel drops it.
    void cellStillBeingTyped_data()
    {
        QTest::addColumn<QString>("steps"); // "new", "edit", "desc=..." (Enter), "open:desc=..." / "open:date=..."
        QTest::addColumn<QString>("button"); // "save" or "cancel"
        QTest::addColumn<QString>("warning");
        QTest::addColumn<QStringList>("stored");
        const QStringList carnaval { "Carnaval|25/02/2031" };
        QTest::newRow("new row, date still in its editor")
            << "new;desc=Feriado municipal;open:date=13/06/2031"
            << "save"
            << "" << QStringList { "Carnaval|25/02/2031", "Feriado municipal|13/06/2031" };
        QTest::newRow("new row, only the description typed")
            << "new;open:desc=Dia da cidade"
            << "save"
            << "" << QStringList { "Dia da cidade|", "Carnaval|25/02/2031" };
        QTest::newRow("edited date") << "edit;open:date=04/03/2031"
                                     << "save"
                                     << "" << QStringList { "Carnaval|04/03/2031" };
        QTest::newRow("cancelled") << "new;open:desc=Por gravar"
                                   << "cancel"
                                   << "" << carnaval;
        QTest::newRow("a date that is not one") << "new;desc=Errado;open:date=31/02/2031"
                                                << "save"
                                                << "'31/02/2031' não é uma data válida" << carnaval;
    }
    void cellStillBeingTyped()
    {
        QFETCH(QString, steps);
        QFETCH(QString, button);
        QFETCH(QString, warning);
        QFETCH(QStringList, stored);
        clinic.db().execute(QStringLiteral("insert into feriados (id, descricao, data) values "
                                           "(0, 'Carnaval', '2031-02-25')"));
        DialogScript boxes;
        if (!warning.isEmpty())
            boxes.expect(BoxKind::Warning, warning);
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        bool openBefore = false, openAfter = false;
        db::Query::State stateAfter = db::Query::Inactive;
        modal.push([&](QDialog& d) {
            auto& f = static_cast<TFferiados&>(d);
            activate(&f);
            ui::DBGrid* grid = f.cxGrid1DBTableView1;
            for (const QString& step : steps.split(QLatin1Char(';'))) {
                if (step == "new")
                    click(f.cxButton2);
                else if (step == "edit")
                    click(f.cxButton3);
                else {
                    const bool open = step.startsWith("open:");
                    const QString cell = open ? step.mid(5) : step;
                    const int column = cell.startsWith("desc") ? TFferiados::columnDescricao : TFferiados::columnData;
                    typeInCell(grid, column, cell.section('=', 1), open);
                }
            }
            openBefore = editorOpen(grid);
            click(button == "save" ? f.cxButton5 : f.cxButton4);
            QCoreApplication::processEvents(); // a closed editor goes from the event loop
            stateAfter = f.Qferiados->state();
            openAfter = editorOpen(grid);
            f.reject();
            return int(QDialog::Rejected);
        });
        click(agenda->cxButton11);
        QVERIFY(modal.empty());
        QVERIFY(openBefore);
        // Refused: the row and its editor stay for the date to be put right.
        QCOMPARE(stateAfter, warning.isEmpty() ? db::Query::Browse : db::Query::Insert);
        QCOMPARE(openAfter, !warning.isEmpty());
        QVERIFY(boxes.allAnswered());
        db::Query q(&clinic.db());
        q.sql() << QStringLiteral("select descricao, data from feriados order by descricao");
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field("DESCRICAO").asString() + QLatin1Char('|') + q.field("DATA").asString();
        std::sort(stored.begin(), stored.end());
        QCOMPARE(rows, stored);
    }

    // The cancelled bookings: one copy per deleted booking, with the professional under "Técnico"
    // and the user who deleted it under "Utilizador".
    void cancelledBookings()
    {
        const int a = clinic.addBooking(QStringLiteral("Rui D'Almeida"), at("10:00"), at("11:00"),
            bookingtest::Clinic::pilates, bookingtest::Clinic::maria, QStringLiteral("Primeira"));
        const int b = clinic.addBooking(QStringLiteral("Marta"), at("14:00"), at("15:00"), bookingtest::Clinic::pilates,
            bookingtest::Clinic::pedro, QStringLiteral("Segunda"));
        DialogScript boxes;
        ModalQueue modal;
        TFagenda* agenda = clinic.openAgenda();
        sched::Scheduler* s = agenda->cxScheduler1;
        s->goToDate(monday());
        for (int id : { a, b }) {
            modal.push([](QDialog& d) {
                d.reject();
                return int(QDialog::Rejected);
            });
            AgendaClinic::clickEvent(s, id);
            boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar este item da agenda?"), true);
            QTest::keyClick(s, Qt::Key_Delete);
        }
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agenda")), 0);

        QStringList captions, shown;
        modal.push([&](QDialog& d) {
            auto& w = static_cast<TFagendamento_anulado&>(d);
            activate(&w);
            const ui::DBGrid::DisplayTable t = w.cxGrid1DBTableView1->displayRows();
            captions = t.captions;
            for (const QStringList& r : t.rows)
                shown << r.join(QLatin1Char('|'));
            w.reject();
            return int(QDialog::Rejected);
        });
        click(agenda->cxButton9);
        QCOMPARE(captions, QStringList({ "Inicio", "Fim", "Nº Paciente", "Título", "Técnico", "Utilizador" }));
        const QString d = monday().toString(QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(shown,
            QStringList({ QStringLiteral("%1 10:00|%1 11:00|2|Primeira|Rui D'Almeida|Ana Sá").arg(d),
                QStringLiteral("%1 14:00|%1 15:00|4|Segunda|Marta|Ana Sá").arg(d) }));
        QCOMPARE(clinic.count(QStringLiteral("select count(*) from agendamentos_anulados where nome_paciente is null "
                                             "or nome_paciente = ''")),
            2);
        QVERIFY(boxes.allAnswered());
    }
};

QTEST_MAIN(TestFeriados)
#include "tst_feriados.moc"
