#pragma once

// The record toolbar of the data windows: New, Edit, Save, Cancel, Delete (on screen in this
// order) and First, Prior, Next, Last over one DataSource. The buttons are never disabled: each
// action checks the dataset's state and does nothing in the wrong one (New and Edit while
// browsing, Save and Cancel while editing, Delete on a non-empty set after
// "Deseja eliminar este registo?"). Every action runs guarded; after a successful one the
// matching signal is emitted so the window can add its own steps.

#include "db/Query.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QToolButton;
class QHBoxLayout;
class QAbstractButton;

namespace ui
{

class RecordToolbar : public QWidget
{
    Q_OBJECT
public:
    enum Button { New, Edit, Save, Cancel, Delete, First, Prior, Next, Last };

    explicit RecordToolbar(QWidget* parent = nullptr);
    explicit RecordToolbar(db::DataSource* ds, QWidget* parent = nullptr);

    void setDataSource(db::DataSource* ds) { ds_ = ds; }
    db::DataSource* dataSource() const { return ds_; }

    // Yes/No question before Cancel; empty (default) = cancel without asking.
    void setCancelQuestion(const QString& q) { cancelQuestion_ = q; }
    QString cancelQuestion() const { return cancelQuestion_; }
    // Question before Delete; default "Deseja eliminar este registo?".
    void setDeleteQuestion(const QString& q) { deleteQuestion_ = q; }
    QString deleteQuestion() const { return deleteQuestion_; }

    // Replaces what a button does once its state test has passed (and, for Delete and a
    // Cancel with a question, after Yes). Pass an empty function to restore the default.
    void setAction(Button b, std::function<void()> action);

    QToolButton* button(Button b) const;
    void setNavigatorVisible(bool visible);
    // Adds a window's own button after the toolbar's buttons.
    void addButton(QAbstractButton* b);
    void setButtonSize(const QSize& s);

    // What the buttons do (guarded); true when the action ran and succeeded.
    bool doNew();
    bool doEdit();
    bool doSave();
    bool doCancel();
    bool doDelete();
    bool doFirst();
    bool doPrior();
    bool doNext();
    bool doLast();

    // The toolbar's pictures, drawn here.
    static QIcon picture(Button b, const QSize& size = { 32, 32 });

Q_SIGNALS:
    void afterNew();
    void afterEdit();
    void afterSave();
    void afterCancel();
    void afterDelete();
    void afterMove();

private:
    db::Query* dataset() const;
    bool run(Button b, const std::function<void()>& standard);
    QPointer<db::DataSource> ds_;
    QString cancelQuestion_;
    QString deleteQuestion_;
    QToolButton* buttons_[9] = {};
    std::function<void()> actions_[9];
    QHBoxLayout* layout_ = nullptr;
};

} // namespace ui
