#include "access/native/MysqlClient.h"

#include "access/Collations.h"
#include "access/SQLQuoting.h"
#include "access/native/MysqlScramble.h"

#include <cctype>
#include <optional>
#include <cstring>

namespace vx::native {

namespace {

constexpr quint8 COM_QUIT = 1;
constexpr quint8 COM_INIT_DB = 2;
constexpr quint8 COM_QUERY = 3;
constexpr quint8 COM_SHUTDOWN = 8;
constexpr quint8 COM_PROCESS_KILL = 12;
constexpr quint8 COM_PING = 14;
constexpr quint8 COM_CHANGE_USER = 17;

constexpr qsizetype LocalFileBlock = 61440;
constexpr int MaxAuthRounds = 4;
const QByteArray NativePlugin = QByteArrayLiteral("mysql_native_password");
const QByteArray OldPlugin = QByteArrayLiteral("mysql_old_password");

QByteArray DefaultText(unsigned int code)
{
    switch (code) {
    case err::ServerGone: return "MySQL server has gone away";
    case err::OutOfMemory: return "MySQL client run out of memory";
    case err::Handshake: return "Error in server handshake";
    case err::ServerLost: return "Lost connection to MySQL server during query";
    case err::OutOfSync: return "Commands out of sync;  You can't run this command now";
    case err::Malformed: return "Malformed packet";
    default: return "Unknown MySQL error";
    }
}

// Reads little-endian fields of a server packet; any read past the end marks it bad and
// yields nothing, so a malformed packet can never make us read outside the buffer.
class TReader {
public:
    explicit TReader(QByteArrayView data) : d_(data) {}
    bool Bad() const { return bad_; }
    bool AtEnd() const { return pos_ >= d_.size(); }
    qsizetype Left() const { return d_.size() - pos_; }

