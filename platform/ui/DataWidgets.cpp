/*
 * Data-aware Qt editors that show one field of a data source's current row and write the user's
 * changes back to it. Each widget inherits DataControl. setDataBinding connects the source's
 * signals to refresh, which calls the widget's showValue while a refreshing counter is raised, so
 * change signals the widget emits then are not taken as input. User input goes through
 * userBeginEdit and userWrite, which put the dataset into edit and set the field inside guarded
 * calls; writing_ keeps those writes from refreshing the writer itself. Text typed for non-text
 * kinds is held as pending and parsed on editing finished or when the dataset's update hook calls
 * commitPending, where a refusal throws db::Abort.
 */
#include "DataWidgets.h"

#include "DBGrid.h"
#include "Dialogs.h"
#include "DrawnOnce.h"
#include "Guard.h"

#include <QAction>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <utility>

namespace ui
{

// ---------------------------------------------------------------- helpers

namespace text
{

// Folds a string for accent- and case-insensitive comparison. Pure ASCII is only lowercased.
// Anything else is decomposed to NFD, its non-spacing marks are dropped and the rest is
// case-folded, so "Ação" becomes "acao".
QString fold(const QString& s)
{
    bool plain = true;
    for (QChar c : s)
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    if (plain)
        return s.toLower();
    const QString d = s.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d)
        if (c.category() != QChar::Mark_NonSpacing)
            out.append(c);
    return out.toCaseFolded();
}

// An invalid or null value shows as empty text. Date and DateTime each accept the other's Qt type:
// a QDateTime gives its date, and a QDate becomes midnight. Time shows "hh:mm" without seconds.
// Float keeps two decimals with a comma and no thousands separator, so 1234.5 gives "1234,50".
QString display(const QVariant& v, db::FieldKind kind)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (kind) {
    case db::FieldKind::Date:
        return db::formatDate(v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate());
    case db::FieldKind::DateTime:
        return db::formatDateTime(v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime());
    case db::FieldKind::Time:
        return (v.typeId() == QMetaType::QDateTime ? v.toDateTime().time() : v.toTime())
            .toString(QStringLiteral("hh:mm"));
    case db::FieldKind::Float:
        return QString::number(v.toDouble(), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
    case db::FieldKind::Blob:
        return QStringLiteral("(BLOB)");
    default:
        return v.toString();
    }
}

namespace
{

// What was typed and why it was refused, naming the field when there is a caption.
QString refusal(const QString& typed, const QString& kind, const QString& caption)
{
    const QString t = typed.trimmed();
    if (caption.isEmpty())
        return QStringLiteral("'%1' não é %2").arg(t, kind);
    return QStringLiteral("O valor de «%1» ('%2') não é %3.").arg(caption, t, kind);
}

} // namespace

// The text is parsed as a general number. If it is one but the field cannot hold it, the field's
// own range message is returned. Otherwise "integer" is named only when the text is a number and a
// whole one was wanted: "2,5" for an integer field reads as not an integer, while "abc" reads as
// not a number at all.
QString notANumber(const QString& typed, bool whole, const db::Field* f, const QString& caption)
{
    const QString t = typed.trimmed();
    bool number = false;
    const QVariant v = DBNumberEdit::parse(t, false, &number);
    if (number && f && !f->holds(v))
        return f->rangeMessage(caption);
    return refusal(
        t, number && whole ? QStringLiteral("um número inteiro válido") : QStringLiteral("um número válido"), caption);
}

QString notADate(const QString& typed, const QString& caption)
{
    return refusal(typed, QStringLiteral("uma data válida"), caption);
}

QString notATime(const QString& typed, const QString& caption)
{
    return refusal(typed, QStringLiteral("uma hora válida"), caption);
}

namespace
{

// Clears *out first, so a refusal or empty input leaves it null. Returns false with *message set,
// or true with *out holding the value, null for blank text. Integer and Float share the number
// parser, and only Integer insists on whole numbers.
bool parse(const QString& input, db::FieldKind kind, const db::Field* f, const QString& caption, QVariant* out,
    QString* message)
{
    *out = QVariant();
    const QString t = input.trimmed();
    bool ok = true;
    switch (kind) {
    case db::FieldKind::Integer:
    case db::FieldKind::Float:
        *out = DBNumberEdit::parse(t, kind == db::FieldKind::Integer, &ok);
        if (!ok)
            *message = notANumber(t, kind == db::FieldKind::Integer, f, caption);
        return ok;
    case db::FieldKind::Date: {
        const QDate d = DBDateEdit::parse(t, &ok);
        if (ok && !d.isNull())
            *out = d;
        if (!ok)
            *message = notADate(t, caption);
        return ok;
    }
    case db::FieldKind::DateTime: {
        // A date and time are split on spaces, e.g. "25/12/2023 14:30". A missing time means
        // midnight, and more than two parts, a bad date or a bad time are all refused with the
        // date message.
        const QStringList parts = t.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool timeOk = true;
        const QDate d = parts.isEmpty() ? QDate() : DBDateEdit::parse(parts[0], &ok);
        const QTime tm = parts.size() > 1 ? DBTimeEdit::parse(parts[1], &timeOk) : QTime(0, 0);
        if (parts.size() > 2 || !ok || !timeOk || (d.isNull() && parts.size() > 1)) {
            *message = notADate(t, caption);
            return false;
        }
        if (!d.isNull())
            *out = QDateTime(d, tm);
        return true;
    }
    case db::FieldKind::Time: {
        const QTime tm = DBTimeEdit::parse(t, &ok);
        if (ok && !tm.isNull())
            *out = tm;
        if (!ok)
            *message = notATime(t, caption);
        return ok;
    }
    default:
        // Other kinds keep the input untrimmed; only an empty string becomes null.
        if (!input.isEmpty())
            *out = input;
        return true;
    }
}

} // namespace

// Without a field there is no range check and no caption in the message.
bool parse(const QString& input, db::FieldKind kind, QVariant* out, QString* message)
{
    return parse(input, kind, nullptr, QString(), out, message);
}

bool parse(const QString& input, const db::Field& f, const QString& caption, QVariant* out, QString* message)
{
    return parse(input, f.kind(), &f, caption, out, message);
}

} // namespace text

