#pragma once

// The object commands of a client window, one table of object kinds: create and edit through
// the editor dialogs, delete, empty and rename after the program's confirmations. They act on
// the navigator's focused node or the object list's selected items, as the site shows them.

#include "app/navigator/ObjectPlace.h"

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class QModelIndex;

namespace vx {

class TObjectSite;

// The control whose focus the edit, delete and empty actions follow.
enum class TObjectSource { Navigator, List };

class TObjectCommands {
public:
    using THandlers = QList<std::pair<QString, std::function<void()>>>;

    explicit TObjectCommands(TObjectSite &site) : site_(site) {}

    // The create actions ("aDCreateTable" ...): they serve whichever control has the focus.
    THandlers CreateHandlers();
    // The edit, delete and empty actions for that control; a null handler: the action does
    // nothing there.
    THandlers FocusHandlers(TObjectSource source);
    // Runs that action's handler for the control; false when it has none there.
    bool Run(const QString &actionName, TObjectSource source);

    // Edits the object at the place through its dialog, again after each failure until
    // cancelled where its kind repeats; true when it changed.
    bool Edit(const TObjectPlace &place);

    // Whether a caption of that kind may be edited in place (list: also users and hosts).
    bool CanRename(int kind, bool list) const;
    // Commit a caption edit; false (caption kept) when refused or failed.
    bool RenameNode(const QModelIndex &node, const QString &newName);
    bool RenameListRow(int row, const QString &newName);

private:
    TObjectSite &site_;
};

} // namespace vx
