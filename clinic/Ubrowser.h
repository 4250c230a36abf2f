#pragma once

#include <QDialog>

class QFrame;
class QPushButton;
class QUrl;
class QWebEngineView;

namespace clinic
{

// A web page chosen by the opener: the opener creates the window, tells WebBrowser1 where to go,
// shows it modally and destroys it. The window itself knows no address.
class TFbrowser : public QDialog
{
    Q_OBJECT
public:
    explicit TFbrowser(QWidget* parent = nullptr);
    ~TFbrowser() override;

    QWebEngineView* WebBrowser1;
    QFrame* Panel1;
    QPushButton* cxButton7; // reload

    // Same as WebBrowser1->load(url), for the openers.
    void navigate(const QUrl& url);
    void cxButton7Click();
};

extern TFbrowser* Fbrowser;

} // namespace clinic
