#pragma once

// What the object commands see of the window that runs them: the connection, the navigator's
// focused node, the object list with its selection, and the effects a command has on them.

#include "app/navigator/ObjectPlace.h"

#include <QList>

class QModelIndex;

namespace vx {

class TCConnection;
class TObjectListModel;
class TWClient;

class TObjectSite {
public:
    virtual ~TObjectSite() = default;

    virtual TCConnection *Connection() const = 0;
    // The node the navigator's actions act on (kind None: none).
    virtual TObjectPlace FocusedPlace() const = 0;
    // A navigator node: its kind, caption and the database and table above it.
    virtual TObjectPlace NodePlace(const QModelIndex &node) const = 0;
    virtual TObjectListModel *List() const = 0;
    // Model rows of the list's selected items, in list order.
    virtual QList<int> SelectedListRows() const = 0;
    // The database and table of the navigator's selected node, whose children the list shows.
    virtual TObjectPlace ListNode() const = 0;
    // The object list has the keyboard focus.
    virtual bool ListHasFocus() const = 0;
    // The window the server dialog belongs to.
    virtual TWClient *Window() const = 0;

    // The list shows what the server holds now (its accounts and processes change no model).
    virtual void ListChanged() = 0;
    // Data was emptied: what shows it is read again.
    virtual void ContentChanged() = 0;
    virtual void TableDropped(const QString &name) = 0;
    // Items of the list are about to be deleted.
    virtual void ListDeleting() = 0;
    // An item of the list was renamed.
    virtual void ListItemRenamed() = 0;
};

} // namespace vx
