#pragma once

// The tool wizards a client window opens from its own actions. The launchers stand above the
// window, so its creator hands them in.

#include <functional>

namespace vx {

class TWClient;

struct TClientTools {
    // Open the import or the export wizard of one of the dialogs' kinds; false when none opened.
    std::function<bool(TWClient &, int)> Import;
    std::function<bool(TWClient &, int)> Export;
};

} // namespace vx
