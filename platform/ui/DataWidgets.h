#pragma once

// Data-bound editors. Each one is bound to a field of a DataSource's dataset with
// setDataBinding(ds, "FIELD"), shows the current record's value and follows the dataset.
// When the user changes the value while the dataset browses, the editor calls edit() (if the
// DataSource has autoEdit and is enabled); a refused edit (Abort or error) puts the stored value
// back. Text is written on every edit (empty text = NULL); numbers, dates and times when editing
// finishes, and in any case before the dataset posts. Typed text that is no number, date or time
// is refused with a warning naming the editor's caption, and stays as typed with the focus, to be
// put right; so does a number its column cannot hold (checked at the post, after the dataset's
// own rules). Setting a value from code never writes.
// While unbound, the DataSource is disabled, the dataset is closed or the field does not exist,
// the editor shows empty (use DataSource::setEnabled so they follow at once). Unbound editors
// work as plain widgets.

#include "db/Query.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>

#include <functional>

class QButtonGroup;
class QKeyEvent;
class QRadioButton;
class QGridLayout;

namespace ui
{

class QueryModel;

// The binding every data-bound editor shares.
class DataControl
{
public:
    virtual ~DataControl();
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    // Binds to `fieldName` of ds's dataset; a null ds unbinds.
    void setDataBinding(db::DataSource* ds, const QString& fieldName);
    db::DataSource* dataSource() const { return ds_; }
    const QString& dataField() const { return fieldName_; }
    db::Query* dataset() const;
    // The bound field while there is one to show (bound, enabled, active, existing), else null.
    db::Field* field() const;
    bool isBound() const { return ds_ != nullptr; }

    // The user may not change the value (the editor still follows the dataset).
    virtual void setReadOnly(bool ro) { readOnly_ = ro; }
    bool isReadOnly() const { return readOnly_; }

    // Shows the field's current value again.
    void refresh();

    // The caption the user reads for this editor: the accessible name its container gave it (a
    // vertical grid's row caption), else a label whose buddy it is, else the label beside it in
    // its grid, form or horizontal box layout (a part of a composite editor, alone with other
    // parts on its line, takes the composite's), else the nearest label placed at its left on the
    // same line or just above it; the field's name when there is none.
    QString caption() const;

protected:
    explicit DataControl(QWidget* self);

    // Shows the value; `f` is null when the editor must show empty.
    virtual void showValue(db::Field* f) = 0;
    // Writes what the user typed and has not written yet. May warn and throw db::Abort.
    virtual void commitPending() { }

    // The user changed the value: the dataset goes into edit if it can (guarded). On false the
    // editor already shows the stored value again.
    bool userBeginEdit();
    // The user's new value: edit if needed, then write (guarded). On false the stored value is back.
    bool userWrite(const QVariant& v);
    // True while showValue runs: changes then come from the dataset, not the user.
    bool refreshing() const { return refreshing_ > 0; }
    // True when the user may change the value now (bound case: a field that can be written to).
    bool userMayChange() const;
    QWidget* self() const { return self_; }

    // For editors that write typed text only when editing finishes: text the user types is held as
    // pending, and `finished` hands it to commit(true), which checks and writes it.
    template <class Sender, class Signal>
    void commitTypedTextOn(
        QLineEdit* line, Sender* sender, Signal finished, bool& pending, std::function<bool(bool)> commit)
    {
        holdTypedText(line, pending);
        QObject::connect(sender, finished, self_, [this, &pending, commit] { finishTyping(pending, commit); });
    }
    // commitPending() of such editors: pending text that does not pass stops the save.
    static void commitOrAbort(bool pending, const std::function<bool(bool)>& commit);
    // Typed text that was refused stays for the user to put right, still pending: a post refuses
    // it again, while leaving the editor does not repeat the warning for the same text.
    void keepRefused(bool& pending)
    {
        pending = true;
        refusedTyping_ = true;
    }
    // Refuses typed text: it stays as typed (keepRefused) and, with `warn`, the warning is shown
    // and the editor keeps the focus, or takes it back from where the user was going, to have
    // the text put right.
    void refuseTyped(bool& pending, bool warn, const QString& message);
    bool typingRefused() const { return refusedTyping_; }
    void typingChanged() { refusedTyping_ = false; }
    // The warning for typed text that is no number of the kind asked for (a whole one with
    // `whole`); a number that the bound field's column cannot hold is told so. Each names the
    // field by caption().
    QString numberRefusal(const QString& typed, bool whole) const;
    // Delete and Backspace clear a value that is set, unless read-only; true when e was one of them.
    bool clearOnKey(const QKeyEvent* e, bool set, const std::function<void()>& clear);

private:
    void holdTypedText(QLineEdit* line, bool& pending);
    void finishTyping(bool pending, const std::function<bool(bool)>& commit);
    void hookDataset();
    void unhookDataset();
    void refuseBeyondColumn();

