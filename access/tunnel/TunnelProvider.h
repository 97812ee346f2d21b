#pragma once

// The HTTP tunnel provider (ltPHP): the client API over a relay script on a web server.

#include "access/MySQLLibrary.h"

#include <QString>

#include <functional>
#include <memory>

namespace vx {

// The entry table of the tunnel; client version 32358, so its column descriptions are
// MYSQL_FIELD_323 records. The address reaches each handle through mysql_options 240.
std::shared_ptr<TMySQLLibrary> CreateTunnelLibrary(const QString &tunnelAddress);

// Requests to this address carry the database password readable by anyone on the way: http
// to a host other than this computer.
bool TunnelSendsPasswordInClear(const QString &tunnelAddress);

// Asked before the first request to such an address, with a question that names the risk;
// true connects anyway. Process-wide; empty (the default) refuses, as nothing can ask yet.
using TClearTextTunnelHook = std::function<bool(const QString &question)>;
void SetClearTextTunnelHook(TClearTextTunnelHook hook);
bool AskClearTextTunnel(const QString &tunnelAddress);
// The message of a connect that was not allowed to send the password in clear.
QString ClearTextTunnelRefused(const QString &tunnelAddress);

} // namespace vx
