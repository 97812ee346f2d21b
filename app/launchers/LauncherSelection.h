#pragma once

// What the tool launchers take from a client window's selection.

namespace vx {

class TCBaseTable;
class TCDatabase;
class TWClient;

// The database selected in the navigator; nullptr when none is.
TCDatabase *LauncherDatabase(TWClient &client);
// The database's base table selected in the navigator, else the one selected in the focused
// object list; nullptr when none is.
TCBaseTable *LauncherTable(TWClient &client, TCDatabase *database);

} // namespace vx