    QWidget* self_;
    QPointer<db::DataSource> ds_;
    QPointer<db::Query> hooked_;
    int hookId_ = -1;
    int checkHookId_ = -1;
    bool refusedTyping_ = false;
    QString fieldName_;
    QList<QMetaObject::Connection> links_;
    int refreshing_ = 0;
    bool writing_ = false;
    bool readOnly_ = false;
};

// Single-line text editor; maxLength follows a string field's size.
class DBEdit : public QLineEdit, public DataControl
{
    Q_OBJECT
public:
    using QLineEdit::isReadOnly;
    explicit DBEdit(QWidget* parent = nullptr);
    void setPasswordMode(bool on) { setEchoMode(on ? Password : Normal); }
    void setReadOnly(bool ro) override;
    // Takes at most n characters even where the column is wider (0 = the column's width).
    void setMaxChars(int n);

protected:
    void showValue(db::Field* f) override;
    void commitPending() override;

private:
    void onEdited(const QString& text);
    bool pending_ = false; // non-text fields are written when editing finishes
    int maxChars_ = 0;
};

// Multi-line text editor. Tab and Shift+Tab leave it, as they leave every other field; Enter
// starts a new line.
class DBMemo : public QPlainTextEdit, public DataControl
{
    Q_OBJECT
public:
    using QPlainTextEdit::isReadOnly;
    explicit DBMemo(QWidget* parent = nullptr);
    QString text() const { return toPlainText(); }
    void setText(const QString& t) { setPlainText(t); } // does not write
    void setReadOnly(bool ro) override;

protected:
    void showValue(db::Field* f) override;
    // The user's own input; other text changes are not written.
    void keyPressEvent(QKeyEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void insertFromMimeData(const QMimeData* source) override;
    void dropEvent(QDropEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void onTextChanged();
    int userInput_ = 0;
};

// Date or empty, typed as dd/MM/yyyy (also d/M/yy, ddMMyyyy, '-' or '.' separators) or picked
// from a calendar pop-up (button at the right, or Alt+Down / F4). On a timestamp field it
// changes the date and keeps the time.
class DBDateEdit : public QLineEdit, public DataControl
{
    Q_OBJECT
public:
    using QLineEdit::isReadOnly;
    explicit DBDateEdit(QWidget* parent = nullptr);
    QDate date() const { return date_; } // null when empty
    void setDate(const QDate& d); // does not write
    void clear(); // does not write
    void setReadOnly(bool ro) override;
    // Parses the accepted input forms; a null date for "" and an invalid one for bad text.
    static QDate parse(const QString& text, bool* ok = nullptr);
    // The date the text holds now, even before the editor was left (null when empty); a text
    // that is not a date is refused with a warning and the silent abort.
    QDate typedDate();

public Q_SLOTS:
    void showCalendar();

Q_SIGNALS:
    void dateChanged(const QDate& date); // whenever the date held changes (user or code)
    void dateEdited(const QDate& date); // the user committed a new date

protected:
    void showValue(db::Field* f) override;
    void commitPending() override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    bool commitText(bool warn); // false when the text is not a date (after the warning)
    void userPicked(const QDate& d);
    void holdDate(const QDate& d);
    QDate date_;
    bool pending_ = false;
};

// Time (hh:mm, or hh:mm:ss with seconds on) or empty. On a timestamp field it changes the time
// and keeps the date.
class DBTimeEdit : public QLineEdit, public DataControl
{
    Q_OBJECT
public:
    using QLineEdit::isReadOnly;
    explicit DBTimeEdit(QWidget* parent = nullptr);
    void setSeconds(bool on);
    QTime time() const { return time_; } // null when empty
    void setTime(const QTime& t); // does not write
    void clear();
    void setReadOnly(bool ro) override;
    // Accepts h, hh, hh:mm, h:mm, hhmm, hh.mm, hh:mm:ss; null for "" and invalid for bad text.
    static QTime parse(const QString& text, bool* ok = nullptr);

Q_SIGNALS:
    void timeChanged(const QTime& time);
    void timeEdited(const QTime& time);

protected:
    void showValue(db::Field* f) override;
    void commitPending() override;

private:
    bool commitText(bool warn);
    void holdTime(const QTime& t);
    QTime trimmed(const QTime& t) const;
    QTime time_;
    bool pending_ = false;
    bool seconds_ = false;
};

// Integer or decimal number, or empty. Text that is not a number is refused with
// "O valor de «Valor» ('abc') não é um número válido." and stays to be put right. Accepts ',' or
// '.' as decimal separator.
class DBNumberEdit : public QLineEdit, public DataControl
{
    Q_OBJECT
public:
    using QLineEdit::isReadOnly;
    explicit DBNumberEdit(QWidget* parent = nullptr);
    // Decimals shown; -1 (default) = 0 for integer fields and 2 for decimal ones (0 unbound).
    void setDecimals(int d);
    int decimals() const;
    QVariant value() const { return value_; } // qint64 or double; null when empty
    void setValue(const QVariant& v); // does not write
    void clear();
    void setReadOnly(bool ro) override;
    // Parses a number typed by the user; ok=false when it is not one ("" gives a null value, ok).
    static QVariant parse(const QString& text, bool integer, bool* ok);

Q_SIGNALS:
    void valueChanged(const QVariant& v);
    void valueEdited(const QVariant& v);

protected:
    void showValue(db::Field* f) override;
    void commitPending() override;

private:
    bool commitText(bool warn);
    bool integerKind() const;
    QString format(const QVariant& v) const;
    void holdValue(const QVariant& v);
    QVariant value_;
    int decimals_ = -1;
    bool pending_ = false;
};

// Check box: checked stores checkedValue (1), unchecked stores uncheckedValue (0); NULL or any
// other value shows unchecked.
class DBCheckBox : public QCheckBox, public DataControl
{
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);
    explicit DBCheckBox(const QString& text, QWidget* parent = nullptr);
    void setValues(const QVariant& checkedValue, const QVariant& uncheckedValue);
    QVariant checkedValue() const { return on_; }
    QVariant uncheckedValue() const { return off_; }

protected:
    void showValue(db::Field* f) override;

private:
    void onClicked(bool checked);
    QVariant on_ = 1, off_ = 0;
};

// Drop-down of fixed items; stores the chosen text (empty text = NULL). Editable if set so.
class DBComboBox : public QComboBox, public DataControl
{
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);
    void setReadOnly(bool ro) override;

protected:
    void showValue(db::Field* f) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onActivated(int index);
    void onTextEdited(const QString& text);
};

// Drop-down whose items are the rows of another data source: `keyField` is stored, the
// `listFields` are shown (the one at displayIndex in the box, all of them in the pop-up).
// Bound: follows and writes the bound field. Unbound: a plain lookup exposing keyValue().
// With syncListCursor the list dataset's current row follows the user's choice.
// Delete or Backspace clears the choice (NULL).
class DBLookupCombo : public QComboBox, public DataControl
{
    Q_OBJECT
public:
    explicit DBLookupCombo(QWidget* parent = nullptr);
    ~DBLookupCombo() override;
    void setListSource(
        db::DataSource* list, const QString& keyField, const QStringList& listFields, int displayIndex = 0);
    db::DataSource* listSource() const;
    QVariant keyValue() const { return key_; } // null when nothing is chosen
    void setKeyValue(const QVariant& key); // does not write
    void clearKey() { setKeyValue(QVariant()); }
    bool syncListCursor = false;
    void setReadOnly(bool ro) override;
    // The shown text of the row with that key ("" when none).
    QString textForKey(const QVariant& key) const;

Q_SIGNALS:
    void keyChanged(const QVariant& key); // the user chose (or cleared)
    void keyValueChanged(const QVariant& key); // the key held changed (user, code or dataset)

protected:
    void showValue(db::Field* f) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void onActivated(int index);
    void userChose(const QVariant& key, int row);
    void selectKey(); // shows the row of key_
    int rowForKey(const QVariant& key) const;
    void holdKey(const QVariant& key);
    QueryModel* model_;
    QString keyField_;
    QVariant key_;
    int selecting_ = 0;
};

// Group of radio buttons, each with the value it stores.
class DBRadioGroup : public QGroupBox, public DataControl
{
    Q_OBJECT
public:
    explicit DBRadioGroup(QWidget* parent = nullptr);
    explicit DBRadioGroup(const QString& title, QWidget* parent = nullptr);
    void addItem(const QString& caption, const QVariant& value);
    void clearItems();
    int count() const;
    void setColumns(int columns); // items laid out in that many columns (default 1)
    int itemIndex() const; // -1 when none is checked
    void setItemIndex(int i); // does not write
    QVariant value() const; // value of the checked item, null when none
    void setValue(const QVariant& v); // does not write
    QRadioButton* button(int i) const;

Q_SIGNALS:
    void valueChanged(const QVariant& v); // the user chose

protected:
    void showValue(db::Field* f) override;

private:
    void onClicked(int id);
    void relayout();
    QButtonGroup* group_;
    QGridLayout* grid_;
    QList<QVariant> values_;
    int columns_ = 1;
};

// Picture from a BLOB field (JPEG, PNG, BMP), drawn scaled to fit and keeping its proportions.
class DBImage : public QFrame, public DataControl
{
    Q_OBJECT
public:
    explicit DBImage(QWidget* parent = nullptr);
    QImage image() const { return image_; }
    QByteArray bytes() const { return bytes_; }
    // User actions: put the file's bytes / nothing into the field (warns on a file that is not a picture).
    bool loadFromFile(const QString& path);
    void clearPicture();
    // Shows bytes without writing (unbound use).
    void setBytes(const QByteArray& data);
    void setStretch(bool on); // fill the frame even when the picture is smaller (default false)

Q_SIGNALS:
    void pictureChanged();

protected:
    void showValue(db::Field* f) override;
    void paintEvent(QPaintEvent* e) override;

private:
    QByteArray bytes_;
    QImage image_;
    bool stretch_ = false;
};

// Read-only text of a field, as a grid shows it.
class DBLabel : public QLabel, public DataControl
{
    Q_OBJECT
public:
    explicit DBLabel(QWidget* parent = nullptr);

protected:
    void showValue(db::Field* f) override;
};

// Value and text helpers shared by the editors and the grid.
namespace text
{
// Lower case without accents ("Évora" -> "evora"), for searches.
QString fold(const QString& s);
// How a value of that kind is shown: dates dd/MM/yyyy, timestamps dd/MM/yyyy hh:mm, times hh:mm,
// decimals with 2 decimals and a comma.
QString display(const QVariant& v, db::FieldKind kind);
// What the user typed, as a value for a field of that kind ("" = NULL; numbers with ',' or '.';
// dates dd/MM/yyyy; timestamps dd/MM/yyyy [hh:mm]; times hh:mm). False with the Portuguese
// warning text in *message when the text does not fit.
bool parse(const QString& input, db::FieldKind kind, QVariant* out, QString* message);
// The same for a field, named by the caption the user reads for it in every warning; a number
// too large for any value of its column is told so, with the column's range.
bool parse(const QString& input, const db::Field& f, const QString& caption, QVariant* out, QString* message);
// The warnings for typed text that is no number (no whole number with `whole`; a number beyond
// the column of `f` when one is given), no date or no time. Each names the field by `caption`
// ("O valor de «Data» ('31/02/2020') não é uma data válida."); without a caption they say only
// what was typed.
QString notANumber(const QString& typed, bool whole, const db::Field* f, const QString& caption);
QString notADate(const QString& typed, const QString& caption);
QString notATime(const QString& typed, const QString& caption);
} // namespace text

} // namespace ui
