#pragma once

// The table of client API entry points of one provider. Every access to a server goes
// through such a table; the connection binds one on its first connect.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

// Opaque handles: each provider has its own objects behind them.
struct MYSQL;
struct MYSQL_RES;
using MYSQL_ROW = char **;
using my_ulonglong = unsigned long long;

// The one column description every caller sees; the lengths are the platform's
// unsigned long, as the client library hands them out on 64-bit Linux.
struct MYSQL_FIELD {
    char *name = nullptr;
    char *org_name = nullptr;
    char *table = nullptr;
    char *org_table = nullptr;
    char *db = nullptr;
    char *catalog = nullptr;
    char *def = nullptr;
    unsigned long length = 0;
    unsigned long max_length = 0;
    unsigned int name_length = 0;
    unsigned int org_name_length = 0;
    unsigned int table_length = 0;
    unsigned int org_table_length = 0;
    unsigned int db_length = 0;
    unsigned int catalog_length = 0;
    unsigned int def_length = 0;
    unsigned int flags = 0;
    unsigned int decimals = 0;
    unsigned int charsetnr = 0;
    std::uint8_t type = 0;
};

// Column types as the wire and MYSQL_FIELD::type carry them (the client library's
// enum_field_types); the field keeps the C API's plain integer.
enum TColumnType : std::uint8_t {
    MYSQL_TYPE_DECIMAL = 0,
    MYSQL_TYPE_TINY = 1,
    MYSQL_TYPE_SHORT = 2,
    MYSQL_TYPE_LONG = 3,
    MYSQL_TYPE_FLOAT = 4,
    MYSQL_TYPE_DOUBLE = 5,
    MYSQL_TYPE_NULL = 6,
    MYSQL_TYPE_TIMESTAMP = 7,
    MYSQL_TYPE_LONGLONG = 8,
    MYSQL_TYPE_INT24 = 9,
    MYSQL_TYPE_DATE = 10,
    MYSQL_TYPE_TIME = 11,
    MYSQL_TYPE_DATETIME = 12,
    MYSQL_TYPE_YEAR = 13,
    MYSQL_TYPE_BIT = 16,
    MYSQL_TYPE_NEWDECIMAL = 246,
    MYSQL_TYPE_ENUM = 247,
    MYSQL_TYPE_SET = 248,
    MYSQL_TYPE_TINY_BLOB = 249,
    MYSQL_TYPE_MEDIUM_BLOB = 250,
    MYSQL_TYPE_LONG_BLOB = 251,
    MYSQL_TYPE_BLOB = 252,
    MYSQL_TYPE_VAR_STRING = 253,
    MYSQL_TYPE_STRING = 254,
    MYSQL_TYPE_GEOMETRY = 255,
};

// Column descriptions of older client versions, as a provider that speaks them fills them.
struct MYSQL_FIELD_323 {
    char *name, *table, *def;
    int type;
    unsigned long length, max_length;
    unsigned int flags, decimals;
};
struct MYSQL_FIELD_400 {
    char *name, *table, *org_table, *db, *def;
    unsigned long length, max_length;
    unsigned int flags, decimals;
    int type;
};
struct MYSQL_FIELD_410 {
    char *name, *org_name, *table, *org_table, *db, *def;
    unsigned long length, max_length;
    unsigned int name_length, org_name_length, table_length, org_table_length, db_length,
        def_length, flags, decimals, charsetnr;
    int type;
};

enum TMySQLLibraryType : std::uint8_t { ltDirect = 0, ltDLL = 1, ltPHP = 2 };

// What a provider can do. Callers ask these, never the provider kind, so a new provider
// changes one table (ProviderCapabilities).
struct TMySQLCapabilities {
    bool Session;         // variables, temporary tables and locks last from one statement to the next
    bool Transactions;    // a transaction spans statements
    bool KillOwnThread;   // a second connection can stop the running statement by its thread id
    bool WaitableSocket;  // a socket that tells a closed transport
    bool StreamedResults; // rows are read while the result streams
    bool LocalInfile;     // LOAD DATA LOCAL INFILE sends a file of ours
    bool SplitsScripts;   // the provider runs a script statement by statement, old servers too
};
const TMySQLCapabilities &ProviderCapabilities(TMySQLLibraryType libraryType);

