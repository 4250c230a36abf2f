#pragma once

#include "db/Query.h"

#include <QMainWindow>
#include <QString>

class QLabel;
class QMdiArea;
class QTimer;
class QComboBox;
class QLineEdit;
class QCheckBox;
class QPushButton;
class QFrame;
class QStatusBar;

namespace ui {
class SideBar;
}

namespace clinic {

// Unit-level variables of the main window that the other windows share.
extern QString nome_utilizador;
extern int sincroniza_agenda;
extern int modo_remoto;

// The main window: the MDI frame, the one connection, the logged-in user and the live settings.
class TFpai : public QMainWindow {
    Q_OBJECT
public:
    explicit TFpai(QWidget* parent = nullptr);
    ~TFpai() override;

    // Connection and transaction shared by every query of every window.
    db::Connection* IBODatabase1;
    db::Query* Qutilizador;   // active users; after login its current row is the logged-in user
    db::DataSource* Ds_utilizador;
    db::Query* Qregisto;      // the live settings row (config with the highest ID)
    db::DataSource* Ds_config;

    // Permission checks called from the before-insert / before-edit / before-delete events.
    void verifica_inserir();
    void verifica_editar();
    void verifica_eliminar();

    QMdiArea* mdiArea() const { return mdi_; }
    // Shows a window as an MDI child of the main window.
    void showChild(QWidget* w);

    // Status bar panels (the patient list writes the user and the date).
    QLabel* statusUser = nullptr;
    QLabel* statusDate = nullptr;

protected:
    QMdiArea* mdi_ = nullptr;
};

extern TFpai* Fpai;

} // namespace clinic
