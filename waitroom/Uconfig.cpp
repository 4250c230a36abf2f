/*
 * A modal dialog that edits the footer columns (text, font and size) of the main window's live
 * config query, Fprincipal->Qregisto. A program-driven show puts that query into edit and loads
 * the editors from it; closing through done() writes back only the columns whose values differ and
 * posts, and the dialog stays open if that save fails. The flag editing_ pairs each load with one
 * save, so a second show or close neither reloads nor posts twice. Fconfig points at the instance
 * from the end of its constructor until it is destroyed.
 */
#include "Uconfig.h"

#include "Look.h"
#include "ui/Guard.h"
#include "ui/Styles.h"
#include "ui/Windows.h"
#include "uprincipal.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QSpinBox>

namespace waitroom
{

TFconfig* Fconfig = nullptr;

namespace
{
// The limit the editor keeps the text within, set to the length of the TEXTO_RODAPE column.
constexpr int maxTexto = 250; // TEXTO_RODAPE
}

TFconfig::TFconfig(QWidget* parent)
    : QDialog(parent)
{
    ui::markWindow(this, QStringLiteral("Fconfig"));
    setWindowTitle(QString());
    setModal(true);
    ui::paintWhite(this);
    setFixedSize(486, 188);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, 486, 40);
    Image1->setPixmap(bannerPicture(QSize(486, 40), QStringLiteral("Rodapé da Sala de Espera")));

    QFont f;
    f.setPixelSize(13);
    auto* ltexto = new QLabel(QStringLiteral("Texto"), this);
    ltexto->setObjectName(QStringLiteral("Label1"));
    ltexto->setGeometry(12, 52, 50, 20);
    ltexto->setFont(f);
    cxDBMemo1 = new QPlainTextEdit(this);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    cxDBMemo1->setGeometry(66, 50, 408, 88);
    cxDBMemo1->setFont(f);
    // Cuts any longer text, pasted or typed, to its first 250 characters.
    connect(cxDBMemo1, &QPlainTextEdit::textChanged, this, [this] {
        // The column holds 250 characters.
        const QString t = cxDBMemo1->toPlainText();
        if (t.size() > maxTexto) {
            // The blocker keeps setPlainText from firing this handler again; the cursor is then
            // moved to the end, where the typing was happening.
            const QSignalBlocker block(cxDBMemo1);
            cxDBMemo1->setPlainText(t.left(maxTexto));
            cxDBMemo1->moveCursor(QTextCursor::End);
        }
    });

    auto* lfont = new QLabel(QStringLiteral("Font"), this);
    lfont->setObjectName(QStringLiteral("Label2"));
    lfont->setGeometry(12, 152, 50, 20);
    lfont->setFont(f);
    cxDBFontNameComboBox1 = new QComboBox(this);
    cxDBFontNameComboBox1->setObjectName(QStringLiteral("cxDBFontNameComboBox1"));
    cxDBFontNameComboBox1->setGeometry(66, 148, 300, 26);
    cxDBFontNameComboBox1->setFont(f);
    // Editable: a font stored by another workstation stays as it is even when not installed here.
    cxDBFontNameComboBox1->setEditable(true);
    // A name typed in is used as it stands and is not added to the list.
    cxDBFontNameComboBox1->setInsertPolicy(QComboBox::NoInsert);
    cxDBFontNameComboBox1->addItems(QFontDatabase::families());
    cxDBFontNameComboBox1->lineEdit()->setMaxLength(120);

    cxDBSpinEdit1 = new QSpinBox(this);
    cxDBSpinEdit1->setObjectName(QStringLiteral("cxDBSpinEdit1"));
    cxDBSpinEdit1->setGeometry(376, 148, 98, 26);
    cxDBSpinEdit1->setFont(f);
    // Zero shows as a blank through the special value text and is saved as a null size.
    cxDBSpinEdit1->setRange(0, 400);
    cxDBSpinEdit1->setSpecialValueText(QStringLiteral(" "));
    Fconfig = this; // only once whole: see ui::markWindow
}

TFconfig::~TFconfig()
{
    // Cleared only if it still points here, so a newer instance is not unset.
    if (Fconfig == this)
        Fconfig = nullptr;
}

void TFconfig::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Spontaneous show events, sent by the window system, do not reload the editors; only a show
    // by the program does.
    if (!e->spontaneous())
        ui::guarded([&] { FormShow(); });
}

void TFconfig::FormShow()
{
    // A second show during the same edit keeps what was typed.
    if (editing_)
        return;
    db::Query* q = Fprincipal->Qregisto;
    // Only the existing live row is edited; without one the editors stay empty and nothing is saved.
    const bool hasRow = q->active() && !q->isEmpty();
    cxDBMemo1->setEnabled(hasRow);
    cxDBFontNameComboBox1->setEnabled(hasRow);
    cxDBSpinEdit1->setEnabled(hasRow);
    if (!hasRow)
        return;
    // The query is put into edit before the editors are filled, so the values shown are those of
    // the row being edited.
    q->edit();
    editing_ = true;
    cxDBMemo1->setPlainText(q->field(QStringLiteral("TEXTO_RODAPE")).asString());
    cxDBFontNameComboBox1->setCurrentText(q->field(QStringLiteral("FONT")).asString());
    cxDBSpinEdit1->setValue(q->field(QStringLiteral("TAMANHO_FONTE")).asInteger());
}

void TFconfig::FormClose()
{
    if (!editing_)
        return;
    db::Query* q = Fprincipal->Qregisto;
    if (q->isEditing()) {
        // Unchanged values change nothing, so the post writes only the footer columns that differ.
        const QString texto = cxDBMemo1->toPlainText();
        if (texto != q->field(QStringLiteral("TEXTO_RODAPE")).asString())
            q->field(QStringLiteral("TEXTO_RODAPE")) = texto.isEmpty() ? QVariant() : QVariant(texto);
        // The font name is trimmed before it is compared, so a name that differs only by spaces
        // writes nothing.
        const QString font = cxDBFontNameComboBox1->currentText().trimmed();
        if (font != q->field(QStringLiteral("FONT")).asString())
            q->field(QStringLiteral("FONT")) = font.isEmpty() ? QVariant() : QVariant(font);
        const int size = cxDBSpinEdit1->value();
        if (size != q->field(QStringLiteral("TAMANHO_FONTE")).asInteger())
            q->field(QStringLiteral("TAMANHO_FONTE")) = size == 0 ? QVariant() : QVariant(size);
        q->post();
    }
    // Reset only after a successful post: if post throws, editing_ stays true and the next close
    // retries the save.
    editing_ = false;
}

void TFconfig::done(int r)
{
    // Closing always saves; when the save fails the window stays open with what was typed.
    if (ui::guarded([&] { FormClose(); }))
        QDialog::done(r);
}

} // namespace waitroom
