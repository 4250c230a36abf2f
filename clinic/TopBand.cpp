/*
 * Builds the white band at the top of a window out of hand-placed pictures inside a 77-pixel
 * frame: the program's name and the title drawn as bold text, a blank picture, and four clickable
 * navigation pictures. makeTopBand creates them, into hands them to the window's members, onClick
 * wires one navigation picture to a guarded handler, and placeFromRight moves the pictures on each
 * resize. A TitleFit object follows the first navigation picture's moves and redraws the title
 * shortened to the room left of it.
 */
#include "TopBand.h"

#include "ui/Guard.h"
#include "ui/PictureButton.h"
#include "ui/RecordToolbar.h"
#include "ui/Styles.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>

#include <algorithm>

namespace clinic
{

namespace
{
const QColor kTitleColour(0x40, 0x40, 0x40);

// The text in bold, half the picture's height, shortened with "…" to `room` pixels when longer.
QPixmap textPicture(const QString& text, int w, int h, const QColor& colour, int room = -1)
{
    QPixmap pm(w, h);
    pm.fill(Qt::white);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour);
    QFont f = p.font();
    f.setBold(true);
    f.setPixelSize(h / 2);
    p.setFont(f);
    // A negative room uses the whole picture width; otherwise the room is clamped to 0..w, so a
    // room of 250 on a 180-wide picture still draws across 180.
    const int width = room < 0 ? w : std::clamp(room, 0, w);
    p.drawText(QRect(0, 0, width, h), Qt::AlignVCenter | Qt::AlignLeft,
        p.fontMetrics().elidedText(text, Qt::ElideRight, width));
    return pm;
}

// Keeps the window's title readable: whole up to the first navigation picture, which comes over
// it in a narrow window, shortened with "…" where it would reach under it.
class TitleFit : public QObject
{
public:
    TitleFit(QLabel* title, QLabel* firstPicture, const QString& text)
        : QObject(title)
        , title_(title)
        , first_(firstPicture)
        , text_(text)
    {
        // Only moves of the first navigation picture refit the title, and placeFromRight moves it
        // on every resize of the window.
        first_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (watched == first_ && e->type() == QEvent::Move)
            fit();
        // Returns false so the move event still reaches the picture itself.
        return false;
    }

private:
    void fit()
    {
        // A picture left of the title (not yet placed) leaves it whole.
        const int room = first_->geometry().right() < title_->x() ? -1 : std::max(0, first_->x() - title_->x());
        // Redraws only when the room changes; room_ starts at -1, matching the whole title drawn
        // at creation.
        if (room == room_)
            return;
        room_ = room;
        title_->setPixmap(textPicture(text_, title_->width(), title_->height(), kTitleColour, room));
    }

    QLabel* title_;
    QLabel* first_;
    QString text_;
    int room_ = -1;
};

QLabel* picture(QWidget* parent, const QString& name, const QPixmap& pm, const QRect& at, bool button = false)
{
    // Only a ui::PictureButton emits clicks, so only pictures made with button true can be wired
    // by onClick.
    auto* l = button ? new ui::PictureButton(parent) : new QLabel(parent);
    l->setObjectName(name);
    l->setPixmap(pm);
    l->setGeometry(at);
    return l;
}
} // namespace

TopBand makeTopBand(QWidget* parent, const QString& title, const QString& nameObject, const QString& titleObject)
{
    TopBand b {};
    b.panel = new QFrame(parent);
    b.panel->setObjectName(QStringLiteral("Panel2"));
    b.panel->setFixedHeight(77);
    ui::applyStyle(b.panel, ui::Style { QColor(Qt::white), {}, {} });
    b.name = picture(
        b.panel, nameObject, textPicture(QStringLiteral("Tavomera"), 220, 60, ui::colours::red), QRect(10, 8, 220, 60));
    b.blank
        = picture(b.panel, QStringLiteral("Image7"), textPicture(QString(), 240, 60, Qt::white), QRect(0, 8, 240, 60));
    // Above the blank picture, which a narrower window places over it.
    b.title = picture(b.panel, titleObject, textPicture(title, 180, 40, kTitleColour), QRect(240, 20, 180, 40));
    const struct {
        QLabel** label;
        const char* name;
        ui::RecordToolbar::Button picture;
        const char* hint;
    } nav[] = { { &b.first, "Image3", ui::RecordToolbar::First, "Primeiro registo" },
        { &b.prior, "Image4", ui::RecordToolbar::Prior, "Registo anterior" },
        { &b.next, "Image5", ui::RecordToolbar::Next, "Registo seguinte" },
        { &b.last, "Image6", ui::RecordToolbar::Last, "Último registo" } };
    for (const auto& n : nav) {
        QLabel* l = picture(b.panel, QString::fromLatin1(n.name),
            ui::RecordToolbar::picture(n.picture, QSize(32, 32)).pixmap(32, 32), QRect(0, 22, 32, 32), true);
        l->setToolTip(QString::fromUtf8(n.hint));
        l->setCursor(Qt::PointingHandCursor);
        *n.label = l;
    }
    // The fitter is parented to the title label and is deleted with it.
    new TitleFit(b.title, b.first, title);
    return b;
}

void TopBand::into(
    QFrame*& panelTo, QLabel*& blankTo, QLabel*& firstTo, QLabel*& priorTo, QLabel*& nextTo, QLabel*& lastTo) const
{
    panelTo = panel;
    blankTo = blank;
    firstTo = first;
    priorTo = prior;
    nextTo = next;
    lastTo = last;
}

void onClick(QObject* context, QLabel* picture, std::function<void()> run)
{
    // A plain QLabel fails the cast and is silently left unconnected.
    if (auto* b = qobject_cast<ui::PictureButton*>(picture))
        QObject::connect(b, &ui::PictureButton::clicked, context, [run = std::move(run)] { ui::guarded(run); });
}

void placeFromRight(int width, QLabel* blank, QLabel* first, QLabel* prior, QLabel* next, QLabel* last)
{
    // Example for a window 1000 wide: last goes to x 941, next to 907, prior to 866, first to 830
    // and blank to 575; each keeps its y.
    last->move(width - 59, last->y());
    next->move(width - 93, next->y());
    prior->move(width - 134, prior->y());
    first->move(width - 170, first->y());
    blank->move(width - 425, blank->y());
}

} // namespace clinic
