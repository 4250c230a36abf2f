#include "Usala_espera.h"

#include "Ucrm.h"
#include "Upaciente.h"
#include "charts/BarChart.h"
#include "fprincipal.h"
#include "ugrafico.h"
#include "ui/DataWidgets.h"
#include "ui/Dialogs.h"
#include "ui/DrawnOnce.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

namespace clinic
{

TFsala_espera* Fsala_espera = nullptr;

namespace
{

const QString timeFormat = QStringLiteral("HH:mm:ss");
// 86,400,000 ms. waitingTime wraps its difference into this range.
constexpr int msPerDay = 24 * 60 * 60 * 1000;

// The main window opens the view from its side bar and its waiting-room notice.
const bool hooked = [] {
    // Runs during static initialisation, so the main window's hook can create the view before any
    // TFsala_espera exists.
    openWindowHooks().createSalaEspera = []() -> QDialog* { return new TFsala_espera(Fpai); };
    return true;
}();

// Indexed by status colour code minus one, both for the tooltips and for the bottom legend. Codes
// 1 to 5 read as: in the room, not arrived, missed, late, left the room.
const QString legendTexts[5] = { QStringLiteral("Na Sala Espera"), QStringLiteral("Não deu Entrada"),
    QStringLiteral("Faltou à Consulta"), QStringLiteral("Chegou Atrasado"), QStringLiteral("Abandonou a Sala") };

QString numberText(const QVariant& v)
{
    // A null patient number or group becomes "0". The same text goes into row keys and SQL
    // conditions, so a missing value never leaves an empty gap in them.
    return QString::number(v.isNull() ? 0 : v.toLongLong());
}

// Pictures of the window, drawn here rather than shipped.
QPixmap banner(int w, int h)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, h);
    g.setColorAt(0, QColor(0x1F, 0x4E, 0x79));
    g.setColorAt(1, QColor(0x2E, 0x9C, 0xCA));
    p.fillRect(pm.rect(), g);
    return pm;
}

QPixmap logo(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::white);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    p.setBrush(QColor(0xE0, 0x0B, 0x00));
    // The cross's bars are 18% of the size thick and 60% long, centred. For the 44 px logo: 7.92
    // px by 26.4 px, starting at 8.8 px.
    const double a = size * 0.18, c = size / 2.0;
    p.drawRect(QRectF(c - a / 2, size * 0.2, a, size * 0.6));
    p.drawRect(QRectF(size * 0.2, c - a / 2, size * 0.6, a));
    return pm;
}

// Waiting room: three chairs.
QPixmap chairs(int w, int h)
{
    QPixmap pm(w, h);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colours[3] = { QColor(0x2E, 0x75, 0xB6), QColor(0x6B, 0xB3, 0x4B), QColor(0xF0, 0x9B, 0x26) };
    // Three chairs with 4 px gaps fill about the width: for 120 px, each chair is about 35.3 px
    // wide and they start at x = 4, 43.3 and 82.6.
    const double cw = w / 3.4;
    for (int i = 0; i < 3; ++i) {
        const double x = 4 + i * (cw + 4);
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        p.drawRoundedRect(QRectF(x, h * 0.15, cw, h * 0.45), 4, 4);
        p.drawRoundedRect(QRectF(x, h * 0.6, cw, h * 0.12), 2, 2);
        p.setPen(QPen(colours[i].darker(), 2));
        p.drawLine(QPointF(x + 3, h * 0.72), QPointF(x + 3, h * 0.95));
        p.drawLine(QPointF(x + cw - 3, h * 0.72), QPointF(x + cw - 3, h * 0.95));
    }
    return pm;
}

enum class Nav { First, Previous, Next, Last };

QIcon navigationIcon(Nav kind)
{
    // Cached per kind by ui::drawnOnce, so each arrow is painted only the first time it is asked
    // for.
    return ui::drawnOnce(kind, [&] {
        const int s = 20;
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        const bool left = kind == Nav::First || kind == Nav::Previous;
        QPolygonF tri;
        if (left)
            tri << QPointF(14, 4) << QPointF(14, 16) << QPointF(6, 10);
        else
            tri << QPointF(6, 4) << QPointF(6, 16) << QPointF(14, 10);
        p.drawPolygon(tri);
        if (kind == Nav::First)
            p.drawRect(QRectF(3, 4, 2.5, 12));
        if (kind == Nav::Last)
            p.drawRect(QRectF(14.5, 4, 2.5, 12));
        return QIcon(pm);
    });
}

enum class Tool { Refresh, Chart, Print };

QIcon toolIcon(Tool kind)
{
    return ui::drawnOnce(kind, [&] {
        const int s = 28;
        QPixmap pm(s, s);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        switch (kind) {
        case Tool::Refresh: {
            p.setPen(QPen(QColor(0x2E, 0x8B, 0x57), 3, Qt::SolidLine, Qt::RoundCap));
            p.drawArc(QRectF(5, 5, 18, 18), 40 * 16, 280 * 16);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2E, 0x8B, 0x57));
            QPolygonF head;
            head << QPointF(17, 2) << QPointF(25, 7) << QPointF(17, 12);
            p.drawPolygon(head);
            break;
        }
        case Tool::Chart:
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x4F, 0x81, 0xBD));
            p.drawRect(QRectF(4, 14, 5, 11));
            p.setBrush(QColor(0xC0, 0x50, 0x4D));
            p.drawRect(QRectF(11.5, 6, 5, 19));
            p.setBrush(QColor(0x9B, 0xBB, 0x59));
            p.drawRect(QRectF(19, 10, 5, 15));
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(QPointF(2, 25.5), QPointF(26, 25.5));
            break;
        case Tool::Print:
            p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 3, 12, 8));
            p.setBrush(QColor(0x70, 0x70, 0x70));
            p.drawRoundedRect(QRectF(3, 10, 22, 10), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 16, 12, 9));
            break;
        }
        return QIcon(pm);
    });
}

// Whole milliseconds from `from` to the clock's time of day, as a time of day (the date part of
// the difference is dropped, so the result always lies within one day).
QTime waitingTime(const QDateTime& now, const QTime& from)
{
    // Worked example: clock 10:05:00, arrival 09:50:00 gives 900,000 ms, shown as 00:15:00.
    const int diff = now.time().msecsSinceStartOfDay() - from.msecsSinceStartOfDay();
    // Adding a day before the second modulo keeps a negative difference in range: clock 00:10,
    // arrival 23:50 gives -85,200,000 ms, which becomes 1,200,000 ms (00:20).
    return QTime::fromMSecsSinceStartOfDay(((diff % msPerDay) + msPerDay) % msPerDay);
}

