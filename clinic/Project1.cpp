// Tavomera, the clinic-management program. Started in a folder holding ini.ini (the database
// location); creates the main window only, which connects and shows the login.
#include "fprincipal.h"
#include "ui/Start.h"
#include "ui/StopSignals.h"
#include "ui/Windows.h"

#include <QApplication>
#include <QOpenGLWidget>

int main(int argc, char* argv[])
{
    const int stopFd = ui::blockStopSignals();
    const auto app = ui::startProgram(argc, argv);
    ui::quitOnStopSignals(stopFd, *app);
    QApplication::setApplicationName(QStringLiteral("Tavomera"));
    clinic::Fpai = new clinic::TFpai;
    // A web view (the newsletter's page) draws through OpenGL, and so must the window holding it:
    // the first one to come would have the main window's native window made anew, no longer
    // maximised. A hidden OpenGL widget has it drawn through OpenGL from its first showing, where
    // OpenGL works at all: elsewhere it would bring the program down, and pages draw in software.
    if (ui::openGLWorks())
        (new QOpenGLWidget(clinic::Fpai))->hide();
    ui::showMaximisedOnScreen(clinic::Fpai);
    const int rc = ui::stopRequested() ? 0 : app->exec();
    delete clinic::Fpai;
    return rc;
}
