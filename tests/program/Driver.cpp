// Works a built program's windows as a user does, from inside the program: Qt loads it as an
// input plugin (QT_QPA_GENERIC_PLUGINS=tavomeradriver:<scenario>) while the program's own main
// runs unchanged. It finds the controls by their component names, clicks and types, and prints
// what it saw on standard output, one "driver: ..." line each, for the script that started it.
//
// Scenarios:
//   newsletter  log in with the pre-filled password, open "Newsletter", press PRÉ-VISUALIZAR and
//               wait until the preview shows the page's red picture ("driver: rendered")
//   newsletter-print
//               as newsletter, then open "Sala Espera", its print preview ("Imprimir"), close both
//               with Esc, put a text on the main window's status bar and compare what the X
//               server shows there with the status bar's own drawing ("driver: screen shows the
//               change", or "driver: screen differs ..." after 15 s)
//   newsletter-window
//               wait until the main window is shown maximised and list it ("driver: main window
//               <X id>"), then as newsletter, and list the main window again once the page shows
//   restore     wait until the program's main window is shown maximised and list it ("driver:
//               maximised", "driver: main window <X id>"); once the file "restore" is in the working
//               folder, restore it as its title bar's button does ("driver: restore asked"), then
//               say where the program holds its frame each time that changes ("driver: frame at
//               <x>,<y>"); once the file "moved" is there too, say "driver: moved": by then the
//               program has answered the moves it had seen
//   every-window
//               log in, choose each side-bar tile in turn and wait until its window is shown
//               ("driver: <name> shown"; a modal one is then closed with Esc, "driver: <name>
//               closed"), then choose "Newsletter" again and preview it as newsletter does
//   waiting-room
//               (the kiosk) log in with the first user's password and wait until the waiting
//               room is shown ("driver: Fsala_espera shown")
//   login-box   type a wrong password on the login panel and press Enter; lists the program's
//               shown windows ("driver: window <X id>") once the box is up

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QGenericPlugin>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>

