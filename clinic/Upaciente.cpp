/*
 * Shows one patient's medical card as a fixed-size modal dialog over the current row of the shared
 * patient query `Fcrm->Qcrm`, with data-bound editors for that row. It also has tabs for the
 * patient's consultations (`Fcrm->Ds_historico`), bookings (`Qagenda_paciente`) and attachments
 * (`Qanexos`). Every button, menu action and grid gesture is routed through `ui::guarded`.
 * Handlers stop after a warning by throwing `db::Abort`, and reach other screens only through
 * hooks in `PatientCardLinks`, `TFcrm` and `BookingLinks`, which are empty until set elsewhere or
 * by the startup function here. Showing the card, moving to another patient and printing a report
 * each write a row to `log_cliente`. Saving an attachment copies its file into the configured
 * folder; `pendingCopy_` holds that copy until the row is written, and a cancel or the card's
 * destruction deletes it.
 */
#include "Upaciente.h"

#include "BookingLinks.h"
#include "Ucrm.h"
#include "Ulogs.h"
#include "Umarcacao_agenda.h"
#include "fprincipal.h"
#include "richtext/Rtf.h"
#include "ui/CellDelegates.h"
#include "ui/DBGrid.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/DrawnOnce.h"
#include "ui/Guard.h"
#include "ui/PictureButton.h"
#include "ui/RecordToolbar.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace clinic
{

// The one open card, or null. It is set as the last step of the constructor and cleared by the
// destructor only when it still points at that card; `refreshPatientBookings` reaches the card
// through it.
TFpaciente* Fpaciente = nullptr;

// Hooks to other screens, called by the card's buttons. Every call site in this file tests the
// hook before calling it, so an unset hook just does nothing. The two report hooks return whether
// a report was shown, and only then is the access logged.
std::function<void()> PatientCardLinks::newConsultation;
std::function<void()> PatientCardLinks::openConsultation;
std::function<bool()> PatientCardLinks::personalDataReport;
std::function<bool()> PatientCardLinks::clinicalHistoryReport;
std::function<void()> PatientCardLinks::processSheet;
std::function<void()> PatientCardLinks::pathologyListing;
std::function<void()> PatientCardLinks::sessionPacks;
std::function<void(const QString&, const QString&)> PatientCardLinks::singleSms;
std::function<bool(const QUrl&)> PatientCardLinks::openUrl;

namespace
{

// The three `log*` texts are the descriptions written into `log_cliente` by `Button1Click`; the
// other strings are message-box texts that several handlers share.
const QString logConsulta = QStringLiteral("Consulta da Ficha de Paciente");
const QString logDadosPessoais = QStringLiteral("Impressão do Relatório de Dados Pessoais");
const QString logHistorial = QStringLiteral("Impressão do Relatório de Historial Clinico");
const QString semPermissao = QStringLiteral("Não tem permissões para aceder a esta opção!!");
const QString cancelarRegisto = QStringLiteral("Deseja cancelar este registo?");
const QString ficheiroNaoExiste = QStringLiteral("Atenção o ficheiro %1 não existe!!");

// The links of this unit are set once the application exists, after every unit's static data.
void setLinks()
{
    // Wraps the desktop service so that `cxGridDBTableView2ABRIRPropertiesButtonClick` can tell
    // the user when no program took the file.
    PatientCardLinks::openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    TFcrm::openPatientCard = [](int) { showPatientCard(); };
    BookingLinks::openPatientCard = [] { showPatientCard(); };
    // A new patient from the bookings screen: a row is appended to `Qcrm` first, so the card opens
    // on that empty row. Nothing happens if a card is already open or the patient list does not
    // exist.
    BookingLinks::newPatientCard = [] {
        if (ui::windowExists(QStringLiteral("Fpaciente")) || !Fcrm)
            return;
        Fcrm->Qcrm->append();
        showPatientCard();
    };
    // Close then open re-runs the bookings select, so a booking just made or changed elsewhere
    // shows in the Agenda tab of an open card.
    BookingLinks::refreshPatientBookings = [] {
        if (Fpaciente) {
            Fpaciente->Qagenda_paciente->close();
            Fpaciente->Qagenda_paciente->open();
        }
    };
}
Q_COREAPP_STARTUP_FUNCTION(setLinks)

// ---- pictures of the card's buttons, drawn here

enum class Pic {
    Consultation,
    Booking,
    Pathology,
    ProcessSheet,
    OpenConsultation,
    Packs,
    Report,
    Search,
    Sms,
    PersonalReport,
    Photo
};

// A sheet of paper with ruled lines every 4 px, starting 6 px below the top and stopping 3 px
// above the bottom. For the rectangle (4,2,16,22) the top is 2 and the bottom is 24, so lines fall
// at y = 8, 12, 16 and 20 (20 < 21), four in all, each inset 3 px from the sides.
void drawSheet(QPainter& p, const QRectF& r, const QColor& line)
{
    p.setPen(QPen(line, 1.4));
    p.setBrush(Qt::white);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1.2));
    for (qreal y = r.top() + 6; y < r.bottom() - 3; y += 4)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

// A filled circle of radius 6.5 centred on `c`, with a white plus whose arms reach 3.5 px from the
// centre; it marks "new" on the consultation and booking pictures.
void drawPlus(QPainter& p, const QPointF& c, const QColor& colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(c, 6.5, 6.5);
    p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-3.5, 0), c + QPointF(3.5, 0));
    p.drawLine(c + QPointF(0, -3.5), c + QPointF(0, 3.5));
}

// The printer body shared by both report pictures. The paper tray (8,3,12,9) sits above a grey
// body (3,11,22,10), the output sheet (8,17,12,8) overlaps the body's lower edge, and a small
// accent dot at (21.5,14) tells the two reports apart.
void drawPrinter(QPainter& p, const QColor& accent)
{
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.4));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 3, 12, 9));
    p.setBrush(QColor(0x60, 0x60, 0x60));
    p.drawRoundedRect(QRectF(3, 11, 22, 10), 2, 2);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8, 17, 12, 8));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(QPointF(21.5, 14), 1.6, 1.6);
}

// Draws the picture for `kind` at 28×28, the icon size that `pictureButton` gives its default
// 36×36 button. The kind is the key handed to `ui::drawnOnce` along with the drawing.
QIcon picture(Pic kind)
{
    return ui::drawnOnce(kind, [&] {
        QPixmap pm(28, 28);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor red = ui::colours::red, dark(0x40, 0x40, 0x40), blue(0x1E, 0x5A, 0xA8), green(0x2E, 0x7D, 0x32);
        switch (kind) {
        case Pic::Consultation:
            drawSheet(p, QRectF(4, 2, 16, 22), dark);
            drawPlus(p, QPointF(20, 20), red);
            break;
        case Pic::Booking: {
            p.setPen(QPen(dark, 1.4));
            p.setBrush(Qt::white);
            p.drawRoundedRect(QRectF(2, 5, 20, 18), 2, 2);
            p.setBrush(red);
            p.drawRect(QRectF(2, 5, 20, 5));
            p.setPen(QPen(dark, 2, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(7, 3), QPointF(7, 7));
            p.drawLine(QPointF(17, 3), QPointF(17, 7));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x90, 0x90, 0x90));
            // Eight grey day cells, 2 rows by 4 columns, 4.3 px apart across and 4.5 px down,
            // under the red calendar header.
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 4; ++c)
                    p.drawRect(QRectF(4.5 + c * 4.3, 12.5 + r * 4.5, 2.6, 2.6));
            drawPlus(p, QPointF(21, 21), green);
            break;
        }
        case Pic::Pathology:
            drawSheet(p, QRectF(5, 2, 18, 24), dark);
            p.setPen(Qt::NoPen);
            p.setBrush(red);
            for (int i = 0; i < 4; ++i)
                p.drawEllipse(QPointF(8, 8 + i * 4), 1.3, 1.3);
            break;
        case Pic::ProcessSheet:
            drawSheet(p, QRectF(5, 2, 18, 24), blue);
            break;
        case Pic::OpenConsultation:
            p.setPen(QPen(QColor(0xB0, 0x80, 0x20), 1.4));
            p.setBrush(QColor(0xF5, 0xC8, 0x50));
            p.drawRoundedRect(QRectF(2, 7, 24, 17), 2, 2);
            p.drawRect(QRectF(2, 5, 9, 4));
            break;
        case Pic::Packs:
            // Painted from back to front: i = 2 (grey, at 8,5) first and i = 0 (red, at 3,15)
            // last, so the red card lies on top of the stack.
            for (int i = 2; i >= 0; --i) {
                p.setPen(QPen(dark, 1.2));
                p.setBrush(i == 0 ? red : QColor(0xD0, 0xD0, 0xD0));
                p.drawRoundedRect(QRectF(3 + i * 2.5, 15 - i * 5, 20, 9), 2, 2);
            }
            break;
        case Pic::Report:
            drawPrinter(p, red);
            break;
        case Pic::PersonalReport:
            drawPrinter(p, blue);
            p.setPen(Qt::NoPen);
            p.setBrush(blue);
            p.drawEllipse(QPointF(14, 6), 2, 2);
            break;
        case Pic::Search:
            p.setPen(QPen(dark, 3));
            p.setBrush(QColor(0xDD, 0xEE, 0xFF));
            p.drawEllipse(QPointF(11, 11), 7, 7);
            p.setPen(QPen(dark, 4, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(16.5, 16.5), QPointF(24, 24));
            break;
        case Pic::Sms: {
            QPainterPath b;
            b.addRoundedRect(QRectF(2, 3, 24, 16), 4, 4);
            QPainterPath tail;
            tail.moveTo(7, 18);
            tail.lineTo(6, 25);
            tail.lineTo(13, 18);
            tail.closeSubpath();
            p.setPen(Qt::NoPen);
            p.setBrush(green);
            // The bubble and its tail are merged into one path before filling, so no seam shows
            // where the tail meets the rounded rectangle.
            p.drawPath(b.united(tail));
            p.setBrush(Qt::white);
            for (int i = 0; i < 3; ++i)
                p.drawEllipse(QPointF(9 + i * 5, 11), 1.8, 1.8);
            break;
        }
        case Pic::Photo:
            p.setPen(QPen(dark, 1.4));
            p.setBrush(QColor(0x60, 0x60, 0x60));
            p.drawRoundedRect(QRectF(2, 8, 24, 16), 3, 3);
            p.drawRect(QRectF(9, 5, 10, 4));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(14, 16), 5, 5);
            break;
        }
        return QIcon(pm);
    });
}

