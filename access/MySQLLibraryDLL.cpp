// The ltDLL provider: the system's client library, loaded at run time. Its header is used
// for the record layouts only; every entry is looked up by name.

// Our header first: the client library's header defines the CLIENT_* flags as macros.
#include "access/MySQLLibrary.h"

#include <mysql.h>

#include <QFile>

#include <dlfcn.h>

namespace vx {

namespace {

// A current client library (libmariadb reports its own package version, 3.x) implements the
// newest API the version rules know: the 4.1.1 column record and the two-argument shutdown.
constexpr int CurrentApiLevel = 50100;

// The plugins that prove the password without handing it to the server, in clear or under a
// key the server chose. The pre-4.1 scramble is left out: the built-in client refuses it too.
constexpr const char *SafeAuthPlugins = "mysql_native_password,client_ed25519";

class TMySQLClientLibrary final : public TMySQLLibrary {
public:
    explicit TMySQLClientLibrary(const QString &libraryName) : TMySQLLibrary(ltDLL, libraryName)
    {
        // Never closed: an abandoned worker may still be inside the library.
        void *module = dlopen(QFile::encodeName(libraryName).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            return;
        const auto lookup = [module](const char *name) { return dlsym(module, name); };
#define VX_LOOKUP(name, ret, args) name = reinterpret_cast<T##name>(lookup(#name));
        VX_MYSQL_ENTRIES(VX_LOOKUP)
        VX_MYSQL_EXTRA_ENTRIES(VX_LOOKUP)
#undef VX_LOOKUP
        mysql_shutdown_1 = nullptr;
        mysql_shutdown_2 = nullptr;

        if (!mysql_get_client_version && !mysql_get_client_info) {
            clear();
            return;
        }

        isMariaDBClient_ = lookup("mariadb_get_infov") != nullptr;
        if (isMariaDBClient_)
            Version = CurrentApiLevel;
        else
            ComputeVersion();
        if (Version == 0) {
            clear();
            return;
        }
        // This library exports no such call; its handle carries the flags of the last reply.
        if (!mysql_get_server_status && isMariaDBClient_)
            mysql_get_server_status = [](MYSQL *handle) {
                return reinterpret_cast<::MYSQL *>(handle)->server_status;
            };

        void *shutdown = lookup("mysql_shutdown");
        if (UsesOneArgumentShutdown(Version))
            mysql_shutdown_1 = reinterpret_cast<Tmysql_shutdown_1>(shutdown);
        else
            mysql_shutdown_2 = reinterpret_cast<Tmysql_shutdown_2>(shutdown);

        // mysql_library_init is a macro; its exported name is mysql_server_init. It must run
        // once before any worker thread uses the library.
        using ServerInit = int (*)(int, char **, char **);
        if (auto init = reinterpret_cast<ServerInit>(lookup("mysql_server_init")))
            init(0, nullptr, nullptr);
    }

    void NormalizeField(const void *source, MYSQL_FIELD &target) const override
    {
        if (Version < 40101 || !source)
            return TMySQLLibrary::NormalizeField(source, target);
        const auto &f = *static_cast<const ::MYSQL_FIELD *>(source);
        target.name = f.name;
        target.org_name = f.org_name;
        target.table = f.table;
        target.org_table = f.org_table;
        target.db = f.db;
        target.catalog = f.catalog;
        target.def = f.def;
        target.length = f.length;
        target.max_length = f.max_length;
        target.name_length = f.name_length;
        target.org_name_length = f.org_name_length;
        target.table_length = f.table_length;
        target.org_table_length = f.org_table_length;
        target.db_length = f.db_length;
        target.catalog_length = f.catalog_length;
        target.def_length = f.def_length;
        target.flags = f.flags;
        target.decimals = f.decimals;
        target.charsetnr = f.charsetnr;
        target.type = std::uint8_t(f.type);
    }

    void SetTimeoutOption(MYSQL *handle, int option, unsigned int seconds) const override
    {
        if (mysql_options)
            mysql_options(handle, option, &seconds);
    }

    bool RequireTLS(MYSQL *handle) const override
    {
        if (!mysql_options)
            return false;
        const my_bool on = 1;
        // Enforce TLS and check the server's certificate and host name against the system's
        // trusted certificates; never fall back to plain text.
        return mysql_options(handle, ::MYSQL_OPT_SSL_ENFORCE, &on) == 0
            && mysql_options(handle, ::MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on) == 0;
    }

    bool RestrictAuthentication(MYSQL *handle) const override
    {
        // Other client libraries never send the password in clear nor fetch a key unasked;
        // this one does both unless it is told which plugins it may use.
        if (!isMariaDBClient_)
            return true;
        return mysql_options && mysql_options(handle, ::MARIADB_OPT_RESTRICTED_AUTH, SafeAuthPlugins) == 0;
    }

private:
    bool isMariaDBClient_ = false;

    void clear()
    {
#define VX_CLEAR(name, ret, args) name = nullptr;
        VX_MYSQL_ENTRIES(VX_CLEAR)
        VX_MYSQL_EXTRA_ENTRIES(VX_CLEAR)
#undef VX_CLEAR
        Version = 0;
    }
};

static_assert(sizeof(my_bool) == sizeof(char));

} // namespace

std::shared_ptr<TMySQLLibrary> CreateClientLibrary(const QString &libraryName)
{
    return std::make_shared<TMySQLClientLibrary>(libraryName);
}

} // namespace vx
