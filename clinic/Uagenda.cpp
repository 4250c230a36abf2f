#include "Uagenda.h"
#include "Pictures.h"
#include "TopBand.h"

#include "BookingLinks.h"
#include "Uagendamento_anulado.h"
#include "Ubrowser.h"
#include "Ucrm.h"
#include "Uferiados.h"
#include "Umarcacao_agenda.h"
#include "fprincipal.h"
#include "net/SmsGateway.h"
#include "scheduler/DateNavigator.h"
#include "scheduler/Scheduler.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/DrawnOnce.h"
#include "ui/Guard.h"
#include "ui/RecordToolbar.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTextCharFormat>
#include <QUrl>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

namespace clinic
{

TFagenda* Fagenda = nullptr;

namespace
{

// The booking rules reach the agenda through these links while it exists.
void setLinks()
{
    openWindowHooks().createAgenda = []() -> QWidget* { return new TFagenda(); };
    // After a save the rules have re-read the bookings cursor, and the storage re-reads its
    // events with it (a second full read would double the wait on a long period): only repaint.
    BookingLinks::agendaReloadEvents = [] {
        if (Fagenda)
            Fagenda->cxScheduler1->update();
    };
    BookingLinks::agendaRefresh = [] {
        if (Fagenda)
            Fagenda->cxButton10Clic();
    };
}
Q_COREAPP_STARTUP_FUNCTION(setLinks)

const QTime defaultStart = QTime::fromString(QStringLiteral("09:00:00"), QStringLiteral("HH:mm:ss"));
const QTime defaultFinish = QTime::fromString(QStringLiteral("19:00:00"), QStringLiteral("HH:mm:ss"));
constexpr int filterDays = 15;

// The bookings cursor's after-scroll rule, let go while the agenda reloads or deletes and put
// back afterwards, whatever happens in between.
struct ScrollDetached {
    db::Query* q;
    db::Query::Event saved;
    explicit ScrollDetached(db::Query* query)
        : q(query)
        , saved(query->events.afterScroll)
    {
        q->events.afterScroll = nullptr;
    }
    ~ScrollDetached() { q->events.afterScroll = saved; }
    ScrollDetached(const ScrollDetached&) = delete;
    ScrollDetached& operator=(const ScrollDetached&) = delete;
};

// A day counts only when it is a real date (the empty date of the old editors was 30/12/1899).
bool isSet(const QDate& d)
{
    return d.isValid() && d > QDate(1899, 12, 30);
}

QVariant setting(const char* column)
{
    db::Query* r = Fpai ? Fpai->Qregisto : nullptr;
    if (!r || !r->active() || r->isEmpty())
        return {};
    db::Field* f = r->findField(QString::fromLatin1(column));
    return f ? f->value() : QVariant();
}

// A person on a rounded tile: the patient card.
QIcon personTile(const QColor& colour)
{
    return ui::drawnOnce(colour.rgba(), [&] {
        QPixmap pm = blankTile(colour);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(11, 5, 10, 10));
        QPainterPath body;
        body.addRoundedRect(QRectF(6.5, 17, 19, 11), 5.5, 5.5);
        p.drawPath(body);
        return QIcon(pm);
    });
}

// A small calendar page: the agenda's own sign.
QIcon calendarTile(const QColor& colour, const QString& sign)
{
    return ui::drawnOnce(std::tuple(colour.rgba(), sign), [&] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(colour.darker(120), 1.2));
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3.5, 5.5, 25, 23), 3, 3);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(4, 6, 24, 7));
        p.setBrush(colour.darker(130));
        p.drawRoundedRect(QRectF(9, 2, 3, 7), 1, 1);
        p.drawRoundedRect(QRectF(20, 2, 3, 7), 1, 1);
        p.setPen(colour.darker(130));
        QFont f = p.font();
        f.setBold(true);
        f.setPixelSize(12);
        p.setFont(f);
        p.drawText(QRectF(4, 13, 24, 15), Qt::AlignCenter, sign);
        return QIcon(pm);
    });
}

QPushButton* textButton(QWidget* parent, const QString& name, const QString& text, const QIcon& icon = {})
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    if (!icon.isNull()) {
        b->setIcon(icon);
        b->setIconSize(QSize(20, 20));
    }
    b->setFixedHeight(30);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}

} // namespace

// ---------------------------------------------------------------- construction