namespace
{

void say(const QString& line)
{
    std::printf("driver: %s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

template <class W = QWidget> W* shown(const QString& name)
{
    for (QWidget* w : QApplication::allWidgets())
        if (w->objectName() == name && w->isVisible())
            if (auto* hit = qobject_cast<W*>(w))
                return hit;
    return nullptr;
}

// Red pixels of the picture the newsletter page shows.
int redPixels(QWidget* view)
{
    const QImage image = view->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return n;
}

// Steps that wait for a condition, then act. Actions run from a queued call, so a modal box they
// open does not stop the polling.
class Driver : public QObject
{
public:
    explicit Driver(const QString& scenario)
    {
        if (scenario == QLatin1String("newsletter"))
            newsletter();
        else if (scenario == QLatin1String("newsletter-print"))
            newsletterThenPrint();
        else if (scenario == QLatin1String("newsletter-window"))
            newsletterWindow();
        else if (scenario == QLatin1String("restore"))
            restore();
        else if (scenario == QLatin1String("every-window"))
            everyWindow();
        else if (scenario == QLatin1String("waiting-room"))
            waitingRoom();
        else if (scenario == QLatin1String("login-box"))
            loginBox();
        else
            say(QStringLiteral("unknown scenario ") + scenario);
        connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
        timer_.start(200);
    }

private:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void step(const QString& what, std::function<bool()> ready, std::function<void()> act)
    {
        steps_.append(Step { what, std::move(ready), std::move(act) });
    }

    void poll()
    {
        if (const auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box != seenBox_) {
            seenBox_ = box;
            say(QStringLiteral("box: ") + box->text());
        }
        if (framed_) {
            const QPoint at = framed_->windowHandle()->framePosition();
            if (!frameAt_ || at != *frameAt_)
                say(QStringLiteral("frame at %1,%2").arg(at.x()).arg(at.y()));
            frameAt_ = at;
        }
        if (steps_.isEmpty() || busy_)
            return;
        Step& s = steps_.first();
        if (!s.ready())
            return;
        say(s.what);
        busy_ = true;
        auto act = s.act;
        steps_.removeFirst();
        QTimer::singleShot(0, this, [this, act] {
            busy_ = false; // a modal box opened by the action keeps the polling going
            if (act)
                act();
        });
    }

    // Types `typed` after what the password field holds (the main program fills it in), then Enter.
    void logIn(const QString& typed = {})
    {
        step(
            QStringLiteral("login panel shown"), [] { return shown<QLineEdit>(QStringLiteral("cxpassword")); },
            [typed] {
                QLineEdit* password = shown<QLineEdit>(QStringLiteral("cxpassword"));
                password->setFocus();
                QTest::keyClicks(password, typed);
                QTest::keyClick(password, Qt::Key_Return);
            });
    }

    // The side bar's tile of that caption, once shown.
    static QToolButton* tile(const QString& caption)
    {
        if (QWidget* bar = shown(QStringLiteral("Barra_menus")))
            for (QToolButton* b : bar->findChildren<QToolButton*>())
                if (b->toolTip() == caption && b->isVisible())
                    return b;
        return nullptr;
    }

    // Once the side bar shows the tile of that caption, and no modal window stands in front of it
    // (a click sent to the tile would pass one by): says `what`, clicks the tile.
    void clickTile(const QString& what, const QString& caption)
    {
        step(
            what, [caption] { return !QApplication::activeModalWidget() && tile(caption); },
            [caption] { QTest::mouseClick(tile(caption), Qt::LeftButton); });
    }

    void newsletter()
    {
        logIn();
        clickTile(QStringLiteral("logged in"), QStringLiteral("Newsletter"));
        preview();
    }

    // In the newsletter window: PRÉ-VISUALIZAR, then the page's red picture.
    void preview()
    {
        step(
            QStringLiteral("newsletter window shown"),
            [] {
                auto* b = shown<QAbstractButton>(QStringLiteral("cxButton17"));
                return b && b->isEnabled();
            },
            [] { QTest::mouseClick(shown<QAbstractButton>(QStringLiteral("cxButton17")), Qt::LeftButton); });
        step(QStringLiteral("rendered"),
            [] {
                QWidget* view = shown<QWebEngineView>(QStringLiteral("WebBrowser1"));
                return view && redPixels(view) > 5000;
            },
            {});
    }

    void newsletterThenPrint()
    {
        newsletter();
        clickTile(QStringLiteral("page shown"), QStringLiteral("Sala Espera"));
        step(
            QStringLiteral("waiting room shown"),
            [] {
                QWidget* room = QApplication::activeModalWidget();
                return room && room->objectName() == QLatin1String("Fsala_espera")
                    && room->findChild<QAbstractButton*>(QStringLiteral("cxButton2"));
            },
            [] {
                QTest::mouseClick(
                    QApplication::activeModalWidget()->findChild<QAbstractButton*>(QStringLiteral("cxButton2")),
                    Qt::LeftButton);
            });
        step(
            QStringLiteral("print preview shown"),
            [] {
                QWidget* preview = QApplication::activeModalWidget();
                return preview && preview->inherits("QPrintPreviewDialog") && exposed(preview);
            },
            [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        step(
            QStringLiteral("print preview closed"),
            [] {
                QWidget* room = QApplication::activeModalWidget();
                return room && room->objectName() == QLatin1String("Fsala_espera") && exposed(room);
            },
            [] { QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape); });
        step(
            QStringLiteral("waiting room closed"), [] { return !QApplication::activeModalWidget(); },
            [this] {
                auto* label = mainWindow()->findChild<QLabel*>(QStringLiteral("dxStatusBar1Panel3"));
                label->setText(QStringLiteral("Verificação do ecrã"));
                label->setStyleSheet(QStringLiteral("background: #2050C0; color: white;"));
                clock_.start();
            });
        step(
            QStringLiteral("status bar changed"), [this] { return screenDiffers() == 0 || clock_.elapsed() > 15000; },
            [this] {
                const int differing = screenDiffers();
                say(differing == 0 ? QStringLiteral("screen shows the change")
                                   : QStringLiteral("screen differs in %1 pixels of the status bar").arg(differing));
            });
    }

    static bool exposed(QWidget* w) { return w->windowHandle() && w->windowHandle()->isExposed(); }

    // The program's window of that component name, shown in an exposed window.
    static QWidget* windowShown(const QString& name)
    {
        QWidget* w = shown(name);
        return w && exposed(w->window()) ? w : nullptr;
    }

    void everyWindow()
    {
        logIn();
        struct Tile {
            QString caption, window;
            bool modal;
        };
        const Tile tiles[] = {
            { QStringLiteral("Base de Dados"), QStringLiteral("Fcrm"), false },
            { QStringLiteral("Ficha Médica"), QStringLiteral("Fpaciente"), true },
            { QStringLiteral("Agenda"), QStringLiteral("Fagenda"), false },
            { QStringLiteral("Sala Espera"), QStringLiteral("Fsala_espera"), true },
            { QStringLiteral("Filtro Dados"), QStringLiteral("Ffiltro"), false },
            { QStringLiteral("Newsletter"), QStringLiteral("Fnewsletter"), false },
            { QStringLiteral("Sms"), QStringLiteral("Fsms"), false },
            { QStringLiteral("Configurações"), QStringLiteral("Fconfig"), true },
        };
        for (const Tile& t : tiles) {
            clickTile(QStringLiteral("choosing ") + t.caption, t.caption);
            const QString name = t.window;
            step(
                name + QStringLiteral(" shown"), [name] { return windowShown(name); },
                [modal = t.modal] {
                    if (modal)
                        QTest::keyClick(QApplication::activeModalWidget(), Qt::Key_Escape);
                });
            if (t.modal)
                step(name + QStringLiteral(" closed"), [] { return !QApplication::activeModalWidget(); }, {});
        }
        clickTile(QStringLiteral("choosing Newsletter"), QStringLiteral("Newsletter"));
        preview();
    }

    void waitingRoom()
    {
        logIn(QStringLiteral("625"));
        step(QStringLiteral("Fsala_espera shown"), [] { return windowShown(QStringLiteral("Fsala_espera")); }, {});
    }

    static QMainWindow* mainWindow()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* main = qobject_cast<QMainWindow*>(w); main && main->isVisible())
                return main;
        return nullptr;
    }

    // Pixels of the main window's status bar where the X server's screen and the bar's own
    // drawing differ by more than a rounding.
    static int screenDiffers()
    {
        QStatusBar* bar = mainWindow()->statusBar();
        const QRect rect(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        const QImage own = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage screen = bar->screen()
                                  ->grabWindow(0, rect.x(), rect.y(), rect.width(), rect.height())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        if (own.size() != screen.size())
            return rect.width() * rect.height();
        int n = 0;
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x) {
                const QRgb a = own.pixel(x, y), b = screen.pixel(x, y);
                n += std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8
                    || std::abs(qBlue(a) - qBlue(b)) > 8;
            }
        return n;
    }

    // Once the program's main window is shown maximised, says "maximised" and acts.
    void whenMaximised(std::function<void()> act)
    {
        step(
            QStringLiteral("maximised"),
            [this] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->isMaximized() && exposed(w))
                        main_ = w;
                return main_ != nullptr;
            },
            std::move(act));
    }