// The banner's navigation pictures: white on the dark band.
QIcon navPicture(int kind) // 0 first, 1 prior, 2 next, 3 last
{
    // Kinds 2 and 3 point right; kinds 0 and 3 add a bar. For kind 0 the left-pointing triangle
    // has its tip at x = 11 and its base at 20, with the bar at 6–9 (bar then tip). For kind 3 the
    // triangle runs from 4 to its tip at 13, with the bar at 15–18. Kinds 1 and 2 draw a single
    // triangle from 7.5 to 16.5, centred in the 24 px square.
    return ui::drawnOnce(kind, [&] {
        QPixmap pm(24, 24);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const bool right = kind >= 2;
        const bool bar = kind == 0 || kind == 3;
        auto triangle = [&](qreal x) {
            QPainterPath t;
            if (right) {
                t.moveTo(x, 5);
                t.lineTo(x + 9, 12);
                t.lineTo(x, 19);
            } else {
                t.moveTo(x + 9, 5);
                t.lineTo(x, 12);
                t.lineTo(x + 9, 19);
            }
            t.closeSubpath();
            p.drawPath(t);
        };
        if (bar) {
            triangle(right ? 4 : 11);
            p.drawRect(right ? QRectF(15, 5, 3, 14) : QRectF(6, 5, 3, 14));
        } else {
            triangle(7.5);
        }
        return QIcon(pm);
    });
}

