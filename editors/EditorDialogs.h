#pragma once

// The editors library's dialogs, registered with the main window's dialog registry. Linked
// whole into the program, the library registers them when it is loaded.

namespace vx {

void RegisterEditorDialogs();

} // namespace vx
