/*
 * Presets the shared transfer wizard with the window's connection and selected names as the
 * source, empties the destination and runs it.
 */
#include "app/launchers/TransferLauncher.h"

#include "app/client/WClient.h"
#include "app/base/TransferDialog.h"
#include "app/base/ObjectKinds.h"
#include "app/panes/NavigatorPane.h"

namespace vx {

bool LaunchTransfer(TWClient &client, bool transfer)
{
    TTransferDialog *dialog = TransferDialog();
    if (!dialog)
        return false;
    // Every field, so that nothing of an earlier call or drop, maybe of another window, stays.
    dialog->Transfer = transfer;
    dialog->MasterConnection = client.Connection();
    dialog->MasterDatabaseName = client.Navigator()->SelectedDatabase();
    dialog->MasterTableName.clear();
    // A table name is kept only along with a database name.
    if (!dialog->MasterDatabaseName.isEmpty()) {
        dialog->MasterTableName = client.Navigator()->SelectedTable();
        // With a database node selected, its object list supplies the name instead.
        if (dialog->MasterTableName.isEmpty() && client.Navigator()->SelectedImageIndex() == kind::Database)
            dialog->MasterTableName = client.Navigator()->SelectedListItemName();
    }
    dialog->SlaveConnection = nullptr;
    dialog->SlaveDatabaseName.clear();
    dialog->SlaveTableName.clear();
    return dialog->Execute();
}

} // namespace vx
