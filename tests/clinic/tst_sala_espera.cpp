// The waiting-room view and the bookings-per-professional chart on a real database: the rebuild
// of the day's list with its statuses at fixed times, the consultation mark and the session
// packs it touches, the discharge request, the day counters, the print-out read back from a
// PDF, the patient card, and the main window's side bar and notice that open the view.

#include "DialogScript.h"
#include "GridClicks.h"
#include "MainSession.h"
#include "PictureKeys.h"
#include "ProgramMain.h"
#include "ReadBack.h"
#include "TestDb.h"
#include "Ucrm.h"
#include "Usala_espera.h"
#include "charts/BarChart.h"
#include "fprincipal.h"
#include "ugrafico.h"
#include "ui/DataWidgets.h"
#include "ui/Guard.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>

using clinic::Fcrm;
using clinic::Fpai;
using clinic::TFsala_espera;
using clinic::WaitingList;
using testing::clickCheck;
using testing::DialogScript;
using testing::ModalQueue;
using testing::pdfInfo;
using testing::pdfText;
using testing::TestDb;
using ui::BoxKind;

namespace
{

// Box texts are matched exactly, accents and punctuation included: notArrived comes up when
// ticking a patient with no check-in, notVisible when opening a patient missing from the patient
// list's cursor.
const QString notArrived = QStringLiteral("Atenção este paciente não deu entrada!!");
const QString notVisible = QStringLiteral("Atenção este cliente não está visivel na base de dados!!");
const QString altaQuestion = QStringLiteral("Deseja atribuir alta a este paciente?");

// A Wednesday well away from today: the view is given its clock, so "today" is this day.
const QDate day(2031, 3, 5);

// The patient numbers are the keys seeded in Clinic::seed and the group values are the grupo_lesao
// ids 1 and 2, so tests pass them straight into SQL.
enum Patient { joao = 1, maria = 2, ana = 3, pedro = 4 };
enum Group { joelho = 1, ombro = 2 };

// The main program on a fresh database: users with and without the administrator right, a few
// patients, two treatment groups; logged in, with the patient list open.
struct Clinic : testing::MainSession {
    // The seeding connection lives in its own block, so it is destroyed before start() runs the
    // program on the same database file; login then fixes which user the view takes as current.
    void setUp(const QString& user, const QString& password)
    {
        dbPath = TestDb::freshCopy();
        {
            auto c = TestDb::connect(dbPath);
            seed(*c);
        }
        start(QStringLiteral("sala"), QSize(1200, 800));
        login(user, password);
    }

    void tearDown() { stop(); }

    // Seeds three users: the first with the administrator and agenda flags, the second with agenda
    // only, the third with neither; every other right is 1. Patients 1 and 3 belong to grupo 1,
    // patients 2 and 4 have no group.
    static void seed(db::Connection& c)
    {
        auto user = [&](int code, const QString& name, const QString& pass, int admin, int agenda) {
            c.execute(
                QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                               "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo, "
                               "ver_historico) values (?, ?, ?, 1, 1, 1, ?, 1, ?, 1, 1)"),
                { code, name, pass, admin, agenda });
        };
        user(1, QStringLiteral("Ana Sá"), QStringLiteral("ana123"), 1, 1);
        user(2, QStringLiteral("Rui D'Almeida"), QStringLiteral("rui123"), 0, 1);
        user(3, QStringLiteral("Marta"), QStringLiteral("marta123"), 0, 0);
        c.execute(QStringLiteral("insert into grupo (id, descricao) values (1, 'Seguro Saúde')"));
        auto patient = [&](int n, const QString& name, const QVariant& grupo) {
            c.execute(
                QStringLiteral("insert into paciente (num_paciente, nome, cod_grupo, responsavel) values (?, ?, ?, 1)"),
                { n, name, grupo });
        };
        patient(joao, QStringLiteral("João Gonçalves"), 1);
        patient(maria, QStringLiteral("Maria da Conceição"), QVariant());
        patient(ana, QStringLiteral("Ana D'Almeida"), 1);
        patient(pedro, QStringLiteral("Pedro Reis"), QVariant());
        c.execute(QStringLiteral("insert into grupo_lesao (id, descricao) values (1, 'Joelho')"));
        c.execute(QStringLiteral("insert into grupo_lesao (id, descricao) values (2, 'Ombro')"));
    }

    // The program's own connection, so rows written through it are read by the view from the same
    // database.
    db::Connection& db() { return *Fpai->IBODatabase1; }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }

    // A booking of `minutes` from `start`; returns its key.
    int booking(int patient, const QString& professional, const QDateTime& start, const QVariant& group = {},
        int concluded = 0, const QVariant& fim = {}, int minutes = 45)
    {
        // The key column is given 0 and the stored key is read back through the returning clause.
        // The end is the start plus minutes, 45 unless given, so a booking at("10:00") ends at
        // 10:45.
        return scalar(QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, titulo, resource_id, "
                                     "num_paciente, grupo_lesao, consulta_concluida, hora_fim_consulta) "
                                     "values (0, ?, ?, 'Consulta', ?, ?, ?, ?, ?) returning id"),
            { start, start.addSecs(minutes * 60), professional, patient, group, concluded, fim })
            .toInt();
    }

    // A kiosk row: "E" arrival or "S" departure at `time` of `date`.
    void movement(int patient, const QString& kind, const QDate& date, const QTime& time,
        const QString& medico = QStringLiteral("Ana Sá"))
    {
        // "E" writes entrada 1 with saida null; any other kind writes saida 1 with entrada null,
        // so "S" and anything else count alike as a departure.
        const bool entrada = kind == QLatin1String("E");
        db().execute(QStringLiteral("insert into sala_espera (id, data, hora, num_paciente, entrada, saida, medico) "
                                    "values (0, ?, ?, ?, ?, ?, ?)"),
            { date, time, patient, entrada ? QVariant(1) : QVariant(), entrada ? QVariant() : QVariant(1), medico });
    }

    // A treatment-session pack; returns its key.
    int pack(int patient, int group, const QVariant& validado, const QVariant& alta, const QVariant& sessoes,
        const QVariant& usadas)
    {
        // Empty QVariants are stored as nulls, which the pack rules treat apart from 0, as
        // consultado_data shows.
        return scalar(
            QStringLiteral("insert into lancamento_sessoes (id, num_paciente, nome, grupo, validado, alta, "
                           "num_sessoes, sessoes_utilizadas) values (0, ?, 'Pack', ?, ?, ?, ?, ?) returning id"),
            { patient, group, validado, alta, sessoes, usadas })
            .toInt();
    }

    // Kept as a QVariant so a null used count can be told apart from 0.
    QVariant used(int packId)
    {
        return scalar(QStringLiteral("select sessoes_utilizadas from lancamento_sessoes where id = ?"), { packId });
    }
};

// "10:00" fails the HH:mm:ss format and is parsed as HH:mm; "09:40:00" parses on the first try.
// Text matching neither gives an invalid time and so an invalid date-time.
QDateTime at(const QString& hhmmss, const QDate& d = day)
{
    QTime t = QTime::fromString(hhmmss, QStringLiteral("HH:mm:ss"));
    if (!t.isValid())
        t = QTime::fromString(hhmmss, QStringLiteral("HH:mm"));
    return QDateTime(d, t);
}

