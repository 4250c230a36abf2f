#include "Look.h"

#include <QGuiApplication>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace waitroom
{

double kioskScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 1.0;
    const QRect r = screen->availableGeometry();
    // The waiting room is 696 x 495 design pixels; let it take about three quarters of the
    // screen, leaving room below it for the scrolling footer of the main window.
    const double s = std::min(r.width() * 0.78 / 696.0, r.height() * 0.76 / 495.0);
    return std::max(1.0, s);
}

int sc(double designPixels)
{
    return int(std::lround(designPixels * kioskScale()));
}

QFont pixelFont(int designPixels, bool bold)
{
    QFont f;
    f.setPixelSize(std::max(1, sc(designPixels)));
    f.setBold(bold);
    return f;
}

void styleKioskButton(QPushButton* b, int designFontPixels)
{
    b->setFont(pixelFont(designFontPixels, true));
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false); // Enter on a keyboard left at the kiosk presses nothing
    b->setCursor(Qt::PointingHandCursor);
    const int radius = sc(8);
    b->setStyleSheet(QStringLiteral("QPushButton { background: #f2f6f7; color: #16323a; border: %1px solid #8fb3ba;"
                                    " border-radius: %2px; }"
                                    "QPushButton:pressed { background: #c9e4e1; }")
                         .arg(std::max(1, sc(2)))
                         .arg(radius));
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
        f.setPixelSize(std::max(10, int(h * 0.36)));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRect(int(h * 1.1), 0, size.width() - int(h * 1.2), h), Qt::AlignVCenter | Qt::AlignLeft, caption);
    }
    return pm;
}

QPixmap logoPicture(const QSize& size)
{
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const double d = std::min(size.width(), size.height());
    const QRectF circle(1, 1, d - 2, d - 2);
    p.setPen(QPen(QColor(0x0b, 0x6e, 0x6a), std::max(1.0, d / 20)));
    p.setBrush(Qt::white);
    p.drawEllipse(circle);
    drawCross(p, circle.adjusted(d * 0.22, d * 0.22, -d * 0.22, -d * 0.22), QColor(0x2a, 0xa8, 0x9c));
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
    f.setPixelSize(std::max(8, int(size.height() * 0.42)));
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x0b, 0x6e, 0x6a));
    p.drawText(pm.rect(), Qt::AlignCenter, QStringLiteral("OK"));
    return pm;
}

} // namespace waitroom
