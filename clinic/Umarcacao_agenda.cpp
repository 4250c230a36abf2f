/*
 * Edits one booking row of Fcrm's agenda cursor, which bookings() returns. The widgets are bound
 * to that row and to Fcrm's current patient, while the dialog's own queries supply the
 * professionals, specialties and holidays. The dialog's separate Qagenda feeds a day view of the
 * chosen professional: picking a professional sets :nome and opens it, moving the start date
 * scrolls it, and selecting a range in it writes start and end back into the shared row. Leaving
 * the start editor resets the end to start plus 1 h 30. Save posts and cancel cancels, and a close
 * while editing asks which of the two to do. openNewBooking and openBooking create the dialog over
 * Fpai, and runDialog cancels any edit still open after the modal run.
 */
#include "Umarcacao_agenda.h"

#include "BookingLinks.h"
#include "Ucrm.h"
#include "fprincipal.h"
#include "scheduler/Scheduler.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/DrawnOnce.h"
#include "ui/Guard.h"
#include "ui/PictureButton.h"
#include "ui/RecordToolbar.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace clinic
{

// Set at the end of the constructor and cleared by the destructor only while it still points at
// that dialog.
TFmarcacao* Fmarcacao = nullptr;

namespace
{

// The fixed width of the dialog, which the banner matches.
constexpr int clientWidth = 541;

QPixmap banner()
{
    // The banner is 44 px high; the gradient fills the top 40 px, leaving a white strip of 4 px
    // below it.
    QPixmap pm(clientWidth, 44);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, clientWidth, 0);
    g.setColorAt(0, QColor(0x1F, 0x5F, 0x9F));
    g.setColorAt(1, QColor(0x6F, 0xA8, 0xDC));
    p.fillRect(QRect(0, 0, clientWidth, 40), g);
    // A small calendar page.
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(12, 7, 26, 26), 3, 3);
    p.setBrush(QColor(0xE0, 0x0B, 0x00));
    p.drawRect(QRectF(12, 7, 26, 7));
    p.setPen(QColor(0x1F, 0x5F, 0x9F));
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(9);
    p.setFont(f);
    p.drawText(QRectF(12, 14, 26, 19), Qt::AlignCenter, QStringLiteral("31"));
    p.setPen(Qt::white);
    f.setPointSize(13);
    p.setFont(f);
    p.drawText(QRect(50, 0, clientWidth - 60, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Marcação"));
    return pm;
}

QIcon patientPicture()
{
    return ui::drawnOnce(0, [&] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x1F, 0x5F, 0x9F));
        p.drawEllipse(QRectF(11, 4, 10, 10));
        QPainterPath body;
        body.addRoundedRect(QRectF(6, 16, 20, 13), 6, 6);
        p.drawPath(body);
        return QIcon(pm);
    });
}

QToolButton* pictureButton(const QIcon& icon, const QString& hint, QWidget* parent)
{
    // An auto-raised button whose icon is its only face; the hint text appears only as its
    // tooltip.
    auto* b = new ui::FocusMarked<QToolButton>(parent);
    b->setIcon(icon);
    b->setIconSize(QSize(28, 28));
    b->setAutoRaise(true);
    b->setToolTip(hint);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Seconds of the time of day; an empty shift column reads as 00:00:00.
int secondsOf(const db::Field* f, bool wholeMinutes)
{
    // A missing column and a null value both read as 0 s.
    if (!f || f->isNull())
        return 0;
    const QTime t = f->asTime();
    // With wholeMinutes the seconds are dropped. For example, 08:30:45 gives 30600 with whole
    // minutes and 30645 without.
    return wholeMinutes ? t.hour() * 3600 + t.minute() * 60 : t.hour() * 3600 + t.minute() * 60 + t.second();
}

QString weekdayPrefix(const QDate& d)
{
    // QDate::dayOfWeek runs from 1 to 7, so a Friday gives names[4] and the columns read are
    // SEX_ENTRADA, SEX_SAIDA and their "2" variants.
    static const char* names[] = { "SEG", "TER", "QUA", "QUI", "SEX", "SAB", "DOM" }; // Monday first
    return QString::fromLatin1(names[d.dayOfWeek() - 1]);
}

// Inside one of the two shifts of t's weekday: entry - 1 s <= time(t) <= exit - 1 s.
bool insideShifts(db::Query* users, const QDateTime& t, bool wholeMinutes)
{
    // The shifts come from the current row of users, which is the row followList moved to for the
    // chosen professional. A closed or empty list, or an invalid time, is never inside.
    if (!users->active() || users->isEmpty() || !t.isValid())
        return false;
    const QString day = weekdayPrefix(t.date());
    // Seconds since midnight, seconds included; only the shift bounds are rounded to whole minutes
    // when asked.
    const int tod = QTime(0, 0).secsTo(t.time());
    // The empty suffix reads the first shift (for example SEG_ENTRADA) and "2" reads the second
    // (SEG_ENTRADA2).
    for (const QString& suffix : { QString(), QStringLiteral("2") }) {
        const int in = secondsOf(users->findField(day + QStringLiteral("_ENTRADA") + suffix), wholeMinutes) - 1;
        const int out = secondsOf(users->findField(day + QStringLiteral("_SAIDA") + suffix), wholeMinutes) - 1;
        // With entry 09:00 and exit 13:00, in is 32399 and out is 46799: a 09:00 cell (32400) is
        // inside and a 13:00 cell (46800) is not. An empty shift gives -1 for both bounds, and no
        // time of day is below 0, so it never matches.
        if (in <= tod && tod <= out)
            return true;
    }
    return false;
}

db::Query* bookings()
{
    // Fcrm's agenda cursor, the row this dialog edits; it is not the dialog's own Qagenda member,
    // which only feeds the day view.
    return Fcrm->Qagenda;
}

} // namespace