// The view as the main window creates it, with its clock fixed at `now`, shown.
std::unique_ptr<TFsala_espera> openView(const QDateTime& now)
{
    // The clock is replaced before show(), and the window is waited on until exposed; nullptr
    // tells the caller, which QVERIFYs it, that the window never appeared.
    auto w = std::make_unique<TFsala_espera>(Fpai);
    w->now = [now] { return now; };
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return nullptr;
    return w;
}

// Rows are found by patient and booking time because a patient can hold several bookings in a day
// and a rebuild can move rows; -1 when none matches.
int rowOf(const TFsala_espera& w, int patient, const QString& hora)
{
    for (int i = 0; i < w.dxsala_espera->count(); ++i) {
        const clinic::WaitingRow& r = w.dxsala_espera->at(i);
        if (r.Num_Paciente.toInt() == patient && r.Hora_Consulta.toString(QStringLiteral("HH:mm:ss")) == hora)
            return i;
    }
    return -1;
}

// The text the grid shows for that cell, so times and names are compared as the user reads them.
QString cell(const TFsala_espera& w, int row, int column)
{
    return w.dxsala_espera->data(w.dxsala_espera->index(row, column), Qt::DisplayRole).toString();
}

// The Consultado column carries its tick as a check state, not as display text.
bool ticked(const TFsala_espera& w, int row)
{
    return w.dxsala_espera->data(w.dxsala_espera->index(row, WaitingList::Consultado), Qt::CheckStateRole).toInt()
        == Qt::Checked;
}

// A user's double click: press, release, press that the system reports as a double click, release.
void doubleClick(QWidget* w, const QPoint& p)
{
    // The first press and release make the row current before the double click arrives, as a
    // user's first click would.
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
    QTest::mousePress(w, Qt::LeftButton, {}, p);
    QTest::mouseDClick(w, Qt::LeftButton, {}, p);
    QTest::mouseRelease(w, Qt::LeftButton, {}, p);
}

} // namespace

// Each test function sets up its own database and program through clinic.setUp; cleanup stops them
// after every function and every data row.
class TestSalaEspera : public QObject
{
    Q_OBJECT
    Clinic clinic;

private Q_SLOTS:
    // Closing the views and dialogs the tests open must not end the application before later tests
    // run.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }
    void cleanup() { clinic.tearDown(); }

    // ---- the statuses, waiting time and columns of one booking at 10:00, at fixed clocks

    void statuses_data()
    {
        // Each row fixes one 10:00 booking of joao, its kiosk movements and the view's clock, and
        // gives the expected status, arrival, wait, end and tick. Worked: "arrived early" checks
        // in at 09:40 with the clock at 09:50, so the wait is 00:10 and the status 1; with no
        // check-in the status is 2 up to 10:00:00 and 3 from 10:00:01.
        QTest::addColumn<QStringList>("movements"); // "E hh:mm:ss", "S hh:mm:ss"; "E-1 ..." the day before
        QTest::addColumn<int>("concluded");
        QTest::addColumn<QString>("fim"); // the booking's HORA_FIM_CONSULTA, "" when empty
        QTest::addColumn<QString>("now");
        QTest::addColumn<int>("cor");
        QTest::addColumn<QString>("chegada");
        QTest::addColumn<QString>("espera");
        QTest::addColumn<QString>("saida");
        QTest::addColumn<bool>("consultado");

        const QString none;
        const QString zero = QStringLiteral("00:00:00");
        QTest::newRow("arrived early") << QStringList { "E 09:40:00" } << 0 << none << "09:50:00" << 1 << "09:40:00"
                                       << "00:10" << zero << false;
        QTest::newRow("arrived at the booking time")
            << QStringList { "E 10:00:00" } << 0 << none << "10:05:00" << 1 << "10:00:00"
            << "00:05" << zero << false;
        // Arriving one second after the booking time already gives status 4; the wait still counts
        // from the arrival, 10:30:01 - 10:00:01 = 00:30.
        QTest::newRow("one second late") << QStringList { "E 10:00:01" } << 0 << none << "10:30:01" << 4 << "10:00:01"
                                         << "00:30" << zero << false;
        QTest::newRow("not come, before the time")
            << QStringList {} << 0 << none << "09:59:59" << 2 << none << none << zero << false;
        QTest::newRow("not come, at the time")
            << QStringList {} << 0 << none << "10:00:00" << 2 << none << none << zero << false;
        QTest::newRow("not come, a second after")
            << QStringList {} << 0 << none << "10:00:01" << 3 << none << none << zero << false;
        // After leaving, the wait keeps running from the arrival to the clock, 10:10 - 09:40 =
        // 00:30, with status 5.
        QTest::newRow("left the room") << QStringList { "E 09:40:00", "S 09:55:00" } << 0 << none << "10:10:00" << 5
                                       << "09:40:00"
                                       << "00:30" << zero << false;
        // With two arrivals and two departures the arrival shown is the latest, 09:20, and the
        // wait 09:45 - 09:20 = 00:25; the row still reads as left.
        QTest::newRow("left twice, evenly") << QStringList { "E 09:00:00", "S 09:10:00", "E 09:20:00", "S 09:30:00" }
                                            << 0 << none << "09:45:00" << 5 << "09:20:00"
                                            << "00:25" << zero << false;
        // Two arrivals against one departure count as back in the room; the latest arrival, 10:05,
        // is after the booking, hence status 4.
        QTest::newRow("came back late") << QStringList { "E 09:40:00", "S 09:50:00", "E 10:05:00" } << 0 << none
                                        << "10:15:00" << 4 << "10:05:00"
                                        << "00:10" << zero << false;
        // A concluded booking shows status 6, no wait, and its end time in the departure column; a
        // later departure does not change that.
        QTest::newRow("concluded") << QStringList { "E 09:40:00" } << 1 << "10:30:00"
                                   << "11:00:00" << 6 << "09:40:00" << none << "10:30:00" << true;
        QTest::newRow("concluded after leaving") << QStringList { "E 09:40:00", "S 10:40:00" } << 1 << "10:30:00"
                                                 << "11:00:00" << 6 << "09:40:00" << none << "10:30:00" << true;
        // Concluded without any check-in keeps status 3 and no tick, though the end time is still
        // shown.
        QTest::newRow("concluded without check-in") << QStringList {} << 1 << "10:30:00"
                                                    << "11:00:00" << 3 << none << none << "10:30:00" << false;
        // An end of 00:00:00 with the flag at 0 reads as open: status 1, and the end column shows
        // 00:00:00 as for any open row.
        QTest::newRow("reopened (end 00:00:00)")
            << QStringList { "E 09:40:00" } << 0 << zero << "10:00:00" << 1 << "09:40:00"
            << "00:20" << zero << false;
        // A check-in dated the day before is not counted, so at 09:50 the booking reads as not
        // come yet, status 2.
        QTest::newRow("check-in of the day before")
            << QStringList { "E-1 09:40:00" } << 0 << none << "09:50:00" << 2 << none << none << zero << false;
        // A departure with no arrival is not an arrival either: past 10:00 the row is status 3.
        QTest::newRow("check-out only") << QStringList { "S 09:40:00" } << 0 << none << "10:20:00" << 3 << none << none
                                        << zero << false;
    }