// :data and :data_seguinte, the first instant of the day and of the next one.
void setDayParams(db::Query& q, const QDate& day)
{
    // With an invalid date both parameters are NULL. A range compared with NULL matches no row, so
    // the queries return an empty day.
    q.setParam(QStringLiteral("data"), day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant());
    q.setParam(
        QStringLiteral("data_seguinte"), day.isValid() ? QVariant(QDateTime(day.addDays(1), QTime(0, 0))) : QVariant());
}

// A time with the "no value" of the list's time fields: empty reads as midnight.
QTime orMidnight(const QTime& t)
{
    // The list stores an empty end time as 00:00, and the waiting-time pass treats 00:00 as "not
    // ended yet".
    return t.isValid() ? t : QTime(0, 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// WaitingList

WaitingList::WaitingList(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void WaitingList::clear()
{
    // A reset clears the rows, the key index and the record counter together, so RecIds restart at
    // 1 for each rebuild.
    beginResetModel();
    rows_.clear();
    keys_.clear();
    keysDirty_ = false;
    nextRecId_ = 1;
    endResetModel();
}

int WaitingList::append(WaitingRow row)
{
    // The hook runs before the key is indexed, because it sets the row's chave from its booking
    // time and patient number.
    if (beforePost)
        beforePost(row);
    // RecId is assigned only here and kept by post, so it identifies a row for as long as the list
    // is not cleared.
    row.RecId = nextRecId_++;
    const int at = int(rows_.size());
    // The first row of a key stays in the index, so locate finds the earliest booking with that
    // key. Once the index is marked stale, appends skip it and locate rebuilds it whole.
    if (!keysDirty_ && !keys_.contains(row.chave.toLower()))
        keys_.insert(row.chave.toLower(), at); // an earlier row of the same key stays first

    beginInsertRows({}, at, at);
    rows_.append(std::move(row));
    endInsertRows();
    return at;
}

// Out-of-range indexes are ignored. The row passes through beforePost again, so its key follows
// any new time or number.
void WaitingList::post(int index, WaitingRow row)
{
    if (index < 0 || index >= rows_.size())
        return;
    if (beforePost)
        beforePost(row);
    // The stored RecId wins over whatever the caller's copy holds.
    row.RecId = rows_[index].RecId;
    // The comparison is case-insensitive, like locate. Only a real key change marks the index
    // stale, and then the next locate rebuilds it.
    if (row.chave.compare(rows_[index].chave, Qt::CaseInsensitive) != 0)
        keysDirty_ = true;
    rows_[index] = std::move(row);
    Q_EMIT dataChanged(this->index(index, 0), this->index(index, ColumnCount - 1));
}

int WaitingList::locate(const QString& chave) const
{
    // Lazy rebuild: the first row for each lowercase key wins, just as on append, and the index is
    // valid again until the next key change.
    if (keysDirty_) {
        keys_.clear();
        for (int i = 0; i < rows_.size(); ++i)
            if (!keys_.contains(rows_[i].chave.toLower()))
                keys_.insert(rows_[i].chave.toLower(), i);
        keysDirty_ = false;
    }
    // -1 when no row has that key.
    return keys_.value(chave.toLower(), -1);
}

// Codes 1 to 5 have a colour. Any other code, including the 6 given to concluded consultations,
// returns an invalid colour, so no picture, tooltip or printed square is produced.
QColor WaitingList::statusColour(int cor)
{
    switch (cor) {
    case 1:
        return QColor(0x6B, 0xFF, 0x6B);
    case 2:
        return QColor(0xFB, 0xBB, 0x26);
    case 3:
        return QColor(0xFF, 0x00, 0x00);
    case 4:
        return QColor(0x00, 0xA0, 0xC8);
    case 5:
        return QColor(0xCF, 0x02, 0xFB);
    default:
        return QColor();
    }
}

QPixmap WaitingList::statusPicture(int cor, int size)
{
    const QColor c = statusColour(cor);
    if (!c.isValid())
        return QPixmap();
    // Asked for at every paint of the list's rows: drawn once, the same picture each time.
    return ui::drawnOnce(std::tuple(cor, size), [&] {
        QPixmap pm(size, size);
        pm.fill(c);
        QPainter p(&pm);
        p.setPen(c.darker(140));
        p.drawRect(0, 0, size - 1, size - 1);
        return pm;
    });
}

// Empty and invalid times display as blank. Hora_saida stored as 00:00 therefore shows "00:00:00",
// because a midnight QTime is valid.
QString WaitingList::displayText(const WaitingRow& r, int column)
{
    auto time = [](const QTime& t) { return t.isValid() ? t.toString(timeFormat) : QString(); };
    switch (column) {
    case Hora_Consulta:
        return time(r.Hora_Consulta);
    case Hora_Chegada:
        return time(r.Hora_Chegada);
    case Hora_saida:
        return time(r.Hora_saida);
    case Num_Paciente:
        return r.Num_Paciente.isNull() ? QString() : QString::number(r.Num_Paciente.toLongLong());
    case Nome_Paciente:
        return r.Nome_Paciente;
    case Tempo_espera:
        // The waiting time shows hours and minutes only; the seconds are dropped.
        return r.Tempo_espera.isValid() ? r.Tempo_espera.toString(QStringLiteral("HH:mm")) : QString();
    case Medico:
        return r.medico;
    case Grupo:
        return r.grupo;
    default:
        return QString();
    }
}

int WaitingList::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

int WaitingList::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant WaitingList::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const WaitingRow& r = rows_[index.row()];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(r, c);
    case Qt::DecorationRole:
        if (c == Cor) {
            const QPixmap pm = statusPicture(r.cor);
            return pm.isNull() ? QVariant() : QVariant(pm);
        }
        return {};
    case Qt::CheckStateRole:
        // Both check columns are checked only when the stored value is exactly 1; a null alta
        // reads as unchecked.
        if (c == Consultado)
            return r.consulta_concluida == 1 ? Qt::Checked : Qt::Unchecked;
        if (c == Alta)
            return r.alta.toInt() == 1 ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        if (c == Num_Paciente)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        if (c == Cor || c == Consultado || c == Alta)
            return int(Qt::AlignCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // Tooltips are given only for codes 1 to 5, indexing legendTexts by code minus one.
        if (c == Cor && r.cor >= 1 && r.cor <= 5)
            return legendTexts[r.cor - 1];
        return {};
    default:
        return {};
    }
}

QVariant WaitingList::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // One caption per column in column order; the status column (Cor) has none.
    static const QString captions[ColumnCount] = {
        QString(),
        QStringLiteral("Hora Consulta"),
        QStringLiteral("Hora Chegada"),
        QStringLiteral("Hora Saída"),
        QStringLiteral("Nº Pac."),
        QStringLiteral("Nome Paciente"),
        QStringLiteral("Tempo Espera"),
        QStringLiteral("Médico"),
        QStringLiteral("Grupo"),
        QStringLiteral("Consultado"),
        QStringLiteral("Alta"),
    };
    return section >= 0 && section < ColumnCount ? captions[section] : QString();
}

Qt::ItemFlags WaitingList::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the two check columns are user-checkable. Clicks toggle them through setData even
    // though the view sets NoEditTriggers.
    if (index.column() == Consultado || index.column() == Alta)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

bool WaitingList::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::CheckStateRole || index.row() >= rows_.size())
        return false;
    const int c = index.column();
    if (c != Consultado && c != Alta)
        return false;
    // A tick stores 1 and anything else stores 0.
    const int ticked = value.toInt() == Qt::Checked ? 1 : 0;
    WaitingRow r = rows_[index.row()];
    if (c == Consultado)
        r.consulta_concluida = ticked;
    else
        r.alta = ticked;
    // Posting a copy updates the row and rekeys it through beforePost before the view is notified.
    post(index.row(), r); // the check box posts at once
    // Emitted after the row holds the new value, so the window's handler reads the ticked state
    // from the list.
    Q_EMIT checkChanged(index.row(), c);
    return true;
}

