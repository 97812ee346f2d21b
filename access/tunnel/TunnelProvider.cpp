/*
 * Implements the MySQL client API on top of an HTTP relay and offers it as a TMySQLLibrary. The
 * MYSQL and MYSQL_RES pointers handed out are really TunnelHandle and TunnelResult objects. No
 * database session is kept between calls: SendRequest posts the whole login data with each
 * function and parses the answer into the handle's Reply, from which the other entries read. After
 * mysql_real_query, Current selects one statement's result, mysql_store_result moves its rows out,
 * and mysql_next_result steps on. The next request discards the reply, while stored results live
 * until mysql_free_result. The functions at the end find out whether an address would carry the
 * password unencrypted and put that question to a hook.
 */
#include "access/tunnel/TunnelProvider.h"

#include "access/CodePage.h"
#include "access/SQLQuoting.h"
#include "access/SQLUtils.h"
#include "access/tunnel/TunnelClient.h"

#include <QRegularExpression>
#include <QUrl>

#include <mutex>
#include <new>

namespace vx::tunnel {

namespace {

// The entries, named as the table names them.
namespace entry {
using namespace vx::no_entry;

// Number and text name the same version and must change together: 3 * 10000 + 23 * 100 + 58 =
// 32358.
constexpr int ClientVersion = 32358;
constexpr const char *ClientInfo = "3.23.58";
// ISO 8859-1 gives each byte the character of the same number, so any bytes survive a round trip
// through it.
constexpr unsigned CpLatin1 = 28591;

// The connection handle. The API's MYSQL is opaque; this provider's handles are these.
struct TunnelHandle {
    TTunnelClient Client;
    bool AddressInvalid = false;
    QByteArray Host, User, Password, Database, CharsetOption;
    unsigned Port = 0;
    unsigned long ClientFlags = 0;
    int Timeout = 0;

    // Error of the request as a whole, 0 for none. A single statement's error stays with its entry
    // in Reply.Results.
    unsigned ErrorCode = 0;
    QByteArray ErrorMessage; // for a stored code
    // Owns the text behind the pointer that mysql_error returned, so it survives a new request and
    // changes only with the next mysql_error call.
    QByteArray ReturnedError; // what mysql_error handed out last

    QByteArray ServerInfo, HostInfo, CharacterSetName;
    // The relay's sessions start in this mode; the escaper follows it.
    bool NoBackslashEscapes = false;

