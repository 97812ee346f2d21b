#pragma once

#include "model/Routine.h"

namespace vx {

// The class tells the kind in lists and look-ups.
class TCProcedure : public TCRoutine {
public:
    using TCRoutine::TCRoutine;
};

} // namespace vx
