/*
 * Holds a rich-text editor bound to a record field, a formatting bar that drives it, and a grid
 * delegate that paints rich-text cells. DBRichEdit loads a field's text through richtext::readInto
 * and writes the document back as RTF; shown_ remembers the last text loaded or written, so a
 * redisplay of the same value keeps the user's unsaved changes, undo and cursor. Its read-only
 * state is recomputed from its own flag, the field and the dataset's editing state.
 * RichTextToolBar sends each choice to the editor inside guarded; colours travel as numbers with
 * red in the low byte. RichTextDelegate keeps a cache of laid-out documents keyed by cell text.
 */
#include "RichEdit.h"

#include "DBGrid.h"
#include "Dialogs.h"
#include "DrawnOnce.h"
#include "Guard.h"
#include "richtext/Rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

namespace ui
{

namespace
{

// Red from the low byte, green from the next, blue from the third; higher bits are ignored. For
// example 0xFF0000 gives pure blue.
QColor colourOfNumber(qint64 v)
{
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Inverse of colourOfNumber: QColor(255, 0, 0) gives 255, so HTML "Red" (0xFF0000) is stored as
// 0x0000FF.
qint64 numberOfColour(const QColor& c)
{
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

} // namespace

// ---------------------------------------------------------------- DBRichEdit

DBRichEdit::DBRichEdit(QWidget* parent)
    : QTextEdit(parent)
    , DataControl(this)
{
    QFont f = font();
    // 8 points matches the value the tool bar's size box starts with.
    f.setPointSize(8); // the size the tool bar starts with
    document()->setDefaultFont(f);
    // Read-only until followState sees an editable state.
    QTextEdit::setReadOnly(true);
}

void DBRichEdit::setReadOnly(bool ro)
{
    DataControl::setReadOnly(ro);
    followState();
}

void DBRichEdit::followState()
{
    bool ro = DataControl::isReadOnly();
    if (isBound()) {
        db::Field* f = field();
        // A bound editor is writable only when its own flag allows it, the field exists and is not
        // read-only, and the dataset is editing.
        ro = ro || !f || f->readOnly || !dataset()->isEditing();
    }
    // Calls the setter only on a change.
    if (ro != QTextEdit::isReadOnly())
        QTextEdit::setReadOnly(ro);
}

QVariant DBRichEdit::storedValue() const
{
    // An empty document is stored as a null value, not as RTF of nothing.
    if (document()->isEmpty())
        return {};
    return richtext::writeRtf(*document());
}

void DBRichEdit::setValue(const QString& rtfOrText)
{
    load(rtfOrText);
}

void DBRichEdit::load(const QString& value)
{
    loading_ = true;
    richtext::readInto(value, *document());
    // Undo cannot step back into the previous value, and the document starts unmodified so
    // commitPending does not write the loaded text back.
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    QTextCursor c(document());
    setTextCursor(c);
    loading_ = false;
    // Keeps the text as given, not re-serialised, so showValue can compare it with the field's
    // string.
    shown_ = value;
}

void DBRichEdit::showValue(db::Field* f)
{
    followState();
    const QString v = f ? f->asString() : QString();
    // A null field gives an empty string, which is compared and loaded like any other value.
    if (v == shown_ && !document()->isModified())
        return; // nothing new: cursor, selection and undo stay
    if (v == shown_ && f && dataset()->isEditing())
        return; // the user's changes are written when the record is saved
    // Reached when the value differs, or when the document was changed outside editing; either way
    // the user's changes are discarded.
    load(v);
}

void DBRichEdit::commitPending()
{
    if (!document()->isModified() || !isBound())
        return;
    const QVariant v = storedValue();
    // Only text fields with a positive size are checked, against the length of the RTF (markup
    // included), not of the visible text.
    if (db::Field* f = field(); f && f->isText() && f->size() > 0 && v.toString().size() > f->size()) {
        Dialogs::warning(QStringLiteral("O texto formatado é demasiado longo para ser guardado (%1 caracteres; "
                                        "o máximo é %2). Encurte o texto ou retire formatação.")
                             .arg(v.toString().size())
                             .arg(f->size()));
        // The throw leaves this method before userWrite, so nothing is written and the document
        // stays modified.
        throw db::Abort();
    }
    // On a refused write the document stays modified, so the next commit tries again.
    if (!userWrite(v))
        return;
    // The written text becomes the shown one, so the field's echo of it through showValue does not
    // reload the document.
    shown_ = v.toString();
    document()->setModified(false);
}

void DBRichEdit::format(const QTextCharFormat& f)
{
    if (!canFormat())
        return;
    mergeCurrentCharFormat(f);
}

void DBRichEdit::setSelectionFont(const QString& family)
{
    // A blank name is ignored; the name is applied trimmed.
    if (family.trimmed().isEmpty())
        return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList { family.trimmed() });
    format(f);
}

void DBRichEdit::setSelectionSize(double points)
{
    // Sizes of zero or less are ignored, so the size box's minimum of 0 changes nothing.
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    format(f);
}

void DBRichEdit::setSelectionColour(const QColor& colour)
{
    if (!colour.isValid())
        return;
    QTextCharFormat f;
    f.setForeground(colour);
    format(f);
}

void DBRichEdit::setSelectionBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    format(f);
}

void DBRichEdit::setSelectionItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    format(f);
}

