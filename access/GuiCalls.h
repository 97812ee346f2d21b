#pragma once

// Calls that worker threads hand to the application's thread. Qt's queued calls order the
// hand-over through its own locks, which a thread checker cannot see; here the worker leaves
// its call under a lock of ours, and the posted event that wakes the application's thread
// carries nothing but the order to take the calls from there.

#include <functional>

namespace vx {

class TGuiCalls {
public:
    // From any thread: runs call on the application's thread, in posting order; false when
    // there is no application to run it. A call that needs an object checks that it lives.
    static bool Post(std::function<void()> call);
};

} // namespace vx
