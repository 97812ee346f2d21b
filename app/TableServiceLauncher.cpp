/*
 * Opens the table service dialog, preset from a client window's connection and selection. The
 * presets narrow from connection to database to table, and a missing step leaves those below it
 * null.
 */
#include "app/TableServiceLauncher.h"

#include "app/TableServiceDialog.h"
#include "app/WClient.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"

namespace vx {

bool LaunchTableService(TWClient &client)
{
    TTableServiceDialog *dialog = TableServiceDialog();
    if (!dialog)
        return false;
    // Every field, so that nothing of an earlier call, maybe of another window, stays.
    dialog->PresetService = TTableServiceDialog::tsStored;
    dialog->Connection = client.Connection();
    const QString database = client.SelectedDatabase();
    dialog->Database =
        dialog->Connection && !database.isEmpty() ? dialog->Connection->DatabaseByName(database) : nullptr;
    // Cleared up front because the lookup below is skipped without a database.
    dialog->Table = nullptr;
    if (dialog->Database) {
        // The navigator's table comes first; the list's selected item counts only when no table is
        // selected there and the list has the focus.
        const QString table = client.SelectedTable();
        if (!table.isEmpty())
            dialog->Table = dialog->Database->BaseTableByName(table);
        else if (client.IsObjectList(client.focusWidget()) && !client.SelectedListItemName().isEmpty())
            dialog->Table = dialog->Database->BaseTableByName(client.SelectedListItemName());
    }
    // False can thus mean that no dialog was found or that Execute() returned false.
    return dialog->Execute();
}

} // namespace vx
