#pragma once

// The server object model: the session's connection and the cached objects of its server.
// QtCore only; the windows learn of changes through the program messages of
// settings/Messages.h.

namespace vx {
} // namespace vx
