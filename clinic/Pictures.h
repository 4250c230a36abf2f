#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

class QColor;
class QPushButton;
class QWidget;

namespace clinic
{

// Our own pictures for the buttons: a rounded tile with a sign on it.
QPixmap blankTile(const QColor& colour);
QIcon tile(const QString& sign, const QColor& colour);
// A printer, 32 by 32, for the print buttons.
QPixmap printerPicture();
// A flat button that shows only a picture, with its hint.
QPushButton* pictureButton(QWidget* parent, const QString& name, const QIcon& icon, const QString& hint);
// The ground of a window's banner: w by h, shading from `left` to `right`.
QPixmap bannerGround(int w, int h, const QColor& left, const QColor& right);

} // namespace clinic
