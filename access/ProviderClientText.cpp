/*
 * Picks the name by the connection's library type; a DLL connection with no library attached gives
 * a null string, not builtIn.
 */
#include "access/ProviderClientText.h"

#include "access/MySQLConnection.h"
#include "access/MySQLLibrary.h"

namespace vx {

QString ProviderClientText(const TMySQLConnection &connection, const QString &builtIn)
{
    switch (connection.LibraryType()) {
    case ltDirect: return builtIn;
    case ltDLL: return connection.Lib() ? connection.Lib()->GetClientInfo() : QString();
    default: return connection.Host;
    }
}

} // namespace vx
