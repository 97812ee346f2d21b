#pragma once

// What the last request of a connection ran: the statements that reached the server, the
// first that failed, and its counts. The connection fills it; callers only read it.

#include <QString>

namespace vx {

struct TMySQLExecution {
    // ExecutedSQL is a front part of the text given (raw text: its bytes); ErrorSQL is shown.
    QString ExecutedSQL, ErrorSQL;
    double ExecutionTime = 0; // seconds
    qint32 RowsAffected = -1;
    qint32 WarningCount = -1;
    qint32 StatementCount = 0, ResultSetCount = 0;
};

} // namespace vx