    // Holds an answer only while HaveReply is set. Current indexes Reply.Results, which can be
    // empty, so the entries compare it with the size first.
    TReply Reply;
    bool HaveReply = false;
    std::size_t Current = 0;
    std::size_t QueryCount = 0;
};

struct TunnelResult {
    // Records points into the byte arrays held here, so Fields must stay untouched once Records is
    // filled.
    std::vector<TTunnelField> Fields;
    std::vector<MYSQL_FIELD_323> Records;
    TRows Rows;
    std::size_t FieldCursor = 0;
    std::size_t RowCursor = 0; // the next row to fetch
    // True from a successful fetch until a seek or the end of the rows. While it is true RowCursor
    // is at least 1, which mysql_fetch_lengths relies on.
    bool HasRow = false;
    // Every row's value pointers, made once: a fetched row stays valid until the result is
    // freed, as a stored result's rows do in the client library.
    std::vector<char *> Values;
};

// Only a cast: the pointer must come from this provider's mysql_init. Null stays null, and the
// entries test for it.
TunnelHandle *H(MYSQL *mysql)
{
    return reinterpret_cast<TunnelHandle *>(mysql);
}

TunnelResult *R(MYSQL_RES *result)
{
    return reinterpret_cast<TunnelResult *>(result);
}

// "%-.64s": at most 64 bytes, not ending inside a UTF-8 sequence.
QByteArray Cut(const QByteArray &text, qsizetype bytes)
{
    if (text.size() <= bytes)
        return text;
    // If the first byte cut off is a continuation byte (10xxxxxx), the cut moves back to the start
    // of its sequence: a two-byte character at positions 63 and 64, cut at 64, leaves 63 bytes.
    qsizetype end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.first(end);
}

QByteArray ClientErrorText(unsigned code)
{
    switch (code) {
    case 2001: return "Can't create UNIX socket";
    case 2004: return "Can't create TCP/IP socket";
    case 2008: return "MySQL client run out of memory";
    case 2012: return "Error in server handshake";
    case 2013: return "Lost connection to MySQL server during query";
    case 2014: return "Commands out of sync;  You can't run this command now";
    case 2020: return "Got packet bigger than 'max_allowed_packet'";
    default: return "Unknown MySQL error";
    }
}

// The message for a client or tunnel code; the address never carries user information.
void SetError(TunnelHandle &h, unsigned code, const QString &detail = QString())
{
    h.ErrorCode = code;
    const QByteArray extra = detail.isEmpty() ? QByteArray() : " (" + detail.toUtf8() + ")";
    switch (code) {
    case TunnelErrUnknown:
        h.ErrorMessage = "Unknown PHP Tunnel error" + extra;
        break;
    case TunnelErrTooOld:
        h.ErrorMessage = "PHP Tunnel (" + h.Client.PublicAddress() + ") is too old - please update";
        break;
    case TunnelErrConnect:
        h.ErrorMessage = "Can't connect to MySQL server through PHP Tunnel '" + Cut(h.Client.PublicAddress(), 64) + "'" + extra;
        break;
    case TunnelErrForbidden:
        h.ErrorMessage = "Access denied (403)";
        break;
    default:
        // Here a detail replaces the standard text, whereas the tunnel codes append it in
        // brackets.
        h.ErrorMessage = detail.isEmpty() ? ClientErrorText(code) : detail.toUtf8();
    }
}

// Login data, server data and NoBackslashEscapes stay, as they outlast a single reply. Results
// already stored own their rows and are not affected.
void ClearReply(TunnelHandle &h)
{
    h.ErrorCode = 0;
    h.ErrorMessage.clear();
    h.Reply = TReply();
    h.HaveReply = false;
    h.Current = 0;
}

// The database a successful USE statement names, for relays that do not report it.
std::optional<QByteArray> UsedDatabase(const QByteArray &statement)
{
    // Only USE followed by a blank or control byte counts: "USE shop ;" gives shop, "USER x" gives
    // nothing.
    QByteArray text = statement.trimmed();
    if (text.size() < 4 || qstrnicmp(text.constData(), "USE", 3) != 0 || static_cast<unsigned char>(text[3]) > 0x20)
        return std::nullopt;
    text = text.sliced(4).trimmed();
    while (text.endsWith(';'))
        text.chop(1);
    text = text.trimmed();
    if (text.startsWith('`')) {
        QByteArray name;
        for (qsizetype i = 1; i < text.size(); ++i) {
            if (text[i] == '`') {
                // A doubled backtick stands for one in the name and a single one ends it: `a``b`
                // gives a`b. A name without its closing backtick gives nothing.
                if (i + 1 < text.size() && text[i + 1] == '`') {
                    name += '`';
                    ++i;
                    continue;
                }
                return name;
            }
            name += text[i];
        }
        return std::nullopt;
    }
    return text.isEmpty() ? std::nullopt : std::optional<QByteArray>(text);
}

// On false, ErrorCode is set and describes the request as a whole. On true, single statements may
// still have failed, which their own ErrNo shows.
bool SendRequest(TunnelHandle &h, const char *function, const QByteArray &extra = QByteArray())
{
    // Done before anything can fail, so no entry can read the results of an earlier request after
    // this one went wrong.
    ClearReply(h);
    if (h.AddressInvalid || !h.Client.HasAddress()) {
        SetError(h, TunnelErrConnect, QStringLiteral("the tunnel address could not be parsed"));
        return false;
    }
    QByteArray body;
    body.reserve(256 + extra.size());
    body += "host=" + FormEncode(h.Host);
    body += "&user=" + FormEncode(h.User);
    body += "&password=" + FormEncode(h.Password);
    body += "&database=" + FormEncode(h.Database);
    body += "&port=" + QByteArray::number(h.Port);
    body += "&clientflag=" + QByteArray::number(qulonglong(h.ClientFlags));
    body += "&timeout=" + QByteArray::number(h.Timeout);
    body += "&function=" + FormEncode(function);
    if (!h.CharsetOption.isEmpty())
        body += "&charset=" + FormEncode(h.CharsetOption);
    // Comes already encoded and with its leading '&'.
    body += extra;

    // The one timeout serves twice: sent to the relay in the body, and as the limit for the HTTP
    // connect.
    h.Client.SetConnectTimeout(h.Timeout);
    TResponse response = h.Client.Post(body);
    if (response.ErrorCode != 0) {
        SetError(h, response.ErrorCode, response.ErrorText);
        return false;
    }
    QString parseError;
    if (!ParseReply(response.Body, h.Reply, parseError)) {
        // Dropped as a whole, so nothing read before the failure stays behind; HaveReply is still
        // false.
        h.Reply = TReply();
        SetError(h, 2000, parseError);
        return false;
    }
    h.HaveReply = true;
    const TReply &reply = h.Reply;
    // A reply that does not name the mode leaves the last known one in force.
    if (reply.NoBackslashEscapes)
        h.NoBackslashEscapes = *reply.NoBackslashEscapes;

    if (qstrcmp(function, "mysql_real_connect") == 0) {
        if (reply.Xml && !reply.ServerInfo) {
            SetError(h, 2000, QStringLiteral("XML miss the ParentNode server_info"));
            return false;
        }
        if (reply.Xml && !reply.HostInfo) {
            SetError(h, 2000, QStringLiteral("XML miss the ParentNode host_info"));
            return false;
        }
        // A missing or blank version counts as 0 and so fails below as too old; one that
        // ParseTunnelVersion rejects gets its own error.
        const auto version = reply.TunnelInfo && !reply.TunnelInfo->trimmed().isEmpty()
            ? ParseTunnelVersion(*reply.TunnelInfo)
            : std::optional<int>(0);
        if (!version) {
            SetError(h, 2000, QStringLiteral("The tunnel's version is not a number"));
            return false;
        }
        // XML replies pass from 10115 on except for 20000 to 20008, other replies from 20009 on:
        // 10115 passes only as XML, 20008 in neither form.
        const bool tooOld = reply.Xml ? *version < 10115 || (*version >= 20000 && *version <= 20008) : *version < 20009;
        if (tooOld) {
            SetError(h, TunnelErrTooOld);
            return false;
        }
        // Stored once the version is accepted, though the relay may still report a failed login
        // below.
        h.ServerInfo = reply.ServerInfo.value_or(QByteArray());
        h.HostInfo = reply.HostInfo.value_or(QByteArray());
        h.CharacterSetName = reply.CharacterSetName.value_or(QByteArray());
    }
    if (reply.ErrNo != 0) {
        // A relay that also reports a statement's error in its block: the statements
        // before it ran, and the error belongs to that block.
        bool inBlock = false;
        for (const auto &result : reply.Results)
            inBlock = inBlock || (result.HasErrNo && result.ErrNo != 0);
        if (!inBlock) {
            // No block claims the error, so it becomes the error of the whole request.
            h.ErrorCode = reply.ErrNo;
            h.ErrorMessage = reply.Error.isEmpty() ? QByteArray("Unknown MySQL error") : reply.Error;
            return false;
        }
    }
    return true;
}

// The entries stand in for C functions, so exceptions must not leave them: an exception becomes an
// error on the handle, and the caller gets the entry's own failure value.
template <typename Fn, typename T> T Guarded(TunnelHandle *h, T failed, Fn fn)
{
    try {
        return fn();
    } catch (const std::bad_alloc &) {
        if (h)
            SetError(*h, 2008);
    } catch (const std::exception &e) {
        if (h)
            SetError(*h, 2000, QString::fromUtf8(e.what()));
    } catch (...) {
        if (h)
            SetError(*h, 2000);
    }
    return failed;
}

// The code page the statement splitter reads the bytes in: the session's character set when
// that reads them exactly, else byte for byte.
unsigned StatementCodePage(const TunnelHandle &h, const QByteArray &bytes)
{
    const unsigned cp = h.CharsetOption.isEmpty() ? 0 : CodePage::MimeCharsetToCodePage(QString::fromLatin1(h.CharsetOption));
    if (cp != 0 && CodePage::IsKnown(cp)) {
        try {
            // The round trip shows whether the page reads these bytes without loss. Binary data
            // inside a literal of a UTF-8 session can come back changed; the statement is then
            // read byte for byte.
            if (CodePage::Encode(CodePage::Decode(bytes, cp), cp) == bytes)
                return cp;
        } catch (const std::exception &) {
        }
    }
    return CpLatin1;
}

// Undoes the decoding in mysql_real_query and needs the same cp, so that the relay gets the bytes
// the caller passed.
QByteArray EncodeStatement(QStringView text, unsigned cp)
{
    return cp == CpLatin1 ? text.toLatin1() : CodePage::Encode(text, cp);
}

// ---- The table's entries -------------------------------------------------------------

my_ulonglong mysql_affected_rows(MYSQL *mysql)
{
    TunnelHandle *h = H(mysql);
    // All bits set is the API's value for "no count".
    if (!h || !h->HaveReply)
        return my_ulonglong(-1);
    const TReply &reply = h->Reply;
    if (h->Current < reply.Results.size()) {
        const TResult &result = reply.Results[h->Current];
        if (!result.Fields.empty())
            return my_ulonglong(-1); // a result set, as the other providers report it
        // The current statement's own count comes first; the count for the whole reply serves when
        // the block has none.
        if (result.AffectedRows)
            return my_ulonglong(*result.AffectedRows);
    }
    return reply.AffectedRows ? my_ulonglong(*reply.AffectedRows) : my_ulonglong(-1);
}

bool Connect(TunnelHandle &h)
{
    // SendRequest compares this name: it switches on the version check and the reading of the
    // server data. Changes of user and database go through here as well.
    return SendRequest(h, "mysql_real_connect");
}

char mysql_change_user(MYSQL *mysql, const char *user, const char *password, const char *db)
{
    TunnelHandle *h = H(mysql);
    if (!h)
        return 1;
    return Guarded(h, char(1), [&] {
        // The login lives on the handle and goes out with each request, so after a refused change
        // the old one must return, or later requests would be refused too.
        const QByteArray oldUser = h->User, oldPassword = h->Password, oldDatabase = h->Database;
        h->User = user ? user : "";
        h->Password = password ? password : "";
        h->Database = db ? db : "";
        if (Connect(*h))
            return char(0);
        h->User = oldUser;
        h->Password = oldPassword;
        h->Database = oldDatabase;
        return char(1);
    });
}

const char *mysql_character_set_name(MYSQL *mysql)
{
    return H(mysql) ? H(mysql)->CharacterSetName.constData() : "";
}

void mysql_close(MYSQL *mysql)
{
    // Stored results hold their own rows and fields, so they stay usable and still need
    // mysql_free_result.
    delete H(mysql);
}

void mysql_data_seek(MYSQL_RES *res, my_ulonglong offset)
{
    if (TunnelResult *r = R(res)) {
        // An offset past the end is cut to the row count, so the next fetch returns null. Until a
        // row is fetched again there are no lengths to ask for.
        r->RowCursor = std::size_t(std::min<my_ulonglong>(offset, r->Rows.Count()));
        r->HasRow = false;
    }
}

unsigned int mysql_errno(MYSQL *mysql)
{
    const TunnelHandle *h = H(mysql);
    if (!h)
        return 2006;
    // The error of the whole request outranks that of the current statement. mysql_error keeps the
    // same order, so number and text belong together.
    if (h->ErrorCode != 0)
        return h->ErrorCode;
    if (h->HaveReply && h->Current < h->Reply.Results.size())
        return h->Reply.Results[h->Current].ErrNo;
    return 0;
}

const char *mysql_error(MYSQL *mysql)
{
    TunnelHandle *h = H(mysql);
    if (!h)
        return "MySQL server has gone away";
    if (h->ErrorCode != 0)
        h->ReturnedError = h->ErrorMessage;
    else if (h->HaveReply && h->Current < h->Reply.Results.size() && h->Reply.Results[h->Current].ErrNo != 0)
        h->ReturnedError = h->Reply.Results[h->Current].Error;
    else
        h->ReturnedError.clear();
    return h->ReturnedError.constData();
}

void *mysql_fetch_field(MYSQL_RES *res)
{
    TunnelResult *r = R(res);
    if (!r || r->FieldCursor >= r->Records.size())
        return nullptr;
    // Returns the current record and steps on; the pointer stays valid until the result is freed.
    return &r->Records[r->FieldCursor++];
}

void *mysql_fetch_field_direct(MYSQL_RES *res, unsigned int index)
{
    TunnelResult *r = R(res);
    if (!r || index >= r->Records.size())
        return nullptr;
    return &r->Records[index];
}

unsigned long *mysql_fetch_lengths(MYSQL_RES *res)
{
    TunnelResult *r = R(res);
    if (!r || !r->HasRow)
        return nullptr;
    // RowCursor already stands behind the fetched row, hence the - 1: with 3 columns and the
    // second row just fetched it is 2, and the lengths start at index 3.
    return r->Rows.Lengths.data() + (r->RowCursor - 1) * r->Rows.Columns;
}

MYSQL_ROW mysql_fetch_row(MYSQL_RES *res)
{
    TunnelResult *r = R(res);
    if (!r)
        return nullptr;
    if (r->RowCursor >= r->Rows.Count()) {
        r->HasRow = false;
        return nullptr;
    }
    // One pointer per cell, row after row as in Offsets; a negative offset marks NULL. The
    // pointers lead into Rows.Data, which must not be resized afterwards.
    if (r->Values.empty()) {
        r->Values.reserve(r->Rows.Offsets.size());
        char *data = r->Rows.Data.data();
        for (const qint64 offset : r->Rows.Offsets)
            r->Values.push_back(offset < 0 ? nullptr : data + offset);
    }
    MYSQL_ROW row = r->Values.data() + r->RowCursor * r->Rows.Columns;
    ++r->RowCursor;
    r->HasRow = true;
    return row;
}

// Not among the entries the tunnel must fill, but the connection asks it before storing a
// result (also for its own SELECT DATABASE() after a USE).
unsigned int mysql_field_count(MYSQL *mysql)
{
    const TunnelHandle *h = H(mysql);
    // 0 means there is nothing to store, be it after an error or for a statement without columns.
    // The count remains after mysql_store_result, which only copies the fields.
    if (!h || h->ErrorCode != 0 || !h->HaveReply || h->Current >= h->Reply.Results.size())
        return 0;
    return unsigned(h->Reply.Results[h->Current].Fields.size());
}

void mysql_free_result(MYSQL_RES *res)
{
    delete R(res);
}

const char *mysql_get_client_info()
{
    return ClientInfo;
}

unsigned long mysql_get_client_version()
{
    return ClientVersion;
}

const char *mysql_get_host_info(MYSQL *mysql)
{
    return H(mysql) ? H(mysql)->HostInfo.constData() : "";
}

const char *mysql_get_server_info(MYSQL *mysql)
{
    return H(mysql) ? H(mysql)->ServerInfo.constData() : "";
}

const char *mysql_info(MYSQL *mysql)
{
    const TunnelHandle *h = H(mysql);
    if (!h || !h->HaveReply || h->Current >= h->Reply.Results.size())
        return nullptr;
    // Like the client library: no info text is a null pointer, not an empty text.
    const auto &info = h->Reply.Results[h->Current].Info;
    return info && !info->isEmpty() ? info->constData() : nullptr;
}

MYSQL *mysql_init(MYSQL *mysql)
{
    // A given pointer is returned as it is and must already be a handle of this provider; memory
    // supplied by the caller is not set up. A new handle is null when memory runs out.
    if (mysql)
        return mysql;
    return reinterpret_cast<MYSQL *>(new (std::nothrow) TunnelHandle);
}

my_ulonglong mysql_insert_id(MYSQL *mysql)
{
    const TunnelHandle *h = H(mysql);
    if (!h || !h->HaveReply)
        return 0;
    // Looks in the same order as mysql_affected_rows: the statement's own id, then that of the
    // whole reply, then 0 for none.
    if (h->Current < h->Reply.Results.size() && h->Reply.Results[h->Current].InsertId)
        return *h->Reply.Results[h->Current].InsertId;
    return h->Reply.InsertId.value_or(0);
}

unsigned int mysql_num_fields(MYSQL_RES *res)
{
    return R(res) ? unsigned(R(res)->Records.size()) : 0;
}

my_ulonglong mysql_num_rows(MYSQL_RES *res)
{
    return R(res) ? my_ulonglong(R(res)->Rows.Count()) : 0;
}

int mysql_options(MYSQL *mysql, int option, const void *value)
{
    TunnelHandle *h = H(mysql);
    if (!h)
        return 1;
    const char *text = static_cast<const char *>(value);
    return Guarded(h, 1, [&] {
        switch (option) {
        case MYSQL_OPT_CONNECT_TIMEOUT: {
            bool ok = false;
            // The timeout arrives as decimal text, unlike the C API's pointer to an unsigned int.
            // Unreadable or negative text leaves the old value, and the call still succeeds.
            const int seconds = QByteArray(text ? text : "").trimmed().toInt(&ok);
            if (ok && seconds >= 0)
                h->Timeout = seconds;
            return 0;
        }
        case MYSQL_OPT_TUNNEL_URL:
            // A bad address does not fail this call; it is remembered, and the next request
            // reports it.
            h->AddressInvalid = !h->Client.SetAddress(QByteArray(text ? text : ""));
            return 0;
        case MYSQL_OPT_TUNNEL_CHARSET:
            h->CharsetOption = text ? text : "";
            return 0;
        default:
            return 1;
        }
    });
}

int mysql_ping(MYSQL *mysql)
{
    TunnelHandle *h = H(mysql);
    if (!h)
        return 1;
    return Guarded(h, 1, [&] { return SendRequest(*h, "mysql_ping") ? 0 : 1; });
}

MYSQL *mysql_real_connect(MYSQL *mysql, const char *host, const char *user, const char *password, const char *db,
                   unsigned int port, const char *, unsigned long clientFlags)
{
    TunnelHandle *h = H(mysql);
    if (!h)
        return nullptr;
    return Guarded(h, static_cast<MYSQL *>(nullptr), [&] {
        // Kept even when the connect fails, so a later mysql_ping tries the same login again.
        h->Host = host ? host : "";
        h->User = user ? user : "";
        h->Password = password ? password : "";
        h->Database = db ? db : "";
        h->Port = port;
        h->ClientFlags = clientFlags;
        return Connect(*h) ? mysql : nullptr;
    });
}

unsigned long mysql_real_escape_string(MYSQL *mysql, char *to, const char *from, unsigned long length)
{
    const TunnelHandle *h = H(mysql);
    // Every request sets the character set option when there is one; else the relay's
    // sessions keep the one the connect reply named.
    const QByteArray charset = !h ? QByteArray() : !h->CharsetOption.isEmpty() ? h->CharsetOption : h->CharacterSetName;
    // As in the C API, the target needs room for 2 * length + 1 bytes: each byte may be escaped,
    // and a terminating zero follows.
    return EscapeStringLiteral(charset, h && h->NoBackslashEscapes, to, from, length);
}

int mysql_real_query(MYSQL *mysql, const char *statement, unsigned long length)
{
    TunnelHandle *h = H(mysql);
    if (!h)
        return 1;
    return Guarded(h, 1, [&] {
        // The length is used, so a statement may hold NUL bytes.
        const QByteArray bytes(statement ? statement : "", statement ? qsizetype(length) : 0);
        // Quotes must be found in characters, not bytes: in sets such as GBK the second byte of a
        // character can equal a backslash, which would shift the cuts.
        const unsigned cp = StatementCodePage(*h, bytes);
        const QString text = cp == CpLatin1 ? QString::fromLatin1(bytes) : CodePage::Decode(bytes, cp);
        // Cut as the relay's session reads quotes: under NO_BACKSLASH_ESCAPES "\'" ends a string.
        const TSQLQuoting quoting{h->NoBackslashEscapes, false};
        QByteArray extra;
        std::vector<QByteArray> statements;
        for (qsizetype at = 0; at < text.size();) {
            // At least 1, so the loop moves on even if the splitter finds no length.
            const qsizetype size = std::max<qsizetype>(1, SQLFirstStmtLength(QStringView(text).mid(at), quoting));
            const QString body = SQLTrimStmt(text.mid(at, size));
            at += size;
            if (body.isEmpty())
                continue;
            // Pieces left empty by trimming got no number, so query_0, query_1 and so on have no
            // gaps and statements[i] belongs to results[i].
            QByteArray encoded = EncodeStatement(body, cp);
            extra += "&query_" + QByteArray::number(qulonglong(statements.size())) + "=" + FormEncode(encoded);
            statements.push_back(std::move(encoded));
        }
        extra += "&query_count=" + QByteArray::number(qulonglong(statements.size()));
        h->QueryCount = statements.size();
        if (!SendRequest(*h, "mysql_real_query", extra))
            return 1;

        const auto &results = h->Reply.Results;
        bool anyError = false;
        for (const auto &result : results)
            anyError = anyError || result.ErrNo != 0;
        // Fewer answers than statements and no error: the relay stopped half-way.
        if (results.size() < statements.size() && !anyError) {
            // Three statements sent, two answers and no error: what became of the third is
            // unknown, so the call reports a lost connection.
            SetError(*h, 2013);
            return 1;
        }
        // The relay is stateless: later requests must name the database a USE chose.
        if (h->Reply.Database) {
            h->Database = *h->Reply.Database;
        } else {
            // Walks up to the first failed statement, and the last USE before it wins: "USE a;
            // SELECT 1; USE b" leaves b.
            for (std::size_t i = 0; i < statements.size() && i < results.size() && results[i].ErrNo == 0; ++i)
                if (const auto used = UsedDatabase(statements[i]))
                    h->Database = *used;
        }
        // As the client library: a first statement that failed fails the call.
        return !results.empty() && results.front().ErrNo != 0 ? 1 : 0;
    });
}

int mysql_select_db(MYSQL *mysql, const char *db)
{
    TunnelHandle *h = H(mysql);
    if (!h)
        return 1;
    return Guarded(h, 1, [&] {
        // The change is tried as a full connect naming the new database, since a USE would be
        // forgotten with the relay's session.
        const QByteArray old = h->Database;
        h->Database = db ? db : "";
        if (!Connect(*h))
            h->Database = old; // a failed change must not break every later request
        // The error number doubles as the result. SendRequest sets one whenever it fails, so a
        // failed change cannot return 0.
        return int(mysql_errno(mysql));
    });
}

MYSQL_RES *mysql_store_result(MYSQL *mysql)
{
    TunnelHandle *h = H(mysql);
    if (!h)
        return nullptr;
    return Guarded(h, static_cast<MYSQL_RES *>(nullptr), [&]() -> MYSQL_RES * {
        if (h->ErrorCode != 0)
            return nullptr;
        if (!h->HaveReply || h->Current >= h->Reply.Results.size()) {
            SetError(*h, 2000, QStringLiteral("There is no result to store"));
            return nullptr;
        }
        TResult &source = h->Reply.Results[h->Current];
        // Null without a new error: a failed statement already has its own, one without columns
        // has nothing to store, and a result can be stored only once because its rows are moved
        // away below.
        if (source.ErrNo != 0 || source.Fields.empty() || source.Stored)
            return nullptr;
        source.Stored = true;
        auto result = std::make_unique<TunnelResult>();
        result->Fields = source.Fields; // kept in the reply too: it marks a result set
        // Moved, so that a large result is not held twice; the source gets a defined empty state.
        result->Rows = std::move(source.Rows);
        source.Rows = TRows();
        result->Records.reserve(result->Fields.size());
        // The reference must be to result->Fields, not to the reply's copy: the records keep
        // pointers into these arrays, and the next request frees the reply.
        for (auto &field : result->Fields) {
            MYSQL_FIELD_323 record{};
            record.name = field.Name.data();
            record.table = field.Table.data();
            record.def = field.HasDef ? field.Def.data() : nullptr;
            record.type = field.Type;
            record.length = field.Length;
            record.max_length = field.MaxLength;
            // 0x80 is the binary flag and 63 the binary character set. A utf8mb4_bin text
            // (collation 46) loses the flag below, a BLOB with 63 keeps it, and so does a field
            // whose number is 0.
            record.flags = field.Flags;
            // The 3.23 record has no character set: a text column's binary collation must not
            // make it read as bytes.
            if (field.CharsetNr != 0 && field.CharsetNr != 63)
                record.flags &= ~0x80u;
            record.decimals = field.Decimals;
            result->Records.push_back(record);
        }
        // The caller owns the result from here on and ends it with mysql_free_result.
        return reinterpret_cast<MYSQL_RES *>(result.release());
    });
}

char mysql_more_results(MYSQL *mysql)
{
    const TunnelHandle *h = H(mysql);
    // With three results and Current at 1 one is left; at 2 none is.
    return h && h->ErrorCode == 0 && h->HaveReply && h->Current + 1 < h->Reply.Results.size() ? 1 : 0;
}

int mysql_next_result(MYSQL *mysql)
{
    TunnelHandle *h = H(mysql);
    if (!h)
        return 1;
    // Also after a request that failed as a whole: nothing is left, as the client library says.
    if (!mysql_more_results(mysql))
        return -1;
    // Goes forward only: rows of the previous result that were not stored can no longer be
    // reached, and just a new request sets Current back to 0.
    ++h->Current;
    // A statement that failed is answered as the client library answers it.
    return h->Reply.Results[h->Current].ErrNo != 0 ? 1 : 0;
}

// Each request runs in a new session of the relay, which autocommits; its mode is the one the
// last reply named.
unsigned int mysql_get_server_status(MYSQL *mysql)
{
    const TunnelHandle *h = H(mysql);
    return SERVER_STATUS_AUTOCOMMIT | (h && h->NoBackslashEscapes ? SERVER_STATUS_NO_BACKSLASH_ESCAPES : 0u);
}

int mariadb_cancel(MYSQL *mysql)
{
    // Meant for a second thread while a request runs, so it touches only the client's atomic flag.
    // The running call itself then reports 2013.
    if (TunnelHandle *h = H(mysql))
        h->Client.Cancel();
    return 0;
}

} // namespace entry
using namespace entry;

class TTunnelLibrary final : public TMySQLLibrary {
public:
    explicit TTunnelLibrary(const QString &address) : TMySQLLibrary(ltPHP, address)
    {
        // mariadb_cancel among them: a given-up request ends at once, not after the relay's answer.
        VX_FILL_ENTRIES(entry);
        ComputeVersion();
    }
};

} // namespace

} // namespace vx::tunnel

