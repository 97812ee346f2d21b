#pragma once

// How a connection's client is named to the user: the loaded library's version, the tunnel's or
// data source's address, or builtIn (in the user's language) for the built-in protocol client.

#include <QString>

namespace vx {

class TMySQLConnection;

QString ProviderClientText(const TMySQLConnection &connection, const QString &builtIn);

} // namespace vx
