#pragma once

// What each kind of object offers the object commands: its create and edit through the editor
// dialogs, its delete, empty and rename after the program's confirmations, the texts of its
// questions, all in one table of kinds.

#include "app/navigator/ObjectPlace.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <span>

namespace vx {

class TCBaseTable;
class TCConnection;
class TObjectSite;

// The list's items of one kind (or of one group of kinds), deleted together.
struct TListItems {
    int Kind;
    QList<int> Rows;
    QStringList Names;
};

// The question before emptying one object; false leaves it.
using TAsk = std::function<bool(const QString &name)>;
// Whether a caption of the kind may be edited in place (list: in the object list).
using TRenameRule = bool (*)(const TCConnection *connection, bool list);

// What one kind of object offers. The noun names its actions: aDCreate<Noun>, aDEdit<Noun> and
// aDDelete<Noun>; two kinds may share a noun (procedures and functions are routines).
struct TObjectKind {
    int Kind;
    const char *Noun;
    void (*Create)(TObjectSite &);
    bool (*Edit)(TObjectSite &, const TObjectPlace &);
    // Only from the object list (the navigator shows no such node).
    bool ListOnly;
    // Without a selection the list's properties are its node's.
    bool EditsListNode;
    // The list's selection edited another way than its first item.
    void (*EditSelection)(TObjectSite &, const QList<int> &rows);
    // The question for deleting one; 0: never deleted.
    int DeleteText;
    void (*DeleteOne)(TObjectSite &, const TObjectPlace &);
    // The kind whose items one list delete sends together with this kind's.
    int DeleteGroup;
    bool (*DeleteMany)(TObjectSite &, const TListItems &);
    // A table part's removal from a copy of its table.
    void (*RemovePart)(TCBaseTable &copy, const QString &caption, const TCConnection &);
    // More for the question of a list delete.
    QString (*DeleteNote)(TObjectSite &, const QList<int> &rows);
    // The deletes of the list's items follow from the model's change events; the others'
    // lists are read again.
    bool ListFollowsModel;
    // The question for emptying one, and for emptying several items of this kind's list.
    int EmptyText;
    std::optional<bool> (*Empty)(TObjectSite &, const TObjectPlace &, const TAsk &);
    int EmptyManyText;
    TRenameRule CanRename;
    bool (*Rename)(TObjectSite &, const TObjectPlace &, const QString &);
    // The server's hosts table must be there.
    bool NeedsHosts;

    // Every kind, in the table's order: the first kind of a noun names its actions.
    static std::span<const TObjectKind> All();
    // The table's row for a navigator node's or a list item's kind; nullptr for none.
    static const TObjectKind *Of(int itemKind);
};

// What the commands share with the kinds' operations.
namespace objectkind {

// The program's text of that number.
QString Text(int number, const QString &p1 = {});
// A yes-or-no question: only Yes goes on.
bool Confirm(int text, const QString &name, int caption = 101);
// The place of a list's item: a database item names its database, a table or view item its
// table; the others belong to the list's node.
TObjectPlace ListPlace(TObjectSite &site, int row);
bool HostsAvailable(TObjectSite &site);

} // namespace objectkind

} // namespace vx