    void sayMainWindow() { say(QStringLiteral("main window 0x%1").arg(main_->windowHandle()->winId(), 0, 16)); }

    void newsletterWindow()
    {
        whenMaximised([this] { sayMainWindow(); });
        newsletter();
        step(
            QStringLiteral("page shown"), [] { return true; }, [this] { sayMainWindow(); });
    }

    void restore()
    {
        whenMaximised([this] { sayMainWindow(); });
        step(
            QStringLiteral("restoring"), [] { return QFile::exists(QStringLiteral("restore")); },
            [this] {
                main_->showNormal();
                say(QStringLiteral("restore asked"));
                framed_ = main_;
            });
        step(QStringLiteral("moved"), [] { return QFile::exists(QStringLiteral("moved")); }, {});
    }

    void loginBox()
    {
        logIn(QStringLiteral("errada"));
        step(
            QStringLiteral("box shown"), [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
            [] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible())
                        say(QStringLiteral("window 0x%1").arg(w->windowHandle()->winId(), 0, 16));
                say(QStringLiteral("windows listed"));
            });
    }

    QTimer timer_;
    QElapsedTimer clock_;
    QPointer<QWidget> main_;
    QPointer<QWidget> framed_; // the window whose frame's place is said
    std::optional<QPoint> frameAt_;
    QList<Step> steps_;
    bool busy_ = false;
    const QMessageBox* seenBox_ = nullptr;
};

} // namespace

class DriverPlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "driver.json")
public:
    QObject* create(const QString&, const QString& scenario) override { return new Driver(scenario); }
};

#include "Driver.moc"
