#pragma once

#include <QMdiSubWindow>
#include <functional>

namespace ui
{

// The frame of a window inside the main window's area. Its tab order goes on past its last
// control (past its first with Shift+Tab) to `leave`, instead of coming round to its other end,
// so the main window's menu is reached from any window and the order of the window's own controls
// stays as it was. Minimised, it remembers whether it was maximised, which a plain frame forgets.
class MdiFrame : public QMdiSubWindow
{
public:
    // `leave(next)`: gives the focus on out of the window; false when it took none.
    explicit MdiFrame(std::function<bool(bool next)> leave);

    // The window's first control that Tab stops at (its last when !first), null when none.
    QWidget* endStop(bool first) const;
    // Shows the frame; a minimised one comes back as it was: maximised, or at its size.
    void showAgain();

protected:
    void changeEvent(QEvent* e) override;
    bool focusNextPrevChild(bool next) override;

private:
    bool atEnd(bool next) const;

    std::function<bool(bool)> leave_;
    bool maximisedWhenMinimised_ = false;
};

} // namespace ui
