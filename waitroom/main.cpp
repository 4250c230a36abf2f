// The waiting-room kiosk. Started in a folder holding ini.ini (the database location).
#include "ui/Start.h"
#include "ui/StopSignals.h"
#include "uprincipal.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    const int stopFd = ui::blockStopSignals();
    const auto app = ui::startProgram(argc, argv);
    ui::quitOnStopSignals(stopFd, *app);
    waitroom::startUp();
    const int rc = ui::stopRequested() ? 0 : app->exec();
    waitroom::shutDown();
    return rc;
}
