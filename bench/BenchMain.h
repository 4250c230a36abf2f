#pragma once

// The main program as the benches start it: its window shown and logged in, and a run of the
// bench in a process of its own where its memory is measured alone.
#include "Ucrm.h"
#include "fprincipal.h"
#include "ui/Guard.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <cstdio>

namespace bench
{

// The main window on the database of ini.ini in the working directory, at its login with the user
// seedPatients adds ("Ana Sá") chosen and her password typed: the next step is the login click.
inline clinic::TFpai* mainAtLogin()
{
    auto* main = new clinic::TFpai;
    main->resize(1280, 900);
    main->show();
    QApplication::processEvents();
    main->cxutilizador->setCurrentIndex(0);
    main->cxpassword->setText(QStringLiteral("ana123"));
    return main;
}

// The same, logged in; null when the login did not open the patient list.
inline clinic::TFpai* loggedInMain()
{
    clinic::TFpai* main = mainAtLogin();
    ui::guarded([&] { main->Button1Click(); });
    QApplication::processEvents();
    if (clinic::Fcrm)
        return main;
    delete main;
    return nullptr;
}

// This bench again with `args`, in a process of its own; what it prints is printed here, and
// returned.
inline QByteArray runAlone(const QStringList& args)
{
    QProcess p;
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    const QByteArray out = p.readAllStandardOutput();
    std::fputs(out.constData(), stdout);
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        std::printf("the run in a process of its own failed\n");
    return out;
}

} // namespace bench
