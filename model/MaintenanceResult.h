#pragma once

// The outcome of CHECK, OPTIMIZE, REPAIR and ANALYZE TABLE: the server reports it in result rows
// (Table, Op, Msg_type, Msg_text), not as an error of the statement.

#include <QString>

namespace vx {

class TCConnection;
class TMySQLQuery;

// Reads the rows from the query's position on. Fails on an "error" row or when a table's last
// status is neither OK nor "Table is already up to date"; the first such text becomes the
// connection's LastErrorMessage and LastError becomes failedCode. A query whose rows are stored is
// put back on its first row, so that its reader sees them all.
bool MaintenanceSucceeded(TCConnection &connection, TMySQLQuery &query, int failedCode);

} // namespace vx
