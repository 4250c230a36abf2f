#pragma once

#include "net/HttpSender.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QString>
#include <QTime>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;

namespace ui
{
class DBDateEdit;
}

namespace clinic
{

// One free-text SMS to one mobile number, now or at a chosen moment. The patient card creates it
// with the sender and the number filled, shows it modally and destroys it.
class TFenvio_sms : public QDialog
{
    Q_OBJECT
public:
    explicit TFenvio_sms(QWidget* parent = nullptr);
    ~TFenvio_sms() override;

    QLabel* Image1; // banner
    QFrame* Panel1;
    QLineEdit* dxde; // "De", read-only: the clinic's sender id
    QLineEdit* dxpara; // "Para"
    QPlainTextEdit* dxtexto; // "Texto", at most 160 characters
    QLabel* cxLabel4; // "Caracteres n de 160"
    QCheckBox* cxagenda; // "Agendar envio"
    ui::DBDateEdit* cxDBDateEdit1; // schedule date (unbound)
    QTimeEdit* cxDBTimeEdit1; // schedule time (unbound)
    QPlainTextEdit* Memo1; // hidden: the gateway's reply
    net::HttpSender* WebBrowser1; // carries the request and brings the reply back
    QPushButton* Button1; // send
    QPushButton* Button2; // hidden, "sms": the same send

    static constexpr int maxChars = 160;

    void dxtextoPropertiesChange();
    void Button1Click();
    void Button2Click();
    void WebBrowser1DocumentComplete(const net::HttpSender::Reply& reply);

    // True from a send until its reply (or failure) is in.
    bool waiting() const { return waiting_; }

    // Characters as the gateway counts them: a line break is two.
    static int charCount(const QString& text);
    // `after` (the memo's text after a change to `before`) with only as much of what was added
    // as fits in maxChars; cursor: the end of what was kept of it.
    static QString fitted(const QString& before, const QString& after, int* cursor);
    // The text with "#" removed, "&" as "e" and the accented a, e, c and i that the gateway
    // mangles written without their accents; every other character as typed.
    static QString smsText(const QString& text);

protected:
    void done(int r) override;

private:
    bool waiting_ = false;
    QString lastText_; // the memo's text before the last change, to cut at the 160th character
};

extern TFenvio_sms* Fenvio_sms;

} // namespace clinic