namespace
{

using db::isNull;

// The editor whose user's value is being written, while it is.
const DataControl* userWriter = nullptr;

// Marks an editor as the one writing the user's value for the scope, restoring the previous writer
// on exit, so nested writes and exceptions thrown from guarded code leave userWriter as it was.
struct UserWriting {
    explicit UserWriting(const DataControl* c)
        : outer(std::exchange(userWriter, c))
    {
    }
    ~UserWriting() { userWriter = outer; }
    const DataControl* outer;
};

// Raises a shared counter for the scope. Because it counts rather than sets a flag, nested scopes
// stack and the outer one still holds when an inner one ends.
struct Counter {
    explicit Counter(int& n)
        : n_(n)
    {
        ++n_;
    }
    ~Counter() { --n_; }
    int& n_;
};

// A label's text as a caption, without the colon some labels end with; a label that shows a
// field's value is no caption.
QString captionText(const QLabel* l)
{
    // DataControl labels such as DBLabel show field values, so they never give a caption.
    if (!l || dynamic_cast<const DataControl*>(l))
        return {};
    QString t = l->text().trimmed();
    if (t.endsWith(QLatin1Char(':')))
        t.chop(1);
    return t.trimmed();
}

// The layout, at any depth under `layout`, that holds `w` itself.
QLayout* holderOf(QLayout* layout, QWidget* w)
{
    // Searches the layout's items depth first and returns the innermost layout that holds the
    // widget directly.
    if (layout->indexOf(w) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout* inner = layout->itemAt(i)->layout())
            if (QLayout* found = holderOf(inner, w))
                return found;
    return nullptr;
}

// Looks for a caption in this order: the accessible name, a label anywhere in the window whose
// buddy is the editor, then the layout holding it, then geometry. A form layout's label and the
// first occupied grid cell at the left are final even when they give no text; the geometry search
// runs only when those layouts are not the holder or the box-line search finds nothing.
QString captionOf(QWidget* editor)
{
    if (!editor->accessibleName().isEmpty()) // named by its container, as a grid row's editor
        return editor->accessibleName();
    QWidget* parent = editor->parentWidget();
    if (!parent)
        return {};
    for (const QLabel* l : editor->window()->findChildren<QLabel*>())
        if (l->buddy() == editor)
            return captionText(l);
    if (QLayout* holder = parent->layout() ? holderOf(parent->layout(), editor) : nullptr) {
        if (auto* form = qobject_cast<QFormLayout*>(holder)) {
            return captionText(qobject_cast<QLabel*>(form->labelForField(editor)));
        } else if (auto* grid = qobject_cast<QGridLayout*>(holder)) {
            // The nearest cell at its left in the same row, when it is a label.
            int row = 0, column = 0, rows = 0, columns = 0;
            grid->getItemPosition(grid->indexOf(editor), &row, &column, &rows, &columns);
            for (int c = column - 1; c >= 0; --c)
                if (QLayoutItem* item = grid->itemAtPosition(row, c))
                    return captionText(qobject_cast<QLabel*>(item->widget()));
        } else if (auto* line = qobject_cast<QBoxLayout*>(holder);
                   line && (line->direction() == QBoxLayout::LeftToRight)) {
            // The nearest label before it on the line; with none, the editor is a part of the
            // editor its parent is (a date and a time side by side), named as that one.
            for (int i = line->indexOf(editor) - 1; i >= 0; --i)
                if (const QString c = captionText(qobject_cast<QLabel*>(line->itemAt(i)->widget())); !c.isEmpty())
                    return c;
            // The editor counts as a part only when its line is the parent's top layout, the
            // parent is not a window, and every widget on the line is a DataControl.
            bool parts = line == parent->layout() && !parent->isWindow();
            for (int i = 0; parts && i < line->count(); ++i)
                parts = !line->itemAt(i)->widget() || dynamic_cast<DataControl*>(line->itemAt(i)->widget());
            if (parts)
                return captionOf(parent);
        }
    }
    // Placed by hand: a label on the same line at its left beats one just above it.
    const QRect e = editor->geometry();
    const QLabel* best = nullptr;
    int bestDistance = 0;
    for (const QLabel* l : parent->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (l->isHidden() || captionText(l).isEmpty())
            continue;
        const QRect r = l->geometry();
        int distance = -1;
        if (r.top() <= e.bottom() && r.bottom() >= e.top() && r.right() < e.left())
            distance = e.left() - r.right();
        else if (r.bottom() < e.top() && r.left() <= e.right() && r.right() >= e.left()
            && e.top() - r.bottom() <= e.height())
            distance = 10000 + e.top() - r.bottom();
        if (distance >= 0 && (!best || distance < bestDistance)) {
            best = l;
            bestDistance = distance;
        }
    }
    return best ? captionText(best) : QString();
}

QIcon calendarIcon()
{
    // Draws a 16×16 calendar: an outlined page, a red band at the top and a 3×4 grid of one-pixel
    // dots for days.
    return drawnOnce(0, [&] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QColor(0x50, 0x50, 0x50));
        p.setBrush(Qt::white);
        p.drawRect(1, 2, 13, 12);
        p.fillRect(2, 3, 12, 3, colours::red);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x50, 0x50, 0x50));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c)
                p.drawRect(3 + c * 3, 7 + r * 2, 1, 1);
        return QIcon(pm);
    });
}

} // namespace

// ---------------------------------------------------------------- DataControl

DataControl::DataControl(QWidget* self)
    : self_(self)
{
}

// Drops every signal connection and removes the hooks from the dataset they were added to.
DataControl::~DataControl()
{
    for (auto& l : links_)
        QObject::disconnect(l);
    unhookDataset();
}

db::Query* DataControl::dataset() const
{
    return ds_ ? ds_->dataset() : nullptr;
}

// Null whenever there is no source, the source is disabled, or its dataset is missing or inactive.
// The lookup uses the name as stored, trimmed and uppercased.
db::Field* DataControl::field() const
{
    if (!ds_ || !ds_->enabled)
        return nullptr;
    db::Query* q = ds_->dataset();
    if (!q || !q->active())
        return nullptr;
    return q->findField(fieldName_);
}

// Old connections and dataset hooks are dropped first, so rebinding never leaves a widget
// refreshed twice or hooked to two datasets.
void DataControl::setDataBinding(db::DataSource* ds, const QString& fieldName)
{
    for (auto& l : links_)
        QObject::disconnect(l);
    links_.clear();
    unhookDataset();
    ds_ = ds;
    fieldName_ = fieldName.trimmed().toUpper();
    if (!ds) {
        // Unbinding clears the display with the refreshing counter raised, so the widget's own
        // change signals are not taken as user input.
        Counter c(refreshing_);
        showValue(nullptr);
        return;
    }
    // Source notifications refresh the widget unless it is the one writing; its own write would
    // otherwise overwrite its text mid-edit.
    auto follow = [this] {
        if (!writing_)
            refresh();
    };
    links_ << QObject::connect(ds, &db::DataSource::currentChanged, self_, follow);
    links_ << QObject::connect(ds, &db::DataSource::stateChanged, self_, follow);
    links_ << QObject::connect(ds, &db::DataSource::rowsReset, self_, follow);
    links_ << QObject::connect(ds, &db::DataSource::enabledChanged, self_, follow);
    // Only a change to this editor's column refreshes it.
    links_ << QObject::connect(ds, &db::DataSource::fieldChanged, self_, [this](int column) {
        if (writing_)
            return;
        db::Field* f = field();
        if (!f || f->index() != column)
            return;
        // Another editor of the same field (the time beside a date) leaves refused text as it
        // is: still to be put right, and the save refuses it again.
        if (typingRefused() && userWriter && userWriter->field() == f)
            return;
        refresh();
    });
    // A new dataset behind the same source gets its own hooks before the value is shown again.
    links_ << QObject::connect(ds, &db::DataSource::datasetChanged, self_, [this] {
        unhookDataset();
        hookDataset();
        refresh();
    });
    // When the source is destroyed its dataset hooks go with it, and the editor is left empty.
    links_ << QObject::connect(ds, &QObject::destroyed, self_, [this] {
        unhookDataset();
        Counter c(refreshing_);
        showValue(nullptr);
    });
    hookDataset();
    refresh();
}

