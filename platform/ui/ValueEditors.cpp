/*
 * Implements the colour combo box, the spin edit and the two text edits declared beside them. Each
 * value editor keeps its value in value_, and every change goes one way: hold() stores a
 * normalised value and emits valueChanged only when it differs, a show step puts it on screen, and
 * user actions go through userChose or userSet. Those write to the bound field first through
 * userWrite, and show the held value again when the write is refused. setValue never writes, and
 * valueEdited fires only after a user change went through. The pictures are drawn through
 * drawnOnce, each under a key of its own.
 */
#include "ValueEditors.h"

#include "Dialogs.h"
#include "DrawnOnce.h"
#include "Guard.h"
#include "db/Query.h"
#include "scheduler/Storage.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

namespace ui
{

namespace
{

using db::isNull;

// Compares as whole numbers. Two nulls are equal and a null never equals a number, so 0 and null
// count as different values.
bool same(const QVariant& a, const QVariant& b)
{
    if (isNull(a) || isNull(b))
        return isNull(a) == isNull(b);
    return a.toLongLong() == b.toLongLong();
}

// Keeps the counter raised for as long as the object lives and lowers it on every way out of the
// scope, early returns included.
struct Counter {
    explicit Counter(int& n)
        : n_(n)
    {
        ++n_;
    }
    ~Counter() { --n_; }
    int& n_;
};

// A 16×12 picture filled with the colour and given a grey one-pixel border, keyed by the colour's
// rgba value.
QIcon swatch(const QColor& c)
{
    return drawnOnce(c.rgba(), [&] {
        QPixmap pm(16, 12);
        pm.fill(c);
        QPainter p(&pm);
        p.setPen(QColor(0x60, 0x60, 0x60));
        p.drawRect(0, 0, 15, 11);
        return QIcon(pm);
    });
}

// A stored colour: integers and decimal text; anything else reads as no colour.
QVariant colourNumber(const QVariant& v)
{
    if (isNull(v))
        return {};
    bool ok = false;
    // Text is trimmed and read as decimal, so " 255 " gives 255. Other types use QVariant's own
    // conversion, and a failed conversion gives null.
    const qint64 n = v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    return ok ? QVariant(n) : QVariant();
}

} // namespace

// The picture of a button that opens a choice at a box's end: three dots, drawn here because the
// platform's icon theme may have none.
QIcon ellipsisIcon()
{
    return drawnOnce(0, [&] {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x40, 0x40, 0x40));
        for (int i = 0; i < 3; ++i)
            p.drawEllipse(QRectF(2.5 + i * 4.5, 10, 2.5, 2.5));
        return QIcon(pm);
    });
}

// ---------------------------------------------------------------- DBColorComboBox

const QList<QPair<QString, qint64>>& DBColorComboBox::namedColours()
{
    // Built on the first call. Each name, lower-cased, is read by QColor as a colour name and
    // turned into the stored number by sched::colourToInt.
    static const QList<QPair<QString, qint64>> list = [] {
        QList<QPair<QString, qint64>> l;
        const char* names[] = { "Black", "Silver", "Gray", "White", "Maroon", "Red", "Purple", "Fuchsia", "Green",
            "Lime", "Olive", "Yellow", "Navy", "Blue", "Teal", "Aqua" };
        for (const char* n : names)
            l.append({ QString::fromLatin1(n), sched::colourToInt(QColor(QString::fromLatin1(n).toLower())) });
        return l;
    }();
    return list;
}

QString DBColorComboBox::customItemText()
{
    return QStringLiteral("Personalizada...");
}

DBColorComboBox::DBColorComboBox(QWidget* parent)
    : QComboBox(parent)
    , DataControl(this)
{
    // Items 0 to 15 carry their numbers as item data; the last item opens the dialog and has no
    // data. Index -1 leaves the box blank until a value is shown.
    for (const auto& [name, number] : namedColours())
        addItem(swatch(sched::colourFromInt(number)), name, number);
    addItem(customItemText());
    setCurrentIndex(-1);
    connect(this, &QComboBox::activated, this, [this](int i) { onActivated(i); });
}

void DBColorComboBox::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
}

QColor DBColorComboBox::colour() const
{
    return sched::colourFromValue(value_);
}