// Status flags of the server's session (mysql_get_server_status).
enum : unsigned int {
    SERVER_STATUS_IN_TRANS = 0x1,
    SERVER_STATUS_AUTOCOMMIT = 0x2,
    SERVER_STATUS_NO_BACKSLASH_ESCAPES = 0x200,
    SERVER_SESSION_STATE_CHANGED = 0x4000,
};

// What mysql_session_track_get_first reports.
constexpr int SESSION_TRACK_SCHEMA = 1;

// Option numbers passed to mysql_options.
enum : int {
    MYSQL_OPT_CONNECT_TIMEOUT = 0,
    MYSQL_OPT_COMPRESS = 1,
    MYSQL_OPT_CHARSET_NAME = 7, // the client library's MYSQL_SET_CHARSET_NAME
    MYSQL_OPT_READ_TIMEOUT = 11,
    MYSQL_OPT_WRITE_TIMEOUT = 12,
    MYSQL_OPT_MAX_ALLOWED_PACKET = 39,
    MYSQL_OPT_TUNNEL_URL = 240,
    MYSQL_OPT_TUNNEL_CHARSET = 249,
};

// Client flags sent with mysql_real_connect.
enum : unsigned long {
    CLIENT_COMPRESS = 0x20,
    CLIENT_LOCAL_FILES = 0x80,
    CLIENT_INTERACTIVE = 0x400,
    CLIENT_MULTI_STATEMENTS = 0x10000,
    CLIENT_MULTI_RESULTS = 0x20000,
};

using LocalInfileInit = int (*)(void **, const char *, void *);
using LocalInfileRead = int (*)(void *, char *, unsigned int);
using LocalInfileEnd = void (*)(void *);
using LocalInfileError = int (*)(void *, char *, unsigned int);