TFagenda::TFagenda(QWidget* parent)
    : QWidget(parent)
{
    ui::markWindow(this, QStringLiteral("Fagenda"));
    setWindowTitle(QStringLiteral("Agenda Tavomera"));
    setWindowState(Qt::WindowMaximized);

    db::Connection* c = Fpai->IBODatabase1;
    Qutilizador = new db::Query(c, this);
    Qutilizador->setObjectName(QStringLiteral("Qutilizador"));
    Qutilizador->setReadOnly(true);
    Ds_utilizador = new db::DataSource(Qutilizador, this);
    Ds_utilizador->setObjectName(QStringLiteral("Ds_utilizador"));
    Qferiados = new db::Query(c, this);
    Qferiados->setObjectName(QStringLiteral("Qferiados"));
    Qferiados->setReadOnly(true);
    Qferiados->sql() << QStringLiteral("select * from feriados") << QStringLiteral("where data=:data");

    buildUi();

    if (Fpai && Fpai->mdiArea())
        connect(Fpai->mdiArea(), &QMdiArea::subWindowActivated, this,
            [this](QMdiSubWindow* w) { ui::guarded([&] { subWindowActivated(w); }); });

    // A failure shows its message and leaves the window empty; it still opens.
    ui::guarded([this] { FormCreate(); });
    Fagenda = this; // only once whole: see ui::markWindow
}

TFagenda::~TFagenda()
{
    if (Fagenda == this)
        Fagenda = nullptr;
    // Not found by name any more while its parts are torn down.
    setObjectName(QString());
}