void DBRichEdit::setSelectionUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    format(f);
}

void DBRichEdit::setParagraphAlignment(Qt::Alignment alignment)
{
    if (!canFormat())
        return;
    QTextBlockFormat b;
    b.setAlignment(alignment);
    QTextCursor c = textCursor();
    c.mergeBlockFormat(b);
    setTextCursor(c);
}

void DBRichEdit::undoLast()
{
    // Undo goes through the same canFormat test as formatting.
    if (canFormat())
        undo();
}

// ---------------------------------------------------------------- RichTextToolBar

namespace
{

struct NamedColour {
    const char* name;
    QRgb rgb;
};

// The sixteen colours HTML 4 names.
const NamedColour htmlColours[] = { { "Black", 0x000000 }, { "Silver", 0xC0C0C0 }, { "Gray", 0x808080 },
    { "White", 0xFFFFFF }, { "Maroon", 0x800000 }, { "Red", 0xFF0000 }, { "Purple", 0x800080 }, { "Fuchsia", 0xFF00FF },
    { "Green", 0x008000 }, { "Lime", 0x00FF00 }, { "Olive", 0x808000 }, { "Yellow", 0xFFFF00 }, { "Navy", 0x000080 },
    { "Blue", 0x0000FF }, { "Teal", 0x008080 }, { "Aqua", 0x00FFFF } };

QIcon swatch(const QColor& c)
{
    return drawnOnce(c.rgba(), [&] {
        QPixmap pm(14, 14);
        pm.fill(c);
        QPainter p(&pm);
        p.setPen(Qt::gray);
        p.drawRect(0, 0, 13, 13);
        return QIcon(pm);
    });
}

QToolButton* toolButton(QWidget* parent, const QString& text, const QString& hint, bool checkable)
{
    auto* b = new QToolButton(parent);
    b->setText(text);
    b->setToolTip(hint);
    b->setCheckable(checkable);
    b->setAutoRaise(true);
    b->setFixedSize(24, 22);
    return b;
}

} // namespace

