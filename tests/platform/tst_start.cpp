// What every window owes to how the programs start and open their windows: Qt's own dialogs in
// Portuguese whatever the machine's locale (the tests run in the one they are given, C.UTF-8 on
// the README's machine), previews that open inside the screen, frame included, big enough for a
// page, and that leave the widgets of the windows under them without native windows of their own,
// and a style that draws equal colours with one palette.

#include "ProgramMain.h"
#include "reports/Preview.h"
#include "ui/Dialogs.h"
#include "ui/PrintPreview.h"
#include "ui/Styles.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTreeView>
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

    // The file list of both dialogs at their first size, on a folder with a sub-folder and two
    // files: types from the MIME database's Portuguese, sizes and dates as Portugal writes them,
    // and no caption, value or side-bar entry cut.
    void fileListInPortuguese_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("save") << true;
        QTest::newRow("open") << false;
    }
    void fileListInPortuguese()
    {
        QFETCH(bool, save);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("Exportações")));
        const QDateTime modified(QDate(2026, 12, 3), QTime(10, 42, 30));
        for (const auto& [name, size] : { std::pair { "notas.txt", 416 }, std::pair { "dados.bin", 5000 } }) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(size, 'a'));
            f.flush();
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
        }
        QMainWindow main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const auto d = ui::Dialogs::fileDialog(save, QStringLiteral("Exportar"), {}, dir.path() + QLatin1Char('/'));
        d->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.get()));
        auto* list = d->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(list && list->isVisible());
        const QAbstractItemModel* m = list->model();
        QTRY_COMPARE(m->rowCount(list->rootIndex()), 3);
        QHash<QString, QStringList> rows; // name -> size, type, date
        for (int r = 0; r < 3; ++r) {
            const QModelIndex name = m->index(r, 0, list->rootIndex());
            for (int c = 1; c < 4; ++c)
                rows[name.data().toString()] << name.siblingAtColumn(c).data().toString();
        }
        QCOMPARE(rows.value(QStringLiteral("Exportações")).value(1), QStringLiteral("pasta"));
        QCOMPARE(rows.value(QStringLiteral("notas.txt")),
            (QStringList { "416 bytes", "documento em texto simples", "03/12/2026 10:42" }));
        QCOMPARE(rows.value(QStringLiteral("dados.bin")).value(0), QStringLiteral("4,88 KiB"));
        // No choice of file type where the caller names none.
        QVERIFY(!d->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->isVisible());

        // What does not fit at the dialog's first size, once it has read its folder.
        const auto cut = [&] {
            QStringList out;
            const QHeaderView* header = list->header();
            for (int c = 0; c < header->count(); ++c) {
                const QString caption = m->headerData(c, Qt::Horizontal).toString();
                if (header->sectionSizeHint(c) > header->sectionSize(c))
                    out << caption;
                for (int r = 0; r < m->rowCount(list->rootIndex()); ++r) {
                    const QModelIndex i = m->index(r, c, list->rootIndex());
                    if (list->sizeHintForIndex(i).width() > list->visualRect(i).width())
                        out << i.data().toString();
                }
            }
            if (header->sectionViewportPosition(3) + header->sectionSize(3) > list->viewport()->width())
                out << QStringLiteral("(date column beyond the right edge)");
            const auto* side = d->findChild<QListView*>(QStringLiteral("sidebar"));
            for (int r = 0; r < side->model()->rowCount(); ++r) {
                const QModelIndex i = side->model()->index(r, 0);
                if (side->sizeHintForIndex(i).width() > side->viewport()->width())
                    out << i.data().toString();
            }
            return out.join(QLatin1String(" | "));
        };
        QTRY_COMPARE(cut(), QString());
        const QRect room = d->screen()->availableGeometry(), frame = d->frameGeometry();
        QVERIFY2(room.contains(frame),
            qPrintable(
                QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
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

    // A preview over a dialog over the main window (the patient card's) leaves the widgets of both
    // as they were: a native window of their own would no longer reach the screen once the main
    // window draws through OpenGL (after a web view).
    void previewsLeaveWidgetsAlone_data() { previewsFitTheScreen_data(); }
    void previewsLeaveWidgetsAlone()
    {
        QFETCH(int, kind);
        QMainWindow main;
        auto* panel = new QLabel(QStringLiteral("Utilizador:"), &main);
        main.setCentralWidget(panel);
        const QStatusBar* bar = main.statusBar();
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QDialog card(&main);
        auto* field = new QLabel(QStringLiteral("Nome"), &card);
        card.show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));

        ui::setModalDriver([&](QDialog& d) {
            d.show();
            return int(!QTest::qWaitForWindowExposed(&d));
        });
        if (kind == 0)
            reports::showPreview(reports::PreparedReport(), &card);
        else
            ui::showPrintPreview(&card, QStringLiteral("Ficha"), ui::PageSetup(), [](QPrinter&) {});
        ui::setModalDriver({});

        for (const QWidget* w : std::initializer_list<const QWidget*> { panel, field, bar })
            QVERIFY2(!w->internalWinId(), qPrintable(w->metaObject()->className()));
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
