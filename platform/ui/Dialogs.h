#pragma once

#include <memory>

#include <QColor>
#include <QString>
#include <functional>

class QDialog;
class QFileDialog;
class QWidget;

namespace ui
{

enum class BoxKind { Warning, Information, Confirmation, Error, Question, Input, OpenFile, SaveFile, Colour };

// What a box answers: a Yes/No answer, a text (input box, file names) or a colour.
struct Answer {
    bool yes = true;
    QString text;
    QColor colour;
};

// The only way the programs show boxes and standard dialogs. In the programs they are Qt's boxes
// with Portuguese buttons; a test installs a handler that answers each box in order.
class Dialogs
{
public:
    static void warning(const QString& text);
    static void information(const QString& text);
    static void confirmation(const QString& text); // OK box of the confirmation kind
    static void error(const QString& text, const QString& detail = {}); // detail: smaller, below the text
    // kind: Question, Information, Warning or Confirmation (the icon of the Yes/No box).
    static bool askYesNo(BoxKind kind, const QString& text);
    static bool askYesNo(const QString& text) { return askYesNo(BoxKind::Question, text); }
    static bool inputBox(const QString& title, const QString& prompt, QString& value);
    static QString openFileName(const QString& caption, const QString& filter = {}, const QString& dir = {});
    static QString saveFileName(const QString& caption, const QString& filter = {}, const QString& dir = {});
    // The open or save dialog those two show: Qt's own, with the words a Portuguese user expects
    // where Qt's catalogue has others ("Gravar", "FIcheiros do tipo:").
    static std::unique_ptr<QFileDialog> fileDialog(
        bool save, const QString& caption, const QString& filter = {}, const QString& dir = {});
    static QColor chooseColour(const QColor& initial);

    using Handler = std::function<Answer(BoxKind kind, const QString& text)>;
    static void setHandler(Handler h); // tests only
    static bool scripted();
    // For a handler: the detail of the error box being shown, or the name or folder that the file
    // dialog being shown opens on.
    static QString detail();
};

// Shows a dialog modally: exec() in the programs; in tests a driver acts on it and closes it.
int showModal(QDialog& dialog);
using ModalDriver = std::function<int(QDialog&)>;
void setModalDriver(ModalDriver driver); // tests only

} // namespace ui