// ---------------------------------------------------------------- DateTimeEditor

DateTimeEditor::DateTimeEditor(QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    datePart = new ui::DBDateEdit(this);
    timePart = new ui::DBTimeEdit(this);
    datePart->setMinimumWidth(110);
    timePart->setFixedWidth(60);
    row->addWidget(datePart);
    row->addWidget(timePart);
    row->addStretch();
    // Focus given to the editor lands on its date part.
    setFocusProxy(datePart);
    // A change in either part emits a single valueChanged.
    connect(datePart, &ui::DBDateEdit::dateChanged, this, &DateTimeEditor::valueChanged);
    connect(timePart, &ui::DBTimeEdit::timeChanged, this, &DateTimeEditor::valueChanged);
}

void DateTimeEditor::setDataBinding(db::DataSource* ds, const QString& fieldName)
{
    // Both parts are bound to the same timestamp field.
    datePart->setDataBinding(ds, fieldName);
    timePart->setDataBinding(ds, fieldName);
}

QDateTime DateTimeEditor::value() const
{
    const QDate d = datePart->date();
    // Without a valid date the value is null; a missing time counts as midnight.
    if (!d.isValid())
        return {};
    const QTime t = timePart->time();
    return QDateTime(d, t.isValid() ? t : QTime(0, 0));
}

bool DateTimeEditor::holds(const QWidget* w) const
{
    // Null is never held; the editor itself and any of its children are. The focus check in
    // TFmarcacao relies on this to treat a move between the two parts as staying inside.
    return w && (w == this || isAncestorOf(w));
}

// ---------------------------------------------------------------- ReadOnlyCombo

void ReadOnlyCombo::keyPressEvent(QKeyEvent* e)
{
    // Tab, Backtab, Escape and the Enter keys are ignored so they pass on to the dialog for focus
    // moves, closing and defaults. Every other key is accepted without reaching QComboBox, so it
    // changes nothing.
    switch (e->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        e->ignore();
        return;
    default:
        e->accept(); // the list is the program's: no key changes the choice
    }
}

void ReadOnlyCombo::wheelEvent(QWheelEvent* e)
{
    // The wheel is swallowed in the same way, so scrolling over the combo cannot change its item.
    e->accept();
}

// ---------------------------------------------------------------- TFmarcacao

