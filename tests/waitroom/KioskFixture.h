#pragma once

// The kiosk started as a clinic runs it: a fresh database, ini.ini in the working directory,
// the program's start-up; plus a second connection (as the main program would hold) for
// fixture rows and for reading back what the kiosk wrote.

#include "DialogScript.h"
#include "TestDb.h"
#include "Umensagem.h"
#include "Usala_espera.h"
#include "db/Query.h"
#include "uprincipal.h"

#include "Look.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

namespace kiosk
{

struct Kiosk {
    QString dbPath;
    QString folder;
    QString oldDir;
    std::unique_ptr<db::Connection> conn;

    // A clean database and a working folder whose ini.ini names it.
    void prepare(const QString& location = {})
    {
        static int n = 0;
        dbPath = testing::TestDb::freshCopy();
        folder = testing::TestDb::tempDir() + QStringLiteral("/kiosk%1").arg(++n);
        QDir().mkpath(folder);
        testing::TestDb::writeIni(folder, location.isEmpty() ? testing::TestDb::location(dbPath) : location);
        oldDir = QDir::currentPath();
        QDir::setCurrent(folder);
        conn = testing::TestDb::connect(dbPath);
    }

    void start() { waitroom::startUp(); }

    // The kiosk started beside another program, on that program's database.
    void startBeside(const QString& path, const QString& folderName)
    {
        dbPath = path;
        folder = testing::TestDb::tempDir() + QLatin1Char('/') + folderName;
        QDir().mkpath(folder);
        testing::TestDb::writeIni(folder, testing::TestDb::location(dbPath));
        oldDir = QDir::currentPath();
        QDir::setCurrent(folder);
        conn = testing::TestDb::connect(dbPath);
        start();
    }

    void stop()
    {
        waitroom::shutDown();
        waitroom::tipo_movimento = 0;
        conn.reset();
        if (!oldDir.isEmpty())
            QDir::setCurrent(oldDir);
    }

    // Rows as "NUM|E or S|MEDICO", in key order, of the rows with a key above `afterId`.
    QStringList salaEspera(int afterId = 0)
    {
        db::Query q(conn.get());
        q.sql() << QStringLiteral("select * from sala_espera where id > :id order by id");
        q.setParam(QStringLiteral("id"), afterId);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next()) {
            const bool e = q.field("ENTRADA").asInteger() == 1, s = q.field("SAIDA").asInteger() == 1;
            out << QStringLiteral("%1|%2|%3")
                       .arg(q.field("NUM_PACIENTE").asInteger())
                       .arg(e && !s      ? QStringLiteral("E")
                               : s && !e ? QStringLiteral("S")
                                         : QStringLiteral("?"))
                       .arg(q.field("MEDICO").asString());
        }
        return out;
    }
};

// A user's tap: the button must be on screen and not covered by another panel.
inline bool tap(QAbstractButton* b)
{
    if (!b->isVisible()) {
        QTest::qFail(qPrintable(QStringLiteral("%1 is not visible").arg(b->objectName())), __FILE__, __LINE__);
        return false;
    }
    QWidget* top = b->window();
    const QPoint centre = b->mapTo(top, b->rect().center());
    QWidget* hit = top->childAt(centre);
    if (hit != b && !b->isAncestorOf(hit)) {
        QTest::qFail(qPrintable(QStringLiteral("%1 is covered by %2")
                                    .arg(b->objectName(), hit ? hit->objectName() : QStringLiteral("nothing"))),
            __FILE__, __LINE__);
        return false;
    }
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

} // namespace kiosk

namespace kiosk
{

// Logs in as the first user of the list with `password` and runs `body` inside the waiting room;
// the window's close box then ends it. Messages and other modal windows go through `modals`.
inline bool inWaitingRoom(
    testing::ModalQueue& modals, const QString& password, const std::function<void(waitroom::TFsala_espera&)>& body)
{
    bool ran = false;
    modals.push([&](QDialog& d) {
        ran = true;
        d.show();
        body(static_cast<waitroom::TFsala_espera&>(d));
        d.close(); // the title-bar close box
        return d.result();
    });
    QTest::keyClicks(waitroom::Fprincipal->cxpassword, password);
    QTest::mouseClick(waitroom::Fprincipal->Image2, Qt::LeftButton);
    return ran;
}

// Answers the next message window, with its "Ok" or with the title-bar close box, and keeps its text.
inline void answerMessage(testing::ModalQueue& modals, QStringList& texts, bool closeBox = false)
{
    modals.push([&texts, closeBox](QDialog& d) {
        auto& m = static_cast<waitroom::TFmensagem&>(d);
        texts << m.Label3->text();
        d.show();
        if (closeBox)
            d.close();
        else
            tap(m.cxButton14);
        return d.result();
    });
}

inline void typeNumber(waitroom::TFsala_espera& w, const QString& digits)
{
    for (QChar c : digits)
        tap(w.digitButtons[c.digitValue()]);
}

} // namespace kiosk
