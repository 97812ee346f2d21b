#pragma once

// What the wizards offer a tool to work on: a session's databases without the server's own
// schemas, and a database's tables with data of their own.

#include <QStringList>

#include <vector>

namespace vx {

class TCConnection;
class TCDatabase;

// The base tables, in list order: no views, system views or sequences, no MERGE tables (their
// rows are other tables'), no backups ("..._bak").
QStringList ToolsTableNames(TCDatabase &database);

// The session's databases, leaving out mysql, information_schema, performance_schema and sys
// (any case): a session-wide run must not touch accounts and server state.
std::vector<TCDatabase *> ToolsDatabases(TCConnection &connection);

} // namespace vx
