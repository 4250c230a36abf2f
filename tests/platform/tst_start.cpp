// What every window owes to how the programs start: Qt's own dialogs in Portuguese.

#include "ProgramMain.h"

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
};

TAVOMERA_TEST_MAIN(TestStart)
#include "tst_start.moc"
