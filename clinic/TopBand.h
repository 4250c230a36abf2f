#pragma once

#include <QString>

#include <functional>

class QFrame;
class QLabel;
class QObject;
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

    // Hands the pictures to the window's own members, which keep the window's component names.
    void into(
        QFrame*& panelTo, QLabel*& blankTo, QLabel*& firstTo, QLabel*& priorTo, QLabel*& nextTo, QLabel*& lastTo) const;
};

// nameObject / titleObject: the component names the window gives the two pictures.
TopBand makeTopBand(QWidget* parent, const QString& title, const QString& nameObject, const QString& titleObject);

// Places the blank picture and the four navigation pictures at their distances from the right
// edge of a window `width` pixels wide.
void placeFromRight(int width, QLabel* blank, QLabel* first, QLabel* prior, QLabel* next, QLabel* last);

// Runs `run` inside ui::guarded when the picture (a ui::PictureButton) is clicked.
void onClick(QObject* context, QLabel* picture, std::function<void()> run);

// The four navigation pictures run the window's handlers.
template <class W>
void onNavigation(W* w, const TopBand& b, void (W::*first)(), void (W::*prior)(), void (W::*next)(), void (W::*last)())
{
    onClick(w, b.first, [w, first] { (w->*first)(); });
    onClick(w, b.prior, [w, prior] { (w->*prior)(); });
    onClick(w, b.next, [w, next] { (w->*next)(); });
    onClick(w, b.last, [w, last] { (w->*last)(); });
}

} // namespace clinic
