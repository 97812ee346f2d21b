#pragma once

// What the wizards offer a tool to work on: a session's databases without the server's own
// schemas, and a database's tables. Shared by the data tools and the table maintenance.

#include <QStringList>

#include <vector>

namespace vx {

class TCConnection;
class TCDatabase;

// Which tables a tool takes: ones with data of their own (a data tool), or every base table
// the server can check and repair (the maintenance).
enum class TToolsTableUse { Data, Maintenance };

// The base tables by name (case-insensitively, as the navigator), never views or system views. For data also no sequences, no
// MERGE tables (their rows are other tables') and no backups ("..._bak").
QStringList ToolsTableNames(TCDatabase &database, TToolsTableUse use = TToolsTableUse::Data);

// The session's databases, leaving out mysql, information_schema, performance_schema and sys
// (any case): a session-wide run must not touch accounts and server state.
std::vector<TCDatabase *> ToolsDatabases(TCConnection &connection);
// Whether a database is one of those four.
bool IsServerSchema(const QString &databaseName);

} // namespace vx
