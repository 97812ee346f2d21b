#pragma once

// An editor dialog of one object kind, as the windows see it: the editors library registers it
// under its form name ("DDatabase", "DView", ...). The window sets the fields the dialog needs
// and prepares the working copy before each Execute, because the instance is kept between uses.

#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"

#include <memory>

namespace vx {

template <class T> class TObjectDialog {
public:
    virtual ~TObjectDialog() = default;

    // True to create an object, false to edit one.
    bool IsNew = false;
    // The context: the connection for databases, hosts, users and variables; the database for
    // tables, views, routines and events; the table for triggers, keys, columns and foreign keys.
    TCConnection *Connection = nullptr;
    TCDatabase *Database = nullptr;
    TCBaseTable *Table = nullptr;
    // The working copy: what the dialog shows and what OK leaves for the window's model
    // operation. It keeps the user's input when the dialog opens again after a failure.
    std::unique_ptr<T> NewObject;

    // True on OK.
    virtual bool Execute() = 0;
};

} // namespace vx