int DBColorComboBox::customIndex() const
{
    const int i = int(namedColours().size());
    // With 16 named colours there are 17 items without a custom colour and 18 with one, and the
    // custom item then sits at index 16.
    return count() > i + 1 ? i : -1;
}

void DBColorComboBox::hold(const QVariant& v)
{
    const QVariant n = colourNumber(v);
    if (same(n, value_))
        return;
    value_ = n;
    Q_EMIT valueChanged(value_);
}

void DBColorComboBox::showHeld()
{
    // showing_ stays raised while items are inserted, removed and selected here, so onActivated
    // ignores anything those changes set off.
    Counter c(showing_);
    const int named = int(namedColours().size());
    int index = -1;
    if (!isNull(value_)) {
        for (int i = 0; i < named; ++i)
            if (namedColours()[i].second == value_.toLongLong())
                index = i;
        if (index < 0) {
            // A colour of its own: one item for it, before the dialog's.
            const QColor c = colour();
            // A valid colour is shown by its upper-case name, e.g. "#FF0000"; otherwise the raw
            // number is shown.
            const QString text = c.isValid() ? c.name().toUpper() : value_.toString();
            // The custom item is inserted only when it is missing and is reused otherwise, so
            // there is never more than one.
            if (customIndex() < 0)
                insertItem(named, QIcon(), QString());
            setItemIcon(named, c.isValid() ? swatch(c) : QIcon());
            setItemText(named, text);
            setItemData(named, value_);
            index = named;
        }
    }
    // A named colour or an empty value drops any custom item left over, which brings the list back
    // to 17 items.
    if (index != named && customIndex() >= 0)
        removeItem(named);
    if (currentIndex() != index)
        setCurrentIndex(index);
}

void DBColorComboBox::setValue(const QVariant& v)
{
    hold(v);
    showHeld();
}

void DBColorComboBox::showValue(db::Field* f)
{
    setValue(f ? f->value() : QVariant());
}

void DBColorComboBox::onActivated(int index)
{
    if (showing_ || refreshing())
        return;
    // When the user may not change the value, the held value is shown again, which undoes the
    // selection the box has just made.
    if (DataControl::isReadOnly() || (isBound() && !userMayChange())) {
        showHeld();
        return;
    }
    if (index == count() - 1) {
        // The dialog opens on the current colour, or on black when there is none. Cancelling shows
        // the held value again.
        const QColor chosen = Dialogs::chooseColour(colour().isValid() ? colour() : QColor(Qt::black));
        if (!chosen.isValid()) {
            showHeld();
            return;
        }
        userChose(sched::colourToInt(chosen));
        return;
    }
    userChose(itemData(index));
}

void DBColorComboBox::userChose(const QVariant& v)
{
    const QVariant n = colourNumber(v);
    if (isBound()) {
        db::Field* f = field();
        // A text field gets the number as decimal text, e.g. 255 becomes "255"; null stays null.
        const QVariant stored = isNull(n) || !f || !f->isText() ? n : QVariant(QString::number(n.toLongLong()));
        if (!userWrite(stored)) {
            showHeld();
            return;
        }
    }
    // Worked out before setValue, because setValue replaces value_.
    const bool changed = !same(n, value_);
    setValue(n);
    if (changed)
        Q_EMIT valueEdited(value_);
}

void DBColorComboBox::keyPressEvent(QKeyEvent* e)
{
    // clearOnKey is given the key and whether a value is held. When it takes the key, the value is
    // emptied through userChose like any user choice; otherwise the combo box handles the key.
    if (!clearOnKey(e, !isNull(value_), [this] { userChose(QVariant()); }))
        QComboBox::keyPressEvent(e);
}

// ---------------------------------------------------------------- DBSpinEdit

DBSpinEdit::DBSpinEdit(QWidget* parent)
    : QAbstractSpinBox(parent)
    , DataControl(this)
{
    setAccelerated(true);
    // Typed text is committed through commitText when editing finishes; pending_ marks text that
    // has not been committed yet.
    commitTypedTextOn(
        lineEdit(), this, &QAbstractSpinBox::editingFinished, pending_, [this](bool warn) { return commitText(warn); });
}

void DBSpinEdit::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
    // Both flags are set, so the data side and the spin box's own typing and stepping follow it.
    QAbstractSpinBox::setReadOnly(ro);
}

void DBSpinEdit::setRange(qint64 minimum, qint64 maximum)
{
    min_ = minimum;
    // A maximum below the minimum is raised to it, e.g. setRange(5, 2) gives 5..5.
    max_ = std::max(minimum, maximum);
}