RichTextToolBar::RichTextToolBar(DBRichEdit* editor, bool alignment, QWidget* parent)
    : QWidget(parent)
    , editor_(editor)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(2);

    fontName = new QComboBox(this);
    fontName->setEditable(true);
    fontName->setInsertPolicy(QComboBox::NoInsert);
    // The list starts with no entry chosen and an empty text, so no font is shown until the user
    // picks one.
    fontName->addItems(QFontDatabase::families());
    fontName->setCurrentIndex(-1);
    fontName->setEditText(QString());
    fontName->setFixedWidth(180);
    row->addWidget(fontName);
    // A chosen or typed name is kept as it is, installed or not.
    connect(fontName, &QComboBox::textActivated, this,
        [this](const QString& t) { guarded([&] { editor_->setSelectionFont(t); }); });
    connect(fontName->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        guarded([&] {
            // editingFinished also fires when the focus just leaves; the modified flag limits it
            // to real typing, and clearing it stops the same text being applied twice.
            if (fontName->lineEdit()->isModified()) {
                fontName->lineEdit()->setModified(false);
                editor_->setSelectionFont(fontName->currentText());
            }
        });
    });

    fontSize = new QSpinBox(this);
    fontSize->setRange(0, 1638);
    fontSize->setValue(8);
    // Without keyboard tracking, typing "12" applies 12 once on finishing rather than 1 and then
    // 12.
    fontSize->setKeyboardTracking(false);
    row->addWidget(fontSize);
    connect(fontSize, &QSpinBox::valueChanged, this, [this](int v) { guarded([&] { editor_->setSelectionSize(v); }); });

    colour = new QComboBox(this);
    // The sixteen entries carry their colours as numbers from numberOfColour; the last entry,
    // "Personalizada...", carries no data and opens the colour dialog.
    for (const NamedColour& c : htmlColours)
        colour->addItem(swatch(QColor(c.rgb)), QString::fromLatin1(c.name), numberOfColour(QColor(c.rgb)));
    colour->addItem(QStringLiteral("Personalizada..."), QVariant());
    colour->setCurrentIndex(0);
    row->addWidget(colour);
    connect(colour, &QComboBox::activated, this, [this](int index) { guarded([&] { colourChosen(index); }); });

    auto separator = [this, row] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        row->addWidget(line);
    };
    separator();
    undo = toolButton(this, QStringLiteral("↶"), QStringLiteral("Desfazer"), false);
    row->addWidget(undo);
    connect(undo, &QToolButton::clicked, this, [this] { guarded([&] { editor_->undoLast(); }); });
    separator();
    bold = toolButton(this, QStringLiteral("B"), QStringLiteral("Bold"), true);
    italic = toolButton(this, QStringLiteral("I"), QStringLiteral("Italic"), true);
    underline = toolButton(this, QStringLiteral("U"), QStringLiteral("Underline"), true);
    QFont bf = bold->font();
    bf.setBold(true);
    bold->setFont(bf);
    QFont itf = italic->font();
    itf.setItalic(true);
    italic->setFont(itf);
    QFont uf = underline->font();
    uf.setUnderline(true);
    underline->setFont(uf);
    for (QToolButton* b : { bold, italic, underline })
        row->addWidget(b);
    connect(bold, &QToolButton::clicked, this, [this](bool on) { guarded([&] { editor_->setSelectionBold(on); }); });
    connect(
        italic, &QToolButton::clicked, this, [this](bool on) { guarded([&] { editor_->setSelectionItalic(on); }); });
    connect(underline, &QToolButton::clicked, this,
        [this](bool on) { guarded([&] { editor_->setSelectionUnderline(on); }); });
    if (alignment) {
        separator();
        alignLeft = toolButton(this, QStringLiteral("⇤"), QStringLiteral("Alinhar à esquerda"), false);
        alignCentre = toolButton(this, QStringLiteral("↔"), QStringLiteral("Centrar"), false);
        alignRight = toolButton(this, QStringLiteral("⇥"), QStringLiteral("Alinhar à direita"), false);
        const std::pair<QToolButton*, Qt::Alignment> aligns[]
            = { { alignLeft, Qt::AlignLeft }, { alignCentre, Qt::AlignHCenter }, { alignRight, Qt::AlignRight } };
        for (const auto& [b, a] : aligns) {
            row->addWidget(b);
            connect(
                b, &QToolButton::clicked, this, [this, a = a] { guarded([&] { editor_->setParagraphAlignment(a); }); });
        }
    }
    row->addStretch(1);
}

qint64 RichTextToolBar::colourValue() const
{
    const QVariant v = colour->currentData();
    // -1 when the current entry has no data, which is the custom entry.
    return v.isValid() ? v.toLongLong() : -1;
}

void RichTextToolBar::setColourValue(qint64 value)
{
    const int at = colour->findData(value);
    if (at >= 0) {
        colour->setCurrentIndex(at);
        lastColour_ = at;
        return;
    }
    const QColor c = colourOfNumber(value);
    // An unknown colour gets its own entry just before "Personalizada...", named by its hex code:
    // value 255 becomes "#FF0000". After the insert the new entry is at count() - 2.
    colour->insertItem(colour->count() - 1, swatch(c), c.name(QColor::HexRgb).toUpper(), value);
    colour->setCurrentIndex(colour->count() - 2);
    // lastColour_ is the entry to fall back to when the dialog is cancelled.
    lastColour_ = colour->currentIndex();
}

