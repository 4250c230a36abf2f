#include "Start.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QList>
#include <QLocale>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTranslator>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformintegration.h>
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

// The platform's style, drawing every control with one palette per set of colours. The style keeps
// the shapes it draws (a button's bevel, a box's frame, an arrow) in Qt's pixmap cache under the
// palette's identity, and every window built anew gives its controls palettes of their own, equal
// to the last window's: the shapes were cached again under new names at each opening, and the
// cache keeps the name of every entry it drops, a lasting cost each time. The same colours drawn
// with the same palette reuse the shapes already cached.
class SharedPalettes : public QProxyStyle
{
public:
    void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override
    {
        shared(o, [&] { QProxyStyle::drawPrimitive(e, o, p, w); });
    }
    void drawControl(ControlElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override
    {
        shared(o, [&] { QProxyStyle::drawControl(e, o, p, w); });
    }
    void drawComplexControl(
        ComplexControl c, const QStyleOptionComplex* o, QPainter* p, const QWidget* w) const override
    {
        shared(o, [&] { QProxyStyle::drawComplexControl(c, o, p, w); });
    }

private:
    // Draws with the option's palette swapped for the kept one of equal colours (in the option's
    // colour group: enabled, disabled, inactive), then puts its own back: the option is the
    // caller's, lent for the call.
    template <typename Draw> void shared(const QStyleOption* o, Draw draw) const
    {
        if (!o)
            return draw();
        auto* option = const_cast<QStyleOption*>(o);
        const QPalette own = option->palette;
        option->palette = kept(own);
        option->palette.setCurrentColorGroup(own.currentColorGroup());
        struct Restore {
            QStyleOption* option;
            const QPalette& own;
            ~Restore() { option->palette = own; }
        } restore { option, own };
        draw();
    }
    const QPalette& kept(const QPalette& p) const
    {
        for (const QPalette& k : palettes_)
            if (k.isCopyOf(p) || k == p)
                return k;
        palettes_.append(p);
        return palettes_.last();
    }
    mutable QList<QPalette> palettes_;
};

} // namespace

bool openGLWorks()
{
    static const bool works = [] {
        // Widgets are drawn through OpenGL only where the platform composes them so (not the
        // offscreen one, whose contexts may still work on an X display).
        const QPlatformIntegration* platform = QGuiApplicationPrivate::platformIntegration();
        if (!platform->hasCapability(QPlatformIntegration::OpenGL)
            || !platform->hasCapability(QPlatformIntegration::RhiBasedRendering))
            return false;
        QOpenGLContext context;
        if (!context.create())
            return false;
        // Widgets drawn through OpenGL make their context current on such a surface first.
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface))
            return false;
        context.doneCurrent();
        return true;
    }();
    return works;
}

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
    // Where widgets cannot be drawn through OpenGL, the engine's pages are drawn in software: a page
    // drawn through OpenGL there brings the program down at its first showing. A choice of the
    // user's own is kept.
    if (!openGLWorks() && !qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    QApplication::setStyle(new SharedPalettes);
    loadQtTranslations(*app);
    return app;
}

} // namespace ui
