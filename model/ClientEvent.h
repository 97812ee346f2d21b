#pragma once

// What the model tells the client windows of a connection: a list or object was cleared and
// will be read again, or a table's data browser dataset moved.

#include <QtGlobal>

#include <functional>
#include <typeindex>

namespace vx {

class TCConnection;
class TCDatabase;

enum TCClientEventType : quint8 {
    ceItemsChanged = 0,
    ceBeforeCancel = 1,
    ceBeforeClose = 2,
    ceBeforeOpen = 3,
    ceBeforeScroll = 4,
    ceAfterOpen = 5,
    ceAfterScroll = 6,
    ceAfterCancel = 7,
    ceAfterClose = 8,
    ceAfterPost = 9,
    ceBeforePost = 10,
};

struct TCClientEvent {
    // The class of the object or list that changed; the merge rule of the queue compares it.
    std::type_index ItemClass;
    TCClientEventType EventType;
    TCConnection *Connection;
    // As a rule the database of the change; none for server-level lists.
    TCDatabase *Data;
    // The changed object itself, compared by identity; none when a whole list changed.
    const void *Item;
};

using TCClientEventProc = std::function<void(const TCClientEvent &event)>;

} // namespace vx
