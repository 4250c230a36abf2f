#pragma once

#include "ui/Dialogs.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

namespace testing
{

// Answers the program's boxes in order, as a user would, and records every box shown.
// A box that was not expected fails the current test (and is answered No / cancelled).
class DialogScript
{
public:
    DialogScript();
    ~DialogScript();

    struct Shown {
        ui::BoxKind kind;
        QString text;
        QString detail; // an error box's smaller text (the server's own)
    };
    // Expect a box of this kind and text; a Yes/No box gets `yes`; input and file boxes get `reply`,
    // the colour dialog the colour named by `reply`.
    DialogScript& expect(ui::BoxKind kind, const QString& text, bool yes = true, const QString& reply = {});
    // While the box last expected is open (before it is answered), `meanwhile` runs: what another
    // workstation does while this user reads the box.
    DialogScript& whileShown(std::function<void()> meanwhile);
    // Any box is answered with `yes` and recorded, none fails (for set-up steps).
    void setLenient(bool lenient) { lenient_ = lenient; }
    const QList<Shown>& shown() const { return shown_; }
    QStringList texts() const;
    bool allAnswered() const { return expected_.isEmpty(); }
    void clear()
    {
        shown_.clear();
        expected_.clear();
    }

private:
    struct Expected {
        ui::BoxKind kind;
        QString text;
        ui::Answer answer;
        std::function<void()> meanwhile;
    };
    QList<Expected> expected_;
    QList<Shown> shown_;
    bool lenient_ = false;
};

// Drives modal dialogs: each one shown takes the next action in the queue.
class ModalQueue
{
public:
    ModalQueue();
    ~ModalQueue();
    ModalQueue& push(std::function<int(QDialog&)> action);
    bool empty() const { return actions_.isEmpty(); }
    QStringList shownNames() const { return shown_; }

private:
    QList<std::function<int(QDialog&)>> actions_;
    QStringList shown_;
};

QString kindName(ui::BoxKind k);

} // namespace testing
