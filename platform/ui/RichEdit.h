#pragma once

// Rich text on screen: the data-bound rich editor, its formatting tool bar and the grid cell
// renderer. The stored value is RTF (richtext layer); a plain-text value shows as it is.

#include "DataWidgets.h"

#include <QCache>
#include <QStyledItemDelegate>
#include <QTextEdit>

class QComboBox;
class QSpinBox;
class QToolButton;
class QTableView;
class QTextDocument;

namespace ui
{

// Rich-text editor bound to a text field. Read-only unless its dataset is editing (never starts an
// edit by itself). It writes the field only after the user changed something (typing or
// formatting), as RTF, and NULL when the text is empty; loading a record writes nothing and
// clears the undo history. The formatting calls act on the selection, or on what is typed next
// at the insertion point, and only while the editor may be changed.
class DBRichEdit : public QTextEdit, public DataControl
{
    Q_OBJECT
public:
    using QTextEdit::isReadOnly;
    explicit DBRichEdit(QWidget* parent = nullptr);
    void setReadOnly(bool ro) override;
    bool canFormat() const { return !QTextEdit::isReadOnly(); }

    // The document as stored: RTF, or null when empty.
    QVariant storedValue() const;
    // Shows a value without writing it (unbound use).
    void setValue(const QString& rtfOrText);

    void setSelectionFont(const QString& family); // kept as given, installed or not
    void setSelectionSize(double points); // ignored unless > 0
    void setSelectionColour(const QColor& colour);
    void setSelectionBold(bool on);
    void setSelectionItalic(bool on);
    void setSelectionUnderline(bool on);
    void setParagraphAlignment(Qt::Alignment alignment); // paragraphs of the selection
    void undoLast();

protected:
    void showValue(db::Field* f) override;
    void commitPending() override;

private:
    void load(const QString& value);
    void format(const QTextCharFormat& f);
    void followState();
    QString shown_; // the value the document was loaded from
    bool loading_ = false;
    bool changed_ = false; // the user changed the document since it was loaded or written
};

// The formatting controls over one editor, left to right: font name, size, colour, undo, bold,
// italic, underline and, when asked, the three alignments. They act only while the editor may be
// changed; the buttons' down state is the user's, not read from the selection.
class RichTextToolBar : public QWidget
{
    Q_OBJECT
public:
    explicit RichTextToolBar(DBRichEdit* editor, bool alignment = false, QWidget* parent = nullptr);

    QComboBox* fontName; // editable, empty at start
    QSpinBox* fontSize; // 8 at start
    QComboBox* colour; // the 16 HTML 4 colours and "Personalizada..."; data: the colour number
    QToolButton* undo;
    QToolButton* bold;
    QToolButton* italic;
    QToolButton* underline;
    QToolButton* alignLeft = nullptr;
    QToolButton* alignCentre = nullptr;
    QToolButton* alignRight = nullptr;

    // The colour number of the combo box (red in the low byte), -1 when it holds none.
    qint64 colourValue() const;
    void setColourValue(qint64 value); // adds a custom entry when it is not a named one

private:
    void colourChosen(int index);
    DBRichEdit* editor_;
    int lastColour_ = 0;
};

// Draws a column's stored rich text in grid cells and makes rows as tall as their text (with
// the view's rows set to resize to contents). Documents are kept per value, so scrolling does not
// read the same RTF again.
class RichTextDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    // `value` gives the stored value of a cell (display roles hold converted text).
    RichTextDelegate(QTableView* view, std::function<QVariant(const QModelIndex&)> value);

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTextDocument* document(const QModelIndex& index, int width) const;
    QTableView* view_;
    std::function<QVariant(const QModelIndex&)> value_;
    mutable QCache<QString, QTextDocument> docs_;
};

class DBGrid;
// Shows a column of the grid as its stored rich text, rows as tall as their text.
RichTextDelegate* showRichText(DBGrid* grid, int column);

} // namespace ui
