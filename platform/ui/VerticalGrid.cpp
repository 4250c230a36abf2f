/*
 * Builds the property list on a single two-column QTreeWidget. Every added row gets a tree item
 * with its caption in column 0 and, when it has one, an editor placed in column 1 with
 * setItemWidget. rows_ records kind, item and editor in the order added, so the index each add
 * method returns is the same index used by value, text, setValue and the signals; category and
 * label rows take indices too. category_ and label_ decide where the next row hangs: under the
 * open label, else under the last category, else at the top level. value, text, setValue and clear
 * switch on the kind and cast the editor to the type its add method created, so kind and editor
 * must stay matched.
 */
#include "VerticalGrid.h"

#include "DataWidgets.h"
#include "ValueEditors.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace ui
{

VerticalGrid::VerticalGrid(QWidget* parent)
    : QWidget(parent)
    , tree_(new QTreeWidget(this))
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(tree_);
    tree_->setColumnCount(2);
    tree_->setHeaderHidden(true);
    tree_->setRootIsDecorated(false);
    tree_->setIndentation(0);
    // With no selection and no focus, the tree never highlights a row or takes the focus itself,
    // and clicks go to the editors.
    tree_->setSelectionMode(QAbstractItemView::NoSelection);
    tree_->setFocusPolicy(Qt::NoFocus);
    tree_->setAllColumnsShowFocus(false);
    tree_->header()->setStretchLastSection(true);
    tree_->setColumnWidth(0, 140);
}

int VerticalGrid::addRow(RowKind kind, const QString& caption, QWidget* editor)
{
    auto* item = new QTreeWidgetItem;
    // The rows under a label row stand in from it (the tree itself has no indentation).
    item->setText(0, label_ && kind != Category ? QStringLiteral("    ") + caption : caption);
    if (kind == Category) {
        // A category closes any open label, so the rows after it hang under the category.
        label_ = nullptr;
        QFont f = item->font(0);
        f.setBold(true);
        item->setFont(0, f);
        item->setFirstColumnSpanned(true);
        item->setBackground(0, palette().color(QPalette::Button));
        tree_->addTopLevelItem(item);
        item->setFirstColumnSpanned(true);
        category_ = item;
        item->setExpanded(true);
    } else if (label_) {
        label_->addChild(item);
        label_->setExpanded(true);
    } else if (category_) {
        category_->addChild(item);
        category_->setExpanded(true);
    } else {
        tree_->addTopLevelItem(item);
    }
    if (editor) {
        editor->setAccessibleName(caption); // its warnings name it by the row's caption
        tree_->setItemWidget(item, 1, editor);
    }
    rows_.append({ kind, item, editor });
    // The index is the row's position in rows_, the order rows were added in.
    const int row = int(rows_.size()) - 1;
    // Applied at once, so a row added after setRowHeight gets the same height as the rows before
    // it.
    applyRowHeight(rows_[row]);
    return row;
}

int VerticalGrid::addCategory(const QString& caption)
{
    return addRow(Category, caption, nullptr);
}

int VerticalGrid::addTextRow(const QString& caption)
{
    auto* e = new QLineEdit; // framed: the row shows a box to type in
    const int row = addRow(Text, caption, e);
    // The row index is captured by value, and the signal carries the index of this row.
    connect(e, &QLineEdit::textChanged, this, [this, row] { Q_EMIT valueChanged(row); });
    return row;
}

int VerticalGrid::addDateRow(const QString& caption)
{
    auto* e = new DBDateEdit; // framed like a text row: a box to type the date in, with its button
    const int row = addRow(Date, caption, e);
    connect(e, &DBDateEdit::dateChanged, this, [this, row] { Q_EMIT valueChanged(row); });
    return row;
}

int VerticalGrid::addComboRow(const QString& caption, const QStringList& items, bool editable)
{
    auto* e = new QComboBox;
    e->setEditable(editable);
    // Combo rows are frameless, unlike the text, date and button rows.
    e->setFrame(false);
    e->addItems(items);
    // No item is chosen at first, so the row reads as empty until the user picks one.
    e->setCurrentIndex(-1);
    const int row = addRow(Combo, caption, e);
    connect(e, &QComboBox::currentTextChanged, this, [this, row] { Q_EMIT valueChanged(row); });
    return row;
}

int VerticalGrid::addCheckRow(const QString& caption)
{
    auto* e = new QCheckBox;
    const int row = addRow(Check, caption, e);
    connect(e, &QCheckBox::toggled, this, [this, row] { Q_EMIT valueChanged(row); });
    return row;
}

