// What every window owes to how the programs start and open their windows: Qt's own dialogs in
// Portuguese, previews that open inside the screen, frame included, big enough for a page, and a
// style that draws equal colours with one palette.

#include "ProgramMain.h"
#include "reports/Preview.h"
#include "ui/Dialogs.h"
#include "ui/PrintPreview.h"
#include "ui/Styles.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QtTest>

class TestStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void qtTexts_data()
    {
        QTest::addColumn<QString>("context");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        // The save dialog of every export; European Portuguese over Brazilian where Qt has both.
        QTest::newRow("look in") << "QFileDialog"
                                 << "Look in:"
                                 << "Procurar em:";
        QTest::newRow("file name") << "QFileDialog"
                                   << "File &name:"
                                   << "&Nome do Ficheiro:";
        QTest::newRow("save") << "QFileDialog"
                              << "&Save"
                              << "&Gravar";
        QTest::newRow("cancel") << "QPlatformTheme"
                                << "Cancel"
                                << "Cancelar";
        // The print dialog and the print preview's tool bar.
        QTest::newRow("print") << "QPrintDialog"
                               << "&Print"
                               << "&Imprimir";
        QTest::newRow("options") << "QPrintDialog"
                                 << "&Options >>"
                                 << "&Opções >>";
        QTest::newRow("preview print") << "QPrintPreviewDialog"
                                       << "Print"
                                       << "Imprimir";
        QTest::newRow("page setup") << "QPrintPreviewDialog"
                                    << "Page setup"
                                    << "Configuração da página";
    }
    void qtTexts()
    {
        QFETCH(QString, context);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(QCoreApplication::translate(qPrintable(context), qPrintable(text)), shown);
    }

    // The export's save dialog and the attachment's open dialog, as the programs show them.
    void fileDialogs_data()
    {
        QTest::addColumn<bool>("save");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("save") << true << QStringList { "&Guardar", "Cancelar" };
        QTest::newRow("open") << false << QStringList { "&Abrir", "Cancelar" };
    }
    void fileDialogs()
    {
        QFETCH(bool, save);
        QFETCH(QStringList, buttons);
        const auto d = ui::Dialogs::fileDialog(save, QStringLiteral("Exportar"), QStringLiteral("Excel (*.xls)"));
        QStringList shown;
        for (const QAbstractButton* b : d->findChild<QDialogButtonBox*>()->buttons())
            shown << b->text();
        QCOMPARE(shown, buttons);
        QStringList labels;
        for (const QLabel* l : d->findChildren<QLabel*>())
            labels << l->text();
        QVERIFY2(labels.contains(QStringLiteral("Procurar em:")), qPrintable(labels.join('|')));
        QVERIFY2(labels.contains(QStringLiteral("Ficheiros do tipo:")), qPrintable(labels.join('|')));
    }

    void previewsFitTheScreen_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("report preview") << 0;
        QTest::newRow("grid print preview") << 1;
    }
    void previewsFitTheScreen()
    {
        QFETCH(int, kind);
        // Over the main window, which fills the screen.
        QMainWindow main;
        const QRect room = main.screen()->availableGeometry();
        main.setGeometry(room);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));

        QRect frame;
        ui::setModalDriver([&](QDialog& d) {
            d.show();
            if (QTest::qWaitForWindowExposed(&d))
                frame = d.frameGeometry();
            return 0;
        });
        if (kind == 0)
            reports::showPreview(reports::PreparedReport(), &main);
        else
            ui::showPrintPreview(&main, QStringLiteral("Listagem"), ui::PageSetup(), [](QPrinter&) {});
        ui::setModalDriver({});

        QVERIFY2(room.contains(frame),
            qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                           .arg(frame.x())
                           .arg(frame.y())
                           .arg(frame.width())
                           .arg(frame.height())
                           .arg(room.width())
                           .arg(room.height())));
        QVERIFY(frame.height() >= room.height() / 2);
    }

    // Each window built anew gives its controls palettes of their own. The style keeps the shapes
    // it draws in the pixmap cache under the palette's identity, and the cache keeps the name of
    // every entry it drops: equal colours must reach the style as one palette, or every opening
    // of a window leaves more names behind.
    void equalColoursDrawnWithOnePalette()
    {
        auto* program = qobject_cast<QProxyStyle*>(QApplication::style());
        QVERIFY(program);
        const QString base = program->baseStyle()->name();
        struct Spy : QProxyStyle {
            using QProxyStyle::QProxyStyle;
            QList<qint64>* seen = nullptr;
            QList<int>* groups = nullptr;
            void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override
            {
                *seen << o->palette.cacheKey();
                *groups << o->palette.currentColorGroup();
                QProxyStyle::drawPrimitive(e, o, p, w);
            }
        };
        QList<qint64> given, seen;
        QList<int> givenGroups, groups;
        auto* spy = new Spy(QStyleFactory::create(base));
        spy->seen = &seen;
        spy->groups = &groups;
        program->setBaseStyle(spy);
        QImage canvas(80, 30, QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < 2; ++i) {
            QWidget window; // white, as the windows paint themselves
            ui::paintWhite(&window);
            QPushButton button(QStringLiteral("Ok"), &window);
            button.setEnabled(i == 0); // drawn in its own colour group still
            QStyleOptionButton option;
            option.initFrom(&button);
            option.rect = canvas.rect();
            given << option.palette.cacheKey();
            givenGroups << option.palette.currentColorGroup();
            QPainter painter(&canvas);
            program->drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &painter, &button);
        }
        program->setBaseStyle(QStyleFactory::create(base)); // the spy goes with it
        QVERIFY(given[0] != given[1]);
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[1], seen[0]);
        QCOMPARE(groups, givenGroups);
        QCOMPARE(groups[1], int(QPalette::Disabled));
    }
};

TAVOMERA_TEST_MAIN(TestStart)
#include "tst_start.moc"