// The query is remembered in hooked_, so unhooking reaches the query the hooks were added to even
// after the source has switched datasets. The update hook commits any pending typed text, and the
// check hook refuses numbers beyond the column; both do nothing while the source is disabled.
void DataControl::hookDataset()
{
    if (db::Query* q = dataset()) {
        hooked_ = q;
        hookId_ = q->addUpdateHook([this] {
            if (ds_ && ds_->enabled)
                commitPending();
        });
        checkHookId_ = q->addCheckHook([this] {
            if (ds_ && ds_->enabled)
                refuseBeyondColumn();
        });
    }
}

void DataControl::unhookDataset()
{
    if (hooked_) {
        hooked_->removeUpdateHook(hookId_);
        hooked_->removeUpdateHook(checkHookId_);
    }
    hooked_ = nullptr;
    hookId_ = checkHookId_ = -1;
}

// A number the user put in that the column cannot hold: the warning names the field as the
// user reads it, and the editor takes the focus to have it put right.
void DataControl::refuseBeyondColumn()
{
    // Read-only editors never refuse, since the value was not the user's. The thrown db::Abort
    // propagates out of the check hook into the dataset operation that ran it.
    db::Field* f = field();
    if (!f || readOnly_ || !f->exceedsColumn())
        return;
    Dialogs::warning(f->rangeMessage(caption()));
    self_->setFocus();
    throw db::Abort();
}

QString DataControl::numberRefusal(const QString& typed, bool whole) const
{
    return text::notANumber(typed, whole, field(), caption());
}

// With warn false the typed text is only kept as refused, with no dialog and no change of focus.
void DataControl::refuseTyped(bool& pending, bool warn, const QString& message)
{
    keepRefused(pending);
    if (!warn)
        return;
    Dialogs::warning(message);
    self_->setFocus();
}

QString DataControl::caption() const
{
    const QString found = captionOf(self_);
    if (!found.isEmpty())
        return found;
    return fieldName_;
}

// Unbound editors keep whatever value they were given, since there is no field to show.
void DataControl::refresh()
{
    if (!ds_)
        return;
    Counter c(refreshing_);
    // Any refused text is dropped, because the text shown is about to be the field's again.
    refusedTyping_ = false; // the text shown is the field's again
    showValue(field());
}

// Unbound, only the widget's own read-only flag matters. Bound, the field must exist and be
// writable, and the dataset must already be editing or be browsing with autoEdit on.
bool DataControl::userMayChange() const
{
    if (readOnly_)
        return false;
    if (!ds_)
        return true;
    db::Field* f = field();
    if (!f || f->readOnly)
        return false;
    db::Query* q = ds_->dataset();
    return q->isEditing() || (q->state() == db::Query::Browse && ds_->autoEdit);
}

// The dataset is put into edit only when it is not already editing. writing_ keeps the
// state-change signal from refreshing this editor mid-edit. If edit throws or leaves the dataset
// not editing, the field's stored value is shown again.
bool DataControl::userBeginEdit()
{
    if (!ds_)
        return !readOnly_;
    if (!userMayChange()) {
        refresh();
        return false;
    }
    db::Query* q = ds_->dataset();
    if (q->isEditing())
        return true;
    writing_ = true;
    const bool ok = guarded([q] { q->edit(); });
    writing_ = false;
    if (!ok || !q->isEditing()) {
        refresh();
        return false;
    }
    return true;
}

// Unbound editors return true unless read-only, telling the caller to keep the value itself.
// Bound, the field is set while UserWriting marks this editor, so another editor of the same field
// can keep its refused text. On failure the stored value is shown again.
bool DataControl::userWrite(const QVariant& v)
{
    if (!ds_)
        return !readOnly_;
    if (!userBeginEdit())
        return false;
    db::Field* f = field();
    if (!f) {
        refresh();
        return false;
    }
    writing_ = true;
    const bool ok = guarded([&] {
        UserWriting w(this);
        f->setValue(v);
    });
    writing_ = false;
    if (!ok)
        refresh();
    else
        refusedTyping_ = false; // the user's value is the field's now
    return ok;
}

// The lambda holds a reference to pending, so the flag must live as long as the widget. For a
// bound editor the text is marked pending only once the dataset has entered edit.
void DataControl::holdTypedText(QLineEdit* line, bool& pending)
{
    QObject::connect(line, &QLineEdit::textEdited, self_, [this, &pending] {
        if (refreshing())
            return;
        refusedTyping_ = false;
        if (!isBound() || userBeginEdit())
            pending = true;
    });
}

void DataControl::finishTyping(bool pending, const std::function<bool(bool)>& commit)
{
    // Text already refused is not committed again, so leaving the field a second time does not
    // repeat the warning. guarded absorbs the Abort a refusal may throw.
    if (pending && !refusedTyping_)
        guarded([&commit] { commit(true); });
}

// Runs from the dataset's update hook: text that will not commit throws db::Abort so the post does
// not go ahead with the old value.
void DataControl::commitOrAbort(bool pending, const std::function<bool(bool)>& commit)
{
    if (pending && !commit(true))
        throw db::Abort();
}

// Delete and Backspace are always consumed and return true, even on a read-only editor or one with
// nothing set, but the value is cleared only when the editor is writable and set.
bool DataControl::clearOnKey(const QKeyEvent* e, bool set, const std::function<void()>& clear)
{
    if (e->key() != Qt::Key_Delete && e->key() != Qt::Key_Backspace)
        return false;
    if (!isReadOnly() && set)
        clear();
    return true;
}

// ---------------------------------------------------------------- DBEdit

DBEdit::DBEdit(QWidget* parent)
    : QLineEdit(parent)
    , DataControl(this)
{
    connect(this, &QLineEdit::textEdited, this, [this](const QString& t) { onEdited(t); });
    // Only non-text kinds leave text pending, so this parses numbers and dates typed into a plain
    // edit. guarded absorbs the Abort thrown after the warning.
    connect(this, &QLineEdit::editingFinished, this, [this] {
        if (pending_ && !typingRefused())
            guarded([this] { commitPending(); });
    });
}

void DBEdit::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
    QLineEdit::setReadOnly(ro);
}

// An unbound edit takes the limit directly. A bound one combines it with the column size in
// showValue, which refresh reaches only when bound. A limit of zero or less leaves an unbound
// edit's length as it was.
void DBEdit::setMaxChars(int n)
{
    maxChars_ = n;
    if (!isBound() && n > 0)
        setMaxLength(n);
    refresh();
}

