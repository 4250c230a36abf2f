/*
 * Draws the program's button pictures in code. tile draws a sign on blankTile's rounded square,
 * and both tile and printerPicture go through ui::drawnOnce under a key. pictureButton wraps an
 * icon in a flat, fixed-size button, and bannerGround paints a horizontal gradient.
 */
#include "Pictures.h"

#include "ui/DrawnOnce.h"
#include "ui/PictureButton.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>

namespace clinic
{

QPixmap blankTile(const QColor& colour)
{
    // A 32 by 32 transparent square with a 1 px margin and corners of radius 6.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    return pm;
}

QPixmap printerPicture()
{
    // The printer picture takes the fixed key 0.
    return ui::drawnOnce(0, [&] {
        QPixmap pm(32, 32);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
        p.setBrush(QColor(0xE0, 0xE0, 0xE0));
        p.drawRoundedRect(QRectF(3, 11, 26, 13), 3, 3);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9, 3, 14, 10));
        p.drawRect(QRectF(9, 19, 14, 10));
        return pm;
    });
}

QIcon tile(const QString& sign, const QColor& colour)
{
    // The key joins the sign and the colour's rgba, so each pair gets its own entry.
    return ui::drawnOnce(std::tuple(sign, colour.rgba()), [&] {
        QPixmap pm = blankTile(colour);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::white);
        QFont f = p.font();
        f.setBold(true);
        // Signs longer than two characters use a 10 px font to fit the tile: "ABC" is drawn at 10
        // px, "AB" at 16 px.
        f.setPixelSize(sign.size() > 2 ? 10 : 16);
        p.setFont(f);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, sign);
        return QIcon(pm);
    });
}

QPushButton* pictureButton(QWidget* parent, const QString& name, const QIcon& icon, const QString& hint)
{
    auto* b = new ui::FocusMarked<QPushButton>(parent);
    b->setObjectName(name);
    b->setIcon(icon);
    b->setIconSize(QSize(28, 28));
    b->setFixedSize(34, 32);
    b->setToolTip(hint);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    // Pressing Enter in a dialog does not press this button.
    b->setAutoDefault(false);
    return b;
}

QPixmap bannerGround(int w, int h, const QColor& left, const QColor& right)
{
    // The pixmap is not filled first; the gradient rectangle covers all of it.
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, left);
    g.setColorAt(1, right);
    p.fillRect(QRect(0, 0, w, h), g);
    return pm;
}

} // namespace clinic
