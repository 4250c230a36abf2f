// The waiting-room kiosk. Started in a folder holding ini.ini (the database location).
#include "uprincipal.h"

#include <QApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/signalfd.h>
#include <unistd.h>

namespace
{

// SIGTERM and SIGINT are blocked in every thread before any exists and read from a descriptor
// by the event loop, which then ends the program normally. Delivered to one of the embedded
// Firebird engine's threads instead, they leave the final detach waiting for ever.
int stopSignalsDescriptor()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return -1;
    return signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

} // namespace

int main(int argc, char* argv[])
{
    const int stopFd = stopSignalsDescriptor();
    QApplication app(argc, argv);
    if (stopFd >= 0) {
        auto* notifier = new QSocketNotifier(stopFd, QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [stopFd, &app] {
            signalfd_siginfo info;
            while (::read(stopFd, &info, sizeof info) == sizeof info) { }
            app.quit();
        });
    }
    waitroom::startUp();
    const int rc = app.exec();
    waitroom::shutDown();
    return rc;
}
