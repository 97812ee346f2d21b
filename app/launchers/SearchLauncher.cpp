/*
 * Presets the shared search wizard with the connection, database, table and column in use and runs
 * it. LauncherDatabase feeds LauncherTable, and only a table whose fields are present gets a
 * column, taken from the object list or else from the data grid. For a replace run the number of
 * changed rows is shown afterwards.
 */
#include "app/launchers/SearchLauncher.h"

#include "access/DataSet.h"
#include "app/client/WClient.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/launchers/LauncherSelection.h"
#include "app/base/SearchDialog.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/BaseTable.h"

#include <QAbstractItemView>

namespace vx {

namespace {

// The column selected in the object list of a table; empty when the list shows none.
QString SelectedListColumn(TWClient &client)
{
    if (!client.Navigator()->IsObjectList(client.focusWidget()) || client.Navigator()->SelectedListItemName().isEmpty())
        return {};
    const QModelIndex current = client.Navigator()->ListView()->selectionModel()->currentIndex();
    // The row's kind is checked because a table's list can hold other items, such as triggers,
    // whose name must not pass for a column.
    return current.isValid() && client.Navigator()->ListModel()->ItemKind(current.row()) == kind::Field
               ? client.Navigator()->SelectedListItemName()
               : QString();
}

} // namespace

bool LaunchSearch(TWClient &client, bool searchOnly)
{
    TSearchDialog *dialog = SearchDialog();
    if (!dialog)
        return false;
    // Every field, so that nothing of an earlier call, maybe of another window, stays.
    dialog->SearchOnly = searchOnly;
    dialog->Connection = client.Connection();
    dialog->Database = LauncherDatabase(client);
    dialog->Table = LauncherTable(client, dialog->Database);
    dialog->Field = nullptr;
    if (dialog->Table && dialog->Table->GetFields()) {
        const QString column = SelectedListColumn(client);
        TDBMySQLGrid *grid = client.DataBrowser()->Grid();
        if (!column.isEmpty())
            dialog->Field = dialog->Table->FieldByName(column);
        else if (client.GetView() == vwDataBrowser && grid && grid->hasFocus())
            if (const TField *field = grid->SelectedField())
                dialog->Field = dialog->Table->FieldByName(field->FieldName);
    }
    // -1 until the wizard sets a count, so a run that never got to replacing shows nothing, while
    // 0 replaced rows are shown.
    dialog->RowsChanged = -1;
    const bool ran = dialog->Execute();
    if (!searchOnly && dialog->RowsChanged >= 0)
        client.ShowRowsChanged(dialog->RowsChanged);
    return ran;
}

} // namespace vx
