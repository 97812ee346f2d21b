/*
 * Presets the shared import wizard with a database and table, runs it and brings the window up to
 * date. LaunchImport takes the target from one row of the focused object list, picked by
 * SelectedListRow, or else from the navigator's focused node. After Execute it reports the changed
 * rows, and after a success it also stores the folder and triggers the refresh of the lists.
 */
#include "app/launchers/ImportLauncher.h"

#include "app/client/ClientActions.h"
#include "app/client/WClient.h"
#include "app/base/ImportDialog.h"
#include "app/base/MainAction.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/NavigatorPane.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"

#include <QDir>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

// The list's current item when it is selected, else its first selected one; -1: none.
int SelectedListRow(const TWClient &client)
{
    const QList<int> rows = client.Navigator()->SelectedListRows();
    const QString current = client.Navigator()->SelectedListItemName();
    // The current item may be outside the selection, so it counts only when a selected row has its
    // caption.
    for (int row : rows)
        if (client.Navigator()->ListModel()->Caption(row) == current)
            return row;
    return rows.isEmpty() ? -1 : rows.first();
}

} // namespace

bool LaunchImport(TWClient &client, int importType)
{
    TImportDialog *dialog = ImportDialog();
    if (!dialog)
        return false;
    // Every field, so that nothing of an earlier call, maybe of another window, stays.
    TCConnection *connection = client.Connection();
    dialog->Connection = connection;
    dialog->Database = nullptr;
    dialog->Table = nullptr;
    TObjectListModel *list = client.Navigator()->ListModel();
    // -1 stands for no list, no focus in it or no selection, and sends the choice to the navigator
    // branch below.
    const int row = client.Navigator()->IsObjectList(client.focusWidget()) && list ? SelectedListRow(client) : -1;
    if (connection && row >= 0 && list->ContainerKind() == kind::Server) {
        dialog->Database = connection->DatabaseByName(list->Caption(row));
    } else if (connection && row >= 0 && list->ContainerKind() == kind::Database) {
        dialog->Database = connection->DatabaseByName(client.Navigator()->SelectedDatabase());
        // Only a base table can be preset; for a view or routine row Table stays null and just the
        // database is given.
        if (dialog->Database && list->ItemKind(row) == kind::Table)
            dialog->Table = dialog->Database->BaseTableByName(list->Caption(row));
    } else if (connection) {
        const QString database = client.Navigator()->FocusedDatabase();
        dialog->Database = database.isEmpty() ? nullptr : connection->DatabaseByName(database);
        const QString table = client.Navigator()->FocusedTable();
        if (dialog->Database && !table.isEmpty())
            dialog->Table = dialog->Database->BaseTableByName(table);
    }
    dialog->ImportType = importType;
    dialog->OnLoadStream = nullptr;
    dialog->Text = nullptr;
    dialog->Path = client.ExplorerFolder() + QDir::separator();
    // -1 means no count is known, which keeps apart an import that changed 0 rows; only 0 and
    // above are shown.
    dialog->RowsChanged = -1;
    const bool imported = dialog->Execute();
    // A run that ended in an error also changed rows, or none.
    const qint64 rows = dialog->Connection == connection ? dialog->RowsChanged : -1;
    // The count is -1 too when the wizard ended on another connection, whose rows do not belong to
    // this window.
    if (!imported) {
        if (rows >= 0)
            client.ShowRowsChanged(rows);
        return false;
    }
    client.SetExplorerFolder(dialog->Path);
    // What the import changed is read again, whatever list shows it.
    client.Actions().ClientAction(u"aVRefreshAll"_s)->trigger();
    if (rows >= 0)
        client.ShowRowsChanged(rows);
    return true;
}

} // namespace vx
