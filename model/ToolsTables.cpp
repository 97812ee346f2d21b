/*
 * Builds the lists of databases and tables a tool can be run on, taken from the model's Databases
 * and Tables lists. ToolsTableNames filters one database's tables by their use and sorts the names
 * without regard to case; names equal but for case keep their list order. ToolsDatabases drops the
 * databases that IsServerSchema recognises. A missing list gives an empty result in both.
 */
#include "model/ToolsTables.h"

#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/Engines.h"
#include "model/Tables.h"

#include <algorithm>

namespace vx {

QStringList ToolsTableNames(TCDatabase &database, TToolsTableUse use)
{
    QStringList names;
    if (!database.Tables)
        return names;
    TCTables &tables = *database.Tables;
    for (int i = 0, count = tables.GetCount(); i < count; ++i) {
        const TCBaseTable *table = tables.GetBaseTable(i);
        if (!table || dynamic_cast<const TCSystemView *>(table))
            continue;
        // Maintenance skips this whole test, so sequences, MERGE tables and "_bak" names stay in
        // its list. A table whose Engine is null is not taken for a MERGE table.
        if (use == TToolsTableUse::Data &&
            (tables.TableType(table).compare(QLatin1String("SEQUENCE"), Qt::CaseInsensitive) == 0 ||
             (table->Engine && table->Engine->IsMerge()) || table->Name.endsWith(QLatin1String("_bak"))))
            continue;
        names.append(table->Name);
    }
    // As the navigator lists them, whatever order the server sent.
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool IsServerSchema(const QString &databaseName)
{
    static const QStringList system = {QStringLiteral("mysql"), QStringLiteral("information_schema"),
                                       QStringLiteral("performance_schema"), QStringLiteral("sys")};
    return system.contains(databaseName, Qt::CaseInsensitive);
}

std::vector<TCDatabase *> ToolsDatabases(TCConnection &connection)
{
    std::vector<TCDatabase *> databases;
    if (!connection.Databases)
        return databases;
    for (int i = 0, count = connection.Databases->Count(); i < count; ++i) {
        TCDatabase *database = connection.Databases->GetDatabase(i);
        // The vector holds plain pointers and owns none of the databases.
        if (database && !IsServerSchema(database->Name))
            databases.push_back(database);
    }
    return databases;
}

} // namespace vx
