#pragma once

#include <QString>

namespace vx {
class TCConnection;
}

namespace vx::bench {

// Our SQL export's file of one table (structure and rows), without a USE: whoever loads it
// chooses the database. Raises when the table is missing or the export fails.
void WriteOwnDump(TCConnection &connection, const QString &database, const QString &table, const QString &path);

} // namespace vx::bench
