#include "Start.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <unistd.h>

namespace ui
{

namespace
{

void prepareBrowserEngine()
{
    // The engine's sandbox refuses to start as root and ends the whole program with it; every
    // other user keeps it. Flags the user gave the engine are left as they are.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // The engine shares its GL contexts with the widgets: settable only before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void loadQtTranslations(QApplication& app)
{
    // European Portuguese where Qt ships it, Brazilian for the texts only that catalogue has.
    // The translator installed last is asked first.
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char* catalogue : { "qtbase_pt_BR", "qt_pt_PT" }) {
        auto* t = new QTranslator(&app);
        if (t->load(QString::fromLatin1(catalogue), folder))
            QCoreApplication::installTranslator(t);
        else
            delete t;
    }
}

} // namespace

std::unique_ptr<QApplication> startProgram(int& argc, char** argv)
{
    // Portuguese whatever the machine's locale: what Qt writes by the locale (the file dialogs'
    // file types from the MIME database, calendars, month names) reads as the rest of the
    // programs. The programs' own numbers and dates keep the formats they set themselves.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Portugal));
    prepareBrowserEngine();
    // A widget given a native window of its own (asked for its window id) keeps its siblings
    // ordinary widgets: were they native too, a window drawing through OpenGL (once a web view has
    // been in it) would no longer put them on the screen.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    auto app = std::make_unique<QApplication>(argc, argv);
    loadQtTranslations(*app);
    return app;
}

} // namespace ui
