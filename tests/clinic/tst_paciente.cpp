// The patient card as a receptionist uses it, on a real database: a patient created, edited,
// navigated and deleted from the card with the access-log rows that follow; the photo; the
// attachments copied into the attachments folder, recorded and opened again; the rights that hide
// the consultations tab and refuse the card's options; the duplicate of a consultation.

#include "CardFixture.h"
#include "FocusMark.h"
#include "PictureKeys.h"
#include "ProgramMain.h"
#include "ui/CellDelegates.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <cmath>

using namespace cardtest;
using testing::DialogScript;
using testing::drawsItsFocus;
using testing::ModalQueue;
using ui::BoxKind;

namespace
{

// Description of the access-log row the card writes each time it shows a patient. Expected log
// rows are built from it.
const QString consulta = QStringLiteral("Consulta da Ficha de Paciente");
// Warning the card shows when the user lacks the right for an option.
const QString semPermissao = QStringLiteral("Não tem permissões para aceder a esta opção!!");

void click(QAbstractButton* b)
{
    // A user could not click a hidden button, so the test fails there and names the button instead
    // of clicking it anyway.
    QVERIFY2(b->isVisible(), qPrintable(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The grid's cell of a column and the current row.
QModelIndex cell(ui::DBGrid* grid, const QString& field)
{
    // The row is the dataset's current row and the column comes from the field name, so the index
    // follows the record the grid's data source is on.
    return grid->model()->index(grid->dataSource()->dataset()->currentRow(), grid->columnOf(field));
}

// The widget of the grid's window that takes the keys: a user's keys go there, not to a widget
// picked from the grid's children (a closed editor stays among them until it is deleted).
QWidget* keyTarget(QWidget* w)
{
    return w->window()->focusWidget();
}

// Cell editors the user sees in the grid (closed ones stay hidden among its children for a while).
int shownEditors(ui::DBGrid* grid)
{
    int n = 0;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>())
        n += e->isVisible() ? 1 : 0;
    return n;
}

// Types into a grid cell as a user does: the first key opens the cell's editor, the rest go to
// whatever then holds the keys; `leave` is the key that ends the typing (Enter writes the cell
// and opens the next cell's editor, Escape drops the text; 0 leaves the editor open).
void typeInCell(ui::DBGrid* grid, const QString& field, const QString& text, int leave = Qt::Key_Return)
{
    // Making the cell current and focusing the grid first sends the first key to the grid, which
    // opens that cell's editor with it.
    grid->setCurrentIndex(cell(grid, field));
    grid->setFocus();
    typeText(grid, text.left(1));
    QWidget* editor = keyTarget(grid);
    // The key target must be a line edit placed on the viewport; anything else means the first key
    // opened no cell editor.
    QVERIFY2(qobject_cast<QLineEdit*>(editor) && editor->parentWidget() == grid->viewport(), "no cell editor");
    typeText(editor, text.mid(1));
    if (leave)
        QTest::keyClick(editor, Qt::Key(leave));
}

// Clicks the ellipsis button drawn at the right of a cell.
void clickEllipsis(ui::DBGrid* grid, const QString& field)
{
    // The button rectangle is worked out from the cell's rectangle, as the delegate draws it. The
    // click goes to the viewport, where an item view receives its mouse events.
    const QRect r = ui::EllipsisDelegate::buttonRect(grid->visualRect(cell(grid, field)));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
}

QString writeFile(const QString& path, const QByteArray& bytes)
{
    // Truncates any earlier file. Failing to open ends the whole run with qFatal, since the test
    // depends on the file. The path is returned so a caller can build and write it in one
    // expression.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(path));
    f.write(bytes);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // An unreadable file gives an empty array, so a comparison fails instead of the test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestPaciente : public QObject
{
    Q_OBJECT
    Clinic k;
    // Addresses passed to the card's openUrl hook, in the order they were asked for.
    QList<QUrl> opened;

private Q_SLOTS:
    // The card is often the last window closed. Without this, closing it could end the application
    // between tests.
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void init()
    {
        // Each test starts from a fresh set-up, logged in as the fixture's default user.
        k.setUp();
        opened.clear();
        // Replaces file opening with a hook that records the address and reports success, so no
        // outside program starts. attachmentNotOpened and rightsOfTheCard replace it again.
        clinic::PatientCardLinks::openUrl = [this](const QUrl& u) {
            opened << u;
            return true;
        };
    }

    void cleanup()
    {
        // smsRecipient sets this hook with a lambda over its own locals. Clearing it leaves
        // nothing pointing at a finished test.
        clinic::PatientCardLinks::singleSms = nullptr;
        k.tearDown();
    }

    // New patient from the list's "new" button: typed into the card, saved with the card's Save.
    void createsPatient()
    {
        // Log id before the test, so only rows written afterwards are compared.
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        // The first Save, made with no name, must bring exactly this warning.
        boxes.expect(BoxKind::Warning, QStringLiteral("Nome é um campo obrigatório!!"));
        ModalQueue modals;
        // The script runs while the card is shown modally by the "new" button call below; all card
        // checks happen inside it.
        onCard(modals, [](TFpaciente& c) {
            // The list's query is in Insert from the moment the card opens, and the number and age
            // labels start empty.
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Insert);
            QCOMPARE(c.cxnum_paciente->text(), QString());
            QCOMPARE(c.Label16->text(), QString());
            click(c.cxButton5); // no name: refused, the card stays open
            QVERIFY(c.isVisible());
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Insert);
            retype(c.cxDBTextEdit1, QStringLiteral("Inês Marques"));
            retype(c.cxmorada, QStringLiteral("Rua d'Ouro 5"));
            retype(c.cxdata_nascimento, QStringLiteral("03/04/1990"));
            retype(c.cxcontacto1, QStringLiteral("934445555"));
            click(c.cxregra);
            // The second sex button; it is stored as 2.
            click(c.cxsexo->button(1));
            // The notes are typed with keys to check that leaving with Tab adds no tab character.
            c.cxDBMemo1->setFocus();
            typeText(c.cxDBMemo1, QStringLiteral("Alérgica"));
            QTest::keyClick(c.cxDBMemo1, Qt::Key_Tab); // leaves the notes, typing nothing there
            QCOMPARE(c.cxDBMemo1->toPlainText(), QStringLiteral("Alérgica"));
            click(c.cxButton5);
            QVERIFY(!c.isVisible());
        });
        // The card opens here and the queued script runs before this call returns. An empty queue
        // afterwards shows the card was really shown.
        QVERIFY(ui::guarded([] { Fcrm->cxButton2Click(); }));
        QVERIFY(modals.empty());
        QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);

        // The new patient is the highest number, which must lie above rita, the highest one
        // seeded.
        const int num = k.scalar(QStringLiteral("select max(num_paciente) from paciente")).toInt();
        QVERIFY(num > rita);
        db::Query q(&k.db());
        q.sql() << QStringLiteral("select * from paciente where num_paciente = :n");
        q.setParam(QStringLiteral("n"), num);
        q.open();
        QCOMPARE(q.field("NOME").asString(), QStringLiteral("Inês Marques"));
        QCOMPARE(q.field("MORADA").asString(), QStringLiteral("Rua d'Ouro 5"));
        QCOMPARE(q.field("DATA_NASCIMENTO").asDate(), QDate(1990, 4, 3));
        QCOMPARE(q.field("CONTACTO1").asString(), QStringLiteral("934445555"));
        // REGRA is 1 after a single click on its checkbox.
        QCOMPARE(q.field("REGRA").asInteger(), 1);
        QCOMPARE(q.field("SEXO").asInteger(), 2);
        QCOMPARE(q.field("NOTAS").asString(), QStringLiteral("Alérgica"));
        // UTILIZADOR_ORIGEM records the logged-in user.
        QCOMPARE(q.field("UTILIZADOR_ORIGEM").asString(), QStringLiteral("Ana Sá"));
        // RECEBER_NEWSLETTER is 1 although the card never touched it.
        QCOMPARE(q.field("RECEBER_NEWSLETTER").asInteger(), 1);
        // The list's cursor is left on the new patient.
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), num);
        // A card opened on a patient not yet written logs nothing.
        QCOMPARE(k.logRows(logBefore), QStringList());
    }

    // A card opened again paints the very pictures the one before it painted: none is drawn anew.
    void picturesDrawnOnce()
    {
        Clinic::select(joao);
        DialogScript boxes;
        ModalQueue modals;
        // Keys of the pictures painted by each of two openings of the same card.
        QList<qint64> pictures[2];
        for (QList<qint64>& p : pictures) {
            onCard(modals, [&p](TFpaciente& c) { p = testing::pictureKeys(c); });
            QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        }
        QVERIFY(modals.empty());
        // Checked non-empty first, so the comparison below cannot pass on two empty lists.
        QVERIFY(!pictures[0].isEmpty());
        QCOMPARE(pictures[1], pictures[0]);
        QVERIFY(boxes.shown().isEmpty());
    }

    // The card opens browsing; typing does nothing until Edit; the edit is saved with its change log.
    void editsPatientWithLog()
    {
        Clinic::select(joao);
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            QCOMPARE(c.cxDBTextEdit1->text(), QStringLiteral("João Gonçalves"));
            // Age is whole years: days lived divided by 365.25, then truncated. For example, 16000
            // days gives 43.8, shown as 43.
            const qint64 years = qint64(std::trunc(double(QDate(1980, 5, 10).daysTo(QDate::currentDate())) / 365.25));
            QCOMPARE(c.Label16->text(), QStringLiteral("Idade: %1 anos").arg(years));
            QCOMPARE(c.cxsexo->value().toInt(), 1);
            retype(c.cxlocalidade, QStringLiteral("Coimbra")); // browsing: not taken
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
            // The field shows the stored value again after the refused typing.
            QCOMPARE(c.cxlocalidade->text(), QStringLiteral("Porto"));
            click(c.cxButton3);
            // cxButton3 is Edit; it puts the list's query into Edit.
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Edit);
            retype(c.cxlocalidade, QStringLiteral("Braga"));
            retype(c.cxprofissao, QStringLiteral("Professor"));
            click(c.cxButton5);
            QVERIFY(!c.isVisible());
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(modals.empty());
        QCOMPARE(k.scalar(QStringLiteral("select localidade from paciente where num_paciente = 1")).toString(),
            QStringLiteral("Braga"));
        // Two rows: the access row written when the card shows, then the change row from Save. The
        // change row lists each changed field as "FIELD old - new", joined by " | ", writes an
        // empty old value as "vazio", and has origin "Ficha Cliente".
        QCOMPARE(k.logRows(logBefore),
            (QStringList { QStringLiteral("1|Consulta da Ficha de Paciente|Ana Sá|Ficha Paciente"),
                QStringLiteral("1|LOCALIDADE Porto - Braga | PROFISSAO vazio - Professor|Ana Sá|Ficha Cliente") }));
    }

    // The four pictures move the list's cursor (also at either end), each writing an access-log row;
    // a move posts the pending edit first.
    void navigates()
    {
        Clinic::select(joao);
        const int logBefore = k.lastLogId();
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            auto shown = [&c] { return c.cxDBTextEdit1->text(); };
            // Image5 moves to the next patient, Image6 to the last and Image3 to the first.
            click(c.Image5);
            QCOMPARE(shown(), QStringLiteral("Maria Sousa"));
            click(c.Image6);
            QCOMPARE(shown(), QStringLiteral("Rita Antunes"));
            QCOMPARE(c.Label16->text(), QString()); // no birth date
            click(c.Image5); // already the last
            QCOMPARE(shown(), QStringLiteral("Rita Antunes"));
            click(c.Image3);
            QCOMPARE(shown(), QStringLiteral("João Gonçalves"));
            click(c.Image4); // already the first
            click(c.cxButton3);
            retype(c.cxDBTextEdit1, QStringLiteral("João G. Gonçalves"));
            // Moving on posts the pending name change, so the query is back in Browse before the
            // next patient shows.
            click(c.Image5);
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
            QCOMPARE(shown(), QStringLiteral("Maria Sousa"));
            c.close();
            QVERIFY(!c.isVisible());
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QCOMPARE(k.scalar(QStringLiteral("select nome from paciente where num_paciente = 1")).toString(),
            QStringLiteral("João G. Gonçalves"));
        // Template of the access row, where %1 is the patient number.
        const QString row = QStringLiteral("%1|") + consulta + QStringLiteral("|Ana Sá|Ficha Paciente");
        // One row per showing and per click, even where the cursor stays: 1 on opening, 2 after
        // next, 3 after last, 3 again after next at the end, 1 after first, 1 after Image4 at the
        // start. Then come the posted name change and the row for 2.
        QCOMPARE(k.logRows(logBefore),
            (QStringList { row.arg(1), row.arg(2), row.arg(3), row.arg(3), row.arg(1), row.arg(1),
                QStringLiteral("1|NOME João Gonçalves - João G. Gonçalves|Ana Sá|Ficha Cliente"), row.arg(2) }));
    }

    // Opened from the booking dialog, the card keeps to its patient.
    // The card's picture buttons, the record pictures of its banner and its toolbar, show the focus.
    void pictureButtonsShowTheirFocus()
    {
        Clinic::select(joao);
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            // Each of these picture buttons must draw its focus.
            for (QToolButton* b : { c.Image3, c.Image6, c.cxButton2, c.cxButton8 })
                QVERIFY2(drawsItsFocus(b), qPrintable(b->objectName()));
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
    }

    void ignoresNavigationUnderBookingDialog()
    {
        Clinic::select(joao);
        // A dialog marked as the booking dialog. While it exists, the card's next-record picture
        // and the two buttons below must leave the patient shown unchanged.
        QDialog fake;
        ui::markWindow(&fake, QStringLiteral("Fmarcacao"));
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            click(c.Image5);
            click(c.cxButton8);
            click(c.cxButton10);
            QCOMPARE(c.cxDBTextEdit1->text(), QStringLiteral("João Gonçalves"));
            c.close();
        });
        // Taken after the setup above, so the log holds only what this card writes.
        const int logBefore = k.lastLogId();
        // Opened through showPatientCard rather than the list's double click.
        QVERIFY(ui::guarded([] { clinic::showPatientCard(); }));
        // A single access row, for patient 1: neither the navigation nor the buttons wrote a move.
        QCOMPARE(k.logRows(logBefore),
            QStringList { QStringLiteral("1|") + consulta + QStringLiteral("|Ana Sá|Ficha Paciente") });
    }

    void deletes_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("gone");
        QTest::newRow("yes") << int(joao) << true << QString() << true;
        QTest::newRow("no") << int(joao) << false << QString() << false;
        // rita has a booking and maria a consultation. Yes is answered, but the delete is refused
        // with the matching warning.
        QTest::newRow("has a booking") << int(
            rita) << true << QStringLiteral("Não pode eliminar esta ficha médica, tem Agendamentos lançados!!")
                                       << false;
        QTest::newRow("has a consultation")
            << int(maria) << true << QStringLiteral("Não pode eliminar esta ficha médica, tem Consultas lançadas!!")
            << false;
    }

    void deletes()
    {
        QFETCH(int, patient);
        QFETCH(bool, yes);
        QFETCH(QString, refusal);
        QFETCH(bool, gone);
        Clinic::select(patient);
        // The confirmation names the patient, so the name is read from the list before the card
        // opens.
        const QString nome = Fcrm->Qcrm->field("NOME").asString();
        DialogScript boxes;
        boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar o paciente %1 ?").arg(nome), yes);
        // The refusal is expected after the Yes, in the order the boxes appear.
        if (!refusal.isEmpty())
            boxes.expect(BoxKind::Warning, refusal);
        ModalQueue modals;
        onCard(modals, [gone](TFpaciente& c) {
            click(c.cxButton6);
            QCOMPARE(c.isVisible(), !gone); // a refusal or a No keeps the card open
            if (c.isVisible())
                c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
        // The row is gone only after a Yes on a patient with no bookings and no consultations.
        QCOMPARE(
            k.count(QStringLiteral("select count(*) from paciente where num_paciente = ?"), { patient }), gone ? 0 : 1);
    }

    // Closing while editing asks; No keeps the edit, Cancel with Yes drops it. Save while browsing
    // just closes.
    void closesAndCancels()
    {
        Clinic::select(maria);
        DialogScript boxes;
        // Answers in order: No to closing while editing, then Yes to the Cancel button.
        boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja cancelar este registo?"), false);
        boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja cancelar este registo?"), true);
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            click(c.cxButton3);
            retype(c.cxDBTextEdit1, QStringLiteral("Outra Pessoa"));
            c.close();
            // No keeps the card open, the query still in Edit and the typed name in place.
            QVERIFY(c.isVisible());
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Edit);
            QCOMPARE(c.cxDBTextEdit1->text(), QStringLiteral("Outra Pessoa"));
            // cxButton4 cancels; with the Yes, the edit is dropped and the card closes.
            click(c.cxButton4);
            QVERIFY(!c.isVisible());
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
        });
        onCard(modals, [](TFpaciente& c) {
            // Save with nothing being edited just closes the card.
            click(c.cxButton5);
            QVERIFY(!c.isVisible());
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(k.scalar(QStringLiteral("select nome from paciente where num_paciente = 2")).toString(),
            QStringLiteral("Maria Sousa"));
        // No change rows: neither the dropped edit nor the plain Save logged a change.
        QCOMPARE(k.count(QStringLiteral("select count(*) from log_cliente where origem = 'Ficha Cliente'")), 0);
    }

    void photoRoundTrip()
    {
        // A solid red 40×30 bitmap, saved as the file the dialog will return.
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(QColor(200, 30, 30));
        const QString path = k.workDir + QStringLiteral("/foto.bmp");
        QVERIFY(img.save(path, "BMP"));
        const QByteArray bytes = readFile(path);

        Clinic::select(joao);
        DialogScript boxes;
        // Expected in order: the warning for cxButton9 while browsing, then the file choice
        // answered with the bitmap's path.
        boxes.expect(BoxKind::Warning,
            QStringLiteral("Atenção a tabela está em modo de consulta, terá de editar o registo "
                           "para poder adicionar a imagem!!"));
        boxes.expect(BoxKind::OpenFile, QStringLiteral("Imagem"), true, path);
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            click(c.cxButton9); // browsing: refused
            click(c.cxButton3);
            click(c.cxButton9);
            // The chosen picture shows at once, at its own size.
            QCOMPARE(c.cxDBImage1->image().size(), QSize(40, 30));
            click(c.cxButton5);
        });
        // The second opening reads the picture back from the database.
        onCard(modals, [](TFpaciente& c) {
            QCOMPARE(c.cxDBImage1->image().size(), QSize(40, 30));
            const QColor px = c.cxDBImage1->image().pixelColor(20, 15);
            // A tolerance of 12 on red, with green below 50, lets the colour pass after a
            // conversion that shifts it slightly.
            QVERIFY2(qAbs(px.red() - 200) < 12 && px.green() < 50, qPrintable(px.name()));
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
        // FOTO keeps the path, and FOTO_PACIENTE the file's bytes unchanged.
        QCOMPARE(k.scalar(QStringLiteral("select foto from paciente where num_paciente = 1")).toString(), path);
        QCOMPARE(
            k.scalar(QStringLiteral("select foto_paciente from paciente where num_paciente = 1")).toByteArray(), bytes);
        // The path is logged, the picture is not.
        QCOMPARE(
            k.scalar(QStringLiteral("select descricao from log_cliente where origem = 'Ficha Cliente'")).toString(),
            QStringLiteral("FOTO vazio - ") + path);
    }

    // Pictures stored in JPEG or PNG (by earlier versions or other means) are shown too.
    void storedPicturesShown_data()
    {
        QTest::addColumn<QString>("format");
        QTest::newRow("jpeg") << QStringLiteral("JPG");
        QTest::newRow("png") << QStringLiteral("PNG");
    }
    void storedPicturesShown()
    {
        QFETCH(QString, format);
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(QColor(200, 30, 30));
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        // The picture is encoded in memory in the row's format and written straight into the
        // database.
        QVERIFY(img.save(&buf, qPrintable(format)));
        k.db().execute(QStringLiteral("update paciente set foto_paciente = ? where num_paciente = 1"), { bytes });
        // The list's query is refreshed so the card reads the new bytes.
        Fcrm->Qcrm->refresh();
        Clinic::select(joao);
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            QCOMPARE(c.cxDBImage1->image().size(), QSize(40, 30));
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
    }

    void photoRefused_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("bytes");
        // PNG content under a png name is refused.
        QTest::newRow("not a bitmap") << QStringLiteral("foto.png") << QByteArray("\x89PNG....");
        // Bitmap content under a capital .BMP is refused too, so the extension check is
        // case-sensitive.
        QTest::newRow("capital extension") << QStringLiteral("FOTO.BMP") << QByteArray("BM....");
        // A lower-case .bmp holding text is refused as well, so the content is checked along with
        // the name.
        QTest::newRow("not a picture at all") << QStringLiteral("foto.bmp") << QByteArray("texto simples");
    }

    void photoRefused()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, bytes);
        const QString path = writeFile(k.workDir + QLatin1Char('/') + file, bytes);
        Clinic::select(joao);
        DialogScript boxes;
        // The file is chosen first, then the warning follows.
        boxes.expect(BoxKind::OpenFile, QStringLiteral("Imagem"), true, path);
        boxes.expect(
            BoxKind::Warning, QStringLiteral("Atenção o ficheiro de imagem terá de ser em formato Bitmap (*.bmp)"));
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            click(c.cxButton3);
            click(c.cxButton9);
            // Neither the path nor the bytes were set on the record.
            QVERIFY(Fcrm->Qcrm->field("FOTO").isNull());
            QVERIFY(Fcrm->Qcrm->field("FOTO_PACIENTE").isNull());
            click(c.cxButton5);
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
        QVERIFY(k.scalar(QStringLiteral("select foto_paciente from paciente where num_paciente = 1")).isNull());
    }

    // A file chosen in the "Localização" cell is copied into the attachments folder under its
    // numbered name (never over another file), recorded, and opened from there or, in remote
    // mode, from the remote folder.
    void attachmentCopiedRecordedReopened_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("highest");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("stored");
        // highest is the largest id already in the table. The copy's number is one above it (42
        // for 41) and goes before the dot.
        QTest::newRow("numbered") << QStringLiteral("exame.pdf") << 41 << QStringList()
                                  << QStringLiteral("exame_42.pdf");
        // With two dots the number goes before each one: relatorio.final.pdf becomes
        // relatorio_42.final_42.pdf.
        QTest::newRow("every dot") << QStringLiteral("relatorio.final.pdf") << 41 << QStringList()
                                   << QStringLiteral("relatorio_42.final_42.pdf");
        // A name without a dot is kept as it is when it is free.
        QTest::newRow("no dot") << QStringLiteral("semponto") << 41 << QStringList() << QStringLiteral("semponto");
        // With no rows, the number starts at 1.
        QTest::newRow("empty table") << QStringLiteral("exame.pdf") << 0 << QStringList()
                                     << QStringLiteral("exame_1.pdf");
        // When exame_42.pdf already exists, the next number, 43, is used instead of overwriting
        // it.
        QTest::newRow("name taken") << QStringLiteral("exame.pdf") << 41
                                    << QStringList { QStringLiteral("exame_42.pdf") } << QStringLiteral("exame_43.pdf");
        // A dotless name that is taken gets the number appended at its end.
        QTest::newRow("no dot, taken") << QStringLiteral("semponto") << 41 << QStringList { QStringLiteral("semponto") }
                                       << QStringLiteral("semponto_42");
    }

    void attachmentCopiedRecordedReopened()
    {
        QFETCH(QString, file);
        QFETCH(int, highest);
        QFETCH(QStringList, taken);
        QFETCH(QString, stored);
        // A row of another patient, only there to set the highest id.
        if (highest > 0)
            k.db().execute(QStringLiteral("insert into anexos_paciente (id, num_paciente, nome_anexo, caminho) "
                                          "values (?, 3, 'antigo', 'antigo.pdf')"),
                { highest });
        // Files already in the attachments folder, under names the copy must avoid.
        for (const QString& t : taken)
            writeFile(k.anexos + t, "ocupado");
        QDir().mkpath(k.workDir + QStringLiteral("/docs"));
        // The file the user picks, kept outside the attachments folder.
        const QString source = writeFile(k.workDir + QStringLiteral("/docs/") + file, "%PDF-1.4 conteudo");
        // The remote folder holds the copies too, as the clinic's share does.
        const QString remote = k.workDir + QStringLiteral("/remoto/");
        QDir().mkpath(remote);
        writeFile(remote + stored, "%PDF-1.4 conteudo");
        // Points the remote folder at the test's folder. Fpai's record query is refreshed so the
        // new setting is read.
        k.db().execute(QStringLiteral("update config set anexos_remotos = ?"), { remote });
        Fpai->Qregisto->refresh();

        Clinic::select(joao);
        DialogScript boxes;
        boxes.expect(BoxKind::OpenFile, QStringLiteral("Anexo"), true, source);
        ModalQueue modals;
        onCard(modals, [&](TFpaciente& c) {
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet3);
            // The new-row button puts Qanexos into Insert.
            click(c.cxGridDBTableView2NewItemRow);
            QCOMPARE(c.Qanexos->state(), db::Query::Insert);
            typeInCell(c.cxGridDBTableView2, QStringLiteral("NOME_ANEXO"), QStringLiteral("Exame de sangue"));
            clickEllipsis(c.cxGridDBTableView2, QStringLiteral("CAMINHO"));
            // Before saving, the row holds the chosen file's own path.
            QCOMPARE(c.Qanexos->field("CAMINHO").asString(), source);
            c.Guardar1->trigger();
            QCOMPARE(c.Qanexos->state(), db::Query::Browse);
            // The save copied the file and changed the row to the copy's path.
            QCOMPARE(c.Qanexos->field("CAMINHO").asString(), k.anexos + stored);

            // The first opening uses the attachments folder. With modo_remoto at 1, the second
            // uses the remote folder with the same file name. It is reset to 0 for later tests.
            clickEllipsis(c.cxGridDBTableView2, QStringLiteral("ABRIR"));
            clinic::modo_remoto = 1;
            clickEllipsis(c.cxGridDBTableView2, QStringLiteral("ABRIR"));
            clinic::modo_remoto = 0;
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());

        db::Query q(&k.db());
        q.sql() << QStringLiteral("select * from anexos_paciente where num_paciente = 1");
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.field("NOME_ANEXO").asString(), QStringLiteral("Exame de sangue"));
        QCOMPARE(q.field("CAMINHO").asString(), k.anexos + stored);
        QCOMPARE(q.field("UTILIZADOR").asString(), QStringLiteral("Ana Sá"));
        QCOMPARE(q.field("DATA_ANEXO").asDate(), QDate::currentDate());
        // The copy matches the source, the source is left in place, and each taken file keeps its
        // content.
        QCOMPARE(readFile(k.anexos + stored), QByteArray("%PDF-1.4 conteudo"));
        QCOMPARE(readFile(source), QByteArray("%PDF-1.4 conteudo"));
        for (const QString& t : taken)
            QCOMPARE(readFile(k.anexos + t), QByteArray("ocupado"));
        QCOMPARE(
            opened, (QList<QUrl> { QUrl::fromLocalFile(k.anexos + stored), QUrl::fromLocalFile(remote + stored) }));
    }

    // "Abrir" on an attachment whose file is gone, or that no program opens, says so.
    void attachmentNotOpened_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("warning");
        // With the file gone, openUrl is never called, so no address is recorded.
        QTest::newRow("file gone") << false << true << QStringLiteral("Atenção o ficheiro %1 não existe!!");
        // The file exists but openUrl reports false: the address is recorded once and then the
        // warning shows.
        QTest::newRow("no program") << true << false
                                    << QStringLiteral("Atenção não foi possível abrir o ficheiro %1: não há nenhum "
                                                      "programa para abrir este tipo de ficheiro!!");
    }
    void attachmentNotOpened()
    {
        QFETCH(bool, present);
        QFETCH(bool, opens);
        QFETCH(QString, warning);
        // A path in the attachments folder; the file is written only when present is set.
        const QString path = k.anexos + QStringLiteral("exame_1.dcm");
        if (present)
            writeFile(path, "DICM");
        k.db().execute(QStringLiteral("insert into anexos_paciente (id, num_paciente, nome_anexo, caminho) "
                                      "values (0, ?, 'Exame', ?)"),
            { joao, path });
        // Records every address asked for and answers with opens.
        clinic::PatientCardLinks::openUrl = [this, opens](const QUrl& u) {
            opened << u;
            return opens;
        };
        Clinic::select(joao);
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, warning.arg(path));
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet3);
            clickEllipsis(c.cxGridDBTableView2, QStringLiteral("ABRIR"));
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
        // The hook is reached only when the file exists.
        QCOMPARE(opened.size(), present ? 1 : 0);
    }

    // A save that cannot copy, or lacks the name or the file, records nothing and leaves the row
    // being typed.
    void attachmentRefused_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("file"); // relative to the working folder; "" = none chosen
        QTest::addColumn<bool>("folderMissing");
        QTest::addColumn<QString>("warning"); // %1 = the path or folder named
        QTest::newRow("no name") << QString() << QStringLiteral("a.pdf") << false
                                 << QStringLiteral("Atenção Nome do Anexo é um campo Obrigatório!!");
        QTest::newRow("no file") << QStringLiteral("Exame") << QString() << false
                                 << QStringLiteral("Atenção Localização do Anexo é um campo Obrigatório!!");
        QTest::newRow("file missing") << QStringLiteral("Exame") << QStringLiteral("nao_existe.pdf") << false
                                      << QStringLiteral("Atenção o ficheiro %1 não existe!!");
        QTest::newRow("folder missing") << QStringLiteral("Exame") << QStringLiteral("a.pdf") << true
                                        << QStringLiteral("Atenção não foi possível copiar o anexo para a pasta %1!!");
    }

    void attachmentRefused()
    {
        QFETCH(QString, nome);
        QFETCH(QString, file);
        QFETCH(bool, folderMissing);
        QFETCH(QString, warning);
        writeFile(k.workDir + QStringLiteral("/a.pdf"), "dados");
        // An empty source means no file is chosen, so no file-choice box is expected.
        const QString source = file.isEmpty() ? QString() : k.workDir + QLatin1Char('/') + file;
        const QString folder = k.workDir + QStringLiteral("/nao_ha/");
        if (folderMissing) {
            // caminho_anexos points to a folder that does not exist, so the copy fails. The record
            // query is refreshed so the setting is read.
            k.db().execute(QStringLiteral("update config set caminho_anexos = ?"), { folder });
            Fpai->Qregisto->refresh();
        }
        Clinic::select(joao);
        DialogScript boxes;
        if (!source.isEmpty())
            boxes.expect(BoxKind::OpenFile, QStringLiteral("Anexo"), true, source);
        boxes.expect(BoxKind::Warning,
            warning.contains(QStringLiteral("%1")) ? warning.arg(folderMissing ? folder : source) : warning);
        ModalQueue modals;
        onCard(modals, [&](TFpaciente& c) {
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet3);
            click(c.cxGridDBTableView2NewItemRow);
            if (!nome.isEmpty())
                typeInCell(c.cxGridDBTableView2, QStringLiteral("NOME_ANEXO"), nome);
            if (!source.isEmpty())
                clickEllipsis(c.cxGridDBTableView2, QStringLiteral("CAMINHO"));
            c.Guardar1->trigger();
            // The row stays in Insert with the chosen path still in it.
            QCOMPARE(c.Qanexos->state(), db::Query::Insert);
            QCOMPARE(c.Qanexos->field("CAMINHO").asString(), source);
            // Cancelled by hand so that closing does not ask about the unsaved row.
            c.Qanexos->cancel();
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(k.count(QStringLiteral("select count(*) from anexos_paciente")), 0);
        // No file reached the attachments folder.
        QCOMPARE(QDir(k.anexos).entryList(QDir::Files), QStringList());
    }

    // A save whose row the database refuses leaves no copy behind once the row is dropped; the
    // stored copy of a deleted attachment stays in the folder.
    void attachmentWriteFailsThenDelete()
    {
        const QString source = writeFile(k.workDir + QStringLiteral("/exame.pdf"), "dados");
        Clinic::select(joao);
        DialogScript boxes;
        boxes.expect(BoxKind::OpenFile, QStringLiteral("Anexo"), true, source);
        ModalQueue modals;
        onCard(modals, [&](TFpaciente& c) {
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet3);
            click(c.cxGridDBTableView2NewItemRow);
            // 130 characters, more than the column takes, so the database rejects the insert.
            typeInCell(c.cxGridDBTableView2, QStringLiteral("NOME_ANEXO"), QString(130, QLatin1Char('x'))); // too long
            clickEllipsis(c.cxGridDBTableView2, QStringLiteral("CAMINHO"));
            // Lenient lets through the box carrying the database's own text, which has no exact
            // expected text.
            boxes.setLenient(true); // the database's own message
            c.Guardar1->trigger();
            boxes.setLenient(false);
            QCOMPARE(boxes.shown().last().kind, BoxKind::Error);
            QCOMPARE(c.Qanexos->state(), db::Query::Insert);
            // The copy was made before the write failed, and the row already points to
            // exame_1.pdf.
            QCOMPARE(c.Qanexos->field("CAMINHO").asString(), k.anexos + QStringLiteral("exame_1.pdf"));
            // Corrected and saved again: one copy, under the same number.
            c.Qanexos->field("NOME_ANEXO").setValue(QStringLiteral("Exame"));
            c.Guardar1->trigger();
            QCOMPARE(c.Qanexos->state(), db::Query::Browse);
            // The second save reuses that copy and number, leaving a single file.
            QCOMPARE(QDir(k.anexos).entryList(QDir::Files), QStringList { QStringLiteral("exame_1.pdf") });

            // Deleting asks first; Yes removes the row.
            boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja eliminar este anexo?"), true);
            c.Eliminar1->trigger();
            QCOMPARE(c.Qanexos->recordCount(), 0);
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(k.count(QStringLiteral("select count(*) from anexos_paciente")), 0);
        // The deleted row's copied file is still in the folder.
        QCOMPARE(QDir(k.anexos).entryList(QDir::Files), QStringList { QStringLiteral("exame_1.pdf") });
    }

    // Saving an edited attachment copies its stored copy again under the next number and points
    // the row to the new copy; the earlier copy stays, and the creation stamps do not change.
    void editedAttachmentCopiedAgain()
    {
        // Patient 1's attachment row 42, with its own date and user, and its copy on disk.
        const QString earlier = writeFile(k.anexos + QStringLiteral("exame_42.pdf"), "copia 42");
        k.db().execute(QStringLiteral("insert into anexos_paciente (id, num_paciente, nome_anexo, caminho, data_anexo, "
                                      "utilizador) values (42, 1, 'Exame', ?, '2020-01-02', 'Outro')"),
            { earlier });
        // A row of patient 3 with id 57, the highest, so the next number is 58.
        k.db().execute(QStringLiteral("insert into anexos_paciente (id, num_paciente, nome_anexo, caminho) "
                                      "values (57, 3, 'antigo', 'antigo.pdf')"));
        Clinic::select(joao);
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [&](TFpaciente& c) {
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet3);
            QCOMPARE(c.Qanexos->recordCount(), 1);
            // Editar1 edits the current attachment row; only its name changes.
            c.Editar1->trigger();
            QCOMPARE(c.Qanexos->state(), db::Query::Edit);
            typeInCell(c.cxGridDBTableView2, QStringLiteral("NOME_ANEXO"), QStringLiteral("Exame revisto"));
            c.Guardar1->trigger();
            QCOMPARE(c.Qanexos->state(), db::Query::Browse);
            QCOMPARE(c.Qanexos->field("ID").asInteger(), 42);
            // The saved row keeps id 42 but points to a new copy of its stored file: exame_42.pdf
            // with _58 put before the dot.
            QCOMPARE(c.Qanexos->field("CAMINHO").asString(), k.anexos + QStringLiteral("exame_42_58.pdf"));
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
        db::Query q(&k.db());
        q.sql() << QStringLiteral("select * from anexos_paciente where id = 42");
        q.open();
        QCOMPARE(q.field("NOME_ANEXO").asString(), QStringLiteral("Exame revisto"));
        QCOMPARE(q.field("CAMINHO").asString(), k.anexos + QStringLiteral("exame_42_58.pdf"));
        // The creation user and date stay as they were.
        QCOMPARE(q.field("UTILIZADOR").asString(), QStringLiteral("Outro"));
        QCOMPARE(q.field("DATA_ANEXO").asDate(), QDate(2020, 1, 2));
        // Both copies exist with the same content.
        QCOMPARE(readFile(k.anexos + QStringLiteral("exame_42_58.pdf")), QByteArray("copia 42"));
        QCOMPARE(readFile(earlier), QByteArray("copia 42"));
    }

    // The "..." of the path cell opens the file choice at the first click however the user got
    // there: an editor open in the name or path cell is written first and leaves nothing that
    // could later write its old text over the chosen file.
    void pathButtonWithCellEditor_data()
    {
        QTest::addColumn<int>("nameKey"); // how the name cell is left; 0: still being typed
        QTest::addColumn<QString>("path"); // typed by hand into the path cell's editor
        QTest::addColumn<int>("pathKey");
        QTest::addColumn<bool>("active"); // false: the editor never loses the focus to the click
        // Name written with Enter, which opens the path cell's editor empty.
        QTest::newRow("name, Enter") << int(Qt::Key_Return) << QString() << 0 << true;
        // The name editor is still open when the ellipsis is clicked.
        QTest::newRow("name still being typed") << 0 << QString() << 0 << true;
        QTest::newRow("path being typed") << int(Qt::Key_Return) << QStringLiteral("/outro/sitio.pdf") << 0 << true;
        // A path typed and then dropped with Escape before the click.
        QTest::newRow("path dropped with Escape")
            << int(Qt::Key_Return) << QStringLiteral("/outro") << int(Qt::Key_Escape) << true;
        // As with a typed path, but without waiting for the card to become active.
        QTest::newRow("path being typed, card not yet active")
            << int(Qt::Key_Return) << QStringLiteral("/outro/sitio.pdf") << 0 << false;
    }

    void pathButtonWithCellEditor()
    {
        QFETCH(int, nameKey);
        QFETCH(QString, path);
        QFETCH(int, pathKey);
        QFETCH(bool, active);
        const QString source = writeFile(k.workDir + QStringLiteral("/exame.pdf"), "dados");
        Clinic::select(joao);
        DialogScript boxes;
        boxes.expect(BoxKind::OpenFile, QStringLiteral("Anexo"), true, source);
        ModalQueue modals;
        onCard(modals, [&](TFpaciente& c) {
            if (active)
                QTRY_VERIFY(c.isActiveWindow()); // the user's keys go to this card
            auto* grid = c.cxGridDBTableView2;
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet3);
            click(c.cxGridDBTableView2NewItemRow);
            typeInCell(grid, QStringLiteral("NOME_ANEXO"), QStringLiteral("Exame"), nameKey);
            if (!path.isEmpty()) {
                // After Enter in the name cell, the keys go to an editor in the path cell, the
                // next column.
                QWidget* editor = keyTarget(grid);
                QCOMPARE(grid->currentIndex().column(), grid->columnOf(QStringLiteral("CAMINHO")));
                QVERIFY(qobject_cast<QLineEdit*>(editor));
                typeText(editor, path);
                if (pathKey)
                    QTest::keyClick(editor, Qt::Key(pathKey));
            }
            clickEllipsis(grid, QStringLiteral("CAMINHO"));
            // One click was enough: the file-choice box has already been answered.
            QVERIFY(boxes.allAnswered());
            // The name survives whether its editor was closed or still open. The chosen file
            // replaces any path typed by hand.
            QCOMPARE(c.Qanexos->field("NOME_ANEXO").asString(), QStringLiteral("Exame"));
            QCOMPARE(c.Qanexos->field("CAMINHO").asString(), source);
            QCOMPARE(shownEditors(grid), 0); // none left open to write its old text later
            c.Guardar1->trigger();
            QCOMPARE(c.Qanexos->state(), db::Query::Browse);
            c.close();
            QVERIFY(!c.isVisible());
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(modals.empty());
        QCOMPARE(k.scalar(QStringLiteral("select nome_anexo from anexos_paciente where num_paciente = 1")).toString(),
            QStringLiteral("Exame"));
        // After the save, the row holds the copy in the attachments folder, numbered 1.
        QCOMPARE(k.scalar(QStringLiteral("select caminho from anexos_paciente where num_paciente = 1")).toString(),
            k.anexos + QStringLiteral("exame_1.pdf"));
    }

    // Escape in a cell editor drops what was typed in that cell and nothing else; the card is not
    // closed. Escape outside an editor is the card's: it asks before dropping the row being typed.
    void escapeCancelsTheCellEdit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("nome"); // the name left in the row
        // Escape in the name cell leaves the name empty.
        QTest::newRow("name cell") << QStringLiteral("NOME_ANEXO") << QString();
        // The name written with Enter stays; Escape drops only the path typed in the next cell.
        QTest::newRow("path cell, after Enter") << QStringLiteral("CAMINHO") << QStringLiteral("Exame");
    }

    void escapeCancelsTheCellEdit()
    {
        QFETCH(QString, field);
        QFETCH(QString, nome);
        Clinic::select(joao);
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [&](TFpaciente& c) {
            QTRY_VERIFY(c.isActiveWindow()); // the user's keys go to this card
            auto* grid = c.cxGridDBTableView2;
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet3);
            click(c.cxGridDBTableView2NewItemRow);
            if (field == QStringLiteral("NOME_ANEXO")) {
                typeInCell(grid, field, QStringLiteral("Exame"), Qt::Key_Escape);
            } else {
                typeInCell(grid, QStringLiteral("NOME_ANEXO"), QStringLiteral("Exame"));
                QWidget* editor = keyTarget(grid);
                QVERIFY(qobject_cast<QLineEdit*>(editor));
                typeText(editor, QStringLiteral("/outro/sitio.pdf"));
                QTest::keyClick(editor, Qt::Key_Escape);
            }
            QVERIFY(c.isVisible());
            // No box was shown, so the Escape did not reach the card.
            QCOMPARE(boxes.texts(), QStringList());
            QCOMPARE(c.Qanexos->state(), db::Query::Insert);
            QCOMPARE(c.Qanexos->field("NOME_ANEXO").asString(), nome);
            QCOMPARE(c.Qanexos->field("CAMINHO").asString(), QString());
            // The keys go back to the grid itself, not to a closed editor.
            QCOMPARE(keyTarget(grid), static_cast<QWidget*>(grid));

            // Escape outside an editor asks about the unsaved row. No keeps it in Insert and the
            // card open.
            boxes.expect(BoxKind::Confirmation, QStringLiteral("Deseja cancelar este registo?"), false);
            QTest::keyClick(keyTarget(grid), Qt::Key_Escape);
            QVERIFY(boxes.allAnswered());
            QVERIFY(c.isVisible());
            QCOMPARE(c.Qanexos->state(), db::Query::Insert);
            // Cancelled by hand so that closing does not ask again.
            c.Qanexos->cancel();
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(modals.empty());
        QCOMPARE(k.count(QStringLiteral("select count(*) from anexos_paciente")), 0);
    }

    // The attachments are guarded by the insert right like the patients.
    void attachmentNeedsInsertRight()
    {
        k.tearDown();
        // Logs in again as a user without the insert right.
        k.setUp(QStringLiteral("Marta"), QStringLiteral("marta123"));
        Clinic::select(joao);
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("Não tem permissões para inserir dados!"));
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet3);
            click(c.cxGridDBTableView2NewItemRow);
            // After the warning, the new-row button leaves the query browsing.
            QCOMPARE(c.Qanexos->state(), db::Query::Browse);
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
    }

    // An attachment added on the card of a new patient saves the patient first.
    void attachmentSavesNewPatientFirst()
    {
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            // The card opened by "new" is in Insert; only a name is typed.
            retype(c.cxDBTextEdit1, QStringLiteral("Nuno Faria"));
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet3);
            click(c.cxGridDBTableView2NewItemRow);
            // Starting an attachment posted the patient first. The list's query is browsing and
            // the card shows the new number.
            QCOMPARE(Fcrm->Qcrm->state(), db::Query::Browse);
            QCOMPARE(c.Qanexos->state(), db::Query::Insert);
            QCOMPARE(c.cxnum_paciente->text(), Fcrm->Qcrm->field("NUM_PACIENTE").asString());
            c.Qanexos->cancel();
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxButton2Click(); }));
        // Exactly one patient of that name was written, even though the attachment was cancelled.
        QCOMPARE(k.count(QStringLiteral("select count(*) from paciente where nome = 'Nuno Faria'")), 1);
    }

    void rightsOfTheCard_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("history");
        QTest::addColumn<bool>("admin");
        // The first row's user has the history right and is an administrator; the second has
        // neither.
        QTest::newRow("history and administrator")
            << QStringLiteral("Ana Sá") << QStringLiteral("ana123") << true << true;
        QTest::newRow("neither") << QStringLiteral("Rui Lopes") << QStringLiteral("rui123") << false << false;
    }

    // Without VER_HISTORICO the consultations tab is not there and its options refuse; "LOGS" is
    // for administrators.
    void rightsOfTheCard()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, history);
        QFETCH(bool, admin);
        k.tearDown();
        k.setUp(user, password);
        // Answers every opening with success, without recording it.
        clinic::PatientCardLinks::openUrl = [](const QUrl&) { return true; };
        Clinic::select(maria);
        int consultations = 0;
        // Counts calls to the new-consultation hook instead of opening a consultation.
        clinic::PatientCardLinks::newConsultation = [&] { ++consultations; };
        DialogScript boxes;
        // Boxes in the order of the clicks below: cxButton1 new consultation, cxButton7 the
        // report, cxButton17 LOGS.
        if (!history) {
            boxes.expect(BoxKind::Warning, semPermissao); // new consultation
            boxes.expect(BoxKind::Warning, semPermissao); // clinical-history report
        } else {
            // The report runs; this clinic keeps no templates.
            boxes.expect(
                BoxKind::Warning, QStringLiteral("O ficheiro do relatório não foi encontrado: ficha_medica.fr3"));
        }
        if (!admin)
            boxes.expect(BoxKind::Warning, semPermissao); // LOGS
        ModalQueue modals;
        onCard(modals, [&](TFpaciente& c) {
            QCOMPARE(c.Label_historial->text(), QStringLiteral("Historial Clínico"));
            QTabWidget* tabs = c.cxPageControl1;
            QStringList visible;
            // Tabs hidden by the rights still count in tabs->count(), so only the visible ones are
            // listed.
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabVisible(i))
                    visible << tabs->tabText(i);
            QCOMPARE(visible,
                history ? (QStringList {
                    QStringLiteral("  Consultas  "), QStringLiteral("  Agenda  "), QStringLiteral("Anexos") })
                        : (QStringList { QStringLiteral("  Agenda  "), QStringLiteral("Anexos") }));
            // Without the right, the card opens on the bookings tab.
            QCOMPARE(tabs->tabText(tabs->currentIndex()),
                history ? QStringLiteral("  Consultas  ") : QStringLiteral("  Agenda  "));
            if (history) {
                // The professional is shown by name, the rich text as its plain text.
                auto* g = c.cxGrid1DBTableView1;
                QCOMPARE(g->model()->rowCount(), 1);
                QCOMPARE(g->displayText(0, g->columnOf(QStringLiteral("MEDICO"))), QStringLiteral("Rui Lopes"));
                QCOMPARE(
                    g->displayText(0, g->columnOf(QStringLiteral("DESCRICAO_CONSULTA"))), QStringLiteral("Dor lombar"));
            }
            click(c.cxButton1);
            click(c.cxButton7);
            click(c.cxButton17);
            c.close();
        });
        // For an administrator, LOGS opens the dialog named Flogs, which is answered with
        // Rejected.
        if (admin)
            modals.push([](QDialog& d) -> int {
                if (d.objectName() != QStringLiteral("Flogs"))
                    QTest::qFail("the log viewer was expected", __FILE__, __LINE__);
                return QDialog::Rejected;
            });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        // Cleared because the lambda refers to this test's local counter.
        clinic::PatientCardLinks::newConsultation = nullptr;
        QVERIFY(boxes.allAnswered());
        QVERIFY(modals.empty());
        // The new-consultation hook runs only with the history right.
        QCOMPARE(consultations, history ? 1 : 0);
    }

    // "Duplicar Registo" copies the current consultation with today's date, the time and the user;
    // it needs the insert right and a consultation to copy.
    void duplicatesConsultation()
    {
        Clinic::select(maria);
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            // Duplicates maria's single consultation.
            c.DuplicarRegisto1->trigger();
            QCOMPARE(Fcrm->Qhistorico->recordCount(), 2);
            QCOMPARE(c.cxGrid1DBTableView1->model()->rowCount(), 2);
            c.close();
        });
        // One second of margin, in case HORA is kept to the whole second.
        const QTime before = QTime::currentTime().addSecs(-1);
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));

        db::Query q(&k.db());
        q.sql() << QStringLiteral("select * from historico_paciente order by id");
        q.open();
        QCOMPARE(q.recordCount(), 2);
        q.first();
        QVariantList original;
        // Columns the copy must carry over unchanged from the original.
        const QStringList copied = { "NUM_PACIENTE", "PESO", "ALTURA", "TENSAO_ARTERIAL", "PULSO", "DESCRICAO_CONSULTA",
            "EXAMES_CLINICOS", "EXAMES_IMAGEM", "DIAGNOSTICO", "TRATAMENTO", "OBSERVACOES", "ANEXO", "MEDICO",
            "DESCRICAO", "COD_LESAO", "COD_GRUPO_LESAO", "COD_SUBLESAO", "PRIMEIRA_CONSULTA" };
        for (const QString& col : copied)
            original << q.field(col).value();
        q.next();
        for (int i = 0; i < copied.size(); ++i)
            QCOMPARE(q.field(copied[i]).value(), original[i]);
        QCOMPARE(q.field("DATA").asDate(), QDate::currentDate());
        QVERIFY(q.field("HORA").asTime() >= before);
        QCOMPARE(q.field("UTILIZADOR").asString(), QStringLiteral("Ana Sá"));
        // MEDICO is rui's number, copied from the original.
        QCOMPARE(q.field("MEDICO").asInteger(), int(rui));
        // Duplicating writes no consultation log row.
        QCOMPARE(k.count(QStringLiteral("select count(*) from log_cliente where origem = 'Ficha Consulta'")), 0);
    }

    void duplicateRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("patient");
        QTest::addColumn<QString>("warning");
        // The user lacks the insert right, so the warning shows.
        QTest::newRow("no insert right") << QStringLiteral("Marta") << QStringLiteral("marta123") << int(maria)
                                         << QStringLiteral("Não tem permissões para inserir dados!");
        // joao has no consultation, so nothing is shown and nothing is added.
        QTest::newRow("no consultation") << QStringLiteral("Ana Sá") << QStringLiteral("ana123") << int(joao)
                                         << QString();
    }

    void duplicateRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(int, patient);
        QFETCH(QString, warning);
        k.tearDown();
        k.setUp(user, password);
        Clinic::select(patient);
        DialogScript boxes;
        if (!warning.isEmpty())
            boxes.expect(BoxKind::Warning, warning);
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            c.DuplicarRegisto1->trigger();
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(boxes.allAnswered());
        // Only maria's original consultation remains.
        QCOMPARE(k.count(QStringLiteral("select count(*) from historico_paciente")), 1);
    }

    void smsRecipient_data()
    {
        QTest::addColumn<QString>("c1");
        QTest::addColumn<QString>("c2");
        QTest::addColumn<QString>("para");
        // The first contact is taken when it begins with 9.
        QTest::newRow("first begins with 9") << "912345678"
                                             << "934444444"
                                             << "912345678";
        // Otherwise the second is taken, when it begins with 9.
        QTest::newRow("only the second") << "225550000"
                                         << "961112222"
                                         << "961112222";
        // A number with a country prefix does not qualify, so the recipient is empty.
        QTest::newRow("neither") << "225550000"
                                 << "+351912345678"
                                 << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void smsRecipient()
    {
        QFETCH(QString, c1);
        QFETCH(QString, c2);
        QFETCH(QString, para);
        // Empty texts are written as NULL, as a patient without contacts has them.
        k.db().execute(QStringLiteral("update paciente set contacto1 = ?, contacto2 = ? where num_paciente = 1"),
            { c1.isEmpty() ? QVariant() : QVariant(c1), c2.isEmpty() ? QVariant() : QVariant(c2) });
        Fcrm->Qcrm->refresh();
        Clinic::select(joao);
        QStringList sent;
        // Records the sender and recipient instead of sending.
        clinic::PatientCardLinks::singleSms = [&](const QString& de, const QString& to) { sent << de << to; };
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            click(c.cxButton14);
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        // The sender is "Clinica" and the recipient is the chosen number. The hook is called even
        // when no number qualifies.
        QCOMPARE(sent, (QStringList { QStringLiteral("Clinica"), para }));
    }

    // New booking opens the booking dialog on a new booking of the patient shown; a double click
    // on the bookings grid opens it on that booking.
    void opensBookingDialog()
    {
        Clinic::select(rita);
        // rita's one booking.
        const int ritaBooking = k.scalar(QStringLiteral("select id from agenda where num_paciente = 3")).toInt();
        DialogScript boxes;
        ModalQueue modals;
        QVariant newFor, opened;
        onCard(modals, [](TFpaciente& c) {
            c.cxPageControl1->setCurrentWidget(c.cxTabSheet2);
            // cxButton10 opens the booking dialog on a new booking.
            click(c.cxButton10);
            auto* g = c.cxGridDBTableView1;
            // A double click on row 0, column 2 of the bookings grid.
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 2)).center());
            c.close();
        });
        // First dialog, the new booking: records the patient the inserting query holds, or a
        // marker text when it is not the booking dialog.
        modals.push([&](QDialog& d) -> int {
            if (Fcrm->Qagenda->state() == db::Query::Insert)
                newFor = Fcrm->Qagenda->field("NUM_PACIENTE").value();
            if (d.objectName() != QStringLiteral("Fmarcacao"))
                newFor = QStringLiteral("not the booking dialog");
            return QDialog::Rejected;
        });
        // Second dialog, the existing booking: the query is browsing on its id.
        modals.push([&](QDialog& d) -> int {
            if (d.objectName() == QStringLiteral("Fmarcacao") && Fcrm->Qagenda->state() == db::Query::Browse)
                opened = Fcrm->Qagenda->field("ID").value();
            return QDialog::Rejected;
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(modals.empty());
        QCOMPARE(newFor.toInt(), int(rita));
        QCOMPARE(opened.toInt(), ritaBooking);
        // Both dialogs were rejected, so only the seeded booking exists.
        QCOMPARE(k.count(QStringLiteral("select count(*) from agenda")), 1); // nothing saved
    }

    // Return on the current row of the consultations or the bookings grid opens that row, as a
    // double click does; the patient stays the one the card shows.
    void returnOpensTheRow_data()
    {
        QTest::addColumn<int>("patient");
        QTest::addColumn<bool>("bookings"); // the bookings tab, else the consultations
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("row"); // the key of the row it opens on
        QTest::newRow("consultations") << int(maria) << false << "Fconsulta"
                                       << "select id from historico_paciente where num_paciente = 2";
        QTest::newRow("bookings") << int(rita) << true << "Fmarcacao"
                                  << "select id from agenda where num_paciente = 3";
    }
    void returnOpensTheRow()
    {
        QFETCH(int, patient);
        QFETCH(bool, bookings);
        QFETCH(QString, window);
        QFETCH(QString, row);
        Clinic::select(patient);
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [&](TFpaciente& c) {
            // Activated so that the Return goes to the grid.
            QApplication::setActiveWindow(&c);
            QVERIFY(QTest::qWaitForWindowActive(&c));
            c.cxPageControl1->setCurrentWidget(bookings ? c.cxTabSheet2 : c.cxTabSheet1);
            ui::DBGrid* grid = bookings ? c.cxGridDBTableView1 : c.cxGrid1DBTableView1;
            grid->setFocus(Qt::TabFocusReason);
            QTest::keyClick(grid, Qt::Key_Return);
            c.close();
        });
        QStringList shown;
        QVariant openedOn;
        modals.push([&](QDialog& d) -> int {
            shown << d.objectName();
            // The row the dialog opens on, read from the bookings or the consultations query.
            openedOn = (bookings ? Fcrm->Qagenda : Fcrm->Qhistorico)->field("ID").value();
            return QDialog::Rejected;
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(modals.empty());
        QCOMPARE(shown, QStringList { window });
        QCOMPARE(openedOn.toInt(), k.scalar(row).toInt());
        // The list stays on the same patient.
        QCOMPARE(Fcrm->Qcrm->field("NUM_PACIENTE").asInteger(), patient);
        QVERIFY(boxes.shown().isEmpty());
    }

    // The bookings tab lists the patient's bookings and follows the patient shown.
    void bookingsFollowThePatient()
    {
        Clinic::select(joao);
        DialogScript boxes;
        ModalQueue modals;
        onCard(modals, [](TFpaciente& c) {
            // joao has no bookings.
            QCOMPARE(c.cxGridDBTableView1->model()->rowCount(), 0);
            // Moving to the last patient, rita, refreshes the tab with her one booking.
            click(c.Image6);
            QCOMPARE(c.cxGridDBTableView1->model()->rowCount(), 1);
            QCOMPARE(c.cxGridDBTableView1->displayText(0, c.cxGridDBTableView1->columnOf(QStringLiteral("TITULO"))),
                QStringLiteral("Consulta"));
            c.close();
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
    }
};

TAVOMERA_TEST_MAIN(TestPaciente)
#include "tst_paciente.moc"