void DBEdit::showValue(db::Field* f)
{
    pending_ = false;
    QString t;
    // 32767 is QLineEdit's own default length. A text column with a size caps it, and maxChars_
    // caps it further: a 40-character column with maxChars 10 allows 10.
    int max = 32767;
    if (f) {
        if (f->isText() && f->size() > 0)
            max = f->size();
        t = f->kind() == db::FieldKind::Time ? f->displayText() : f->asString();
    }
    if (maxChars_ > 0)
        max = qMin(max, maxChars_);
    if (maxLength() != max)
        setMaxLength(max);
    if (text() != t)
        setText(t);
}

// Text fields are written on every keystroke, with empty text becoming null. Other kinds only
// enter edit and mark the text pending, to be parsed when the typing is committed.
void DBEdit::onEdited(const QString& t)
{
    if (refreshing() || !isBound())
        return;
    typingChanged();
    db::Field* f = field();
    if (!f || f->isText())
        userWrite(t.isEmpty() ? QVariant() : QVariant(t));
    else if (userBeginEdit())
        pending_ = true;
}

void DBEdit::commitPending()
{
    if (!pending_)
        return;
    // The flag is cleared before parsing, so a failing parse does not leave the same text pending
    // and committed twice. A refusal warns, keeps the text as refused and throws db::Abort to the
    // caller.
    pending_ = false;
    db::Field* f = field();
    if (!f)
        return;
    QVariant v;
    QString message;
    if (!text::parse(text(), *f, caption(), &v, &message)) {
        refuseTyped(pending_, true, message);
        throw db::Abort();
    }
    // After a good write the text is refreshed from the field, so "1.234,5" is shown as the field
    // formats it.
    if (userWrite(v))
        refresh();
}

// ---------------------------------------------------------------- DBMemo

DBMemo::DBMemo(QWidget* parent)
    : QPlainTextEdit(parent)
    , DataControl(this)
{
    // Tab moves the focus instead of inserting a tab character.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { onTextChanged(); });
}

void DBMemo::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
    QPlainTextEdit::setReadOnly(ro);
}

void DBMemo::showValue(db::Field* f)
{
    const QString t = f ? f->asString() : QString();
    if (toPlainText() != t)
        setPlainText(t);
}

void DBMemo::keyPressEvent(QKeyEvent* e)
{
    // userInput_ marks text changes caused by the user; a setPlainText from showValue runs without
    // it and is not written back.
    Counter c(userInput_);
    QPlainTextEdit::keyPressEvent(e);
}

void DBMemo::inputMethodEvent(QInputMethodEvent* e)
{
    Counter c(userInput_);
    QPlainTextEdit::inputMethodEvent(e);
}

void DBMemo::insertFromMimeData(const QMimeData* source)
{
    Counter c(userInput_);
    QPlainTextEdit::insertFromMimeData(source);
}

void DBMemo::dropEvent(QDropEvent* e)
{
    Counter c(userInput_);
    QPlainTextEdit::dropEvent(e);
}

void DBMemo::contextMenuEvent(QContextMenuEvent* e)
{
    // Covers the context menu's cut, paste, delete and undo.
    Counter c(userInput_); // cut, paste, delete and undo from the menu
    QPlainTextEdit::contextMenuEvent(e);
}

void DBMemo::mouseReleaseEvent(QMouseEvent* e)
{
    Counter c(userInput_); // middle-button paste
    QPlainTextEdit::mouseReleaseEvent(e);
}

void DBMemo::onTextChanged()
{
    // Changes outside user input are ignored.
    if (refreshing() || userInput_ == 0 || !isBound())
        return;
    QString t = toPlainText();
    // Text beyond a sized text column is cut: with a size of 10, pasting 15 characters keeps the
    // first 10 and puts the cursor at its old position or 10, whichever is smaller.
    if (db::Field* f = field(); f && f->isText() && f->size() > 0 && t.size() > f->size()) {
        // Longer than the column holds: cut, as a line edit's maxLength would.
        t.truncate(f->size());
        const int pos = std::min(textCursor().position(), int(t.size()));
        {
            // setPlainText runs as user input, so the nested textChanged writes the cut text to
            // the field.
            Counter c(userInput_);
            setPlainText(t);
        }
        QTextCursor cur = textCursor();
        cur.setPosition(pos);
        setTextCursor(cur);
        return; // setPlainText wrote it through the nested textChanged
    }
    userWrite(t.isEmpty() ? QVariant() : QVariant(t));
}

// ---------------------------------------------------------------- DBDateEdit

DBDateEdit::DBDateEdit(QWidget* parent)
    : QLineEdit(parent)
    , DataControl(this)
{
    setPlaceholderText(QString());
    // The calendar button sits inside the edit at its trailing end.
    QAction* pick = addAction(calendarIcon(), QLineEdit::TrailingPosition);
    pick->setToolTip(QStringLiteral("Calendário"));
    connect(pick, &QAction::triggered, this, [this] { showCalendar(); });
    commitTypedTextOn(
        this, this, &QLineEdit::editingFinished, pending_, [this](bool warn) { return commitText(warn); });
}

void DBDateEdit::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
    QLineEdit::setReadOnly(ro);
}

// Empty text is a valid null date. Text that is not a date warns, takes the focus and throws
// db::Abort.
QDate DBDateEdit::typedDate()
{
    bool ok = false;
    const QDate d = parse(text(), &ok);
    if (!ok) {
        Dialogs::warning(text::notADate(text(), caption()));
        setFocus();
        throw db::Abort();
    }
    return d;
}

// Treats '-', '.' and spaces as '/', then reads day, month and an optional year. Six or eight
// characters with no separator are split as ddmm plus the year, so "311299" gives 31/12/1999.
// Without a year the current year is used. Two-digit years below 50 fall in 2000s and the rest in
// 1900s. A year that is neither two digits or less nor four digits is refused, as is any date that
// does not exist, such as "31/2/2024".
QDate DBDateEdit::parse(const QString& input, bool* ok)
{
    auto result = [ok](const QDate& d, bool good) {
        if (ok)
            *ok = good;
        return d;
    };
    QString s = input.trimmed();
    if (s.isEmpty())
        return result(QDate(), true);
    for (QChar sep : { QLatin1Char('-'), QLatin1Char('.'), QLatin1Char(' ') })
        s.replace(sep, QLatin1Char('/'));
    QStringList parts = s.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() == 1 && (s.size() == 6 || s.size() == 8))
        parts = { s.left(2), s.mid(2, 2), s.mid(4) };
    if (parts.size() < 2 || parts.size() > 3)
        return result(QDate(), false);
    bool a = false, b = false, c = true;
    const int day = parts[0].toInt(&a), month = parts[1].toInt(&b);
    int year = QDate::currentDate().year();
    if (parts.size() == 3) {
        year = parts[2].toInt(&c);
        if (c && parts[2].size() <= 2)
            year += year < 50 ? 2000 : 1900;
        else if (c && parts[2].size() != 4)
            c = false;
    }
    const QDate d(year, month, day);
    if (!a || !b || !c || !d.isValid())
        return result(QDate(), false);
    return result(d, true);
}

