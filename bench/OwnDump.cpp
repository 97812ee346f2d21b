/*
 * Looks one table up through the connection's model and runs the SQL export over it into a file,
 * with every failure on the way raised as an exception.
 */
#include "bench/OwnDump.h"

#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "tools/ExportSQL.h"

#include <stdexcept>

namespace vx::bench {

void WriteOwnDump(TCConnection &connection, const QString &database, const QString &table, const QString &path)
{
    connection.Databases->Clear();
    TCDatabase *in = connection.DatabaseByName(database);
    // An unknown database gives a null here too, so the one check below covers both.
    TCTable *source = in ? in->TableByName(table) : nullptr;
    if (!source)
        throw std::runtime_error("no source table");
    TTExportSQL tool(connection, 65001, path);
    if (tool.CreateError())
        throw std::runtime_error("cannot write the dump");
    tool.Structure = true;
    tool.Data = true;
    tool.UseDatabase = false;
    tool.AddDBObject(*source);
    // Set before Execute: the first error reported raises instead of being answered with an
    // action.
    tool.OnError = [](TTools &, const TToolsError &error, const TToolsItem &, TDataAction &) {
        throw std::runtime_error("export: " + error.ErrorMessage.toStdString());
    };
    tool.Execute();
}

} // namespace vx::bench
