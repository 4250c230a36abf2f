/*
 * The patient kiosk window checks a typed patient number against paciente and confirms it by name.
 * It then matches the number to today's bookings in agenda, checks today's entry and exit sums,
 * and records one new sala_espera row. Three white panels share one rectangle, and showing and
 * raising one of them picks the step on screen: keypad, confirmation, or a choice among up to
 * three bookings. Every refusal goes through mensagem, which shows the text and throws db::Abort,
 * so the rest of the clicked handler does not run. Qgeral holds first the bookings and then the
 * sums, so a booking's professional must be read before the sums query replaces it.
 */
#include "Usala_espera.h"

#include "Look.h"
#include "Umensagem.h"
#include "ui/Dialogs.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"
#include "uprincipal.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>
#include <limits>

namespace waitroom
{

// Read by cxButton14Click, cxbtClick and recordMovement to pick the wording, the kind of balance
// check and the column that is set to 1.
int tipo_movimento = 0;
TFsala_espera* Fsala_espera = nullptr;

namespace
{

// Pairs indexed by colourButton's which: 0 reads entries 0 and 1, 1 reads 2 and 3, and 2 reads 4
// and 5, so which must be 0, 1 or 2.
const char* const buttonColours[] = {
    // background, pressed
    "#2e9e5b", "#237a46", // Entrada, Sim
    "#d9822b", "#a86320", // Saída
    "#8a9599", "#6b7477", // Não
};

void colourButton(QPushButton* b, int which)
{
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border: none; border-radius: 8px; }"
                                    "QPushButton:pressed { background: %2; }")
                         .arg(QLatin1String(buttonColours[which * 2]), QLatin1String(buttonColours[which * 2 + 1])));
}

QFrame* whitePanel(QWidget* parent, const QString& name)
{
    auto* p = new QFrame(parent);
    // The selector matches this frame by its object name, so the border and rounded corners do not
    // spread to the labels on it, which are QFrames too.
    p->setObjectName(name);
    // All three panels get this same rectangle below the number row; which one is seen depends
    // only on hide, show and raise.
    p->setGeometry(12, 150, 672, 333);
    p->setAutoFillBackground(true);
    p->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border: 1px solid #d5e3e5; border-radius: 10px; }").arg(name));
    return p;
}

QLineEdit* readOnlyField(QWidget* parent, const QString& name, int fontPixels, bool bold)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus); // the physical keyboard cannot type in it
    e->setFont(pixelFont(fontPixels, bold));
    e->setAlignment(Qt::AlignCenter);
    // The two args give a 1 px border and a 6 px corner radius.
    e->setStyleSheet(QStringLiteral("QLineEdit { background: #f7fafa; color: #16323a; border: %1px solid #8fb3ba;"
                                    " border-radius: %2px; }")
                         .arg(1)
                         .arg(6));
    return e;
}

QLabel* textLabel(QWidget* parent, const QString& text, int fontPixels, bool bold)
{
    auto* l = new QLabel(text, parent);
    l->setFont(pixelFont(fontPixels, bold));
    l->setStyleSheet(QStringLiteral("color: #16323a; background: transparent; border: none;"));
    return l;
}

} // namespace

