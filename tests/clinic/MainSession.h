#pragma once

// The main program started on a database as a clinic starts it: ini.ini in a working folder of
// its own, the main window shown, and a user logged in through the login panel.

#include "TestDb.h"
#include "Ucrm.h"
#include "fprincipal.h"
#include "ui/Guard.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <memory>

namespace testing
{

struct MainSession {
    QString dbPath; // a seeded copy, set by the fixture before start()
    QString workDir; // the program's working folder, holding ini.ini
    QString oldDir;
    std::unique_ptr<clinic::TFpai> main;

    // size: the main window's size; none keeps its own.
    void start(const QString& folderName, const QSize& size = QSize())
    {
        static int n = 0;
        workDir = TestDb::tempDir() + QStringLiteral("/%1%2").arg(folderName).arg(++n);
        QDir().mkpath(workDir);
        TestDb::writeIni(workDir, TestDb::location(dbPath));
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir);
        main = std::make_unique<clinic::TFpai>();
        if (size.isValid())
            main->resize(size);
        main->show(); // the live settings row opens when the window is shown
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }

    void login(const QString& name, const QString& password)
    {
        const int i = main->cxutilizador->findText(name);
        QVERIFY2(i >= 0, qPrintable(name));
        main->cxutilizador->setCurrentIndex(i);
        Q_EMIT main->cxutilizador->activated(i);
        main->cxpassword->setText(password);
        QVERIFY(ui::guarded([&] { main->Button1Click(); }));
        QVERIFY(main->loggedIn());
        QVERIFY(clinic::Fcrm != nullptr);
    }

    void stop()
    {
        main.reset();
        if (!oldDir.isEmpty())
            QDir::setCurrent(oldDir);
    }

    db::Connection& db() { return *clinic::Fpai->IBODatabase1; }
    QVariant scalar(const QString& sql, const QVariantList& params = {}) { return db().scalar(sql, params); }
    int count(const QString& sql, const QVariantList& params = {}) { return scalar(sql, params).toInt(); }
};

} // namespace testing
