#include "Dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QInputDialog>
#include <QLayout>
#include <QListView>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>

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
// script's answer, with the name or folder the dialog would open on as the box's detail.
QString chosenFile(bool save, const QString& caption, const QString& filter, const QString& dir)
{
    if (handler()) {
        currentDetail() = dir;
        const Answer a = handler()(save ? BoxKind::SaveFile : BoxKind::OpenFile, caption);
        currentDetail().clear();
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

namespace
{

// The file list's size, type and date as a Portuguese user reads them: Qt's file model writes
// sizes and dates in the machine's locale ("13 Dec 2026 10:42:30" on a C locale) and names a
// folder's type from its own catalogue ("Folder"); file types come from the MIME database in the
// programs' locale already.
class FileColumns : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() < 1 || index.column() > 3)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const bool folder = files->isDir(source);
        switch (index.column()) {
        case 1:
            return folder ? QString() : QLocale().formattedDataSize(files->size(source));
        case 2:
            return folder ? folderType() : QIdentityProxyModel::data(index, role);
        default:
            return files->lastModified(source).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
        }
    }

private:
    static QString folderType()
    {
        static const QString type = [] {
            const QString comment = QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory")).comment();
            return comment.isEmpty() ? QStringLiteral("pasta") : comment;
        }();
        return type;
    }
};

// Sizes the dialog at its showing and once its first folder is read, until the user resizes it:
// the side bar as wide as its longest entry, the size, type and date columns as wide as their
// captions and texts, the name column taking the rest and at least room for a name of some
// thirty characters, so no caption or value is cut and the date column is not beyond the right
// edge; the dialog widens for them as far as the screen allows.
class FileDialogFit : public QObject
{
public:
    FileDialogFit(QFileDialog* dialog, QTreeView* list, QListView* sideBar)
        : QObject(dialog)
        , dialog_(dialog)
        , list_(list)
        , sideBar_(sideBar)
    {
        QHeaderView* header = list_->header();
        // Room for a name of some thirty characters, whatever width the header was left with
        // by an earlier dialog (Qt keeps it between dialogs).
        nameWidth_ = std::max(
            header->sectionSizeHint(0), list_->fontMetrics().horizontalAdvance(QString(30, QLatin1Char('x'))));
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        for (int c = 1; c < header->count(); ++c)
            header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
        dialog_->installEventFilter(this);
    }

    // Once the folder the dialog opens on is read, its rows are measured too.
    void firstFolderRead()
    {
        if (!folderRead_) {
            folderRead_ = true;
            QTimer::singleShot(0, this, [this] { fit(); });
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == dialog_ && event->type() == QEvent::Show)
            fit();
        return false;
    }

private:
    void fit()
    {
        if (fittedWidth_ > 0 && dialog_->width() != fittedWidth_)
            return; // the user chose a size
        int entries = 0;
        const QAbstractItemModel* places = sideBar_->model();
        for (int r = 0; places && r < places->rowCount(); ++r)
            entries = std::max(entries, sideBar_->sizeHintForIndex(places->index(r, 0)).width());
        const int sideBarWidth = entries + 2 * sideBar_->frameWidth() + 2 * sideBar_->spacing()
            + (sideBar_->verticalScrollBar()->isVisible() ? sideBar_->verticalScrollBar()->width() : 0) + 4;
        sideBar_->setMinimumWidth(std::max(sideBar_->minimumWidth(), sideBarWidth));
        if (QLayout* l = dialog_->layout())
            l->activate();

        QHeaderView* header = list_->header();
        header->doItemsLayout();
        int need = nameWidth_;
        for (int c = 1; c < header->count(); ++c)
            if (!header->isSectionHidden(c))
                need += header->sectionSize(c);
        const int deficit = need - list_->viewport()->width();
        if (deficit > 0) {
            QRect g = dialog_->geometry();
            g.setWidth(g.width() + deficit);
            g.moveLeft(g.left() - deficit / 2);
            if (const QScreen* screen = dialog_->screen()) {
                // The frame, where there is one already, stays on the screen too.
                const QRect frame = dialog_->frameGeometry(), inside = dialog_->geometry();
                const int left = inside.left() - frame.left(), right = frame.right() - inside.right();
                const QRect room = screen->availableGeometry().adjusted(left, 0, -right, 0);
                g.setWidth(std::min(g.width(), room.width()));
                g.moveLeft(std::clamp(g.left(), room.left(), room.right() + 1 - g.width()));
            }
            dialog_->setGeometry(g);
        }
        fittedWidth_ = dialog_->width();
    }

    QFileDialog* dialog_;
    QTreeView* list_;
    QListView* sideBar_;
    int nameWidth_ = 0;
    int fittedWidth_ = 0;
    bool folderRead_ = false;
};

} // namespace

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
    if (filter.isEmpty()) {
        // Every file is offered: no choice of type to show.
        for (const char* name : { "fileTypeCombo", "fileTypeLabel" })
            if (QWidget* w = d->findChild<QWidget*>(QLatin1String(name)))
                w->hide();
    }

    auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
    auto* sideBar = d->findChild<QListView*>(QStringLiteral("sidebar"));
    if (list && sideBar) {
        d->setProxyModel(new FileColumns(d.get()));
        auto* fit = new FileDialogFit(d.get(), list, sideBar);
        if (auto* files = d->findChild<QFileSystemModel*>())
            QObject::connect(files, &QFileSystemModel::directoryLoaded, fit, [fit] { fit->firstFolderRead(); });
    }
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
