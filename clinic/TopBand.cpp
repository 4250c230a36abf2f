#include "TopBand.h"

#include "ui/Guard.h"
#include "ui/PictureButton.h"
#include "ui/RecordToolbar.h"
#include "ui/Styles.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>

namespace clinic
{

namespace
{
QPixmap textPicture(const QString& text, int w, int h, const QColor& colour)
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
    p.drawText(QRect(0, 0, w, h), Qt::AlignVCenter | Qt::AlignLeft, text);
    return pm;
}

QLabel* picture(QWidget* parent, const QString& name, const QPixmap& pm, const QRect& at, bool button = false)
{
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
    b.title
        = picture(b.panel, titleObject, textPicture(title, 180, 40, QColor(0x40, 0x40, 0x40)), QRect(240, 20, 180, 40));
    b.blank
        = picture(b.panel, QStringLiteral("Image7"), textPicture(QString(), 240, 60, Qt::white), QRect(0, 8, 240, 60));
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
    if (auto* b = qobject_cast<ui::PictureButton*>(picture))
        QObject::connect(b, &ui::PictureButton::clicked, context, [run = std::move(run)] { ui::guarded(run); });
}

void placeFromRight(int width, QLabel* blank, QLabel* first, QLabel* prior, QLabel* next, QLabel* last)
{
    last->move(width - 59, last->y());
    next->move(width - 93, next->y());
    prior->move(width - 134, prior->y());
    first->move(width - 170, first->y());
    blank->move(width - 425, blank->y());
}

} // namespace clinic
