#pragma once

#include <QString>

namespace vx {

// Whether a host text names this machine: empty, "localhost", "." (the local socket), a
// loopback address (127.0.0.0/8, ::1), one of the machine's own addresses, its own name, or a
// name that resolves to any of these. Answers are cached per host, so a name server is asked
// once at most.
bool IsLocalHost(const QString &host);

} // namespace vx