// The icon is 8 px smaller than the button: the default 36×36 holds the 28×28 card pictures, and
// the banner's 32×32 holds the 24×24 navigation pictures. Auto-raise keeps the button flat until
// hovered.
QToolButton* pictureButton(
    QWidget* parent, const QString& name, const QIcon& icon, const QString& hint, const QSize& size = { 36, 36 })
{
    auto* b = new ui::FocusMarked<QToolButton>(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setIconSize(size - QSize(8, 8));
    b->setFixedSize(size);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

// ---------------------------------------------------------------- the card

TFpaciente::TFpaciente(QWidget* parent)
    : QDialog(parent)
{
    // Registers the window under the name that `showPatientCard` and
    // `BookingLinks::newPatientCard` test, so only one card opens at a time.
    ui::markWindow(this, QStringLiteral("Fpaciente"));
    setWindowTitle(QStringLiteral("Ficha Médica"));
    setFixedSize(896, 699);

    // All four queries share the main connection; each is parented to the card, so they go away
    // with it.
    db::Connection* c = Fpai->IBODatabase1;
    Qagenda_paciente = new db::Query(c, this);
    Qagenda_paciente->setObjectName(QStringLiteral("Qagenda_paciente"));
    // Bookings of the current patient only. The query is tied to `Fcrm->Ds_Crm` as its master
    // source, which `:num_paciente` names. It is read-only and its data source does not auto-edit,
    // so the Agenda grid can only be looked at.
    Qagenda_paciente->sql() << QStringLiteral("Select * from agenda")
                            << QStringLiteral("where num_paciente=:num_paciente");
    Qagenda_paciente->setReadOnly(true);
    Qagenda_paciente->setMasterSource(Fcrm->Ds_Crm);
    Ds_agenda_paciente = new db::DataSource(Qagenda_paciente, this);
    Ds_agenda_paciente->setObjectName(QStringLiteral("Ds_agenda_paciente"));
    Ds_agenda_paciente->autoEdit = false;

    Qanexos = new db::Query(c, this);
    Qanexos->setObjectName(QStringLiteral("Qanexos"));
    // Attachments can be written back: `anexos_paciente` is the update table and `ID` its key. The
    // `order by id` is what lets `QanexosAfterPost` find a new row at the end.
    Qanexos->sql() << QStringLiteral("Select * from anexos_paciente")
                   << QStringLiteral("where num_paciente=:num_paciente") << QStringLiteral("order by id");
    Qanexos->setUpdateTable(QStringLiteral("anexos_paciente"));
    Qanexos->setKeyField(QStringLiteral("ID"));
    Qanexos->setMasterSource(Fcrm->Ds_Crm);
    Ds_anexo = new db::DataSource(Qanexos, this);
    Ds_anexo->setObjectName(QStringLiteral("Ds_anexo"));

    Qutilizador = new db::Query(c, this);
    Qutilizador->setObjectName(QStringLiteral("Qutilizador"));
    // The user list is read only to turn the `MEDICO` codes in the consultations grid into names.
    Qutilizador->sql() << QStringLiteral("Select * from utilizador") << QStringLiteral("order by cod_utilizador");
    Qutilizador->setReadOnly(true);
    Ds_utilizador = new db::DataSource(Qutilizador, this);
    Ds_utilizador->setObjectName(QStringLiteral("Ds_utilizador"));

    // A scratch query with no fixed SQL, reused for the access log and for duplicating a
    // consultation; each use closes it and resets its SQL and parameters first.
    Qgeral = new db::Query(c, this);
    Qgeral->setObjectName(QStringLiteral("Qgeral"));

    // `connectHandlers` needs every widget and action that `buildUi` creates, so the order of
    // these two calls is fixed.
    buildUi();
    connectHandlers();
    // Enter belongs to the editors and the grids: no button of the card is the dialog's default.
    for (QPushButton* b : findChildren<QPushButton*>())
        b->setAutoDefault(false);
    Fpaciente = this; // only once whole: see ui::markWindow
}

TFpaciente::~TFpaciente()
{
    // A copy made by a save that was never written is not an attachment.
    if (!pendingCopy_.isEmpty())
        QFile::remove(pendingCopy_);
    // The check keeps a card destroyed after another one was registered from clearing the pointer
    // to that other card.
    if (Fpaciente == this)
        Fpaciente = nullptr;
}

// Every use assumes `Fcrm` exists; `showPatientCard` and the booking link refuse to open a card
// without it.
db::Query& TFpaciente::crm() const
{
    return *Fcrm->Qcrm;
}

void TFpaciente::buildUi()
{
    // Every editor of the patient panel binds to this one data source, so they all follow `Qcrm`'s
    // current row and edit state.
    db::DataSource* ds = Fcrm->Ds_Crm;
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Banner with the navigation pictures and "LOGS".
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedHeight(48);
    {
        // The banner is painted once at the dialog's fixed width of 896. A dark left-to-right
        // gradient, a 3 px red line along the bottom, and a red rounded square with a white cross
        // at x 14–36, which the layout's 46 px left margin keeps the title clear of.
        QPixmap pm(896, 48);
        QPainter p(&pm);
        QLinearGradient g(0, 0, 896, 0);
        g.setColorAt(0, QColor(0x26, 0x26, 0x26));
        g.setColorAt(1, QColor(0x60, 0x60, 0x60));
        p.fillRect(pm.rect(), g);
        p.fillRect(QRect(0, 45, 896, 3), ui::colours::red);
        p.setPen(Qt::NoPen);
        p.setBrush(ui::colours::red);
        p.drawRoundedRect(QRectF(14, 11, 22, 22), 4, 4);
        p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(25, 15), QPointF(25, 29));
        p.drawLine(QPointF(18, 22), QPointF(32, 22));
        Image1->setPixmap(pm);
    }
    auto* banner = new QHBoxLayout(Image1);
    banner->setContentsMargins(46, 4, 10, 6);
    auto* title = new QLabel(QStringLiteral("Ficha Médica"), Image1);
    title->setObjectName(QStringLiteral("Label_titulo"));
    QFont tf(QStringLiteral("Verdana"), 14);
    tf.setBold(true);
    title->setFont(tf);
    title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    banner->addWidget(title);
    banner->addStretch(1);
    const QString navStyle
        = QStringLiteral("QToolButton { background: transparent; border: none; }"
                         "QToolButton:hover { background: rgba(255,255,255,40); border-radius: 3px; }");
    Image3 = pictureButton(
        Image1, QStringLiteral("Image3"), navPicture(0), QStringLiteral("Primeiro registo"), { 32, 32 });
    Image4 = pictureButton(
        Image1, QStringLiteral("Image4"), navPicture(1), QStringLiteral("Registo anterior"), { 32, 32 });
    Image5 = pictureButton(
        Image1, QStringLiteral("Image5"), navPicture(2), QStringLiteral("Registo seguinte"), { 32, 32 });
    Image6
        = pictureButton(Image1, QStringLiteral("Image6"), navPicture(3), QStringLiteral("Último registo"), { 32, 32 });
    for (QToolButton* b : { Image3, Image4, Image5, Image6 }) {
        b->setStyleSheet(navStyle);
        banner->addWidget(b);
    }
    banner->addSpacing(10);
    cxButton17 = new QPushButton(QStringLiteral("LOGS"), Image1);
    cxButton17->setObjectName(QStringLiteral("cxButton17"));
    cxButton17->setFixedSize(48, 22);
    cxButton17->setCursor(Qt::PointingHandCursor);
    banner->addWidget(cxButton17);
    root->addWidget(Image1);

    // Patient panel.
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    ui::applyStyle(panel, ui::Style { QColor(Qt::white), QColor(Qt::black), QFont(QStringLiteral("Verdana"), 8) });
    auto* g = new QGridLayout(panel);
    g->setContentsMargins(8, 6, 8, 6);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(4);

    // Three small factories so that each bound editor gets its object name and field in one call.
    // The check boxes store 1 when ticked and 0 when not.
    auto edit = [&](const QString& name, const QString& field) {
        auto* e = new ui::DBEdit(panel);
        e->setObjectName(name);
        e->setDataBinding(ds, field);
        return e;
    };
    auto date = [&](const QString& name, const QString& field) {
        auto* e = new ui::DBDateEdit(panel);
        e->setObjectName(name);
        e->setDataBinding(ds, field);
        return e;
    };
    auto check = [&](const QString& name, const QString& text, const QString& field) {
        auto* e = new ui::DBCheckBox(text, panel);
        e->setObjectName(name);
        e->setValues(1, 0);
        e->setDataBinding(ds, field);
        return e;
    };

    // The patient number is shown but never typed: read-only, narrow and greyed.
    cxnum_paciente = edit(QStringLiteral("cxnum_paciente"), QStringLiteral("NUM_PACIENTE"));
    cxnum_paciente->setReadOnly(true);
    cxnum_paciente->setFixedWidth(58);
    cxnum_paciente->setStyleSheet(QStringLiteral("background: #EEEEEE;"));
    cxDBTextEdit1 = edit(QStringLiteral("cxDBTextEdit1"), QStringLiteral("NOME"));
    cxnum_processo = edit(QStringLiteral("cxnum_processo"), QStringLiteral("NUM_PROCESSO"));
    cxmorada = edit(QStringLiteral("cxmorada"), QStringLiteral("MORADA"));
    cxdata_registo = date(QStringLiteral("cxdata_registo"), QStringLiteral("DATA_REGISTO"));
    cxcod_postal = edit(QStringLiteral("cxcod_postal"), QStringLiteral("COD_POSTAL"));
    cxlocalidade = edit(QStringLiteral("cxlocalidade"), QStringLiteral("LOCALIDADE"));
    cxdata_nascimento = date(QStringLiteral("cxdata_nascimento"), QStringLiteral("DATA_NASCIMENTO"));
    cxcontacto1 = edit(QStringLiteral("cxcontacto1"), QStringLiteral("CONTACTO1"));
    cxcontacto2 = edit(QStringLiteral("cxcontacto2"), QStringLiteral("CONTACTO2"));
    cxregra = check(QStringLiteral("cxregra"), QStringLiteral("Consentimento RGPD"), QStringLiteral("REGRA"));
    // Left empty here; its text is not set anywhere in this file.
    Label16 = new QLabel(panel);
    Label16->setObjectName(QStringLiteral("Label16"));
    QFont bold = Label16->font();
    bold.setBold(true);
    Label16->setFont(bold);
    Label16->setStyleSheet(QStringLiteral("color: #E00B00;"));
    cxfamiliar = edit(QStringLiteral("cxfamiliar"), QStringLiteral("FAMILIAR"));
    cxcontacto_familiar = edit(QStringLiteral("cxcontacto_familiar"), QStringLiteral("CONTACTO_FAMILIAR"));
    cxemail = edit(QStringLiteral("cxemail"), QStringLiteral("EMAIL"));
    cxreceber_newsletter = check(QStringLiteral("cxreceber_newsletter"), QStringLiteral("Receber Newsletters"),
        QStringLiteral("RECEBER_NEWSLETTER"));
    // Stores 1 or 2 in `SEXO`, shown as two options side by side.
    cxsexo = new ui::DBRadioGroup(QStringLiteral("  Sexo  "), panel);
    cxsexo->setObjectName(QStringLiteral("cxsexo"));
    cxsexo->addItem(QStringLiteral("Masculino"), 1);
    cxsexo->addItem(QStringLiteral("Feminimo"), 2);
    cxsexo->setColumns(2);
    cxsexo->setDataBinding(ds, QStringLiteral("SEXO"));
    cxprofissao = edit(QStringLiteral("cxprofissao"), QStringLiteral("PROFISSAO"));
    cxcontribuinte = edit(QStringLiteral("cxcontribuinte"), QStringLiteral("CONTRIBUINTE"));
    cxnum_bi = edit(QStringLiteral("cxnum_bi"), QStringLiteral("NUM_BI"));
    cxcartao_utente = edit(QStringLiteral("cxcartao_utente"), QStringLiteral("CARTAO_UTENTE"));
    cxsubsistema = edit(QStringLiteral("cxsubsistema"), QStringLiteral("SUBSISTEMA"));
    cxnum_beneficiario = edit(QStringLiteral("cxnum_beneficiario"), QStringLiteral("NUM_BENEFICIARIO"));
    cxencaminhado_por = edit(QStringLiteral("cxencaminhado_por"), QStringLiteral("ENCAMINHADO_POR"));
    cxDBMemo1 = new ui::DBMemo(panel);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    cxDBMemo1->setDataBinding(ds, QStringLiteral("NOTAS"));
    cxDBImage1 = new ui::DBImage(panel);
    cxDBImage1->setObjectName(QStringLiteral("cxDBImage1"));
    cxDBImage1->setStretch(true);
    cxDBImage1->setFixedSize(132, 150);
    cxDBImage1->setDataBinding(ds, QStringLiteral("FOTO_PACIENTE"));
    cxButton9 = new QPushButton(picture(Pic::Photo), QStringLiteral("Imagem"), panel);
    cxButton9->setObjectName(QStringLiteral("cxButton9"));
    cxButton9->setFixedWidth(132);

    // Columns: caption, editor, caption, editor, caption, editor, photo.
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(4);
    nameRow->addWidget(cxnum_paciente);
    nameRow->addWidget(cxDBTextEdit1, 1);
    // Seven grid columns: three caption/editor pairs (0–5) and the photo (6). `r` counts rows so
    // that the photo column can span all of them at the end.
    int r = 0;
    g->addWidget(ui::caption(QStringLiteral("Nome"), panel), r, 0);
    g->addLayout(nameRow, r, 1, 1, 3);
    g->addWidget(ui::caption(QStringLiteral("Nº Processo"), panel), r, 4);
    g->addWidget(cxnum_processo, r, 5);
    ++r;
    g->addWidget(ui::caption(QStringLiteral("Morada"), panel), r, 0);
    g->addWidget(cxmorada, r, 1, 1, 3);
    g->addWidget(ui::caption(QStringLiteral("Data Registo"), panel), r, 4);
    g->addWidget(cxdata_registo, r, 5);
    ++r;
    g->addWidget(ui::caption(QStringLiteral("Cód. Postal"), panel), r, 0);
    g->addWidget(cxcod_postal, r, 1);
    g->addWidget(ui::caption(QStringLiteral("Localidade"), panel), r, 2);
    g->addWidget(cxlocalidade, r, 3);
    g->addWidget(ui::caption(QStringLiteral("Data Nasc."), panel), r, 4);
    g->addWidget(cxdata_nascimento, r, 5);
    ++r;
    g->addWidget(ui::caption(QStringLiteral("Contacto 1"), panel), r, 0);
    g->addWidget(cxcontacto1, r, 1);
    g->addWidget(ui::caption(QStringLiteral("Contacto 2"), panel), r, 2);
    g->addWidget(cxcontacto2, r, 3);
    g->addWidget(Label16, r, 5);
    ++r;
    g->addWidget(ui::caption(QStringLiteral("Familiar"), panel), r, 0);
    g->addWidget(cxfamiliar, r, 1);
    g->addWidget(ui::caption(QStringLiteral("Contacto"), panel), r, 2);
    g->addWidget(cxcontacto_familiar, r, 3);
    g->addWidget(cxregra, r, 5);
    ++r;
    g->addWidget(ui::caption(QStringLiteral("E-mail"), panel), r, 0);
    g->addWidget(cxemail, r, 1, 1, 3);
    g->addWidget(cxreceber_newsletter, r, 5);
    ++r;
    g->addWidget(ui::caption(QStringLiteral("Profissão"), panel), r, 0);
    g->addWidget(cxprofissao, r, 1);
    g->addWidget(ui::caption(QStringLiteral("Contribuinte"), panel), r, 2);
    g->addWidget(cxcontribuinte, r, 3);
    // The sex group takes two rows and two columns (4–5) beside the profession and ID-card rows.
    g->addWidget(cxsexo, r, 4, 2, 2);
    ++r;
    g->addWidget(ui::caption(QStringLiteral("Nº CC"), panel), r, 0);
    g->addWidget(cxnum_bi, r, 1);
    g->addWidget(ui::caption(QStringLiteral("Nº Utente"), panel), r, 2);
    g->addWidget(cxcartao_utente, r, 3);
    ++r;
    g->addWidget(ui::caption(QStringLiteral("Subsistema"), panel), r, 0);
    g->addWidget(cxsubsistema, r, 1);
    g->addWidget(ui::caption(QStringLiteral("Nº Beneficiário"), panel), r, 2);
    g->addWidget(cxnum_beneficiario, r, 3);
    auto* notas = ui::caption(QStringLiteral("Notas"), panel);
    notas->setAlignment(Qt::AlignRight | Qt::AlignTop);
    g->addWidget(notas, r, 4);
    // The notes memo spans two rows, so it is sized to two editor heights plus the one vertical
    // gap between them. For example, two 20 px rows and the 4 px spacing give a memo 44 px high.
    g->addWidget(cxDBMemo1, r, 5, 2, 1);
    ++r;
    g->addWidget(ui::caption(QStringLiteral("Encaminhado por"), panel), r, 0);
    g->addWidget(cxencaminhado_por, r, 1, 1, 3);
    ++r;
    auto* photo = new QVBoxLayout;
    photo->setSpacing(4);
    photo->addWidget(cxDBImage1);
    photo->addWidget(cxButton9);
    photo->addStretch(1);
    // Column 6, from row 0 across all `r` rows, aligned to the top so the photo does not stretch
    // with the panel.
    g->addLayout(photo, 0, 6, r, 1, Qt::AlignTop);
    cxDBMemo1->setFixedHeight(2 * cxmorada->sizeHint().height() + g->verticalSpacing());
    // Extra width goes to the editor columns in the ratio 3:3:2; caption columns keep their
    // natural width.
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 3);
    g->setColumnStretch(5, 2);
    root->addWidget(panel);

    // "Historial Clínico" and its picture buttons.
    Label_historial = new QLabel(QStringLiteral("Historial Clínico"), this);
    Label_historial->setObjectName(QStringLiteral("Label_historial"));
    Label_historial->setIndent(8);
    Label_historial->setFixedHeight(22);
    ui::applyStyle(Label_historial, ui::cxStyle(3));
    QFont hf = Label_historial->font();
    hf.setBold(true);
    Label_historial->setFont(hf);
    root->addWidget(Label_historial);

    auto* history = new QFrame(this);
    history->setObjectName(QStringLiteral("Panel_historial"));
    ui::applyStyle(history, ui::Style { QColor(Qt::white), std::nullopt, std::nullopt });
    auto* hl = new QHBoxLayout(history);
    hl->setContentsMargins(6, 2, 6, 2);
    hl->setSpacing(4);
    cxButton1 = pictureButton(
        history, QStringLiteral("cxButton1"), picture(Pic::Consultation), QStringLiteral("Nova consulta"));
    cxButton10
        = pictureButton(history, QStringLiteral("cxButton10"), picture(Pic::Booking), QStringLiteral("Nova marcação"));
    cxButton13 = pictureButton(history, QStringLiteral("cxButton13"), picture(Pic::Pathology),
        QStringLiteral("Listagem de consultas por patologia"));
    cxButton12 = pictureButton(
        history, QStringLiteral("cxButton12"), picture(Pic::ProcessSheet), QStringLiteral("Folha de processo"));
    cxButton11 = pictureButton(
        history, QStringLiteral("cxButton11"), picture(Pic::OpenConsultation), QStringLiteral("Abrir consulta"));
    cxButton15 = pictureButton(
        history, QStringLiteral("cxButton15"), picture(Pic::Packs), QStringLiteral("Lançamento de sessões"));
    for (QToolButton* b : { cxButton1, cxButton10, cxButton13, cxButton12, cxButton11, cxButton15 })
        hl->addWidget(b);
    // These four start hidden and nothing in this file shows them, so only new consultation and
    // new booking appear at first.
    for (QToolButton* b : { cxButton13, cxButton12, cxButton11, cxButton15 })
        b->setVisible(false);
    hl->addStretch(1);
    root->addWidget(history);

    // Tabs, on the right side.
    cxPageControl1 = new QTabWidget(this);
    cxPageControl1->setObjectName(QStringLiteral("cxPageControl1"));
    cxPageControl1->setTabPosition(QTabWidget::East);

    cxTabSheet1 = new QWidget;
    cxTabSheet1->setObjectName(QStringLiteral("cxTabSheet1"));
    auto* t1 = new QVBoxLayout(cxTabSheet1);
    t1->setContentsMargins(0, 0, 0, 0);
    cxGrid1DBTableView1 = new ui::DBGrid(cxTabSheet1);
    cxGrid1DBTableView1->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    cxGrid1DBTableView1->addColumn(QStringLiteral("ID"), QStringLiteral("Nº"), 50);
    cxGrid1DBTableView1->addColumn(QStringLiteral("DATA"), QStringLiteral("Data"), 80);
    const int descricao = cxGrid1DBTableView1->addColumn(
        QStringLiteral("DESCRICAO_CONSULTA"), QStringLiteral("Descrição da Consulta"), 380);
    const int terapeuta = cxGrid1DBTableView1->addColumn(QStringLiteral("MEDICO"), QStringLiteral("Terapeuta"), 140);
    cxGrid1DBTableView1->addColumn(QStringLiteral("UTILIZADOR"), QStringLiteral("Utilizador"), 110);
    cxGrid1DBTableView1->addColumn(QStringLiteral("PESO"), QStringLiteral("Peso"), 50, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("ALTURA"), QStringLiteral("Altura"), 50, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("TENSAO_ARTERIAL"), QStringLiteral("Tensão Art."), 60, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("PULSO"), QStringLiteral("Pulso"), 50, false);
    cxGrid1DBTableView1->addColumn(QStringLiteral("DESCRICAO"), QStringLiteral("Nota"), 120, false);
    // Consultation descriptions are stored as rich text. The grid shows their plain text with line
    // breaks turned into spaces, so each row stays one line.
    cxGrid1DBTableView1->setColumnDisplay(descricao, [](const QVariant& v, int) {
        return richtext::plainText(v.toString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    });
    // Turns the therapist code into a user name by scanning `Qutilizador` row by row for a
    // `COD_UTILIZADOR` equal to the code. For a code of 7 it shows the `NOME` of the user whose
    // code is 7. It shows nothing for a null value, for a code with no user, or while the user
    // list is closed.
    cxGrid1DBTableView1->setColumnDisplay(terapeuta, [this](const QVariant& v, int) {
        if (v.isNull() || !Qutilizador->active())
            return QString();
        for (int row = 0; row < Qutilizador->rowCount(); ++row)
            if (Qutilizador->valueAt(row, Qutilizador->field(QStringLiteral("COD_UTILIZADOR")).index()).toLongLong()
                == v.toLongLong())
                return Qutilizador->valueAt(row, Qutilizador->field(QStringLiteral("NOME")).index()).toString();
        return QString();
    });
    cxGrid1DBTableView1->horizontalHeader()->setSectionResizeMode(descricao, QHeaderView::Stretch);
    cxGrid1DBTableView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The consultations come from the patient list's own history data source, so they follow the
    // same patient as the panel.
    cxGrid1DBTableView1->setDataSource(Fcrm->Ds_historico);
    cxGrid1DBTableView1->setContextMenuPolicy(Qt::CustomContextMenu);
    t1->addWidget(cxGrid1DBTableView1);
    // Hidden, yet connected: its click writes the same access-log row that showing the card
    // writes.
    Button1 = new QPushButton(QStringLiteral("LOG Consulta Ficha Paciente"), cxTabSheet1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setVisible(false);
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    DuplicarRegisto1 = PopupMenu1->addAction(QStringLiteral("Duplicar Registo"));
    DuplicarRegisto1->setObjectName(QStringLiteral("DuplicarRegisto1"));

    cxTabSheet2 = new QWidget;
    cxTabSheet2->setObjectName(QStringLiteral("cxTabSheet2"));
    auto* t2 = new QVBoxLayout(cxTabSheet2);
    t2->setContentsMargins(0, 0, 0, 0);
    cxGridDBTableView1 = new ui::DBGrid(cxTabSheet2);
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->addColumn(QStringLiteral("DATAHORA_INICIO"), QStringLiteral("Inicio"), 125);
    cxGridDBTableView1->addColumn(QStringLiteral("DATAHORA_FIM"), QStringLiteral("Fim"), 125);
    cxGridDBTableView1->addColumn(QStringLiteral("TITULO"), QStringLiteral("Assunto"), 200);
    const int texto = cxGridDBTableView1->addColumn(QStringLiteral("TEXTO"), QStringLiteral("Texto"), 180);
    cxGridDBTableView1->addColumn(QStringLiteral("RESOURCE_ID"), QStringLiteral("Terapeuta"), 110);
    cxGridDBTableView1->addColumn(QStringLiteral("UTILIZADOR"), QStringLiteral("Utilizador"), 100);
    cxGridDBTableView1->horizontalHeader()->setSectionResizeMode(texto, QHeaderView::Stretch);
    cxGridDBTableView1->setDataSource(Ds_agenda_paciente);
    t2->addWidget(cxGridDBTableView1);

    cxTabSheet3 = new QWidget;
    cxTabSheet3->setObjectName(QStringLiteral("cxTabSheet3"));
    auto* t3 = new QVBoxLayout(cxTabSheet3);
    t3->setContentsMargins(0, 0, 0, 0);
    t3->setSpacing(0);
    cxGridDBTableView2NewItemRow = ui::newItemRow(cxTabSheet3, QStringLiteral("cxGridDBTableView2NewItemRow"));
    t3->addWidget(cxGridDBTableView2NewItemRow);
    cxGridDBTableView2 = new ui::DBGrid(cxTabSheet3);
    cxGridDBTableView2->setObjectName(QStringLiteral("cxGridDBTableView2"));
    // The first two columns are hidden; only the name and the location cells can be typed in.
    cxGridDBTableView2->addColumn(QStringLiteral("ID"), QString(), 40, false);
    cxGridDBTableView2->addColumn(QStringLiteral("NUM_PACIENTE"), QString(), 40, false);
    cxGridDBTableView2->addColumn(QStringLiteral("DATA_ANEXO"), QStringLiteral("Data"), 80);
    const int nome = cxGridDBTableView2->addColumn(QStringLiteral("NOME_ANEXO"), QStringLiteral("Nome Anexo"), 220);
    const int caminho = cxGridDBTableView2->addColumn(QStringLiteral("CAMINHO"), QStringLiteral("Localização"), 320);
    cxGridDBTableView2->addColumn(QStringLiteral("UTILIZADOR"), QStringLiteral("Utilizador"), 100);
    const int abrir = cxGridDBTableView2->addColumn(QStringLiteral("ABRIR"), QStringLiteral("Abrir"), 44);
    cxGridDBTableView2->setColumnEditable(nome, true);
    cxGridDBTableView2->setColumnEditable(caminho, true);
    cxGridDBTableView2->setItemDelegateForColumn(nome, new ui::CellDelegate(cxGridDBTableView2));
    // The location cell's button picks a file for the row that was clicked. The grid first moves
    // to that row, and if it cannot, the click does nothing.
    cxGridDBTableView2->setItemDelegateForColumn(
        caminho, new ui::EllipsisDelegate(cxGridDBTableView2, false, [this](int row) {
            ui::guarded([&] {
                if (cxGridDBTableView2->moveToRow(row))
                    cxGridDBTableView2CAMINHOPropertiesButtonClick();
            });
        }));
    // The "Abrir" column's button opens the row's file, after the same move to the clicked row.
    cxGridDBTableView2->setItemDelegateForColumn(
        abrir, new ui::EllipsisDelegate(cxGridDBTableView2, true, [this](int row) {
            ui::guarded([&] {
                if (cxGridDBTableView2->moveToRow(row))
                    cxGridDBTableView2ABRIRPropertiesButtonClick();
            });
        }));
    cxGridDBTableView2->horizontalHeader()->setSectionResizeMode(caminho, QHeaderView::Stretch);
    // Tab moves between cells of the attachments grid instead of leaving it.
    cxGridDBTableView2->setTabKeyNavigation(true);
    cxGridDBTableView2->setDataSource(Ds_anexo);
    cxGridDBTableView2->setContextMenuPolicy(Qt::CustomContextMenu);
    t3->addWidget(cxGridDBTableView2, 1);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Inserir1 = PopupMenu2->addAction(
        ui::RecordToolbar::picture(ui::RecordToolbar::New, { 16, 16 }), QStringLiteral("Inserir"));
    Inserir1->setObjectName(QStringLiteral("Inserir1"));
    Editar1 = PopupMenu2->addAction(
        ui::RecordToolbar::picture(ui::RecordToolbar::Edit, { 16, 16 }), QStringLiteral("Editar"));
    Editar1->setObjectName(QStringLiteral("Editar1"));
    Guardar1 = PopupMenu2->addAction(
        ui::RecordToolbar::picture(ui::RecordToolbar::Save, { 16, 16 }), QStringLiteral("Guardar"));
    Guardar1->setObjectName(QStringLiteral("Guardar1"));
    Cancelar1 = PopupMenu2->addAction(
        ui::RecordToolbar::picture(ui::RecordToolbar::Cancel, { 16, 16 }), QStringLiteral("Cancelar"));
    Cancelar1->setObjectName(QStringLiteral("Cancelar1"));
    Eliminar1 = PopupMenu2->addAction(
        ui::RecordToolbar::picture(ui::RecordToolbar::Delete, { 16, 16 }), QStringLiteral("Eliminar"));
    Eliminar1->setObjectName(QStringLiteral("Eliminar1"));

    cxPageControl1->addTab(cxTabSheet1, QStringLiteral("  Consultas  "));
    cxPageControl1->addTab(cxTabSheet2, QStringLiteral("  Agenda  "));
    cxPageControl1->addTab(cxTabSheet3, QStringLiteral("Anexos"));
    root->addWidget(cxPageControl1, 1);

    // Bottom toolbar.
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel3"));
    bottom->setFixedHeight(44);
    ui::applyStyle(bottom, ui::Style { QColor(Qt::white), std::nullopt, std::nullopt });
    auto* bl = new QHBoxLayout(bottom);
    bl->setContentsMargins(6, 3, 6, 3);
    bl->setSpacing(4);
    using RT = ui::RecordToolbar;
    // Patient record actions come first, then, after a gap, the reports, search and SMS.
    cxButton2 = pictureButton(bottom, QStringLiteral("cxButton2"), RT::picture(RT::New), QStringLiteral("Novo"));
    cxButton3 = pictureButton(bottom, QStringLiteral("cxButton3"), RT::picture(RT::Edit), QStringLiteral("Editar"));
    cxButton5 = pictureButton(bottom, QStringLiteral("cxButton5"), RT::picture(RT::Save), QStringLiteral("Gravar"));
    cxButton4 = pictureButton(bottom, QStringLiteral("cxButton4"), RT::picture(RT::Cancel), QStringLiteral("Cancelar"));
    cxButton6 = pictureButton(bottom, QStringLiteral("cxButton6"), RT::picture(RT::Delete), QStringLiteral("Eliminar"));
    cxButton7 = pictureButton(
        bottom, QStringLiteral("cxButton7"), picture(Pic::Report), QStringLiteral("Relatório de historial clínico"));
    cxButton8 = pictureButton(
        bottom, QStringLiteral("cxButton8"), picture(Pic::Search), QStringLiteral("Pesquisar paciente"));
    cxButton14 = pictureButton(bottom, QStringLiteral("cxButton14"), picture(Pic::Sms), QStringLiteral("Enviar SMS"));
    cxButton16 = pictureButton(bottom, QStringLiteral("cxButton16"), picture(Pic::PersonalReport),
        QStringLiteral("Relatório de dados pessoais"));
    for (QToolButton* b : { cxButton2, cxButton3, cxButton5, cxButton4, cxButton6 })
        bl->addWidget(b);
    bl->addSpacing(16);
    for (QToolButton* b : { cxButton7, cxButton8, cxButton14, cxButton16 })
        bl->addWidget(b);
    bl->addStretch(1);
    root->addWidget(bottom);
}

void TFpaciente::connectHandlers()
{
    // Each handler runs inside `ui::guarded`. Handlers rely on it when they throw `db::Abort`
    // after showing their own warning, and the throw ends the handler there.
    auto on = [this](QAbstractButton* b, void (TFpaciente::*handler)()) {
        connect(b, &QAbstractButton::clicked, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    on(Image3, &TFpaciente::Image3Click);
    on(Image4, &TFpaciente::Image4Click);
    on(Image5, &TFpaciente::Image5Click);
    on(Image6, &TFpaciente::Image6Click);
    on(cxButton17, &TFpaciente::cxButton17Click);
    on(cxButton9, &TFpaciente::cxButton9Click);
    on(cxButton1, &TFpaciente::cxButton1Click);
    on(cxButton10, &TFpaciente::cxButton10Click);
    on(cxButton11, &TFpaciente::cxButton11Click);
    on(cxButton12, &TFpaciente::cxButton12Click);
    on(cxButton13, &TFpaciente::cxButton13Click);
    on(cxButton15, &TFpaciente::cxButton15Click);
    on(cxButton2, &TFpaciente::cxButton2Click);
    on(cxButton3, &TFpaciente::cxButton3Click);
    on(cxButton5, &TFpaciente::cxButton5Click);
    on(cxButton4, &TFpaciente::cxButton4Click);
    on(cxButton6, &TFpaciente::cxButton6Click);
    on(cxButton7, &TFpaciente::cxButton7Click);
    on(cxButton8, &TFpaciente::cxButton8Click);
    on(cxButton14, &TFpaciente::cxButton14Click);
    on(cxButton16, &TFpaciente::cxButton16Click);
    // The new-item row above the attachments grid inserts an attachment just like the menu's
    // Inserir.
    on(cxGridDBTableView2NewItemRow, &TFpaciente::Inserir1Click);
    // Logged with the same text as a showing of the card.
    connect(Button1, &QPushButton::clicked, this, [this] { ui::guarded([&] { Button1Click(logConsulta); }); });

    // A double click on a row opens it, and so does Return on the current row.
    auto opens = [this](ui::DBGrid* grid, void (TFpaciente::*handler)()) {
        connect(grid, &ui::DBGrid::doubleClicked, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
        connect(grid, &ui::DBGrid::keyPressed, this, [this, grid, handler](int key, Qt::KeyboardModifiers) {
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && grid->currentIndex().isValid())
                ui::guarded([&] { (this->*handler)(); });
        });
    };
    opens(cxGrid1DBTableView1, &TFpaciente::cxGrid1DBTableView1DblClick);
    opens(cxGridDBTableView1, &TFpaciente::cxGridDBTableView1DblClick);
    // Each grid's own menu opens at the clicked point, mapped from viewport coordinates to the
    // screen.
    connect(cxGrid1DBTableView1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMenu1->popup(cxGrid1DBTableView1->viewport()->mapToGlobal(pos)); });
    connect(cxGridDBTableView2, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& pos) { PopupMenu2->popup(cxGridDBTableView2->viewport()->mapToGlobal(pos)); });
    auto act = [this](QAction* a, void (TFpaciente::*handler)()) {
        connect(a, &QAction::triggered, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    act(DuplicarRegisto1, &TFpaciente::DuplicarRegisto1Click);
    act(Inserir1, &TFpaciente::Inserir1Click);
    act(Editar1, &TFpaciente::Editar1Click);
    act(Guardar1, &TFpaciente::Guardar1Click);
    act(Cancelar1, &TFpaciente::Cancelar1Click);
    act(Eliminar1, &TFpaciente::Eliminar1Click);

    // The attachment query calls back into the card around each change; a throw from a `before`
    // handler stops that change.
    Qanexos->events.beforeInsert = [this](db::Query&) { QanexosBeforeInsert(); };
    Qanexos->events.afterInsert = [this](db::Query&) { QanexosAfterInsert(); };
    Qanexos->events.beforeEdit = [this](db::Query&) { QanexosBeforeEdit(); };
    Qanexos->events.beforeDelete = [this](db::Query&) { QanexosBeforeDelete(); };
    Qanexos->events.beforePost = [this](db::Query&) { QanexosBeforePost(); };
    Qanexos->events.afterPost = [this](db::Query&) { QanexosAfterPost(); };
    // A cancelled row whose save had already copied its file leaves no stray copy in the folder.
    Qanexos->events.afterCancel = [this](db::Query&) {
        if (!pendingCopy_.isEmpty())
            QFile::remove(pendingCopy_);
        pendingCopy_.clear();
    };
}

// ---------------------------------------------------------------- showing, activating, closing

void TFpaciente::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only Qt's own show reads the data; shows that come from the window system (for example
    // restoring a minimised window) are skipped.
    if (e->spontaneous())
        return;
    // One failure, one box: when the showing could not read (the server down), the activation's
    // read fails the same way.
    if (ui::guarded([this] { FormShow(); }))
        ui::guarded([this] { FormActivate(); });
    else
        activateQuietly();
}

void TFpaciente::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    // Each time the card becomes the active window again, the age label and the bookings list are
    // refreshed, and any read error is swallowed.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        activateQuietly();
}

// The bookings list is closed here only after a read that failed and said so (the showing, a move
// of the patient, a refresh): reading it again on activation says nothing more, or the closing of
// each box, which activates the card again, would bring up the next.
void TFpaciente::activateQuietly()
{
    ui::guarded([this] {
        try {
            // Only database errors are swallowed here; anything else still reaches `ui::guarded`.
            FormActivate();
        } catch (const db::DbError&) {
        }
    });
}

void TFpaciente::FormShow()
{
    // The tabs the user may see are set before anything is read: a read that fails leaves none open.
    const bool history = historyAllowed();
    // Without the history right the Consultas tab is hidden and Agenda becomes the current tab.
    cxPageControl1->setTabVisible(0, history);
    cxPageControl1->setCurrentIndex(history ? 0 : 1);
    // The user list is opened before the grid is told its columns changed, so the therapist names
    // can be looked up when the grid redraws.
    Qanexos->open();
    Qutilizador->open();
    cxGrid1DBTableView1->queryModel()->columnsChanged(); // the professional names are there now
    // Each showing of the card is logged for the patient on screen.
    Button1Click(logConsulta);
}

void TFpaciente::FormActivate()
{
    Fcrm->QcrmAfterScroll(); // the age label
    // Opened only when closed, so activating the card does not re-read bookings that are already
    // there; a failed read leaves it closed for the next activation to retry.
    if (!Qagenda_paciente->active())
        Qagenda_paciente->open();
}

bool TFpaciente::FormClose()
{
    // An attachment being typed is not dropped without asking either.
    for (db::Query* q : { &crm(), Qanexos }) {
        if (!q->isEditing())
            continue;
        if (!ui::Dialogs::askYesNo(ui::BoxKind::Confirmation, cancelarRegisto))
            return false;
        q->cancel();
    }
    return true;
}

void TFpaciente::reject()
{
    // If `FormClose` throws, `close` stays false and the card stays open.
    bool close = false;
    ui::guarded([&] { close = FormClose(); });
    if (close)
        QDialog::reject();
}

// ---------------------------------------------------------------- access log, rights, navigation

void TFpaciente::Button1Click(const QString& descricao)
{
    // Nothing is logged with no patient list, an empty or closed list, or a patient without a
    // number, such as a new row not yet saved.
    if (!Fcrm || !crm().active() || crm().isEmpty())
        return;
    const QString num = crm().field(QStringLiteral("NUM_PACIENTE")).asString();
    if (num.isEmpty())
        return;
    Qgeral->close();
    Qgeral->sql().clear();
    // One log row per call, with id 0 and the server's current timestamp. The user is the
    // logged-in user's `NOME`, and the origin is always "Ficha Paciente".
    Qgeral->sql() << QStringLiteral("insert into log_cliente (id,num_cliente,descricao,utilizador,datahora,origem)")
                  << QStringLiteral("values (0,:num_cliente,:descricao,:utilizador,current_timestamp,:origem)");
    Qgeral->clearParams();
    Qgeral->setParam(QStringLiteral("num_cliente"), crm().field(QStringLiteral("NUM_PACIENTE")).value());
    Qgeral->setParam(QStringLiteral("descricao"), descricao);
    Qgeral->setParam(QStringLiteral("utilizador"), Fpai->Qutilizador->field(QStringLiteral("NOME")).asString());
    Qgeral->setParam(QStringLiteral("origem"), QStringLiteral("Ficha Paciente"));
    Qgeral->execSQL();
}

bool TFpaciente::fromBookingDialog() const
{
    // While the booking dialog is open, moving or searching patients here is refused, as is
    // opening or adding bookings.
    return ui::windowExists(QStringLiteral("Fmarcacao"));
}

bool TFpaciente::historyAllowed() const
{
    // The history right is the logged-in user's `VER_HISTORICO` being exactly 1; any other value
    // denies it.
    return Fpai->Qutilizador->field(QStringLiteral("VER_HISTORICO")).asInteger() == 1;
}

// `move` is one of `Qcrm`'s moves; the first-record button passes `&db::Query::first`, for
// example.
void TFpaciente::navigate(void (db::Query::*move)())
{
    if (fromBookingDialog())
        return;
    // An attachment being typed belongs to the patient shown now.
    if (Qanexos->isEditing())
        Qanexos->checkBrowseMode();
    (crm().*move)(); // posts a pending edit of the patient first
    // A move is logged even at the first or last row, where the cursor stays on the same patient.
    Button1Click(logConsulta);
}

void TFpaciente::Image3Click()
{
    navigate(&db::Query::first);
}
void TFpaciente::Image4Click()
{
    navigate(&db::Query::prior);
}
void TFpaciente::Image5Click()
{
    navigate(&db::Query::next);
}
void TFpaciente::Image6Click()
{
    navigate(&db::Query::last);
}

// ---------------------------------------------------------------- record toolbar

void TFpaciente::cxButton2Click()
{
    // New and Edit act only from browse mode; while a row is being edited or inserted they do
    // nothing.
    if (crm().state() == db::Query::Browse)
        crm().append();
}

void TFpaciente::cxButton3Click()
{
    if (crm().state() == db::Query::Browse)
        crm().edit();
}

void TFpaciente::cxButton5Click()
{
    // After the post, `reject` goes through `FormClose`, finds nothing being edited and closes the
    // card. If the post throws, the card stays open with the row still being edited.
    if (crm().isEditing())
        crm().post();
    reject();
}

void TFpaciente::cxButton4Click()
{
    if (!crm().isEditing())
        return;
    // The patient's changes are dropped only on a yes, and then the card closes.
    if (!ui::Dialogs::askYesNo(ui::BoxKind::Confirmation, cancelarRegisto))
        return;
    crm().cancel();
    reject();
}

void TFpaciente::cxButton6Click()
{
    // Only a saved, shown patient can be deleted. After the delete the card closes, since its row
    // is gone.
    if (crm().state() != db::Query::Browse || crm().isEmpty())
        return;
    const QString nome = crm().field(QStringLiteral("NOME")).asString();
    if (!ui::Dialogs::askYesNo(
            ui::BoxKind::Confirmation, QStringLiteral("Deseja eliminar o paciente ") + nome + QStringLiteral(" ?")))
        return;
    crm().remove();
    reject();
}

// ---------------------------------------------------------------- other buttons

void TFpaciente::cxButton7Click()
{
    // A denied right warns and aborts, so neither the report nor the log runs.
    if (!historyAllowed()) {
        ui::Dialogs::warning(semPermissao);
        throw db::Abort();
    }
    // An unset hook counts as not shown. The card is refreshed either way, but only a report that
    // was shown is logged.
    const bool shown = PatientCardLinks::clinicalHistoryReport && PatientCardLinks::clinicalHistoryReport();
    FormActivate();
    if (shown)
        Button1Click(logHistorial);
}

void TFpaciente::cxButton16Click()
{
    const bool shown = PatientCardLinks::personalDataReport && PatientCardLinks::personalDataReport();
    FormActivate();
    if (shown)
        Button1Click(logDadosPessoais);
}

void TFpaciente::cxButton12Click()
{
    if (PatientCardLinks::processSheet)
        PatientCardLinks::processSheet();
    FormActivate();
}

void TFpaciente::cxButton13Click()
{
    if (!historyAllowed()) {
        ui::Dialogs::warning(semPermissao);
        throw db::Abort();
    }
    if (PatientCardLinks::pathologyListing)
        PatientCardLinks::pathologyListing();
    FormActivate();
}

void TFpaciente::cxButton15Click()
{
    if (PatientCardLinks::sessionPacks)
        PatientCardLinks::sessionPacks();
    FormActivate();
}

void TFpaciente::cxButton8Click()
{
    if (fromBookingDialog() || !Fcrm)
        return;
    // The card itself is not rebuilt: its editors and grids follow whatever row `Qcrm` ends on.
    Fcrm->cxButton1Click(); // the patient search dialog; the chosen patient becomes Qcrm's current row
    FormActivate();
}

// The first of the two contacts that starts with '9' is used. For ("212345678", "912345678") that
// is the second. When neither starts with '9' the result is empty, and the SMS hook gets no
// recipient.
QString TFpaciente::smsRecipient(const QString& contacto1, const QString& contacto2)
{
    if (contacto1.startsWith(QLatin1Char('9')))
        return contacto1;
    if (contacto2.startsWith(QLatin1Char('9')))
        return contacto2;
    return {};
}

void TFpaciente::cxButton14Click()
{
    // The sender comes from the settings row only when it is open; otherwise it is empty.
    const QString remetente
        = Fpai->Qregisto->active() ? Fpai->Qregisto->field(QStringLiteral("REMETENTE_SMS")).asString() : QString();
    QString para;
    if (crm().active() && !crm().isEmpty())
        para = smsRecipient(
            crm().field(QStringLiteral("CONTACTO1")).asString(), crm().field(QStringLiteral("CONTACTO2")).asString());
    if (PatientCardLinks::singleSms)
        PatientCardLinks::singleSms(remetente, para);
    FormActivate();
}

void TFpaciente::cxButton17Click()
{
    // Only users whose `ADMINISTRADOR` is 1 may see the logs.
    if (Fpai->Qutilizador->field(QStringLiteral("ADMINISTRADOR")).asInteger() != 1) {
        ui::Dialogs::warning(semPermissao);
        throw db::Abort();
    }
    {
        // The viewer lives in its own block, so it is destroyed before the card refreshes.
        TFlogs viewer(this);
        ui::showModal(viewer);
    }
    FormActivate();
}

void TFpaciente::cxButton9Click()
{
    // The picture is written into the patient row, so that row must already be in edit or insert
    // mode.
    if (!crm().isEditing()) {
        ui::Dialogs::warning(QStringLiteral("Atenção a tabela está em modo de consulta, terá de editar o registo para "
                                            "poder adicionar a imagem!!"));
        return;
    }
    const QString path = ui::Dialogs::openFileName(QStringLiteral("Imagem"), QStringLiteral("Bitmaps (*.bmp)"));
    if (path.isEmpty())
        return;
    // New pictures are bitmaps (".bmp" exactly); pictures already stored in JPEG or PNG still show.
    const QString badFormat = QStringLiteral("Atenção o ficheiro de imagem terá de ser em formato Bitmap (*.bmp)");
    // The test is case-sensitive: "foto.bmp" passes, while "foto.BMP" is refused even though the
    // dialog's filter lists it.
    if (!path.endsWith(QStringLiteral(".bmp"))) {
        ui::Dialogs::warning(badFormat);
        throw db::Abort();
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ui::Dialogs::warning(QStringLiteral("Atenção não foi possível abrir o ficheiro de imagem %1").arg(path));
        throw db::Abort();
    }
    const QByteArray bytes = file.readAll();
    QImage probe;
    // The bytes must decode as an image before anything is stored, so a renamed non-image file is
    // refused.
    if (!probe.loadFromData(bytes)) {
        ui::Dialogs::warning(badFormat);
        throw db::Abort();
    }
    // The source path goes into `FOTO` and the file's bytes into `FOTO_PACIENTE`, the field the
    // photo widget shows.
    crm().field(QStringLiteral("FOTO")).setValue(path);
    crm().field(QStringLiteral("FOTO_PACIENTE")).setValue(bytes);
}

// ---------------------------------------------------------------- consultations

void TFpaciente::cxButton1Click()
{
    if (!historyAllowed()) {
        ui::Dialogs::warning(semPermissao);
        throw db::Abort();
    }
    // The new consultation needs a saved patient, so a patient still being inserted is posted
    // first; a refused post throws and no consultation is made.
    if (crm().state() == db::Query::Insert)
        crm().post(); // a new patient is saved first
    if (PatientCardLinks::newConsultation)
        PatientCardLinks::newConsultation();
    FormActivate();
}

void TFpaciente::cxGrid1DBTableView1DblClick()
{
    if (PatientCardLinks::openConsultation)
        PatientCardLinks::openConsultation();
    FormActivate();
}

void TFpaciente::cxButton11Click()
{
    if (!historyAllowed()) {
        ui::Dialogs::warning(semPermissao);
        throw db::Abort();
    }
    // With no consultation to open, a warning replaces the open; otherwise this reuses the
    // double-click path on the current consultation.
    if (!Fcrm->Qhistorico->active() || Fcrm->Qhistorico->isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("Ficha médica sem histórico clínico!!"));
        return;
    }
    cxGrid1DBTableView1DblClick();
}

void TFpaciente::DuplicarRegisto1Click()
{
    // Requires the insert right through the main form's check, which may throw before anything is
    // read.
    Fpai->verifica_inserir();
    db::Query& h = *Fcrm->Qhistorico;
    if (!h.active() || h.isEmpty() || h.field(QStringLiteral("ID")).isNull())
        return;
    if (h.isEditing())
        return; // a record being written is not a source to copy
    // The columns copied from the source consultation. Their values are read first by upper-case
    // field name and written back in the same order.
    const QStringList columns = QStringLiteral(
        "num_paciente;peso;altura;tensao_arterial;pulso;descricao_consulta;exames_clinicos;exames_imagem;"
        "diagnostico;tratamento;observacoes;anexo;medico;descricao;cod_lesao;cod_grupo_lesao;cod_sublesao;"
        "primeira_consulta")
                                    .split(QLatin1Char(';'));
    QVariantList values;
    for (const QString& c : columns)
        values << h.field(c.toUpper()).value();

    Qgeral->close();
    Qgeral->clearParams();
    Qgeral->sql().clear();
    // Selecting the source row by its id gives `Qgeral` the table's fields with a single row
    // loaded, ready for an append into `historico_paciente`.
    Qgeral->sql() << QStringLiteral("Select * from Historico_paciente")
                  << QStringLiteral("where id=") + QString::number(h.field(QStringLiteral("ID")).asLargeInt())
                  << QStringLiteral("order by id");
    Qgeral->setUpdateTable(QStringLiteral("historico_paciente"));
    Qgeral->setKeyField(QStringLiteral("ID"));
    Qgeral->open();
    Qgeral->append();
    // The copy gets id 0, today's date and time, and the current user; every listed column then
    // takes the source's value.
    Qgeral->field(QStringLiteral("ID")).setValue(0);
    Qgeral->field(QStringLiteral("DATA")).setValue(QDate::currentDate());
    Qgeral->field(QStringLiteral("HORA")).setValue(QTime::currentTime());
    Qgeral->field(QStringLiteral("UTILIZADOR")).setValue(nome_utilizador);
    for (int i = 0; i < columns.size(); ++i)
        Qgeral->field(columns[i].toUpper()).setValue(values[i]);
    Qgeral->post();
    Qgeral->close();
    // Re-reads the history so the grid shows the new consultation.
    h.refresh();
}

// ---------------------------------------------------------------- bookings

void TFpaciente::cxButton10Click()
{
    if (fromBookingDialog())
        return;
    // After the booking dialog returns, the bookings list is read again to show what it added.
    openNewBooking();
    Qagenda_paciente->close();
    Qagenda_paciente->open();
    FormActivate();
}

void TFpaciente::cxGridDBTableView1DblClick()
{
    if (fromBookingDialog() || !Qagenda_paciente->active() || Qagenda_paciente->isEmpty())
        return;
    // A booking outside the period the shared bookings cursor holds opens nothing.
    openBooking(Qagenda_paciente->field(QStringLiteral("ID")).value());
    FormActivate();
}

// ---------------------------------------------------------------- attachments

QString TFpaciente::fileNamePart(const QString& path)
{
    // Whichever separator comes last counts, so Windows and Unix paths both work.
    // "C:\docs\scan.pdf" gives "scan.pdf", and a path with neither separator comes back whole (cut
    // is -1).
    const int cut = qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

QString TFpaciente::numberedFileName(const QString& path, qint64 n)
{
    QString name = fileNamePart(path);
    // Every '.' becomes "_n." (`replace` changes all of them). With n = 42, "scan.pdf" gives
    // "scan_42.pdf" and "a.b.pdf" gives "a_42.b_42.pdf"; a name with no dot comes back unchanged.
    return name.replace(QLatin1Char('.'), QStringLiteral("_%1.").arg(n));
}

void TFpaciente::focusAnexoColumn(const QString& field)
{
    // Does nothing when the field has no grid column or no row is current; otherwise it shows the
    // Anexos tab and puts the cursor on that cell.
    const int col = cxGridDBTableView2->columnOf(field);
    const int row = Qanexos->currentRow();
    if (col < 0 || row < 0)
        return;
    cxPageControl1->setCurrentWidget(cxTabSheet3);
    cxGridDBTableView2->setCurrentIndex(cxGridDBTableView2->model()->index(row, col));
    cxGridDBTableView2->setFocus();
}

void TFpaciente::QanexosBeforeInsert()
{
    Fpai->verifica_inserir();
    if (crm().state() == db::Query::Insert)
        crm().post(); // the new patient is saved first; its rules may refuse
    // An attachment needs a saved patient with a number, since `QanexosBeforePost` copies that
    // number into the row.
    if (!crm().active() || crm().isEmpty() || crm().field(QStringLiteral("NUM_PACIENTE")).isNull()) {
        ui::Dialogs::warning(QStringLiteral("Atenção não existe nenhum paciente seleccionado!!"));
        throw db::Abort();
    }
}

void TFpaciente::QanexosAfterInsert()
{
    // Every new attachment is stamped with the current user and today's date.
    Qanexos->field(QStringLiteral("UTILIZADOR")).setValue(nome_utilizador);
    Qanexos->field(QStringLiteral("DATA_ANEXO")).setValue(QDate::currentDate());
}

void TFpaciente::QanexosBeforeEdit()
{
    // The edit and delete rights are checked by the main form, whose checks may throw and so stop
    // the change.
    Fpai->verifica_editar();
}

void TFpaciente::QanexosBeforeDelete()
{
    Fpai->verifica_eliminar();
}

void TFpaciente::QanexosBeforePost()
{
    db::Query& a = *Qanexos;
    // A copy made by an earlier save whose row was not written: drop it and start from the chosen file.
    if (!pendingCopy_.isEmpty()) {
        // The earlier copy is deleted here. If the row still points at it, the row goes back to
        // the user's chosen file, so the copy below starts again from the source.
        QFile::remove(pendingCopy_);
        if (a.field(QStringLiteral("CAMINHO")).asString() == pendingCopy_)
            a.field(QStringLiteral("CAMINHO")).setValue(pendingSource_);
        pendingCopy_.clear();
    }
    // The name is checked before the location, so an empty name is reported first and its cell
    // gets the focus.
    if (a.field(QStringLiteral("NOME_ANEXO")).asString().isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("Atenção Nome do Anexo é um campo Obrigatório!!"));
        focusAnexoColumn(QStringLiteral("NOME_ANEXO"));
        throw db::Abort();
    }
    const QString source = a.field(QStringLiteral("CAMINHO")).asString();
    if (source.isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("Atenção Localização do Anexo é um campo Obrigatório!!"));
        focusAnexoColumn(QStringLiteral("CAMINHO"));
        throw db::Abort();
    }
    // A new row is sent with id 0.
    if (a.state() == db::Query::Insert)
        a.field(QStringLiteral("ID")).setValue(0);
    // The row always takes the number of the patient on screen, whatever it held before.
    a.field(QStringLiteral("NUM_PACIENTE")).setValue(crm().field(QStringLiteral("NUM_PACIENTE")).value());

    // The target folder is joined to the file name with no separator added, so the configured path
    // carries its own trailing one.
    const QString folder
        = Fpai->Qregisto->active() ? Fpai->Qregisto->field(QStringLiteral("CAMINHO_ANEXOS")).asString() : QString();
    if (folder.isEmpty()) {
        ui::Dialogs::warning(QStringLiteral("Atenção a pasta dos anexos não está definida nas configurações!!"));
        throw db::Abort();
    }
    if (!QFileInfo(source).isFile()) {
        ui::Dialogs::warning(ficheiroNaoExiste.arg(source));
        focusAnexoColumn(QStringLiteral("CAMINHO"));
        throw db::Abort();
    }

    // Numbers the copy after the highest attachment id. With ids up to 41, n = 42; with no
    // attachments the max reads as 0 and n = 1.
    const qint64 highest
        = Fpai->IBODatabase1->scalar(QStringLiteral("select max(a.id) as num from anexos_paciente a")).toLongLong();
    const qint64 n = highest > 0 ? highest + 1 : 1;
    const QString name = fileNamePart(source);
    // A name already taken in the folder gets the next free number: nothing is written over.
    QString target;
    bool copied = false;
    // With n = 42, "scan.pdf" tries "scan_42.pdf", then "scan_43.pdf", and so on. A name with no
    // dot tries "notes" itself first, then "notes_42", "notes_43". Names already present are
    // skipped, and the search stops after 100000 tries.
    for (qint64 k = 0; k < 100000 && !copied; ++k) {
        if (k == 0)
            target = folder + numberedFileName(source, n);
        else if (name.contains(QLatin1Char('.')))
            target = folder + numberedFileName(source, n + k);
        else
            target = folder + name + QStringLiteral("_%1").arg(n + k - 1);
        if (QFileInfo::exists(target))
            continue;
        copied = QFile::copy(source, target);
        if (!copied && !QFileInfo::exists(target))
            break; // not a name taken meanwhile: the folder itself refuses
    }
    // No copy means no save: the row stays being edited and keeps the user's chosen path.
    if (!copied) {
        ui::Dialogs::warning(QStringLiteral("Atenção não foi possível copiar o anexo para a pasta %1!!").arg(folder));
        throw db::Abort();
    }
    // Held until the row is written; `QanexosAfterPost` clears it, while a cancel or the next save
    // removes the copy.
    pendingCopy_ = target;
    pendingSource_ = source;
    a.field(QStringLiteral("CAMINHO")).setValue(target);
}

