// The one place that knows every provider: the table itself only knows the kinds.

#include "access/Errors.h"
#include "access/MySQLLibrary.h"
#include "access/native/MysqlProvider.h"
#include "access/tunnel/TunnelProvider.h"

namespace vx {

std::shared_ptr<TMySQLLibrary> CreateClientLibrary(const QString &libraryName); // MySQLLibraryDLL.cpp

std::shared_ptr<TMySQLLibrary> TMySQLLibrary::Create(TMySQLLibraryType libraryType,
                                                     const QString &libraryName)
{
    switch (libraryType) {
    case ltDLL:
        if (libraryName.isEmpty())
            throw EDatabaseError(QStringLiteral("The client library's file name must not be empty"));
        return CreateClientLibrary(libraryName);
    case ltDirect:
        return native::CreateBuiltInLibrary(libraryName);
    case ltPHP:
        return CreateTunnelLibrary(libraryName);
    }
    throw EDatabaseError(QStringLiteral("Unknown provider kind %1").arg(int(libraryType)));
}

} // namespace vx
