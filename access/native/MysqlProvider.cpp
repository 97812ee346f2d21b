/*
 * Adapts the protocol engine TMysqlClient to the C-style client API: char pointers become byte
 * arrays on the way in, and results become handles and return codes on the way out. A caller gets
 * a MYSQL from mysql_init, sets options, connects and queries, then takes a MYSQL_RES from
 * mysql_store_result or mysql_use_result, walks its rows and frees it. Returned pointers other
 * than literals point into one of these handles and live no longer than it. TBuiltInLibrary puts
 * the entries into the table that CreateBuiltInLibrary hands out.
 */
#include "access/native/MysqlProvider.h"

#include "access/native/MysqlClient.h"

#include <deque>

namespace vx {

// The handles behind the opaque pointers; only ever completed here.
struct MYSQL : native::TMysqlClient {
    QByteArray ErrorCopy;  // what mysql_error handed out, valid until the next call
    QByteArray ServerInfo; // the version text without MariaDB's compatibility prefix
};

// Owns the rows, so deleting the handle also ends an unbuffered result that was not read to its
// end.
struct MYSQL_RES {
    std::unique_ptr<native::TMysqlResult> Result;
    unsigned int FieldCursor = 0;
    std::deque<quint64> Positions{0}; // what mysql_row_tell hands out; stable addresses
};

namespace native {

namespace {

// The entries, named as the table names them.
namespace entry {
using namespace vx::no_entry;

// Option values arrive as decimal text, not as a pointer to an integer: "30" gives 30. ok stays
// false for null, for other text and for numbers above 32 bits; the timeout and packet size
// options then keep their old setting.
unsigned int OptionNumber(const void *value, bool &ok)
{
    ok = false;
    if (!value)
        return 0;
    return QByteArray(static_cast<const char *>(value)).trimmed().toUInt(&ok, 10);
}

// A null argument and an empty string both reach the engine as an empty array.
QByteArray Text(const char *text)
{
    return text ? QByteArray(text) : QByteArray();
}

// "5.5.5-10.11.6-MariaDB" -> "10.11.6-MariaDB": MariaDB prefixes its version for old clients.
QByteArray ServerInfoOf(const QByteArray &version)
{
    // Both tests are needed: a server that really is 5.5.5 has the prefix but not the MariaDB
    // name, and keeps its version.
    if (version.startsWith("5.5.5-") && version.contains("MariaDB"))
        return version.mid(6);
    return version;
}

my_ulonglong mysql_affected_rows(MYSQL *m)
{
    // All bits set is the API's (my_ulonglong)-1, here for a statement with columns on a
    // connection without CAP_FOUND_ROWS.
    if (m->HasColumns && !(m->ClientFlags & CAP_FOUND_ROWS))
        return ~my_ulonglong(0);
    return m->AffectedRows;
}

// Failure is a plain 1 here and in mysql_real_query, while mysql_ping, mysql_kill, mysql_select_db
// and others return the error number itself.
char mysql_change_user(MYSQL *m, const char *user, const char *password, const char *database)
{
    return m->ChangeUser(Text(user), Text(password), Text(database)) ? 0 : 1;
}

const char *mysql_character_set_name(MYSQL *m)
{
    return m->CharsetName.isEmpty() ? "latin1" : m->CharsetName.constData();
}

// Deletes what mysql_init allocated, also after a failed mysql_real_connect. Texts obtained from
// the handle are invalid afterwards.
void mysql_close(MYSQL *m)
{
    if (!m)
        return;
    m->Close();
    delete m;
}

void mysql_data_seek(MYSQL_RES *r, my_ulonglong offset)
{
    if (r)
        r->Result->Seek(offset);
}

unsigned int mysql_errno(MYSQL *m)
{
    return m ? m->ErrNo() : 0;
}

const char *mysql_error(MYSQL *m)
{
    if (!m)
        return "";
    m->ErrorCopy = m->ErrorMsg();
    return m->ErrorCopy.constData();
}

void *mysql_fetch_field(MYSQL_RES *r)
{
    // The cursor moves only when a field was found, so calls past the last column keep returning
    // nullptr.
    const MYSQL_FIELD *field = r->Result->FieldByIndex(r->FieldCursor);
    if (field)
        ++r->FieldCursor;
    return const_cast<MYSQL_FIELD *>(field);
}

void *mysql_fetch_field_direct(MYSQL_RES *r, unsigned int index)
{
    // An index above INT_MAX is a negative one of the caller.
    return const_cast<MYSQL_FIELD *>(r->Result->FieldByIndex(qint64(int(index))));
}

// Belongs to the row mysql_fetch_row returned last; nullptr before the first row and after the
// end. Values with zero bytes inside need these lengths, since strlen would stop early.
unsigned long *mysql_fetch_lengths(MYSQL_RES *r)
{
    const TMysqlResult::TRow *row = r->Result->Current();
    return row ? const_cast<unsigned long *>(row->Lengths.data()) : nullptr;
}

// An unbuffered result reuses one row object, so the pointers of a row are valid only until the
// next fetch.
MYSQL_ROW mysql_fetch_row(MYSQL_RES *r)
{
    const TMysqlResult::TRow *row = r->Result->Next();
    return row ? const_cast<MYSQL_ROW>(row->Values.data()) : nullptr;
}

unsigned int mysql_field_count(MYSQL *m)
{
    return m->FieldCount;
}

void mysql_free_result(MYSQL_RES *r)
{
    // The destructor of an unbuffered result reads the remaining rows off the connection, so this
    // can take time on a large result.
    delete r;
}

const char *mysql_get_client_info()
{
    // Counted like a server version this is 4 * 10000 + 1 * 100 + 1 = 40101, the table Version the
    // header names.
    return "4.1.1";
}

const char *mysql_get_server_info(MYSQL *m)
{
    m->ServerInfo = ServerInfoOf(m->ServerVersion);
    return m->ServerInfo.constData();
}

// "5.5.5-10.11.6-MariaDB" loses its prefix and gives 10 * 10000 + 11 * 100 + 6 = 101106; with the
// prefix left on it would count as 50505. Fewer than three parts, as before a version is known,
// give 0.
unsigned long mysql_get_server_version(MYSQL *m)
{
    const QList<QByteArray> parts = ServerInfoOf(m->ServerVersion).split('.');
    if (parts.size() < 3)
        return 0;
    // Stops at the first non-digit, so the last part "6-MariaDB" counts as 6.
    const auto leadingNumber = [](const QByteArray &part) {
        unsigned long value = 0;
        for (char c : part) {
            if (c < '0' || c > '9')
                break;
            value = value * 10 + unsigned(c - '0');
        }
        return value;
    };
    return leadingNumber(parts[0]) * 10000 + leadingNumber(parts[1]) * 100 + leadingNumber(parts[2]);
}

const char *mysql_info(MYSQL *m)
{
    return m->Info.isEmpty() ? nullptr : m->Info.constData();
}

MYSQL *mysql_init(MYSQL *m)
{
    // A handle passed in comes back unchanged; nothing in it is reset.
    return m ? m : new MYSQL;
}

my_ulonglong mysql_insert_id(MYSQL *m)
{
    return m->InsertId;
}

int mysql_kill(MYSQL *m, unsigned long threadId)
{
    return m->Kill(quint32(threadId)) ? 0 : int(m->ErrNo());
}

unsigned int mysql_num_fields(MYSQL_RES *r)
{
    return r->Result->FieldCount();
}

my_ulonglong mysql_num_rows(MYSQL_RES *r)
{
    // For an unbuffered result this is the number of rows read so far, and the full count only
    // after the last fetch.
    return r->Result->RowCount();
}

// Returns 0 in every case, also for unknown options and unreadable values, so a caller cannot tell
// from it whether the option took effect.
int mysql_options(MYSQL *m, int option, const void *value)
{
    bool ok = false;
    switch (option) {
    case MYSQL_OPT_CONNECT_TIMEOUT:
        // The cap keeps the value inside int: 3000000000 would otherwise turn negative.
        if (const unsigned int seconds = OptionNumber(value, ok); ok)
            m->ConnectTimeout = int(std::min(seconds, 1000000u));
        break;
    case MYSQL_OPT_COMPRESS:
        m->Compress = true;
        break;
    case MYSQL_OPT_READ_TIMEOUT:
        if (const unsigned int seconds = OptionNumber(value, ok); ok)
            m->ReadTimeout = int(std::min(seconds, 1000000u));
        break;
    case MYSQL_OPT_MAX_ALLOWED_PACKET:
        // Zero is ignored like unreadable text, and the limit in force stays.
        if (const unsigned int bytes = OptionNumber(value, ok); ok && bytes > 0)
            m->Net().MaxPacketSize = bytes;
        break;
    case VX_OPT_ALLOW_OLD_AUTH:
        // The null test comes first because OptionNumber gives 0 for null, which would refuse.
        // Unreadable text also gives 0 and does refuse.
        m->AllowOldAuth = !value || OptionNumber(value, ok) != 0;
        break;
    default:
        break;
    }
    return 0;
}

int mysql_ping(MYSQL *m)
{
    return m->Ping() ? 0 : int(m->ErrNo());
}

MYSQL *mysql_real_connect(MYSQL *m, const char *host, const char *user, const char *password, const char *database,
                   unsigned int port, const char *socket, unsigned long clientFlags)
{
    // After a failure the handle still belongs to the caller, who can ask mysql_error for the
    // reason and has to call mysql_close.
    return m->RealConnect(Text(host), Text(user), Text(password), Text(database), port, Text(socket),
                          quint32(clientFlags))
        ? m
        : nullptr;
}

unsigned long mysql_real_escape_string(MYSQL *m, char *target, const char *source, unsigned long length)
{
    return m->EscapeString(target, source, length);
}

int mysql_real_query(MYSQL *m, const char *statement, unsigned long length)
{
    // Exactly length bytes: a zero byte inside the statement is sent too.
    return m->Query(QByteArrayView(statement, qsizetype(length))) ? 0 : 1;
}

void *mysql_row_seek(MYSQL_RES *r, void *token)
{
    void *current = nullptr;
    // The position is taken before the seek, so the returned token leads back to where the caller
    // was. Tokens are addresses inside Positions, which keeps them valid as it grows at the back;
    // they die with the result.
    const quint64 position = r->Result->Position();
    if (r->Positions.back() != position)
        r->Positions.push_back(position);
    current = &r->Positions.back();
    if (token)
        r->Result->Seek(*static_cast<quint64 *>(token));
    return current;
}

void *mysql_row_tell(MYSQL_RES *r)
{
    const quint64 position = r->Result->Position();
    // Repeated calls at the same row share one entry instead of growing the deque.
    if (r->Positions.back() != position)
        r->Positions.push_back(position);
    return &r->Positions.back();
}

int mysql_select_db(MYSQL *m, const char *name)
{
    return m->SelectDb(Text(name)) ? 0 : int(m->ErrNo());
}

int mysql_shutdown_1(MYSQL *m)
{
    return m->Shutdown() ? 0 : int(m->ErrNo());
}

int mysql_ssl_set(MYSQL *m, const char *key, const char *certificate, const char *caFile, const char *caPath,
           const char *)
{
    m->SslKey = Text(key);
    m->SslCert = Text(certificate);
    m->SslCa = Text(caFile);
    m->SslCaPath = Text(caPath);
    return 0;
}

MYSQL_RES *MakeResult(std::unique_ptr<TMysqlResult> result)
{
    // No result stays nullptr, so a MYSQL_RES made here always has rows behind it and the other
    // entries can use Result unchecked.
    if (!result)
        return nullptr;
    auto *handle = new MYSQL_RES;
    handle->Result = std::move(result);
    return handle;
}

MYSQL_RES *mysql_store_result(MYSQL *m)
{
    return MakeResult(m->StoreResult());
}

unsigned long mysql_thread_id(MYSQL *m)
{
    return m->ThreadId;
}

MYSQL_RES *mysql_use_result(MYSQL *m)
{
    // The result reads from the connection as rows are fetched, and keeps it occupied until the
    // last row is read or the result is freed.
    return MakeResult(m->UseResult());
}

unsigned int mysql_warning_count(MYSQL *m)
{
    return m->WarningCount;
}

char mysql_more_results(MYSQL *m)
{
    return m && m->MultiResultsEnabled() && m->MoreResultsExist() ? 1 : 0;
}

int mysql_next_result(MYSQL *m)
{
    // The three answers are -1 for no further result, 0 for one that was read, and 1 for an error.
    if (!mysql_more_results(m))
        return -1;
    // What the previous statement left must go before the next reply is read, or a reply that does
    // not set a field would seem to report the old value.
    m->ClearError();
    m->Info.clear();
    m->SchemaTracked = false;
    m->AffectedRows = 0;
    m->InsertId = 0;
    m->WarningCount = 0;
    if (m->ReadQueryResult() == 0)
        return 0;
    // The batch ends at its first failing statement (and with a lost connection), while the
    // flag still holds what the result before announced: nothing follows, and reading on
    // would wait for a reply that never comes.
    m->ServerStatus &= quint16(~STATUS_MORE_RESULTS);
    return 1;
}

int mariadb_cancel(MYSQL *m)
{
    // From another thread: makes the blocked read or write of the worker fail at once.
    m->Net().Vio().Shutdown();
    return 0;
}

int mysql_set_character_set(MYSQL *m, const char *name)
{
    return m->SetCharacterSet(Text(name)) ? 0 : int(m->ErrNo());
}

void mysql_set_local_infile_handler(MYSQL *m, LocalInfileInit init, LocalInfileRead read, LocalInfileEnd end,
                           LocalInfileError error, void *userData)
{
    m->LocalInfile = TLocalInfileHandler{init, read, end, error, userData};
}

int mysql_session_track_get_first(MYSQL *m, int type, const char **data, size_t *length)
{
    // Returns 1 when there is nothing to report, and then leaves data and length untouched. The
    // text is not copied: it stays in the handle.
    if (type != SESSION_TRACK_SCHEMA || !m->SchemaTracked)
        return 1;
    *data = m->TrackedSchema.constData();
    *length = size_t(m->TrackedSchema.size());
    return 0;
}

int mysql_get_socket(MYSQL *m)
{
    return m->Net().Vio().Socket();
}

unsigned int mysql_get_server_status(MYSQL *m)
{
    return m->ServerStatus;
}

} // namespace entry
using namespace entry;

class TBuiltInLibrary final : public TMySQLLibrary {
public:
    explicit TBuiltInLibrary(const QString &libraryName) : TMySQLLibrary(ltDirect, libraryName)
    {
        // The entries go in first, so the table is filled by the time the version is computed.
        VX_FILL_ENTRIES(entry);
        ComputeVersion();
    }

    bool RequireTLS(MYSQL *handle) const override
    {
        // The engine verifies the certificate and host name and never falls back to plain text.
        handle->UseTLS = true;
        return true;
    }
};

} // namespace

std::shared_ptr<TMySQLLibrary> CreateBuiltInLibrary(const QString &libraryName)
{
    return std::make_shared<TBuiltInLibrary>(libraryName);
}

} // namespace native
} // namespace vx
