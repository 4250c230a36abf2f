/*
 * Emits clicked only when a left-button press is followed by a left-button release inside the
 * label. drawFocusMark paints the dotted focus frame that FocusMarked buttons draw over their
 * face.
 */
#include "PictureButton.h"

#include <QMouseEvent>
#include <QPen>

namespace ui
{

PictureButton::PictureButton(QWidget* parent)
    : QLabel(parent)
{
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::mousePressEvent(QMouseEvent* e)
{
    pressed_ = e->button() == Qt::LeftButton;
    e->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent* e)
{
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    pressed_ = false;
    e->accept();
    if (click)
        Q_EMIT clicked();
}

void drawFocusMark(QWidget* button, QPainter& p)
{
    p.setPen(QPen(button->palette().color(QPalette::Active, QPalette::Highlight), 1, Qt::DotLine));
    p.setBrush(Qt::NoBrush);
    // The one-pixel inset, with -2 on the far edges, keeps the one-pixel dotted line inside the
    // widget.
    p.drawRect(button->rect().adjusted(1, 1, -2, -2));
}

} // namespace ui
