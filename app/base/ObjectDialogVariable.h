#pragma once

// The variable editor as the windows see it ("DVariable").

#include "app/base/ObjectDialog.h"
#include "model/Variables.h"

namespace vx {

class TVariableDialog : public TObjectDialog<TCVariable> {
public:
    // Where the new value goes after OK: vmGlobal and/or vmSession.
    int Flags = 0;
};

} // namespace vx
