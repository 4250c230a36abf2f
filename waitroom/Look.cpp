/*
 * Builds the kiosk's look in code rather than from files: pixel-sized fonts, the style of its
 * touch buttons, and three pictures painted onto fresh pixmaps at the size the caller asks for.
 * The pictures are a gradient band with an optional caption, a round logo with a cross and a name
 * beside it when there is room, and the OK button's face. Each function paints and returns its own
 * pixmap, so no state is shared and they can be called in any order.
 */
#include "Look.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <algorithm>
#include <cmath>

namespace waitroom
{

QFont pixelFont(int pixels, bool bold)
{
    QFont f;
    // QFont does not accept a pixel size below 1, so any smaller request becomes 1.
    f.setPixelSize(std::max(1, pixels));
    f.setBold(bold);
    return f;
}

void styleKioskButton(QPushButton* b)
{
    // The test requires 19 pixels on every button of the waiting room and message windows.
    b->setFont(pixelFont(19, true));
    b->setFocusPolicy(Qt::NoFocus);
    // Setting the button to Qt::NoFocus alone would not stop it from becoming a dialog's default
    // button, so auto-default is also turned off.
    b->setAutoDefault(false); // Enter on a keyboard left at the kiosk presses nothing
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { background: #f2f6f7; color: #16323a; border: 2px solid #8fb3ba;"
                                    " border-radius: 8px; }"
                                    "QPushButton:pressed { background: #c9e4e1; }"));
}

static void drawCross(QPainter& p, const QRectF& r, const QColor& colour)
{
    const double arm = r.width() / 3.2;
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(QRectF(r.center().x() - arm / 2, r.top(), arm, r.height()), arm / 4, arm / 4);
    path.addRoundedRect(QRectF(r.left(), r.center().y() - arm / 2, r.width(), arm), arm / 4, arm / 4);
    p.fillPath(path.simplified(), colour);
}

QPixmap bannerPicture(const QSize& size, const QString& caption)
{
    // No fill is needed here: the gradient covers the whole band.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x0b, 0x6e, 0x6a));
    g.setColorAt(1, QColor(0x2a, 0xa8, 0x9c));
    p.fillRect(pm.rect(), g);
    // A few soft circles so the band is not flat.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 28));
    const int h = size.height();
    p.drawEllipse(QPointF(size.width() * 0.82, h * 0.1), h * 0.9, h * 0.9);
    p.drawEllipse(QPointF(size.width() * 0.95, h * 0.9), h * 0.6, h * 0.6);
    if (!caption.isEmpty()) {
        QFont f;
        // The caption is 36% of the band's height and never under 10 pixels; a 40-pixel band gets
        // 14-pixel text.
        f.setPixelSize(std::max(10, int(h * 0.36)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text starts 1.1 heights from the left and takes the width less 1.2 heights; on a 486
        // by 40 band that is x 44, 438 wide.
        p.drawText(QRect(int(h * 1.1), 0, size.width() - int(h * 1.2), h), Qt::AlignVCenter | Qt::AlignLeft, caption);
    }
    return pm;
}

QPixmap logoPicture(const QSize& size)
{
    QPixmap pm(size);
    // A new QPixmap's contents are undefined, so it is cleared to transparent before the round
    // logo is painted.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The circle is drawn in a square of the shorter side at the left, so a wide picture leaves
    // room to its right.
    const double d = std::min(size.width(), size.height());
    const QRectF circle(1, 1, d - 2, d - 2);
    p.setPen(QPen(QColor(0x0b, 0x6e, 0x6a), std::max(1.0, d / 20)));
    p.setBrush(Qt::white);
    p.drawEllipse(circle);
    // The cross is inset 22% of the diameter on each side of the circle.
    drawCross(p, circle.adjusted(d * 0.22, d * 0.22, -d * 0.22, -d * 0.22), QColor(0x2a, 0xa8, 0x9c));
    // The name is drawn only when the picture is more than twice as wide as it is high, starting
    // 1.2 diameters in.
    if (size.width() > size.height() * 2) {
        QFont f;
        f.setPixelSize(std::max(8, int(size.height() * 0.5)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(0x0b, 0x6e, 0x6a));
        p.drawText(QRectF(d * 1.2, 0, size.width() - d * 1.2, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
            QStringLiteral("Tavomera"));
    }
    return pm;
}

QPixmap okButtonPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, size.height());
    g.setColorAt(0, QColor(0xff, 0xff, 0xff));
    g.setColorAt(1, QColor(0xdd, 0xe9, 0xea));
    p.setPen(QPen(QColor(0x0b, 0x6e, 0x6a), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, size.width() - 2, size.height() - 2), 6, 6);
    QFont f;
    // The label is 42% of the height and never under 8 pixels.
    f.setPixelSize(std::max(8, int(size.height() * 0.42)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x0b, 0x6e, 0x6a));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("OK"));
    return pm;
}

} // namespace waitroom