// The 63 entries in table order, then the few that a current client library offers beyond
// them (cancel from another thread, a character set change the escaper follows, the local
// file gate, the server's report of the current database, the server's status flags, thread
// set-up). Name, result, arguments.
#define VX_MYSQL_ENTRIES(X)                                                                  \
    X(mysql_affected_rows, my_ulonglong, (MYSQL *))                                          \
    X(mysql_change_user, char, (MYSQL *, const char *, const char *, const char *))          \
    X(mysql_character_set_name, const char *, (MYSQL *))                                     \
    X(mysql_close, void, (MYSQL *))                                                          \
    X(mysql_connect, MYSQL *, (MYSQL *, const char *, const char *, const char *))           \
    X(mysql_create_db, int, (MYSQL *, const char *))                                         \
    X(mysql_data_seek, void, (MYSQL_RES *, my_ulonglong))                                    \
    X(mysql_debug, void, (const char *))                                                     \
    X(mysql_drop_db, int, (MYSQL *, const char *))                                           \
    X(mysql_dump_debug_info, int, (MYSQL *))                                                 \
    X(mysql_eof, char, (MYSQL_RES *))                                                        \
    X(mysql_errno, unsigned int, (MYSQL *))                                                  \
    X(mysql_error, const char *, (MYSQL *))                                                  \
    X(mysql_escape_string, unsigned long, (char *, const char *, unsigned long))             \
    X(mysql_fetch_field, void *, (MYSQL_RES *))                                              \
    X(mysql_fetch_fields, void *, (MYSQL_RES *))                                             \
    X(mysql_fetch_field_direct, void *, (MYSQL_RES *, unsigned int))                         \
    X(mysql_fetch_lengths, unsigned long *, (MYSQL_RES *))                                   \
    X(mysql_fetch_row, MYSQL_ROW, (MYSQL_RES *))                                             \
    X(mysql_field_count, unsigned int, (MYSQL *))                                            \
    X(mysql_field_seek, unsigned int, (MYSQL_RES *, unsigned int))                           \
    X(mysql_field_tell, unsigned int, (MYSQL_RES *))                                         \
    X(mysql_free_result, void, (MYSQL_RES *))                                                \
    X(mysql_get_client_info, const char *, ())                                               \
    X(mysql_get_client_version, unsigned long, ())                                           \
    X(mysql_get_host_info, const char *, (MYSQL *))                                          \
    X(mysql_get_proto_info, unsigned int, (MYSQL *))                                         \
    X(mysql_get_server_info, const char *, (MYSQL *))                                        \
    X(mysql_get_server_version, unsigned long, (MYSQL *))                                    \
    X(mysql_info, const char *, (MYSQL *))                                                   \
    X(mysql_init, MYSQL *, (MYSQL *))                                                        \
    X(mysql_insert_id, my_ulonglong, (MYSQL *))                                              \
    X(mysql_kill, int, (MYSQL *, unsigned long))                                             \
    X(mysql_list_dbs, MYSQL_RES *, (MYSQL *, const char *))                                  \
    X(mysql_list_fields, MYSQL_RES *, (MYSQL *, const char *, const char *))                 \
    X(mysql_list_processes, MYSQL_RES *, (MYSQL *))                                          \
    X(mysql_list_tables, MYSQL_RES *, (MYSQL *, const char *))                               \
    X(mysql_num_fields, unsigned int, (MYSQL_RES *))                                         \
    X(mysql_num_rows, my_ulonglong, (MYSQL_RES *))                                           \
    X(mysql_options, int, (MYSQL *, int, const void *))                                      \
    X(mysql_ping, int, (MYSQL *))                                                            \
    X(mysql_query, int, (MYSQL *, const char *))                                             \
    X(mysql_real_connect, MYSQL *,                                                           \
      (MYSQL *, const char *, const char *, const char *, const char *, unsigned int,       \
       const char *, unsigned long))                                                         \
    X(mysql_real_escape_string, unsigned long, (MYSQL *, char *, const char *, unsigned long)) \
    X(mysql_real_query, int, (MYSQL *, const char *, unsigned long))                         \
    X(mysql_reload, int, (MYSQL *))                                                          \
    X(mysql_row_seek, void *, (MYSQL_RES *, void *))                                         \
    X(mysql_row_tell, void *, (MYSQL_RES *))                                                 \
    X(mysql_select_db, int, (MYSQL *, const char *))                                         \
    X(mysql_shutdown_1, int, (MYSQL *))                                                      \
    X(mysql_shutdown_2, int, (MYSQL *, int))                                                 \
    X(mysql_sqlstate, const char *, (MYSQL *))                                               \
    X(mysql_ssl_set, int,                                                                    \
      (MYSQL *, const char *, const char *, const char *, const char *, const char *))       \
    X(mysql_stat, const char *, (MYSQL *))                                                   \
    X(mysql_store_result, MYSQL_RES *, (MYSQL *))                                            \
    X(mysql_thread_id, unsigned long, (MYSQL *))                                             \
    X(mysql_use_result, MYSQL_RES *, (MYSQL *))                                              \
    X(mysql_warning_count, unsigned int, (MYSQL *))                                          \
    X(mysql_commit, char, (MYSQL *))                                                         \
    X(mysql_rollback, char, (MYSQL *))                                                       \
    X(mysql_autocommit, char, (MYSQL *, char))                                               \
    X(mysql_more_results, char, (MYSQL *))                                                   \
    X(mysql_next_result, int, (MYSQL *))

#define VX_MYSQL_EXTRA_ENTRIES(X)                                                            \
    X(mariadb_cancel, int, (MYSQL *))                                                        \
    X(mysql_set_character_set, int, (MYSQL *, const char *))                                 \
    X(mysql_set_local_infile_handler, void,                                                  \
      (MYSQL *, LocalInfileInit, LocalInfileRead, LocalInfileEnd, LocalInfileError, void *)) \
    X(mysql_session_track_get_first, int, (MYSQL *, int, const char **, size_t *))          \
    X(mysql_get_socket, int, (MYSQL *))                                                      \
    X(mysql_get_server_status, unsigned int, (MYSQL *))                                      \
    X(mysql_thread_init, char, ())                                                           \
    X(mysql_thread_end, void, ())

