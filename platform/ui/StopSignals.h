#pragma once

class QCoreApplication;

namespace ui
{

// SIGTERM and SIGINT must not reach the embedded Firebird engine's threads: delivered there, they
// leave the final detach waiting for ever. Call blockStopSignals() first thing in main, before
// any thread exists; quitOnStopSignals() then ends the event loop normally when one arrives.
int blockStopSignals();
void quitOnStopSignals(int descriptor, QCoreApplication& app);
// A stop that arrived before the main event loop ran (for example while a start-up box was shown).
bool stopRequested();

} // namespace ui