TFsala_espera::TFsala_espera(QWidget* parent)
    : QDialog(parent)
{
    // Fprincipal must already exist, because its connection feeds the queries below and FormShow
    // and Timer1Timer use its footer and settings row. startUp creates it first.
    Q_ASSERT(Fprincipal);
    ui::markWindow(this, QStringLiteral("Fsala_espera"));
    setWindowTitle(QString());
    setModal(true);
    ui::paintWhite(this);
    setFixedSize(696, 495);

    db::Connection* conn = Fprincipal->IBODatabase1;
    // The patient is looked up when the number is typed, so a patient added after the kiosk
    // started is found and the public screen never holds the whole patient list.
    Qpaciente = new db::Query(conn, this);
    Qpaciente->setObjectName(QStringLiteral("Qpaciente"));
    Qpaciente->sql().add(QStringLiteral("select * from paciente"));
    // The number is bound as :num_paciente in numberCheck, which closes and reopens this query for
    // each check.
    Qpaciente->sql().add(QStringLiteral("where num_paciente = :num_paciente"));
    Qpaciente->setReadOnly(true);
    Ds_Paciente = new db::DataSource(Qpaciente, this);
    Ds_Paciente->autoEdit = false;
    Qsala_espera = new db::Query(conn, this);
    Qsala_espera->setObjectName(QStringLiteral("Qsala_espera"));
    Qsala_espera->sql().add(QStringLiteral("Select * from Sala_espera"));
    Qsala_espera->sql().add(QStringLiteral("order by id"));
    // Every check-in of the years: only the first rows are read when the window opens, and the
    // re-read after a post reads the rows held and the new one; nothing here needs the others.
    Qsala_espera->setFetchOnDemand(true);
    // Every post on Qsala_espera, including the one made by recordMovement, runs both hooks:
    // beforePost stamps ID, date and time, and afterPost re-reads the dataset.
    Qsala_espera->events.beforePost = [this](db::Query& q) { Qsala_esperaBeforePost(q); };
    Qsala_espera->events.afterPost = [this](db::Query& q) { Qsala_esperaAfterPost(q); };
    Ds_sala_espera = new db::DataSource(Qsala_espera, this);
    Qgeral = new db::Query(conn, this);
    Qgeral->setObjectName(QStringLiteral("Qgeral"));
    Qgeral->setReadOnly(true);

    // Top band.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 696, 78);
    Image1->setPixmap(bannerPicture(QSize(696, 78), QStringLiteral("Gestão de Sala de Espera")));
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("Image2"));
    logo->setGeometry(16, 13, 52, 52);
    logo->setPixmap(logoPicture(QSize(52, 52)));
    logo->setStyleSheet(QStringLiteral("background: transparent;"));
    cxButton16 = new QPushButton(QStringLiteral("Inicio"), this);
    cxButton16->setObjectName(QStringLiteral("cxButton16"));
    cxButton16->setGeometry(560, 13, 120, 52);
    styleKioskButton(cxButton16);

    // Number, date and clock.
    auto* lnum = textLabel(this, QStringLiteral("Nº Paciente"), 19, true);
    lnum->setObjectName(QStringLiteral("Label1"));
    lnum->setGeometry(14, 90, 134, 48);
    cxTextEdit1 = readOnlyField(this, QStringLiteral("cxTextEdit1"), 28, true);
    cxTextEdit1->setGeometry(150, 90, 214, 48);
    auto* ldata = textLabel(this, QStringLiteral("Data Hora"), 16, false);
    ldata->setObjectName(QStringLiteral("Label2"));
    ldata->setGeometry(380, 90, 88, 48);
    cxTextEdit2 = readOnlyField(this, QStringLiteral("cxTextEdit2"), 17, false);
    cxTextEdit2->setGeometry(466, 90, 120, 48);
    cxTimeEdit1 = readOnlyField(this, QStringLiteral("cxTimeEdit1"), 17, false);
    cxTimeEdit1->setGeometry(592, 90, 92, 48);

    // Keypad: digits 83 x 61, "Entrada" and "Saída" 230 x 61 to their right.
    Panel1 = whitePanel(this, QStringLiteral("Panel1"));
    const int gap = 10, bw = 83, bh = 61;
    // With a 10 px gap, 83 x 61 keys and a 30 px gutter before the 230 px action buttons, the
    // block is 529 x 274. Integer division gives left = (672 - 529) / 2 = 71 and top = (333 - 274)
    // / 2 = 29.
    const int left = (672 - (3 * bw + 2 * gap + 30 + 230)) / 2, top = (333 - (4 * bh + 3 * gap)) / 2;
    for (int d = 0; d < 10; ++d) {
        auto* b = new QPushButton(QString::number(d), Panel1);
        // The object names number the keys 1 to 10, with "0" as cxButton10, while digitButtons is
        // indexed by the digit itself.
        b->setObjectName(QStringLiteral("cxButton%1").arg(d == 0 ? 10 : d));
        // Keys 1 to 9 fill three rows of three from the top, and 0 goes to column 0 of the fourth
        // row. For d = 5, col is 1 and row is 1, so the key sits at (71 + 93, 29 + 71) = (164,
        // 100).
        const int col = d == 0 ? 0 : (d - 1) % 3, row = d == 0 ? 3 : (d - 1) / 3;
        b->setGeometry(left + col * (bw + gap), top + row * (bh + gap), bw, bh);
        styleKioskButton(b);
        connect(b, &QPushButton::clicked, this, [this, d] { ui::guarded([&] { digitClick(d); }); });
        digitButtons[d] = b;
    }
    cxButton11 = new QPushButton(QStringLiteral("Corrigir"), Panel1);
    cxButton11->setObjectName(QStringLiteral("cxButton11"));
    // "Corrigir" spans columns 1 and 2 of the fourth row, 2 * 83 + 10 = 176 px wide, beside the
    // "0" key.
    cxButton11->setGeometry(left + bw + gap, top + 3 * (bh + gap), 2 * bw + gap, bh);
    styleKioskButton(cxButton11);
    // 71 + 249 + 20 + 30 = 370, so the 230 px action column ends at 600, inside the 672 px panel.
    const int actionLeft = left + 3 * bw + 2 * gap + 30;
    cxButton12 = new QPushButton(QStringLiteral("Entrada"), Panel1);
    cxButton12->setObjectName(QStringLiteral("cxButton12"));
    cxButton12->setGeometry(actionLeft, top + 36, 230, bh);
    styleKioskButton(cxButton12);
    colourButton(cxButton12, 0);
    cxButton13 = new QPushButton(QStringLiteral("Saída"), Panel1);
    cxButton13->setObjectName(QStringLiteral("cxButton13"));
    // "Entrada" sits at y = 29 + 36 = 65 and "Saída" at 65 + 61 + 80 = 206, leaving an 80 px gap
    // between them.
    cxButton13->setGeometry(actionLeft, top + 36 + bh + 80, 230, bh);
    styleKioskButton(cxButton13);
    colourButton(cxButton13, 1);

    // Confirmation, laid over the keypad.
    Panel2 = whitePanel(this, QStringLiteral("Panel2"));
    Label3 = textLabel(Panel2, QString(), 26, true);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(20, 16, 632, 210);
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    // Plain text, so a patient name read from the database is shown literally and never taken as
    // rich text.
    Label3->setTextFormat(Qt::PlainText);
    cxButton14 = new QPushButton(QStringLiteral("Sim"), Panel2);
    cxButton14->setObjectName(QStringLiteral("cxButton14"));
    cxButton14->setGeometry(146, 244, 160, 61);
    styleKioskButton(cxButton14);
    colourButton(cxButton14, 0);
    cxButton15 = new QPushButton(QStringLiteral("Não"), Panel2);
    cxButton15->setObjectName(QStringLiteral("cxButton15"));
    cxButton15->setGeometry(366, 244, 160, 61);
    styleKioskButton(cxButton15);
    colourButton(cxButton15, 2);
    Panel2->hide();

    // Choice among today's bookings, laid over the keypad.
    Panel3 = whitePanel(this, QStringLiteral("Panel3"));
    Label4 = textLabel(Panel3, QString(), 19, true);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setGeometry(20, 8, 632, 70);
    Label4->setWordWrap(true);
    // Three rows at y = 84, 164 and 244. Each row holds a description, a button and a hidden line
    // edit.
    for (int i = 0; i < 3; ++i) {
        const int y = 84 + i * 80;
        dados[i] = textLabel(Panel3, QString(), 18, false);
        dados[i]->setObjectName(QStringLiteral("dados%1").arg(i + 1));
        dados[i]->setGeometry(20, y, 470, 61);
        dados[i]->setWordWrap(true);
        dados[i]->setTextFormat(Qt::PlainText);
        cxbt[i] = new QPushButton(QStringLiteral("Entrada"), Panel3);
        cxbt[i]->setObjectName(QStringLiteral("cxbt%1").arg(i + 1));
        cxbt[i]->setGeometry(502, y, 150, 61);
        styleKioskButton(cxbt[i]);
        colourButton(cxbt[i], 0);
        // cxbtClick reads the row's professional from this hidden field, because by then
        // VerificaEntradaSaida has replaced Qgeral's booking rows with the sums.
        Edit[i] = new QLineEdit(Panel3);
        Edit[i]->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        Edit[i]->hide();
        dados[i]->hide();
        cxbt[i]->hide();
        // Each button passes its own row index, 0, 1 or 2, which also picks the matching Edit.
        connect(cxbt[i], &QPushButton::clicked, this, [this, i] { ui::guarded([&] { cxbtClick(i); }); });
    }
    Panel3->hide();

    connect(cxButton11, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton11Click(); }); });
    connect(cxButton12, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton12Click(); }); });
    connect(cxButton13, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton13Click(); }); });
    connect(cxButton14, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton14Click(); }); });
    connect(cxButton15, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton15Click(); }); });
    connect(cxButton16, &QPushButton::clicked, this, [this] { ui::guarded([&] { cxButton16Click(); }); });

    // The clock runs from creation, also in the window created at start-up that is never shown.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(500);
    // At 500 ms per tick the clock shows each new second within half a second, and the footer
    // moves 80 px per second.
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guardedTick(Timer1, [&] { Timer1Timer(); }); });
    Timer1->start();
    Fsala_espera = this; // only once whole: see ui::markWindow
}