    void statuses()
    {
        QFETCH(QStringList, movements);
        QFETCH(int, concluded);
        QFETCH(QString, fim);
        QFETCH(QString, now);
        QFETCH(int, cor);
        QFETCH(QString, chegada);
        QFETCH(QString, espera);
        QFETCH(QString, saida);
        QFETCH(bool, consultado);

        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        clinic.booking(joao, QStringLiteral("Ana Sá"), at("10:00"), joelho, concluded,
            fim.isEmpty() ? QVariant() : QVariant(QTime::fromString(fim, QStringLiteral("HH:mm:ss"))));
        for (const QString& m : movements) {
            // Each movement is "E" or "S", with "-1" added for the day before, then a space and
            // the time; only the first letter is passed as the kind.
            const QStringList parts = m.split(QLatin1Char(' '));
            const bool before = parts[0].endsWith(QLatin1String("-1"));
            clinic.movement(joao, parts[0].left(1), before ? day.addDays(-1) : day,
                QTime::fromString(parts[1], QStringLiteral("HH:mm:ss")));
        }

        // The view opens on a single booking, so row 0 is the one under test.
        auto w = openView(at(now));
        QVERIFY(w);
        QCOMPARE(w->dxsala_espera->count(), 1);
        const clinic::WaitingRow& r = w->dxsala_espera->at(0);
        QCOMPARE(r.cor, cor);
        QCOMPARE(cell(*w, 0, WaitingList::Hora_Consulta), QStringLiteral("10:00:00"));
        QCOMPARE(cell(*w, 0, WaitingList::Hora_Chegada), chegada);
        QCOMPARE(cell(*w, 0, WaitingList::Hora_saida), saida);
        QCOMPARE(cell(*w, 0, WaitingList::Tempo_espera), espera);
        QCOMPARE(cell(*w, 0, WaitingList::Num_Paciente), QStringLiteral("1"));
        QCOMPARE(cell(*w, 0, WaitingList::Nome_Paciente), QStringLiteral("João Gonçalves"));
        QCOMPARE(ticked(*w, 0), consultado);
        // The key joins the booking time and the patient number: "10:00:00" and "1" give
        // "10:00:001".
        QCOMPARE(r.chave, QStringLiteral("10:00:001"));
        QCOMPARE(r.grupo, QStringLiteral("Seguro Saúde"));
        QCOMPARE(r.grupo_lesao.toInt(), int(joelho));
        // Only arrived patients carry the booking's start (the consultation mark needs it).
        QCOMPARE(r.data_hora_inicio.isValid(), !chegada.isEmpty());
        // The picture: a square of the status colour, none for a concluded booking.
        const QVariant picture
            = w->dxsala_espera->data(w->dxsala_espera->index(0, WaitingList::Cor), Qt::DecorationRole);
        // A concluded row, status 6, has no picture; any other shows a square whose pixel at (5,
        // 5) must be the colour WaitingList::statusColour gives for its status.
        QCOMPARE(picture.isValid(), cor != 6);
        if (cor != 6)
            QCOMPARE(picture.value<QPixmap>().toImage().pixelColor(5, 5), WaitingList::statusColour(cor));
        // None of these rows may bring up a box.
        QVERIFY(boxes.shown().isEmpty());
    }

