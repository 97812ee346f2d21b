#include "access/native/MysqlProvider.h"

#include "access/native/MysqlClient.h"

#include <deque>

namespace vx {

// The handles behind the opaque pointers; only ever completed here.
struct MYSQL : native::TMysqlClient {
    QByteArray ErrorCopy;  // what mysql_error handed out, valid until the next call
    QByteArray ServerInfo; // the version text without MariaDB's compatibility prefix
};

struct MYSQL_RES {
    std::unique_ptr<native::TMysqlResult> Result;
    unsigned int FieldCursor = 0;
    std::deque<quint64> Positions{0}; // what mysql_row_tell hands out; stable addresses
};

namespace native {

namespace {

unsigned int OptionNumber(const void *value, bool &ok)
{
    ok = false;
    if (!value)
        return 0;
    return QByteArray(static_cast<const char *>(value)).trimmed().toUInt(&ok, 10);
}

QByteArray Text(const char *text)
{
    return text ? QByteArray(text) : QByteArray();
}

// "5.5.5-10.11.6-MariaDB" -> "10.11.6-MariaDB": MariaDB prefixes its version for old clients.
QByteArray ServerInfoOf(const QByteArray &version)
{
    if (version.startsWith("5.5.5-") && version.contains("MariaDB"))
        return version.mid(6);
    return version;
}

my_ulonglong AffectedRows(MYSQL *m)
{
    if (m->HasColumns && !(m->ClientFlags & CAP_FOUND_ROWS))
        return ~my_ulonglong(0);
    return m->AffectedRows;
}

char ChangeUser(MYSQL *m, const char *user, const char *password, const char *database)
{
    return m->ChangeUser(Text(user), Text(password), Text(database)) ? 0 : 1;
}

const char *CharacterSetName(MYSQL *m)
{
    return m->CharsetName.isEmpty() ? "latin1" : m->CharsetName.constData();
}

void Close(MYSQL *m)
{
    if (!m)
        return;
    m->Close();
    delete m;
}

void DataSeek(MYSQL_RES *r, my_ulonglong offset)
{
    if (r)
        r->Result->Seek(offset);
}

unsigned int Errno(MYSQL *m)
{
    return m ? m->ErrNo() : 0;
}

const char *Error(MYSQL *m)
{
    if (!m)
        return "";
    m->ErrorCopy = m->ErrorMsg();
    return m->ErrorCopy.constData();
}

void *FetchField(MYSQL_RES *r)
{
    const MYSQL_FIELD *field = r->Result->FieldByIndex(r->FieldCursor);
    if (field)
        ++r->FieldCursor;
    return const_cast<MYSQL_FIELD *>(field);
}

void *FetchFieldDirect(MYSQL_RES *r, unsigned int index)
{
    // An index above INT_MAX is a negative one of the caller.
    return const_cast<MYSQL_FIELD *>(r->Result->FieldByIndex(qint64(int(index))));
}

unsigned long *FetchLengths(MYSQL_RES *r)
{
    const TMysqlResult::TRow *row = r->Result->Current();
    return row ? const_cast<unsigned long *>(row->Lengths.data()) : nullptr;
}

MYSQL_ROW FetchRow(MYSQL_RES *r)
{
    const TMysqlResult::TRow *row = r->Result->Next();
    return row ? const_cast<MYSQL_ROW>(row->Values.data()) : nullptr;
}

unsigned int FieldCount(MYSQL *m)
{
    return m->FieldCount;
}

void FreeResult(MYSQL_RES *r)
{
    delete r;
}

const char *ClientVersionText()
{
    return "4.1.1";
}

const char *GetServerInfo(MYSQL *m)
{
    m->ServerInfo = ServerInfoOf(m->ServerVersion);
    return m->ServerInfo.constData();
}

unsigned long GetServerVersion(MYSQL *m)
{
    const QList<QByteArray> parts = ServerInfoOf(m->ServerVersion).split('.');
    if (parts.size() < 3)
        return 0;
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

const char *Info(MYSQL *m)
{
    return m->Info.isEmpty() ? nullptr : m->Info.constData();
}

MYSQL *Init(MYSQL *m)
{
    return m ? m : new MYSQL;
}

my_ulonglong InsertId(MYSQL *m)
{
    return m->InsertId;
}

int Kill(MYSQL *m, unsigned long threadId)
{
    return m->Kill(quint32(threadId)) ? 0 : int(m->ErrNo());
}

unsigned int NumFields(MYSQL_RES *r)
{
    return r->Result->FieldCount();
}

my_ulonglong NumRows(MYSQL_RES *r)
{
    return r->Result->RowCount();
}

int Options(MYSQL *m, int option, const void *value)
{
    bool ok = false;
    switch (option) {
    case MYSQL_OPT_CONNECT_TIMEOUT:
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
        if (const unsigned int bytes = OptionNumber(value, ok); ok && bytes > 0)
            m->Net().MaxPacketSize = bytes;
        break;
    case VX_OPT_ALLOW_OLD_AUTH:
        m->AllowOldAuth = !value || OptionNumber(value, ok) != 0;
        break;
    default:
        break;
    }
    return 0;
}

int Ping(MYSQL *m)
{
    return m->Ping() ? 0 : int(m->ErrNo());
}

MYSQL *RealConnect(MYSQL *m, const char *host, const char *user, const char *password, const char *database,
                   unsigned int port, const char *socket, unsigned long clientFlags)
{
    return m->RealConnect(Text(host), Text(user), Text(password), Text(database), port, Text(socket),
                          quint32(clientFlags))
        ? m
        : nullptr;
}

unsigned long RealEscapeString(MYSQL *m, char *target, const char *source, unsigned long length)
{
    return m->EscapeString(target, source, length);
}

int RealQuery(MYSQL *m, const char *statement, unsigned long length)
{
    // Exactly length bytes: a zero byte inside the statement is sent too.
    return m->Query(QByteArrayView(statement, qsizetype(length))) ? 0 : 1;
}

void *RowSeek(MYSQL_RES *r, void *token)
{
    void *current = nullptr;
    const quint64 position = r->Result->Position();
    if (r->Positions.back() != position)
        r->Positions.push_back(position);
    current = &r->Positions.back();
    if (token)
        r->Result->Seek(*static_cast<quint64 *>(token));
    return current;
}

void *RowTell(MYSQL_RES *r)
{
    const quint64 position = r->Result->Position();
    if (r->Positions.back() != position)
        r->Positions.push_back(position);
    return &r->Positions.back();
}

int SelectDb(MYSQL *m, const char *name)
{
    return m->SelectDb(Text(name)) ? 0 : int(m->ErrNo());
}

int Shutdown(MYSQL *m)
{
    return m->Shutdown() ? 0 : int(m->ErrNo());
}

int SslSet(MYSQL *m, const char *key, const char *certificate, const char *caFile, const char *caPath,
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
    if (!result)
        return nullptr;
    auto *handle = new MYSQL_RES;
    handle->Result = std::move(result);
    return handle;
}

MYSQL_RES *StoreResult(MYSQL *m)
{
    return MakeResult(m->StoreResult());
}

unsigned long ThreadId(MYSQL *m)
{
    return m->ThreadId;
}

MYSQL_RES *UseResult(MYSQL *m)
{
    return MakeResult(m->UseResult());
}

unsigned int WarningCount(MYSQL *m)
{
    return m->WarningCount;
}

char MoreResults(MYSQL *m)
{
    return m && m->MultiResultsEnabled() && m->MoreResultsExist() ? 1 : 0;
}

int NextResult(MYSQL *m)
{
    if (!MoreResults(m))
        return -1;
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

int Cancel(MYSQL *m)
{
    // From another thread: makes the blocked read or write of the worker fail at once.
    m->Net().Vio().Shutdown();
    return 0;
}

int SetCharacterSet(MYSQL *m, const char *name)
{
    return m->SetCharacterSet(Text(name)) ? 0 : int(m->ErrNo());
}

void SetLocalInfileHandler(MYSQL *m, LocalInfileInit init, LocalInfileRead read, LocalInfileEnd end,
                           LocalInfileError error, void *userData)
{
    m->LocalInfile = TLocalInfileHandler{init, read, end, error, userData};
}

int SessionTrackGetFirst(MYSQL *m, int type, const char **data, size_t *length)
{
    if (type != SESSION_TRACK_SCHEMA || !m->SchemaTracked)
        return 1;
    *data = m->TrackedSchema.constData();
    *length = size_t(m->TrackedSchema.size());
    return 0;
}

int GetSocket(MYSQL *m)
{
    return m->Net().Vio().Socket();
}

unsigned int GetServerStatus(MYSQL *m)
{
    return m->ServerStatus;
}

class TBuiltInLibrary final : public TMySQLLibrary {
public:
    explicit TBuiltInLibrary(const QString &libraryName) : TMySQLLibrary(ltDirect, libraryName)
    {
        mysql_affected_rows = AffectedRows;
        mysql_change_user = ChangeUser;
        mysql_character_set_name = CharacterSetName;
        mysql_close = Close;
        mysql_data_seek = DataSeek;
        mysql_errno = Errno;
        mysql_error = Error;
        mysql_fetch_field = FetchField;
        mysql_fetch_field_direct = FetchFieldDirect;
        mysql_fetch_lengths = FetchLengths;
        mysql_fetch_row = FetchRow;
        mysql_field_count = FieldCount;
        mysql_free_result = FreeResult;
        mysql_get_client_info = ClientVersionText;
        mysql_get_server_info = GetServerInfo;
        mysql_get_server_version = GetServerVersion;
        mysql_info = Info;
        mysql_init = Init;
        mysql_insert_id = InsertId;
        mysql_kill = Kill;
        mysql_num_fields = NumFields;
        mysql_num_rows = NumRows;
        mysql_options = Options;
        mysql_ping = Ping;
        mysql_real_connect = RealConnect;
        mysql_real_escape_string = RealEscapeString;
        mysql_real_query = RealQuery;
        mysql_row_seek = RowSeek;
        mysql_row_tell = RowTell;
        mysql_select_db = SelectDb;
        mysql_shutdown_1 = Shutdown;
        mysql_ssl_set = SslSet;
        mysql_store_result = StoreResult;
        mysql_thread_id = ThreadId;
        mysql_use_result = UseResult;
        mysql_warning_count = WarningCount;
        mysql_more_results = MoreResults;
        mysql_next_result = NextResult;
        mariadb_cancel = Cancel;
        mysql_set_character_set = SetCharacterSet;
        mysql_set_local_infile_handler = SetLocalInfileHandler;
        mysql_get_socket = GetSocket;
        mysql_get_server_status = GetServerStatus;
        mysql_session_track_get_first = SessionTrackGetFirst;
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
