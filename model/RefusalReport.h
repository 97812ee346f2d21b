#pragma once

// Statements the model refuses to send end in one message on the program's error display,
// like a server's error; raised where there is no display.

#include "access/Errors.h"
#include "model/Connection.h"

namespace vx {

inline void ReportRefusal(TCConnection &connection, const QString &message)
{
    const TCConnection::TExceptionHandler handler = TCConnection::SetExceptionHandler({});
    TCConnection::SetExceptionHandler(handler);
    const EDatabaseError error(message);
    if (!handler)
        throw error;
    handler(connection, error);
}

} // namespace vx
