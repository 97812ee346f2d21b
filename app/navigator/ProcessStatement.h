#pragma once

// A server process's facts in the statement information dialog, for every list of processes.

#include <QtGlobal>

namespace vx {

class TCConnection;

// Shows the process of that id; false when the connection lists no such process or no dialog
// is registered.
bool ShowProcessStatement(TCConnection &connection, quint64 id);

} // namespace vx
