#pragma once

#include "Dialogs.h"
#include "db/Errors.h"

#include <QPointer>
#include <QVariant>
#include <exception>

namespace ui
{

// Every entry from Qt into our code runs inside guarded(): the silent abort ends the action,
// a database error shows its message once, and no exception crosses a Qt boundary.
// `outcome`, when given, opens the box: what did not happen because of the error.
void reportError(const std::exception_ptr& e, const QString& outcome = {});
// The Portuguese message for a database error staff can act on (the server unreachable, a
// record changed on another workstation at the same moment, a read-only database, a text too
// long); empty for the others, which show the server's own text.
QString messageFor(const db::DbError& e);

template <class F> bool guarded(F&& f)
{
    try {
        f();
        return true;
    } catch (...) {
        reportError(std::current_exception());
        return false;
    }
}

// A timer's tick runs guarded too, but one at a time: a tick that comes while the box of an
// earlier one is still open (the server down, nobody at the screen) is skipped, so boxes never
// pile up one inside the other.
template <class F> void guardedTick(QObject* timer, F&& f)
{
    static const char* const running = "guardedTickRunning";
    if (timer->property(running).toBool())
        return;
    const QPointer<QObject> alive(timer);
    timer->setProperty(running, true);
    guarded(std::forward<F>(f));
    if (alive)
        alive->setProperty(running, false);
}

// Connects a signal to a handler that runs guarded.
#define UI_GUARD(expr) ::ui::guarded([&] { expr; })

} // namespace ui
