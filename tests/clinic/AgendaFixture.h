#pragma once

// The booking clinic (BookingFixture.h) with two more users who see only their own patients:
// Carla, a professional of the agenda with a patient of her own, and Duarte, who is not in the
// agenda and may neither insert nor delete. The agenda is opened from the side bar and driven with
// the mouse and the keyboard.

#include "BookingFixture.h"
#include "Uagenda.h"
#include "scheduler/Storage.h"
#include "ui/SideBar.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QToolButton>

namespace agendatest
{

using bookingtest::at;
using bookingtest::monday;
using clinic::Fagenda;
using clinic::Fcrm;
using clinic::Fpai;
using clinic::TFagenda;

struct AgendaClinic : bookingtest::Clinic {
    static constexpr int sofia = 5; // Carla's patient
    bool started = false;

    // As Clinic::setUp, with the extra users and a main window large enough for five columns.
    void start(const QString& who = QStringLiteral("Ana Sá"), const QString& password = QStringLiteral("ana123"))
    {
        dbPath = testing::TestDb::freshCopy();
        {
            auto c = testing::TestDb::connect(dbPath);
            seed(*c);
            seedMore(*c);
        }
        MainSession::start(QStringLiteral("agenda-wd"), QSize(1280, 1000));
        started = true;
        login(who, password);
    }

    void stop()
    {
        if (started)
            tearDown();
        started = false;
    }

    static void seedMore(db::Connection& c)
    {
        QString days, values;
        for (const char* d : { "seg", "ter", "qua", "qui", "sex" }) {
            days += QStringLiteral(", %1_entrada, %1_saida").arg(QLatin1String(d));
            values += QStringLiteral(", '08:00', '20:00'");
        }
        c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                                 "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo%1) "
                                 "values (4, 'Carla', 'carla123', 1, 1, 1, 0, 0, 1, 1%2)")
                      .arg(days, values));
        c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                                 "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo) "
                                 "values (5, 'Duarte', 'duarte123', 0, 0, 0, 0, 0, 0, 1)"));
        c.execute(QStringLiteral("insert into paciente (num_paciente, nome, contacto1, responsavel) "
                                 "values (5, 'Sofia Lima', '961000000', 4)"));
    }

    // "Agenda" in the side bar, as the user clicks it.
    TFagenda* openAgenda()
    {
        QToolButton* tile = main->Barra_menus->itemByTag(6);
        if (!tile)
            return nullptr;
        QTest::mouseClick(tile, Qt::LeftButton);
        if (Fagenda)
            (void)QTest::qWaitForWindowExposed(Fagenda);
        return Fagenda;
    }

    static QMdiSubWindow* frameOf(QWidget* w) { return qobject_cast<QMdiSubWindow*>(w->parentWidget()); }

    // IDs of the events the agenda's storage holds.
    static QList<int> shownIds()
    {
        QList<int> ids;
        for (const sched::Event& e : Fagenda->cxSchedulerDBStorage1->events())
            ids << e.id.toInt();
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // Titles of the bookings the shared cursor holds, sorted.
    static QStringList loadedTitles()
    {
        QStringList t;
        db::Query* a = Fcrm->Qagenda;
        const int col = a->field(QStringLiteral("TITULO")).index();
        for (int r = 0; r < a->rowCount(); ++r)
            t << a->valueAt(r, col).toString();
        t.sort();
        return t;
    }

    // Drags over the day view's cells from one start to another (both cells included).
    static void dragCells(sched::Scheduler* s, const QString& resource, const QDateTime& from, const QDateTime& to)
    {
        s->scrollToTime(from.time().addSecs(-3600));
        const QRect a = s->cellRect(from, resource), b = s->cellRect(to, resource);
        QVERIFY2(!a.isEmpty() && !b.isEmpty(), "cells not on screen");
        QTest::mousePress(s, Qt::LeftButton, {}, a.center());
        QTest::mouseMove(s, b.center());
        QTest::mouseRelease(s, Qt::LeftButton, {}, b.center());
    }

    static void clickEvent(sched::Scheduler* s, int id)
    {
        const QRect r = s->eventRect(id);
        QVERIFY2(!r.isEmpty(), "event not on screen");
        QTest::mouseClick(s, Qt::LeftButton, {}, r.center());
    }

    // The colour the scheduler paints in the middle of a cell (away from grid lines and events).
    static QColor cellColour(sched::Scheduler* s, const QDateTime& start, const QString& resource)
    {
        if (s->viewType() == sched::ViewType::Day)
            s->scrollToTime(start.time().addSecs(-1800));
        const QRect r = s->cellRect(start, resource);
        if (r.isEmpty())
            return QColor();
        const QImage img = s->grab().toImage();
        // Right half of the cell: events start at the left, the day number sits at the top left.
        const QPoint p(r.right() - 6, r.center().y() + 4);
        return img.pixelColor(p * img.devicePixelRatio());
    }
};

} // namespace agendatest
