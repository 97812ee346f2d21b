#pragma once

#include <QString>

namespace vx {

// Whether a host text names this machine: empty, "localhost", "." (the local socket), a
// loopback address or the machine's own name. Asks no name server.
bool IsLocalHost(const QString &host);

} // namespace vx
