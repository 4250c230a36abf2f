// The single SMS from the patient card and the SMS campaigns, on a real database and against a
// real local HTTP server standing for the gateway: the requests that arrive (numbers, text,
// schedule, batches) and what the user is told for each kind of answer.

#include "DialogScript.h"
#include "HttpRecorder.h"
#include "MainSession.h"
#include "ProgramMain.h"
#include "Uenvio_sms.h"
#include "Upaciente.h"
#include "Usms.h"
#include "net/SmsGateway.h"
#include "ui/DataWidgets.h"
#include "ui/RecordToolbar.h"
#include "ui/Windows.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QToolButton>
#include <QWebEngineView>

using clinic::Fcrm;
using clinic::Fpai;
using clinic::Fsms;
using clinic::SmsRecipient;
using clinic::TFenvio_sms;
using clinic::TFsms;
using testing::DialogScript;
using testing::HttpRecorder;
using testing::ModalQueue;
using testing::TestDb;
using ui::BoxKind;

namespace
{

// The single-SMS and campaign success texts differ in case and trailing marks, so each test
// expects its own.
const QString enviado = QStringLiteral("Sms Enviado com sucesso");
const QString campanhaEnviada = QStringLiteral("Sms enviado com sucesso!!");

// Prepares a fresh database copy and seeds it through a short-lived connection, which is closed at
// the end of the inner block. Only then does it start the program and log in, so every test begins
// with the same users and configuration.
struct Clinic : testing::MainSession {
    void setUp(const QString& user = QStringLiteral("Ana Sá"), const QString& password = QStringLiteral("ana123"),
        const std::function<void(db::Connection&)>& more = {})
    {
        dbPath = TestDb::freshCopy();
        {
            auto c = TestDb::connect(dbPath);
            seed(*c);
            // The optional callback adds test-specific rows through the same connection, before
            // the program reads anything.
            if (more)
                more(*c);
        }
        start(QStringLiteral("sms"), QSize(1200, 800));
        login(user, password);
    }

    // User 1 is an administrator who sees every patient. User 2 has no administrator or
    // all-patients right, so listings for that user are limited by responsavel. The config row
    // provides the account and sender id that every gateway request must carry.
    static void seed(db::Connection& c)
    {
        // Ana sees every patient; Rui only those he is responsible for.
        c.execute(QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                                 "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo, "
                                 "ver_historico, ver_sms) values (1, 'Ana Sá', 'ana123', 1, 1, 1, 1, 1, 1, 1, 1, 1)"));
        c.execute(
            QStringLiteral("insert into utilizador (cod_utilizador, nome, password_utilizador, inserir_dados, "
                           "editar_dados, eliminar_dados, administrador, todos_pacientes, agenda, activo, "
                           "ver_historico, ver_sms) values (2, 'Rui Lopes', 'rui123', 1, 1, 1, 0, 0, 1, 1, 1, 1)"));
        c.execute(QStringLiteral("insert into config (id, user_sms, pass_sms, remetente_sms) values (1, ?, ?, ?)"),
            { QStringLiteral("conta.sá"), QStringLiteral("segredo"), QStringLiteral("Clínica") });
    }

    static void patient(db::Connection& c, int n, const QString& nome, const QString& localidade, const QString& c1,
        const QString& c2, int sexo = 1, int age = -1, int responsavel = 1)
    {
        // A patient seeded with age 40 is born on 15 June, 40 years before the current year. A
        // negative age leaves the birth date null, which age filters then leave out.
        const QVariant born = age < 0 ? QVariant() : QVariant(QDate(QDate::currentDate().year() - age, 6, 15));
        c.execute(QStringLiteral("insert into paciente (num_paciente, nome, localidade, contacto1, contacto2, sexo, "
                                 "data_nascimento, responsavel) values (?, ?, ?, ?, ?, ?, ?, ?)"),
            { n, nome, localidade, c1.isEmpty() ? QVariant() : QVariant(c1), c2.isEmpty() ? QVariant() : QVariant(c2),
                sexo, born, responsavel });
    }

    // Patients 1..n, each with its own mobile number 91000000i (nine digits).
    static void patients(db::Connection& c, int n)
    {
        // The number is 91 followed by i padded to seven digits. i=1 gives 910000001 and i=60
        // gives 910000060, so each patient has a distinct nine-digit number.
        for (int i = 1; i <= n; ++i)
            patient(c, i, QStringLiteral("Paciente %1").arg(i), QStringLiteral("Braga"),
                QStringLiteral("91%1").arg(i, 7, 10, QLatin1Char('0')), {});
    }

    static void campaign(db::Connection& c, const QString& nome, const QString& texto, const QVariant& localidade = {},
        const QVariant& sexo = {}, const QVariant& da = {}, const QVariant& a = {}, const QVariant& agendar = {},
        const QVariant& data = {}, const QVariant& hora = {})
    {
        // The id is written as 0, and empty name or text are stored as null, so the campaign's
        // required-field checks meet missing values.
        c.execute(QStringLiteral("insert into sms (id, nome_campanha, texto_sms, localidade, sexo, da_idade, a_idade, "
                                 "agendar_sms, data_envio, hora_envio) values (0, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            { nome.isEmpty() ? QVariant() : QVariant(nome), texto.isEmpty() ? QVariant() : QVariant(texto), localidade,
                sexo, da, a, agendar, data, hora });
    }

    // The campaigns window as the side bar opens it.
    TFsms* openCampaigns()
    {
        // Item 7 of the side bar opens the campaigns window. The global Fsms then points at it. A
        // thrown error yields nullptr, which the tests check with QVERIFY.
        if (!ui::guarded([&] { main->Barra_menusItemClick(7); }))
            return nullptr;
        return Fsms;
    }
};