// What a provider does not offer. A provider names its functions as the entries, in a
// namespace that uses this one, and fills its table with VX_FILL_ENTRIES from there: an entry
// it lacks stays empty.
namespace no_entry {
#define VX_NO_ENTRY(name, ret, args) inline constexpr std::nullptr_t name = nullptr;
VX_MYSQL_ENTRIES(VX_NO_ENTRY)
VX_MYSQL_EXTRA_ENTRIES(VX_NO_ENTRY)
#undef VX_NO_ENTRY
} // namespace no_entry

#define VX_FILL_ENTRY(name, ret, args) name = from::name;
#define VX_FILL_ENTRIES(from_namespace)                                                      \
    do {                                                                                     \
        namespace from = from_namespace;                                                     \
        VX_MYSQL_ENTRIES(VX_FILL_ENTRY)                                                      \
        VX_MYSQL_EXTRA_ENTRIES(VX_FILL_ENTRY)                                                \
    } while (false)

class TMySQLConnection;

class TMySQLLibrary {
public:
#define VX_DECLARE_ENTRY(name, ret, args) using T##name = ret(*) args;
    VX_MYSQL_ENTRIES(VX_DECLARE_ENTRY)
    VX_MYSQL_EXTRA_ENTRIES(VX_DECLARE_ENTRY)
#undef VX_DECLARE_ENTRY

    virtual ~TMySQLLibrary();

    // Fills the table for the provider kind; may raise for a provider that is not there.
    static std::shared_ptr<TMySQLLibrary> Create(TMySQLLibraryType libraryType,
                                                 const QString &libraryName);

    // Source points to a column description in the provider's layout for Version.
    virtual void NormalizeField(const void *source, MYSQL_FIELD &target) const;

    void RegisterClient(TMySQLConnection *connection);
    void UnRegisterClient(TMySQLConnection *connection);
    int ClientCount() const { return int(Clients.size()); }
    QString GetClientInfo() const;

    // How a provider takes a timeout option: a client library wants a pointer to a number,
    // the own providers a decimal text.
    virtual void SetTimeoutOption(MYSQL *handle, int option, unsigned int seconds) const;
    // Asks for TLS with certificate checks; false when the provider cannot do that.
    virtual bool RequireTLS(MYSQL *handle) const;
    // Limits the login to the authentication plugins that never hand the password to the
    // server (asked for on connections without TLS); false when the provider cannot.
    virtual bool RestrictAuthentication(MYSQL *handle) const;

    std::vector<TMySQLConnection *> Clients;
    TMySQLLibraryType LibraryType = ltDirect;
    TMySQLCapabilities Capabilities;
    QString LibraryName;
    int Version = 0;

#define VX_DECLARE_MEMBER(name, ret, args) T##name name = nullptr;
    VX_MYSQL_ENTRIES(VX_DECLARE_MEMBER)
    VX_MYSQL_EXTRA_ENTRIES(VX_DECLARE_MEMBER)
#undef VX_DECLARE_MEMBER

protected:
    TMySQLLibrary(TMySQLLibraryType libraryType, const QString &libraryName);
    // Version from mysql_get_client_version, else from the client info text.
    void ComputeVersion();
};

// The client version number of a version text: "4.1.1" -> 40101, "5.1" -> 50000, "4" -> 0;
// a first or second part that is not a number raises EConvertError. A MariaDB server's
// "5.5.5-" compatibility prefix is skipped.
int ParseVersionText(const QString &text);

// Which mysql_shutdown a client library of this version exports: one argument up to 4.1.2
// and in 5.0.0, two arguments otherwise.
constexpr bool UsesOneArgumentShutdown(int version)
{
    return version < 40103 || version == 50000;
}

// The shared table for (kind, the connection's library name), with the connection
// registered; nullptr when the provider could not be loaded.
std::shared_ptr<TMySQLLibrary> LoadMySQLLibrary(TMySQLConnection *connection,
                                                TMySQLLibraryType libraryType);
void FreeMySQLLibrary(TMySQLConnection *connection);
// The process-wide tables, for inspection.
const std::vector<std::shared_ptr<TMySQLLibrary>> &MySQLLibraries();

// The client library the ltDLL provider loads when no other name is given.
inline const QString DefaultClientLibraryName = QStringLiteral("libmariadb.so.3");

} // namespace vx
