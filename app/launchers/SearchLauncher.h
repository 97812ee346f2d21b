#pragma once

// Opens the find or the replace wizard from a client window, preset with the window's session
// and the database, table and column selected in it.

namespace vx {

class TWClient;

// False when no wizard is registered; else the wizard's answer.
bool LaunchSearch(TWClient &client, bool searchOnly);

} // namespace vx
