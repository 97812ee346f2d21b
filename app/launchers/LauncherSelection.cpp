/*
 * Turns the navigator's selected names into model objects for the launchers. LauncherTable
 * searches in the database it is given, so LauncherDatabase is called first, and its null may be
 * passed on.
 */
#include "app/launchers/LauncherSelection.h"

#include "app/client/WClient.h"
#include "app/panes/NavigatorPane.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"

namespace vx {

TCDatabase *LauncherDatabase(TWClient &client)
{
    const QString database = client.Navigator()->SelectedDatabase();
    return client.Connection() && !database.isEmpty() ? client.Connection()->DatabaseByName(database) : nullptr;
}

TCBaseTable *LauncherTable(TWClient &client, TCDatabase *database)
{
    if (!database)
        return nullptr;
    const QString table = client.Navigator()->SelectedTable();
    // A table name in the navigator settles it: if it names no base table, the list is not asked.
    if (!table.isEmpty())
        return database->BaseTableByName(table);
    if (client.Navigator()->IsObjectList(client.focusWidget()) && !client.Navigator()->SelectedListItemName().isEmpty())
        return database->BaseTableByName(client.Navigator()->SelectedListItemName());
    return nullptr;
}

} // namespace vx