TFmarcacao::TFmarcacao(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fmarcacao"));
    setWindowTitle(QStringLiteral("Marcação"));
    ui::paintWhite(this);

    db::Connection* c = Fpai->IBODatabase1;
    // Professionals with agenda=1. Their NOME fills the "Agendar para" list, and their current row
    // supplies the shift columns for the day view's colours.
    Qutilizador = new db::Query(c, this);
    Qutilizador->sql() << QStringLiteral("select * from utilizador") << QStringLiteral("where agenda=1")
                       << QStringLiteral("order by cod_utilizador");
    Qutilizador->setReadOnly(true);
    Ds_Utilizador = new db::DataSource(Qutilizador, this);
    Qespecialidade = new db::Query(c, this);
    Qespecialidade->sql() << QStringLiteral("Select * from especialidade") << QStringLiteral("order by id");
    Qespecialidade->setReadOnly(true);
    Ds_especialidade = new db::DataSource(Qespecialidade, this);
    Qagenda = new db::Query(c, this);
    // Only the bookings near the shown days: a range of the start's index, reaching back by the
    // longest booking (and a day for rounding) so one that began earlier and runs into them stays.
    Qagenda->sql() << QStringLiteral("Select * from agenda a") << QStringLiteral("where a.resource_id=:nome")
                   << QStringLiteral("and a.datahora_inicio >= cast(:inicio as timestamp) - 1 - maxvalue(coalesce("
                                     "(select max(l.datahora_fim - l.datahora_inicio) from agenda l), 0), 0)")
                   << QStringLiteral("and a.datahora_inicio < cast(:fim as timestamp)");
    Qagenda->setReadOnly(true);
    Ds_agenda = new db::DataSource(Qagenda, this);
    Qferiados = new db::Query(c, this);
    // Reopened with a new :data for each cell the day view styles.
    Qferiados->sql() << QStringLiteral("select * from feriados") << QStringLiteral("where data=:data");
    Qgrupo_lesao = new db::Query(c, this);
    Qgrupo_lesao->sql() << QStringLiteral("select * from grupo_lesao") << QStringLiteral("order by id");

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* bannerLabel = new QLabel(this);
    bannerLabel->setPixmap(banner());
    outer->addWidget(bannerLabel);

    auto* form = new QWidget(this);
    auto* grid = new QGridLayout(form);
    grid->setContentsMargins(12, 6, 12, 6);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(5);
    int row = 0;
    // Places a right-aligned caption in column 0 of the current row; the caller advances row when
    // it adds that row's field.
    auto caption = [&](const QString& text) {
        auto* l = new QLabel(text, form);
        grid->addWidget(l, row, 0, Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    caption(QStringLiteral("Nome"));
    auto* patientRow = new QHBoxLayout;
    patientRow->setSpacing(4);
    // The patient number is read-only here; it changes only through the "..." button, which runs
    // Fcrm's patient search.
    cxDBButtonEdit1 = new ui::DBEdit(form);
    cxDBButtonEdit1->setReadOnly(true);
    cxDBButtonEdit1->setFixedWidth(70);
    cxDBButtonEdit1Button = new QToolButton(form);
    cxDBButtonEdit1Button->setText(QStringLiteral("..."));
    cxDBButtonEdit1Button->setToolTip(QStringLiteral("Escolher o paciente"));
    cxDBTextEdit1 = new ui::DBEdit(form);
    cxDBTextEdit1->setReadOnly(true);
    patientRow->addWidget(cxDBButtonEdit1);
    patientRow->addWidget(cxDBButtonEdit1Button);
    patientRow->addWidget(cxDBTextEdit1, 1);
    grid->addLayout(patientRow, row++, 1, 1, 3);

    caption(QStringLiteral("Assunto"));
    cxDBTextEdit3 = new ui::DBEdit(form);
    grid->addWidget(cxDBTextEdit3, row++, 1, 1, 3);

    caption(QStringLiteral("SMS"));
    cxEnviar_SMS = new ui::DBCheckBox(form);
    // Checked writes 1 and unchecked writes 0, the same values presetSms and the specialty rule
    // store.
    cxEnviar_SMS->setValues(1, 0);
    grid->addWidget(cxEnviar_SMS, row, 1, Qt::AlignLeft | Qt::AlignVCenter);
    auto* contactoLabel = new QLabel(QStringLiteral("Contacto"), form);
    grid->addWidget(contactoLabel, row, 2, Qt::AlignRight | Qt::AlignVCenter);
    // Lists only the mobile numbers that fillContactos finds; the user can look at it but not
    // change it.
    cxComboBox1 = new ReadOnlyCombo(form);
    cxComboBox1->setMinimumWidth(150);
    grid->addWidget(cxComboBox1, row++, 3);

    caption(QStringLiteral("Texto"));
    cxDBMemo1 = new ui::DBMemo(form);
    cxDBMemo1->setFixedHeight(52);
    grid->addWidget(cxDBMemo1, row++, 1, 1, 3);

    caption(QStringLiteral("Inicio"));
    cxDBDateEdit1 = new DateTimeEditor(form);
    grid->addWidget(cxDBDateEdit1, row, 1);
    grid->addWidget(new QLabel(QStringLiteral("Fim"), form), row, 2, Qt::AlignRight | Qt::AlignVCenter);
    cxDBDateEdit2 = new DateTimeEditor(form);
    grid->addWidget(cxDBDateEdit2, row++, 3);

    caption(QStringLiteral("Especialidade"));
    cxDBLookupComboBox2 = new ui::DBLookupCombo(form);
    grid->addWidget(cxDBLookupComboBox2, row++, 1, 1, 3);

    caption(QStringLiteral("Agendar para"));
    cxDBLookupComboBox1 = new ui::DBLookupCombo(form);
    grid->addWidget(cxDBLookupComboBox1, row++, 1, 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    outer->addWidget(form);

    cxScheduler1 = new sched::Scheduler(this);
    cxSchedulerDBStorage1 = new sched::Storage(this);
    sched::FieldNames names;
    names.resourceId.clear(); // one professional at a time: no resources
    cxSchedulerDBStorage1->setFieldNames(names);
    cxSchedulerDBStorage1->setDataSource(Ds_agenda);
    cxScheduler1->setStorage(cxSchedulerDBStorage1);
    cxScheduler1->setViewType(sched::ViewType::Day);
    cxScheduler1->setTimeScale(60);
    cxScheduler1->setDateNavigatorVisible(false);
    // Both callbacks are asked per time cell and read Qutilizador's current row, so they follow
    // the professional whose row followList selected.
    cxScheduler1->setWorkTimeFunction([this](const QDateTime& t, const QString&) { return cxScheduler1IsWorkTime(t); });
    cxScheduler1->setContentStyleFunction([this](const QDateTime& start, const QDateTime&, const QString&) {
        return cxScheduler1StylesGetContentStyle(start);
    });
    // Hidden until a professional is chosen while editing, but its room is kept: the dialog has
    // its full height from the start and never grows or moves under the user's pointer.
    QSizePolicy dayViewPolicy = cxScheduler1->sizePolicy();
    dayViewPolicy.setRetainSizeWhenHidden(true);
    cxScheduler1->setSizePolicy(dayViewPolicy);
    cxScheduler1->setVisible(false);
    outer->addWidget(cxScheduler1, 1);

    Panel1 = new QWidget(this);
    Panel1->setFixedHeight(40);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(8, 2, 8, 2);
    bar->setSpacing(2);
    // The bar's order: new, edit, save, cancel, delete, then the patient card.
    cxButton2
        = pictureButton(ui::RecordToolbar::picture(ui::RecordToolbar::New), QStringLiteral("Nova marcação"), Panel1);
    cxButton3 = pictureButton(ui::RecordToolbar::picture(ui::RecordToolbar::Edit), QStringLiteral("Editar"), Panel1);
    cxButton5 = pictureButton(ui::RecordToolbar::picture(ui::RecordToolbar::Save), QStringLiteral("Gravar"), Panel1);
    cxButton4
        = pictureButton(ui::RecordToolbar::picture(ui::RecordToolbar::Cancel), QStringLiteral("Cancelar"), Panel1);
    cxButton6
        = pictureButton(ui::RecordToolbar::picture(ui::RecordToolbar::Delete), QStringLiteral("Eliminar"), Panel1);
    cxButton1 = pictureButton(patientPicture(), QStringLiteral("Ficha do paciente"), Panel1);
    for (QToolButton* b : { cxButton2, cxButton3, cxButton5, cxButton4, cxButton6, cxButton1 })
        bar->addWidget(b);
    bar->addStretch();
    outer->addWidget(Panel1);

    // Controls that exist on the form but are never shown.
    Image2 = new QToolButton(this);
    Image2->setToolTip(QStringLiteral("Primeiro registo"));
    Image3 = new QToolButton(this);
    Image3->setToolTip(QStringLiteral("Registo anterior"));
    Image5 = new QToolButton(this);
    Image5->setToolTip(QStringLiteral("Registo seguinte"));
    Image4 = new QToolButton(this);
    Image4->setToolTip(QStringLiteral("Último registo"));
    cxButton7 = new QPushButton(QStringLiteral("Novo Paciente"), this);
    Button1 = new QPushButton(QStringLiteral("calc data fim"), this);
    // Hidden, but their handlers are still connected; Button1Click is also called directly by
    // FormShow and when the start editor is left.
    for (QWidget* w : std::initializer_list<QWidget*> { Image2, Image3, Image5, Image4, cxButton7, Button1 })
        w->hide();
    cxButton7->setAutoDefault(false);
    Button1->setAutoDefault(false);

    // Bindings: the booking is Fcrm's current row, the patient Fcrm's current patient.
    cxDBButtonEdit1->setDataBinding(Fcrm->Ds_Crm, QStringLiteral("NUM_PACIENTE"));
    cxDBTextEdit1->setDataBinding(Fcrm->Ds_Crm, QStringLiteral("NOME"));
    cxDBTextEdit3->setDataBinding(Fcrm->Ds_agenda, QStringLiteral("TITULO"));
    cxEnviar_SMS->setDataBinding(Fcrm->Ds_agenda, QStringLiteral("SMS"));
    cxDBMemo1->setDataBinding(Fcrm->Ds_agenda, QStringLiteral("TEXTO"));
    cxDBDateEdit1->setDataBinding(Fcrm->Ds_agenda, QStringLiteral("DATAHORA_INICIO"));
    cxDBDateEdit2->setDataBinding(Fcrm->Ds_agenda, QStringLiteral("DATAHORA_FIM"));
    // The specialty list keys on ID and shows DESCRICAO, and the key is stored in
    // COD_ESPECIALIDADE.
    cxDBLookupComboBox2->setListSource(Ds_especialidade, QStringLiteral("ID"), { QStringLiteral("DESCRICAO") });
    cxDBLookupComboBox2->syncListCursor = true;
    cxDBLookupComboBox2->setDataBinding(Fcrm->Ds_agenda, QStringLiteral("COD_ESPECIALIDADE"));
    // The professional list keys on NOME, so RESOURCE_ID holds the professional's name, which
    // cxDBLookupComboBox1PropertiesChange later passes to Qagenda as :nome.
    cxDBLookupComboBox1->setListSource(Ds_Utilizador, QStringLiteral("NOME"), { QStringLiteral("NOME") });
    cxDBLookupComboBox1->syncListCursor = true;
    cxDBLookupComboBox1->setDataBinding(Fcrm->Ds_agenda, QStringLiteral("RESOURCE_ID"));

    // Connects a signal to a member handler run inside ui::guarded, so an error in one handler
    // stays in that handler.
    auto on = [this](auto* sender, auto signal, void (TFmarcacao::*handler)()) {
        connect(sender, signal, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    on(cxButton2, &QToolButton::clicked, &TFmarcacao::cxButton2Click);
    on(cxButton3, &QToolButton::clicked, &TFmarcacao::cxButton3Click);
    on(cxButton5, &QToolButton::clicked, &TFmarcacao::cxButton5Click);
    on(cxButton4, &QToolButton::clicked, &TFmarcacao::cxButton4Click);
    on(cxButton6, &QToolButton::clicked, &TFmarcacao::cxButton6Click);
    on(cxButton1, &QToolButton::clicked, &TFmarcacao::cxButton1Click);
    on(cxDBButtonEdit1Button, &QToolButton::clicked, &TFmarcacao::cxDBButtonEdit1PropertiesButtonClick);
    on(Image2, &QToolButton::clicked, &TFmarcacao::Image2Click);
    on(Image3, &QToolButton::clicked, &TFmarcacao::Image3Click);
    on(Image5, &QToolButton::clicked, &TFmarcacao::Image5Click);
    on(Image4, &QToolButton::clicked, &TFmarcacao::Image4Click);
    on(cxButton7, &QPushButton::clicked, &TFmarcacao::cxButton7Click);
    on(Button1, &QPushButton::clicked, &TFmarcacao::Button1Click);
    on(cxScheduler1, &sched::Scheduler::selectionChanged, &TFmarcacao::cxScheduler1SelectionChanged);
    on(cxDBDateEdit1, &DateTimeEditor::valueChanged, &TFmarcacao::cxDBDateEdit1PropertiesChange);
    // Another day shown: read that day's bookings (once a professional is chosen).
    connect(cxScheduler1, &sched::Scheduler::periodChanged, this, [this] {
        ui::guarded([&] {
            // Qagenda is active only after a professional has been chosen, so paging days before
            // that reads nothing.
            if (Qagenda->active())
                openDayView();
        });
    });
    // The lists follow the shown value (user, code or the cursor), then the change handlers run.
    connect(cxDBLookupComboBox1, &ui::DBLookupCombo::keyValueChanged, this, [this](const QVariant& key) {
        ui::guarded([&] {
            followList(Qutilizador, QStringLiteral("NOME"), key);
            cxDBLookupComboBox1PropertiesChange();
        });
    });
    connect(cxDBLookupComboBox2, &ui::DBLookupCombo::keyValueChanged, this, [this](const QVariant& key) {
        ui::guarded([&] {
            followList(Qespecialidade, QStringLiteral("ID"), key);
            cxDBLookupComboBox2PropertiesChange();
        });
    });
    // Leaving the start editor (date or time part) for another control of the dialog; a box or
    // another window taking the focus (the rules' own questions during a save) is not leaving it.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
        // The editor counts as left only when focus goes from it to a widget inside this dialog: a
        // move between its date and time parts, a null target or a widget in another window does
        // not count.
        if (cxDBDateEdit1->holds(old) && !cxDBDateEdit1->holds(now) && now && isAncestorOf(now))
            ui::guarded([&] { cxDBDateEdit1Exit(); });
    });

    // The width is fixed here; the height is fixed in FormCreate.
    setFixedWidth(clientWidth);
    FormCreate();
    Fmarcacao = this; // only once whole: see ui::markWindow
}

TFmarcacao::~TFmarcacao()
{
    if (Fmarcacao == this)
        Fmarcacao = nullptr;
    // Not found by name any more while its parts are torn down.
    setObjectName(QString());
}

bool TFmarcacao::editing() const
{
    // Whether the shared booking row is being inserted or edited; the dialog's own Qagenda is
    // read-only and plays no part.
    return bookings()->isEditing();
}

void TFmarcacao::followList(db::Query* list, const QString& keyField, const QVariant& key)
{
    // Nothing happens when the list is closed or the key is null; locate runs only when the
    // current row holds a different key, so a row that already matches stays put.
    if (!list->active() || key.isNull() || !key.isValid())
        return;
    if (list->field(keyField).value() != key)
        list->locate(keyField, key);
}

void TFmarcacao::FormCreate()
{
    // The lookup lists are opened once here, while Qagenda stays closed until a professional is
    // chosen.
    Qutilizador->open();
    Qespecialidade->open();
    Qgrupo_lesao->open();
    setFixedHeight(heightWithDayView);
    if (Fpai) {
        // Placed once, before it shows, and never moved after: centred across the main window,
        // its top at half the main window's height (halves to even) less 350, kept on screen.
        const long top = std::lrint(Fpai->height() / 2.0) - 350;
        const QRect main = Fpai->frameGeometry();
        // The horizontal position centres the dialog's frame across the main window's frame.
        move(main.x() + (main.width() - frameGeometry().width()) / 2, int(std::max(0L, top)));
    }
    // The list cursors are moved to the row's current professional and specialty before the first
    // shift colours or SMS rule read them.
    followList(Qutilizador, QStringLiteral("NOME"), cxDBLookupComboBox1->keyValue());
    followList(Qespecialidade, QStringLiteral("ID"), cxDBLookupComboBox2->keyValue());
    if (editing())
        presetSms();
}

// SMS box from the setting "send an SMS after booking"; the specialty may change it afterwards.
void TFmarcacao::presetSms()
{
    if (!editing())
        return;
    // Only a setting value of exactly 1 turns SMS on; any other value, or a closed Qregisto,
    // stores 0.
    const int send
        = Fpai->Qregisto->active() ? Fpai->Qregisto->field(QStringLiteral("ENVIAR_SMS_APOS_MARCACAO")).asInteger() : 0;
    bookings()->field(QStringLiteral("SMS")).setValue(send == 1 ? 1 : 0);
}

void TFmarcacao::fillContactos()
{
    // Cleared on every call, so choosing another patient replaces the numbers instead of adding to
    // them.
    cxComboBox1->clear();
    db::Query* p = Fcrm->Qcrm;
    if (p->active() && !p->isEmpty()) {
        const QString c1 = p->field(QStringLiteral("CONTACTO1")).asString();
        const QString c2 = p->field(QStringLiteral("CONTACTO2")).asString();
        // Only numbers beginning with 9 are offered: one starting with 9 is listed and one
        // starting with 2 is not.
        if (c1.startsWith(QLatin1Char('9')))
            cxComboBox1->addItem(c1);
        if (c2.startsWith(QLatin1Char('9')))
            cxComboBox1->addItem(c2);
    }
    // The first number is selected; with no mobile number the combo stays empty and unselected.
    if (cxComboBox1->count() > 0)
        cxComboBox1->setCurrentIndex(0);
}

void TFmarcacao::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Only show events the program itself causes run FormShow; a window-system re-show, such as a
    // restore, does not run it again.
    if (!e->spontaneous())
        ui::guarded([&] { FormShow(); });
}

void TFmarcacao::FormShow()
{
    fillContactos();
    // A new row whose SMS is still null gets the preset; a row that already has a value keeps it.
    if (bookings()->state() == db::Query::Insert && bookings()->field(QStringLiteral("SMS")).isNull())
        presetSms();
    // Whenever the dialog opens while editing, the end is recomputed from the start, replacing any
    // stored end.
    if (editing())
        Button1Click();
}

// End-time rule: a booking lasts 1 h 30 min unless the user sets another end.
void TFmarcacao::Button1Click()
{
    if (!editing())
        return;
    // A duration of 01:30 kept in cxTimeEdit2 and added to the start as 5400 s: a start at 10:00
    // gives an end at 11:30.
    cxTimeEdit2 = QTime::fromString(QStringLiteral("01:30"), QStringLiteral("hh:mm"));
    db::Query* a = bookings();
    QDateTime start = a->field(QStringLiteral("DATAHORA_INICIO")).asDateTime();
    if (!start.isValid())
        start = QDateTime(QDate(1899, 12, 30), QTime(0, 0)); // an empty start counts as day zero
    a->field(QStringLiteral("DATAHORA_FIM")).setValue(start.addSecs(QTime(0, 0).secsTo(cxTimeEdit2)));
}

void TFmarcacao::cxDBDateEdit1Exit()
{
    // Every exit from the start editor recomputes the end from the current start.
    Button1Click();
}

void TFmarcacao::cxDBLookupComboBox1PropertiesChange()
{
    // The name shown for the current key; with no professional it is empty and the day view is
    // left as it was.
    const QString nome = cxDBLookupComboBox1->textForKey(cxDBLookupComboBox1->keyValue());
    if (nome.isEmpty())
        return;
    Qagenda->setParam(QStringLiteral("nome"), nome);
    openDayView();
    if (editing())
        cxScheduler1->setVisible(true); // into the room kept for it: the dialog stays as it is
}

void TFmarcacao::openDayView()
{
    Qagenda->close();
    // The range runs from midnight of the first shown day to midnight after the last, so a single
    // day 05/03 asks for 05/03 00:00 to 06/03 00:00; the statement itself reaches back further.
    // :nome keeps its last value.
    Qagenda->setParam(QStringLiteral("inicio"), QDateTime(cxScheduler1->periodStart(), QTime(0, 0)));
    Qagenda->setParam(QStringLiteral("fim"), QDateTime(cxScheduler1->periodFinish().addDays(1), QTime(0, 0)));
    Qagenda->open();
}

void TFmarcacao::cxDBDateEdit1PropertiesChange()
{
    const QDate d = cxDBDateEdit1->datePart->date();
    // Only the date part is checked; an unreadable date leaves the day view where it is.
    if (!d.isValid())
        return;
    cxScheduler1->goToDate(d);
    // Show the booking's own hours, not the top of the day.
    const QDateTime start = bookings()->field(QStringLiteral("DATAHORA_INICIO")).asDateTime();
    if (start.isValid())
        cxScheduler1->scrollToTime(
            start.time().addSecs(-1800) < start.time() ? start.time().addSecs(-1800) : QTime(0, 0));
}

void TFmarcacao::cxScheduler1SelectionChanged()
{
    // A selection changes the booking only while editing; otherwise clicking the day view writes
    // nothing.
    if (!editing() || !cxScheduler1->hasSelection())
        return;
    db::Query* a = bookings();
    a->field(QStringLiteral("DATAHORA_INICIO")).setValue(cxScheduler1->selectionStart());
    a->field(QStringLiteral("DATAHORA_FIM")).setValue(cxScheduler1->selectionFinish());
}

void TFmarcacao::cxDBLookupComboBox2PropertiesChange()
{
    if (!editing())
        return;
    // Reads ENVIA_SMS from Qespecialidade's current row, which followList has just moved to the
    // chosen key; a closed or empty list or a null key stores 0. This replaces whatever presetSms
    // set.
    const bool sends = Qespecialidade->active() && !Qespecialidade->isEmpty()
        && cxDBLookupComboBox2->keyValue().isValid() && !cxDBLookupComboBox2->keyValue().isNull()
        && Qespecialidade->field(QStringLiteral("ENVIA_SMS")).asInteger() == 1;
    bookings()->field(QStringLiteral("SMS")).setValue(sends ? 1 : 0);
}

bool TFmarcacao::cxScheduler1IsWorkTime(const QDateTime& t)
{
    return insideShifts(Qutilizador, t, true);
}

sched::CellStyle TFmarcacao::cxScheduler1StylesGetContentStyle(const QDateTime& t)
{
    // A cell inside a shift, with seconds counted, gets style 15, and one outside gets 16; a
    // holiday date overrides both with 19. Each call runs one holidays query.
    const ui::Style* style = insideShifts(Qutilizador, t, false) ? &ui::cxStyle(15) : &ui::cxStyle(16);
    Qferiados->close();
    Qferiados->setParam(QStringLiteral("data"), t.date());
    Qferiados->open();
    if (!Qferiados->isEmpty())
        style = &ui::cxStyle(19);
    return sched::cellStyleOf(*style);
}

void TFmarcacao::cxDBButtonEdit1PropertiesButtonClick()
{
    db::Query* a = bookings();
    // The patient can be changed only on a row being inserted; its title is cleared first because
    // the patient is about to change.
    if (a->state() != db::Query::Insert) {
        ui::Dialogs::warning(QStringLiteral("Não é possível alterar o Paciente da marcação!!"));
        return;
    }
    a->field(QStringLiteral("TITULO")).setValue(QString());
    Fcrm->cxButton1Click(); // the patient search moves Fcrm.Qcrm to the chosen patient
    // The numbers are read again for the patient the search just selected.
    fillContactos();
}

void TFmarcacao::cxButton2Click()
{
    // Does nothing while a row is already being edited; otherwise it appends to the shared cursor
    // and presets SMS from the setting.
    if (editing())
        return;
    bookings()->append();
    presetSms();
}

void TFmarcacao::cxButton3Click()
{
    if (editing())
        return;
    bookings()->edit();
}

void TFmarcacao::cxButton5Click()
{
    if (!editing())
        return;
    {
        // Keeps the after-post relocation of the bookings from moving the patient list.
        AgendaFollowingHeld held;
        // If post throws, accept is never reached and the dialog stays open with the row still
        // being edited.
        bookings()->post();
    }
    // The row is no longer being edited, so done closes without asking again.
    accept();
}

void TFmarcacao::cxButton4Click()
{
    if (!editing())
        return;
    // The edit is cancelled first so that done, reached through reject, finds nothing to ask about
    // and closes.
    Fcrm->cancelBooking();
    reject();
}

void TFmarcacao::cxButton6Click()
{
    db::Query* a = bookings();
    // Deletion is offered only when no edit is open, there is a row, and the user confirms.
    if (!editing() && a->active() && !a->isEmpty()
        && ui::Dialogs::askYesNo(ui::BoxKind::Confirmation, QStringLiteral("Deseja eliminar esta marcação?"))) {
        const db::Query::Event scroll = a->events.afterScroll;
        // The afterScroll handler is detached while the row is removed, and restored afterwards
        // whether or not the removal succeeded, because ui::guarded returns instead of throwing.
        a->events.afterScroll = nullptr;
        const bool deleted = ui::guarded([&] { a->remove(); });
        // The dialog closes only when the removal went through.
        if (deleted)
            accept();
        a->events.afterScroll = scroll;
    }
    // The patient card's booking list is refreshed whenever the card is open, even when nothing
    // was deleted.
    if (ui::windowExists(QStringLiteral("Fpaciente")) && BookingLinks::refreshPatientBookings)
        BookingLinks::refreshPatientBookings();
}

void TFmarcacao::cxButton1Click()
{
    // Opens the patient card only when it is not already open and the hook is set.
    if (!ui::windowExists(QStringLiteral("Fpaciente")) && BookingLinks::openPatientCard)
        BookingLinks::openPatientCard();
}

bool TFmarcacao::FormClose()
{
    // With no edit open there is nothing to ask. Otherwise Yes posts and No cancels, and the
    // result is always true; done looks only at whether the row is still being edited.
    if (!editing())
        return true;
    if (ui::Dialogs::askYesNo(ui::BoxKind::Information, QStringLiteral("Deseja guardar este registo?")))
        bookings()->post();
    else
        Fcrm->cancelBooking();
    return true;
}

void TFmarcacao::done(int r)
{
    // closing_ blocks a second pass while FormClose's question or post is still running, for
    // example a close that arrives from inside them.
    if (closing_)
        return;
    closing_ = true;
    // The dialog closes only when FormClose completed and the row is no longer being edited; a
    // failed post leaves the row editing and the dialog open.
    const bool close = ui::guarded([&] { FormClose(); }) && !editing();
    closing_ = false;
    if (close)
        QDialog::done(r);
}

void TFmarcacao::Image2Click()
{
    // These four move the shared cursor; their buttons are hidden, so only direct calls reach
    // them.
    bookings()->first();
}
void TFmarcacao::Image3Click()
{
    bookings()->prior();
}
void TFmarcacao::Image5Click()
{
    bookings()->next();
}
void TFmarcacao::Image4Click()
{
    bookings()->last();
}

void TFmarcacao::cxButton7Click()
{
    // Refused while the patient card is open.
    if (ui::windowExists(QStringLiteral("Fpaciente"))) {
        ui::Dialogs::warning(
            QStringLiteral("Atenção este agendamento já se encontra associado ao cliente em que está posicionado!!"));
        return;
    }
    if (BookingLinks::newPatientCard)
        BookingLinks::newPatientCard();
}

// ---------------------------------------------------------------- callers

namespace
{
// Shows the dialog modally; whatever way it returns, the shared cursor is not left half-edited.
void runDialog(TFmarcacao& dlg)
{
    ui::showModal(dlg);
    // Covers a close that left the row still being edited, such as a failed save, by cancelling
    // it.
    if (bookings()->isEditing())
        Fcrm->cancelBooking();
}
} // namespace

bool openNewBooking()
{
    // The dialog is built before append so its bindings exist when the new row appears; if append
    // fails, the unique_ptr destroys the dialog and false is returned.
    std::unique_ptr<TFmarcacao> dlg(new TFmarcacao(Fpai));
    if (!ui::guarded([&] { bookings()->append(); }))
        return false;
    runDialog(*dlg);
    return true;
}

bool openBooking(const QVariant& id)
{
    db::Query* a = bookings();
    // The shared cursor is moved first; false means the cursor is closed or no row has that ID.
    if (!a->active() || !a->locate(QStringLiteral("ID"), id))
        return false;
    // When the dialog already exists, moving the cursor is enough, because its bound widgets show
    // the row just located; no second dialog is made.
    if (ui::windowExists(QStringLiteral("Fmarcacao")))
        return true;
    std::unique_ptr<TFmarcacao> dlg(new TFmarcacao(Fpai));
    runDialog(*dlg);
    return true;
}

} // namespace clinic
