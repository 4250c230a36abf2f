#pragma once

#include "db/Query.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui
{
class PictureButton;
}

namespace waitroom
{

using ui::PictureButton;

// The kiosk's main window: the one connection, every user for the staff login, the live settings
// row, the login panel and the scrolling footer under the waiting room.
class TFprincipal : public QWidget
{
    Q_OBJECT
public:
    explicit TFprincipal(QWidget* parent = nullptr);
    ~TFprincipal() override;

    db::Connection* IBODatabase1;
    db::Query* Qutilizador; // every user, active or not
    db::DataSource* Ds_utilizador;
    db::Query* Qregisto; // config ordered by id desc: the first row is the live settings row
    db::DataSource* Ds_config;

    QFrame* Panel1; // login panel
    QLabel* Image1; // the login panel's banner
    QComboBox* cxutilizador;
    QLineEdit* cxpassword;
    PictureButton* Image2; // the OK picture: login
    QPushButton* cxButton1; // footer settings
    QLabel* Image7; // logo, shown after login
    QLabel* Label1; // the scrolling footer

    void FormCreate();
    void FormResize();
    void cxutilizadorKeyDown();
    void cxpasswordKeyDown();
    void Image2Click();
    void cxButton1Click();
    void login();

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void fillUserList();
};

extern TFprincipal* Fprincipal;

// The program's start: the four windows in their order, only the main window shown.
void startUp();
// Destroys what startUp created (the program's end, and between tests).
void shutDown();

} // namespace waitroom
