#pragma once

#include "ui/PictureButton.h"

// Shared look of the kiosk windows: the size factor that makes the patient-facing windows large
// on big screens, fonts in pixels, and the kiosk's own pictures (drawn, no files).

#include <QFont>
#include <QLabel>
#include <QPixmap>

class QPushButton;

namespace waitroom
{

// Patient-facing windows are laid out in design pixels and drawn this many times larger, so the
// keypad and the texts fill most of the kiosk screen (never smaller than the design).
double kioskScale();
// A design length in screen pixels.
int sc(double designPixels);

QFont pixelFont(int designPixels, bool bold = false);

// A touch button of the kiosk: no keyboard focus (the screen is used by touch), large font.
void styleKioskButton(QPushButton* b, int designFontPixels = 19);

QPixmap bannerPicture(const QSize& size, const QString& caption = {});
QPixmap logoPicture(const QSize& size);
QPixmap okButtonPicture(const QSize& size);

using ui::PictureButton;

} // namespace waitroom