namespace vx {

std::shared_ptr<TMySQLLibrary> CreateTunnelLibrary(const QString &tunnelAddress)
{
    return std::make_shared<tunnel::TTunnelLibrary>(tunnelAddress);
}

namespace {

std::mutex clearTextHookLock;
TClearTextTunnelHook clearTextHook;

// The address as messages may show it: without its user information.
QString PublicTunnelAddress(const QString &tunnelAddress)
{
    // A temporary client does the parsing, so a message shows the same address that a request
    // would use. An address it refuses gives an empty text.
    tunnel::TTunnelClient client;
    return client.SetAddress(tunnelAddress.toUtf8()) ? QString::fromUtf8(client.PublicAddress()) : QString();
}

bool IsLoopbackHost(const QString &host)
{
    // QUrl::host() returns an IPv6 host without brackets, hence the bare "::1". No name is looked
    // up, so other names count as remote even if they lead to this machine.
    if (host == QLatin1String("localhost") || host == QLatin1String("::1"))
        return true;
    static const QRegularExpression ipv4(QStringLiteral("^127\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const auto match = ipv4.match(host);
    if (!match.hasMatch())
        return false;
    for (int i = 1; i <= 3; ++i)
        if (match.captured(i).toInt() > 255)
            return false;
    return true;
}

} // namespace

bool TunnelSendsPasswordInClear(const QString &tunnelAddress)
{
    const QString address = PublicTunnelAddress(tunnelAddress);
    if (address.isEmpty())
        return false; // never sent: the connect fails on the address
    const QUrl url(address);
    // Plain http to the same machine does not count, as the data crosses no network on the way to
    // the relay.
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 && !IsLoopbackHost(url.host());
}

void SetClearTextTunnelHook(TClearTextTunnelHook hook)
{
    std::lock_guard lock(clearTextHookLock);
    clearTextHook = std::move(hook);
}

bool AskClearTextTunnel(const QString &tunnelAddress)
{
    // Copied under the lock but called outside it: the hook may wait long for an answer, and if it
    // set a new hook while the lock was held, it would block itself.
    TClearTextTunnelHook hook;
    {
        std::lock_guard lock(clearTextHookLock);
        hook = clearTextHook;
    }
    // With no hook nobody can agree, so the answer is no.
    if (!hook)
        return false;
    return hook(QStringLiteral("The HTTP tunnel %1 is reached over plain http: the database user name, the "
                               "password and all data travel unencrypted, readable by anyone on the way. An https "
                               "address avoids this. Connect anyway?")
                    .arg(PublicTunnelAddress(tunnelAddress)));
}

QString ClearTextTunnelRefused(const QString &tunnelAddress)
{
    return QStringLiteral("Not connected: the HTTP tunnel %1 would send the database password unencrypted "
                          "(plain http); use an https address")
        .arg(PublicTunnelAddress(tunnelAddress));
}

} // namespace vx