// Invalid dates are held as null. dateChanged is emitted only when the held date actually changes.
void DBDateEdit::holdDate(const QDate& d)
{
    const QDate nd = d.isValid() ? d : QDate();
    if (nd == date_)
        return;
    date_ = nd;
    Q_EMIT dateChanged(date_);
}

// Setting the date from code drops pending text and emits no dateEdited.
void DBDateEdit::setDate(const QDate& d)
{
    pending_ = false;
    holdDate(d);
    const QString t = db::formatDate(date_);
    if (text() != t)
        setText(t);
}

void DBDateEdit::clear()
{
    setDate(QDate());
}

void DBDateEdit::showValue(db::Field* f)
{
    pending_ = false;
    setDate(f && !f->isNull() ? f->asDate() : QDate());
}

// Pending is cleared before parsing. Empty text is a valid null and clears the date. A refusal
// warns only when asked to, and the text is kept as refused.
bool DBDateEdit::commitText(bool warn)
{
    pending_ = false;
    const QString t = text();
    bool ok = false;
    const QDate d = parse(t, &ok);
    if (!ok) {
        refuseTyped(pending_, warn, text::notADate(t, caption()));
        return false;
    }
    userPicked(d);
    return true;
}

// A DateTime field keeps its current time of day, or midnight when it is null, so picking a day
// does not lose the time. If the write fails, userWrite has already restored the field's value. An
// unbound read-only editor shows its held date again. dateEdited is emitted only when the day
// changes.
void DBDateEdit::userPicked(const QDate& d)
{
    if (isBound()) {
        db::Field* f = field();
        QVariant v;
        if (!d.isNull())
            v = f && f->kind() == db::FieldKind::DateTime
                ? QVariant(QDateTime(d, f->isNull() ? QTime(0, 0) : f->asDateTime().time()))
                : QVariant(d);
        if (!userWrite(v))
            return;
    } else if (isReadOnly()) {
        setDate(date_);
        return;
    }
    const bool changed = d != date_;
    setDate(d);
    if (changed)
        Q_EMIT dateEdited(date_);
}

void DBDateEdit::commitPending()
{
    commitOrAbort(pending_, [this](bool warn) { return commitText(warn); });
}

void DBDateEdit::keyPressEvent(QKeyEvent* e)
{
    // F4 or Alt+Down opens the calendar.
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void DBDateEdit::showCalendar()
{
    if (isReadOnly() || DataControl::isReadOnly())
        return;
    // Text already refused opens the calendar all the same: picking a day is one way to put it right.
    if (pending_ && !typingRefused() && !guarded([this] {
            if (!commitText(true))
                throw db::Abort();
        }))
        return;
    // The popup is deleted when it closes. It opens below the edit with the held date selected, or
    // today when none is held.
    auto* popup = new QFrame(this, Qt::Popup);
    popup->setAttribute(Qt::WA_DeleteOnClose);
    popup->setFrameShape(QFrame::Box);
    auto* lay = new QVBoxLayout(popup);
    lay->setContentsMargins(1, 1, 1, 1);
    auto* cal = new QCalendarWidget(popup);
    cal->setObjectName(QStringLiteral("calendar"));
    cal->setFirstDayOfWeek(Qt::Monday);
    cal->setGridVisible(true);
    cal->setSelectedDate(date_.isValid() ? date_ : QDate::currentDate());
    lay->addWidget(cal);
    // The popup closes before the write, so a warning from the write does not appear behind it.
    auto choose = [this, popup](const QDate& d) {
        popup->close();
        guarded([&] { userPicked(d); });
    };
    connect(cal, &QCalendarWidget::clicked, this, choose);
    connect(cal, &QCalendarWidget::activated, this, choose);
    popup->adjustSize();
    popup->move(mapToGlobal(QPoint(0, height())));
    popup->show();
    cal->setFocus();
}

// ---------------------------------------------------------------- DBTimeEdit

DBTimeEdit::DBTimeEdit(QWidget* parent)
    : QLineEdit(parent)
    , DataControl(this)
{
    // Eight characters without seconds, ten with them.
    setMaxLength(8);
    commitTypedTextOn(
        this, this, &QLineEdit::editingFinished, pending_, [this](bool warn) { return commitText(warn); });
}

void DBTimeEdit::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
    QLineEdit::setReadOnly(ro);
}

// Accepts '.' or 'h' in place of ':'. Three or four digits without a separator split into hours
// and two minute digits, so "930" is 09:30 and "1415" is 14:15. One or two digits are an hour, and
// "9:" or "9h" also means 09:00. Every part needs one or two digits, at most three parts are
// allowed, and impossible times like "25:00" are refused.
QTime DBTimeEdit::parse(const QString& input, bool* ok)
{
    auto result = [ok](const QTime& t, bool good) {
        if (ok)
            *ok = good;
        return t;
    };
    QString s = input.trimmed();
    if (s.isEmpty())
        return result(QTime(), true);
    s.replace(QLatin1Char('.'), QLatin1Char(':')).replace(QLatin1Char('h'), QLatin1Char(':'));
    QStringList parts = s.split(QLatin1Char(':'));
    if (parts.size() == 1) {
        if (s.size() == 3 || s.size() == 4)
            parts = { s.left(s.size() - 2), s.right(2) };
        else if (s.size() > 2)
            return result(QTime(), false);
    }
    if (parts.size() == 2 && parts[1].isEmpty())
        parts.removeLast(); // "9:" or "9h"
    if (parts.size() > 3)
        return result(QTime(), false);
    int v[3] = { 0, 0, 0 };
    for (int i = 0; i < parts.size(); ++i) {
        bool good = false;
        v[i] = parts[i].toInt(&good);
        if (!good || parts[i].size() > 2 || parts[i].isEmpty())
            return result(QTime(), false);
    }
    const QTime t(v[0], v[1], v[2]);
    if (!t.isValid())
        return result(QTime(), false);
    return result(t, true);
}

void DBTimeEdit::setSeconds(bool on)
{
    seconds_ = on;
    setMaxLength(on ? 10 : 8);
    if (isBound())
        refresh();
    else
        setTime(time_);
}

// Drops milliseconds, and seconds too unless they are shown: 14:15:42 becomes 14:15 without
// seconds.
QTime DBTimeEdit::trimmed(const QTime& t) const
{
    if (!t.isValid())
        return QTime();
    return seconds_ ? QTime(t.hour(), t.minute(), t.second()) : QTime(t.hour(), t.minute());
}

// timeChanged is emitted only when the trimmed time differs from the one held.
void DBTimeEdit::holdTime(const QTime& t)
{
    const QTime nt = trimmed(t);
    if (nt == time_)
        return;
    time_ = nt;
    Q_EMIT timeChanged(time_);
}

