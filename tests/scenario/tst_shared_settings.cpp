// Two programs edit the one settings row at the same time: an administrator on the main program's
// general settings page, and the kiosk (a process of its own) saving its footer settings while
// that edit is still open. Each writes only what it changed, so nothing of either is lost.

// Both programs have window units named Uconfig and Usala_espera: each is included from its own
// folder.
#include "../../clinic/Uconfig.h"
#include "../../clinic/Usala_espera.h"
#include "../../waitroom/Uconfig.h"
#include "../../waitroom/Usala_espera.h"

#include "Peer.h"
#include "clinic/BookingFixture.h"
#include "waitroom/KioskFixture.h"

#include <QPlainTextEdit>
#include <QSpinBox>

using bookingtest::Clinic;
using testing::DialogScript;
using testing::ModalQueue;

namespace
{

// The kiosk on the database at args[0]: its footer settings get a new text and size and are
// closed, which saves them. Exit code 0 when the settings window ran and closed.
int footerPeer(const QStringList& args)
{
    qApp->setQuitOnLastWindowClosed(false);
    DialogScript boxes; // a box ends the run instead of waiting for a user
    boxes.setLenient(true);
    kiosk::Kiosk k;
    k.startBeside(args.value(0), QStringLiteral("shared-kiosk"));
    ModalQueue modal;
    bool closed = false;
    modal.push([&](QDialog& d) {
        auto& f = static_cast<waitroom::TFconfig&>(d);
        d.show();
        f.cxDBMemo1->setPlainText(QStringLiteral("Bem-vindo à clínica"));
        f.cxDBSpinEdit1->setValue(22);
        d.close();
        closed = !d.isVisible();
        return d.result();
    });
    QTest::mouseClick(waitroom::Fprincipal->cxButton1, Qt::LeftButton);
    fprintf(stderr, "%s\n", qPrintable(boxes.texts().join(QLatin1Char('\n'))));
    k.stop();
    return closed && boxes.shown().isEmpty() ? 0 : 1;
}

} // namespace

class TestSharedSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qApp->setQuitOnLastWindowClosed(false); }

    void footerSavedDuringAnEdit()
    {
        Clinic clinic;
        clinic.setUp();
        const auto end = qScopeGuard([&] { clinic.tearDown(); });

        DialogScript boxes; // none may appear
        ModalQueue modal;
        testing::PeerResult kioskRun;
        modal.push([&](QDialog& d) {
            auto& w = static_cast<clinic::TFconfig&>(d);
            bookingtest::activate(&w);
            w.Barra_menusItemClick(1);
            bookingtest::click(w.cxButton7); // Edit
            bookingtest::typeInto(w.cxRemetente, QStringLiteral("Clinica2"));
            bookingtest::typeInto(w.cxNumMaxMarcacoes, QStringLiteral("5"));
            // Meanwhile, at the kiosk, the footer is changed and saved.
            kioskRun = testing::runPeer(QStringLiteral("footer"), { clinic.dbPath });
            bookingtest::click(w.cxButton9); // Save
            w.close();
            return w.result();
        });
        ui::guarded([] { clinic::Fpai->Barra_menusItemClick(5); });
        QVERIFY2(kioskRun.exitCode == 0, qPrintable(kioskRun.errors));
        QVERIFY(modal.empty());

        QCOMPARE(clinic
                     .scalar(QStringLiteral("select remetente_sms || '|' || num_max_marcacoes || '|' || user_sms || "
                                            "'|' || texto_rodape || '|' || tamanho_fonte from config"))
                     .toString(),
            QStringLiteral("Clinica2|5|clínica.sá|Bem-vindo à clínica|22"));
        // Closing the settings window read the row again: the main program sees both.
        QCOMPARE(clinic::Fpai->Qregisto->field("TEXTO_RODAPE").asString(), QStringLiteral("Bem-vindo à clínica"));
        QCOMPARE(clinic::Fpai->Qregisto->field("REMETENTE_SMS").asString(), QStringLiteral("Clinica2"));
    }
};

TAVOMERA_TEST_MAIN_WITH_PEERS(
    TestSharedSettings, (QHash<QString, testing::PeerRole> { { QStringLiteral("footer"), footerPeer } }))
#include "tst_shared_settings.moc"
