#pragma once

// The table maintenance wizard as the windows see it: the tools' dialogs register it under the
// form name "DTableService".

#include "access/MySQLConnection.h"
#include "settings/Sessions.h"

namespace vx {

class TCBaseTable;
class TCConnection;
class TCDatabase;

class TTableServiceDialog {
public:
    // 0: the operations stored in the preferences, stored back; else only that one, not stored.
    enum : quint8 { tsStored = 0, tsCheck = 1, tsAnalyze = 2, tsRepair = 3, tsOptimize = 4, tsFlush = 5 };

    virtual ~TTableServiceDialog();

    quint8 PresetService = tsStored;
    // The session, database and table selected when the wizard opens (none: nothing is).
    TCConnection *Connection = nullptr;
    TCDatabase *Database = nullptr;
    TCBaseTable *Table = nullptr;
    // How the connections the wizard opens log in and wait (the main window's).
    TMySQLExecuteThreadEvent OnExecute;
    TSessionLoginEvent OnDBLogin;

    // Shows the wizard; true when it closed after a run.
    virtual bool Execute() = 0;
};

// The registered dialog; nullptr when no library registered one.
TTableServiceDialog *TableServiceDialog();

} // namespace vx