void TFpaciente::QanexosAfterPost()
{
    // The copy now belongs to a written row and must not be deleted.
    pendingCopy_.clear();
    const QVariant id = Qanexos->field(QStringLiteral("ID")).value();
    Qanexos->close();
    Qanexos->open();
    // A row written with a real id is found again by that id after the reopen. A new row sent with
    // id 0 is taken to be the last in the id order.
    if (!id.isNull() && id.toLongLong() != 0)
        Qanexos->locate(QStringLiteral("ID"), id);
    else
        Qanexos->last();
}

void TFpaciente::cxGridDBTableView2CAMINHOPropertiesButtonClick()
{
    // A new location can be picked only while the attachment row is being edited or inserted.
    if (!Qanexos->isEditing())
        return;
    const QString path = ui::Dialogs::openFileName(QStringLiteral("Anexo"));
    if (!path.isEmpty())
        Qanexos->field(QStringLiteral("CAMINHO")).setValue(path);
}

void TFpaciente::cxGridDBTableView2ABRIRPropertiesButtonClick()
{
    if (!Qanexos->active() || Qanexos->isEmpty())
        return;
    const QString caminho = Qanexos->field(QStringLiteral("CAMINHO")).asString();
    if (caminho.isEmpty())
        return;
    QString path = caminho;
    // In remote mode the stored path is not used as it stands: its file name is joined to the
    // `ANEXOS_REMOTOS` folder. For example, "D:\anexos\scan_42.pdf" becomes that folder followed
    // by "scan_42.pdf".
    if (modo_remoto != 0)
        path = Fpai->Qregisto->field(QStringLiteral("ANEXOS_REMOTOS")).asString() + fileNamePart(caminho);
    // The desktop says nothing when the file is gone or no program takes it: the card does.
    if (!QFileInfo(path).isFile()) {
        ui::Dialogs::warning(ficheiroNaoExiste.arg(path));
        return;
    }
    // With no hook set, nothing opens and nothing is said.
    if (PatientCardLinks::openUrl && !PatientCardLinks::openUrl(QUrl::fromLocalFile(path)))
        ui::Dialogs::warning(
            QStringLiteral("Atenção não foi possível abrir o ficheiro %1: não há nenhum programa para abrir este "
                           "tipo de ficheiro!!")
                .arg(path));
}