void TFagenda::buildUi()
{
    ui::paintWhite(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: pictures placed by hand, Image7 and the navigation pictures from the right edge.
    const TopBand band
        = makeTopBand(this, QStringLiteral("Agenda"), QStringLiteral("Image2"), QStringLiteral("Image1"));
    band.into(Panel2, Image7, Image3, Image4, Image5, Image6);
    Image2 = band.name;
    Image1 = band.title;
    root->addWidget(Panel2);

    // Filter bar.
    Panel4 = new QFrame(this);
    Panel4->setObjectName(QStringLiteral("Panel4"));
    Panel4->setFixedHeight(35);
    ui::applyStyle(Panel4, ui::Style { QColor(Qt::white), {}, {} });
    auto* filter = new QHBoxLayout(Panel4);
    filter->setContentsMargins(8, 4, 8, 4);
    filter->setSpacing(6);
    cxtodas = new QCheckBox(QStringLiteral("Todas as datas"), Panel4);
    cxtodas->setObjectName(QStringLiteral("cxtodas"));
    filter->addWidget(cxtodas);
    filter->addSpacing(12);
    filter->addWidget(new QLabel(QStringLiteral("Da data"), Panel4));
    cxDateEdit2 = new ui::DBDateEdit(Panel4);
    cxDateEdit2->setObjectName(QStringLiteral("cxDateEdit2"));
    cxDateEdit2->setFixedWidth(120);
    filter->addWidget(cxDateEdit2);
    filter->addSpacing(6);
    filter->addWidget(new QLabel(QStringLiteral("à data"), Panel4));
    cxDateEdit3 = new ui::DBDateEdit(Panel4);
    cxDateEdit3->setObjectName(QStringLiteral("cxDateEdit3"));
    cxDateEdit3->setFixedWidth(120);
    filter->addWidget(cxDateEdit3);
    cxButton5 = new QPushButton(QStringLiteral("ok"), Panel4);
    cxButton5->setObjectName(QStringLiteral("cxButton5"));
    cxButton5->setFixedWidth(60);
    cxButton5->setAutoDefault(false);
    filter->addWidget(cxButton5);
    filter->addSpacing(24);
    filter->addWidget(new QLabel(QStringLiteral("Nº Agendas"), Panel4));
    cxnum_agenda = new QSpinBox(Panel4);
    cxnum_agenda->setObjectName(QStringLiteral("cxnum_agenda"));
    cxnum_agenda->setRange(1, 99);
    cxnum_agenda->setValue(5);
    cxnum_agenda->setFixedWidth(60);
    filter->addWidget(cxnum_agenda);
    filter->addSpacing(24);
    // A holiday's cells are only coloured: its name is written here.
    lblFeriados = new QLabel(Panel4);
    lblFeriados->setObjectName(QStringLiteral("lblFeriados"));
    lblFeriados->setStyleSheet(QStringLiteral("color: #B00800; font-weight: bold;"));
    filter->addWidget(lblFeriados);
    filter->addStretch(1);
    root->addWidget(Panel4);

    // Scheduler over the shared bookings; the columns are the professionals.
    cxScheduler1 = new sched::Scheduler(this);
    cxScheduler1->setObjectName(QStringLiteral("cxScheduler1"));
    cxSchedulerDBStorage1 = new sched::Storage(this);
    cxSchedulerDBStorage1->setObjectName(QStringLiteral("cxSchedulerDBStorage1"));
    cxScheduler1->setStorage(cxSchedulerDBStorage1);
    cxScheduler1->setViewType(sched::ViewType::Day);
    cxScheduler1->setShowEventsWithoutResource(true);
    cxScheduler1->setResourcesPerPage(5);
    cxScheduler1->setDateNavigatorVisible(true);
    cxScheduler1->dateNavigator()->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    cxScheduler1->setContentStyleFunction(
        [this](const QDateTime& start, const QDateTime& finish, const QString& resourceId) {
            return cxScheduler1StylesGetContentStyle(start, finish, resourceId);
        });
    cxScheduler1->installEventFilter(this);
    root->addWidget(cxScheduler1, 1);
    // After the navigator's own marks (connected before these), whenever it draws a month again.
    connect(cxScheduler1->dateNavigator(), &QCalendarWidget::currentPageChanged, this,
        [this] { ui::guarded([this] { showHolidays(); }); });
    connect(cxSchedulerDBStorage1, &sched::Storage::eventsChanged, this,
        [this] { ui::guarded([this] { showHolidays(); }); });
    connect(cxScheduler1, &sched::Scheduler::periodChanged, this, [this] { ui::guarded([this] { showHolidays(); }); });

    // Toolbar.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(36);
    ui::applyStyle(Panel1, ui::Style { QColor(Qt::white), {}, {} });
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(6, 2, 6, 2);
    bar->setSpacing(4);
    cxButton10 = pictureButton(Panel1, QStringLiteral("cxButton10"),
        tile(QStringLiteral("↻"), QColor(0x1E, 0x6F, 0xB8)), QStringLiteral("Actualizar (F5)"));
    cxButton1 = pictureButton(Panel1, QStringLiteral("cxButton1"),
        calendarTile(QColor(0x1E, 0x6F, 0xB8), QStringLiteral("→")), QStringLiteral("Ir para a data"));
    cxButton3 = pictureButton(Panel1, QStringLiteral("cxButton3"), ui::RecordToolbar::picture(ui::RecordToolbar::New),
        QStringLiteral("Nova marcação (Insert)"));
    cxButton7 = pictureButton(Panel1, QStringLiteral("cxButton7"), tile(QStringLiteral("☰"), QColor(0x55, 0x55, 0x55)),
        QStringLiteral("Listagem de marcações"));
    cxButton4 = pictureButton(
        Panel1, QStringLiteral("cxButton4"), personTile(QColor(0x2E, 0x8B, 0x57)), QStringLiteral("Ficha do paciente"));
    cxButton11 = textButton(Panel1, QStringLiteral("cxButton11"), QStringLiteral("Feriados"),
        calendarTile(ui::colours::red, QStringLiteral("F")));
    cxButton9 = textButton(Panel1, QStringLiteral("cxButton9"), QStringLiteral("Anulados"),
        tile(QStringLiteral("✗"), QColor(0x99, 0x99, 0x99)));
    cxButton8 = pictureButton(Panel1, QStringLiteral("cxButton8"),
        tile(QStringLiteral("SMS"), QColor(0x8A, 0x5A, 0x00)), QStringLiteral("Registo de SMS"));
    cxButton6 = pictureButton(Panel1, QStringLiteral("cxButton6"), tile(QStringLiteral("€"), QColor(0x1D, 0x6F, 0x42)),
        QStringLiteral("Gráfico de valores"));
    cxButton8->hide();
    cxButton6->hide();
    for (QPushButton* b : { cxButton10, cxButton1, cxButton3, cxButton7, cxButton4 })
        bar->addWidget(b);
    bar->addSpacing(8);
    bar->addWidget(cxButton11);
    bar->addWidget(cxButton9);
    bar->addWidget(cxButton8);
    bar->addWidget(cxButton6);
    bar->addStretch(1);
    root->addWidget(Panel1);

    // Go-to-date panel, floating over the scheduler.
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameShape(QFrame::Box);
    ui::applyStyle(Panel3, ui::Style { ui::colours::silver, QColor(Qt::black), {} });
    auto* go = new QHBoxLayout(Panel3);
    go->setContentsMargins(10, 8, 10, 8);
    go->addWidget(new QLabel(QStringLiteral("Ir Para Data"), Panel3));
    cxDateEdit1 = new ui::DBDateEdit(Panel3);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setFixedWidth(120);
    go->addWidget(cxDateEdit1);
    cxButton2 = pictureButton(
        Panel3, QStringLiteral("cxButton2"), tile(QStringLiteral("✓"), QColor(0x2E, 0x8B, 0x57)), QStringLiteral("Ir"));
    go->addWidget(cxButton2);
    Panel3->adjustSize();
    Panel3->hide();

    // Cell pop-up menu.
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Vistaagenda1 = PopupMenu1->addMenu(QStringLiteral("Vista Agenda"));
    Vistaagenda1->setObjectName(QStringLiteral("Vistaagenda1"));
    Diria1 = Vistaagenda1->addAction(QStringLiteral("Diária"));
    Semanal1 = Vistaagenda1->addAction(QStringLiteral("Semanal"));
    Mensal1 = Vistaagenda1->addAction(QStringLiteral("Mensal"));
    Anual1 = Vistaagenda1->addAction(QStringLiteral("Anual"));
    InserirMarcacao1 = PopupMenu1->addAction(QStringLiteral("Inserir Marcação"));
    InserirMarcacao1->setVisible(false);
    cxScheduler1->setCellPopupMenu(PopupMenu1);

    Button1 = new QPushButton(QStringLiteral("Definições agenda"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->hide();

    // Handlers, each run guarded.
    auto on = [this](auto* sender, auto signal, void (TFagenda::*handler)()) {
        connect(sender, signal, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    on(cxButton5, &QPushButton::clicked, &TFagenda::cxButton5Click);
    on(Button1, &QPushButton::clicked, &TFagenda::Button1Click);
    on(Diria1, &QAction::triggered, &TFagenda::Diria1Click);
    on(Semanal1, &QAction::triggered, &TFagenda::Semanal1Click);
    on(Mensal1, &QAction::triggered, &TFagenda::Mensal1Click);
    on(Anual1, &QAction::triggered, &TFagenda::Anual1Click);
    on(cxButton3, &QPushButton::clicked, &TFagenda::cxButton3Click);
    on(cxButton10, &QPushButton::clicked, &TFagenda::cxButton10Clic);
    on(cxButton1, &QPushButton::clicked, &TFagenda::cxButton1Click);
    on(cxButton2, &QPushButton::clicked, &TFagenda::cxButton2Click);
    on(cxButton4, &QPushButton::clicked, &TFagenda::cxButton4Click);
    on(cxButton7, &QPushButton::clicked, &TFagenda::cxButton7Click);
    on(cxButton6, &QPushButton::clicked, &TFagenda::cxButton6Click);
    on(cxButton9, &QPushButton::clicked, &TFagenda::cxButton9Click);
    on(cxButton11, &QPushButton::clicked, &TFagenda::cxButton11Click);
    on(cxButton8, &QPushButton::clicked, &TFagenda::cxButton8Click);
    on(cxnum_agenda, &QSpinBox::valueChanged, &TFagenda::cxnum_agendaPropertiesChange);
    on(cxtodas, &QCheckBox::toggled, &TFagenda::cxtodasPropertiesChange);
    // With editing off, a click on a booking opens it.
    connect(cxScheduler1, &sched::Scheduler::eventClicked, this,
        [this](const QVariant& id) { ui::guarded([&] { cxScheduler1EventSelectionChanged(id); }); });
    // Return on a free cell books there, as Insert does.
    connect(
        cxScheduler1, &sched::Scheduler::newEventRequested, this, [this] { ui::guarded([&] { cxButton3Click(); }); });
    connect(cxScheduler1, &sched::Scheduler::keyPressed, this,
        [this](int key, Qt::KeyboardModifiers) { ui::guarded([&] { cxScheduler1KeyDown(key); }); });
}

// ---------------------------------------------------------------- creation, filter, settings

void TFagenda::FormCreate()
{
    loadProfessionals();
    cxButton5Click();
}

void TFagenda::loadProfessionals()
{
    Qutilizador->close();
    Qutilizador->sql().clear();
    Qutilizador->sql().add(QStringLiteral("Select * from utilizador"));
    Qutilizador->sql().add(QStringLiteral("where agenda=1"));
    db::Query* user = Fpai->Qutilizador;
    if (user->active() && !user->isEmpty() && user->field(QStringLiteral("TODOS_PACIENTES")).asInteger() != 1)
        Qutilizador->sql().add(QStringLiteral("and cod_utilizador=")
            + QString::number(user->field(QStringLiteral("COD_UTILIZADOR")).asLargeInt()));
    Qutilizador->sql().add(QStringLiteral("order by cod_utilizador"));
    Qutilizador->open();

    cxScheduler1->clearResources();
    const int nome = Qutilizador->field(QStringLiteral("NOME")).index();
    for (int r = 0; r < Qutilizador->rowCount(); ++r) {
        const QString name = Qutilizador->valueAt(r, nome).toString();
        cxScheduler1->addResource(name, name);
    }
}

void TFagenda::cxButton5Click()
{
    if (!Fcrm)
        return;
    QDate from = cxDateEdit2->typedDate();
    const QDate to = cxDateEdit3->typedDate();
    if (!isSet(from)) {
        from = QDate::currentDate().addDays(-filterDays);
        cxDateEdit2->setDate(from);
    }

    db::Query* a = Fcrm->Qagenda;
    ScrollDetached detached(a);
    // Views bound to the bookings follow once, to the new period, not to the closing in between.
    a->disableControls();
    auto follow = qScopeGuard([a] { a->enableControls(); });
    a->close();
    a->clearParams();
    a->sql().clear();
    a->sql().add(QStringLiteral("Select * from agenda"));
    a->sql().add(QStringLiteral("where 1=1"));
    if (!cxtodas->isChecked()) {
        // Both bounds compare the start with midnight: the to-date's own bookings stay out.
        if (isSet(from)) {
            a->sql().add(QStringLiteral("and datahora_inicio>=:data1"));
            a->setParam(QStringLiteral("data1"), QDateTime(from, QTime(0, 0)));
        }
        if (isSet(to)) {
            a->sql().add(QStringLiteral("and datahora_inicio<=:data2"));
            a->setParam(QStringLiteral("data2"), QDateTime(to, QTime(0, 0)));
        }
    }
    filtered_ = true;
    a->setFetchOnDemand(false); // the scheduler shows every booking of the period
    a->open();
    follow.dismiss();
    a->enableControls();
    // Without a single column (a user who sees only his own, outside the agenda) the scheduler
    // would list everybody's bookings in one: it shows none.
    cxSchedulerDBStorage1->setDataSource(cxScheduler1->resourceCount() > 0 ? Fcrm->Ds_agenda : nullptr);
}

void TFagenda::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (!shown_ && !e->spontaneous()) {
        shown_ = true;
        ui::guarded([this] { FormShow(); });
    }
}

void TFagenda::FormShow()
{
    Button1Click();
    // The filter already loaded this period at creation.
    cxDateEdit2->setDate(QDate::currentDate().addDays(-filterDays));
}

void TFagenda::Button1Click()
{
    const QTime zero(0, 0);
    const QVariant inicio = setting("HORARIO_INICIO"), fim = setting("HORARIO_FIM");
    const QTime s = inicio.isNull() ? QTime() : inicio.toTime();
    const QTime f = fim.isNull() ? QTime() : fim.toTime();
    cxScheduler1->setWorkStart(s.isValid() && s > zero ? s : defaultStart);
    cxScheduler1->setWorkFinish(f.isValid() && f > zero ? f : defaultFinish);

    const QString escala = setting("ESCALA_TEMPO").toString().trimmed();
    if (!escala.isEmpty()) {
        bool ok = false;
        const int minutes = escala.toInt(&ok);
        if (ok && minutes > 0)
            cxScheduler1->setTimeScale(minutes);
    }

    const QString vista = setting("VISTA_AGENDA").toString();
    if (vista == QStringLiteral("Vista Diária"))
        Diria1Click();
    else if (vista == QStringLiteral("Vista Semanal"))
        Semanal1Click();
    else if (vista == QStringLiteral("Vista Mensal"))
        Mensal1Click();
    else if (vista == QStringLiteral("Vista Anual"))
        Anual1Click();
}

// ---------------------------------------------------------------- views

void TFagenda::Diria1Click()
{
    cxScheduler1->setViewType(sched::ViewType::Year);
    cxScheduler1->setViewType(sched::ViewType::Day);
    cxScheduler1->goToToday();
}

void TFagenda::Semanal1Click()
{
    cxScheduler1->setViewType(sched::ViewType::Week);
}

void TFagenda::Mensal1Click()
{
    const QDate today = QDate::currentDate();
    cxScheduler1->setViewType(sched::ViewType::Week);
    cxScheduler1->selectDays(today.addDays(-filterDays), today.addDays(filterDays));
}

void TFagenda::Anual1Click()
{
    cxScheduler1->setViewType(sched::ViewType::Year);
}

// ---------------------------------------------------------------- cell colours

sched::CellStyle TFagenda::cxScheduler1StylesGetContentStyle(
    const QDateTime& start, const QDateTime& finish, const QString&)
{
    // The week and month views ask for a whole day at once: that is the clinic's day, not the
    // night before it opens.
    const bool wholeDay = start.time() == QTime(0, 0) && finish.isValid() && start.daysTo(finish) >= 1;
    const QTime t = start.time();
    const bool working = wholeDay || (cxScheduler1->workStart() <= t && t <= cxScheduler1->workFinish());
    sched::CellStyle style = sched::cellStyleOf(ui::cxStyle(working ? 15 : 16));
    if (isHoliday(start.date())) {
        style = sched::cellStyleOf(ui::cxStyle(19));
        style.background = holidayColour();
    }
    return style;
}

QColor TFagenda::holidayColour() const
{
    // An empty or unreadable colour setting keeps the style's own red.
    return sched::colourFromValue(setting("COR_FERIADO"), *ui::cxStyle(19).background);
}

// The names of the holidays of the period shown, and their days marked in the date navigator.
void TFagenda::showHolidays()
{
    sched::DateNavigator* nav = cxScheduler1->dateNavigator();
    const QDate month(nav->yearShown(), nav->monthShown(), 1);
    // The navigator shows six weeks around its month.
    const QDate first = std::min(month.addDays(-7), cxScheduler1->periodStart());
    const QDate last = std::max(month.addDays(42), cxScheduler1->periodFinish());
    db::Query q(Fpai->IBODatabase1);
    q.sql() << QStringLiteral("select data, descricao from feriados")
            << QStringLiteral("where data between :data1 and :data2") << QStringLiteral("order by data");
    q.setParam(QStringLiteral("data1"), first);
    q.setParam(QStringLiteral("data2"), last);
    q.open();
    QStringList names;
    const QColor colour = holidayColour();
    const bool period = cxScheduler1->viewType() != sched::ViewType::Year;
    for (q.first(); !q.eof(); q.next()) {
        const QDate d = q.field(QStringLiteral("DATA")).asDate();
        QTextCharFormat f = nav->dateTextFormat(d);
        f.setBackground(colour);
        nav->setDateTextFormat(d, f);
        if (period && d >= cxScheduler1->periodStart() && d <= cxScheduler1->periodFinish()) {
            const QString name = q.field(QStringLiteral("DESCRICAO")).asString().trimmed();
            names << d.toString(QStringLiteral("dd/MM")) + (name.isEmpty() ? QString() : QStringLiteral(" ") + name);
        }
    }
    lblFeriados->setText(names.isEmpty() ? QString() : QStringLiteral("Feriado: ") + names.join(QStringLiteral(", ")));
}

bool TFagenda::isHoliday(const QDate& d)
{
    const auto known = holidays_.constFind(d);
    if (known != holidays_.constEnd())
        return *known;
    Qferiados->close();
    Qferiados->setParam(QStringLiteral("data"), d);
    Qferiados->open();
    ++holidayQueries_;
    const bool holiday = !Qferiados->isEmpty();
    holidays_.insert(d, holiday);
    return holiday;
}

bool TFagenda::eventFilter(QObject* watched, QEvent* e)
{
    // Each repaint reads the holidays again: one that another window or workstation added
    // shows at the next repaint.
    if (watched == cxScheduler1 && e->type() == QEvent::Paint)
        holidays_.clear();
    return QWidget::eventFilter(watched, e);
}

// ---------------------------------------------------------------- bookings

void TFagenda::cxButton3Click()
{
    if (!Fcrm)
        return;
    db::Query* a = Fcrm->Qagenda;
    // The dialog exists before the row: the after-insert rule fills its number list.
    std::unique_ptr<TFmarcacao> dlg(new TFmarcacao(Fpai));
    a->append(); // a refused insert ends here; the dialog goes with the pointer

    if (cxScheduler1->hasSelection()) {
        const QDateTime s = cxScheduler1->selectionStart(), f = cxScheduler1->selectionFinish();
        // A selection of whole days (week and month views) carries no time of day: the booking
        // starts on that day at the present time.
        const bool wholeDays = s.time() == QTime(0, 0) && f.time() == QTime(0, 0) && s.daysTo(f) >= 1;
        QDateTime start = s, end = f;
        if (wholeDays) {
            const QTime now = QTime::currentTime();
            start = QDateTime(s.date(), QTime(now.hour(), now.minute(), now.second()));
            end = start.addSecs(QTime(0, 0).secsTo(Fcrm->cxTimeEdit1));
        }
        a->field(QStringLiteral("DATAHORA_INICIO")).setValue(start);
        a->field(QStringLiteral("DATAHORA_FIM")).setValue(end);
        if (!cxScheduler1->selectionResource().isEmpty())
            a->field(QStringLiteral("RESOURCE_ID")).setValue(cxScheduler1->selectionResource());
    }

    ui::showModal(*dlg);
    dlg.reset();
    if (a->isEditing())
        Fcrm->cancelBooking();
}

// The booking's own patient becomes the current one of the patient list, found by number also
// when a search or a filter hides it; false (and a warning) when the user may not see it.
bool TFagenda::makePatientCurrent()
{
    db::Query* a = Fcrm->Qagenda;
    db::Query* p = Fcrm->Qcrm;
    const QVariant num = a->field(QStringLiteral("NUM_PACIENTE")).value();
    if (num.isNull() || !num.isValid()) {
        ui::Dialogs::warning(QStringLiteral("Atenção esta marcação não tem paciente associado!!"));
        return false;
    }
    if (p->active() && !p->isEmpty() && p->field(QStringLiteral("NUM_PACIENTE")).asLargeInt() == num.toLongLong())
        return true;
    if (p->locate(QStringLiteral("NUM_PACIENTE"), num))
        return true;
    QString sql
        = QStringLiteral("select count(*) from paciente where num_paciente=") + QString::number(num.toLongLong());
    if (const auto code = TFcrm::responsibleRestriction())
        sql += QStringLiteral(" and responsavel=") + QString::number(*code);
    if (Fpai->IBODatabase1->scalar(sql).toInt() > 0) {
        Fcrm->cxButton7Click(); // the whole list the user may see
        if (p->locate(QStringLiteral("NUM_PACIENTE"), num))
            return true;
    }
    ui::Dialogs::warning(
        QStringLiteral("Atenção o paciente desta marcação não se encontra na sua lista de pacientes!!"));
    return false;
}

void TFagenda::cxScheduler1EventSelectionChanged(const QVariant& id)
{
    if (!Fcrm || !id.isValid() || id.isNull())
        return;
    db::Query* a = Fcrm->Qagenda;
    try {
        if (!a->active() || !a->locate(QStringLiteral("ID"), id))
            return;
        if (!makePatientCurrent())
            return;
        std::unique_ptr<TFmarcacao> dlg(new TFmarcacao(Fpai));
        ui::showModal(*dlg);
        dlg.reset();
        if (a->isEditing())
            Fcrm->cancelBooking();
    } catch (...) {
        // Whatever fails while a booking is opened ends the step quietly.
        if (a->isEditing())
            Fcrm->cancelBooking();
    }
}

void TFagenda::cxScheduler1KeyDown(int key)
{
    switch (key) {
    case Qt::Key_Delete:
        deleteSelectedBooking();
        break;
    case Qt::Key_Insert:
        cxButton3Click();
        break;
    case Qt::Key_F5:
        cxButton10Clic();
        break;
    default:
        break;
    }
}

// Deletes the booking of the selected event, found by its ID: never whichever row the cursor
// happens to be on.
void TFagenda::deleteSelectedBooking()
{
    const QVariant id = cxScheduler1->selectedEventId();
    if (!Fcrm || !id.isValid() || id.isNull())
        return;
    if (!ui::Dialogs::askYesNo(ui::BoxKind::Confirmation, QStringLiteral("Deseja eliminar este item da agenda?")))
        return;
    db::Query* a = Fcrm->Qagenda;
    ScrollDetached detached(a);
    const int before = refreshes_;
    if (a->locate(QStringLiteral("ID"), id))
        a->remove();
    // The after-delete rule has normally re-read the bookings through the refresh already.
    if (refreshes_ == before) {
        a->close();
        a->open();
    }
}

// ---------------------------------------------------------------- refresh and deactivation

void TFagenda::cxButton10Clic()
{
    if (!Fcrm)
        return;
    ++refreshes_;
    db::Query* a = Fcrm->Qagenda;
    {
        ScrollDetached detached(a);
        a->close();
        a->open();
    }
    // Re-opening the cursor has made the storage read every event again: no second full read.
    cxScheduler1->update();
    sincroniza_agenda = 1;
}

void TFagenda::subWindowActivated(QMdiSubWindow* w)
{
    auto* mine = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (!w || !mine)
        return; // the main window itself lost the focus (a dialog): not another child
    if (w == mine) {
        active_ = true;
        return;
    }
    if (active_) {
        active_ = false;
        FormDeactivate();
    }
}

// Another child window became active: it sees every booking again, and the agenda shows none
// until "ok" loads its period again.
void TFagenda::FormDeactivate()
{
    if (!Fcrm)
        return;
    db::Query* a = Fcrm->Qagenda;
    ScrollDetached detached(a);
    cxSchedulerDBStorage1->setDataSource(nullptr);
    a->close();
    a->clearParams();
    a->sql().clear();
    a->sql().add(QStringLiteral("Select * from agenda"));
    filtered_ = false;
    a->setFetchOnDemand(true);
    a->open();
}

void TFagenda::closeEvent(QCloseEvent* e)
{
    // Closing while still active: the other windows get every booking back, as on deactivation.
    if (filtered_ && Fcrm)
        ui::guarded([this] { FormDeactivate(); });
    QWidget::closeEvent(e);
}

// ---------------------------------------------------------------- buttons

void TFagenda::cxButton1Click()
{
    cxDateEdit1->setDate(QDate::currentDate());
    Panel3->adjustSize();
    Panel3->move(int(std::lrint(width() / 2.0)) - 150, int(std::lrint(height() / 2.0)));
    Panel3->show();
    Panel3->raise();
    cxDateEdit1->setFocus();
}

void TFagenda::cxButton2Click()
{
    Panel3->hide();
    const QDate d = cxDateEdit1->typedDate();
    if (isSet(d))
        cxScheduler1->goToDate(d);
}

void TFagenda::cxButton4Click()
{
    if (!ui::windowExists(QStringLiteral("Fpaciente")) && BookingLinks::openPatientCard)
        BookingLinks::openPatientCard();
}

void TFagenda::cxButton7Click()
{
    if (openListagem)
        openListagem();
}

void TFagenda::cxButton6Click()
{
    if (openGraficoVendas)
        openGraficoVendas();
}

void TFagenda::cxButton9Click()
{
    std::unique_ptr<TFagendamento_anulado> w(new TFagendamento_anulado(Fpai));
    ui::showModal(*w);
}

void TFagenda::cxButton11Click()
{
    {
        std::unique_ptr<TFferiados> w(new TFferiados(Fpai));
        w->Qferiados->open();
        ui::showModal(*w);
    }
    // The cells are painted again with what the editor left.
    Qferiados->close();
    holidays_.clear();
    cxScheduler1->dateNavigator()->refresh();
    showHolidays();
    cxScheduler1->update();
}

QString TFagenda::smsLogAddress()
{
    return net::smsGatewayBase() + QStringLiteral("/smsapi/smslog.php?user=") + setting("USER_SMS").toString()
        + QStringLiteral("&pass=") + setting("PASS_SMS").toString();
}

void TFagenda::cxButton8Click()
{
    std::unique_ptr<TFbrowser> w(new TFbrowser(Fpai));
    w->navigate(QUrl(smsLogAddress()));
    ui::showModal(*w);
}

// ---------------------------------------------------------------- filter bar and window

void TFagenda::cxnum_agendaPropertiesChange()
{
    cxScheduler1->setResourcesPerPage(cxnum_agenda->value());
}

void TFagenda::cxtodasPropertiesChange()
{
    if (!cxtodas->isChecked())
        return;
    cxDateEdit2->clear();
    cxDateEdit3->clear();
}

void TFagenda::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    FormResize();
}

void TFagenda::FormResize()
{
    const int w = width();
    placeFromRight(w, Image7, Image3, Image4, Image5, Image6);
}

void TFagenda::keyPressEvent(QKeyEvent* e)
{
    // "ok" is the window's default button; in the go-to-date panel Enter goes to the date.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        if (Panel3->isVisible() && Panel3->isAncestorOf(QApplication::focusWidget()))
            ui::guarded([this] { cxButton2Click(); });
        else
            ui::guarded([this] { cxButton5Click(); });
        return;
    }
    QWidget::keyPressEvent(e);
}

} // namespace clinic