int VerticalGrid::addNumberRow(const QString& caption, int decimals)
{
    auto* e = new DBNumberEdit;
    // Negative decimals are taken as 0, which makes it a whole-number row.
    e->setDecimals(std::max(0, decimals));
    const int row = addRow(Number, caption, e);
    connect(e, &DBNumberEdit::valueChanged, this, [this, row] { Q_EMIT valueChanged(row); });
    return row;
}

int VerticalGrid::addButtonRow(const QString& caption)
{
    auto* e = new QLineEdit; // framed like a text row: a box to type in, with the ellipsis at its end
    auto* ellipsis = e->addAction(QIcon(), QLineEdit::TrailingPosition);
    ellipsis->setText(QStringLiteral("..."));
    ellipsis->setToolTip(QStringLiteral("..."));
    ellipsis->setIcon(ellipsisIcon());
    const int row = addRow(Button, caption, e);
    connect(e, &QLineEdit::textChanged, this, [this, row] { Q_EMIT valueChanged(row); });
    // The ellipsis reports the row through buttonClicked; opening a choice is left to whoever
    // listens.
    connect(ellipsis, &QAction::triggered, this, [this, row] { Q_EMIT buttonClicked(row); });
    return row;
}

int VerticalGrid::addPictureComboRow(const QString& caption, const QList<PictureItem>& items)
{
    auto* e = new QComboBox;
    e->setFrame(false);
    for (const PictureItem& i : items)
        e->addItem(i.icon, i.text, i.value);
    e->setCurrentIndex(-1);
    const int row = addRow(Picture, caption, e);
    // Tied to the index rather than the text, because the row's value is the chosen item's data.
    connect(e, &QComboBox::currentIndexChanged, this, [this, row] { Q_EMIT valueChanged(row); });
    return row;
}

int VerticalGrid::addLookupRow(
    const QString& caption, db::DataSource* list, const QString& keyField, const QString& displayField)
{
    auto* e = new DBLookupCombo;
    e->setFrame(false);
    // The list shows a single display field.
    e->setListSource(list, keyField, { displayField });
    const int row = addRow(Lookup, caption, e);
    connect(e, &DBLookupCombo::keyValueChanged, this, [this, row] { Q_EMIT valueChanged(row); });
    return row;
}

int VerticalGrid::addLabelRow(const QString& caption)
{
    const int row = addRow(Label, caption, nullptr);
    // label_ is set after addRow, so the label row itself sits under the category, or under a
    // label already open, and only the rows after it hang under it.
    label_ = rows_[row].item;
    return row;
}

void VerticalGrid::endLabelRow()
{
    // Rows added after this go back under the last category, or to the top level when there is
    // none.
    label_ = nullptr;
}

void VerticalGrid::setRowVisible(int row, bool visible)
{
    // An index out of range is ignored; a hidden row keeps its index.
    if (row >= 0 && row < rows_.size())
        rows_[row].item->setHidden(!visible);
}

bool VerticalGrid::isRowVisible(int row) const
{
    return row >= 0 && row < rows_.size() && !rows_[row].item->isHidden();
}

void VerticalGrid::focusRow(int row)
{
    // Rows with no editor, such as categories and labels, take no focus.
    if (QWidget* e = editor(row))
        e->setFocus(Qt::OtherFocusReason);
}

int VerticalGrid::rowCount() const
{
    return int(rows_.size());
}

VerticalGrid::RowKind VerticalGrid::rowKind(int row) const
{
    // An index out of range reads as Category.
    return rows_.value(row, { Category, nullptr, nullptr }).kind;
}

QString VerticalGrid::caption(int row) const
{
    // Trimmed, so the indent added under a label row is not part of the caption.
    return row >= 0 && row < rows_.size() ? rows_[row].item->text(0).trimmed() : QString();
}

QWidget* VerticalGrid::editor(int row) const
{
    return row >= 0 && row < rows_.size() ? rows_[row].editor : nullptr;
}

QVariant VerticalGrid::value(int row) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    const Row& r = rows_[row];
    switch (r.kind) {
    case Text:
    case Button: {
        const QString t = static_cast<QLineEdit*>(r.editor)->text();
        // Empty text reads as null, so isEmpty holds for it.
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    case Picture:
        // With no item chosen, currentData is an invalid QVariant, which counts as empty.
        return static_cast<QComboBox*>(r.editor)->currentData();
    case Lookup:
        return static_cast<DBLookupCombo*>(r.editor)->keyValue();
    case Date: {
        auto* e = static_cast<DBDateEdit*>(r.editor);
        // What is typed counts even before the editor loses focus.
        bool ok = false;
        const QDate d = DBDateEdit::parse(e->text(), &ok);
        // Typed text that parses to a date wins; otherwise the editor's own date is used, and an
        // invalid date gives null.
        const QDate v = ok ? d : e->date();
        return v.isValid() ? QVariant(v) : QVariant();
    }
    case Combo: {
        const QString t = static_cast<QComboBox*>(r.editor)->currentText();
        return t.isEmpty() ? QVariant() : QVariant(t);
    }
    case Check:
        return static_cast<QCheckBox*>(r.editor)->isChecked();
    case Number: {
        auto* e = static_cast<DBNumberEdit*>(r.editor);
        bool ok = false;
        // A row with 0 decimals is parsed as a whole number. When the text does not parse, the
        // editor's own value is returned.
        const QVariant v = DBNumberEdit::parse(e->text(), e->decimals() == 0, &ok);
        return ok ? v : e->value();
    }
    default:
        return {};
    }
}

