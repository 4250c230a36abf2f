#pragma once

#include "ui/PictureButton.h"

// Shared look of the kiosk windows: fonts in pixels and the kiosk's own pictures (drawn, no files).

#include <QFont>
#include <QLabel>
#include <QPixmap>

class QPushButton;

namespace waitroom
{

QFont pixelFont(int pixels, bool bold = false);

// A touch button of the kiosk: no keyboard focus (the screen is used by touch), a 19-pixel font.
void styleKioskButton(QPushButton* b);

QPixmap bannerPicture(const QSize& size, const QString& caption = {});
QPixmap logoPicture(const QSize& size);
QPixmap okButtonPicture(const QSize& size);

using ui::PictureButton;

} // namespace waitroom
