#pragma once

// Puts the enabling rules' decisions into the object actions of a client window: which main
// and window actions are enabled, which edit action the properties items and the tool button
// run and which holds Alt+Enter, and which routines the object actions run while the
// navigator or the object list has the focus. The window gathers the focus and the selection;
// the facts about the objects come from the model here.

#include "app/base/ActionEnabling.h"
#include "app/navigator/ObjectCommands.h"

#include <QString>

#include <functional>

class QAction;
class QMenu;

namespace vx {

class TActionBinder;
class TCConnection;
class TMenuItem;

// The routines the object actions run while the window is active.
struct TObjectActionHandlers {
    TObjectCommands::THandlers Create;
    std::function<void()> Chart;
    // By the wizard's kind of import or export.
    std::function<void(int)> Import, Export;
};

// The routines that serve only the control with the focus.
struct TFocusedObjectHandlers {
    std::function<void()> Rename, Print, Copy, Paste;
    TObjectCommands::THandlers Commands;
};

class TActionEnabler {
public:
    TActionEnabler(TActionBinder &actions, std::function<TCConnection *()> connection);

    // The popups' own items: the navigator's properties at its end; the list's "Open" first
    // (running open) and its properties at its end.
    void CreateMenuItems(QMenu *navigator, QMenu *list, std::function<void()> open);
    // The definitions tool bar's properties button.
    void SetPropertiesButton(TMenuItem *button) { tbProperties_ = button; }
    TMenuItem *NavigatorProperties() const { return miNProperties_; }
    TMenuItem *ListProperties() const { return mlEProperties_; }
    TMenuItem *ListOpen() const { return mlOpen_; }
    void ApplyTexts();

    // What the model says about a database, table and column; the columns are read only with
    // needColumns or a column name.
    TEnablingFacts Facts(const QString &database, const QString &table, const QString &column,
                         bool needColumns) const;
    // A request of the session is waiting: reading the facts now would give it up.
    bool ConnectionBusy() const;
    // The states into the actions, the properties item and the tool button.
    void ApplyActionStates(const TActionStates &states, TMenuItem *properties);

    void BindObjectActions(TObjectActionHandlers handlers);
    void UnbindObjectActions();
    void BindFocusedObjectActions(TFocusedObjectHandlers handlers);
    // The control lost the focus: its actions are disabled and serve it no longer.
    void FocusExitObjects(bool navigator);

private:
    QAction *EnablingAction(const QString &name) const;

    TActionBinder &actions_;
    std::function<TCConnection *()> connection_;
    TMenuItem *miNProperties_ = nullptr;
    TMenuItem *mlEProperties_ = nullptr;
    TMenuItem *mlOpen_ = nullptr;
    TMenuItem *tbProperties_ = nullptr;
};

} // namespace vx