QString VerticalGrid::text(int row) const
{
    if (row < 0 || row >= rows_.size())
        return {};
    const Row& r = rows_[row];
    switch (r.kind) {
    case Text:
    case Button:
    case Date:
    case Number:
        return static_cast<QLineEdit*>(r.editor)->text().trimmed();
    case Combo:
    case Picture:
    case Lookup:
        return static_cast<QComboBox*>(r.editor)->currentText();
    case Check:
        // A check row always yields "1" or "0", never an empty string.
        return static_cast<QCheckBox*>(r.editor)->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return {};
    }
}

bool VerticalGrid::isEmpty(int row) const
{
    const QVariant v = value(row);
    // A check row yields true or false, both valid and not null, so it is never empty.
    return !v.isValid() || v.isNull();
}

void VerticalGrid::setValue(int row, const QVariant& v)
{
    if (row < 0 || row >= rows_.size())
        return;
    const Row& r = rows_[row];
    switch (r.kind) {
    case Text:
    case Button:
        static_cast<QLineEdit*>(r.editor)->setText(v.toString());
        break;
    case Picture: {
        auto* c = static_cast<QComboBox*>(r.editor);
        // A null value clears the choice; a value no item carries also gives -1 from findData and
        // clears it.
        c->setCurrentIndex(v.isNull() ? -1 : c->findData(v));
        break;
    }
    case Lookup:
        static_cast<DBLookupCombo*>(r.editor)->setKeyValue(v);
        break;
    case Date:
        static_cast<DBDateEdit*>(r.editor)->setDate(v.toDate());
        break;
    case Combo: {
        auto* c = static_cast<QComboBox*>(r.editor);
        const int i = c->findText(v.toString());
        // An editable combo keeps a text that is not in its list as typed text; a fixed one is
        // cleared by index -1.
        if (i >= 0 || !c->isEditable())
            c->setCurrentIndex(i);
        else
            c->setEditText(v.toString());
        break;
    }
    case Check:
        static_cast<QCheckBox*>(r.editor)->setChecked(v.toBool());
        break;
    case Number:
        static_cast<DBNumberEdit*>(r.editor)->setValue(v);
        break;
    default:
        break;
    }
}

void VerticalGrid::clear()
{
    // Categories and labels have no editor and fall to the default case.
    for (int i = 0; i < rows_.size(); ++i) {
        const Row& r = rows_[i];
        switch (r.kind) {
        case Text:
        case Button:
            static_cast<QLineEdit*>(r.editor)->clear();
            break;
        case Picture:
            static_cast<QComboBox*>(r.editor)->setCurrentIndex(-1);
            break;
        case Lookup:
            static_cast<DBLookupCombo*>(r.editor)->clearKey();
            break;
        case Date:
            static_cast<DBDateEdit*>(r.editor)->clear();
            break;
        case Combo: {
            auto* c = static_cast<QComboBox*>(r.editor);
            // An editable combo's typed text is cleared too.
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->clearEditText();
            break;
        }
        case Check:
            static_cast<QCheckBox*>(r.editor)->setChecked(false);
            break;
        case Number:
            static_cast<DBNumberEdit*>(r.editor)->clear();
            break;
        default:
            break;
        }
    }
}

void VerticalGrid::setRowHeight(int h)
{
    // Stored for rows added later and applied to every existing row now.
    rowHeight_ = h;
    for (const Row& r : rows_)
        applyRowHeight(r);
}

// Every row, headers included, one height; editors fit inside it.
void VerticalGrid::applyRowHeight(const Row& r)
{
    // A height of 0 or less changes nothing, including rows already given a height.
    if (rowHeight_ <= 0)
        return;
    r.item->setSizeHint(0, QSize(0, rowHeight_));
    r.item->setSizeHint(1, QSize(0, rowHeight_));
    if (r.editor)
        r.editor->setFixedHeight(rowHeight_ - 2);
}

void VerticalGrid::setCaptionWidth(int w)
{
    tree_->setColumnWidth(0, w);
}

} // namespace ui
