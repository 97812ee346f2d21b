#pragma once

// The HTTP tunnel provider (ltPHP): the client API over a relay script on a web server.

#include "access/MySQLLibrary.h"

#include <QString>

#include <memory>

namespace vx {

// The entry table of the tunnel; client version 32358, so its column descriptions are
// MYSQL_FIELD_323 records. The address reaches each handle through mysql_options 240.
std::shared_ptr<TMySQLLibrary> CreateTunnelLibrary(const QString &tunnelAddress);

} // namespace vx