// Sends one key event per character, so the widget's key handling and character counting run as
// for a user. A newline becomes Return, and printable ASCII goes through keyClick. Anything else,
// such as accented letters, goes as a key event with no key code that carries the character as its
// text.
void typeText(QWidget* w, const QString& text)
{
    for (QChar ch : text) {
        if (ch == QLatin1Char('\n'))
            QTest::keyClick(w, Qt::Key_Return);
        else if (ch.unicode() < 0x80 && ch.isPrint())
            QTest::keyClick(w, ch.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

void click(QAbstractButton* b)
{
    // QVERIFY2 returns early from this function, so a hidden or disabled button is reported by
    // object name and never clicked.
    QVERIFY2(b->isVisible() && b->isEnabled(), qPrintable(b->objectName()));
    QTest::mouseClick(b, Qt::LeftButton);
}

// The single-SMS dialog as the patient card opens it, acted on by the test.
void onSms(ModalQueue& modals, std::function<void(TFenvio_sms&)> act)
{
    // Unlike onSessoes, this handler does not close the dialog. The dialog either closes itself
    // after a successful send or is rejected by the test's actions. Its recorded result is
    // returned.
    modals.push([act](QDialog& d) {
        auto* sms = qobject_cast<TFenvio_sms*>(&d);
        if (!sms) {
            QTest::qFail("the modal window is not the single-SMS dialog", __FILE__, __LINE__);
            return int(QDialog::Rejected);
        }
        d.show();
        act(*sms);
        return d.result();
    });
}

// Fills the dialog, presses send and waits for the gateway's reply to be handled.
void send(TFenvio_sms& s, const QString& para, const QString& texto)
{
    // The number is set directly, while the text is typed key by key so that the character counter
    // and limit run. After the click the test waits up to 5 s until the dialog no longer waits for
    // the gateway.
    s.dxpara->setText(para);
    s.dxtexto->setFocus();
    typeText(s.dxtexto, texto);
    click(s.Button1);
    QTRY_VERIFY_WITH_TIMEOUT(!s.waiting(), 5000);
}

QStringList recipients(const TFsms& w)
{
    QStringList out;
    // Each recipient becomes name|mobile in list order, matching the expected strings of the
    // listing tests.
    for (const SmsRecipient& r : w.dxMemData)
        out << r.nome + QLatin1Char('|') + r.telemovel;
    return out;
}

QString stampOf(const QDate& d, const QTime& t)
{
    // This is the scheduling format the gateway expects. For example, 5 March 2031 at 09:07:30
    // gives 20310305090730.
    return QDateTime(d, t).toString(QStringLiteral("yyyyMMddHHmmss"));
}

} // namespace

class TestSms : public QObject
{
    Q_OBJECT
    Clinic k;
    std::unique_ptr<HttpRecorder> gateway;

    // Each test gets its own recorder, and the program's gateway address is pointed at it, so
    // requests from earlier tests cannot be counted.
    void startGateway()
    {
        gateway = std::make_unique<HttpRecorder>();
        net::setSmsGatewayBase(gateway->baseUrl());
    }

private Q_SLOTS:
    void init() { startGateway(); }
    void cleanup()
    {
        // The program stops before the recorder is destroyed. The addresses are then reset, and
        // the environment variable is cleared and re-read, so the next test starts from the
        // build's default gateway.
        k.stop();
        gateway.reset();
        net::setSmsGatewayBase(QString());
        net::setSmsPublicPageHost(QString());
        qunsetenv("TAVOMERA_SMS_GATEWAY");
        net::readSmsGatewayFromEnvironment();
    }

    // The gateway named in the environment when the program starts gets the message; unset or
    // blank, the build's address stands.
    void gatewayFromEnvironment_data()
    {
        QTest::addColumn<QString>("value"); // %1: the local gateway's address
        QTest::addColumn<bool>("set");
        // The surrounding blanks and the trailing slash must be removed, because the check below
        // expects exactly the recorder's base address.
        QTest::newRow("address with blanks and a slash") << " %1/ " << true;
        QTest::newRow("blank") << "  " << true;
        QTest::newRow("unset") << "" << false;
    }
    void gatewayFromEnvironment()
    {
        QFETCH(QString, value);
        QFETCH(bool, set);
        // The address set by init is cleared first, so only what setUp reads from the environment
        // can restore it.
        net::setSmsGatewayBase(QString());
        if (set)
            qputenv("TAVOMERA_SMS_GATEWAY", value.arg(gateway->baseUrl()).toUtf8());
        else
            qunsetenv("TAVOMERA_SMS_GATEWAY");
        k.setUp();
        // Only the row that names the recorder sends a message. The blank and unset rows just
        // check that the build's address stands.
        if (!value.contains(QLatin1String("%1"))) {
            QCOMPARE(net::smsGatewayBase(), QStringLiteral(TAVOMERA_SMS_GATEWAY));
            return;
        }
        QCOMPARE(net::smsGatewayBase(), gateway->baseUrl());
        DialogScript boxes;
        boxes.expect(BoxKind::Information, enviado);
        ModalQueue modals;
        onSms(modals, [](TFenvio_sms& s) { send(s, QStringLiteral("912345678"), QStringLiteral("Bom dia")); });
        // The single-SMS dialog is opened directly with the sender id and an empty second
        // argument, without a patient card.
        QVERIFY(ui::guarded([] { clinic::PatientCardLinks::singleSms(QStringLiteral("Clínica"), QString()); }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(gateway->requests().size(), 1);
        QCOMPARE(gateway->requests().first().value("text"), QStringLiteral("Bom dia"));
    }

    // ---- single SMS

    // From the patient card: the dialog comes with the clinic's sender id and the patient's
    // mobile number; the message arrives decoded exactly, "+" and accents included.
    void singleSmsFromPatientCard()
    {
        k.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"), [](db::Connection& c) {
            // The first contact is a landline and the second a mobile. The dialog must pick the
            // mobile, shown with the blanks it was stored with.
            Clinic::patient(c, 1, QStringLiteral("João Gonçalves"), QStringLiteral("Porto"),
                QStringLiteral("225550000"), QStringLiteral("912 345 678"));
        });
        QVERIFY(Fcrm->Qcrm->locate(QStringLiteral("NUM_PACIENTE"), 1));
        DialogScript boxes;
        boxes.expect(BoxKind::Information, enviado);
        ModalQueue modals;
        // The first modal is the patient card. cxButton14 opens the SMS dialog, whose handler is
        // queued next. The card is then closed and returns Rejected.
        modals.push([](QDialog& d) {
            auto* card = qobject_cast<clinic::TFpaciente*>(&d);
            if (!card)
                return int(QDialog::Rejected);
            d.show();
            click(card->cxButton14);
            d.close();
            return int(QDialog::Rejected);
        });
        onSms(modals, [](TFenvio_sms& s) {
            QCOMPARE(s.dxde->text(), QStringLiteral("Clínica"));
            QVERIFY(s.dxde->isReadOnly());
            QCOMPARE(s.dxpara->text(), QStringLiteral("912 345 678"));
            QCOMPARE(s.cxDBDateEdit1->date(), QDate::currentDate());
            QVERIFY(qAbs(s.cxDBTimeEdit1->time().secsTo(QTime::currentTime())) < 5);
            QVERIFY(!s.cxagenda->isChecked());
            QCOMPARE(s.cxLabel4->text(), QStringLiteral("Caracteres 0 de 160"));
            // The retyped number must arrive as +351912345678 followed by a comma: blanks are
            // removed and the leading plus is kept without a 00351 prefix. The text must arrive as
            // Acao e Saúde 1: ç and ã become c and a, & becomes e, # is dropped, and ú is kept.
            send(s, QStringLiteral("+351 912 345 678"), QStringLiteral("Ação & Saúde #1"));
            QVERIFY(!s.isVisible());
        });
        QVERIFY(ui::guarded([] { Fcrm->cxGrid1DBTableView1DblClick(); }));
        QVERIFY(modals.empty());
        QVERIFY(boxes.allAnswered());
        QCOMPARE(gateway->requests().size(), 1);
        const HttpRecorder::Request& got = gateway->requests().first();
        QCOMPARE(got.path, QStringLiteral("/index.php"));
        // Without scheduling there must be exactly these five keys, in this order.
        QCOMPARE(got.keys(), (QStringList { "r", "session", "to", "from", "text" }));
        QCOMPARE(got.value("r"), QStringLiteral("sms/enviarapi"));
        QCOMPARE(got.value("session"), QStringLiteral("conta.sá"));
        QCOMPARE(got.value("to"), QStringLiteral("+351912345678,"));
        QCOMPARE(got.value("from"), QStringLiteral("Clínica"));
        QCOMPARE(got.value("text"), QStringLiteral("Acao e Saúde 1"));
    }

    void singleSmsRequest_data()
    {
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("agendar");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stamp"); // "" no scheduling key; "now" today at the current time
        // A fixed future date keeps the expected stamp independent of the day the test runs.
        const QDate march5(2031, 3, 5);
        const QTime t(9, 7, 30);
        // A nine-digit number, even with blanks, is sent as 00351 followed by the digits and a
        // trailing comma. Only the listed accented capitals and lower-case letters are replaced,
        // and â, ê, ô, õ and ú pass unchanged.
        QTest::newRow("nine digits in groups")
            << "912 345 678"
            << "Olá, até amanhã às 10h? Óculos 50% + IVA" << false << march5 << t << "00351912345678,"
            << "Ola, ate amanha as 10h? Óculos 50% + IVA"
            << "";
        QTest::newRow("all replaced letters") << "912345678"
                                              << "ÁÀÃáàãÉÈéèÇçÍí âêôõú" << false << march5 << t << "00351912345678,"
                                              << "AAAaaaEEeeCcIi âêôõú"
                                              << "";
        QTest::newRow("scheduled") << "912345678"
                                   << "Consulta" << true << march5 << t << "00351912345678,"
                                   << "Consulta" << stampOf(march5, t);
        // With scheduling on but no date and a midnight time, the request must still carry a
        // stamp, close to the moment of sending.
        QTest::newRow("scheduled, no date, midnight")
            << "912345678"
            << "Consulta" << true << QDate() << QTime(0, 0) << "00351912345678,"
            << "Consulta"
            << "now";
    }
    void singleSmsRequest()
    {
        QFETCH(QString, para);
        QFETCH(QString, texto);
        QFETCH(bool, agendar);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QString, to);
        QFETCH(QString, text);
        QFETCH(QString, stamp);
        k.setUp();
        DialogScript boxes;
        boxes.expect(BoxKind::Information, enviado);
        ModalQueue modals;
        QDateTime sentAt;
        onSms(modals, [&](TFenvio_sms& s) {
            if (date.isValid())
                s.cxDBDateEdit1->setDate(date);
            else
                s.cxDBDateEdit1->clear();
            s.cxDBTimeEdit1->setTime(time);
            s.cxagenda->setChecked(agendar);
            // The time is taken just before sending, and the stamp must fall within 5 s of it.
            sentAt = QDateTime::currentDateTime();
            send(s, para, texto);
            QVERIFY(!s.isVisible());
        });
        QVERIFY(ui::guarded([] { clinic::PatientCardLinks::singleSms(QStringLiteral("Clínica"), QString()); }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(gateway->requests().size(), 1);
        const HttpRecorder::Request& got = gateway->requests().first();
        QCOMPARE(got.value("to"), to);
        QCOMPARE(got.value("text"), text);
        // The scheduling key is present only in the rows that expect a stamp.
        QCOMPARE(got.has("scheduling"), !stamp.isEmpty());
        if (stamp == QLatin1String("now")) {
            const QDateTime at = QDateTime::fromString(got.value("scheduling"), QStringLiteral("yyyyMMddHHmmss"));
            QVERIFY2(qAbs(at.secsTo(sentAt)) <= 5, qPrintable(got.value("scheduling")));
        } else {
            QCOMPARE(got.value("scheduling"), stamp);
        }
    }

    // Refusals: a warning, nothing sent, the dialog open with what was typed.
    void singleSmsRefusals_data()
    {
        QTest::addColumn<QString>("de");
        QTest::addColumn<QString>("para");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("warning");
        // The sender is passed to the dialog when it opens, so an empty sender is refused just
        // like an empty field typed by the user.
        QTest::newRow("no sender") << ""
                                   << "912345678"
                                   << "Olá"
                                   << "O \"DE\" é um campo obrigatório";
        QTest::newRow("no number") << "Clínica"
                                   << ""
                                   << "Olá"
                                   << "O \"PARA\" é um campo obrigatório";
        QTest::newRow("no text") << "Clínica"
                                 << "912345678"
                                 << ""
                                 << "O \"TEXTO\" é um campo obrigatório";
        QTest::newRow("eight digits") << "Clínica"
                                      << "91234567"
                                      << "Olá"
                                      << "Nº de destino inválido";
        // The blanks are removed before the digits are counted, so this is still eight digits and
        // is refused.
        QTest::newRow("eight digits and blanks") << "Clínica"
                                                 << " 912 345 67 "
                                                 << "Olá"
                                                 << "Nº de destino inválido";
    }
    void singleSmsRefusals()
    {
        QFETCH(QString, de);
        QFETCH(QString, para);
        QFETCH(QString, texto);
        QFETCH(QString, warning);
        k.setUp();
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, warning);
        ModalQueue modals;
        onSms(modals, [&](TFenvio_sms& s) {
            s.dxpara->setText(para);
            // The text is set without key events because these rows test only the refusal.
            s.dxtexto->setPlainText(texto);
            click(s.Button1);
            // The recorder is given 300 ms, so a request sent despite the refusal would still be
            // counted by the check at the end.
            gateway->settle(300);
            QVERIFY(s.isVisible());
            QCOMPARE(s.dxpara->text(), para);
            QCOMPARE(s.dxtexto->toPlainText(), texto);
            s.reject();
        });
        QVERIFY(ui::guarded([&] { clinic::PatientCardLinks::singleSms(de, QString()); }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(gateway->requests().size(), 0);
    }

    // Only the gateway's acceptance counts: an error status (with the gateway's own words), an
    // unknown address, a refused connection or no answer in time is told in Portuguese, and the
    // dialog stays open with the message for another try. "%port" stands for the gateway's port.
    void singleSmsGatewayFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QString>("base"); // the gateway's address, when not the recorder's
        QTest::addColumn<QString>("reason");
        QTest::newRow("500") << 500 << false << 0 << QString()
                             << "O servidor de SMS recusou o pedido (resposta HTTP 500).\n"
                                "Resposta do servidor: Saldo insuficiente";
        // Names under the reserved .invalid top-level domain never resolve, so this row always
        // reaches the unknown-host path without network access.
        QTest::newRow("unknown host") << 200 << false << 0 << "http://sms.gateway.invalid"
                                      << "O endereço do servidor de SMS não foi encontrado (sms.gateway.invalid).";
        QTest::newRow("refused") << 200 << true << 0 << QString()
                                 << "O servidor de SMS recusou a ligação (127.0.0.1, porta %port).";
        // The recorder delays 2000 ms while the dialog's timeout is set to 400 ms below, so the
        // request is received but answered too late.
        QTest::newRow("too slow") << 200 << false << 2000 << QString()
                                  << "O servidor de SMS não respondeu a tempo (127.0.0.1, porta %port).";
    }
    void singleSmsGatewayFailures()
    {
        QFETCH(int, status);
        QFETCH(bool, refuse);
        QFETCH(int, delayMs);
        QFETCH(QString, base);
        QFETCH(QString, reason);
        k.setUp();
        gateway->replyStatus = status;
        gateway->replyDelayMs = delayMs;
        // Any reply other than 200 carries a body that the warning must quote as the gateway's own
        // words.
        gateway->replyBody = status == 200 ? QByteArray("OK") : QByteArray("Saldo insuficiente");
        if (refuse)
            gateway->refuseConnections();
        if (!base.isEmpty())
            net::setSmsGatewayBase(base);
        reason.replace(QStringLiteral("%port"), QString::number(gateway->port()));
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("O Sms não foi enviado.\n") + reason);
        ModalQueue modals;
        onSms(modals, [&](TFenvio_sms& s) {
            // The dialog's wait is shortened to 400 ms so that the slow-reply row times out
            // quickly.
            s.WebBrowser1->timeoutMs = 400;
            send(s, QStringLiteral("912345678"), QStringLiteral("Até já"));
            QVERIFY(s.isVisible());
            QCOMPARE(s.dxpara->text(), QStringLiteral("912345678"));
            QCOMPARE(s.dxtexto->toPlainText(), QStringLiteral("Até já"));
            QVERIFY(s.Button1->isEnabled());
            // Only the 500 row retries. The same dialog sends again with the unchanged text and
            // closes once the recorder accepts.
            if (status == 500) {
                // The gateway recovers: the same message goes out again and the dialog closes.
                boxes.expect(BoxKind::Information, enviado);
                gateway->replyStatus = 200;
                gateway->replyBody = "OK";
                click(s.Button1);
                QTRY_VERIFY_WITH_TIMEOUT(!s.isVisible(), 5000);
            } else {
                s.reject();
            }
        });
        QVERIFY(ui::guarded([] { clinic::PatientCardLinks::singleSms(QStringLiteral("Clínica"), QString()); }));
        QVERIFY(boxes.allAnswered());
        // A refused connection or another address records nothing. The 500 row records its two
        // tries, and the slow row records its one request even though the answer came late.
        QCOMPARE(gateway->requests().size(), refuse || !base.isEmpty() ? 0 : (status == 500 ? 2 : 1));
    }

    // A press while the reply is awaited sends nothing more; a reply after the dialog closed
    // shows nothing.
    void singleSmsOneRequestPerMessage()
    {
        k.setUp();
        // A 600 ms reply delay keeps the dialog waiting while the test presses again.
        gateway->replyDelayMs = 600;
        DialogScript boxes;
        boxes.expect(BoxKind::Information, enviado);
        ModalQueue modals;
        onSms(modals, [&](TFenvio_sms& s) {
            s.dxpara->setText(QStringLiteral("912345678"));
            s.dxtexto->setPlainText(QStringLiteral("Olá"));
            click(s.Button1);
            QVERIFY(s.waiting());
            QVERIFY(!s.Button1->isEnabled());
            // The hidden second button runs the same handler. While a reply is awaited it must not
            // send, as the single recorded request below shows.
            QVERIFY(ui::guarded([&] { s.Button2Click(); })); // the hidden button, same handler
            QTRY_VERIFY_WITH_TIMEOUT(!s.isVisible(), 5000);
        });
        QVERIFY(ui::guarded([] { clinic::PatientCardLinks::singleSms(QStringLiteral("Clínica"), QString()); }));
        QVERIFY(boxes.allAnswered());
        QCOMPARE(gateway->requests().size(), 1);

        // Closed while waiting: the late reply touches nothing (no box; the script fails on one).
        gateway->clear();
        onSms(modals, [&](TFenvio_sms& s) {
            s.dxpara->setText(QStringLiteral("912345678"));
            s.dxtexto->setPlainText(QStringLiteral("Olá"));
            click(s.Button1);
            // The request has reached the recorder but is not yet answered when the dialog is
            // rejected. The dialog must stop waiting at once.
            QVERIFY(gateway->waitFor(1));
            s.reject();
            QVERIFY(!s.waiting());
        });
        QVERIFY(ui::guarded([] { clinic::PatientCardLinks::singleSms(QStringLiteral("Clínica"), QString()); }));
        // One second is longer than the 600 ms delay, so the late reply has surely been handled
        // before boxes are counted.
        gateway->settle(1000);
        QCOMPARE(boxes.shown().size(), 1);
    }

    void singleSmsCounter_data()
    {
        QTest::addColumn<QString>("before"); // already in the memo
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pasted"); // with Ctrl+V, not key by key
        QTest::addColumn<QString>("after");
        // 159 characters leave room for one more under the 160 limit.
        const QString x159(159, QLatin1Char('x'));
        QString longText;
        // The text is built past 2000 characters, so the paste is far longer than the limit.
        while (longText.size() < 2000)
            longText += QStringLiteral("Ação 123 ");
        QTest::newRow("letters") << ""
                                 << "Olá" << false << "Olá";
        // A line break counts as two characters, so a\nb counts 4 (also checked at the end).
        QTest::newRow("a line break counts two") << ""
                                                 << "a\nb" << false << "a\nb";
        // Typing yz after 159 characters keeps only y, which makes exactly 160.
        QTest::newRow("the 161st character") << x159 << "yz" << false << x159 + "y";
        // A line break after 159 characters would make 161, so it is refused.
        QTest::newRow("a line break past the limit") << x159 << "\n" << false << x159;
        QTest::newRow("a long paste keeps its first 160") << "" << longText << true << longText.left(160);
        // 150 characters plus a 16-character paste keep only the first 10 pasted, which reaches
        // 160.
        QTest::newRow("a paste fills what is left")
            << x159.left(150) << "abcdefghijklmnop" << true << x159.left(150) + "abcdefghij";
        // After 158 characters, a fits (159), and the line break would make 161. The paste stops
        // there, so the b after it is dropped as well.
        QTest::newRow("a pasted line break that does not fit")
            << x159.left(158) << "a\nb" << true << x159.left(158) + "a";
    }
    void singleSmsCounter()
    {
        QFETCH(QString, before);
        QFETCH(QString, typed);
        QFETCH(bool, pasted);
        QFETCH(QString, after);
        // The dialog is built directly, without the program or the database, because only the
        // counter is tested.
        TFenvio_sms s;
        s.show();
        QCOMPARE(s.cxLabel4->text(), QStringLiteral("Caracteres 0 de 160"));
        s.dxtexto->setPlainText(before);
        s.dxtexto->setFocus();
        // The cursor goes to the end, so typed or pasted text is appended after the prefilled
        // text.
        s.dxtexto->moveCursor(QTextCursor::End);
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(s.dxtexto, Qt::Key_V, Qt::ControlModifier);
        } else {
            typeText(s.dxtexto, typed);
        }
        QCOMPARE(s.dxtexto->toPlainText(), after);
        // The label shows charCount of the final text, so line breaks count double there too.
        QCOMPARE(s.cxLabel4->text(), QStringLiteral("Caracteres %1 de 160").arg(TFenvio_sms::charCount(after)));
        QCOMPARE(TFenvio_sms::charCount(QStringLiteral("a\nb")), 4);
    }

    // ---- campaigns: recipients

    void listing_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QVariant>("localidade");
        QTest::addColumn<QVariant>("sexo");
        QTest::addColumn<QVariant>("da");
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QStringList>("expected");
        const QString ana = QStringLiteral("Ana Porto|912000001");
        // Bruno's first contact is a landline, so his second contact, a mobile, is listed.
        const QString bruno = QStringLiteral("Bruno PORTO|932000002"); // CONTACTO1 is not a mobile
        const QString carla = QStringLiteral("Carla porto|912000003"); // both mobile: CONTACTO1
        const QString duarte = QStringLiteral("Duarte Porto Santo|912000004");
        const QString gil = QStringLiteral("Gil sem data|912000007");
        const QVariant none;
        QTest::newRow("no filter") << "Ana Sá" << none << none << none << none
                                   << QStringList { ana, bruno, carla, duarte, gil };
        // The town matches the whole value in any case: Porto, PORTO and porto, but not Porto
        // Santo.
        QTest::newRow("town, any case, whole")
            << "Ana Sá" << QVariant("Porto") << none << none << none << QStringList { ana, bruno, carla };
        // A percent sign acts as a wildcard, so the match extends to Porto Santo.
        QTest::newRow("town with a wildcard")
            << "Ana Sá" << QVariant("porto%") << none << none << none << QStringList { ana, bruno, carla, duarte };
        // An apostrophe in the town must give an empty list and no error box, as the check at the
        // end of listing requires.
        QTest::newRow("town with an apostrophe")
            << "Ana Sá" << QVariant("D'Ouro") << none << none << none << QStringList {};
        QTest::newRow("men") << "Ana Sá" << none << QVariant(1) << none << none << QStringList { bruno, duarte, gil };
        QTest::newRow("women") << "Ana Sá" << none << QVariant(2) << none << none << QStringList { ana, carla };
        QTest::newRow("from 35 years") << "Ana Sá" << none << none << QVariant(35) << none
                                       << QStringList { ana, duarte };
        // Age bounds include their ends. The patient with no birth date is left out of every age
        // filter.
        QTest::newRow("up to 30 years") << "Ana Sá" << none << none << none << QVariant(30)
                                        << QStringList { bruno, carla };
        QTest::newRow("30 to 40 years") << "Ana Sá" << none << none << QVariant(30) << QVariant(40)
                                        << QStringList { ana, carla };
        // The second user sees only the patients whose responsavel is 2.
        QTest::newRow("own patients only")
            << "Rui Lopes" << none << none << none << none << QStringList { bruno, duarte };
    }
    void listing()
    {
        QFETCH(QString, user);
        QFETCH(QVariant, localidade);
        QFETCH(QVariant, sexo);
        QFETCH(QVariant, da);
        QFETCH(QVariant, a);
        QFETCH(QStringList, expected);
        k.setUp(user, user == QStringLiteral("Ana Sá") ? QStringLiteral("ana123") : QStringLiteral("rui123"),
            [&](db::Connection& c) {
                Clinic::patient(c, 1, "Ana Porto", "Porto", "912000001", "", 2, 40, 1);
                Clinic::patient(c, 2, "Bruno PORTO", "PORTO", "213000000", "932000002", 1, 25, 2);
                Clinic::patient(c, 3, "Carla porto", "porto", "912000003", "962000003", 2, 30, 1);
                Clinic::patient(c, 4, "Duarte Porto Santo", "Porto Santo", "912000004", "", 1, 50, 2);
                Clinic::patient(c, 5, "Eva Lisboa", "Lisboa", "212000005", "", 2, 35, 1);
                Clinic::patient(c, 6, "Filipe Lisboa", "Lisboa", "", "", 1, 35, 1);
                Clinic::patient(c, 7, "Gil sem data", "Lisboa", "912000007", "", 1, -1, 1);
                // The filter values are saved on the campaign that the window opens.
                Clinic::campaign(c, "Verão", "Promoção", localidade, sexo, da, a);
            });
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        DialogScript boxes;
        click(w->cxButton1);
        QCOMPARE(recipients(*w), expected);
        // The grid's model mirrors dxMemData, with column 0 holding the name and column 1 the
        // mobile number.
        QCOMPARE(w->ds_memdata->rowCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(w->ds_memdata->index(r, 0).data().toString() + '|' + w->ds_memdata->index(r, 1).data().toString(),
                expected[r]);
        // The listing query starts with the unconditional where and ends with the ordering. Each
        // filter is expected between these lines.
        QCOMPARE(w->Qgeral->sql().lines().first(), QStringLiteral("select * from paciente where 1=1"));
        QCOMPARE(w->Qgeral->sql().lines().last(), QStringLiteral("order by num_paciente"));
        QVERIFY(boxes.shown().isEmpty());
    }

    // Ages typed into the filter reach the SQL only as numbers.
    void listingRefusesBadAges_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("warning");
        QTest::newRow("letters") << "abc"
                                 << "O valor de «da idade» ('abc') não é um número válido.";
        // Text that would change the SQL if pasted into it is refused as not a number.
        QTest::newRow("an injection") << "1) or (1=1"
                                      << "O valor de «da idade» ('1) or (1=1') não é um número válido.";
        QTest::newRow("negative") << "-5"
                                  << "A idade tem de ser um número inteiro igual ou superior a 0.";
    }
    void listingRefusesBadAges()
    {
        QFETCH(QString, typed);
        QFETCH(QString, warning);
        k.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"), [](db::Connection& c) {
            Clinic::patient(c, 1, "Ana Porto", "Porto", "912000001", "", 2, 40);
            Clinic::campaign(c, "Verão", "Promoção");
        });
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        DialogScript boxes;
        click(w->cxButton1);
        QCOMPARE(recipients(*w), QStringList { "Ana Porto|912000001" });
        // The query is closed, so the check after the refusal can tell that the refused listing
        // did not reopen it.
        w->Qgeral->close();
        click(w->cxButton3); // Edit
        w->cxDA_IDADE->setFocus();
        // The age is typed but the field is not left, so the value is still being edited when the
        // listing is asked for.
        QTest::keyClicks(w->cxDA_IDADE, typed);
        boxes.expect(BoxKind::Warning, warning);
        // Pressed from the keyboard while the age is still being typed: the handler hands it over.
        QVERIFY(!ui::guarded([&] { w->cxButton1Click(); }));
        QVERIFY(boxes.allAnswered());
        QVERIFY(!w->Qgeral->active());
        // The earlier listing stays as it was.
        QCOMPARE(recipients(*w), QStringList { "Ana Porto|912000001" });
    }

    void listingWithoutCampaign()
    {
        k.setUp();
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        DialogScript boxes;
        boxes.expect(BoxKind::Warning, QStringLiteral("Não há dados para serem listados!!!"));
        click(w->cxButton1);
        QVERIFY(boxes.allAnswered());
    }

    // A campaign typed in the window, saved, and deleted.
    void campaignRecord()
    {
        k.setUp();
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        DialogScript boxes;
        click(w->cxButton2); // New
        w->cxNOME_CAMPANHA->setFocus();
        typeText(w->cxNOME_CAMPANHA, QStringLiteral("Natal"));
        w->cxTEXTO_SMS->setFocus();
        typeText(w->cxTEXTO_SMS, QStringLiteral("Boas Festas & até já"));
        // setCurrentIndex does not emit activated, which Qt emits only on a user's choice. The
        // signal is therefore emitted by hand so the window's handler runs.
        w->cxSEXO->setCurrentIndex(2);
        Q_EMIT w->cxSEXO->activated(2);
        w->cxAGENDAR_SMS->setFocus();
        // Space toggles the focused check box, which is saved as agendar_sms = 1.
        QTest::keyClick(w->cxAGENDAR_SMS, Qt::Key_Space);
        w->cxDA_IDADE->setFocus();
        QTest::keyClicks(w->cxDA_IDADE, "18");
        click(w->cxButton5); // Save
        QCOMPARE(w->Qsms->state(), db::Query::Browse);
        QCOMPARE(k.count(QStringLiteral("select count(*) from sms where id > 0 and nome_campanha = 'Natal' and "
                                        "texto_sms = ? and sexo = 2 and agendar_sms = 1 and da_idade = 18"),
                     { QStringLiteral("Boas Festas & até já") }),
            1);
        // After saving, the window's record carries the id the database gave the new row rather
        // than the 0 used by inserts.
        QCOMPARE(w->Qsms->field("ID").asInteger(),
            k.scalar(QStringLiteral("select id from sms where nome_campanha = 'Natal'")).toInt());
        boxes.expect(BoxKind::Question, QStringLiteral("Deseja eliminar este registo?"));
        click(w->cxButton6);
        QVERIFY(boxes.allAnswered());
        QCOMPARE(k.count(QStringLiteral("select count(*) from sms")), 0);
    }

    // Years of campaigns: the window opens on the first holding only the first rows, moving on
    // reads more, the last-row picture reads the rest, and a campaign saved before that comes
    // last, once.
    void longCampaignListReadsOnDemand()
    {
        const int total = 600;
        k.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"), [](db::Connection& c) {
            // The block inserts campaigns numbered 1 to total in one statement, all with the same
            // text.
            c.execute(QStringLiteral("execute block as declare n integer = 0; begin while (n < %1) do begin "
                                     "n = n + 1; insert into sms (id, nome_campanha, texto_sms) "
                                     "values (0, 'Campanha ' || :n, 'Olá'); end end")
                          .arg(total));
        });
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        db::Query* q = w->Qsms;
        const int batch = int(db::Query::fetchBatch);
        auto shown = [&] { return w->cxNOME_CAMPANHA->text(); };
        // On opening, the window holds just one fetch batch of the 600 rows.
        QCOMPARE(q->rowCount(), batch);
        QCOMPARE(shown(), QStringLiteral("Campanha 1"));

        // With the record number at batch, the next picture has to read past the held rows to show
        // Campanha batch+1.
        q->setRecNo(batch);
        QTest::mouseClick(w->Image5, Qt::LeftButton); // next, past the rows held
        QCOMPARE(shown(), QStringLiteral("Campanha %1").arg(batch + 1));
        QVERIFY(q->rowCount() < total);

        click(w->cxButton2); // New
        w->cxNOME_CAMPANHA->setFocus();
        typeText(w->cxNOME_CAMPANHA, QStringLiteral("Nova"));
        click(w->cxButton5); // Save
        // The saved campaign is shown at once, while the rest of the list is still unread.
        QCOMPARE(shown(), QStringLiteral("Nova"));
        QVERIFY(q->rowCount() < total);

        QTest::mouseClick(w->Image3, Qt::LeftButton);
        QCOMPARE(shown(), QStringLiteral("Campanha 1"));
        // The last picture reads everything: total+1 rows, with the new campaign last and only
        // once.
        QTest::mouseClick(w->Image6, Qt::LeftButton); // last
        QCOMPARE(shown(), QStringLiteral("Nova"));
        QCOMPARE(q->rowCount(), total + 1);
        // The picture just before the new last row shows the final campaign of the block.
        QTest::mouseClick(w->Image4, Qt::LeftButton);
        QCOMPARE(shown(), QStringLiteral("Campanha %1").arg(total));
    }

    // ---- campaigns: the send run

    void sendChecks_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QVariant>("data");
        QTest::addColumn<QVariant>("hora");
        QTest::addColumn<bool>("list");
        QTest::addColumn<QString>("warning");
        const QVariant d = QDate(2031, 3, 5), h = QTime(9, 0), none;
        const QString agendar = "Atenção para agendar um sms terá de indicar a \"Data Envio\" e \"Hora Envio\"!!";
        QTest::newRow("nobody listed") << "Verão"
                                       << "Olá" << none << none << false << "Atenção registos não encontrados!!";
        QTest::newRow("no name") << ""
                                 << "Olá" << none << none << true << "Nome campanha é um campo obrigatório!!";
        QTest::newRow("no text") << "Verão"
                                 << "" << none << none << true << "Texto Sms é um campo obrigatório!!";
        // Giving only one of date and time schedules the campaign, and the missing half is refused
        // with the scheduling warning.
        QTest::newRow("scheduled without time") << "Verão"
                                                << "Olá" << d << none << true << agendar;
        QTest::newRow("scheduled without date") << "Verão"
                                                << "Olá" << none << h << true << agendar;
    }
    void sendChecks()
    {
        QFETCH(QString, nome);
        QFETCH(QString, texto);
        QFETCH(QVariant, data);
        QFETCH(QVariant, hora);
        QFETCH(bool, list);
        QFETCH(QString, warning);
        // The campaign is marked scheduled when either half of the date and time is given.
        const bool agendar = !data.isNull() || !hora.isNull();
        k.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"), [&](db::Connection& c) {
            Clinic::patients(c, 3);
            Clinic::campaign(c, nome, texto, {}, {}, {}, {}, agendar ? QVariant(1) : QVariant(), data, hora);
        });
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        DialogScript boxes;
        if (list)
            click(w->cxButton1);
        boxes.expect(BoxKind::Warning, warning);
        click(w->cxButton7);
        QVERIFY(boxes.allAnswered());
        // A refused send must not start a run or reach the gateway.
        QVERIFY(!w->running());
        gateway->settle(300);
        QCOMPARE(gateway->requests().size(), 0);
    }

    void batches_data()
    {
        QTest::addColumn<QStringList>("numbers"); // telemovel of each row
        QTest::addColumn<QStringList>("expected"); // number list of each batch
        // n(i) builds the number of patient i, and sent() builds the form in which the gateway
        // receives it: 00351, the number and a comma.
        const auto n = [](int i) { return QStringLiteral("91%1").arg(i, 7, 10, QLatin1Char('0')); };
        const auto sent = [](const QString& s) { return QStringLiteral("00351") + s + ','; };
        QStringList sixty, first, second, third;
        for (int i = 1; i <= 60; ++i) {
            sixty << n(i);
            (i <= 25 ? first : i <= 50 ? second : third) << sent(n(i));
        }
        QTest::newRow("60 rows: 25, 25 and 10")
            << sixty << QStringList { first.join(""), second.join(""), third.join("") };
        QStringList repeated = sixty.mid(0, 30);
        // Row 26 repeats row 25's number. It is dropped, so the second batch holds only rows 27 to
        // 30.
        repeated[25] = repeated[24]; // rows 25 and 26 hold one number, across the batch boundary
        QStringList second5;
        for (int i = 27; i <= 30; ++i)
            second5 << sent(n(i));
        QTest::newRow("a repeat across batches goes once")
            << repeated << QStringList { first.join(""), second5.join("") };
        // Only a repeat of the last number kept is dropped, so the same number two rows apart is
        // sent twice.
        QTest::newRow("a repeat further apart goes again")
            << QStringList { n(1), n(2), n(1) } << QStringList { sent(n(1)) + sent(n(2)) + sent(n(1)) };
        // Blanks are removed and nine digits get the 00351 prefix. An eight-digit number and an
        // empty one are skipped, while the longer number starting with a plus is kept as typed.
        QTest::newRow("short numbers are skipped, blanks removed, long numbers kept") << QStringList { "912 345 678",
            "12345678", "+351912345679", "" } << QStringList { "00351912345678,+351912345679," };
        // A skipped short number sits between the two equal numbers, yet the second one is still
        // dropped as a repeat.
        QTest::newRow("a short number does not break a repeat")
            << QStringList { n(1), "123", n(1) } << QStringList { sent(n(1)) };
        QStringList shortFirst(25, QStringLiteral("1234"));
        shortFirst << n(1);
        // Batches are cut by rows, not by numbers sent. 25 short numbers give a first batch with
        // an empty to, and the 26th row starts the second.
        QTest::newRow("a batch with no number") << shortFirst << QStringList { "", sent(n(1)) };
    }
    void batches()
    {
        QFETCH(QStringList, numbers);
        QFETCH(QStringList, expected);
        QVector<SmsRecipient> rows;
        for (const QString& number : numbers)
            rows.append({ QStringLiteral("x"), number, QString(), 1 });
        QStringList got;
        for (const clinic::SmsBatch& b : TFsms::smsBatches(rows)) {
            got << b.to;
            // Each batch's count must equal its commas, since every number ends with one.
            QCOMPARE(b.numbers, int(b.to.count(QLatin1Char(','))));
        }
        QCOMPARE(got, expected);
    }

    // A campaign to 60 listed patients arrives as three requests; the user is told success only
    // when every request was accepted, otherwise how many failed.
    void campaignRun_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        // An empty status list means the recorder's default replies serve every request.
        QTest::newRow("all accepted") << QList<int> {} << false << int(BoxKind::Information) << campanhaEnviada;
        QTest::newRow("second batch fails")
            << QList<int> { 200, 500, 200 } << false << int(BoxKind::Warning)
            << "Atenção: falharam 1 de 3 envios (25 destinatários não receberam o Sms).\n"
               "O servidor de SMS recusou o pedido (resposta HTTP 500).\nResposta do servidor: Limite excedido";
        // With connections refused, all 3 requests fail and all 60 recipients are counted as not
        // reached.
        QTest::newRow("gateway down") << QList<int> {} << true << int(BoxKind::Warning)
                                      << "Atenção: falharam 3 de 3 envios (60 destinatários não receberam o Sms).\n"
                                         "O servidor de SMS recusou a ligação (127.0.0.1, porta %port).";
    }
    void campaignRun()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(bool, refuse);
        QFETCH(int, kind);
        QFETCH(QString, message);
        k.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"), [](db::Connection& c) {
            Clinic::patients(c, 60);
            // The schedule of 5 March 2031 at 09:07:30 must reach every batch as 20310305090730.
            Clinic::campaign(c, "Primavera", "Promoção #1 & #2", {}, {}, {}, {}, 1, QDate(2031, 3, 5), QTime(9, 7, 30));
        });
        gateway->replyStatuses = statuses;
        gateway->replyBody = "Limite excedido";
        if (refuse)
            gateway->refuseConnections();
        message.replace(QStringLiteral("%port"), QString::number(gateway->port()));
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        // A short pause between batches keeps the three-request run quick.
        w->pauseMs = 20;
        DialogScript boxes;
        click(w->cxButton1);
        QCOMPARE(w->dxMemData.size(), 60);
        boxes.expect(BoxKind(kind), message);
        click(w->cxButton7);
        QTRY_VERIFY_WITH_TIMEOUT(!w->running(), 10000);
        QVERIFY(boxes.allAnswered());
        if (refuse)
            return;
        QCOMPARE(gateway->requests().size(), 3);
        const int sizes[] = { 25, 25, 10 };
        int first = 1;
        for (int i = 0; i < 3; ++i) {
            const HttpRecorder::Request& got = gateway->requests()[i];
            QCOMPARE(got.keys(), (QStringList { "r", "session", "to", "from", "text", "scheduling" }));
            QCOMPARE(got.value("session"), QStringLiteral("conta.sá"));
            QCOMPARE(got.value("from"), QStringLiteral("Clínica"));
            // Campaign text keeps ç and ã, unlike the single SMS, while each # becomes nothing
            // (leaving the double blanks) and & becomes e.
            QCOMPARE(got.value("text"), QStringLiteral("Promoção  1 e  2"));
            QCOMPARE(got.value("scheduling"), QStringLiteral("20310305090730"));
            const QStringList to = got.value("to").split(',');
            // A to value that ends with a comma splits into one entry per number plus a final
            // empty entry.
            QCOMPARE(to.size(), sizes[i] + 1);
            // Each batch starts at the patient after the previous batch: 1, 26 and 51. For
            // example, the second batch starts with 00351910000026.
            QCOMPARE(to.first(), QStringLiteral("0035191%1").arg(first, 7, 10, QLatin1Char('0')));
            QVERIFY(to.last().isEmpty());
            first += sizes[i];
        }
    }

    // More patients than one read: the grid shows the first recipients and more as it scrolls,
    // and a run sends to every recipient of the listing, whatever the grid has shown.
    void longListingSentWhole()
    {
        const int total = 700; // odd numbers carry a mobile number, even ones a landline
        k.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"), [](db::Connection& c) {
            // Odd patient numbers get a 91 mobile and even ones a 22 landline, so half of the 700
            // patients are recipients.
            c.execute(QStringLiteral("execute block as declare n integer = 0; begin while (n < %1) do begin "
                                     "n = n + 1; insert into paciente (num_paciente, nome, contacto1, responsavel) "
                                     "values (:n, 'Paciente ' || :n, iif(mod(:n, 2) = 1, '91', '22') || "
                                     "lpad(cast(:n as varchar(7)), 7, '0'), 1); end end")
                          .arg(total));
            Clinic::campaign(c, "Inverno", "Olá");
        });
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        w->pauseMs = 1;
        DialogScript boxes;
        click(w->cxButton1);
        const int batch = int(db::Query::fetchBatch);
        QCOMPARE(w->dxMemData.size(), batch);
        QCOMPARE(w->ds_memdata->rowCount(), batch);
        // The listing read two fetch batches of patients to gather one batch of recipients, since
        // every other patient has no mobile.
        QCOMPARE(w->Qgeral->rowCount(), 2 * batch);
        QCOMPARE(w->ds_memdata->index(batch - 1, 1).data().toString(),
            QStringLiteral("91%1").arg(2 * batch - 1, 7, 10, QLatin1Char('0')));
        // Scrolling to the bottom lets the model fetch more. The loop stops once nothing is left,
        // or after 20 rounds.
        for (int i = 0; i < 20 && w->ds_memdata->canFetchMore({}); ++i) {
            w->cxGrid1->scrollToBottom();
            QCoreApplication::processEvents();
        }
        QCOMPARE(w->ds_memdata->rowCount(), total / 2);

        // Listing again resets the grid to its first recipients, so the run must not depend on
        // what the grid has loaded.
        click(w->cxButton1); // listed again: the first recipients only
        QCOMPARE(w->ds_memdata->rowCount(), batch);
        boxes.expect(BoxKind::Information, campanhaEnviada);
        click(w->cxButton7);
        QTRY_VERIFY_WITH_TIMEOUT(!w->running(), 20000);
        QVERIFY(boxes.allAnswered());
        QStringList sent;
        for (const HttpRecorder::Request& got : gateway->requests())
            sent += got.value("to").split(',', Qt::SkipEmptyParts);
        QCOMPARE(gateway->requests().size(), total / 2 / TFsms::batchRows);
        QCOMPARE(sent.size(), total / 2);
        QCOMPARE(sent.first(), QStringLiteral("00351910000001"));
        // The last recipient is patient 699, the highest odd number.
        QCOMPARE(sent.last(), QStringLiteral("0035191%1").arg(total - 1, 7, 10, QLatin1Char('0')));
        QCOMPARE(w->ds_memdata->rowCount(), total / 2);
    }

    // A gateway's rate limit counts on the whole pause: no request follows the answer to the one
    // before it sooner than the setting, however the program's timers round.
    void campaignPauseIsWhole()
    {
        const int batches = 8;
        k.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"), [](db::Connection& c) {
            Clinic::patients(c, batches * TFsms::batchRows);
            Clinic::campaign(c, "Pausa", "Olá");
        });
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        w->pauseMs = 1000;
        DialogScript boxes;
        click(w->cxButton1);
        boxes.expect(BoxKind::Information, campanhaEnviada);
        click(w->cxButton7);
        QTRY_VERIFY_WITH_TIMEOUT(!w->running(), 30000);
        QVERIFY(boxes.allAnswered());
        const QList<HttpRecorder::Request>& got = gateway->requests();
        QCOMPARE(got.size(), batches);
        for (int i = 1; i < got.size(); ++i) {
            // The gap runs from the answer to the previous request to the receipt of the next one,
            // in milliseconds. Every gap must be at least pauseMs.
            const double gapMs = double(got[i].receivedNs - got[i - 1].answeredNs) / 1e6;
            QVERIFY2(gapMs >= w->pauseMs, qPrintable(QStringLiteral("gap %1: %2 ms").arg(i).arg(gapMs)));
        }
    }

    // While a run goes on: the window takes no other action, a second send is impossible, the
    // side-bar item brings the window forward, and closing waits for the end of the run.
    void campaignRunKeepsItsWindow()
    {
        k.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"), [](db::Connection& c) {
            Clinic::patients(c, 30);
            Clinic::campaign(c, "Outono", "Olá");
            Clinic::campaign(c, "Inverno", "Adeus");
        });
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        // The guarded pointer goes null when the window is destroyed, which the end of the test
        // waits for.
        QPointer<TFsms> running(w);
        w->pauseMs = 300;
        // Both a pause and a reply delay of 300 ms keep the run going long enough for the checks
        // that follow.
        gateway->replyDelayMs = 300;
        DialogScript boxes;
        click(w->cxButton1);
        click(w->cxButton7);
        QVERIFY(w->running());
        // During the run, the send, list and new buttons and the name field must all be disabled.
        for (QWidget* c : { static_cast<QWidget*>(w->cxButton7), static_cast<QWidget*>(w->cxButton1),
                 static_cast<QWidget*>(w->cxButton2), static_cast<QWidget*>(w->cxNOME_CAMPANHA) })
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        QVERIFY(ui::guarded([&] { w->cxButton7Click(); })); // a second send does nothing
        // The run sends what it copied at its start, whatever the window shows afterwards.
        QVERIFY(ui::guarded([&] { w->Image6Click(); }));

        // The side bar must return the running window, not a new one, and bring its sub-window
        // forward.
        QVERIFY(k.openCampaigns() == w);
        QVERIFY(running);
        auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
        QVERIFY(sub);
        QCOMPARE(Fpai->mdiArea()->activeSubWindow(), sub);
        // Closing during the run must not take effect yet. The window is minimized only after the
        // run ends, with its send button enabled again.
        w->close();
        QVERIFY(!sub->isMinimized());

        boxes.expect(BoxKind::Information, campanhaEnviada);
        QTRY_VERIFY_WITH_TIMEOUT(!w->running(), 10000);
        QVERIFY(boxes.allAnswered());
        QTRY_VERIFY(sub->isMinimized());
        QVERIFY(w->cxButton7->isEnabled());
        // 30 patients make two requests, and the second send press added none.
        QCOMPARE(gateway->requests().size(), 2);
        QCOMPARE(gateway->requests()[0].value("text"), QStringLiteral("Olá"));
        QCOMPARE(gateway->requests()[1].value("text"), QStringLiteral("Olá"));

        // Once the run is over the side bar gives a new window again, with an empty list.
        TFsms* again = k.openCampaigns();
        QTRY_VERIFY(!running);
        QVERIFY(again && again->dxMemData.isEmpty());
    }

    // The hidden button opens the provider's public SMS page in the web-page window.
    void publicSmsPage()
    {
        k.setUp(QStringLiteral("Ana Sá"), QStringLiteral("ana123"),
            [](db::Connection& c) { Clinic::campaign(c, "Verão", "Olá"); });
        // A separate recorder serves the public page, so its requests are not mixed with the
        // gateway's.
        HttpRecorder page;
        page.replyBody = "<html><body>SMS</body></html>";
        net::setSmsPublicPageHost(page.baseUrl() + '/');
        TFsms* w = k.openCampaigns();
        QVERIFY(w);
        QVERIFY(!w->cxButton8->isVisible());
        ModalQueue modals;
        QString shown;
        // The web-page window is modal. Its handler records which window came up and waits up to
        // 20 s for the page request before accepting.
        modals.push([&](QDialog& d) {
            shown = d.objectName();
            d.show();
            page.waitFor(1, 20000);
            return int(QDialog::Accepted);
        });
        QVERIFY(ui::guarded([&] { w->cxButton8Click(); }));
        QVERIFY(modals.empty());
        QCOMPARE(shown, QStringLiteral("Fbrowser"));
        // After the modal returns, the web-page window must no longer exist.
        QVERIFY(!ui::windowExists(QStringLiteral("Fbrowser")));
        QVERIFY(!page.requests().isEmpty());
        QCOMPARE(page.requests().first().path, QStringLiteral("/enviar_sms.html"));
    }
};

// The test class is declared in this source file, so its moc output is included below.
TAVOMERA_TEST_MAIN(TestSms)
#include "tst_sms.moc"