void DBTimeEdit::setTime(const QTime& t)
{
    pending_ = false;
    holdTime(t);
    const QString s
        = time_.isValid() ? time_.toString(seconds_ ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm")) : QString();
    if (text() != s)
        setText(s);
}

void DBTimeEdit::clear()
{
    setTime(QTime());
}

void DBTimeEdit::showValue(db::Field* f)
{
    pending_ = false;
    setTime(f && !f->isNull() ? f->asTime() : QTime());
}

// A DateTime field keeps its date, or takes the fixed date 1899-12-30 when it is null. An empty
// time writes null.
bool DBTimeEdit::commitText(bool warn)
{
    pending_ = false;
    const QString s = text();
    bool ok = false;
    QTime t = parse(s, &ok);
    if (!ok) {
        refuseTyped(pending_, warn, text::notATime(s, caption()));
        return false;
    }
    t = trimmed(t);
    if (isBound()) {
        db::Field* f = field();
        QVariant v;
        if (t.isValid()) {
            if (f && f->kind() == db::FieldKind::DateTime)
                v = QDateTime(f->isNull() ? QDate(1899, 12, 30) : f->asDate(), t);
            else
                v = t;
        }
        if (!userWrite(v))
            return true; // refused: the stored value is back, nothing to warn about
    }
    const bool changed = t != time_;
    setTime(t);
    if (changed)
        Q_EMIT timeEdited(time_);
    return true;
}

void DBTimeEdit::commitPending()
{
    commitOrAbort(pending_, [this](bool warn) { return commitText(warn); });
}

// ---------------------------------------------------------------- DBNumberEdit

DBNumberEdit::DBNumberEdit(QWidget* parent)
    : QLineEdit(parent)
    , DataControl(this)
{
    commitTypedTextOn(
        this, this, &QLineEdit::editingFinished, pending_, [this](bool warn) { return commitText(warn); });
}

void DBNumberEdit::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
    QLineEdit::setReadOnly(ro);
}

// A negative count means automatic: two decimals for a Float field, none otherwise.
void DBNumberEdit::setDecimals(int d)
{
    decimals_ = d;
    if (isBound())
        refresh();
    else
        setValue(value_);
}

int DBNumberEdit::decimals() const
{
    if (decimals_ >= 0)
        return decimals_;
    db::Field* f = field();
    return f && f->kind() == db::FieldKind::Float ? 2 : 0;
}

// A bound Integer field shows decimals only when an explicit positive count asks for them. An
// unbound editor has no field, so it counts as integer unless given decimals.
bool DBNumberEdit::integerKind() const
{
    if (db::Field* f = field())
        return f->kind() == db::FieldKind::Integer && decimals_ <= 0;
    return decimals() == 0;
}

// Spaces are removed. When both ',' and '.' appear, the dots are thousands separators, so
// "1.234,56" gives 1234.56. A lone comma or dot is the decimal point. Integers go through
// toLongLong, so "2,5" fails for them. Empty text is a valid null, and a non-finite double is
// refused. ok must not be null.
QVariant DBNumberEdit::parse(const QString& input, bool integer, bool* ok)
{
    *ok = true;
    QString s = input.trimmed();
    s.remove(QLatin1Char(' '));
    if (s.isEmpty())
        return {};
    if (s.contains(QLatin1Char(',')) && s.contains(QLatin1Char('.')))
        s.remove(QLatin1Char('.')); // 1.234,56
    s.replace(QLatin1Char(','), QLatin1Char('.'));
    if (integer) {
        const qint64 n = s.toLongLong(ok);
        if (*ok)
            return n;
        return {};
    }
    const double d = s.toDouble(ok);
    if (!*ok || !std::isfinite(d)) {
        *ok = false;
        return {};
    }
    return d;
}

// Integer display rounds a double to the nearest whole, with halves away from zero, so 2.5 shows
// as 3. Other numbers get the decimal count with a comma and no thousands separator.
QString DBNumberEdit::format(const QVariant& v) const
{
    if (isNull(v))
        return {};
    if (integerKind())
        return QString::number(v.typeId() == QMetaType::Double ? qint64(std::llround(v.toDouble())) : v.toLongLong());
    return QString::number(v.toDouble(), 'f', decimals()).replace(QLatin1Char('.'), QLatin1Char(','));
}

void DBNumberEdit::holdValue(const QVariant& v)
{
    // A null and a zero may compare the same, so nullness is checked as well before a change is
    // signalled.
    if (sameValue(v, value_) && isNull(v) == isNull(value_))
        return;
    value_ = v;
    Q_EMIT valueChanged(value_);
}

void DBNumberEdit::setValue(const QVariant& v)
{
    pending_ = false;
    QVariant n;
    if (!isNull(v)) {
        bool ok = true;
        // Strings go through the editor's own parser, and an unparseable string is held as null.
        if (v.typeId() == QMetaType::QString)
            n = parse(v.toString(), integerKind(), &ok);
        else if (integerKind())
            n = v.typeId() == QMetaType::Double ? qint64(std::llround(v.toDouble())) : v.toLongLong();
        else
            n = v.toDouble();
        if (!ok)
            n = QVariant();
    }
    holdValue(n);
    const QString t = format(value_);
    if (text() != t)
        setText(t);
}

void DBNumberEdit::clear()
{
    setValue(QVariant());
}

void DBNumberEdit::showValue(db::Field* f)
{
    pending_ = false;
    setValue(f ? f->value() : QVariant());
}

// valueEdited is emitted only when the committed value differs from the one held. A failed bound
// write returns true, since the stored value has already been shown again.
bool DBNumberEdit::commitText(bool warn)
{
    pending_ = false;
    const QString t = text();
    bool ok = false;
    const bool integer = integerKind();
    const QVariant v = parse(t, integer, &ok);
    if (!ok) {
        refuseTyped(pending_, warn, numberRefusal(t, integer));
        return false;
    }
    if (isBound() && !userWrite(v))
        return true;
    const bool changed = !(sameValue(v, value_) && isNull(v) == isNull(value_));
    setValue(v);
    if (changed)
        Q_EMIT valueEdited(value_);
    return true;
}

void DBNumberEdit::commitPending()
{
    commitOrAbort(pending_, [this](bool warn) { return commitText(warn); });
}

// ---------------------------------------------------------------- DBCheckBox

DBCheckBox::DBCheckBox(QWidget* parent)
    : DBCheckBox(QString(), parent)
{
}

DBCheckBox::DBCheckBox(const QString& text, QWidget* parent)
    : QCheckBox(text, parent)
    , DataControl(this)
{
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { onClicked(checked); });
}

// The box is checked only when the field equals the checked value. The unchecked value, null and
// any other value all show it unchecked.
void DBCheckBox::setValues(const QVariant& checkedValue, const QVariant& uncheckedValue)
{
    on_ = checkedValue;
    off_ = uncheckedValue;
    refresh();
}

