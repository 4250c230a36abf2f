#pragma once

// A two-column property list: captions on the left, one editor per row on the right.
// Used for search criteria; rows are numbered in the order added, category headers included.

#include <QVariant>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace ui
{

class VerticalGrid : public QWidget
{
    Q_OBJECT
public:
    enum RowKind { Category, Text, Date, Combo, Check, Number };

    explicit VerticalGrid(QWidget* parent = nullptr);

    // Each returns the new row's index.
    int addCategory(const QString& caption); // bold header; the rows after it belong to it
    int addTextRow(const QString& caption);
    int addDateRow(const QString& caption);
    int addComboRow(const QString& caption, const QStringList& items, bool editable = false);
    int addCheckRow(const QString& caption);
    int addNumberRow(const QString& caption, int decimals = 0);

    int rowCount() const;
    RowKind rowKind(int row) const;
    QString caption(int row) const;
    // Text: QString; Date: QDate; Combo: QString; Check: bool; Number: qint64 or double.
    // Null QVariant when empty (a check row is never empty).
    QVariant value(int row) const;
    QString text(int row) const; // as shown ("" when empty; check rows "1"/"0")
    bool isEmpty(int row) const;
    void setValue(int row, const QVariant& v);
    QWidget* editor(int row) const; // the row's editor (null for categories)
    void clear(); // empties every value; rows stay
    void setCaptionWidth(int w);

Q_SIGNALS:
    void valueChanged(int row);

private:
    struct Row {
        RowKind kind;
        QTreeWidgetItem* item;
        QWidget* editor;
    };
    int addRow(RowKind kind, const QString& caption, QWidget* editor);
    QTreeWidget* tree_;
    QTreeWidgetItem* category_ = nullptr;
    QVector<Row> rows_;
};

} // namespace ui
