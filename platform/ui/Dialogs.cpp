#include "Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ui
{

namespace
{
Dialogs::Handler& handler()
{
    static Dialogs::Handler h;
    return h;
}
ModalDriver& driver()
{
    static ModalDriver d;
    return d;
}

QString& currentDetail()
{
    static QString d;
    return d;
}

QWidget* parentWindow()
{
    return QApplication::activeWindow();
}

bool box(QMessageBox::Icon icon, const QString& text, bool yesNo, const QString& detail = {})
{
    QMessageBox b(icon, QApplication::applicationDisplayName(), text, QMessageBox::NoButton, parentWindow());
    b.setInformativeText(detail);
    if (yesNo) {
        QPushButton* yes = b.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
        b.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
        b.setDefaultButton(yes);
        b.exec();
        return b.clickedButton() == yes;
    }
    b.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    b.exec();
    return true;
}
} // namespace

void Dialogs::setHandler(Handler h)
{
    handler() = std::move(h);
}
bool Dialogs::scripted()
{
    return bool(handler());
}

void Dialogs::warning(const QString& text)
{
    if (handler())
        handler()(BoxKind::Warning, text);
    else
        box(QMessageBox::Warning, text, false);
}

void Dialogs::information(const QString& text)
{
    if (handler())
        handler()(BoxKind::Information, text);
    else
        box(QMessageBox::Information, text, false);
}

void Dialogs::confirmation(const QString& text)
{
    if (handler())
        handler()(BoxKind::Confirmation, text);
    else
        box(QMessageBox::Question, text, false);
}

void Dialogs::error(const QString& text, const QString& detail)
{
    if (handler()) {
        currentDetail() = detail;
        handler()(BoxKind::Error, text);
        currentDetail().clear();
    } else {
        box(QMessageBox::Critical, text, false, detail);
    }
}

QString Dialogs::detail()
{
    return currentDetail();
}

bool Dialogs::askYesNo(BoxKind kind, const QString& text)
{
    if (handler())
        return handler()(kind == BoxKind::Question ? BoxKind::Question : kind, text).yes;
    const QMessageBox::Icon icon = kind == BoxKind::Warning ? QMessageBox::Warning
        : kind == BoxKind::Information                      ? QMessageBox::Information
                                                            : QMessageBox::Question;
    return box(icon, text, true);
}

bool Dialogs::inputBox(const QString& title, const QString& prompt, QString& value)
{
    if (handler()) {
        const Answer a = handler()(BoxKind::Input, prompt);
        if (a.yes)
            value = a.text;
        return a.yes;
    }
    bool ok = false;
    const QString v = QInputDialog::getText(parentWindow(), title, prompt, QLineEdit::Normal, value, &ok);
    if (ok)
        value = v;
    return ok;
}

namespace
{

// The file the user chose in the open or save dialog, or "" when cancelled; in tests, the
// script's answer.
QString chosenFile(bool save, const QString& caption, const QString& filter, const QString& dir)
{
    if (handler()) {
        const Answer a = handler()(save ? BoxKind::SaveFile : BoxKind::OpenFile, caption);
        return a.yes ? a.text : QString();
    }
    const auto d = Dialogs::fileDialog(save, caption, filter, dir);
    return d->exec() == QDialog::Accepted && !d->selectedFiles().isEmpty() ? d->selectedFiles().constFirst()
                                                                           : QString();
}

} // namespace

QString Dialogs::openFileName(const QString& caption, const QString& filter, const QString& dir)
{
    return chosenFile(false, caption, filter, dir);
}

QString Dialogs::saveFileName(const QString& caption, const QString& filter, const QString& dir)
{
    return chosenFile(true, caption, filter, dir);
}

std::unique_ptr<QFileDialog> Dialogs::fileDialog(
    bool save, const QString& caption, const QString& filter, const QString& dir)
{
    auto d = std::make_unique<QFileDialog>(parentWindow(), caption, dir, filter);
    // Qt's own dialog everywhere, so its words are the ones set here.
    d->setOption(QFileDialog::DontUseNativeDialog);
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    d->setLabelText(QFileDialog::Accept, save ? QStringLiteral("&Guardar") : QStringLiteral("&Abrir"));
    d->setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    d->setLabelText(QFileDialog::FileType, QStringLiteral("Ficheiros do tipo:"));
    return d;
}

QColor Dialogs::chooseColour(const QColor& initial)
{
    if (handler()) {
        const Answer a = handler()(BoxKind::Colour, QString());
        return a.yes ? a.colour : QColor();
    }
    return QColorDialog::getColor(initial, parentWindow());
}

void setModalDriver(ModalDriver d)
{
    driver() = std::move(d);
}

int showModal(QDialog& dialog)
{
    if (driver())
        return driver()(dialog);
    return dialog.exec();
}

} // namespace ui