void DBCheckBox::showValue(db::Field* f)
{
    const bool on = f && !f->isNull() && sameValue(f->value(), on_);
    if (isChecked() != on)
        setChecked(on);
}

// A click on an unbound read-only box is undone. A bound click writes the matching value, and a
// refused write has already restored the shown state.
void DBCheckBox::onClicked(bool checked)
{
    if (refreshing())
        return;
    if (!isBound()) {
        if (DataControl::isReadOnly())
            setChecked(!checked);
        return;
    }
    userWrite(checked ? on_ : off_);
}

// ---------------------------------------------------------------- DBComboBox

DBComboBox::DBComboBox(QWidget* parent)
    : QComboBox(parent)
    , DataControl(this)
{
    connect(this, &QComboBox::activated, this, [this](int i) { onActivated(i); });
}

// A non-editable combo has no line edit; read-only is then kept by onActivated and keyPressEvent.
void DBComboBox::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
    if (lineEdit())
        lineEdit()->setReadOnly(ro);
}

void DBComboBox::showValue(db::Field* f)
{
    const QString t = f ? f->asString() : QString();
    // Empty text and text missing from the list both select no item, but an editable combo still
    // shows the text.
    const int i = t.isEmpty() ? -1 : findText(t);
    if (isEditable()) {
        if (currentIndex() != i)
            setCurrentIndex(i);
        if (currentText() != t)
            setEditText(t);
        // The property marks a line edit once it is connected, so repeated refreshes connect it
        // only once, and a new line edit gets its own connection.
        if (lineEdit() && !lineEdit()->property("dbHooked").toBool()) {
            lineEdit()->setProperty("dbHooked", true);
            connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& s) { onTextEdited(s); });
        }
    } else if (currentIndex() != i) {
        setCurrentIndex(i);
    }
}

void DBComboBox::onActivated(int index)
{
    if (refreshing())
        return;
    // A read-only choice is undone for a bound combo by showing the field's value again.
    if (DataControl::isReadOnly()) {
        refresh();
        return;
    }
    if (!isBound())
        return;
    const QString t = index >= 0 ? itemText(index) : QString();
    userWrite(t.isEmpty() ? QVariant() : QVariant(t));
}

void DBComboBox::onTextEdited(const QString& t)
{
    if (refreshing() || !isBound())
        return;
    userWrite(t.isEmpty() ? QVariant() : QVariant(t));
}

void DBComboBox::keyPressEvent(QKeyEvent* e)
{
    // Delete or Backspace on a non-editable combo clears the choice, writing null first when bound
    // and keeping the choice if that write fails.
    if (!isEditable() && (e->key() == Qt::Key_Delete || e->key() == Qt::Key_Backspace)) {
        if (DataControl::isReadOnly())
            return;
        if (isBound()) {
            if (userWrite(QVariant()))
                setCurrentIndex(-1);
        } else {
            setCurrentIndex(-1);
        }
        return;
    }
    QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- DBLookupCombo

DBLookupCombo::DBLookupCombo(QWidget* parent)
    : QComboBox(parent)
    , DataControl(this)
    , model_(new QueryModel(this))
{
    setModel(model_);
    // Reloading the list data selects the held key again, as row numbers may have changed.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { selectKey(); });
    connect(this, &QComboBox::activated, this, [this](int i) { onActivated(i); });
    setCurrentIndex(-1);
}

DBLookupCombo::~DBLookupCombo() = default;

// Key and list field names are trimmed and uppercased, and each column is 150 px wide. The display
// column is clamped into the list, so three fields with displayIndex 5 show column 2. More than
// one field opens a table popup with row selection, at least 150 px per column: 450 px for three.
void DBLookupCombo::setListSource(
    db::DataSource* list, const QString& keyField, const QStringList& listFields, int displayIndex)
{
    keyField_ = keyField.trimmed().toUpper();
    model_->clearColumns();
    for (const QString& f : listFields) {
        GridColumn c;
        c.fieldName = f.trimmed().toUpper();
        c.caption = c.fieldName;
        c.width = 150;
        model_->addColumn(c);
    }
    model_->setDataSource(list);
    setModelColumn(qBound(0, displayIndex, std::max(0, int(listFields.size()) - 1)));
    if (listFields.size() > 1) {
        auto* v = new QTableView(this);
        v->horizontalHeader()->hide();
        v->verticalHeader()->hide();
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setShowGrid(false);
        v->setWordWrap(false);
        v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        v->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
        v->horizontalHeader()->setStretchLastSection(true);
        for (int i = 0; i < listFields.size(); ++i)
            v->setColumnWidth(i, 150);
        v->setMinimumWidth(150 * int(listFields.size()));
        setView(v);
    }
    selectKey();
}

db::DataSource* DBLookupCombo::listSource() const
{
    return model_->dataSource();
}

void DBLookupCombo::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
}

// Scans the list dataset row by row. Returns -1 for a null key, a missing key field or a key not
// in the list.
int DBLookupCombo::rowForKey(const QVariant& key) const
{
    if (isNull(key))
        return -1;
    db::Query* q = model_->dataset();
    db::Field* k = q ? q->findField(keyField_) : nullptr;
    if (!k)
        return -1;
    const int col = k->index();
    const int n = q->rowCount();
    for (int r = 0; r < n; ++r)
        if (sameValue(q->valueAt(r, col), key))
            return r;
    return -1;
}

QString DBLookupCombo::textForKey(const QVariant& key) const
{
    const int r = rowForKey(key);
    return r < 0 ? QString() : model_->displayText(r, modelColumn());
}

void DBLookupCombo::holdKey(const QVariant& key)
{
    if (sameValue(key, key_) && isNull(key) == isNull(key_))
        return;
    // Null keys of any type are held as a plain invalid QVariant.
    key_ = isNull(key) ? QVariant() : key;
    Q_EMIT keyValueChanged(key_);
}

void DBLookupCombo::selectKey()
{
    // selecting_ makes onActivated ignore activations while the combo follows the held key.
    Counter c(selecting_);
    const int r = rowForKey(key_);
    if (currentIndex() != r)
        setCurrentIndex(r);
}

void DBLookupCombo::setKeyValue(const QVariant& key)
{
    holdKey(key);
    selectKey();
}

void DBLookupCombo::showValue(db::Field* f)
{
    holdKey(f ? f->value() : QVariant());
    selectKey();
}

void DBLookupCombo::onActivated(int index)
{
    if (refreshing() || selecting_)
        return;
    if (DataControl::isReadOnly()) {
        selectKey();
        return;
    }
    db::Query* q = model_->dataset();
    db::Field* k = q ? q->findField(keyField_) : nullptr;
    // A missing key field or an index outside the list selects the held key again.
    if (!k || index < 0 || index >= q->rowCount()) {
        selectKey();
        return;
    }
    userChose(q->valueAt(index, k->index()), index);
}

