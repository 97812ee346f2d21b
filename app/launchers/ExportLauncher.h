#pragma once

// Opens the export wizard from a client window: the data grid when it has the focus, else the
// objects the object list's selection or the navigator's focused node name.

namespace vx {

class TWClient;

// False when no wizard is registered; else the wizard's answer. exportType: one of the
// dialog's kinds (SQL, CSV, HTML, XML, Excel, print).
bool LaunchExport(TWClient &client, int exportType);

} // namespace vx
