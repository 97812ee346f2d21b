// The one place that knows every provider: the table itself only knows the kinds.

#include "access/Errors.h"
#include "access/MySQLLibrary.h"
#include "access/native/MysqlProvider.h"
#include "access/tunnel/TunnelProvider.h"

#include <openssl/ssl.h>

#include <mutex>

namespace vx {

namespace {

// OpenSSL sets itself up on first use, on whichever thread that is, and tears itself down when
// the process exits; a worker still running then (workers end on their own) crashes in it. So
// it is set up once here, on the thread that makes the first provider table, and left to the
// end of the process.
void InitOpenSSL()
{
    static std::once_flag once;
    std::call_once(once, [] {
        OPENSSL_init_ssl(OPENSSL_INIT_NO_ATEXIT | OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS,
                         nullptr);
    });
}

} // namespace

std::shared_ptr<TMySQLLibrary> CreateClientLibrary(const QString &libraryName); // MySQLLibraryDLL.cpp

const TMySQLCapabilities &ProviderCapabilities(TMySQLLibraryType libraryType)
{
    // The relay opens a session per request: nothing outlives a statement there.
    static constexpr TMySQLCapabilities builtIn{true, true, true, true, true, true, false};
    static constexpr TMySQLCapabilities library{true, true, true, true, true, true, false};
    static constexpr TMySQLCapabilities tunnel{false, false, false, false, false, false, true};
    switch (libraryType) {
    case ltDirect: return builtIn;
    case ltDLL: return library;
    case ltPHP: return tunnel;
    }
    return builtIn;
}

std::shared_ptr<TMySQLLibrary> TMySQLLibrary::Create(TMySQLLibraryType libraryType,
                                                     const QString &libraryName)
{
    InitOpenSSL();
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