    quint64 Int(int bytes)
    {
        if (Left() < bytes) {
            Fail();
            return 0;
        }
        quint64 value = 0;
        for (int i = 0; i < bytes; ++i)
            value |= quint64(quint8(d_[pos_ + i])) << (8 * i);
        pos_ += bytes;
        return value;
    }
    quint8 U8() { return quint8(Int(1)); }
    quint64 LenEnc(bool *isNull = nullptr)
    {
        if (isNull)
            *isNull = false;
        const quint8 first = U8();
        if (first < 251)
            return first;
        switch (first) {
        case 251:
            if (isNull)
                *isNull = true;
            return 0;
        case 252: return Int(2);
        case 253: return Int(3);
        case 254: return Int(8);
        default: Fail(); return 0;
        }
    }
    QByteArrayView Bytes(quint64 count)
    {
        if (quint64(Left()) < count) {
            Fail();
            return {};
        }
        const QByteArrayView view = d_.sliced(pos_, qsizetype(count));
        pos_ += qsizetype(count);
        return view;
    }
    QByteArrayView LenEncStr(bool *isNull = nullptr)
    {
        bool null = false;
        const quint64 length = LenEnc(&null);
        if (isNull)
            *isNull = null;
        return null || bad_ ? QByteArrayView() : Bytes(length);
    }
    // Up to a zero byte (consumed); without one, the rest when allowed, else bad.
    QByteArrayView ZStr(bool restAllowed = false)
    {
        const qsizetype end = bad_ ? -1 : d_.indexOf('\0', pos_);
        if (end < 0) {
            if (restAllowed && !bad_)
                return Rest();
            Fail();
            return {};
        }
        const QByteArrayView view = d_.sliced(pos_, end - pos_);
        pos_ = end + 1;
        return view;
    }
    QByteArrayView Rest()
    {
        const QByteArrayView view = d_.sliced(pos_);
        pos_ = d_.size();
        return view;
    }
    void Skip(qsizetype count) { Bytes(quint64(count)); }

private:
    void Fail()
    {
        bad_ = true;
        pos_ = d_.size();
    }
    QByteArrayView d_;
    qsizetype pos_ = 0;
    bool bad_ = false;
};

void AppendInt(QByteArray &target, quint64 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        target.append(char((value >> (8 * i)) & 0xFF));
}

// 4.1.0 servers log in with their own two-round scheme.
bool IsServer410(const QByteArray &version)
{
    return version.startsWith("4.1.0");
}

bool IsEndPacket(const QByteArray &packet)
{
    return !packet.isEmpty() && quint8(packet[0]) == 0xFE && packet.size() < 8;
}

} // namespace

QByteArray CharsetOfCollation(int number)
{
    const TMySQLCollation *collation = FindCollation(number);
    return collation && collation->Charset ? QByteArray(collation->Charset) : QByteArray();
}

// ---- TMysqlResult ----

TMysqlResult::~TMysqlResult()
{
    if (client_ && !end_) {
        // Read and discard the rest, so the connection can take the next command.
        TRow scratch;
        while (client_->ReadRow(FieldCount(), scratch) == 1)
            ++rowsRead_;
        if (client_)
            client_->AffectedRows = rowsRead_;
    }
    Detach();
}

void TMysqlResult::Detach()
{
    if (client_) {
        client_->Status = TMysqlClient::TStatus::Ready;
        client_->attached_ = nullptr;
        client_ = nullptr;
    }
}

const MYSQL_FIELD *TMysqlResult::FieldByIndex(qint64 index) const
{
    return index >= 0 && index < qint64(Fields.size()) ? &Fields[size_t(index)] : nullptr;
}

const TMysqlResult::TRow *TMysqlResult::Next()
{
    if (buffered_) {
        current_ = cursor_ < rows_.size() ? rows_[size_t(cursor_++)].get() : nullptr;
        return current_;
    }
    current_ = nullptr;
    if (end_ || !client_)
        return nullptr;
    if (client_->ReadRow(FieldCount(), unbufferedRow_) == 1) {
        ++rowsRead_;
        ++cursor_;
        current_ = &unbufferedRow_;
        return current_;
    }
    end_ = true;
    if (client_)
        client_->AffectedRows = rowsRead_;
    Detach();
    return nullptr;
}

void TMysqlResult::Seek(quint64 index)
{
    if (buffered_ && index < rows_.size())
        cursor_ = index;
}

// ---- TMysqlClient ----

TMysqlClient::TMysqlClient() = default;

TMysqlClient::~TMysqlClient()
{
    Close();
}

void TMysqlClient::SetError(unsigned int code, const QByteArray &text)
{
    ErrorCode = code;
    ErrorText = text.isEmpty() ? DefaultText(code) : text;
}

void TMysqlClient::ClearError()
{
    ErrorCode = 0;
    ErrorText.clear();
}

bool TMysqlClient::IsConnected() const
{
    return const_cast<TMysqlNet &>(net_).Vio().IsOpen();
}

void TMysqlClient::ResetState()
{
    if (attached_) {
        attached_->client_ = nullptr;
        attached_ = nullptr;
    }
    Seed.clear();
    ThreadId = 0;
    AffectedRows = InsertId = 0;
    WarningCount = 0;
    Status = TStatus::Ready;
    ServerVersion.clear();
    ServerCapabilities = 0;
    ServerStatus = STATUS_AUTOCOMMIT;
    ServerCharset = 0;
    ExtraInfo = 0;
    Info.clear();
    SchemaTracked = false;
    FieldCount = 0;
    HasColumns = false;
    pendingFields_.clear();
    pendingTexts_.clear();
    net_.Compress = false;
}

void TMysqlClient::LostConnection()
{
    SetError(err::ServerLost, {});
    net_.Vio().Close();
    ResetState();
}

void TMysqlClient::Malformed()
{
    // The stream cannot be trusted any more.
    SetError(err::Malformed, {});
    net_.Vio().Close();
    ResetState();
}

void TMysqlClient::Close()
{
    if (IsConnected()) {
        net_.ResetSequence();
        net_.WriteCommand(COM_QUIT, {});
        net_.Vio().Close();
    }
    ResetState();
}

bool TMysqlClient::WriteOrLose(QByteArrayView payload)
{
    if (net_.WritePacket(payload))
        return true;
    LostConnection();
    return false;
}

bool TMysqlClient::ReadReply(QByteArray &packet)
{
    std::optional<QByteArray> read = net_.ReadPacket();
    if (!read) {
        const unsigned int code = net_.ErrorCode > 0 ? unsigned(net_.ErrorCode) : err::ServerLost;
        SetError(code, net_.ErrorText.toUtf8());
        if (!IsConnected())
            ResetState();
        Status = TStatus::Ready;
        return false;
    }
    packet = std::move(*read);
    if (packet.isEmpty()) {
        // No reply is ever empty: the server broke off.
        LostConnection();
        return false;
    }
    if (quint8(packet[0]) == 0xFF) {
        ParseServerError(packet);
        Status = TStatus::Ready;
        return false;
    }
    return true;
}

void TMysqlClient::ParseServerError(QByteArrayView packet)
{
    TReader r(packet);
    r.U8();
    // Protocol 9 puts the text right after the marker, without a number.
    if (net_.ProtocolVersion <= 9) {
        SetError(err::Unknown, r.Rest().toByteArray());
        return;
    }
    const auto code = unsigned(r.Int(2));
    if (r.Bad()) {
        Malformed();
        return;
    }
    // Only the 4.1 protocol has "#" and a state before the text.
    if ((ClientFlags & CAP_PROTOCOL_41) && r.Left() >= 6 && packet[3] == '#')
        r.Skip(6);
    SetError(code ? code : err::Unknown, r.Rest().toByteArray());
}

bool TMysqlClient::ParseOk(QByteArrayView packet)
{
    TReader r(packet);
    r.U8();
    const quint64 affected = r.LenEnc();
    const quint64 insertId = r.LenEnc();
    quint16 status = ServerStatus, warnings = 0;
    if (ClientFlags & CAP_PROTOCOL_41) {
        status = quint16(r.Int(2));
        warnings = quint16(r.Int(2));
    } else if (ServerCapabilities & CAP_TRANSACTIONS) {
        status = quint16(r.Int(2));
    }
    QByteArray info;
    if (!r.Bad() && !r.AtEnd())
        info = r.LenEncStr().toByteArray();
    std::optional<QByteArray> schema;
    if ((ClientFlags & CAP_SESSION_TRACK) && (status & STATUS_SESSION_STATE_CHANGED) && !r.Bad() && !r.AtEnd()) {
        TReader changes(r.LenEncStr());
        bool bad = false;
        while (!bad && !changes.AtEnd()) {
            const quint8 type = changes.U8();
            TReader data(changes.LenEncStr());
            if (type == 1) { // the current database
                schema = data.LenEncStr().toByteArray();
                bad = data.Bad();
            }
            bad = bad || changes.Bad();
        }
        if (bad) {
            Malformed();
            return false;
        }
    }
    if (r.Bad()) {
        Malformed();
        return false;
    }
    if (schema) {
        SchemaTracked = true;
        TrackedSchema = *schema;
        Database = *schema;
    }
    AffectedRows = affected;
    InsertId = insertId;
    ServerStatus = status;
    WarningCount = warnings;
    Info = info;
    return true;
}

bool TMysqlClient::RealConnect(const QByteArray &host, const QByteArray &user, const QByteArray &password,
                               const QByteArray &database, quint32 port, const QByteArray &socketPath,
                               quint32 clientFlags)
{
    if (IsConnected())
        return true;
    ClearError();
    ResetState();
    Host = !host.isEmpty() ? host : !Host.isEmpty() ? Host : QByteArrayLiteral("localhost");
    User = user;
    Password = password;
    Database = database;
    Port = port ? port : 3306;
    SocketPath = socketPath;

    const bool local = !socketPath.isEmpty() || Host == ".";
    TMysqlVio &vio = net_.Vio();
    net_.Connect(local ? TVioKind::LocalSocket : TVioKind::Tcp, Host,
                socketPath,
                quint16(Port), ConnectTimeout);
    if (!vio.IsOpen()) {
        const unsigned int code = vio.ErrorCode >= 2000 && vio.ErrorCode < 3000
            ? unsigned(vio.ErrorCode)
            : local ? err::ConnectionError : err::ConnHostError;
        QByteArray text = vio.ErrorText.toUtf8();
        if (text.isEmpty())
            text = "Can't connect to MySQL server on '" + Host.left(64) + "' ("
                + QByteArray::number(vio.ErrorCode) + ")";
        SetError(code, text);
        return false;
    }
    const auto fail = [this] {
        net_.Vio().Close();
        ResetState();
        return false;
    };
    ClientFlags = clientFlags;
    if (!ReadGreeting() || !SendLogin() || !Authenticate(Password))
        return fail();
    net_.Compress = (ClientFlags & CAP_COMPRESS) != 0;
    // The connect timeout bounded the login; statements may run longer.
    vio.ReadTimeoutSeconds = ReadTimeout;
    Status = TStatus::Ready;
    CharsetName = CharsetOfCollation(ServerCharset);
    if (!Database.isEmpty() && !(ServerCapabilities & CAP_CONNECT_WITH_DB)) {
        const QByteArray name = Database;
        if (!SelectDb(name))
            return fail();
    }
    return true;
}

bool TMysqlClient::ReadGreeting()
{
    QByteArray packet;
    if (!ReadReply(packet))
        return false;
    TReader r(packet);
    const quint8 protocol = r.U8();
    if (protocol != 10 && protocol != 9) {
        SetError(err::Version, "Protocol mismatch. Server Version = " + QByteArray::number(protocol)
                                       + " Client Version = 10");
        return false;
    }
    net_.ProtocolVersion = protocol;
    ServerVersion = r.ZStr().toByteArray();
    ThreadId = quint32(r.Int(4));
    // Fixed positions: 8 seed bytes and a filler, then the capabilities.
    QByteArray seed = protocol == 10 ? r.Bytes(8).toByteArray() : r.ZStr(true).toByteArray();
    if (protocol == 10)
        r.Skip(1);
    quint32 capabilities = 0;
    if (!r.AtEnd())
        capabilities = quint32(r.Int(2));
    if (r.Left() >= 16) {
        ServerCharset = r.U8();
        ServerStatus = quint16(r.Int(2));
        capabilities |= quint32(r.Int(2)) << 16;
        r.U8(); // length of the scramble data
        r.Skip(10);
        if (!r.AtEnd()) {
            const QByteArrayView part2 = r.ZStr(true);
            seed += part2.first(std::min<qsizetype>(12, part2.size())).toByteArray();
        }
        WarningCount = 0;
    }
    if (r.Bad()) {
        SetError(err::Malformed, "Malformed packet (server greeting)");
        return false;
    }
    // A 4.1 scramble needs the full 20-byte seed; 4.1.0 sends its own seed in a second round.
    if (seed.size() < 20 && !IsServer410(ServerVersion))
        capabilities &= ~quint32(CAP_SECURE_CONNECTION);
    Seed = seed;
    ServerCapabilities = capabilities;
    return true;
}

bool TMysqlClient::SendLogin()
{
    const bool tlsAsked = UseTLS || (ClientFlags & CAP_SSL);
    ClientFlags |= CAP_DEFAULT;
    if (!Database.isEmpty() && (ServerCapabilities & CAP_CONNECT_WITH_DB))
        ClientFlags |= CAP_CONNECT_WITH_DB;
    else
        ClientFlags &= ~quint32(CAP_CONNECT_WITH_DB);
    if ((ServerCapabilities & CAP_COMPRESS) && (Compress || (ClientFlags & CAP_COMPRESS)))
        ClientFlags |= CAP_COMPRESS;
    else
        ClientFlags &= ~quint32(CAP_COMPRESS);
    if (!(ServerCapabilities & (CAP_RESERVED | CAP_SECURE_CONNECTION)))
        ClientFlags &= ~quint32(CAP_PROTOCOL_41 | CAP_RESERVED | CAP_SECURE_CONNECTION | CAP_MULTI_STATEMENTS
                                | CAP_MULTI_RESULTS);
    // The server then reports database changes, so USE needs no query afterwards.
    if ((ClientFlags & CAP_PROTOCOL_41) && (ServerCapabilities & CAP_SESSION_TRACK))
        ClientFlags |= CAP_SESSION_TRACK;
    else
        ClientFlags &= ~quint32(CAP_SESSION_TRACK);
    if ((ClientFlags & CAP_PROTOCOL_41) && (ServerCapabilities & CAP_PLUGIN_AUTH))
        ClientFlags |= CAP_PLUGIN_AUTH;
    else
        ClientFlags &= ~quint32(CAP_PLUGIN_AUTH);
    ClientFlags &= ~quint32(CAP_SSL);
    if (tlsAsked) {
        // Never fall back to plain text once TLS was asked for.
        if (!(ServerCapabilities & CAP_SSL)) {
            SetError(err::Ssl, "SSL connection error: the server does not offer TLS");
            return false;
        }
        ClientFlags |= CAP_SSL;
    }

    QByteArray packet;
    const bool protocol41 = ClientFlags & CAP_PROTOCOL_41;
    if (protocol41) {
        AppendInt(packet, ClientFlags, 4);
        AppendInt(packet, 16777216, 4);
        packet.append(char(ServerCharset));
        packet.append(23, '\0');
    } else {
        AppendInt(packet, ClientFlags & 0xFFFF, 2);
        AppendInt(packet, 0, 3);
    }
    if (ClientFlags & CAP_SSL) {
        if (!WriteOrLose(packet))
            return false;
        TMysqlVio &vio = net_.Vio();
        if (!vio.StartTLS(Host, true, SslCa)) {
            // The transport's text already says what kind of error it is.
            const QByteArray reason = vio.ErrorText.toUtf8();
            SetError(err::Ssl, reason.isEmpty() ? QByteArray("SSL connection error: TLS handshake failed") : reason);
            return false;
        }
    }
    packet += User;
    packet.append('\0');
    QByteArray passwordPart;
    if (!PasswordPart(Password, passwordPart))
        return false;
    packet += passwordPart;
    if (ClientFlags & CAP_CONNECT_WITH_DB) {
        packet += Database;
        packet.append('\0');
    }
    if (ClientFlags & CAP_PLUGIN_AUTH) {
        packet += NativePlugin;
        packet.append('\0');
    }
    return WriteOrLose(packet);
}

bool TMysqlClient::PasswordPart(const QByteArray &password, QByteArray &part)
{
    part.clear();
    if (password.isEmpty()) {
        part.append('\0');
    } else if ((ServerCapabilities & CAP_SECURE_CONNECTION) && IsServer410(ServerVersion)) {
        part = QByteArray("xxxxxxxx", 9); // the proof follows in the second round
    } else if (ServerCapabilities & CAP_SECURE_CONNECTION) {
        const QByteArray scramble = Scramble41(password, QByteArrayView(Seed).first(20));
        part.append(char(scramble.size()));
        part += scramble;
    } else {
        if (!AllowOldAuth) {
            SetError(err::SecureAuth, "The server only offers the old (pre-4.1) password scramble, which is refused "
                                     "unless old authentication is allowed");
            return false;
        }
        part = ScrambleOld(password, QByteArrayView(Seed).first(std::min<qsizetype>(8, Seed.size())));
        part.append('\0');
    }
    return true;
}

bool TMysqlClient::Authenticate(const QByteArray &password)
{
    for (int round = 0; round < MaxAuthRounds; ++round) {
        QByteArray packet;
        if (!ReadReply(packet))
            return false;
        const quint8 kind = quint8(packet[0]);
        if (kind == 0x00)
            return ParseOk(packet);
        // 4.1.0: 4 salt bytes and 20 bytes; "*" first means an account with a pre-4.1 password.
        if (round == 0 && IsServer410(ServerVersion) && (ServerCapabilities & CAP_SECURE_CONNECTION)
            && packet.size() == 24) {
            if (packet[0] == '*' && !AllowOldAuth) {
                SetError(err::SecureAuth, "The server asked for the old (pre-4.1) password scramble, which is "
                                         "refused unless old authentication is allowed");
                return false;
            }
            if (!WriteOrLose(Scramble410(password, packet)))
                return false;
            continue;
        }
        if (kind != 0xFE) {
            // Only an OK packet means logged in.
            SetError(err::Handshake, "Unexpected reply of the server during login (packet type 0x"
                                                  + QByteArray::number(kind, 16) + ")");
            return false;
        }
        QByteArray plugin = OldPlugin;
        QByteArray data = Seed.left(8);
        if (packet.size() > 1) {
            TReader r(packet);
            r.U8();
            plugin = r.ZStr(true).toByteArray();
            data = r.Rest().toByteArray();
            if (data.endsWith('\0'))
                data.chop(1);
        }
        QByteArray answer;
        if (plugin == NativePlugin) {
            if (data.size() < 20) {
                SetError(err::Malformed, "Malformed packet (authentication switch)");
                return false;
            }
            Seed = data.left(20);
            if (!password.isEmpty())
                answer = Scramble41(password, Seed);
        } else if (plugin == OldPlugin) {
            if (!AllowOldAuth) {
                SetError(err::SecureAuth, "The server asked for the old (pre-4.1) password scramble, which is "
                                         "refused unless old authentication is allowed");
                return false;
            }
            if (!password.isEmpty())
                answer = ScrambleOld(password, QByteArrayView(data).first(std::min<qsizetype>(8, data.size())));
            answer.append('\0');
        } else {
            SetError(err::AuthPlugin,
                     "The server asks for the authentication plugin '" + plugin.left(64)
                         + "', which the built-in client does not support");
            return false;
        }
        if (!WriteOrLose(answer))
            return false;
    }
    SetError(err::Handshake, {});
    return false;
}

int TMysqlClient::SimpleCommand(quint8 command, QByteArrayView argument, bool skipReply)
{
    if (!IsConnected()) {
        // Whatever closed the transport before, this command finds it gone.
        SetError(err::ServerGone, {});
        return -1;
    }
    if (Status != TStatus::Ready) {
        SetError(err::OutOfSync, {});
        return -1;
    }
    ClearError();
    Info.clear();
    AffectedRows = InsertId = 0;
    WarningCount = 0;
    SchemaTracked = false;
    HasColumns = false;
    FieldCount = 0;
    pendingFields_.clear();
    pendingTexts_.clear();
    net_.ResetSequence();
    if (!net_.WriteCommand(command, argument)) {
        if (IsConnected()) {
            // Not sent (too large, say): the connection stays usable.
            SetError(net_.ErrorCode > 0 ? unsigned(net_.ErrorCode) : err::ServerGone, net_.ErrorText.toUtf8());
            return -1;
        }
        SetError(err::ServerGone, {});
        ResetState();
        return -1;
    }
    if (skipReply)
        return 0;
    QByteArray packet;
    if (!ReadReply(packet))
        return -1;
    if (quint8(packet[0]) == 0x00 && !ParseOk(packet))
        return -1;
    return 0;
}

bool TMysqlClient::Query(QByteArrayView statement)
{
    return SimpleCommand(COM_QUERY, statement, true) == 0 && ReadQueryResult() == 0;
}

int TMysqlClient::ReadQueryResult()
{
    QByteArray packet;
    if (!ReadReply(packet))
        return -1;
    pendingFields_.clear();
    pendingTexts_.clear();
    HasColumns = false;
    FieldCount = 0;
    for (;;) {
        TReader r(packet);
        bool isNull = false;
        const quint64 count = r.LenEnc(&isNull);
        if (r.Bad() || (!isNull && count > 65535)) {
            Malformed();
            return -1;
        }
        if (!isNull && count == 0)
            return ParseOk(packet) ? 0 : -1;
        if (isNull) {
            const bool sent = SendLocalFile(r.Rest().toByteArray());
            if (!IsConnected())
                return -1;
            const unsigned int ownCode = ErrorCode;
            const QByteArray ownText = ErrorText;
            if (!ReadReply(packet))
                return -1; // the server's error replaces ours
            if (!sent) {
                if (quint8(packet[0]) == 0x00)
                    ParseOk(packet);
                SetError(ownCode, ownText);
                return -1;
            }
            continue;
        }
        if (!(ServerStatus & STATUS_AUTOCOMMIT))
            ServerStatus |= STATUS_IN_TRANS;
        ExtraInfo = r.AtEnd() ? 0 : r.LenEnc();
        if (r.Bad()) {
            Malformed();
            return -1;
        }
        if (!ReadFields(unsigned(count)))
            return -1;
        FieldCount = unsigned(count);
        HasColumns = true;
        Status = TStatus::RowsPending;
        return 0;
    }
}

bool TMysqlClient::ReadFields(unsigned int count)
{
    const bool protocol41 = ClientFlags & CAP_PROTOCOL_41;
    std::vector<MYSQL_FIELD> fields(count);
    std::vector<QByteArray> texts;
    texts.reserve(size_t(count) * 6);
    const auto keep = [&texts](QByteArrayView text, char *&pointer, unsigned int &length) {
        texts.push_back(text.toByteArray());
        pointer = const_cast<char *>(texts.back().constData());
        length = unsigned(text.size());
    };
    for (unsigned int i = 0; i < count; ++i) {
        QByteArray packet;
        if (!ReadReply(packet))
            return false;
        if (IsEndPacket(packet)) {
            Malformed();
            return false;
        }
        MYSQL_FIELD &field = fields[i];
        TReader r(packet);
        if (protocol41) {
            keep(r.LenEncStr(), field.catalog, field.catalog_length);
            keep(r.LenEncStr(), field.db, field.db_length);
            keep(r.LenEncStr(), field.table, field.table_length);
            keep(r.LenEncStr(), field.org_table, field.org_table_length);
            keep(r.LenEncStr(), field.name, field.name_length);
            keep(r.LenEncStr(), field.org_name, field.org_name_length);
            if (!r.Bad() && !r.AtEnd()) {
                TReader fixed(r.LenEncStr());
                field.charsetnr = unsigned(fixed.Int(2));
                field.length = static_cast<unsigned long>(fixed.Int(4));
                field.type = fixed.U8();
                field.flags = unsigned(fixed.Int(2));
                field.decimals = fixed.U8();
                if (fixed.Bad()) {
                    Malformed();
                    return false;
                }
            }
        } else {
            keep(r.LenEncStr(), field.table, field.table_length);
            keep(r.LenEncStr(), field.name, field.name_length);
            field.length = static_cast<unsigned long>(TReader(r.LenEncStr()).Int(3));
            field.type = TReader(r.LenEncStr()).U8();
            TReader flags(r.LenEncStr());
            field.flags = unsigned(flags.Int((ServerCapabilities & CAP_LONG_FLAG) ? 2 : 1));
            field.decimals = flags.U8();
        }
        if (r.Bad()) {
            Malformed();
            return false;
        }
        const unsigned type = field.type;
        if ((type <= MYSQL_TYPE_INT24 && (type != MYSQL_TYPE_TIMESTAMP || field.length == 14 || field.length == 8))
            || type == MYSQL_TYPE_YEAR || type == MYSQL_TYPE_NEWDECIMAL)
            field.flags |= 0x8000;
    }
    QByteArray end;
    if (!ReadReply(end))
        return false;
    if (!IsEndPacket(end)) {
        Malformed();
        return false;
    }
    if (protocol41 && end.size() >= 5) {
        TReader r(end);
        r.U8();
        WarningCount = quint16(r.Int(2));
        ServerStatus = quint16(r.Int(2));
    }
    pendingFields_ = std::move(fields);
    pendingTexts_ = std::move(texts);
    return true;
}

int TMysqlClient::ReadRow(unsigned int columns, TMysqlResult::TRow &row)
{
    QByteArray packet;
    if (!ReadReply(packet))
        return -1;
    if (IsEndPacket(packet)) {
        if ((ClientFlags & CAP_PROTOCOL_41) && packet.size() >= 5) {
            TReader r(packet);
            r.U8();
            WarningCount = quint16(r.Int(2));
            ServerStatus = quint16(r.Int(2));
        }
        return 0;
    }
    row.Data.clear();
    row.Data.reserve(packet.size() + columns);
    std::vector<qsizetype> offsets(columns);
    row.Lengths.assign(columns, 0);
    TReader r(packet);
    for (unsigned int c = 0; c < columns; ++c) {
        bool isNull = false;
        const QByteArrayView value = r.LenEncStr(&isNull);
        if (isNull) {
            offsets[c] = -1;
            continue;
        }
        offsets[c] = row.Data.size();
        row.Data.append(value);
        row.Data.append('\0');
        row.Lengths[c] = static_cast<unsigned long>(value.size());
    }
    if (r.Bad() || !r.AtEnd()) {
        Malformed();
        return -1;
    }
    char *base = row.Data.data();
    row.Values.assign(columns, nullptr);
    for (unsigned int c = 0; c < columns; ++c)
        if (offsets[c] >= 0)
            row.Values[c] = base + offsets[c];
    return 1;
}

std::unique_ptr<TMysqlResult> TMysqlClient::StoreResult()
{
    if (!HasColumns && Status == TStatus::Ready)
        return nullptr;
    if (Status != TStatus::RowsPending) {
        SetError(err::OutOfSync, {});
        return nullptr;
    }
    std::unique_ptr<TMysqlResult> result(new TMysqlResult(true));
    result->Fields = std::move(pendingFields_);
    result->fieldTexts_ = std::move(pendingTexts_);
    pendingFields_.clear();
    pendingTexts_.clear();
    const unsigned int columns = result->FieldCount();
    for (;;) {
        auto row = std::make_unique<TMysqlResult::TRow>();
        const int read = ReadRow(columns, *row);
        if (read < 0) {
            Status = TStatus::Ready;
            return nullptr;
        }
        if (read == 0)
            break;
        for (unsigned int c = 0; c < columns; ++c)
            if (row->Lengths[c] > result->Fields[c].max_length)
                result->Fields[c].max_length = row->Lengths[c];
        result->rows_.push_back(std::move(row));
    }
    Status = TStatus::Ready;
    AffectedRows = result->rows_.size();
    return result;
}

std::unique_ptr<TMysqlResult> TMysqlClient::UseResult()
{
    if (!HasColumns && Status == TStatus::Ready)
        return nullptr;
    if (Status != TStatus::RowsPending) {
        SetError(err::OutOfSync, {});
        return nullptr;
    }
    std::unique_ptr<TMysqlResult> result(new TMysqlResult(false));
    result->Fields = std::move(pendingFields_);
    result->fieldTexts_ = std::move(pendingTexts_);
    pendingFields_.clear();
    pendingTexts_.clear();
    result->client_ = this;
    attached_ = result.get();
    Status = TStatus::Unbuffered;
    return result;
}

bool TMysqlClient::SendLocalFile(const QByteArray &fileName)
{
    const auto refuse = [this](unsigned int code, const QByteArray &text) {
        if (WriteOrLose({}))
            SetError(code, text);
        return false;
    };
    if (!LocalInfile.Init || !LocalInfile.Read || !LocalInfile.End || !LocalInfile.Error
        || fileName.contains('\0'))
        return refuse(err::LocalInfileRejected, "The server asked for the local file \"" + fileName.left(256)
                                                    + "\", which no running statement named; it was not sent.");
    void *state = nullptr;
    char message[512] = {};
    if (LocalInfile.Init(&state, fileName.constData(), LocalInfile.UserData) != 0) {
        const int code = LocalInfile.Error(state, message, sizeof message);
        LocalInfile.End(state);
        return refuse(code > 0 ? unsigned(code) : err::LocalInfileRejected, QByteArray(message));
    }
    QByteArray block(LocalFileBlock, Qt::Uninitialized);
    for (;;) {
        const int count = LocalInfile.Read(state, block.data(), unsigned(block.size()));
        if (count < 0) {
            const int code = LocalInfile.Error(state, message, sizeof message);
            LocalInfile.End(state);
            return refuse(code > 0 ? unsigned(code) : err::LocalInfileRejected, QByteArray(message));
        }
        if (count == 0)
            break;
        if (!WriteOrLose(QByteArrayView(block.constData(), std::min<qsizetype>(count, block.size())))) {
            LocalInfile.End(state);
            return false;
        }
    }
    LocalInfile.End(state);
    return WriteOrLose({});
}

bool TMysqlClient::SelectDb(const QByteArray &name)
{
    // The server would answer no name with this error; nothing needs to go out for it.
    if (name.isEmpty()) {
        SetError(1046, "No database selected");
        return false;
    }
    if (SimpleCommand(COM_INIT_DB, name, false) != 0)
        return false;
    Database = name;
    return true;
}

bool TMysqlClient::Kill(quint32 threadId)
{
    QByteArray argument;
    AppendInt(argument, threadId, 4);
    return SimpleCommand(COM_PROCESS_KILL, argument, false) == 0;
}

bool TMysqlClient::Ping()
{
    return SimpleCommand(COM_PING, {}, false) == 0;
}

bool TMysqlClient::Shutdown()
{
    const bool done = SimpleCommand(COM_SHUTDOWN, QByteArrayView("\0", 1), false) == 0;
    const unsigned int code = ErrorCode;
    const QByteArray text = ErrorText;
    Close();
    if (!done)
        SetError(code, text);
    return done;
}

bool TMysqlClient::ChangeUser(const QByteArray &user, const QByteArray &password, const QByteArray &database)
{
    QByteArray argument = user;
    argument.append('\0');
    QByteArray passwordPart;
    if (!PasswordPart(password, passwordPart))
        return false;
    argument += passwordPart;
    argument += database;
    argument.append('\0');
    if (ClientFlags & CAP_PROTOCOL_41)
        AppendInt(argument, ServerCharset, 2);
    if (ClientFlags & CAP_PLUGIN_AUTH) {
        argument += NativePlugin;
        argument.append('\0');
    }
    if (SimpleCommand(COM_CHANGE_USER, argument, true) != 0)
        return false;
    if (!Authenticate(password))
        return false;
    User = user;
    Password = password;
    Database = database;
    CharsetName = CharsetOfCollation(ServerCharset);
    return true;
}

bool TMysqlClient::SetCharacterSet(const QByteArray &name)
{
    for (char c : name)
        if (!(std::isalnum(uchar(c)) || c == '_')) {
            SetError(err::Unknown, "Invalid character set name '" + name.left(64) + "'");
            return false;
        }
    if (!Query("SET NAMES " + name))
        return false;
    CharsetName = name.toLower();
    return true;
}

unsigned long TMysqlClient::EscapeString(char *target, const char *source, unsigned long length) const
{
    return EscapeStringLiteral(CharsetName, (ServerStatus & STATUS_NO_BACKSLASH_ESCAPES) != 0, target, source, length);
}

} // namespace vx::native