TFsala_espera::~TFsala_espera()
{
    if (Fsala_espera == this)
        Fsala_espera = nullptr;
}

void TFsala_espera::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events come from the window system, for example when the window is
    // restored. Only shows the program itself makes reload the date, the query and the footer.
    if (!e->spontaneous())
        ui::guarded([&] { FormShow(); });
}

void TFsala_espera::keyPressEvent(QKeyEvent* e)
{
    // Escape on a keyboard left at the kiosk must not end the program; the close box does.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFsala_espera::FormShow()
{
    cxTextEdit2->setText(db::formatDate(QDate::currentDate()));
    cxTimeEdit1->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    Qsala_espera->open();

    // Footer of the main window, read once per login.
    QLabel* footer = Fprincipal->Label1;
    db::Query* cfg = Fprincipal->Qregisto;
    // With no settings row, or a closed query, the footer keeps its constructor text and font; it
    // is still sized and shown below.
    if (cfg->active() && !cfg->isEmpty()) {
        footer->setTextFormat(Qt::PlainText);
        footer->setText(cfg->field(QStringLiteral("TEXTO_RODAPE")).asString());
        QFont f = footer->font();
        const QString family = cfg->field(QStringLiteral("FONT")).asString();
        if (!family.isEmpty())
            f.setFamily(family);
        const db::Field& size = cfg->field(QStringLiteral("TAMANHO_FONTE"));
        // A null or non-positive TAMANHO_FONTE keeps the current size, while a value of 12 sets 12
        // points.
        if (!size.isNull() && size.asInteger() > 0)
            f.setPointSize(size.asInteger());
        footer->setFont(f);
    }
    footer->adjustSize();
    footer->show();
}

void TFsala_espera::digitClick(int digit)
{
    // Digits are appended on the right: pressing 4 then 2 gives "42". There is no length limit
    // here, because numberCheck rejects numbers outside the 32-bit range.
    cxTextEdit1->setText(cxTextEdit1->text() + QString::number(digit));
}

void TFsala_espera::cxButton11Click()
{
    cxTextEdit1->clear();
}

void TFsala_espera::cxButton12Click()
{
    // Entrada and Saída share numberCheck; only the global movement type differs between them.
    tipo_movimento = 0;
    numberCheck();
}

void TFsala_espera::cxButton13Click()
{
    tipo_movimento = 1;
    numberCheck();
}

void TFsala_espera::mensagem(const QString& text)
{
    auto* m = new TFmensagem(this);
    m->Label3->setText(text);
    ui::showModal(*m);
    // The box is deleted before the throw, so each message gets a fresh dialog and none is left
    // behind when the action is abandoned.
    delete m;
    throw db::Abort();
}

void TFsala_espera::numberCheck()
{
    const QString typed = cxTextEdit1->text();
    // mensagem throws, so an empty field stops here without any query.
    if (typed.isEmpty())
        mensagem(QStringLiteral("Atenção terá de indicar o seu Número de Paciente!!"));

    // A number that cannot be a patient key (too long, out of range) does not exist either.
    bool ok = false;
    const qint64 num = db::parseWholeNumber(typed, &ok);
    // "2147483648" parses but exceeds qint32, so it is reported as not existing without a query. A
    // parse failure leaves ok false and gives the same result.
    bool found = ok && num >= std::numeric_limits<qint32>::min() && num <= std::numeric_limits<qint32>::max();
    if (found) {
        // The query is closed, given the new number and reopened, so each check reads the current
        // paciente row.
        Qpaciente->close();
        Qpaciente->setParam(QStringLiteral("num_paciente"), num);
        Qpaciente->open();
        found = !Qpaciente->isEmpty();
    }
    if (!found) {
        // Only an unknown number clears the field, because an empty one has nothing to clear.
        cxTextEdit1->clear();
        mensagem(QStringLiteral("Atenção este Número de Paciente não existe na base de dados!!"));
    }
    // Reached only for a number whose query returned a row. The bookings and sums queries build
    // their SQL from this value.
    numPaciente_ = num;
    Label3->setText(QStringLiteral("Confirma que o seu nome é ") + Qpaciente->field(QStringLiteral("NOME")).asString()
        + QStringLiteral(" ?"));
    Panel2->show();
    Panel2->raise();
}

void TFsala_espera::cxButton14Click()
{
    Qgeral->close();
    Qgeral->sql().clear();
    Qgeral->sql().add(QStringLiteral("select a.*,b.descricao as especialidade from agenda a"));
    Qgeral->sql().add(QStringLiteral("left outer join especialidade b on (b.id=a.cod_especialidade)"));
    Qgeral->sql().add(QStringLiteral("where a.num_paciente=") + QString::number(numPaciente_)
        + QStringLiteral(" and cast(a.datahora_inicio as date)=current_date")
        // the same day as a range of the start's index
        + QStringLiteral(" and a.datahora_inicio>=current_date and a.datahora_inicio<current_date+1"));
    Qgeral->open();

    // With no booking today, mensagem ends the action, and the message's "Ok" then takes the room
    // back to the keypad.
    if (Qgeral->isEmpty())
        mensagem(
            QStringLiteral("Atenção não tem nenhuma consulta agendada para hoje, por favor dirija-se à recepção!!"));

    // With more than one booking the patient picks one on Panel3; with exactly one, the movement
    // is recorded at once below.
    if (Qgeral->recordCount() > 1) {
        Panel2->hide();
        for (int i = 0; i < 3; ++i) {
            dados[i]->hide();
            cxbt[i]->hide();
        }
        // The choice records what the patient asked for, so it is asked in those words.
        const bool saida = tipo_movimento == 1;
        Label4->setText(saida ? QStringLiteral("Tem mais que uma consulta para o dia, para qual deseja dar saída?")
                              : QStringLiteral("Tem mais que uma consulta para o dia, para qual deseja dar entrada?"));
        Panel3->show();
        Panel3->raise();
        // The column indexes are looked up once, so the loop can read each of the first rows by
        // position with valueAt.
        const int resource = Qgeral->field(QStringLiteral("RESOURCE_ID")).index();
        const int especialidade = Qgeral->field(QStringLiteral("ESPECIALIDADE")).index();
        // At most three bookings are listed: with five, the fourth and fifth rows get no button.
        for (int i = 0; i < 3 && i < Qgeral->rowCount(); ++i) {
            const QString medico = Qgeral->valueAt(i, resource).toString();
            dados[i]->setText(QStringLiteral("Consulta com Dr.(a) ") + medico + QStringLiteral(" | Especialidade ")
                + Qgeral->valueAt(i, especialidade).toString());
            Edit[i]->setText(medico);
            cxbt[i]->setText(saida ? QStringLiteral("Saída") : QStringLiteral("Entrada"));
            colourButton(cxbt[i], saida ? 1 : 0);
            dados[i]->show();
            cxbt[i]->show();
        }
        return;
    }

    // Read before VerificaEntradaSaida, which closes Qgeral and reopens it with the sums, after
    // which RESOURCE_ID is no longer there.
    const QString medico = Qgeral->field(QStringLiteral("RESOURCE_ID")).asString();
    // VerificaEntradaSaida only compares kind with "Entrada", so "Saida", or any other value,
    // takes the exit branch.
    VerificaEntradaSaida(tipo_movimento == 0 ? QStringLiteral("Entrada") : QStringLiteral("Saida"));
    recordMovement(medico);
    // Reached only if the check and the post both succeed. A refusal or an exception from the post
    // leaves the confirmation panel and the number as they were.
    Panel2->hide();
    cxTextEdit1->clear();
}

void TFsala_espera::cxButton15Click()
{
    Panel2->hide();
    cxTextEdit1->clear();
}

void TFsala_espera::cxButton16Click()
{
    // "Inicio" hides both overlays, raises the keypad and clears the number; tipo_movimento keeps
    // its value.
    Panel3->hide();
    Panel2->hide();
    Panel1->show();
    Panel1->raise();
    cxTextEdit1->clear();
}

void TFsala_espera::cxbtClick(int row)
{
    // Like the single-booking step: the balance check first, then what the patient asked for.
    VerificaEntradaSaida(tipo_movimento == 0 ? QStringLiteral("Entrada") : QStringLiteral("Saida"));
    recordMovement(Edit[row]->text());
    // Panel2 was already hidden when the choice was shown, so hiding Panel3 leaves the keypad on
    // screen.
    Panel3->hide();
    cxTextEdit1->clear();
}

void TFsala_espera::VerificaEntradaSaida(const QString& kind)
{
    // Sums today's sala_espera rows for the patient; iif turns the null sum over no rows into 0.
    Qgeral->close();
    Qgeral->sql().clear();
    Qgeral->sql().add(QStringLiteral("select iif (sum(a.entrada) is null,0,sum(a.entrada))as entradas, "
                                     "iif (sum(a.saida) is null,0,sum(a.saida))as saidas from sala_espera a"));
    Qgeral->sql().add(QStringLiteral("where a.num_paciente=") + QString::number(numPaciente_)
        + QStringLiteral(" and a.data=current_date"));
    Qgeral->open();
    const qint64 entradas = Qgeral->field(QStringLiteral("ENTRADAS")).asLargeInt();
    const qint64 saidas = Qgeral->field(QStringLiteral("SAIDAS")).asLargeInt();
    // Entrada is refused while entries exceed exits. With 2 entries and 1 exit it is refused; with
    // 1 and 1 it is allowed.
    if (kind == QLatin1String("Entrada")) {
        if (entradas > saidas)
            mensagem(QStringLiteral("Atenção não pode dar Entrada sem primeiro ter dado Saída!!"));
    } else {
        // With no rows both sums are 0, so the first message throws and the second test is not
        // reached.
        if (entradas == 0 && saidas == 0)
            mensagem(QStringLiteral("Atenção não pode dar Saída sem ter dado qualquer Entrada!!"));
        // Equal nonzero sums, for example 1 and 1, mean the last entry already has its exit.
        if (saidas == entradas)
            mensagem(QStringLiteral("Atenção já deu Saída!!"));
    }
}

void TFsala_espera::recordMovement(const QString& medico)
{
    // Each movement adds one new row with 1 in exactly one of SAIDA and ENTRADA, so the sums in
    // VerificaEntradaSaida count movements.
    Qsala_espera->append();
    Qsala_espera->field(QStringLiteral("NUM_PACIENTE")) = numPaciente_;
    if (tipo_movimento == 1)
        Qsala_espera->field(QStringLiteral("SAIDA")) = 1;
    else
        Qsala_espera->field(QStringLiteral("ENTRADA")) = 1;
    Qsala_espera->field(QStringLiteral("MEDICO")) = medico;
    try {
        Qsala_espera->post();
    } catch (...) {
        // Cancelling drops the half-made row so the dataset is not left appending. Rethrowing
        // stops the caller before it hides the panel or clears the number.
        Qsala_espera->cancel();
        throw;
    }
}

void TFsala_espera::Qsala_esperaBeforePost(db::Query& q)
{
    // ID is written as 0 on every new row, before DATA and HORA.
    q.field(QStringLiteral("ID")) = 0;
    // The server's clock, the one the bookings and the sums are read with.
    db::Query clock(q.connection());
    // rdb$database has one row, so this returns a single date and time, as fields 0 and 1 in
    // select order.
    clock.sql().add(QStringLiteral("select current_date, current_time from rdb$database"));
    clock.open();
    q.field(QStringLiteral("DATA")) = clock.fields().at(0)->value();
    q.field(QStringLiteral("HORA")) = clock.fields().at(1)->value();
}

void TFsala_espera::Qsala_esperaAfterPost(db::Query& q)
{
    // Runs after every post made on Qsala_espera, including the one from recordMovement.
    q.refresh();
}

void TFsala_espera::Timer1Timer()
{
    cxTimeEdit1->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
    // Fprincipal is null once the main window's destructor has run; from then on only the clock
    // moves.
    if (!Fprincipal)
        return;
    // Footer step: once the text has left on the left, it enters again from the right edge.
    QLabel* footer = Fprincipal->Label1;
    int x = footer->x();
    // A 300 px wide footer wraps once x reaches -300. It then restarts at the main window's width,
    // for example 1024, and this tick moves it to 984.
    if (x <= -footer->width())
        x = Fprincipal->width();
    // The footer moves 40 px to the left on every tick.
    footer->move(x - 40, footer->y());
}

} // namespace waitroom
