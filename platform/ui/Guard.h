#pragma once

#include "Dialogs.h"
#include "db/Errors.h"

#include <exception>

namespace ui
{

// Every entry from Qt into our code runs inside guarded(): the silent abort ends the action,
// a database error shows its message once, and no exception crosses a Qt boundary.
void reportError(const std::exception_ptr& e);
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

// Connects a signal to a handler that runs guarded.
#define UI_GUARD(expr) ::ui::guarded([&] { expr; })

} // namespace ui
