/*
 * Fills the shared export wizard from what has the focus in a client window and runs it.
 * LaunchExport hands over the data grid when the focus is in it; otherwise ExportObjects walks the
 * object list's selected rows, or else the navigator's focused node, and gathers model objects
 * through a TObjectCollector. The wizard outlives the call, so its fields are set before Execute,
 * and the file name it leaves behind gives the folder for the next start.
 */
#include "app/launchers/ExportLauncher.h"

#include "app/client/WClient.h"
#include "app/grid/DBMySQLGrid.h"
#include "app/base/ExportDialog.h"
#include "app/base/ObjectKinds.h"
#include "app/navigator/ObjectListModel.h"
#include "app/panes/DataBrowserPane.h"
#include "app/panes/NavigatorPane.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Event.h"
#include "model/Function.h"
#include "model/Procedure.h"
#include "model/Routines.h"
#include "model/Table.h"
#include "model/Tables.h"
#include "model/ToolsTables.h"
#include "model/Trigger.h"
#include "model/Triggers.h"
#include "model/View.h"

#include <QDir>
#include <QFileInfo>

namespace vx {

namespace {

// Collects the objects in the wizard's order; one no longer found is left out.
class TObjectCollector {
public:
    // Lookups by name can be passed in unchecked, since a null pointer is dropped here; duplicates
    // are not filtered.
    template <class T> void Add(T *object)
    {
        if (object)
            objects_.emplace_back(object);
    }

    // The database's triggers of that table (its exact name), in the server's order.
    void AddTableTriggers(TCDatabase &database, const QString &tableName)
    {
        if (!database.Triggers)
            return;
        // QString's == heeds case: a trigger on "Orders" is not taken for the table "orders".
        for (int i = 0; i < database.Triggers->Count(); ++i)
            if (TCTrigger *trigger = database.Triggers->GetTrigger(i); trigger->TableName == tableName)
                Add(trigger);
    }

    // The table goes in before its triggers, because a trigger can only be created on a table that
    // exists.
    void AddTable(TCDatabase &database, TCTable *table)
    {
        if (!table)
            return;
        Add(table);
        AddTableTriggers(database, table->Name);
    }

    // Every table and view of the database's list.
    void AddTables(TCDatabase &database)
    {
        if (!database.Tables)
            return;
        const int count = database.Tables->GetCount();
        for (int i = 0; i < count; ++i)
            Add(database.Tables->GetTable(i));
    }

    // Its tables and views, then its routines and its triggers; never its events.
    void AddDatabase(TCDatabase &database)
    {
        AddTables(database);
        if (database.Routines)
            for (int i = 0; i < database.Routines->Count(); ++i)
                Add(database.Routines->GetRoutine(i));
        // Triggers are added once for the whole database here, which is why the tables above come
        // from AddTables and not from AddTable, which would add them a second time.
        if (database.Triggers)
            for (int i = 0; i < database.Triggers->Count(); ++i)
                Add(database.Triggers->GetTrigger(i));
    }

