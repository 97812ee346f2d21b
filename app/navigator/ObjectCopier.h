#pragma once

// Copy and paste of objects: references to the focused or selected objects of the navigator
// or the object list onto the clipboard, and clones, under free names, of the objects the
// clipboard names in the window's session.

#include "app/navigator/ObjectCommands.h"
#include "app/navigator/ObjectPlace.h"

#include <QList>

#include <functional>
#include <optional>

namespace vx {

class TActionBinder;
class TCConnection;
class TObjectListModel;
class TSSession;

// What the copier reads of its window.
struct TObjectCopySight {
    // Null once the window gave its connection back.
    std::function<TCConnection *()> Connection;
    std::function<TSSession *()> Session;
    // The control with the focus: the navigator, the object list or (nullopt) another one.
    std::function<std::optional<TObjectSource>()> FocusedSource;
    // The navigator's focused node, and its selected node whose children the list shows.
    std::function<TObjectPlace()> FocusedNode;
    std::function<TObjectPlace()> SelectedNode;
    std::function<TObjectListModel *()> List;
    std::function<QList<int>()> SelectedListRows;
    // The kind whose children the list shows.
    std::function<int()> ListKind;
    // A copy changed what paste offers to the control.
    std::function<void(TObjectSource)> ClipboardChanged;
};

class TObjectCopier {
public:
    TObjectCopier(TActionBinder &actions, TObjectCopySight sight);

    void CopyObjects();
    void PasteObjects();

private:
    TActionBinder &actions_;
    TObjectCopySight sight_;
};

} // namespace vx
