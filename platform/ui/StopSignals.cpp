/*
 * Turns SIGTERM and SIGINT into events for the Qt loop. blockStopSignals masks them in the calling
 * thread, which threads started later inherit, and opens a non-blocking signalfd for them.
 * quitOnStopSignals watches that descriptor, then sets the stop flag and exits the loop.
 */
#include "StopSignals.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

namespace ui
{

namespace
{
bool stopped = false;
}

bool stopRequested() { return stopped; }

int blockStopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return -1;
    // Returns -1 on failure too, which quitOnStopSignals accepts as a request to do nothing.
    return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

void quitOnStopSignals(int descriptor, QCoreApplication& app)
{
    if (descriptor < 0)
        return;
    auto* notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [descriptor] {
        signalfd_siginfo info;
        // Reads until the descriptor is empty, so several queued signals lead to a single quit and
        // the notifier is not woken again for them.
        while (::read(descriptor, &info, sizeof info) == sizeof info) { }
        stopped = true;
        QCoreApplication::exit(0); // every loop, a box's own included
    });
}

} // namespace ui