void RichTextToolBar::colourChosen(int index)
{
    if (index == colour->count() - 1) {
        // The custom entry: a colour dialog; cancelling keeps the colour held before.
        const QColor c = Dialogs::chooseColour(colourOfNumber(colour->itemData(lastColour_).toLongLong()));
        if (!c.isValid()) {
            colour->setCurrentIndex(lastColour_);
            return;
        }
        setColourValue(numberOfColour(c));
    } else {
        lastColour_ = index;
    }
    // After a custom choice setColourValue has selected a data entry, so v is not -1 here.
    const qint64 v = colourValue();
    if (v >= 0)
        editor_->setSelectionColour(colourOfNumber(v));
}

// ---------------------------------------------------------------- RichTextDelegate

namespace
{
constexpr int cellMargin = 2;
}

RichTextDelegate::RichTextDelegate(QTableView* view, std::function<QVariant(const QModelIndex&)> value)
    : QStyledItemDelegate(view)
    , view_(view)
    , value_(std::move(value))
{
    // Documents are inserted at QCache's default cost of 1, so up to 2000 distinct texts are kept;
    // the cache owns them and deletes the oldest when full.
    docs_.setMaxCost(2000);
}

QTextDocument* RichTextDelegate::document(const QModelIndex& index, int width) const
{
    // With no value function the display text is used. The key is the text itself, so cells with
    // the same text share one document.
    const QString v = value_ ? value_(index).toString() : index.data(Qt::DisplayRole).toString();
    QTextDocument* doc = docs_.object(v);
    if (!doc) {
        doc = new QTextDocument;
        doc->setDefaultFont(view_->font());
        doc->setDocumentMargin(cellMargin);
        richtext::readInto(v, *doc);
        docs_.insert(v, doc);
    }
    // A shared document is laid out again only when the width asked for differs from its last one.
    if (doc->textWidth() != width)
        doc->setTextWidth(width);
    return doc;
}

void RichTextDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem o = option;
    initStyleOption(&o, index);
    // The style draws background, selection and focus with the text cleared; the document draws
    // the text over it.
    o.text.clear();
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, p, w);

    QTextDocument* doc = document(index, option.rect.width());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.palette = option.palette;
    // A selected cell draws plain text in the highlighted-text colour; otherwise the model's
    // foreground, when it gives one, replaces the palette's text colour.
    if (option.state & QStyle::State_Selected)
        ctx.palette.setColor(QPalette::Text, option.palette.color(QPalette::HighlightedText));
    else if (const QVariant fg = index.data(Qt::ForegroundRole); fg.canConvert<QBrush>())
        ctx.palette.setColor(QPalette::Text, fg.value<QBrush>().color());
    p->save();
    // The layout draws from (0, 0), so the painter moves to the cell and clips to its size to keep
    // long text inside it.
    p->translate(option.rect.topLeft());
    const QRect clip(0, 0, option.rect.width(), option.rect.height());
    p->setClipRect(clip);
    ctx.clip = clip;
    doc->documentLayout()->draw(p, ctx);
    p->restore();
}

QSize RichTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The document is laid out at the column's width, at least 10, and the height rounded up, so
    // rows sized to contents fit the wrapped text.
    const int width = std::max(view_->columnWidth(index.column()), 10);
    QTextDocument* doc = document(index, width);
    Q_UNUSED(option);
    return QSize(width, int(std::ceil(doc->size().height())));
}

RichTextDelegate* showRichText(DBGrid* grid, int column)
{
    // Reads the query model's stored value rather than the display text, so the cell is built from
    // the field's rich text; the delegate is parented to the grid.
    auto* d = new RichTextDelegate(
        grid, [grid](const QModelIndex& i) { return grid->queryModel()->value(i.row(), i.column()); });
    grid->setItemDelegateForColumn(column, d);
    grid->setWordWrap(true);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    return d;
}

} // namespace ui
