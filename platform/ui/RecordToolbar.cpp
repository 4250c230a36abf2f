/*
 * Builds the nine buttons of the record toolbar and routes each click to its do* method. The
 * pictures are drawn in code on a 32-unit square, scaled to the requested size and cached through
 * drawnOnce. Each do* method first tests the dataset's state and asks any question, then calls
 * run(), which writes what is still in an editor (except for Cancel) and calls either the window's
 * own action or the standard Query call inside guarded. Only when run() reports success is the
 * matching after* signal emitted.
 */
#include "RecordToolbar.h"

#include "Dialogs.h"
#include "DrawnOnce.h"
#include "Guard.h"
#include "Styles.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace ui
{

namespace
{

// Object names indexed by Button value, so their order must follow the enum from New to Last.
const char* const names[] = { "btnNovo", "btnEditar", "btnGravar", "btnCancelar", "btnEliminar", "btnPrimeiro",
    "btnAnterior", "btnSeguinte", "btnUltimo" };

// Tool tips per button; the empty result is only reached for a value outside the enum.
QString tip(RecordToolbar::Button b)
{
    switch (b) {
    case RecordToolbar::New:
        return QStringLiteral("Novo");
    case RecordToolbar::Edit:
        return QStringLiteral("Editar");
    case RecordToolbar::Save:
        return QStringLiteral("Gravar");
    case RecordToolbar::Cancel:
        return QStringLiteral("Cancelar");
    case RecordToolbar::Delete:
        return QStringLiteral("Eliminar");
    case RecordToolbar::First:
        return QStringLiteral("Primeiro");
    case RecordToolbar::Prior:
        return QStringLiteral("Anterior");
    case RecordToolbar::Next:
        return QStringLiteral("Seguinte");
    case RecordToolbar::Last:
        return QStringLiteral("Último");
    }
    return {};
}

// A sheet of paper with a folded corner, in a 32-unit square.
void drawPage(QPainter& p)
{
    // Outline of the sheet: the top edge stops at x 20 and a diagonal cuts to (26, 9), leaving
    // room for the fold drawn below.
    QPainterPath page;
    page.moveTo(7, 3);
    page.lineTo(20, 3);
    page.lineTo(26, 9);
    page.lineTo(26, 29);
    page.lineTo(7, 29);
    page.closeSubpath();
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(0xDD, 0xDD, 0xDD));
    p.drawPolygon(QPolygonF({ QPointF(20, 3), QPointF(20, 9), QPointF(26, 9) }));
    p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
    // Text lines at y 13, 17, 21 and 25: four lines across the sheet.
    for (int y = 13; y <= 25; y += 4)
        p.drawLine(QPointF(10, y), QPointF(23, y));
}

// A solid triangle 9 units wide spanning y 8 to 24; `left` puts its point at x, otherwise at x +
// 9.
void drawTriangle(QPainter& p, double x, bool left)
{
    const double w = 9;
    QPolygonF t = left ? QPolygonF({ QPointF(x + w, 8), QPointF(x, 16), QPointF(x + w, 24) })
                       : QPolygonF({ QPointF(x, 8), QPointF(x + w, 16), QPointF(x, 24) });
    p.drawPolygon(t);
}

} // namespace

