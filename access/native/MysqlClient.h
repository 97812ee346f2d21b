#pragma once

// The protocol engine of the built-in client: greeting, login, commands, and the replies to
// statements (OK packets, result sets, LOCAL INFILE requests).

#include "access/MySQLLibrary.h"
#include "access/native/MysqlNet.h"
#include "access/native/MysqlResult.h"

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>
#include <memory>
#include <vector>

namespace vx::native {

// Client error codes the engine sets.
namespace err {
enum : unsigned int {
    Unknown = 2000,
    ConnectionError = 2002,
    ConnHostError = 2003,
    ServerGone = 2006,
    Version = 2007,
    OutOfMemory = 2008,
    Handshake = 2012,
    ServerLost = 2013,
    OutOfSync = 2014,
    Ssl = 2026,
    Malformed = 2027,
    SecureAuth = 2049,
    AuthPlugin = 2059,
    LocalInfileRejected = 2068,
};
} // namespace err

// Capability and status bits the engine works with.
enum : quint32 {
    CAP_LONG_PASSWORD = 0x1,
    CAP_FOUND_ROWS = 0x2,
    CAP_LONG_FLAG = 0x4,
    CAP_CONNECT_WITH_DB = 0x8,
    CAP_COMPRESS = 0x20,
    CAP_LOCAL_FILES = 0x80,
    CAP_PROTOCOL_41 = 0x200,
    CAP_SSL = 0x800,
    CAP_TRANSACTIONS = 0x2000,
    CAP_RESERVED = 0x4000,
    CAP_SECURE_CONNECTION = 0x8000,
    CAP_MULTI_STATEMENTS = 0x10000,
    CAP_MULTI_RESULTS = 0x20000,
    CAP_PLUGIN_AUTH = 0x80000,
    CAP_SESSION_TRACK = 0x800000,
    CAP_DEFAULT = 0xE285,
};
enum : quint16 {
    STATUS_IN_TRANS = 0x1,
    STATUS_AUTOCOMMIT = 0x2,
    STATUS_MORE_RESULTS = 0x8,
    STATUS_NO_BACKSLASH_ESCAPES = 0x200,
    STATUS_SESSION_STATE_CHANGED = 0x4000,
};

// Hooks that decide which local file a server may read (LOCAL INFILE).
struct TLocalInfileHandler {
    LocalInfileInit Init = nullptr;
    LocalInfileRead Read = nullptr;
    LocalInfileEnd End = nullptr;
    LocalInfileError Error = nullptr;
    void *UserData = nullptr;
};

class TMysqlClient {
public:
    TMysqlClient();
    virtual ~TMysqlClient();
    TMysqlClient(const TMysqlClient &) = delete;
    TMysqlClient &operator=(const TMysqlClient &) = delete;

    TMysqlNet &Net() { return net_; }

    // Opens the transport (a local socket when socketPath is given), reads the greeting and
    // logs in. True on success.
    bool RealConnect(const QByteArray &host, const QByteArray &user, const QByteArray &password,
                     const QByteArray &database, quint32 port, const QByteArray &socketPath,
                     quint32 clientFlags);
    // COM_QUIT without waiting, then the transport is closed.
    void Close();
    bool IsConnected() const;

    // 0 on success, -1 on failure.
    int SimpleCommand(quint8 command, QByteArrayView argument, bool skipReply);
    // COM_QUERY and the reply header.
    bool Query(QByteArrayView statement);
    // Reads the reply to a statement: OK, LOCAL INFILE or a result-set header. 0 or -1.
    int ReadQueryResult();
    std::unique_ptr<TMysqlResult> StoreResult();
    std::unique_ptr<TMysqlResult> UseResult();

    bool SelectDb(const QByteArray &name);
    bool Kill(quint32 threadId);
    bool Ping();
    bool Shutdown();
    bool ChangeUser(const QByteArray &user, const QByteArray &password, const QByteArray &database);
    // SET NAMES; the escaper follows the new character set.
    bool SetCharacterSet(const QByteArray &name);

    bool MoreResultsExist() const { return (ServerStatus & STATUS_MORE_RESULTS) != 0; }
    bool MultiResultsEnabled() const { return (ClientFlags & (CAP_MULTI_STATEMENTS | CAP_MULTI_RESULTS)) != 0; }

    // Quotes a value for a string literal in the connection's character set, honouring the
    // server's NO_BACKSLASH_ESCAPES mode. Returns the bytes written (a zero byte follows).
    unsigned long EscapeString(char *target, const char *source, unsigned long length) const;

    unsigned int ErrNo() const { return ErrorCode; }
    const QByteArray &ErrorMsg() const { return ErrorText; }
    void SetError(unsigned int code, const QByteArray &text);
    void ClearError();

    // Settings.
    int ConnectTimeout = 30;
    int ReadTimeout = 0;
    bool Compress = false;
    bool UseTLS = false;
    QByteArray SslKey, SslCert, SslCa, SslCaPath;
    bool AllowOldAuth = false; // the pre-4.1 scramble is refused unless this is set
    TLocalInfileHandler LocalInfile;

    // Connection state.
    QByteArray Host, User, Password, Database, SocketPath;
    quint32 Port = 3306;
    QByteArray Seed;
    quint32 ThreadId = 0;
    quint64 AffectedRows = 0;
    quint64 InsertId = 0;
    quint16 WarningCount = 0;
    quint32 ClientFlags = CAP_DEFAULT;
    quint32 ServerCapabilities = 0;
    quint16 ServerStatus = STATUS_AUTOCOMMIT;
    quint8 ServerCharset = 0;
    QByteArray ServerVersion;   // as the server sent it
    QByteArray CharsetName;     // of the connection, for the escaper
    QByteArray Info;
    quint64 ExtraInfo = 0;
    unsigned int FieldCount = 0; // of the last result-set header
    bool HasColumns = false;     // the last reply was a result-set header
    // The current database as the server reported it after the last statement changed it.
    bool SchemaTracked = false;
    QByteArray TrackedSchema;

    unsigned int ErrorCode = 0;
    QByteArray ErrorText;

protected:
    enum class TStatus { Ready, RowsPending, Unbuffered };
    TStatus Status = TStatus::Ready;

private:
    friend class TMysqlResult;

    bool ReadGreeting();
    bool SendLogin();
    bool Authenticate(const QByteArray &password);
    bool PasswordPart(const QByteArray &password, QByteArray &part);
    bool ReadReply(QByteArray &packet);
    bool ParseOk(QByteArrayView packet);
    void ParseServerError(QByteArrayView packet);
    bool ReadFields(unsigned int count);
    bool SendLocalFile(const QByteArray &fileName);
    bool WriteOrLose(QByteArrayView payload);
    void Malformed();
    void LostConnection();
    void ResetState();
    // Reads the next row of a result into row; 1 row, 0 end, -1 error.
    int ReadRow(unsigned int columns, TMysqlResult::TRow &row);

    TMysqlNet net_;
    std::vector<MYSQL_FIELD> pendingFields_;
    std::vector<QByteArray> pendingTexts_;
    TMysqlResult *attached_ = nullptr;
};

// Collation number -> character set name, as the server knows it; empty when unknown.
QByteArray CharsetOfCollation(int number);

} // namespace vx::native