void DBSpinEdit::hold(const QVariant& v)
{
    if (same(v, value_))
        return;
    value_ = isNull(v) ? QVariant() : QVariant(v.toLongLong());
    Q_EMIT valueChanged(value_);
}

void DBSpinEdit::setValue(const QVariant& v)
{
    // The shown text is replaced here, so no typed text is left to commit.
    pending_ = false;
    QVariant n;
    if (!isNull(v)) {
        bool ok = true;
        // Text goes through DBNumberEdit::parse as a whole number, and text that does not parse
        // gives null. No range check is made here.
        n = v.typeId() == QMetaType::QString ? DBNumberEdit::parse(v.toString(), true, &ok) : QVariant(v.toLongLong());
        if (!ok)
            n = QVariant();
    }
    hold(n);
    const QString t = isNull(value_) ? QString() : QString::number(value_.toLongLong());
    if (lineEdit()->text() != t)
        lineEdit()->setText(t);
    update();
}

void DBSpinEdit::showValue(db::Field* f)
{
    setValue(f ? f->value() : QVariant());
}

void DBSpinEdit::userSet(const QVariant& v)
{
    if (isBound() && !userWrite(v))
        return;
    const bool changed = !same(v, value_);
    setValue(v);
    if (changed)
        Q_EMIT valueEdited(value_);
}

void DBSpinEdit::stepBy(int steps)
{
    if (DataControl::isReadOnly())
        return;
    // Uncommitted typed text is committed first; if it is refused, the step does not happen.
    if (pending_ && !commitText(true))
        return;
    if (isBound() && !userBeginEdit())
        return;
    const qint64 from = isNull(value_) ? 0 : value_.toLongLong();
    // From empty, stepping starts at 0, so one step up gives 1. The result is clamped, e.g. 10 + 1
    // with a maximum of 10 stays 10.
    userSet(std::clamp(from + steps, min_, max_));
}

QAbstractSpinBox::StepEnabled DBSpinEdit::stepEnabled() const
{
    if (DataControl::isReadOnly())
        return StepNone;
    if (isNull(value_))
        return StepUpEnabled | StepDownEnabled;
    StepEnabled e = StepNone;
    if (value_.toLongLong() < max_)
        e |= StepUpEnabled;
    if (value_.toLongLong() > min_)
        e |= StepDownEnabled;
    return e;
}

QValidator::State DBSpinEdit::validate(QString& input, int&) const
{
    // Anything may be typed; the number is checked when editing finishes, with a clear message.
    Q_UNUSED(input);
    return QValidator::Acceptable;
}

bool DBSpinEdit::commitText(bool warn)
{
    pending_ = false;
    const QString t = lineEdit()->text();
    bool ok = false;
    QVariant v = DBNumberEdit::parse(t, true, &ok);
    // The range is checked only for text that parsed to a number.
    const bool outside = ok && !isNull(v) && (v.toLongLong() < min_ || v.toLongLong() > max_);
    if (!ok || outside) {
        // Only a bound editor names the range in its message; an unbound one gets the plain number
        // refusal, out of range or not.
        refuseTyped(pending_, warn,
            outside && isBound() ? db::rangeMessage(caption(), QString::number(min_), QString::number(max_), true)
                                 : numberRefusal(t, false));
        return false;
    }
    userSet(v);
    return true;
}

void DBSpinEdit::commitPending()
{
    commitOrAbort(pending_, [this](bool warn) { return commitText(warn); });
}

// ---------------------------------------------------------------- DBButtonEdit, DBHyperLinkEdit

DBButtonEdit::DBButtonEdit(QWidget* parent)
    : DBEdit(parent)
    , button_(addAction(ellipsisIcon(), QLineEdit::TrailingPosition))
{
    button_->setObjectName(QStringLiteral("ellipsis"));
    connect(button_, &QAction::triggered, this, [this] { Q_EMIT buttonClicked(); });
}

DBHyperLinkEdit::DBHyperLinkEdit(QWidget* parent)
    : DBEdit(parent)
{
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    QPalette pal = palette();
    // Underlined blue text, so the address looks like a link.
    pal.setColor(QPalette::Text, QColor(0x00, 0x00, 0xEE));
    setPalette(pal);
}

} // namespace ui
