#pragma once

// The transfer and synchronisation wizard as the windows see it: the tools' dialogs register it
// under the form name "DTransfer".

#include "access/MySQLConnection.h"
#include "settings/Sessions.h"

#include <QString>

namespace vx {

class TCConnection;

class TTransferDialog {
public:
    virtual ~TTransferDialog();

    // True: transfer (source and destination); false: synchronise (master and slave).
    bool Transfer = true;
    // The sessions, databases and tables selected when the wizard opens (none / empty: nothing is).
    TCConnection *MasterConnection = nullptr;
    QString MasterDatabaseName;
    QString MasterTableName;
    TCConnection *SlaveConnection = nullptr;
    QString SlaveDatabaseName;
    QString SlaveTableName;
    // How the connections the wizard opens log in and wait (the main window's).
    TMySQLExecuteThreadEvent OnExecute;
    TSessionLoginEvent OnDBLogin;

    // Shows the wizard; true when it closed after a run.
    virtual bool Execute() = 0;
};

// The registered dialog; nullptr when no library registered one.
TTransferDialog *TransferDialog();

} // namespace vx