    std::vector<TExportObject> Take() { return std::move(objects_); }

private:
    std::vector<TExportObject> objects_;
};

// Finds one row of a database's list again by kind and name. A base table brings its triggers
// along, other kinds come alone, and a kind not listed adds nothing.
void AddDatabaseListItem(TObjectCollector &objects, TCDatabase &database, int itemKind, const QString &name)
{
    switch (itemKind) {
    case kind::Table: objects.AddTable(database, database.BaseTableByName(name)); break;
    case kind::View: objects.Add(database.ViewByName(name)); break;
    case kind::Procedure: objects.Add(static_cast<TCRoutine *>(database.ProcedureByName(name))); break;
    case kind::Function: objects.Add(static_cast<TCRoutine *>(database.FunctionByName(name))); break;
    case kind::Event: objects.Add(database.EventByName(name)); break;
    case kind::Trigger: objects.Add(database.TriggerByName(name)); break;
    default: break;
    }
}

// What an export from the window's focus covers, in the wizard's order.
std::vector<TExportObject> ExportObjects(TWClient &client, TCConnection &connection)
{
    TObjectCollector objects;
    const QList<int> rows = client.Navigator()->SelectedListRows();
    TObjectListModel *list = client.Navigator()->ListModel();
    // With the focus in the list but no row selected, the navigator's node below decides instead.
    if (client.Navigator()->IsObjectList(client.focusWidget()) && list && !rows.isEmpty()) {
        TCDatabase *database = connection.DatabaseByName(client.Navigator()->SelectedDatabase());
        switch (list->ContainerKind()) {
        // A selected database gives its tables and views alone here, without the routines and
        // triggers that AddDatabase would add.
        case kind::Server:
            for (int row : rows)
                if (list->ItemKind(row) == kind::Database)
                    if (TCDatabase *selected = connection.DatabaseByName(list->Caption(row)))
                        objects.AddTables(*selected);
            break;
        case kind::Database:
            if (database)
                for (int row : rows)
                    AddDatabaseListItem(objects, *database, list->ItemKind(row), list->Caption(row));
            break;
        case kind::Table:
            if (database)
                for (int row : rows)
                    if (list->ItemKind(row) == kind::Trigger)
                        objects.Add(database->TriggerByName(list->Caption(row)));
            break;
        default: break;
        }
        // Returned even when empty: rows that match no case do not make the navigator's node
        // count.
        return objects.Take();
    }

    const QString databaseName = client.Navigator()->FocusedDatabase();
    TCDatabase *database = databaseName.isEmpty() ? nullptr : connection.DatabaseByName(databaseName);
    const QString tableName = client.Navigator()->FocusedTable();
    // Tested before the table name, so a focused trigger is exported alone even if FocusedTable
    // names its table.
    if (client.Navigator()->FocusedImageIndex() == kind::Trigger) {
        if (database)
            objects.Add(database->TriggerByName(client.Navigator()->FocusedName()));
    } else if (!tableName.isEmpty()) {
        if (database)
            objects.AddTable(*database, database->TableByName(tableName));
    } else if (!databaseName.isEmpty()) {
        // A name that is no longer found leaves the list empty; the whole session is meant only
        // when no database is named.
        if (database)
            objects.AddDatabase(*database);
    } else {
        // The whole session: the server's own schemas stay out (a file of them reloads as
        // damage to another server's accounts, or not at all).
        for (TCDatabase *each : ToolsDatabases(connection))
            objects.AddDatabase(*each);
    }
    return objects.Take();
}

} // namespace

bool LaunchExport(TWClient &client, int exportType)
{
    TExportDialog *dialog = ExportDialog();
    if (!dialog)
        return false;
    // Every field, so that nothing of an earlier call, maybe of another window, stays.
    dialog->DBObjects.clear();
    dialog->Connection = client.Connection();
    dialog->DBGrid = nullptr;
    TDBMySQLGrid *grid = client.DataBrowser()->Grid();
    const QWidget *focused = client.focusWidget();
    // The focus may sit on a child of the grid, such as a cell editor, and isAncestorOf does not
    // count the grid itself, hence both tests.
    if (grid && focused && (focused == grid || grid->isAncestorOf(focused)))
        dialog->DBGrid = grid;
    else if (dialog->Connection)
        dialog->DBObjects = ExportObjects(client, *dialog->Connection);
    dialog->SQLText.reset();
    dialog->FileBytes.reset();
    dialog->ExportType = exportType;
    // The separator at the end marks the text as a folder: "/home/me" becomes "/home/me/".
    dialog->DefaultFilename = client.ExplorerFolder() + QDir::separator();
    const bool written = dialog->Execute();
    // A print goes through a temporary file, which is no folder to start in.
    if (written && exportType != TExportDialog::etPrint && !dialog->Filename.isEmpty())
        client.SetExplorerFolder(QFileInfo(dialog->Filename).absolutePath());
    return written;
}

} // namespace vx
