/*
 * Lets tests answer the program's message boxes and modal dialogs from queues, by installing
 * callbacks through ui::Dialogs::setHandler and ui::setModalDriver. DialogScript records each box,
 * then checks it against the first expected entry and returns that entry's answer; ModalQueue
 * hands each dialog to the next queued action. Each constructor installs a callback that captures
 * this, and the destructor clears it, so the object must outlive every box shown while it exists.
 */
#include "DialogScript.h"

#include <QTest>

namespace testing
{

QString kindName(ui::BoxKind k)
{
    switch (k) {
    case ui::BoxKind::Warning:
        return QStringLiteral("warning");
    case ui::BoxKind::Information:
        return QStringLiteral("information");
    case ui::BoxKind::Confirmation:
        return QStringLiteral("confirmation");
    case ui::BoxKind::Error:
        return QStringLiteral("error");
    case ui::BoxKind::Question:
        return QStringLiteral("question");
    case ui::BoxKind::Input:
        return QStringLiteral("input");
    case ui::BoxKind::OpenFile:
        return QStringLiteral("open file");
    case ui::BoxKind::SaveFile:
        return QStringLiteral("save file");
    case ui::BoxKind::Colour:
        return QStringLiteral("colour");
    }
    // Reached only for a value the switch does not name, which gets an empty name.
    return {};
}

DialogScript::DialogScript()
{
    ui::Dialogs::setHandler([this](ui::BoxKind kind, const QString& text) {
        // The box is recorded before any check, so shown() also lists unexpected and mismatched
        // boxes; detail() is read while this box is open.
        shown_.append({ kind, text, ui::Dialogs::detail() });
        // Lenient mode applies only once the queue is empty: queued expectations are still checked
        // first.
        if (lenient_ && expected_.isEmpty())
            return ui::Answer { true, {}, {} };
        if (expected_.isEmpty()) {
            QTest::qFail(
                qPrintable(QStringLiteral("unexpected %1 box: %2").arg(kindName(kind), text)), __FILE__, __LINE__);
            // After the failure the box is answered No, with an empty reply.
            return ui::Answer { false, {}, {} };
        }
        // The entry is consumed even on a mismatch, so its answer goes to the wrong box and later
        // entries stay aligned.
        const Expected e = expected_.takeFirst();
        if (e.kind != kind || e.text != text) {
            QTest::qFail(qPrintable(QStringLiteral("expected %1 box \"%2\", got %3 box \"%4\"")
                                        .arg(kindName(e.kind), e.text, kindName(kind), text)),
                __FILE__, __LINE__);
        }
        // Runs before the answer is returned, that is while the program still waits on the box.
        if (e.meanwhile)
            e.meanwhile();
        return e.answer;
    });
}

DialogScript::~DialogScript()
{
    ui::Dialogs::setHandler({});
}

DialogScript& DialogScript::expect(ui::BoxKind kind, const QString& text, bool yes, const QString& reply)
{
    // A colour dialog's reply is the colour's name ("#RRGGBB").
    const QColor colour = kind == ui::BoxKind::Colour ? QColor(reply) : QColor();
    // Other kinds get an invalid colour; "#ff0000" for a colour box gives red.
    expected_.append({ kind, text, ui::Answer { yes, reply, colour } });
    return *this;
}

DialogScript& DialogScript::whileShown(std::function<void()> meanwhile)
{
    // With nothing expected yet, the callback is dropped.
    if (!expected_.isEmpty())
        expected_.last().meanwhile = std::move(meanwhile);
    return *this;
}

QStringList DialogScript::texts() const
{
    QStringList out;
    for (const auto& s : shown_)
        out << s.text;
    return out;
}

ModalQueue::ModalQueue()
{
    ui::setModalDriver([this](QDialog& d) {
        // The name is recorded even when no action is queued.
        shown_ << d.objectName();
        if (actions_.isEmpty()) {
            QTest::qFail(
                qPrintable(QStringLiteral("unexpected modal window %1").arg(d.objectName())), __FILE__, __LINE__);
            // An unexpected dialog is rejected, as if cancelled.
            return int(QDialog::Rejected);
        }
        auto action = actions_.takeFirst();
        return action(d);
    });
}

ModalQueue::~ModalQueue()
{
    ui::setModalDriver({});
}

ModalQueue& ModalQueue::push(std::function<int(QDialog&)> action)
{
    actions_.append(std::move(action));
    return *this;
}

} // namespace testing