void DBLookupCombo::userChose(const QVariant& key, int row)
{
    if (isBound() && !userWrite(key)) {
        selectKey();
        return;
    }
    const bool changed = !(sameValue(key, key_) && isNull(key) == isNull(key_));
    holdKey(key);
    selectKey();
    // With syncListCursor, the list dataset's cursor moves to the chosen row; setRecNo counts from
    // one, hence row + 1.
    if (syncListCursor && row >= 0)
        if (db::Query* q = model_->dataset())
            guarded([&] { q->setRecNo(row + 1); });
    if (changed)
        Q_EMIT keyChanged(key_);
}

void DBLookupCombo::keyPressEvent(QKeyEvent* e)
{
    // Delete or Backspace clears the key when one is held, as if the user had chosen no row.
    if (!clearOnKey(e, !isNull(key_), [this] { userChose(QVariant(), -1); }))
        QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- DBRadioGroup

DBRadioGroup::DBRadioGroup(QWidget* parent)
    : DBRadioGroup(QString(), parent)
{
}

DBRadioGroup::DBRadioGroup(const QString& title, QWidget* parent)
    : QGroupBox(title, parent)
    , DataControl(this)
    , group_(new QButtonGroup(this))
    , grid_(new QGridLayout(this))
{
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) { onClicked(id); });
}

void DBRadioGroup::addItem(const QString& caption, const QVariant& value)
{
    auto* b = new QRadioButton(caption, this);
    // Each button's id is its position in values_, so checkedId indexes the value list directly.
    group_->addButton(b, int(values_.size()));
    values_ << value;
    relayout();
    refresh();
}

// Items are removed without a relayout or refresh.
void DBRadioGroup::clearItems()
{
    for (QAbstractButton* b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    values_.clear();
}

int DBRadioGroup::count() const
{
    return int(values_.size());
}

void DBRadioGroup::setColumns(int columns)
{
    columns_ = std::max(1, columns);
    relayout();
}

void DBRadioGroup::relayout()
{
    const int n = int(values_.size());
    // Fills the grid column by column, with ceil(n / columns) buttons in each column: five items
    // in two columns put items 0 to 2 in the first column and 3 and 4 in the second.
    const int perColumn = (n + columns_ - 1) / columns_;
    for (int i = 0; i < n; ++i) {
        QAbstractButton* b = group_->button(i);
        grid_->removeWidget(b);
        grid_->addWidget(b, perColumn ? i % perColumn : 0, perColumn ? i / perColumn : 0);
    }
}

QRadioButton* DBRadioGroup::button(int i) const
{
    return qobject_cast<QRadioButton*>(group_->button(i));
}

int DBRadioGroup::itemIndex() const
{
    return group_->checkedId();
}

void DBRadioGroup::setItemIndex(int i)
{
    if (i >= 0 && i < values_.size()) {
        group_->button(i)->setChecked(true);
        return;
    }
    // An exclusive group cannot uncheck its last button, so exclusivity is switched off while the
    // checked one is cleared.
    if (QAbstractButton* b = group_->checkedButton()) {
        group_->setExclusive(false);
        b->setChecked(false);
        group_->setExclusive(true);
    }
}

QVariant DBRadioGroup::value() const
{
    const int i = itemIndex();
    return i >= 0 ? values_[i] : QVariant();
}

// Checks the first item equal to the value; a null value or a missing one leaves every button
// unchecked.
void DBRadioGroup::setValue(const QVariant& v)
{
    int found = -1;
    if (!isNull(v))
        for (int i = 0; i < values_.size(); ++i)
            if (sameValue(values_[i], v)) {
                found = i;
                break;
            }
    setItemIndex(found);
}

void DBRadioGroup::showValue(db::Field* f)
{
    setValue(f ? f->value() : QVariant());
}

void DBRadioGroup::onClicked(int id)
{
    if (refreshing())
        return;
    // A refused bound write has already shown the field's value again, so no valueChanged follows.
    if (isBound()) {
        if (!userWrite(values_.value(id)))
            return;
    } else if (DataControl::isReadOnly()) {
        return;
    }
    Q_EMIT valueChanged(values_.value(id));
}

// ---------------------------------------------------------------- DBImage

DBImage::DBImage(QWidget* parent)
    : QFrame(parent)
    , DataControl(this)
{
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(16, 16);
}

// The bytes are kept even when they do not decode; the image is then null and nothing is drawn.
void DBImage::setBytes(const QByteArray& data)
{
    bytes_ = data;
    image_ = QImage();
    if (!data.isEmpty())
        image_.loadFromData(data);
    update();
    Q_EMIT pictureChanged();
}

void DBImage::showValue(db::Field* f)
{
    const QByteArray b = f && !f->isNull() ? f->asBytes() : QByteArray();
    if (b != bytes_)
        setBytes(b);
}

// The file must open and decode as an image before anything is written, with a warning for each
// failure. An unbound read-only control refuses silently, and a bound one keeps its picture when
// the write fails.
bool DBImage::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Dialogs::warning(QStringLiteral("Não foi possível abrir o ficheiro '%1'.").arg(path));
        return false;
    }
    const QByteArray data = file.readAll();
    QImage probe;
    if (!probe.loadFromData(data)) {
        Dialogs::warning(QStringLiteral("O ficheiro '%1' não é uma imagem válida.").arg(path));
        return false;
    }
    if (!isBound() && DataControl::isReadOnly())
        return false;
    if (isBound() && !userWrite(data))
        return false;
    setBytes(data);
    return true;
}

void DBImage::clearPicture()
{
    // Same rules as loading: unbound read-only refuses, and a failed bound write keeps the
    // picture.
    if (!isBound() && DataControl::isReadOnly())
        return;
    if (isBound() && !userWrite(QVariant()))
        return;
    setBytes({});
}

void DBImage::setStretch(bool on)
{
    stretch_ = on;
    update();
}

void DBImage::paintEvent(QPaintEvent* e)
{
    QFrame::paintEvent(e);
    if (image_.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect area = contentsRect();
    QSize s = image_.size();
    // Images larger than the frame, or any image with stretch on, are scaled to fit it keeping the
    // aspect ratio, then centred: 200×100 in a 100×100 area becomes 100×50 drawn 25 px down.
    if (stretch_ || s.width() > area.width() || s.height() > area.height())
        s.scale(area.size(), Qt::KeepAspectRatio);
    const QRect target(
        area.x() + (area.width() - s.width()) / 2, area.y() + (area.height() - s.height()) / 2, s.width(), s.height());
    p.drawImage(target, image_);
}

// ---------------------------------------------------------------- DBLabel

DBLabel::DBLabel(QWidget* parent)
    : QLabel(parent)
    , DataControl(this)
{
    DataControl::setReadOnly(true); // shows a value, never takes one
}

void DBLabel::showValue(db::Field* f)
{
    // Shows the field's display text, or nothing when unbound.
    const QString t = f ? f->displayText() : QString();
    if (text() != t)
        setText(t);
}

} // namespace ui
