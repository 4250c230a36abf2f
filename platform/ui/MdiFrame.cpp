/*
 * Keeps Tab from wrapping round inside an MDI frame and remembers how a minimised frame was shown.
 * focusNextPrevChild asks atEnd whether the next Tab stop in the focus chain lies outside the
 * frame; if so, it hands the move to the leave callback before falling back to the ordinary step.
 * tabStopsAt decides what counts as a stop for both atEnd and endStop. changeEvent records whether
 * the frame was maximised when it became minimised, and showAgain reads that to restore it.
 */
#include "MdiFrame.h"

#include <QApplication>
#include <QWindowStateChangeEvent>

namespace ui
{

namespace
{

// Whether Tab stops at `w` inside `scope` on its way from the focus `from`.
bool tabStopsAt(const QWidget* scope, QWidget* w, const QWidget* from)
{
    // The focus proxy chain is followed so that a widget whose proxy already holds the focus is
    // not counted as a fresh stop.
    const QWidget* target = w;
    while (target->focusProxy())
        target = target->focusProxy();
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isVisibleTo(scope) && w->isEnabled()
        && target != from;
}

} // namespace

MdiFrame::MdiFrame(std::function<bool(bool next)> leave)
    : leave_(std::move(leave))
{
}

QWidget* MdiFrame::endStop(bool first) const
{
    QWidget* found = nullptr;
    // Walks the focus chain from the frame and stops at the first widget outside it; with first
    // false, the last match found wins.
    for (QWidget* w = nextInFocusChain(); isAncestorOf(w); w = w->nextInFocusChain()) {
        if (!tabStopsAt(this, w, nullptr))
            continue;
        found = w;
        if (first)
            break;
    }
    return found;
}

void MdiFrame::showAgain()
{
    if (!isMinimized())
        show();
    else if (maximisedWhenMinimised_)
        showMaximized();
    else
        showNormal();
}

void MdiFrame::changeEvent(QEvent* e)
{
    if (e->type() == QEvent::WindowStateChange) {
        const Qt::WindowStates before = static_cast<QWindowStateChangeEvent*>(e)->oldState();
        // Only the step into the minimised state sets the flag, so later state changes while
        // minimised keep it.
        if (isMinimized() && !(before & Qt::WindowMinimized))
            maximisedWhenMinimised_ = before & Qt::WindowMaximized;
    }
    QMdiSubWindow::changeEvent(e);
}

bool MdiFrame::focusNextPrevChild(bool next)
{
    // When leave_ takes no focus and returns false, the ordinary wrap inside the frame happens.
    if (atEnd(next) && leave_ && leave_(next))
        return true;
    return QMdiSubWindow::focusNextPrevChild(next);
}

// Whether Tab (Shift+Tab when !next) from the focus would come round to the other end.
bool MdiFrame::atEnd(bool next) const
{
    QWidget* from = QApplication::focusWidget();
    if (!from || !(from == this || isAncestorOf(from)))
        return false;
    for (QWidget* w = next ? from->nextInFocusChain() : from->previousInFocusChain(); w != from;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        // Meeting the frame itself or a widget outside it before any stop means the move would
        // leave or wrap.
        if (w == this || !isAncestorOf(w)) // out of the window's own controls
            return true;
        if (tabStopsAt(this, w, from))
            return false;
    }
    // A full loop back to the focused widget found no other stop.
    return true;
}

} // namespace ui
