#pragma once

// More data-bound editors, bound and following their dataset like those of DataWidgets.h: a colour
// combo box, a spin edit and a text edit with an ellipsis button. Unbound, they work as plain widgets.

#include "DataWidgets.h"

#include <QAbstractSpinBox>
#include <QColor>
#include <QComboBox>

namespace ui
{

// Three dots: the picture of a button at a box's end that opens a choice.
QIcon ellipsisIcon();

// Colour as a stored number (red in the low byte, green in the middle, blue in the high byte):
// the 16 named colours of HTML 4, a custom colour of its own when the value is none of them, and a
// last item that opens the colour dialog. An empty value shows a blank. On a text field the number
// is written as decimal text.
class DBColorComboBox : public QComboBox, public DataControl
{
    Q_OBJECT
public:
    explicit DBColorComboBox(QWidget* parent = nullptr);
    QVariant value() const { return value_; } // qint64, or null when empty
    void setValue(const QVariant& v); // does not write
    QColor colour() const;
    void setReadOnly(bool ro) override;

    // The named colours in list order ("Black", "Maroon", ...), with their stored numbers.
    static const QList<QPair<QString, qint64>>& namedColours();
    static QString customItemText();

Q_SIGNALS:
    void valueChanged(const QVariant& v); // whenever the value held changes (user, code or dataset)
    void valueEdited(const QVariant& v); // the user chose a colour

protected:
    void showValue(db::Field* f) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onActivated(int index);
    void userChose(const QVariant& v);
    void hold(const QVariant& v);
    void showHeld();
    int customIndex() const; // the custom colour's own item, -1 when there is none
    QVariant value_;
    int showing_ = 0;
};

// Whole number with up and down arrows (keys, wheel, buttons); typed text is checked when editing
// finishes ("O valor de «Tamanho» ('abc') não é um número válido."; bound, a number outside the
// range is told so) and stays to be put right. Empty is NULL; stepping from empty starts at 0.
class DBSpinEdit : public QAbstractSpinBox, public DataControl
{
    Q_OBJECT
public:
    explicit DBSpinEdit(QWidget* parent = nullptr);
    QVariant value() const { return value_; } // qint64, or null when empty
    void setValue(const QVariant& v); // does not write
    void setRange(qint64 minimum, qint64 maximum);
    void setReadOnly(bool ro) override;
    void stepBy(int steps) override;

Q_SIGNALS:
    void valueChanged(const QVariant& v);
    void valueEdited(const QVariant& v); // the user stepped or typed a new value

protected:
    void showValue(db::Field* f) override;
    void commitPending() override;
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;

private:
    bool commitText(bool warn);
    void userSet(const QVariant& v);
    void hold(const QVariant& v);
    QVariant value_;
    qint64 min_ = -2147483647, max_ = 2147483647;
    bool pending_ = false;
};

// Text edit with an ellipsis button at its right; the button only signals (the window decides).
class DBButtonEdit : public DBEdit
{
    Q_OBJECT
public:
    explicit DBButtonEdit(QWidget* parent = nullptr);
    QAction* button() const { return button_; }

Q_SIGNALS:
    void buttonClicked();

private:
    QAction* button_;
};

// Text edit shown as a link (an address the user types).
class DBHyperLinkEdit : public DBEdit
{
    Q_OBJECT
public:
    explicit DBHyperLinkEdit(QWidget* parent = nullptr);
};

} // namespace ui