    // A view opened again paints the very pictures the one before it painted, the list's status
    // squares included (asked for at every paint of a row): none is drawn anew.
    void picturesDrawnOnce()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        clinic.booking(joao, QStringLiteral("Ana Sá"), at("10:00"));
        clinic.movement(joao, QStringLiteral("E"), day, QTime(9, 40));
        // Two views are opened one after the other; each unique_ptr is destroyed at the end of its
        // iteration, so the second view never overlaps the first.
        QList<qint64> pictures[2];
        for (QList<qint64>& p : pictures) {
            auto w = openView(at("09:50:00"));
            QVERIFY(w);
            QCOMPARE(w->dxsala_espera->count(), 1);
            // pictureKeys gathers the cache keys of the view's pictures, and the status square's
            // key is added; equal lists mean the second view paints the same pixmaps rather than
            // fresh ones.
            p = testing::pictureKeys(*w);
            const QModelIndex status = w->dxsala_espera->index(0, WaitingList::Cor);
            p << w->dxsala_espera->data(status, Qt::DecorationRole).value<QPixmap>().cacheKey();
        }
        // More than one key keeps a view with no pictures from passing by matching another empty
        // list.
        QVERIFY(pictures[0].size() > 1);
        QCOMPARE(pictures[1], pictures[0]);
        QVERIFY(boxes.shown().isEmpty());
    }

    // Statuses and columns of the other windows' concern: two bookings of one patient, the
    // professional filter, the administrator's date and "Todos".
    void twoBookingsOneArrival()
    {
        // Three bookings: joao with the signed-in user at 09:00 and with the second user at 15:00,
        // maria with the second user at 11:00; check-ins at 08:50 and 14:30, a check-out at 09:50,
        // the clock at 14:40.
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        clinic.booking(joao, QStringLiteral("Ana Sá"), at("09:00"));
        clinic.booking(joao, QStringLiteral("Rui D'Almeida"), at("15:00"));
        clinic.booking(maria, QStringLiteral("Rui D'Almeida"), at("11:00"));
        clinic.movement(joao, "E", day, QTime(8, 50));
        clinic.movement(joao, "S", day, QTime(9, 50));
        clinic.movement(joao, "E", day, QTime(14, 30), QStringLiteral("Rui D'Almeida"));

        auto w = openView(at("14:40"));
        QVERIFY(w);
        // The administrator sees the date and "Todos"; without "Todos", only her own bookings.
        QVERIFY(w->cxDateEdit1->isVisible());
        QVERIFY(w->cxtodos->isVisible());
        QVERIFY(w->Label2->isVisible());
        QCOMPARE(w->chosenDate(), day);
        QCOMPARE(w->dxsala_espera->count(), 1);
        QVERIFY(w->cxGrid1->isColumnHidden(WaitingList::Medico));
        // The 09:00 booking: latest check-in 14:30 is after 09:00.
        QCOMPARE(w->dxsala_espera->at(0).cor, 4);
        QCOMPARE(cell(*w, 0, WaitingList::Hora_Chegada), QStringLiteral("14:30:00"));

        w->cxtodos->setChecked(true); // rebuilds
        QCOMPARE(w->dxsala_espera->count(), 3);
        QVERIFY(!w->cxGrid1->isColumnHidden(WaitingList::Medico));
        const int morning = rowOf(*w, joao, "09:00:00"), afternoon = rowOf(*w, joao, "15:00:00");
        QVERIFY(morning >= 0 && afternoon >= 0);
        QCOMPARE(cell(*w, afternoon, WaitingList::Hora_Chegada), QStringLiteral("14:30:00"));
        // The 15:00 booking has the 14:30 check-in before it, so it is status 1; maria's 11:00
        // booking with no check-in is past due, status 3.
        QCOMPARE(w->dxsala_espera->at(afternoon).cor, 1);
        QCOMPARE(cell(*w, afternoon, WaitingList::Medico), QStringLiteral("Rui D'Almeida"));
        QCOMPARE(w->dxsala_espera->at(rowOf(*w, maria, "11:00:00")).cor, 3);
        QCOMPARE(w->dxgrafico.size(), 2);
        QCOMPARE(w->dxgrafico[0].valor, 3);

        // One more departure: both rows test the same sums of the day.
        clinic.movement(joao, "S", day, QTime(14, 35));
        // The refresh button reads the new departure: two arrivals and two departures leave both
        // of joao's rows as left, status 5.
        w->cxButton7->click();
        QCOMPARE(w->dxsala_espera->at(rowOf(*w, joao, "09:00:00")).cor, 5);
        QCOMPARE(w->dxsala_espera->at(rowOf(*w, joao, "15:00:00")).cor, 5);

        // Another day chosen by the administrator: statuses 2 and 3 still use the time of day.
        const QDate before = day.addDays(-7);
        // Two bookings of pedro a week back: against the clock's time of day, 14:40, the 14:00
        // booking is past, status 3, and the 15:00 one still ahead, status 2.
        clinic.booking(pedro, QStringLiteral("Ana Sá"), at("14:00", before));
        clinic.booking(pedro, QStringLiteral("Ana Sá"), at("15:00", before));
        w->cxDateEdit1->setDate(before); // rebuilds
        QCOMPARE(w->dxsala_espera->count(), 2);
        QCOMPARE(w->dxsala_espera->at(rowOf(*w, pedro, "14:00:00")).cor, 3);
        QCOMPARE(w->dxsala_espera->at(rowOf(*w, pedro, "15:00:00")).cor, 2);
        QVERIFY(boxes.shown().isEmpty());
    }

    void nonAdministrator()
    {
        clinic.setUp(QStringLiteral("Rui D'Almeida"), QStringLiteral("rui123"));
        DialogScript boxes;
        clinic.booking(joao, QStringLiteral("Ana Sá"), at("09:00"));
        clinic.booking(maria, QStringLiteral("Rui D'Almeida"), at("11:00"));
        clinic.booking(ana, QStringLiteral("Rui D'Almeida"), at("12:00"), {}, 1, QTime(12, 40));
        clinic.booking(ana, QStringLiteral("Rui D'Almeida"), at("12:00", day.addDays(1)));
        auto w = openView(at("10:00"));
        QVERIFY(w);
        QVERIFY(!w->cxDateEdit1->isVisible());
        QVERIFY(!w->cxtodos->isVisible());
        QVERIFY(!w->Label2->isVisible());
        QCOMPARE(w->dxsala_espera->count(), 2);
        QVERIFY(rowOf(*w, joao, "09:00:00") < 0);
        QCOMPARE(w->dxgrafico[0].Texto, QStringLiteral("Agendados"));
        // Two booked, one of them concluded, give counters 2 and 1.
        QCOMPARE(w->dxgrafico[0].valor, 2);
        QCOMPARE(w->dxgrafico[1].Texto, QStringLiteral("Consultados"));
        QCOMPARE(w->dxgrafico[1].valor, 1);

        // Left open past midnight: the refresh keeps the day on which the view was opened.
        w->now = [] { return at("00:30", day.addDays(1)); };
        w->Timer1Timer();
        QCOMPARE(w->chosenDate(), day);
        QCOMPARE(w->dxsala_espera->count(), 2);
        QVERIFY(boxes.shown().isEmpty());
    }

    void noProfessional()
    {
        // The third user has no agenda flag and sees no bookings, so both counters are 0.
        clinic.setUp(QStringLiteral("Marta"), QStringLiteral("marta123"));
        DialogScript boxes;
        clinic.booking(joao, QStringLiteral("Ana Sá"), at("09:00"));
        auto w = openView(at("10:00"));
        QVERIFY(w);
        QCOMPARE(w->dxsala_espera->count(), 0);
        QCOMPARE(w->dxgrafico[0].valor, 0);
        QCOMPARE(w->dxgrafico[1].valor, 0);
        // The navigation pictures and the consultation mark have nothing to act on.
        w->Image6->click();
        w->Image3->click();
        QCOMPARE(w->currentRow(), -1);
        QVERIFY(boxes.shown().isEmpty());
    }

    // ---- "Consultado": the booking and the session packs

    void consultado_data()
    {
        // Each pack string is "validado|alta|sessoes|usadas" for group 1, "-" meaning null; after
        // holds each pack's used count afterwards, in insert order. Worked: in "first open pack
        // with room" the first pack is full, 10 of 10, so the tick adds one to the second, 2
        // becoming 3, and the third stays at 0.
        QTest::addColumn<QVariant>("group"); // the booking's treatment group
        QTest::addColumn<bool>("untick"); // the booking starts concluded and is unticked
        QTest::addColumn<QStringList>("packs"); // "validado|alta|sessoes|usadas" of group 1 ("-" = empty)
        QTest::addColumn<QStringList>("after"); // used sessions of each pack afterwards

        const QVariant joelhoGroup = int(joelho);
        QTest::newRow("first open pack with room")
            << joelhoGroup << false << QStringList { "1|-|10|10", "1|0|5|2", "1|-|5|0" }
            << QStringList { "10", "3", "0" };
        QTest::newRow("every open pack full")
            << joelhoGroup << false << QStringList { "1|-|10|10", "1|0|5|5" } << QStringList { "10", "5" };
        // Packs with validado 0 or null, or with alta 1, are passed over; the fourth pack,
        // validated and not discharged, goes from 1 to 2.
        QTest::newRow("not validated and discharged packs skipped")
            << joelhoGroup << false << QStringList { "0|-|10|1", "-|-|10|1", "1|1|10|1", "1|-|10|1" }
            << QStringList { "1", "1", "1", "2" };
        // A null used count is taken as 0, so the tick stores 1.
        QTest::newRow("empty used count counts from 0")
            << joelhoGroup << false << QStringList { "1|-|3|-" } << QStringList { "1" };
        QTest::newRow("no treatment group") << QVariant() << false << QStringList { "1|-|10|1" } << QStringList { "1" };
        // Unticking takes one session back from the last validated pack with used sessions,
        // discharged or not: the second pack goes from 2 to 1, while the third, not validated,
        // keeps 4.
        QTest::newRow("untick: last pack with used sessions, discharged too")
            << joelhoGroup << true << QStringList { "1|-|10|3", "1|1|10|2", "0|-|10|4" }
            << QStringList { "3", "1", "4" };
        QTest::newRow("untick: no pack with used sessions")
            << joelhoGroup << true << QStringList { "1|-|10|0", "0|-|5|2" } << QStringList { "0", "2" };
        QTest::newRow("untick: no treatment group")
            << QVariant() << true << QStringList { "1|-|10|3" } << QStringList { "3" };
    }

    void consultado()
    {
        QFETCH(QVariant, group);
        QFETCH(bool, untick);
        QFETCH(QStringList, packs);
        QFETCH(QStringList, after);

        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        // Unticking starts from a concluded booking ended at 10:40; ticking starts from an open
        // one.
        const int id = clinic.booking(joao, QStringLiteral("Ana Sá"), at("10:00"), group, untick ? 1 : 0,
            untick ? QVariant(QTime(10, 40)) : QVariant());
        // Another professional's booking of the patient at the same start is concluded with it.
        const int twin = clinic.booking(joao, QStringLiteral("Rui D'Almeida"), at("10:00"), {}, untick ? 1 : 0);
        // A later booking of the same patient and group must keep its flag: only the ticked
        // booking and its same-start twin change.
        const int other = clinic.booking(joao, QStringLiteral("Ana Sá"), at("16:00"), group);
        clinic.movement(joao, "E", day, QTime(9, 45));
        auto value = [](const QString& s) { return s == QLatin1String("-") ? QVariant() : QVariant(s.toInt()); };
        QList<int> ids;
        for (const QString& p : packs) {
            const QStringList f = p.split(QLatin1Char('|'));
            ids << clinic.pack(joao, joelho, value(f[0]), value(f[1]), value(f[2]), value(f[3]));
        }
        // Packs of another group and of another patient, each at 1 used, must not move.
        const int otherGroup = clinic.pack(joao, ombro, 1, QVariant(), 10, 1);
        const int otherPatient = clinic.pack(maria, joelho, 1, QVariant(), 10, 1);

        auto w = openView(at("10:05"));
        QVERIFY(w);
        const int row = rowOf(*w, joao, "10:00:00");
        QVERIFY(row >= 0);
        QCOMPARE(ticked(*w, row), untick);
        // The click goes through the grid as a user's would; QTRY waits because the list is
        // rebuilt after the handler returns.
        clickCheck(w->cxGrid1, row, WaitingList::Consultado);
        QTRY_COMPARE(ticked(*w, rowOf(*w, joao, "10:00:00")), !untick);

        const QVariant concluded
            = clinic.scalar(QStringLiteral("select consulta_concluida from agenda where id = ?"), { id });
        const QVariant fim = clinic.scalar(QStringLiteral("select hora_fim_consulta from agenda where id = ?"), { id });
        QCOMPARE(concluded.toInt(), untick ? 0 : 1);
        // Unticking sets the end to 00:00:00, the value the statuses test reads as reopened;
        // ticking stores a time above 00:00:00.
        if (untick)
            QCOMPARE(fim.toTime(), QTime(0, 0));
        else
            QVERIFY(fim.toTime().isValid() && fim.toTime() > QTime(0, 0));
        QCOMPARE(clinic.scalar(QStringLiteral("select consulta_concluida from agenda where id = ?"), { twin }).toInt(),
            untick ? 0 : 1);
        QCOMPARE(
            clinic.scalar(QStringLiteral("select coalesce(consulta_concluida, 0) from agenda where id = ?"), { other })
                .toInt(),
            0);
        QStringList usedAfter;
        for (int p : ids)
            usedAfter << clinic.used(p).toString();
        QCOMPARE(usedAfter, after);
        QCOMPARE(clinic.used(otherGroup).toInt(), 1);
        QCOMPARE(clinic.used(otherPatient).toInt(), 1);

        // The rebuilt list shows the new state; a concluded booking shows its end time.
        QTRY_COMPARE(w->dxsala_espera->at(rowOf(*w, joao, "10:00:00")).cor, untick ? 1 : 6);
        const int now = rowOf(*w, joao, "10:00:00");
        QCOMPARE(cell(*w, now, WaitingList::Hora_saida),
            untick ? QStringLiteral("00:00:00") : fim.toTime().toString(QStringLiteral("HH:mm:ss")));
        // The second counter follows the tick: 1 after ticking, 0 after unticking.
        QCOMPARE(w->dxgrafico[1].valor, untick ? 0 : 1);
        QVERIFY(boxes.shown().isEmpty());
    }

    // The list is rebuilt only after a check box's handler has returned: a refresh that falls
    // due while the handler waits on its box waits too, and the tick's own rebuild is queued.
    void rebuildWaitsForTheHandler()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        clinic.booking(joao, QStringLiteral("Ana Sá"), at("10:00"), joelho);
        clinic.booking(maria, QStringLiteral("Ana Sá"), at("11:00"));
        clinic.movement(joao, "E", day, QTime(9, 45));
        const int packId = clinic.pack(joao, joelho, 1, 0, 10, 0);
        std::unique_ptr<TFsala_espera> w;
        int resets = 0, resetsInBox = -1;
        QStringList shown;
        // Every box goes through this handler, which records its text and fires the refresh while
        // the box is up, as the 60-second timer would inside the box's event loop; resetsInBox
        // records how many rebuilds had run by then.
        ui::Dialogs::setHandler([&](BoxKind, const QString& text) {
            shown << text;
            w->Timer1Timer(); // the 60-second refresh fires in the box's own event loop
            resetsInBox = resets;
            return ui::Answer {};
        });
        // The default box handler is restored on any way out of the test, failed checks included.
        const auto restore = qScopeGuard([] { ui::Dialogs::setHandler({}); });
        w = openView(at("11:05"));
        QVERIFY(w);
        // Model resets count the rebuilds from here on, after the view's first build.
        connect(w->dxsala_espera, &QAbstractItemModel::modelReset, this, [&] { ++resets; });

        // Maria has not come: the warning's handler holds the row while the box is up.
        const int row = rowOf(*w, maria, "11:00:00");
        const int recId = w->dxsala_espera->at(row).RecId;
        // setData on the model takes the same path as a click on the check box.
        QVERIFY(w->dxsala_espera->setData(
            w->dxsala_espera->index(row, WaitingList::Consultado), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(shown, QStringList { notArrived });
        // No rebuild ran while the box was up, neither from the refresh fired inside it nor from
        // the tick, and the row still holds the same record.
        QCOMPARE(resetsInBox, 0);
        QCOMPARE(resets, 0);
        QCOMPARE(w->dxsala_espera->at(row).RecId, recId);
        QVERIFY(!ticked(*w, row));
        // The refresh that fell due during the box runs once the box has closed.
        QTRY_COMPARE(resets, 1); // the refresh that waited

        // João's tick is written at once; the rebuild comes after the handler.
        const int joaoRow = rowOf(*w, joao, "10:00:00");
        QVERIFY(w->dxsala_espera->setData(
            w->dxsala_espera->index(joaoRow, WaitingList::Consultado), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(resets, 1);
        // The session is written at once; the row keeps its old status 1 until the queued rebuild
        // turns it to 6.
        QCOMPARE(clinic.used(packId).toInt(), 1);
        QCOMPARE(w->dxsala_espera->at(joaoRow).cor, 1);
        QTRY_COMPARE(resets, 2);
        QCOMPARE(w->dxsala_espera->at(rowOf(*w, joao, "10:00:00")).cor, 6);
        // The tick of joao brings up no box: the only text shown is the earlier warning.
        QCOMPARE(shown.size(), 1);
    }

    void tickWithoutArrival()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        const int id = clinic.booking(joao, QStringLiteral("Ana Sá"), at("10:00"), joelho);
        const int packId = clinic.pack(joao, joelho, 1, 0, 10, 0);
        // At 10:30 with no check-in the row is status 3; ticking it shows the warning and writes
        // nothing: the flag stays 0, the end stays null and the pack keeps 0 used.
        auto w = openView(at("10:30"));
        QVERIFY(w);
        QCOMPARE(w->dxsala_espera->at(0).cor, 3);
        boxes.expect(BoxKind::Warning, notArrived);
        clickCheck(w->cxGrid1, 0, WaitingList::Consultado);
        QVERIFY(boxes.allAnswered());
        QVERIFY(!ticked(*w, 0));
        QCOMPARE(
            clinic.scalar(QStringLiteral("select coalesce(consulta_concluida, 0) from agenda where id = ?"), { id })
                .toInt(),
            0);
        QVERIFY(clinic.scalar(QStringLiteral("select hora_fim_consulta from agenda where id = ?"), { id }).isNull());
        QCOMPARE(clinic.used(packId).toInt(), 0);
    }

    // A booking removed on another workstation after the list was read: ticking it uses no session.
    void tickOnDeletedBooking()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        const int id = clinic.booking(joao, QStringLiteral("Ana Sá"), at("10:00"), joelho);
        clinic.movement(joao, "E", day, QTime(9, 45));
        const int packId = clinic.pack(joao, joelho, 1, 0, 10, 4);
        auto w = openView(at("10:05"));
        QVERIFY(w);
        // The booking is deleted after the list was read; the tick finds no booking, so the pack
        // keeps its 4 used sessions and the rebuild drops the row without a box.
        clinic.db().execute(QStringLiteral("delete from agenda where id = ?"), { id });
        clickCheck(w->cxGrid1, 0, WaitingList::Consultado);
        QTRY_COMPARE(w->dxsala_espera->count(), 0);
        QCOMPARE(clinic.used(packId).toInt(), 4);
        QVERIFY(boxes.shown().isEmpty());
    }

    // ---- the hidden "Alta" column: the discharge request

    void dischargeRequest()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        clinic.booking(joao, QStringLiteral("Ana Sá"), at("10:00"), joelho);
        clinic.movement(joao, "E", day, QTime(9, 45));
        // Only this pack is validated, not discharged, not full and in group joelho; the others
        // are full, discharged, not validated or in another group.
        const int open = clinic.pack(joao, joelho, 1, QVariant(), 10, 4);
        const int full = clinic.pack(joao, joelho, 1, 0, 10, 10);
        const int discharged = clinic.pack(joao, joelho, 1, 1, 10, 2);
        const int notValidated = clinic.pack(joao, joelho, 0, 0, 10, 2);
        const int otherGroup = clinic.pack(joao, ombro, 1, 0, 10, 2);
        auto w = openView(at("10:05"));
        QVERIFY(w);
        QVERIFY(w->cxGrid1->isColumnHidden(WaitingList::Alta));
        QVERIFY(w->cxGrid1->isColumnHidden(WaitingList::Grupo));
        const QModelIndex alta = w->dxsala_espera->index(0, WaitingList::Alta);
        auto requested = [&](int id) {
            return clinic
                .scalar(QStringLiteral("select coalesce(pedido_alta, 0) from lancamento_sessoes where id = ?"), { id })
                .toInt();
        };

        // Checking the hidden Alta cell asks the question; answered false, nothing is recorded.
        boxes.expect(BoxKind::Information, altaQuestion, false);
        QVERIFY(w->dxsala_espera->setData(alta, Qt::Checked, Qt::CheckStateRole));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(requested(open), 0);

        const int recId = w->dxsala_espera->at(0).RecId;
        // The question comes for an uncheck too; answered true, the request is set on the open
        // pack only.
        boxes.expect(BoxKind::Information, altaQuestion, true);
        QVERIFY(w->dxsala_espera->setData(alta, Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(requested(open), 1);
        for (int id : { full, discharged, notValidated, otherGroup })
            QCOMPARE(requested(id), 0);
        // The list is not rebuilt.
        QTest::qWait(20);
        QCOMPARE(w->dxsala_espera->at(0).RecId, recId);
    }

    // ---- the day counters and the refresh

    void countersAndRefresh()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        clinic.booking(joao, QStringLiteral("Ana Sá"), at("09:00"), {}, 1, QTime(9, 40));
        clinic.booking(maria, QStringLiteral("Ana Sá"), at("10:00"));
        clinic.booking(ana, QStringLiteral("Rui D'Almeida"), at("10:00"), {}, 1, QTime(10, 30));
        clinic.booking(pedro, QStringLiteral("Ana Sá"), at("10:00", day.addDays(1)));
        auto w = openView(at("09:30"));
        QVERIFY(w);
        QVERIFY(w->Timer1->isActive());
        // The refresh timer fires every 60000 ms, one minute.
        QCOMPARE(w->Timer1->interval(), 60000);
        QCOMPARE(w->cxGrid2->categories(), (QStringList { "Agendados", "Consultados" }));
        // The axis lists the categories in reverse, so the first category is drawn on top.
        QCOMPARE(w->cxGrid2->axisCategories(), (QStringList { "Consultados", "Agendados" }));
        QVERIFY(!w->cxGrid2->legendVisible());
        QCOMPARE(w->cxGrid2->value(0, 0), 2.0);
        QCOMPARE(w->cxGrid2->value(0, 1), 1.0);
        w->cxtodos->setChecked(true);
        QCOMPARE(w->cxGrid2->value(0, 0), 3.0);
        QCOMPARE(w->cxGrid2->value(0, 1), 2.0);

        // A check-in written by the kiosk appears at the next refresh.
        const int row = rowOf(*w, maria, "10:00:00");
        QCOMPARE(w->dxsala_espera->at(row).cor, 2);
        // A check-in written straight to the table is not seen until the refresh; then the row
        // turns to status 1 with a wait of 09:30 - 09:20 = 00:10, found again by rowOf since the
        // list was rebuilt.
        clinic.movement(maria, "E", day, QTime(9, 20));
        QCOMPARE(w->dxsala_espera->at(row).cor, 2);
        w->Timer1Timer();
        const int again = rowOf(*w, maria, "10:00:00");
        QCOMPARE(w->dxsala_espera->at(again).cor, 1);
        QCOMPARE(cell(*w, again, WaitingList::Tempo_espera), QStringLiteral("00:10"));

        // The navigation pictures.
        w->Image6->click();
        QCOMPARE(w->currentRow(), w->dxsala_espera->count() - 1);
        w->Image4->click();
        QCOMPARE(w->currentRow(), w->dxsala_espera->count() - 2);
        w->Image3->click();
        QCOMPARE(w->currentRow(), 0);
        w->Image4->click();
        QCOMPARE(w->currentRow(), 0);
        w->Image5->click();
        QCOMPARE(w->currentRow(), 1);
        QVERIFY(boxes.shown().isEmpty());
    }

    // ---- the print-out, read back from a PDF

    void print_data()
    {
        // Two rows of the day plus the extra bookings; 70 more give 72 rows, which the test
        // expects on three pages.
        QTest::addColumn<int>("extra"); // further bookings of the day
        QTest::addColumn<int>("pages");
        QTest::newRow("one page") << 0 << 1;
        QTest::newRow("three pages") << 70 << 3;
    }

    void print()
    {
        QFETCH(int, extra);
        QFETCH(int, pages);
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        clinic.booking(joao, QStringLiteral("Ana Sá"), at("10:00"), {}, 1, QTime(10, 35));
        clinic.booking(maria, QStringLiteral("Ana Sá"), at("10:30"));
        clinic.movement(joao, "E", day, QTime(9, 41, 5));
        // The extra bookings start at 12:00, one minute apart.
        for (int i = 0; i < extra; ++i)
            clinic.booking(pedro, QStringLiteral("Ana Sá"), at("12:00").addSecs(i * 60));
        auto w = openView(at("11:00"));
        QVERIFY(w);

        const QString pdf = TestDb::tempDir() + QStringLiteral("/sala-%1.pdf").arg(extra);
        QFile::remove(pdf);
        ModalQueue modal;
        QString title;
        // The handler ignores any dialog other than the print preview; on the preview it sends the
        // printer's output to the PDF file and prints, as the preview's print button would.
        modal.push([&](QDialog& d) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(&d);
            if (!preview)
                return int(QDialog::Rejected);
            title = preview->windowTitle();
            QPrinter* printer = preview->printer();
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(pdf);
            // The user prints from the preview.
            preview->findChild<QPrintPreviewWidget*>()->print();
            return int(QDialog::Accepted);
        });
        // The button opens the preview; an empty queue afterwards shows the handler ran.
        w->cxButton2->click();
        QVERIFY(modal.empty());
        // The title carries the signed-in user's name in brackets and is also the preview window's
        // title.
        QCOMPARE(w->reportTitle, QStringLiteral("Listagem de Sala Espera [Ana Sá]"));
        QCOMPARE(title, w->reportTitle);

        const QString text = pdfText(pdf);
        QVERIFY2(!text.trimmed().isEmpty(), "the PDF has no text");
        QVERIFY(text.contains(QStringLiteral("Listagem de Sala Espera [Ana Sá]")));
        QVERIFY(text.contains(QStringLiteral("Data: 05/03/2031")));
        // Every page carries "Página p de n", the date and the column captions; the title appears
        // only once, and no page number past the last.
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(text.contains(QStringLiteral("Página %1 de %2").arg(p).arg(pages)), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Página %1 de").arg(pages + 1)));
        QCOMPARE(text.count(QStringLiteral("Data: 05/03/2031")), pages);
        QCOMPARE(text.count(QStringLiteral("Listagem de Sala Espera")), 1);
        for (const QString& caption :
            { "Hora Consulta", "Hora Chegada", "Hora Saída", "Nº Pac.", "Nome Paciente", "Tempo Espera", "Consultado" })
            QCOMPARE(text.count(caption), pages);
        // Hidden columns stay out of the print-out ("Médico" is shown only with "Todos").
        QVERIFY(!text.contains(QStringLiteral("Médico")));
        QVERIFY(!text.contains(QStringLiteral("Grupo")));
        QVERIFY(text.contains(QStringLiteral("João Gonçalves")));
        // The arrival keeps its seconds, 09:41:05, and the concluded booking shows its end,
        // 10:35:00.
        QVERIFY(text.contains(QStringLiteral("09:41:05")));
        QVERIFY(text.contains(QStringLiteral("10:35:00")));
        QVERIFY(text.contains(QStringLiteral("Maria da Conceição")));
        QCOMPARE(text.count(QStringLiteral("Pedro Reis")), extra);
        // A4 landscape.
        const QString info = pdfInfo(pdf);
        // A4 landscape is 842 by 595 points; the two spellings cover rounded and unrounded sizes
        // in the info text.
        QVERIFY2(info.contains(QStringLiteral("842 x 595")) || info.contains(QStringLiteral("841.89 x 595.276")),
            qPrintable(info));
        // The page count must be followed by a line end, so 3 pages cannot match a count such as
        // 30.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages: +%1\\n").arg(pages))), qPrintable(info));
        QVERIFY(boxes.shown().isEmpty());
    }

    // ---- the patient card and the chart window from the view

    void patientCard()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        clinic.booking(maria, QStringLiteral("Ana Sá"), at("10:00"));
        // A patient created after the patient list was read is not in its cursor.
        clinic.db().execute(
            QStringLiteral("insert into paciente (num_paciente, nome, responsavel) values (50, 'Novo', 1)"));
        clinic.booking(50, QStringLiteral("Ana Sá"), at("11:00"));
        auto w = openView(at("09:00"));
        QVERIFY(w);
        ModalQueue modal;
        int shownOn = 0;
        // The handler records which patient Fcrm's cursor is on while the card is shown, then
        // rejects it.
        modal.push([&](QDialog& d) {
            shownOn = Fcrm->Qcrm->field(QStringLiteral("NUM_PACIENTE")).asInteger();
            return int(QDialog::Rejected);
        });
        const int row = rowOf(*w, maria, "10:00:00");
        const QRect r = w->cxGrid1->visualRect(w->dxsala_espera->index(row, WaitingList::Nome_Paciente));
        doubleClick(w->cxGrid1->viewport(), r.center());
        QVERIFY(modal.empty());
        QCOMPARE(modal.shownNames(), QStringList { QStringLiteral("Fpaciente") });
        QCOMPARE(shownOn, int(maria));
        // After the rejection no card window is left open.
        QVERIFY(!ui::windowExists(QStringLiteral("Fpaciente")));

        // Double-clicking the patient missing from the cursor shows the warning, and no second
        // card is shown.
        boxes.expect(BoxKind::Warning, notVisible);
        const QRect r2
            = w->cxGrid1->visualRect(w->dxsala_espera->index(rowOf(*w, 50, "11:00:00"), WaitingList::Nome_Paciente));
        doubleClick(w->cxGrid1->viewport(), r2.center());
        QVERIFY(boxes.allAnswered());
        QCOMPARE(modal.shownNames().size(), 1);
    }

    void chartButton()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        auto w = openView(at("09:00"));
        QVERIFY(w);
        ModalQueue modal;
        modal.push([&](QDialog& d) {
            auto* g = qobject_cast<clinic::Tfgrafico*>(&d);
            if (!g)
                return int(QDialog::Rejected);
            // Starts on today, every professional.
            if (g->cxDateEdit1->date() != QDate::currentDate() || g->cxDateEdit2->date() != QDate::currentDate()
                || !g->cxtodos->isChecked() || g->windowTitle() != QString())
                return int(QDialog::Rejected);
            return int(QDialog::Accepted);
        });
        w->cxButton1->click();
        QVERIFY(modal.empty());
        QCOMPARE(modal.shownNames(), QStringList { QStringLiteral("fgrafico") });
        // Once closed, clinic::fgrafico is null.
        QVERIFY(clinic::fgrafico == nullptr);
    }

    // ---- Tfgrafico: bookings per professional over a range of dates

    void grafico_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("todos");
        QTest::addColumn<QString>("terapeuta");
        QTest::addColumn<QStringList>("rows"); // "RESOURCE_ID|COUNT|count1" in the chart's order

        const QString d = day.toString(QStringLiteral("dd/MM/yyyy"));
        const QString next = day.addDays(1).toString(QStringLiteral("dd/MM/yyyy"));
        const QString week = day.addDays(7).toString(QStringLiteral("dd/MM/yyyy"));
        // Ana: two with an empty flag, one with 0, one concluded; Rui: only concluded; Álvaro: one.
        QTest::newRow("one day, everybody")
            << d << d << true << QString() << QStringList { "Álvaro Lima|1|0", "Ana Sá|3|1", "Rui D'Almeida|0|2" };
        QTest::newRow("unticked, nobody chosen: everybody")
            << d << d << false << QString() << QStringList { "Álvaro Lima|1|0", "Ana Sá|3|1", "Rui D'Almeida|0|2" };
        QTest::newRow("ticked: the choice is ignored")
            << d << d << true << "Rui D'Almeida"
            << QStringList { "Álvaro Lima|1|0", "Ana Sá|3|1", "Rui D'Almeida|0|2" };
        QTest::newRow("one professional") << d << d << false << "Rui D'Almeida" << QStringList { "Rui D'Almeida|0|2" };
        // The 23:30 booking lasts 60 minutes and ends on the next day, so it counts only when the
        // range reaches that day: 3 becomes 4.
        QTest::newRow("ends after the range: not counted")
            << d << next << true << QString() << QStringList { "Álvaro Lima|1|0", "Ana Sá|4|1", "Rui D'Almeida|0|2" };
        // A week also takes in the booking three days on: 5.
        QTest::newRow("a week") << d << week << true << QString()
                                << QStringList { "Álvaro Lima|1|0", "Ana Sá|5|1", "Rui D'Almeida|0|2" };
        // A range before every booking gives no rows at all.
        QTest::newRow("nothing in the range")
            << day.addDays(-3).toString(QStringLiteral("dd/MM/yyyy"))
            << day.addDays(-2).toString(QStringLiteral("dd/MM/yyyy")) << true << QString() << QStringList {};
    }

    void grafico()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, todos);
        QFETCH(QString, terapeuta);
        QFETCH(QStringList, rows);

        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        const QString ana = QStringLiteral("Ana Sá"), rui = QStringLiteral("Rui D'Almeida");
        auto add = [&](const QString& who, const QDateTime& start, const QVariant& flag, int minutes = 45) {
            clinic.db().execute(QStringLiteral("insert into agenda (id, datahora_inicio, datahora_fim, resource_id, "
                                               "consulta_concluida) values (0, ?, ?, ?, ?)"),
                { start, start.addSecs(minutes * 60), who, flag });
        };
        add(ana, at("09:00"), QVariant());
        add(ana, at("10:00"), QVariant());
        add(ana, at("11:00"), 0);
        add(ana, at("12:00"), 1);
        add(ana, at("23:30"), 0, 60); // ends the next day
        add(ana, at("10:00", day.addDays(3)), QVariant());
        add(rui, at("09:00"), 1);
        add(rui, at("10:00"), 1);
        add(QStringLiteral("Álvaro Lima"), at("15:00"), 0);
        add(ana, at("10:00", day.addDays(-1)), 0); // the day before

        clinic::Tfgrafico g(Fpai);
        QCOMPARE(g.cxDateEdit1->date(), QDate::currentDate());
        QVERIFY(g.cxtodos->isChecked());
        QCOMPARE(g.cxLookupComboBox1->currentIndex(), -1);
        QCOMPARE(g.cxLookupComboBox1->count(), 3); // every user
        // Dates are typed as dd/MM/yyyy text, the form the bad-date warning quotes back.
        g.cxDateEdit1->setText(from);
        g.cxDateEdit2->setText(to);
        g.cxtodos->setChecked(todos);
        if (!terapeuta.isEmpty())
            g.cxLookupComboBox1->setCurrentIndex(g.cxLookupComboBox1->findText(terapeuta));
        g.cxButton1->click();

        // One chart row per professional, whatever order the database gave them in.
        QStringList got;
        for (const auto& r : g.dxMemData1)
            got << QStringLiteral("%1|%2|%3").arg(r.RESOURCE_ID).arg(r.COUNT).arg(r.count1);
        QStringList expected = rows;
        // Both sides are sorted so this check ignores the database's order; the categories check
        // below then fixes the chart's own order.
        got.sort();
        expected.sort();
        QCOMPARE(got, expected);
        // The chart lists its categories in ascending order as people sort names ("Á" with "A").
        QStringList expectedCategories;
        for (const QString& r : rows)
            expectedCategories << r.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(g.cxGrid2->categories(), expectedCategories);
        // Series 0 holds COUNT and series 1 count1, per category in the rows' order.
        for (int k = 0; k < rows.size(); ++k) {
            QCOMPARE(g.cxGrid2->value(0, k), rows[k].section(QLatin1Char('|'), 1, 1).toDouble());
            QCOMPARE(g.cxGrid2->value(1, k), rows[k].section(QLatin1Char('|'), 2, 2).toDouble());
        }
        QCOMPARE(g.cxGrid2->seriesTitles(),
            (QStringList { QStringLiteral("Não Consultado"), QStringLiteral("Consultado") }));
        QVERIFY(g.cxGrid2->legendVisible());
        // Drawn from the axis origin at the bottom up: reversed, so the first name is on top.
        QStringList reversed = expectedCategories;
        std::reverse(reversed.begin(), reversed.end());
        QCOMPARE(g.cxGrid2->axisCategories(), reversed);
        QVERIFY(boxes.shown().isEmpty());
    }

    void graficoBadDate()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        clinic::Tfgrafico g(Fpai);
        // 31/02 is no date: the button shows the warning quoting the text and fills no rows.
        g.cxDateEdit2->setText(QStringLiteral("31/02/2031"));
        boxes.expect(BoxKind::Warning, QStringLiteral("O valor de «à data» ('31/02/2031') não é uma data válida."));
        g.cxButton1->click();
        QVERIFY(boxes.allAnswered());
        QVERIFY(g.dxMemData1.isEmpty());
    }

    // ---- the main window opens the view from its side bar and from the waiting-room notice

    void openedByMainWindow()
    {
        clinic.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"));
        DialogScript boxes;
        ModalQueue modal;
        bool noticeWhileOpen = true;
        // The handler shows the view, raises the alert of user 1 and runs the main window's poll;
        // Panel4 must stay hidden while the view is open. The alert is cleared again before the
        // view closes, and the view's result is returned.
        auto view = [&](QDialog& d) {
            auto* w = qobject_cast<TFsala_espera*>(&d);
            if (!w)
                return int(QDialog::Rejected);
            w->show();
            // While the view is open the poll shows no notice.
            clinic.db().execute(QStringLiteral("update utilizador set alerta = 1 where cod_utilizador = 1"));
            Fpai->Timer1Timer();
            noticeWhileOpen = Fpai->Panel4->isVisible();
            clinic.db().execute(QStringLiteral("update utilizador set alerta = 0 where cod_utilizador = 1"));
            w->close();
            return w->result();
        };
        modal.push(view);
        // Side bar item 8 opens the view.
        Fpai->Barra_menusItemClick(8);
        QVERIFY(modal.empty());
        QCOMPARE(modal.shownNames(), QStringList { QStringLiteral("Fsala_espera") });
        QVERIFY(!noticeWhileOpen);
        QVERIFY(clinic::Fsala_espera == nullptr); // destroyed when it closed

        // With the view closed, the raised alert shows Panel4 at the next poll, and its button
        // opens the view again.
        clinic.db().execute(QStringLiteral("update utilizador set alerta = 1 where cod_utilizador = 1"));
        Fpai->Timer1Timer();
        QVERIFY(Fpai->Panel4->isVisible());
        modal.push(view);
        Fpai->cxButton2->click(); // "Ver Sala Espera"
        QVERIFY(modal.empty());
        QCOMPARE(modal.shownNames().size(), 2);
        // Afterwards the alert of user 1 is back at 0.
        QCOMPARE(clinic.scalar(QStringLiteral("select alerta from utilizador where cod_utilizador = 1")).toInt(), 0);
        QVERIFY(clinic::Fsala_espera == nullptr);
        QVERIFY(boxes.shown().isEmpty());
    }
};

TAVOMERA_TEST_MAIN(TestSalaEspera)
#include "tst_sala_espera.moc"