// ---------------------------------------------------------------------------------------------
// TFsala_espera

TFsala_espera::TFsala_espera(QWidget* parent)
    : QDialog(parent)
{
    // The global Fsala_espera is set only at the end of the constructor.
    ui::markWindow(this, QStringLiteral("Fsala_espera"));
    setWindowTitle(QStringLiteral("Fsala_espera"));
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    setFixedSize(944, 535);

    db::Connection* conn = Fpai->IBODatabase1;
    auto query = [&](const char* name) {
        auto* q = new db::Query(conn, this);
        q->setObjectName(QString::fromLatin1(name));
        q->setReadOnly(true);
        return q;
    };
    Qagenda = query("Qagenda");
    Qpacientes = query("Qpacientes");
    Qpirolito = query("Qpirolito");
    Qgeral = query("Qgeral");
    Qxpto = query("Qxpto");

    dxsala_espera = new WaitingList(this);
    dxsala_espera->setObjectName(QStringLiteral("dxsala_espera"));
    // Every append and post therefore recomputes chave, which keeps the key index in step with the
    // rows.
    dxsala_espera->beforePost = [this](WaitingRow& r) { dxsala_esperaBeforePost(r); };

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Top band: the banner with everything else laid over it.
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFixedHeight(62);
    Image1->setPixmap(banner(944, 62));
    Image1->setScaledContents(true);
    root->addWidget(Image1);
    Image2 = new QLabel(Image1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(logo(44));
    Image2->setGeometry(10, 9, 44, 44);
    Label1 = new QLabel(QStringLiteral("Gestão Sala Espera"), Image1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: white;"));
    QFont captionFont(QStringLiteral("Tahoma"), 16, QFont::Bold);
    Label1->setFont(captionFont);
    Label1->setGeometry(66, 15, 300, 32);
    const QString navHints[4] = { QStringLiteral("Primeiro registo"), QStringLiteral("Registo anterior"),
        QStringLiteral("Registo seguinte"), QStringLiteral("Último registo") };
    const Nav navKinds[4] = { Nav::First, Nav::Previous, Nav::Next, Nav::Last };
    // Pointers to the member fields, so the loop below fills Image3 to Image6 in order: first,
    // previous, next, last.
    QToolButton** navButtons[4] = { &Image3, &Image4, &Image5, &Image6 };
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(Image1);
        b->setObjectName(QStringLiteral("Image%1").arg(i + 3));
        b->setIcon(navigationIcon(navKinds[i]));
        b->setIconSize(QSize(20, 20));
        b->setToolTip(navHints[i]);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setGeometry(420 + i * 34, 16, 30, 30);
        *navButtons[i] = b;
    }
    cxtodos = new QCheckBox(QStringLiteral("Todos"), Image1);
    cxtodos->setObjectName(QStringLiteral("cxtodos"));
    cxtodos->setStyleSheet(QStringLiteral("QCheckBox { color: white; }"));
    cxtodos->setGeometry(620, 20, 80, 22);
    Label2 = new QLabel(QStringLiteral("Data"), Image1);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: white;"));
    Label2->setGeometry(730, 20, 40, 22);
    cxDateEdit1 = new ui::DBDateEdit(Image1);
    cxDateEdit1->setObjectName(QStringLiteral("cxDateEdit1"));
    cxDateEdit1->setGeometry(770, 19, 130, 24);

    // Middle: the counters on the left, the list on the right.
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    auto* left = new QFrame(this);
    left->setObjectName(QStringLiteral("Panel1"));
    left->setFixedWidth(200);
    ui::applyStyle(left, ui::Style { QColor(Qt::white), QColor(Qt::black), std::nullopt });
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(6, 8, 6, 6);
    Image7 = new QLabel(left);
    Image7->setObjectName(QStringLiteral("Image7"));
    Image7->setPixmap(chairs(120, 56));
    Image7->setAlignment(Qt::AlignCenter);
    Label3 = new QLabel(QStringLiteral("Pacientes na Sala de Espera"), left);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setAlignment(Qt::AlignCenter);
    Label3->setWordWrap(true);
    QFont bold = font();
    bold.setBold(true);
    Label3->setFont(bold);
    cxGrid2 = new charts::BarChart(left);
    cxGrid2->setObjectName(QStringLiteral("cxGrid2"));
    cxGrid2->setOrientation(charts::BarChart::Orientation::Columns);
    cxGrid2->setReverseCategories(true);
    cxGrid2->setColourByCategory(true);
    cxGrid2->setLegendVisible(false);
    cxGrid2->setBarLabelsVisible(true);
    cxGrid2->setValueAxisVisible(false); // the numbers are on the bars; the names need the width
    cxGrid2->setCategoryFont(QFont(QStringLiteral("Tahoma"), 8));
    cxGrid2->setSeriesTitles({ QStringLiteral("valor") });
    leftLayout->addWidget(Image7);
    leftLayout->addWidget(Label3);
    leftLayout->addWidget(cxGrid2, 1);
    middle->addWidget(left);

    cxGrid1 = new QTableView(this);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(dxsala_espera);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSortingEnabled(false);
    cxGrid1->setWordWrap(false);
    cxGrid1->verticalHeader()->hide();
    cxGrid1->verticalHeader()->setDefaultSectionSize(22);
    cxGrid1->horizontalHeader()->setSectionsMovable(false);
    cxGrid1->horizontalHeader()->setHighlightSections(false);
    // One width per WaitingList column, in column order. The name column then stretches over
    // whatever is left.
    const int widths[WaitingList::ColumnCount] = { 26, 86, 86, 80, 56, 200, 84, 130, 100, 76, 50 };
    for (int c = 0; c < WaitingList::ColumnCount; ++c)
        cxGrid1->setColumnWidth(c, widths[c]);
    // Columns fill the width: the name takes what is left.
    cxGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    cxGrid1->horizontalHeader()->setSectionResizeMode(WaitingList::Nome_Paciente, QHeaderView::Stretch);
    cxGrid1->setColumnHidden(WaitingList::Medico, true);
    cxGrid1->setColumnHidden(WaitingList::Grupo, true);
    cxGrid1->setColumnHidden(WaitingList::Alta, true);
    middle->addWidget(cxGrid1, 1);
    root->addLayout(middle, 1);

    // Bottom band: the buttons and the legend.
    auto* bottom = new QFrame(this);
    bottom->setObjectName(QStringLiteral("Panel2"));
    bottom->setFixedHeight(48);
    ui::applyStyle(bottom, ui::Style { QColor(Qt::white), QColor(Qt::black), std::nullopt });
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setContentsMargins(8, 4, 8, 4);
    auto tool = [&](const char* name, Tool kind, const QString& hint) {
        auto* b = new QPushButton(bottom);
        b->setObjectName(QString::fromLatin1(name));
        b->setIcon(toolIcon(kind));
        b->setIconSize(QSize(28, 28));
        b->setFixedSize(44, 38);
        b->setToolTip(hint);
        bottomLayout->addWidget(b);
        return b;
    };
    cxButton7 = tool("cxButton7", Tool::Refresh, QStringLiteral("Actualizar"));
    cxButton1 = tool("cxButton1", Tool::Chart, QStringLiteral("Gráfico"));
    cxButton2 = tool("cxButton2", Tool::Print, QStringLiteral("Imprimir"));
    bottomLayout->addSpacing(24);
    for (int i = 0; i < 5; ++i) {
        auto* square = new QLabel(bottom);
        square->setPixmap(WaitingList::statusPicture(i + 1, 14));
        legendLabels[i] = new QLabel(legendTexts[i], bottom);
        legendLabels[i]->setObjectName(QStringLiteral("legend%1").arg(i + 1));
        bottomLayout->addWidget(square);
        bottomLayout->addWidget(legendLabels[i]);
        bottomLayout->addSpacing(14);
    }
    bottomLayout->addStretch(1);
    root->addWidget(bottom);

    // Hidden buttons whose handlers the steps above run.
    auto hidden = [&](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
        return b;
    };
    Button1 = hidden("Button1", QStringLiteral("Dados"));
    Button2 = hidden("Button2", QStringLiteral("Gráfico"));
    Button3 = hidden("Button3", QStringLiteral("sessões +"));
    Button4 = hidden("Button4", QStringLiteral("sessões -"));
    Button5 = hidden("Button5", QStringLiteral("Alta"));

    // Every handler runs inside ui::guarded.
    auto on = [this](auto* sender, auto signal, void (TFsala_espera::*handler)()) {
        connect(sender, signal, this, [this, handler] { ui::guarded([&] { (this->*handler)(); }); });
    };
    on(cxButton7, &QPushButton::clicked, &TFsala_espera::cxButton7Click);
    on(cxButton1, &QPushButton::clicked, &TFsala_espera::cxButton1Click);
    on(cxButton2, &QPushButton::clicked, &TFsala_espera::cxButton2Click);
    on(Image3, &QToolButton::clicked, &TFsala_espera::Image3Click);
    on(Image4, &QToolButton::clicked, &TFsala_espera::Image4Click);
    on(Image5, &QToolButton::clicked, &TFsala_espera::Image5Click);
    on(Image6, &QToolButton::clicked, &TFsala_espera::Image6Click);
    on(Button1, &QPushButton::clicked, &TFsala_espera::Button1Click);
    on(Button2, &QPushButton::clicked, &TFsala_espera::Button2Click);
    on(Button3, &QPushButton::clicked, &TFsala_espera::Button3Click);
    on(Button4, &QPushButton::clicked, &TFsala_espera::Button4Click);
    on(Button5, &QPushButton::clicked, &TFsala_espera::Button5Click);
    on(cxtodos, &QCheckBox::toggled, &TFsala_espera::cxtodosPropertiesChange);
    on(cxDateEdit1, &ui::DBDateEdit::dateChanged, &TFsala_espera::cxDateEdit1PropertiesChange);
    on(cxGrid1, &QTableView::doubleClicked, &TFsala_espera::cxGrid1DBTableView1DblClick);
    // A check change is routed to checkChanged with the row and column, and that handler sets the
    // current row before acting.
    connect(dxsala_espera, &WaitingList::checkChanged, this,
        [this](int row, int column) { ui::guarded([&] { checkChanged(row, column); }); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // 60,000 ms: the list and chart are rebuilt once a minute while the window exists.
    Timer1->setInterval(60000);
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guardedTick(Timer1, [&] { Timer1Timer(); }); });
    Timer1->start();
    // Set last so that nothing sees the window before its widgets and connections exist.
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
    // FormShow runs only on the first show; later shows keep the list as it stands.
    if (!shown_) {
        shown_ = true;
        ui::guarded([this] { FormShow(); });
    }
}

bool TFsala_espera::todos() const
{
    return cxtodos->isChecked();
}

QDate TFsala_espera::chosenDate() const
{
    return cxDateEdit1->date();
}

int TFsala_espera::currentRow() const
{
    const QModelIndex i = cxGrid1->currentIndex();
    // -1 when there is no current cell, or when it points past the end of the list after a rebuild
    // shrank it.
    return i.isValid() && i.row() < dxsala_espera->count() ? i.row() : -1;
}

void TFsala_espera::setCurrentRow(int row)
{
    if (row < 0 || row >= dxsala_espera->count()) {
        cxGrid1->setCurrentIndex(QModelIndex());
        return;
    }
    const QModelIndex current = cxGrid1->currentIndex();
    // Keeps the column the user was on and falls back to Hora Consulta, so moving between rows
    // does not jump to another column.
    const int column = current.isValid() ? current.column() : WaitingList::Hora_Consulta;
    cxGrid1->setCurrentIndex(dxsala_espera->index(row, column));
}

void TFsala_espera::FormShow()
{
    {
        // Blocking the signal stops the date change from starting a rebuild before the
        // administrator check below has run.
        const QSignalBlocker block(cxDateEdit1);
        cxDateEdit1->setDate(now().date());
    }
    const bool administrador = Fpai->Qutilizador->active() && !Fpai->Qutilizador->isEmpty()
        && Fpai->Qutilizador->field(QStringLiteral("ADMINISTRADOR")).asInteger() == 1;
    Label2->setVisible(administrador);
    cxDateEdit1->setVisible(administrador);
    cxtodos->setVisible(administrador);
    // The single rebuild of the first show happens here, after the date and visibility are set.
    Button1Click(); // the rebuild ends with the counters
}

void TFsala_espera::Timer1Timer()
{
    Button1Click();
}

void TFsala_espera::cxDateEdit1PropertiesChange()
{
    Button1Click();
}

void TFsala_espera::cxtodosPropertiesChange()
{
    Button1Click();
}

void TFsala_espera::cxButton7Click()
{
    Button1Click();
}

void TFsala_espera::dxsala_esperaBeforePost(WaitingRow& row)
{
    // Example: booking at 09:30:00 for patient 123 gives the key "09:30:00123". A null number
    // gives "09:30:000".
    row.chave = row.Hora_Consulta.toString(timeFormat) + numberText(row.Num_Paciente);
}

void TFsala_espera::queueRebuild()
{
    // Deferred to the event loop so the rebuild runs after the current handler has fully unwound.
    QTimer::singleShot(0, this, [this] { ui::guarded([this] { Button1Click(); }); });
}

void TFsala_espera::Button1Click()
{
    // A check box's handler is still running: its row must stay where it is until it returns.
    if (inHandler_ > 0) {
        // checkChanged sees this flag when its handler ends and queues the rebuild then.
        rebuildWaiting_ = true;
        return;
    }
    // A rebuild asked for while one is running, for example by the timer during processEvents
    // below, is dropped.
    if (rebuilding_)
        return;
    rebuilding_ = true;
    const auto done = qScopeGuard([this] { rebuilding_ = false; });

    // Lets pending paint and timer events run before the list is emptied; user input is held back,
    // so no click can land on rows that are about to disappear.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Emptying the list also resets the key index, so the two passes below rebuild it from
    // scratch.
    dxsala_espera->clear();

    const QDate day = chosenDate();
    const bool all = todos();
    const QDateTime clock = now();
    const QTime timeOfDay = clock.time();

    // The day's bookings.
    Qagenda->close();
    Qagenda->clearParams();
    Qagenda->sql().clear();
    Qagenda->sql().add(
        QStringLiteral("select cast(a.datahora_inicio as time)as hora_inicio,a.num_paciente,b.nome,a.hora_fim_consulta,"
                       "a.resource_id,c.descricao as grupo,a.grupo_lesao from agenda a"));
    Qagenda->sql().add(QStringLiteral("left outer join paciente b on (b.num_paciente=a.num_paciente)"));
    Qagenda->sql().add(QStringLiteral("left outer join grupo c on (c.id=b.cod_grupo)"));
    // The day as a range of start times (the same bookings as comparing the start's date, but
    // the index on the start is used: the table holds years of bookings).
    if (all) {
        Qagenda->sql().add(QStringLiteral("where a.datahora_inicio>=:data and a.datahora_inicio<:data_seguinte"));
    } else {
        Qagenda->sql().add(QStringLiteral(
            "where a.datahora_inicio>=:data and a.datahora_inicio<:data_seguinte and a.resource_id=:utilizador"));
        Qagenda->setParam(QStringLiteral("utilizador"), nome_utilizador);
    }
    // Hidden when the list shows one professional's bookings, shown when all professionals are
    // listed.
    cxGrid1->setColumnHidden(WaitingList::Medico, !all);
    // Example: for day D the bookings start at or after D 00:00 and before D+1 00:00.
    setDayParams(*Qagenda, day);
    Qagenda->open();
    {
        const db::Field& inicio = Qagenda->field(QStringLiteral("HORA_INICIO"));
        const db::Field& num = Qagenda->field(QStringLiteral("NUM_PACIENTE"));
        const db::Field& nome = Qagenda->field(QStringLiteral("NOME"));
        const db::Field& fim = Qagenda->field(QStringLiteral("HORA_FIM_CONSULTA"));
        const db::Field& medico = Qagenda->field(QStringLiteral("RESOURCE_ID"));
        const db::Field& grupo = Qagenda->field(QStringLiteral("GRUPO"));
        const db::Field& grupoLesao = Qagenda->field(QStringLiteral("GRUPO_LESAO"));
        for (Qagenda->first(); !Qagenda->eof(); Qagenda->next()) {
            WaitingRow r;
            r.Num_Paciente = num.value();
            r.Nome_Paciente = nome.asString();
            r.Hora_Consulta = inicio.asTime();
            r.medico = medico.asString();
            r.consulta_concluida = 0;
            // A booking with no end time stores 00:00, which the waiting-time pass reads as still
            // open.
            r.Hora_saida = orMidnight(fim.isNull() ? QTime() : fim.asTime());
            r.grupo = grupo.asString();
            r.grupo_lesao = grupoLesao.value();
            // A booking not yet matched by an arrival is 3 (missed) once the clock is past its
            // start, otherwise 2 (not arrived). The arrivals pass below overwrites the colour of
            // every booking it finds.
            r.cor = timeOfDay > r.Hora_Consulta ? 3 : 2;
            dxsala_espera->append(std::move(r));
        }
    }

    // The day's arrivals, one row per booking of an arrived patient.
    Qpacientes->close();
    Qpacientes->clearParams();
    Qpacientes->sql().clear();
    Qpacientes->sql().add(QStringLiteral(
        "Select distinct a.num_paciente,b.nome,max(a.hora) as hora_entrada,cast(c.datahora_inicio as time) as "
        "hora_consulta,c.consulta_concluida,c.datahora_inicio,d.descricao as grupo from Sala_espera a"));
    // Only arrivals with a booking that day are listed (the booking's conditions below), so the
    // booking is joined as an inner join; matched by number without the patient index, both sides
    // are read by the day and joined by hashing, not through every booking of each patient's years.
    Qpacientes->sql().add(QStringLiteral("inner join agenda c on (c.num_paciente+0=a.num_paciente+0)"));
    Qpacientes->sql().add(QStringLiteral("left outer join paciente b on (a.num_paciente=b.num_paciente)"));
    Qpacientes->sql().add(QStringLiteral("left outer join grupo d on (d.id=b.cod_grupo)"));
    // Arrivals recorded on the day with entrada=1, joined to bookings starting that same day.
    Qpacientes->sql().add(QStringLiteral("where data=:data and a.entrada=1 and cast(c.datahora_inicio as date)=:data"));
    // The same day as a range of the start's index: the patients' bookings of other days are not read.
    Qpacientes->sql().add(QStringLiteral("and c.datahora_inicio>=:inicio_dia and c.datahora_inicio<:inicio_seguinte"));
    if (!all) {
        Qpacientes->sql().add(QStringLiteral("and c.resource_id=:utilizador"));
        Qpacientes->setParam(QStringLiteral("utilizador"), nome_utilizador);
    }
    Qpacientes->sql().add(
        QStringLiteral("group by a.num_paciente,b.nome,c.datahora_inicio,c.consulta_concluida,d.descricao"));
    // :data is compared as a date, while :inicio_dia and :inicio_seguinte bound the booking start
    // as timestamps; an invalid day makes all three NULL and the query returns no rows.
    Qpacientes->setParam(QStringLiteral("data"), day.isValid() ? QVariant(day) : QVariant());
    Qpacientes->setParam(
        QStringLiteral("inicio_dia"), day.isValid() ? QVariant(QDateTime(day, QTime(0, 0))) : QVariant());
    Qpacientes->setParam(QStringLiteral("inicio_seguinte"),
        day.isValid() ? QVariant(QDateTime(day.addDays(1), QTime(0, 0))) : QVariant());
    Qpacientes->open();

    // Entry and exit sums of every patient of the day, read once instead of once per arrival.
    QHash<qint64, QPair<qint64, qint64>> sums;
    // Without any arrival the sums are never read.
    if (!Qpacientes->isEmpty()) {
        Qpirolito->close();
        Qpirolito->clearParams();
        Qpirolito->sql().clear();
        Qpirolito->sql().add(
            QStringLiteral("select a.num_paciente,sum(a.entrada)as entradas,sum(a.saida)as saidas from sala_espera a"));
        Qpirolito->sql().add(QStringLiteral("where a.data=:data"));
        Qpirolito->sql().add(QStringLiteral("group by a.num_paciente"));
        Qpirolito->setParam(QStringLiteral("data"), day.isValid() ? QVariant(day) : QVariant());
        Qpirolito->open();
        const db::Field& num = Qpirolito->field(QStringLiteral("NUM_PACIENTE"));
        const db::Field& entradas = Qpirolito->field(QStringLiteral("ENTRADAS"));
        const db::Field& saidas = Qpirolito->field(QStringLiteral("SAIDAS"));
        // Rows with a null patient number are skipped. A patient missing from the map later counts
        // as 0 entries and 0 exits.
        for (Qpirolito->first(); !Qpirolito->eof(); Qpirolito->next())
            if (!num.isNull())
                sums.insert(num.asLargeInt(), { entradas.asLargeInt(), saidas.asLargeInt() });
        Qpirolito->close();
    }

    {
        const db::Field& num = Qpacientes->field(QStringLiteral("NUM_PACIENTE"));
        const db::Field& nome = Qpacientes->field(QStringLiteral("NOME"));
        const db::Field& entrada = Qpacientes->field(QStringLiteral("HORA_ENTRADA"));
        const db::Field& consulta = Qpacientes->field(QStringLiteral("HORA_CONSULTA"));
        const db::Field& concluida = Qpacientes->field(QStringLiteral("CONSULTA_CONCLUIDA"));
        const db::Field& inicio = Qpacientes->field(QStringLiteral("DATAHORA_INICIO"));
        const db::Field& grupo = Qpacientes->field(QStringLiteral("GRUPO"));
        for (Qpacientes->first(); !Qpacientes->eof(); Qpacientes->next()) {
            const QTime horaConsulta = consulta.asTime();
            const QString key = horaConsulta.toString(timeFormat) + numberText(num.value());
            // The same key that beforePost builds, so an arrival lands on its own booking's row.
            const int at = dxsala_espera->locate(key);
            // An arrival with no booking row gets a fresh row and is appended.
            WaitingRow r = at >= 0 ? dxsala_espera->at(at) : WaitingRow {};
            r.Num_Paciente = num.value();
            r.Nome_Paciente = nome.asString();
            r.data_hora_inicio = inicio.asDateTime();
            r.Hora_Chegada = entrada.asTime();
            r.grupo = grupo.asString();
            // On a matched row the booking's time is compared with the latest arrival: arriving at
            // 09:20 for 09:30 gives 1 (in the room), arriving at 09:40 gives 4 (late).
            r.cor = r.Hora_Consulta >= r.Hora_Chegada ? 1 : 4;
            const auto s = sums.value(num.asLargeInt(), { 0, 0 });
            // Equal entry and exit sums, for example two of each, mean the patient has left the
            // room (5), unless the row is already concluded.
            if (s.first == s.second && r.consulta_concluida != 1)
                r.cor = 5;
            // The row's time is taken from this arrival's booking only after the colour checks
            // above have used the stored one.
            r.Hora_Consulta = horaConsulta;
            // A concluded booking gets code 6, which has no colour, so its status cell is blank.
            if (concluida.asInteger() == 1) {
                r.consulta_concluida = 1;
                r.cor = 6;
            } else {
                r.consulta_concluida = 0;
            }
            if (at >= 0)
                dxsala_espera->post(at, std::move(r));
            else
                dxsala_espera->append(std::move(r));
        }
    }

    // Waiting times: from the latest arrival until the consultation is marked concluded.
    for (int i = 0; i < dxsala_espera->count(); ++i) {
        WaitingRow r = dxsala_espera->at(i);
        // Only an arrival later than 00:00 whose booking has no end (stored as 00:00) gets a
        // waiting time, counted from that arrival up to the clock read at the start of the
        // rebuild.
        if (r.Hora_Chegada.isValid() && r.Hora_Chegada > QTime(0, 0) && orMidnight(r.Hora_saida) == QTime(0, 0))
            r.Tempo_espera = waitingTime(clock, r.Hora_Chegada);
        // Concluded rows never show a waiting time.
        if (r.consulta_concluida == 1)
            r.Tempo_espera = QTime();
        // Every row is posted back, so each key is recomputed once more after the arrivals pass.
        dxsala_espera->post(i, std::move(r));
    }

    // Rows in the order the database gave them; the first row is current.
    setCurrentRow(dxsala_espera->count() > 0 ? 0 : -1);

    // The chart counts are refreshed as the last step of every rebuild.
    Button2Click();
}

void TFsala_espera::Button2Click()
{
    const bool all = todos();
    const QDate day = chosenDate();
    // The chart is rebuilt from nothing each time: exactly two categories, "Agendados" then
    // "Consultados".
    dxgrafico.clear();
    // Both counts use the same day and professional filter; the second also requires
    // consulta_concluida=1.
    for (const bool concluded : { false, true }) {
        Qgeral->close();
        Qgeral->clearParams();
        Qgeral->sql().clear();
        Qgeral->sql().add(QStringLiteral("select count(*)as num from agenda a"));
        Qgeral->sql().add(QStringLiteral("left outer join paciente b on (b.num_paciente=a.num_paciente)"));
        Qgeral->sql().add(QStringLiteral("where a.datahora_inicio>=:data and a.datahora_inicio<:data_seguinte"));
        if (!all) {
            Qgeral->sql().add(QStringLiteral("and a.resource_id=:utilizador"));
            Qgeral->setParam(QStringLiteral("utilizador"), nome_utilizador);
        }
        if (concluded)
            Qgeral->sql().add(QStringLiteral("and a.consulta_concluida=1"));
        setDayParams(*Qgeral, day);
        Qgeral->open();
        dxgrafico.append(GraficoRow { concluded ? QStringLiteral("Consultados") : QStringLiteral("Agendados"),
            Qgeral->field(QStringLiteral("NUM")).asInteger() });
        Qgeral->close();
    }
    QStringList categories;
    QVector<double> values;
    for (const GraficoRow& g : dxgrafico) {
        categories << g.Texto;
        values << g.valor;
    }
    // One series with one value per category, displayed in reverse category order.
    cxGrid2->setData(categories, { values });
}

void TFsala_espera::checkChanged(int row, int column)
{
    // The counter stays raised for the whole handler, including any dialogs it opens; a rebuild
    // asked for meanwhile is only flagged.
    ++inHandler_;
    const auto done = qScopeGuard([this] {
        // The last handler to leave queues the one rebuild that was held back.
        if (--inHandler_ == 0 && rebuildWaiting_) {
            rebuildWaiting_ = false;
            queueRebuild();
        }
    });
    // The check-box handlers act on the current row, so it is moved to the clicked row first.
    setCurrentRow(row);
    if (column == WaitingList::Consultado)
        cxGrid1DBTableView1ConsultadoPropertiesChange();
    else if (column == WaitingList::Alta)
        cxGrid1DBTableView1AltaPropertiesChange();
}

void TFsala_espera::cxGrid1DBTableView1ConsultadoPropertiesChange()
{
    // The row already holds the new tick, because WaitingList::setData posted it before emitting.
    const int i = currentRow();
    if (i < 0)
        return;
    WaitingRow row = dxsala_espera->at(i);
    // Codes 2 and 3 mean there is no arrival: the tick is undone in the list and nothing is
    // written.
    if (row.cor == 2 || row.cor == 3) {
        ui::Dialogs::warning(QStringLiteral("Atenção este paciente não deu entrada!!"));
        row.consulta_concluida = 0;
        dxsala_espera->post(i, row);
        return;
    }
    // Only rows built from an arrival carry the booking's full start; without it nothing can be
    // matched in agenda.
    if (!row.data_hora_inicio.isValid())
        return;

    // Every booking of the patient with exactly that start; the server's clock gives the end.
    const QString num = numberText(row.Num_Paciente);
    // The update may match several bookings (the same patient and exact start), and execute
    // returns how many rows it changed.
    db::Connection* conn = Fpai->IBODatabase1;
    int changed = 0;
    // Ticked: one session is taken from a pack. Unticked: the end is reset to 00:00:00 and one
    // session is given back.
    if (row.consulta_concluida == 1) {
        changed
            = conn->execute(QStringLiteral("update agenda a set consulta_concluida=1,hora_fim_consulta=current_time "
                                           "where a.num_paciente=%1 and a.datahora_inicio=:inicio")
                                .arg(num),
                { row.data_hora_inicio });
        // A booking deleted meanwhile on another workstation uses no session.
        if (changed > 0)
            Button3Click();
    } else {
        // Resetting the end to 00:00:00 makes the booking count as still open in the next
        // rebuild's waiting-time pass.
        changed = conn->execute(QStringLiteral("update agenda a set consulta_concluida=0,hora_fim_consulta='00:00:00' "
                                               "where a.num_paciente=%1 and a.datahora_inicio=:inicio")
                                    .arg(num),
            { row.data_hora_inicio });
        if (changed > 0)
            Button4Click();
    }
    // The row keeps the user's tick until the queued rebuild rereads it from the database.
    dxsala_espera->post(i, row);
    // The list is rebuilt once this handler has returned, never from inside it.
    queueRebuild();
}

// The current row's approved packs of its booking's treatment group that meet `condition`, by ID
// (left open in Qgeral); false when the row has no group.
bool TFsala_espera::openPacks(const QString& condition)
{
    // Packs are looked up by the current row's patient and its booking's grupo_lesao.
    const int i = currentRow();
    if (i < 0)
        return false;
    const WaitingRow& row = dxsala_espera->at(i);
    // A booking without a treatment group has no packs, so no session moves.
    if (row.grupo_lesao.isNull())
        return false;
    Qgeral->close();
    Qgeral->clearParams();
    Qgeral->sql().clear();
    Qgeral->sql().add(QStringLiteral("select a.id,a.num_sessoes,a.sessoes_utilizadas from lancamento_sessoes a"));
    Qgeral->sql().add(QStringLiteral("where a.num_paciente=%1 and a.grupo=%2")
                          .arg(numberText(row.Num_Paciente), numberText(row.grupo_lesao)));
    // The caller's extra conditions, which start with "and", come before the ordering by id.
    Qgeral->sql().add(condition);
    Qgeral->sql().add(QStringLiteral("order by id"));
    Qgeral->open();
    return true;
}

void TFsala_espera::changeUsedSessions(const QVariant& packId, const QString& change)
{
    // Statement and parameters are reset before each update, since Qxpto is shared with
    // Button5Click.
    Qxpto->sql().clear();
    Qxpto->clearParams();
    Qxpto->sql().add(QStringLiteral("update lancamento_sessoes a set a.sessoes_utilizadas=") + change);
    // The pack id is written as a whole number.
    Qxpto->sql().add(QStringLiteral("where a.id=%1").arg(packId.toLongLong()));
    Qxpto->execSQL();
}

void TFsala_espera::Button3Click()
{
    // Open packs only: validated, and with alta equal to 0 or empty.
    if (!openPacks(QStringLiteral("and validado=1 and ((alta=0) or (alta is null))")))
        return;
    QVariant id;
    // Takes the oldest pack, by id, that still has sessions left. Example: packs 4 (10 of 10 used)
    // and 7 (2 of 10 used): pack 7 gets the session.
    for (Qgeral->first(); !Qgeral->eof(); Qgeral->next()) {
        if (Qgeral->field(QStringLiteral("SESSOES_UTILIZADAS")).asInteger()
            < Qgeral->field(QStringLiteral("NUM_SESSOES")).asInteger()) {
            id = Qgeral->field(QStringLiteral("ID")).value();
            break;
        }
    }
    // openPacks leaves Qgeral open; it is closed here whatever was found.
    Qgeral->close();
    // An empty count of used sessions is 0: NULL + 1 would leave it empty and lose the session.
    if (!id.isNull())
        changeUsedSessions(id, QStringLiteral("coalesce(a.sessoes_utilizadas,0)+1"));
}

void TFsala_espera::Button4Click()
{
    // Any validated pack with a used session can give one back, including packs already
    // discharged.
    if (!openPacks(QStringLiteral("and validado=1 and a.sessoes_utilizadas>0")))
        return;
    QVariant id;
    if (!Qgeral->isEmpty()) {
        // The newest pack by id gives the session back, the reverse of the order Button3Click uses
        // them in.
        Qgeral->last();
        id = Qgeral->field(QStringLiteral("ID")).value();
    }
    Qgeral->close();
    // No matching pack means nothing is changed.
    if (!id.isNull())
        changeUsedSessions(id, QStringLiteral("a.sessoes_utilizadas-1"));
}

void TFsala_espera::cxGrid1DBTableView1AltaPropertiesChange()
{
    Button5Click();
}

void TFsala_espera::Button5Click()
{
    const int i = currentRow();
    if (i < 0)
        return;
    const WaitingRow row = dxsala_espera->at(i);
    // The question comes before the group check, so a row without a treatment group still asks and
    // then does nothing.
    if (!ui::Dialogs::askYesNo(ui::BoxKind::Information, QStringLiteral("Deseja atribuir alta a este paciente?")))
        return;
    if (row.grupo_lesao.isNull())
        return;
    Qxpto->sql().clear();
    Qxpto->clearParams();
    // Marks a discharge request only; alta itself is not changed here.
    Qxpto->sql().add(QStringLiteral("update lancamento_sessoes a set a.pedido_alta=1"));
    Qxpto->sql().add(QStringLiteral("where a.num_paciente=%1 and a.grupo=%2")
                         .arg(numberText(row.Num_Paciente), numberText(row.grupo_lesao)));
    // Only open, validated packs that are not fully used are marked.
    Qxpto->sql().add(
        QStringLiteral("and validado=1 and a.num_sessoes<>a.sessoes_utilizadas and ((alta=0)or (a.alta is null))"));
    Qxpto->sql().add(QStringLiteral("order by id"));
    Qxpto->execSQL();
}

void TFsala_espera::cxGrid1DBTableView1DblClick()
{
    const int i = currentRow();
    if (i < 0)
        return;
    // The patient card works on Fcrm's cursor, so that cursor is moved to the row's patient first.
    const QVariant num = dxsala_espera->at(i).Num_Paciente;
    // Fails without the patient window, with its query closed, for a null number, or when the
    // patient is not among Qcrm's rows.
    const bool found
        = Fcrm && Fcrm->Qcrm->active() && !num.isNull() && Fcrm->Qcrm->locate(QStringLiteral("NUM_PACIENTE"), num);
    if (!found) {
        ui::Dialogs::warning(QStringLiteral("Atenção este cliente não está visivel na base de dados!!"));
        return;
    }
    // Opened modally over this window on Fcrm->Qcrm's current row.
    showPatientCard(this);
}

void TFsala_espera::cxButton1Click()
{
    // The chart dialog lives on the stack and is destroyed when the modal loop returns.
    Tfgrafico chart(this);
    ui::showModal(chart);
}

void TFsala_espera::Image3Click()
{
    // On an empty list the current cell is cleared.
    setCurrentRow(dxsala_espera->count() > 0 ? 0 : -1);
}

void TFsala_espera::Image4Click()
{
    // Does nothing on the first row or with no current row.
    if (currentRow() > 0)
        setCurrentRow(currentRow() - 1);
}

void TFsala_espera::Image5Click()
{
    // With no current row (-1) this moves to row 0.
    if (currentRow() + 1 < dxsala_espera->count())
        setCurrentRow(currentRow() + 1);
}

void TFsala_espera::Image6Click()
{
    // On an empty list this passes -1, which clears the current cell.
    setCurrentRow(dxsala_espera->count() - 1);
}

// ---------------------------------------------------------------------------------------------
// Print-out

ui::GridPrint TFsala_espera::gridPrint() const
{
    ui::GridPrint g(cxGrid1);
    g.title = reportTitle;
    // The header shows the print date from the clock, not the day chosen in the date box.
    g.headerText = QStringLiteral("Data: ") + now().date().toString(QStringLiteral("dd/MM/yyyy"));
    g.page.orientation = QPageLayout::Landscape;
    // Landscape with small margins so the wide list fits on the page.
    g.page.margins = QMarginsF(7.1, 12.7, 7.4, 12.7);
    // The status prints as a square of its colour.
    g.paintCell = [this](QPainter& p, const QRectF& cell, int row, int column) {
        // Only the status cell is drawn here; for every other column the callback returns false.
        if (column != WaitingList::Cor)
            return false;
        const QColor colour = WaitingList::statusColour(dxsala_espera->at(row).cor);
        if (colour.isValid()) {
            // The square's side is 60% of the cell's shorter side: a 26x20 cell gets a 12 px
            // square, centred.
            const double side = std::min(cell.height(), cell.width()) * 0.6;
            const QRectF square(cell.center().x() - side / 2, cell.center().y() - side / 2, side, side);
            p.fillRect(square, colour);
            p.setPen(QPen(colour.darker(140), 0));
            p.drawRect(square);
        }
        return true;
    };
    return g;
}

void TFsala_espera::cxButton2Click()
{
    reportTitle = QStringLiteral("Listagem de Sala Espera [") + nome_utilizador + QStringLiteral("]");
    gridPrint().preview(this);
}

} // namespace clinic
