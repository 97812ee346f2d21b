#include "app/launchers/TableServiceLauncher.h"

#include "app/launchers/LauncherSelection.h"
#include "app/base/TableServiceDialog.h"
#include "app/client/WClient.h"

namespace vx {

bool LaunchTableService(TWClient &client)
{
    TTableServiceDialog *dialog = TableServiceDialog();
    if (!dialog)
        return false;
    // Every field, so that nothing of an earlier call, maybe of another window, stays.
    dialog->PresetService = TTableServiceDialog::tsStored;
    dialog->Connection = client.Connection();
    dialog->Database = LauncherDatabase(client);
    dialog->Table = LauncherTable(client, dialog->Database);
    return dialog->Execute();
}

} // namespace vx
