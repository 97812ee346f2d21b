#pragma once

// The main window's own dialogs (preferences, update, program information), registered by the
// program's start: this library is not linked whole, so no static initializer would run.

#include "app/base/DialogRegistry.h"

namespace vx {

void RegisterMainDialogs();

} // namespace vx