QIcon RecordToolbar::picture(Button b, const QSize& size)
{
    // The key holds the button and both sides of the size, so each button is drawn once per size
    // and later calls reuse the icon.
    return drawnOnce(std::tuple(int(b), size.width(), size.height()), [&] {
        QPixmap pm(size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // Maps the 32-unit drawing onto the pixmap; for a 24 by 24 icon both factors are 0.75.
        p.scale(size.width() / 32.0, size.height() / 32.0);
        const QColor dark(0x3C, 0x3C, 0x3C);
        switch (b) {
        case New:
            drawPage(p);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x2E, 0x9E, 0x3A));
            p.drawEllipse(QPointF(23, 23), 7.5, 7.5);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(22, 18.5, 2, 9));
            p.drawRect(QRectF(18.5, 22, 9, 2));
            break;
        case Edit:
            drawPage(p);
            // The pencil is drawn upright around its own origin and then turned 45 degrees about
            // (21, 20); save/restore keeps this transform from the other drawing.
            p.save();
            p.translate(21, 20);
            p.rotate(45);
            p.setPen(QPen(dark, 1));
            p.setBrush(QColor(0xF2, 0xA9, 0x1F));
            p.drawRect(QRectF(-2.5, -11, 5, 16));
            p.setBrush(QColor(0xF0, 0xD0, 0xA0));
            p.drawPolygon(QPolygonF({ QPointF(-2.5, 5), QPointF(2.5, 5), QPointF(0, 10) }));
            p.setBrush(colours::red);
            p.drawRect(QRectF(-2.5, -13, 5, 2.5));
            p.restore();
            break;
        case Save:
            p.setPen(QPen(dark, 1.2));
            p.setBrush(QColor(0x2F, 0x5F, 0xA8));
            p.drawRoundedRect(QRectF(4, 4, 24, 24), 2, 2);
            p.setBrush(Qt::white);
            p.drawRect(QRectF(8, 4, 16, 9));
            p.setBrush(QColor(0xD8, 0xD8, 0xD8));
            p.drawRect(QRectF(9, 18, 14, 10));
            p.setPen(Qt::NoPen);
            p.setBrush(dark);
            p.drawRect(QRectF(18, 5.5, 3, 6));
            break;
        case Cancel:
            p.setPen(Qt::NoPen);
            p.setBrush(colours::red);
            p.drawEllipse(QPointF(16, 16), 12.5, 12.5);
            p.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(11, 11), QPointF(21, 21));
            p.drawLine(QPointF(21, 11), QPointF(11, 21));
            break;
        case Delete:
            p.setPen(QPen(dark, 1.2));
            p.setBrush(QColor(0x9A, 0x9A, 0x9A));
            p.drawRect(QRectF(6, 7, 20, 3));
            p.drawRect(QRectF(13, 4, 6, 3));
            p.setBrush(QColor(0xC8, 0xC8, 0xC8));
            p.drawPolygon(QPolygonF({ QPointF(8, 11), QPointF(24, 11), QPointF(22, 29), QPointF(10, 29) }));
            p.setPen(QPen(dark, 1.5));
            for (double x : { 12.5, 16.0, 19.5 })
                p.drawLine(QPointF(x, 14), QPointF(x, 26));
            break;
        case First:
        case Prior:
        case Next:
        case Last:
            p.setPen(Qt::NoPen);
            p.setBrush(dark);
            // First: a bar at x 7 to 10, then triangles over x 11 to 20 and x 19 to 28. Last
            // mirrors it with triangles over x 4 to 13 and 12 to 21 and a bar at x 22 to 25.
            if (b == First) {
                p.drawRect(QRectF(7, 8, 3, 16));
                drawTriangle(p, 11, true);
                drawTriangle(p, 19, true);
            } else if (b == Prior) {
                drawTriangle(p, 11.5, true);
            } else if (b == Next) {
                drawTriangle(p, 11.5, false);
            } else {
                drawTriangle(p, 4, false);
                drawTriangle(p, 12, false);
                p.drawRect(QRectF(22, 8, 3, 16));
            }
            break;
        }
        return QIcon(pm);
    });
}

RecordToolbar::RecordToolbar(QWidget* parent)
    : RecordToolbar(nullptr, parent)
{
}

RecordToolbar::RecordToolbar(db::DataSource* ds, QWidget* parent)
    : QWidget(parent)
    , ds_(ds)
    , deleteQuestion_(QStringLiteral("Deseja eliminar este registo?"))
    , layout_(new QHBoxLayout(this))
{
    // Buttons are added in enum order, so the screen order is the order of Button.
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(2);
    for (int i = 0; i <= Last; ++i) {
        const auto b = Button(i);
        auto* btn = new QToolButton(this);
        btn->setObjectName(QString::fromLatin1(names[i]));
        btn->setIcon(picture(b));
        btn->setIconSize(QSize(32, 32));
        btn->setToolTip(tip(b));
        btn->setAutoRaise(true);
        buttons_[i] = btn;
        // A 10-pixel gap before First separates the navigation buttons from the editing ones.
        if (i == First)
            layout_->addSpacing(10);
        layout_->addWidget(btn);
        // `b` is captured by value, so each button's lambda keeps its own Button after the loop
        // moves on.
        connect(btn, &QToolButton::clicked, this, [this, b] {
            switch (b) {
            case New:
                doNew();
                break;
            case Edit:
                doEdit();
                break;
            case Save:
                doSave();
                break;
            case Cancel:
                doCancel();
                break;
            case Delete:
                doDelete();
                break;
            case First:
                doFirst();
                break;
            case Prior:
                doPrior();
                break;
            case Next:
                doNext();
                break;
            case Last:
                doLast();
                break;
            }
        });
    }
    // The stretch must stay the layout's last item: addButton inserts before it.
    layout_->addStretch(1);
}

QToolButton* RecordToolbar::button(Button b) const
{
    // No bounds check: `b` must be one of the nine values.
    return buttons_[b];
}

