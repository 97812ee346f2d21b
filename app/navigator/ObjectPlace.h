#pragma once

// Where an object command finds its object: a navigator node or an item of the object list,
// by kind, the database and table it belongs to and its caption.

#include "app/base/ObjectKinds.h"

#include <QString>

namespace vx {

struct TObjectPlace {
    int Kind = kind::None;
    // The database of a database, table, view or their parts; the table of a table, view or
    // their parts.
    QString Database;
    QString Table;
    QString Name;
    // The list's row of the item; -1 for a navigator node.
    int Row = -1;
};

} // namespace vx
