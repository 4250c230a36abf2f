#pragma once

#include <QLabel>
#include <QPainter>

namespace ui
{

// A picture that acts as a button: hand cursor, a click on release inside it.
class PictureButton : public QLabel
{
    Q_OBJECT
public:
    explicit PictureButton(QWidget* parent = nullptr);

Q_SIGNALS:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    bool pressed_ = false;
};

// The mark of a picture button that has the focus: a dotted frame just inside its edge, in the
// highlight colour, over whatever its style or style sheet drew (a flat or borderless button's
// style draws none, so Tab would reach it unseen and Space press it unawares).
void drawFocusMark(QWidget* button, QPainter& p);

// A button class (QPushButton, QToolButton) whose picture is its face, showing the focus mark.
template <class Button> class FocusMarked : public Button
{
public:
    using Button::Button;

protected:
    void paintEvent(QPaintEvent* e) override
    {
        Button::paintEvent(e);
        if (this->hasFocus()) {
            QPainter p(this);
            drawFocusMark(this, p);
        }
    }
};

} // namespace ui
