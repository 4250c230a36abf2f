#pragma once

// A two-column property list: captions on the left, one editor per row on the right.
// Used for search criteria; rows are numbered in the order added, category headers included.

#include <QIcon>
#include <QVariant>
#include <QWidget>

namespace db
{
class DataSource;
}

class QTreeWidget;
class QTreeWidgetItem;

namespace ui
{

class VerticalGrid : public QWidget
{
    Q_OBJECT
public:
    enum RowKind { Category, Text, Date, Combo, Check, Number, Button, Picture, Lookup, Label };

    // An item of a picture combo: what it shows and the value it stands for.
    struct PictureItem {
        QString text;
        QIcon icon;
        QVariant value;
    };

    explicit VerticalGrid(QWidget* parent = nullptr);

    // Each returns the new row's index.
    int addCategory(const QString& caption); // bold header; the rows after it belong to it
    int addTextRow(const QString& caption);
    int addDateRow(const QString& caption);
    int addComboRow(const QString& caption, const QStringList& items, bool editable = false);
    int addCheckRow(const QString& caption);
    int addNumberRow(const QString& caption, int decimals = 0);
    // Text with an ellipsis button at its right end (buttonClicked).
    int addButtonRow(const QString& caption);
    // Items with pictures; the value is the chosen item's value.
    int addPictureComboRow(const QString& caption, const QList<PictureItem>& items);
    // A choice from a list dataset: shows `displayField`, the value is the row's `keyField`.
    int addLookupRow(
        const QString& caption, db::DataSource* list, const QString& keyField, const QString& displayField);
    // A caption without an editor; the rows added until endLabelRow() sit under it.
    int addLabelRow(const QString& caption);
    void endLabelRow();

    int rowCount() const;
    RowKind rowKind(int row) const;
    QString caption(int row) const;
    // Text: QString; Date: QDate; Combo: QString; Check: bool; Number: qint64 or double.
    // Null QVariant when empty (a check row is never empty).
    // Button: QString; Picture and Lookup: the chosen item's value or key; Label: null.
    QVariant value(int row) const;
    QString text(int row) const; // as shown ("" when empty; check rows "1"/"0")
    bool isEmpty(int row) const;
    void setValue(int row, const QVariant& v);
    QWidget* editor(int row) const; // the row's editor (null for categories)
    void clear(); // empties every value; rows stay
    void setCaptionWidth(int w);
    void setRowHeight(int h); // every row this many pixels high (0: as their editors need)
    void setRowVisible(int row, bool visible);
    bool isRowVisible(int row) const;
    void focusRow(int row); // puts the focus into the row's editor

Q_SIGNALS:
    void valueChanged(int row);
    void buttonClicked(int row); // the ellipsis of a button row

private:
    struct Row {
        RowKind kind;
        QTreeWidgetItem* item;
        QWidget* editor;
    };
    int addRow(RowKind kind, const QString& caption, QWidget* editor);
    void applyRowHeight(const Row& r);
    int rowHeight_ = 0;
    QTreeWidget* tree_;
    QTreeWidgetItem* category_ = nullptr;
    QTreeWidgetItem* label_ = nullptr;
    QVector<Row> rows_;
};

} // namespace ui