void RecordToolbar::setAction(Button b, std::function<void()> action)
{
    actions_[b] = std::move(action);
}

void RecordToolbar::setNavigatorVisible(bool visible)
{
    // Hides or shows First to Last only; the editing buttons stay as they are.
    for (int i = First; i <= Last; ++i)
        buttons_[i]->setVisible(visible);
}

void RecordToolbar::addButton(QAbstractButton* b)
{
    b->setParent(this);
    // Inserting at count() - 1 places the button just before the trailing stretch, after every
    // button already added.
    layout_->insertWidget(layout_->count() - 1, b);
}

void RecordToolbar::setButtonSize(const QSize& s)
{
    for (int i = 0; i <= Last; ++i) {
        // Redraws each picture at the new size instead of scaling the 32-pixel one.
        buttons_[i]->setIcon(picture(Button(i), s));
        buttons_[i]->setIconSize(s);
    }
}

db::Query* RecordToolbar::dataset() const
{
    // ds_ is a QPointer, so once the DataSource is destroyed this yields null and every do* method
    // returns false.
    return ds_ ? ds_->dataset() : nullptr;
}

bool RecordToolbar::run(Button b, const std::function<void()>& standard)
{
    // Returns what guarded returns; the do* methods read false as failure and then emit no signal.
    return guarded([&] {
        // What is still in an editor counts (a cell being typed keeps the focus when a button
        // is clicked); Cancel drops it instead.
        if (db::Query* q = dataset(); q && b != Cancel)
            q->updateRecord();
        // An empty function in actions_ means no override, so the standard Query call runs.
        if (actions_[b])
            actions_[b]();
        else
            standard();
    });
}

bool RecordToolbar::doNew()
{
    db::Query* q = dataset();
    // New works only while browsing; in insert or edit state nothing happens and false is
    // returned.
    if (!q || q->state() != db::Query::Browse)
        return false;
    if (!run(New, [q] { q->append(); }))
        return false;
    Q_EMIT afterNew();
    return true;
}

bool RecordToolbar::doEdit()
{
    db::Query* q = dataset();
    if (!q || q->state() != db::Query::Browse)
        return false;
    if (!run(Edit, [q] { q->edit(); }))
        return false;
    Q_EMIT afterEdit();
    return true;
}

bool RecordToolbar::doSave()
{
    db::Query* q = dataset();
    // Save needs a record being edited or inserted; otherwise nothing is posted.
    if (!q || !q->isEditing())
        return false;
    if (!run(Save, [q] { q->post(); }))
        return false;
    Q_EMIT afterSave();
    return true;
}

bool RecordToolbar::doCancel()
{
    db::Query* q = dataset();
    if (!q || !q->isEditing())
        return false;
    // The question is only asked when one was set; answering No leaves the dataset untouched and
    // returns false.
    if (!cancelQuestion_.isEmpty() && !Dialogs::askYesNo(BoxKind::Question, cancelQuestion_))
        return false;
    if (!run(Cancel, [q] { q->cancel(); }))
        return false;
    Q_EMIT afterCancel();
    return true;
}

bool RecordToolbar::doDelete()
{
    db::Query* q = dataset();
    // Delete needs an open dataset with at least one record; its question is asked every time,
    // with no empty-text shortcut as Cancel has.
    if (!q || !q->active() || q->isEmpty())
        return false;
    if (!Dialogs::askYesNo(BoxKind::Question, deleteQuestion_))
        return false;
    if (!run(Delete, [q] { q->remove(); }))
        return false;
    Q_EMIT afterDelete();
    return true;
}

bool RecordToolbar::doFirst()
{
    db::Query* q = dataset();
    // Navigation needs only an open dataset; afterMove is emitted after any successful call, even
    // when the cursor was already on the first record.
    if (!q || !q->active())
        return false;
    if (!run(First, [q] { q->first(); }))
        return false;
    Q_EMIT afterMove();
    return true;
}

bool RecordToolbar::doPrior()
{
    db::Query* q = dataset();
    if (!q || !q->active())
        return false;
    if (!run(Prior, [q] { q->prior(); }))
        return false;
    Q_EMIT afterMove();
    return true;
}

bool RecordToolbar::doNext()
{
    db::Query* q = dataset();
    if (!q || !q->active())
        return false;
    if (!run(Next, [q] { q->next(); }))
        return false;
    Q_EMIT afterMove();
    return true;
}

bool RecordToolbar::doLast()
{
    db::Query* q = dataset();
    if (!q || !q->active())
        return false;
    if (!run(Last, [q] { q->last(); }))
        return false;
    Q_EMIT afterMove();
    return true;
}

} // namespace ui