void TFpaciente::Inserir1Click()
{
    // Opened on demand, since a failed earlier read may have left it closed; a row is then
    // appended only from browse mode.
    if (Qanexos->state() == db::Query::Inactive)
        Qanexos->open();
    if (Qanexos->state() != db::Query::Browse)
        return;
    Qanexos->append();
    // The name is the first required field, so the cursor starts there.
    focusAnexoColumn(QStringLiteral("NOME_ANEXO"));
}

void TFpaciente::Editar1Click()
{
    if (Qanexos->state() == db::Query::Browse && !Qanexos->isEmpty())
        Qanexos->edit();
}

void TFpaciente::Guardar1Click()
{
    ui::CellDelegate::finishEdits(cxGridDBTableView2); // the cell being typed is part of the row
    if (Qanexos->isEditing())
        Qanexos->post();
}

void TFpaciente::Cancelar1Click()
{
    if (!Qanexos->isEditing())
        return;
    if (ui::Dialogs::askYesNo(ui::BoxKind::Confirmation, cancelarRegisto))
        Qanexos->cancel();
}

void TFpaciente::Eliminar1Click()
{
    if (Qanexos->state() != db::Query::Browse || Qanexos->isEmpty())
        return;
    // Deletes the attachment row after a yes; the copied file in the folder is not touched here.
    if (ui::Dialogs::askYesNo(ui::BoxKind::Confirmation, QStringLiteral("Deseja eliminar este anexo?")))
        Qanexos->remove();
}

// ---------------------------------------------------------------- opening

void showPatientCard(QWidget* parent)
{
    // Only one card at a time, and never without the patient list it shows.
    if (ui::windowExists(QStringLiteral("Fpaciente")) || !Fcrm)
        return;
    // Built on the stack and shown modally, so the card exists only while it is open; without a
    // parent it sits over the main form.
    TFpaciente card(parent ? parent : static_cast<QWidget*>(Fpai));
    ui::showModal(card);
}

} // namespace clinic
