// The holidays editor TFferiados and the cancelled-bookings list TFagendamento_anulado, opened from
// the agenda's buttons on the real database; the cancelled bookings grouped by their columns, also
// across a server stopped and started again.
#include "AgendaFixture.h"
#include "PrivateServer.h"
#include "ProgramMain.h"
#include "Uagendamento_anulado.h"
#include "Uferiados.h"
#include "ui/DBGrid.h"
#include "ui/GroupedGrid.h"
#include "ui/PrintPreview.h"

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

// The grid's rows as shown: "group text" for a group row, the record's title for a data row.
QStringList shownRows(ui::DBGrid* grid)
{
    QStringList out;
    const ui::GroupModel* groups = grid->groupModel();
    const int titulo = grid->columnOf(QStringLiteral("TITULO"));
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        out << (groups->isGroupRow(r) ? groups->groupText(groups->groupAt(r))
                                      : grid->displayText(grid->datasetRow(r), titulo));
    return out;
}

// Cancelled bookings (300: more than the cursor reads at first), "T1".."T300" by id, the
// professional in turn Marta, Rui D'Almeida, Ana Sá and the user Ana Sá or Marta in turn.
void addCancelledBookings(db::Connection& c, int count = 300)
{
    c.execute(QStringLiteral("execute block as declare i integer = 1; begin while (i <= %1) do begin "
                             "insert into agendamentos_anulados (id, datahora_inicio, titulo, resource_id, utilizador) "
                             "values (0, dateadd(:i minute to timestamp '2030-01-07 09:00'), 'T' || :i, "
                             "decode(mod(:i, 3), 1, 'Marta', 2, 'Rui D''Almeida', 'Ana Sá'), "
                             "trim(iif(mod(:i, 2) = 1, 'Ana Sá', 'Marta'))); "
                             "i = i + 1; end end")
                  .arg(count));
}

bool bold(ui::DBGrid* grid, int row)
{
    return grid->model()->index(row, 0).data(Qt::FontRole).value<QFont>().bold();
}

