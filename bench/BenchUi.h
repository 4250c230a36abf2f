#pragma once

// The windows' benchmarks run headless: no box or modal window may wait for a user.
#include "ui/Dialogs.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

namespace bench
{

// Call before the application object exists.
inline void headless()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Every box is printed, counted and answered `yes`; modal windows close at once. Returns the count.
inline int& answerBoxes(bool yes)
{
    static int shown = 0;
    ui::Dialogs::setHandler([yes](ui::BoxKind, const QString& text) {
        ++shown;
        std::printf("box: %s\n", qPrintable(text));
        return ui::Answer { yes, {}, {} };
    });
    ui::setModalDriver([](QDialog&) { return 0; });
    return shown;
}

// The programs read the database's location from ini.ini in the working directory: written into
// `work`, which becomes the working directory.
inline void workIn(const QTemporaryDir& work, const QString& location)
{
    QFile ini(work.filePath(QStringLiteral("ini.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write("CAMINHO_BD\r\n" + location.toUtf8() + "\r\n");
    ini.close();
    QDir::setCurrent(work.path());
}

} // namespace bench
