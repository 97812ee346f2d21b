#pragma once

// Opens the transfer or synchronisation wizard from a client window, preset with the window's
// session as the source and the database and table selected in it; the destination is chosen
// in the wizard.

namespace vx {

class TWClient;

// False when no wizard is registered; else the wizard's answer.
bool LaunchTransfer(TWClient &client, bool transfer);

} // namespace vx
