#pragma once

// Opens the import wizard from a client window, preset with the database and table that the
// object list's item or the navigator's focused node names; a successful import has every
// list of the window read again.

namespace vx {

class TWClient;

// False when no wizard is registered or nothing was imported. importType: one of the dialog's
// kinds (SQL script, CSV, ODBC, Access, Excel).
bool LaunchImport(TWClient &client, int importType);

} // namespace vx
