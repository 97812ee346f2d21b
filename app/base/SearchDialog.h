#pragma once

// The find and replace wizard as the windows see it: the tools' dialogs register it under the form
// name "DSearch".

#include "access/MySQLConnection.h"
#include "settings/Sessions.h"

#include <QString>

#include <functional>

namespace vx {

class TCBaseTable;
class TCConnection;
class TCDatabase;
class TCField;

// Opens a client window of the session at the address; false when none opened.
using TOpenSessionWindowEvent = std::function<bool(TSSession &session, const QString &address)>;

class TSearchDialog {
public:
    virtual ~TSearchDialog();

    // True: find; false: replace.
    bool SearchOnly = true;
    // The session, database, table and field selected when the wizard opens (none: nothing is).
    TCConnection *Connection = nullptr;
    TCDatabase *Database = nullptr;
    TCBaseTable *Table = nullptr;
    TCField *Field = nullptr;
    // How the connections the wizard opens log in and wait (the main window's).
    TMySQLExecuteThreadEvent OnExecute;
    TSessionLoginEvent OnDBLogin;
    // Used for a hit whose session has no client window open.
    TOpenSessionWindowEvent OnOpenSessionWindow;

    // The rows the last replace changed through Connection (any session's when none is
    // given); -1: no replace ran.
    qint64 RowsChanged = -1;

    // Shows the wizard; true when it closed after a run.
    virtual bool Execute() = 0;
};

// The registered dialog; nullptr when no library registered one.
TSearchDialog *SearchDialog();

} // namespace vx