void clickRow(ui::DBGrid* grid, int row)
{
    const QModelIndex idx = grid->model()->index(row, 0);
    grid->scrollTo(idx);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(idx).center());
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
        QTest::newRow("a date that is not one")
            << "new;desc=Errado;open:date=31/02/2031"
            << "save"
            << "O valor de «Data» ('31/02/2031') não é uma data válida." << carnaval;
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
            const ui::DBGrid* grid = w.cxGrid1DBTableView1;
            const QVector<int> columns = ui::GridPrint(grid).columns; // as a printout shows them
            for (int c : columns)
                captions << grid->model()->headerData(c, Qt::Horizontal).toString();
            for (int r = 0; r < grid->model()->rowCount(); ++r) {
                QStringList texts;
                for (int c : columns)
                    texts << grid->displayText(r, c);
                shown << texts.join(QLatin1Char('|'));
            }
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

    // The 300 cancelled bookings grouped by dragging headers into the box, one level and then two,
    // expanded and collapsed with the mouse and the keys, the focus and the current record
    // following each other; group rows in bold, also the one whose first row is the current one.
    void cancelledBookingsGrouped()
    {
        addCancelledBookings(clinic.db());
        db::Query* q = Fcrm->Qagendamentos_anulados;
        q->close();
        q->open();
        QVERIFY(!q->allFetched());
        TFagendamento_anulado w;
        activate(&w);
        ui::DBGrid* g = w.cxGrid1DBTableView1;
        QVERIFY(g->groupByBox()->isVisible());
        QCOMPARE(g->groupByBox()->text(), ui::GroupBox::hint());
        QCOMPARE(g->model()->rowCount(), q->rowCount()); // no groups: the rows one for one

        const int tecnico = g->columnOf(QStringLiteral("RESOURCE_ID"));
        QVERIFY(testing::groupByHeader(g, tecnico));
        QCOMPARE(q->rowCount(), 300); // read whole first
        // The current record (T1, Marta's) stays focused: its group is opened.
        QStringList marta;
        for (int i = 1; i <= 300; i += 3)
            marta << QStringLiteral("T%1").arg(i);
        const QStringList expected = QStringList { "Técnico: Ana Sá (100)", "Técnico: Marta (100)" } + marta
            + QStringList { "Técnico: Rui D'Almeida (100)" };
        QCOMPARE(shownRows(g), expected);
        QCOMPARE(g->currentIndex().row(), 2);
        QCOMPARE(q->currentRow(), 0);
        for (int r : { 0, 1, 102 })
            QVERIFY2(bold(g, r), qPrintable(shownRows(g).value(r)));
        QVERIFY(!bold(g, 2));

        // A click opens Ana Sá's group and focuses its row; the record does not move.
        clickRow(g, 0);
        QCOMPARE(g->model()->rowCount(), 203);
        QCOMPARE(g->currentIndex().row(), 0);
        QCOMPARE(q->currentRow(), 0);
        // Down to its first record, T3: the dataset follows.
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(q->field("TITULO").asString(), QStringLiteral("T3"));
        // The dataset moved to T5 (Rui's, collapsed): its group opens and the focus follows.
        q->setRecNo(5);
        QCOMPARE(g->datasetRow(g->currentIndex().row()), 4);
        QCOMPARE(g->model()->rowCount(), 303);
        // '-' on Rui's group row closes it, '+' opens it again.
        const int rui = g->groupModel()->lineOfGroup(g->groupModel()->groupAt(202));
        QCOMPARE(rui, 202);
        clickRow(g, rui); // closes it (it was open)
        QCOMPARE(g->model()->rowCount(), 203);
        QCOMPARE(g->currentIndex().row(), rui);
        QCOMPARE(q->field("TITULO").asString(), QStringLiteral("T5"));
        QTest::keyClick(g, Qt::Key_Plus);
        QCOMPARE(g->model()->rowCount(), 303);
        QTest::keyClick(g, Qt::Key_Minus);
        QCOMPARE(g->model()->rowCount(), 203);
        QCOMPARE(q->field("TITULO").asString(), QStringLiteral("T5"));
        // Right and Left as in a tree: Right opens the group, then goes to its first row; Left goes
        // back up to the group row, then closes it; an outermost closed group stays where it is.
        QTest::keyClick(g, Qt::Key_Right);
        QCOMPARE(g->model()->rowCount(), 303);
        QCOMPARE(g->currentIndex().row(), rui);
        QTest::keyClick(g, Qt::Key_Right);
        QCOMPARE(g->currentIndex().row(), rui + 1);
        QCOMPARE(q->field("TITULO").asString(), QStringLiteral("T2"));
        QTest::keyClick(g, Qt::Key_Left);
        QCOMPARE(g->currentIndex().row(), rui);
        QCOMPARE(g->model()->rowCount(), 303);
        for (int closed : { 203, 203 }) {
            QTest::keyClick(g, Qt::Key_Left);
            QCOMPARE(g->model()->rowCount(), closed);
            QCOMPARE(g->currentIndex().row(), rui);
        }
        QCOMPARE(q->field("TITULO").asString(), QStringLiteral("T2"));

        // A second level: the user under each professional, rows in the dataset's order.
        QVERIFY(testing::groupByHeader(g, g->columnOf(QStringLiteral("UTILIZADOR"))));
        QCOMPARE(g->groupByBox()->text(), QStringLiteral("Técnico > Utilizador"));
        g->setAllGroupsExpanded(true);
        QCOMPARE(g->model()->rowCount(), 3 + 6 + 300);
        const QStringList all = shownRows(g);
        QCOMPARE(
            all.mid(0, 5), (QStringList { "Técnico: Ana Sá (100)", "Utilizador: Ana Sá (50)", "T3", "T9", "T15" }));
        const int second = int(all.indexOf(QStringLiteral("Utilizador: Marta (50)")));
        QCOMPARE(second, 52);
        QCOMPARE(all.mid(second + 1, 2), (QStringList { "T6", "T12" }));
        QCOMPARE(all.indexOf(QStringLiteral("Técnico: Marta (100)")), 103);
        // Focus on a record of the second level and back from the dataset.
        g->setCurrentIndex(g->model()->index(second + 2, 0));
        QCOMPARE(q->field("TITULO").asString(), QStringLiteral("T12"));
        // Left on an inner group: closed, then up to the professional's; Right back into his first.
        g->setCurrentIndex(g->model()->index(second, 0));
        QTest::keyClick(g, Qt::Key_Left);
        QCOMPARE(g->model()->rowCount(), 3 + 6 + 250);
        QTest::keyClick(g, Qt::Key_Left);
        QCOMPARE(g->currentIndex().row(), 0);
        QTest::keyClick(g, Qt::Key_Right);
        QCOMPARE(shownRows(g).value(g->currentIndex().row()), QStringLiteral("Utilizador: Ana Sá (50)"));
        QCOMPARE(q->field("TITULO").asString(), QStringLiteral("T12"));
        q->setRecNo(300);
        QCOMPARE(shownRows(g).value(g->currentIndex().row()), QStringLiteral("T300"));

        // The professional's caption dragged back out of the box: grouped by user alone.
        QVERIFY(testing::ungroupToHeaders(g, tecnico));
        QCOMPARE(g->groupColumns(), QVector<int> { g->columnOf(QStringLiteral("UTILIZADOR")) });
        QCOMPARE(shownRows(g).filter(QStringLiteral("Utilizador:")),
            (QStringList { "Utilizador: Ana Sá (150)", "Utilizador: Marta (150)" }));
        QCOMPARE(q->field("TITULO").asString(), QStringLiteral("T300"));
        // Read-only as before.
        for (int r = 0; r < g->model()->rowCount(); ++r)
            QVERIFY(!(g->model()->flags(g->model()->index(r, 3)) & Qt::ItemIsEditable));
    }

    // The connection lost before every cancelled booking was read: grouping says why and leaves the
    // rows ungrouped rather than counting the rows held as the whole; once the server is back,
    // grouping reads the rest and counts right.
    void groupingAcrossAServerRestart()
    {
        addCancelledBookings(clinic.db(), 3000); // more than the client holds ahead of the cursor
        testing::PrivateServer server(testing::TestDb::tempDir() + QStringLiteral("/server-anulados"));
        QVERIFY(server.start());
        clinic.db().disconnect();
        testing::TestDb::writeIni(clinic.workDir, server.location(clinic.dbPath));
        db::Query* q = Fcrm->Qagendamentos_anulados;
        q->close();
        q->open(); // through the server
        QCOMPARE(q->rowCount(), int(db::Query::fetchBatch));
        TFagendamento_anulado w;
        activate(&w);
        ui::DBGrid* g = w.cxGrid1DBTableView1;
        const int tecnico = g->columnOf(QStringLiteral("RESOURCE_ID"));
        server.stop();

        const QString unreachable = QStringLiteral("Não foi possível comunicar com o servidor da base de dados. "
                                                   "Verifique se o servidor está ligado e a rede a funcionar e tente "
                                                   "de novo.");
        // Scrolled to the end of what the client had received, and on: each read that fails says so.
        DialogScript boxes;
        boxes.setLenient(true);
        for (int before = -1; before != q->rowCount();) {
            before = q->rowCount();
            g->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QVERIFY(!boxes.shown().isEmpty());
        QCOMPARE(boxes.texts().filter(unreachable).size(), boxes.shown().size());
        const int held = q->rowCount();
        QVERIFY(held < 3000);
        boxes.setLenient(false);

        boxes.clear();
        boxes.expect(BoxKind::Error,
            QStringLiteral("A grelha não foi agrupada porque não foi possível ler todos os registos. ") + unreachable);
        QVERIFY(testing::groupByHeader(g, tecnico));
        QCoreApplication::processEvents();
        QVERIFY(boxes.allAnswered());
        QVERIFY2(boxes.shown().first().detail.contains(QStringLiteral("Unable to complete network request")),
            qPrintable(boxes.shown().first().detail));
        QCOMPARE(g->groupColumns(), QVector<int> {});
        QCOMPARE(g->groupByBox()->text(), ui::GroupBox::hint());
        QCOMPARE(g->model()->rowCount(), held);
        QCOMPARE(g->groupModel()->groupCount(), 0);

        QVERIFY(server.start());
        testing::TestDb::writeIni(clinic.workDir, server.location(clinic.dbPath));
        boxes.clear();
        QVERIFY(testing::groupByHeader(g, tecnico));
        QCOMPARE(q->rowCount(), 3000);
        QCOMPARE(shownRows(g).filter(QStringLiteral("Técnico:")),
            (QStringList { "Técnico: Ana Sá (1000)", "Técnico: Marta (1000)", "Técnico: Rui D'Almeida (1000)" }));
        QVERIFY(boxes.shown().isEmpty());
    }

    // Grids that have no group-by box show none and keep their rows one for one.
    void noGroupByBox()
    {
        TFferiados w;
        QVERIFY(!w.cxGrid1DBTableView1->hasGroupByBox());
        QVERIFY(w.cxGrid1DBTableView1->findChildren<ui::GroupBox*>().isEmpty());
        QCOMPARE(w.cxGrid1DBTableView1->model(), w.cxGrid1DBTableView1->queryModel());
    }
};

TAVOMERA_TEST_MAIN(TestFeriados)
#include "tst_feriados.moc"
