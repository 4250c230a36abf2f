#pragma once

#include <QString>

class QFrame;
class QLabel;
class QWidget;

namespace clinic
{

// The white band at the top of the patient list and of the agenda: the program's name, the
// window's title, a blank picture and the four navigation pictures ("Primeiro registo" ...),
// which each window places from its right edge when it is resized. The navigation pictures are
// ui::PictureButtons, for the windows whose pictures move their records.
struct TopBand {
    QFrame* panel;
    QLabel* name;
    QLabel* title;
    QLabel* blank;
    QLabel* first;
    QLabel* prior;
    QLabel* next;
    QLabel* last;
};

// nameObject / titleObject: the component names the window gives the two pictures.
TopBand makeTopBand(QWidget* parent, const QString& title, const QString& nameObject, const QString& titleObject);

// Places the blank picture and the four navigation pictures at their distances from the right
// edge of a window `width` pixels wide.
void placeFromRight(int width, QLabel* blank, QLabel* first, QLabel* prior, QLabel* next, QLabel* last);

} // namespace clinic
