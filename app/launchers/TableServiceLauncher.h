#pragma once

// Opens the table maintenance wizard from a client window, preset with the window's session
// and the database and table selected in it.

namespace vx {

class TWClient;

// False when no wizard is registered; else the wizard's answer.
bool LaunchTableService(TWClient &client);

} // namespace vx
