// The built-in client's commands and the replies to them: OK packets, errors, result sets and
// LOCAL INFILE requests.

#include "access/native/MysqlClient.h"

#include "access/Collations.h"
#include "access/SQLQuoting.h"
#include "access/native/MysqlPacketReader.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <cstring>

namespace vx::native {

namespace {

// Sends commands through the packet layer and turns the replies into client state. SimpleCommand
// demands the Ready status and clears what the previous reply left behind. Query sends without
// reading, then lets ReadQueryResult take an OK packet, a request for a local file or a result-set
// header, which moves Status to RowsPending. StoreResult then reads the rows to the end and
// returns to Ready, while UseResult leaves them on the wire as Unbuffered. Replies pass through
// ReadReply, which turns error packets and broken transports into ErrorCode and ErrorText.
constexpr quint8 COM_QUIT = 1;
constexpr quint8 COM_INIT_DB = 2;
constexpr quint8 COM_QUERY = 3;
constexpr quint8 COM_SHUTDOWN = 8;
constexpr quint8 COM_PROCESS_KILL = 12;
constexpr quint8 COM_PING = 14;

constexpr qsizetype LocalFileBlock = 61440;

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

// 0xFE is also the prefix of an 8-byte length, so a row may begin with it too. Such a row has at
// least 9 bytes, and the size limit tells the two apart.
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

TMysqlClient::TMysqlClient() = default;

TMysqlClient::~TMysqlClient()
{
    Close();
}

// An empty text selects the default for the code: 2013 without a text gives "Lost connection to
// MySQL server during query".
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

// Forgets what belonged to the connection but keeps ErrorCode and ErrorText, so LostConnection and
// Malformed can set their error before calling it. Database, CharsetName and ClientFlags also stay
// as they are.
void TMysqlClient::ResetState()
{
    // The result may outlive this client or its connection. Clearing both pointers keeps it from
    // reaching back into a client that is gone.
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

// No reply to COM_QUIT is read and a failed write is ignored, as the transport is closed next in
// either case. ResetState runs even when nothing was open, so an attached result is still
// released.
void TMysqlClient::Close()
{
    if (IsConnected()) {
        net_.ResetSequence();
        net_.WriteCommand(COM_QUIT, {});
        net_.Vio().Close();
    }
    ResetState();
}

// For packets in the middle of an exchange: the server still waits for the rest, so a failed write
// costs the connection. SimpleCommand is more lenient, because there a command that was not sent
// leaves both sides in step. An empty payload is valid and ends a local file.
bool TMysqlClient::WriteOrLose(QByteArrayView payload)
{
    if (net_.WritePacket(payload))
        return true;
    LostConnection();
    return false;
}

// On true the packet has at least one byte and is no error packet, so callers may look at
// packet[0] unchecked. On false the error is set and Status is Ready again.
bool TMysqlClient::ReadReply(QByteArray &packet)
{
    std::optional<QByteArray> read = net_.ReadPacket();
    if (!read) {
        const unsigned int code = net_.ErrorCode > 0 ? unsigned(net_.ErrorCode) : err::ServerLost;
        SetError(code, net_.ErrorText.toUtf8());
        // A read can fail with the transport still open. The connection state is then kept and
        // only Status goes back.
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
    // 0xFF is no valid length prefix, so neither a row nor a column count can be mistaken for an
    // error.
    if (quint8(packet[0]) == 0xFF) {
        ParseServerError(packet);
        Status = TStatus::Ready;
        return false;
    }
    return true;
}

// A server error leaves the connection usable; only a packet too short for its number closes it.
// Example: FF 28 04 "#42000" and a text gives code 0x0428 = 1064, and the six bytes of "#42000"
// are skipped.
void TMysqlClient::ParseServerError(QByteArrayView packet)
{
    TMysqlPacketReader r(packet);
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

// Everything is read into locals first and stored only when the whole packet proved readable.
bool TMysqlClient::ParseOk(QByteArrayView packet)
{
    TMysqlPacketReader r(packet);
    r.U8();
    const quint64 affected = r.LenEnc();
    const quint64 insertId = r.LenEnc();
    // Without the 4.1 protocol or transactions the packet carries no status, and the previous one
    // stays in force.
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
    // The test uses the status just read from this packet, not ServerStatus, which still describes
    // the reply before it.
    if ((ClientFlags & CAP_SESSION_TRACK) && (status & STATUS_SESSION_STATE_CHANGED) && !r.Bad() && !r.AtEnd()) {
        TMysqlPacketReader changes(r.LenEncStr());
        bool bad = false;
        while (!bad && !changes.AtEnd()) {
            const quint8 type = changes.U8();
            // Each change has its own length, so types other than 1 are stepped over whole without
            // being understood.
            TMysqlPacketReader data(changes.LenEncStr());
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
    // An empty name still counts as a report, which is why the optional is tested and not the
    // text. Database follows here, so a USE sent as an ordinary statement is noticed too.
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

int TMysqlClient::SimpleCommand(quint8 command, QByteArrayView argument, bool skipReply)
{
    if (!IsConnected()) {
        // Whatever closed the transport before, this command finds it gone.
        SetError(err::ServerGone, {});
        return -1;
    }
    // With rows still unread, the next packet would be a row and would be taken for the reply to
    // this command.
    if (Status != TStatus::Ready) {
        SetError(err::OutOfSync, {});
        return -1;
    }
    ClearError();
    Info.clear();
    AffectedRows = InsertId = 0;
    WarningCount = 0;
    SchemaTracked = false;
    // With HasColumns false and Status Ready, StoreResult and UseResult return nullptr without an
    // error after a command that brings no rows.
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
    // The reply is still to come, and the caller must read it before sending anything else. Query
    // does so through ReadQueryResult.
    if (skipReply)
        return 0;
    QByteArray packet;
    if (!ReadReply(packet))
        return -1;
    // A reply starting with another byte counts as success unparsed, and the counters keep the
    // zeros set above.
    if (quint8(packet[0]) == 0x00 && !ParseOk(packet))
        return -1;
    return 0;
}

bool TMysqlClient::Query(QByteArrayView statement)
{
    return SimpleCommand(COM_QUERY, statement, true) == 0 && ReadQueryResult() == 0;
}

// The first length-encoded number decides: 0 is an OK packet, the null marker asks for a local
// file, anything else is the column count. Status is not checked here, so the rows of an earlier
// result must have been read to the end.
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
        TMysqlPacketReader r(packet);
        bool isNull = false;
        const quint64 count = r.LenEnc(&isNull);
        // The limit is checked before ReadFields allocates one entry per column.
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
            // The server answers even a refused file, and that answer must be read to stay in
            // step. Our own error is kept aside because ParseOk can overwrite it on a malformed
            // packet.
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
            // The packet now holds the reply that follows the file, and the loop judges it like a
            // first reply.
            continue;
        }
        // The header carries no status. With autocommit off, a statement that returns rows is
        // taken to have opened a transaction, until an end packet brings the server's own status.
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
        // Set only once the column definitions are in; a failure before this leaves Status at
        // Ready.
        Status = TStatus::RowsPending;
        return 0;
    }
}

// Expects one packet per column and then an end packet. The results wait in pendingFields_ and
// pendingTexts_ until StoreResult or UseResult takes them over.
bool TMysqlClient::ReadFields(unsigned int count)
{
    const bool protocol41 = ClientFlags & CAP_PROTOCOL_41;
    std::vector<MYSQL_FIELD> fields(count);
    std::vector<QByteArray> texts;
    texts.reserve(size_t(count) * 6);
    // The field's pointer leads to the byte array's own data, not into the vector, so it survives
    // moving the vector. The texts must live as long as the fields, which is why the two are
    // always handed on together.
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
        TMysqlPacketReader r(packet);
        if (protocol41) {
            keep(r.LenEncStr(), field.catalog, field.catalog_length);
            keep(r.LenEncStr(), field.db, field.db_length);
            keep(r.LenEncStr(), field.table, field.table_length);
            keep(r.LenEncStr(), field.org_table, field.org_table_length);
            keep(r.LenEncStr(), field.name, field.name_length);
            keep(r.LenEncStr(), field.org_name, field.org_name_length);
            if (!r.Bad() && !r.AtEnd()) {
                // The fixed values sit in a block with its own length. Reading them through a
                // separate reader skips trailing bytes of the block that are not used here.
                TMysqlPacketReader fixed(r.LenEncStr());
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
            field.length = static_cast<unsigned long>(TMysqlPacketReader(r.LenEncStr()).Int(3));
            field.type = TMysqlPacketReader(r.LenEncStr()).U8();
            TMysqlPacketReader flags(r.LenEncStr());
            // The flags take two bytes or one depending on the server's capability, and the
            // decimals follow directly after them.
            field.flags = unsigned(flags.Int((ServerCapabilities & CAP_LONG_FLAG) ? 2 : 1));
            field.decimals = flags.U8();
        }
        if (r.Bad()) {
            Malformed();
            return false;
        }
        // This flag bit is worked out here from the type. A timestamp gets it only with a length
        // of 14 or 8; year and new decimal are named separately because their numbers lie above
        // MYSQL_TYPE_INT24.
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
    // Marker, warnings and status make five bytes; a shorter end packet leaves the earlier values
    // alone.
    if (protocol41 && end.size() >= 5) {
        TMysqlPacketReader r(end);
        r.U8();
        WarningCount = quint16(r.Int(2));
        ServerStatus = quint16(r.Int(2));
    }
    pendingFields_ = std::move(fields);
    pendingTexts_ = std::move(texts);
    return true;
}

// Copies the values into one buffer, each with a zero byte after it. Example: "ab", NULL and ""
// give the data "ab\0\0", offsets 0, -1, 3 and lengths 2, 0, 0. NULL becomes a null pointer and
// the empty text a pointer to a zero byte. At the end of the rows Status is left for the caller to
// change.
int TMysqlClient::ReadRow(unsigned int columns, TMysqlResult::TRow &row)
{
    QByteArray packet;
    if (!ReadReply(packet))
        return -1;
    if (IsEndPacket(packet)) {
        if ((ClientFlags & CAP_PROTOCOL_41) && packet.size() >= 5) {
            TMysqlPacketReader r(packet);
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
    TMysqlPacketReader r(packet);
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
    // Bytes left over mean that the row does not fit the column count, so it is rejected as well.
    if (r.Bad() || !r.AtEnd()) {
        Malformed();
        return -1;
    }
    // Pointers are taken only now, because appending could have moved the buffer.
    char *base = row.Data.data();
    row.Values.assign(columns, nullptr);
    for (unsigned int c = 0; c < columns; ++c)
        if (offsets[c] >= 0)
            row.Values[c] = base + offsets[c];
    return 1;
}

// Returns nullptr both when there is no result set and on failure; ErrNo tells them apart after a
// successful Query, which leaves it at 0. A second call for the same result fails with OutOfSync,
// since HasColumns is still true but Status is Ready.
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
        // The rows read so far are dropped with the result; a partial result is never returned.
        if (read < 0) {
            Status = TStatus::Ready;
            return nullptr;
        }
        if (read == 0)
            break;
        // max_length grows to the longest value in bytes. UseResult cannot offer this, as it has
        // not seen the rows.
        for (unsigned int c = 0; c < columns; ++c)
            if (row->Lengths[c] > result->Fields[c].max_length)
                result->Fields[c].max_length = row->Lengths[c];
        result->rows_.push_back(std::move(row));
    }
    Status = TStatus::Ready;
    // For a stored result AffectedRows is the number of rows.
    AffectedRows = result->rows_.size();
    return result;
}

// Reads no rows itself. Until Status leaves Unbuffered, SimpleCommand refuses further commands
// with OutOfSync.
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
    // Each side points at the other, so that ResetState can clear the result's pointer when the
    // connection goes.
    result->client_ = this;
    attached_ = result.get();
    Status = TStatus::Unbuffered;
    return result;
}

// True only when the whole file and the closing empty packet went out. If the connection survives,
// exactly one empty packet has been sent on every path, and the caller must read the server's
// reply next.
bool TMysqlClient::SendLocalFile(const QByteArray &fileName)
{
    // The error is set only after the empty packet got through; otherwise the one from
    // LostConnection stands.
    const auto refuse = [this](unsigned int code, const QByteArray &text) {
        if (WriteOrLose({}))
            SetError(code, text);
        return false;
    };
    // Init receives a C string, which would end at an embedded zero byte and name a different file
    // than the server sent.
    if (!LocalInfile.Init || !LocalInfile.Read || !LocalInfile.End || !LocalInfile.Error
        || fileName.contains('\0'))
        return refuse(err::LocalInfileRejected, "The server asked for the local file \"" + fileName.left(256)
                                                    + "\", which no running statement named; it was not sent.");
    void *state = nullptr;
    char message[512] = {};
    // End is called even after a failed Init, and the message is fetched first, while the state
    // still exists.
    if (LocalInfile.Init(&state, fileName.constData(), LocalInfile.UserData) != 0) {
        const int code = LocalInfile.Error(state, message, sizeof message);
        LocalInfile.End(state);
        return refuse(code > 0 ? unsigned(code) : err::LocalInfileRejected, QByteArray(message));
    }
    QByteArray block(LocalFileBlock, Qt::Uninitialized);
    for (;;) {
        const int count = LocalInfile.Read(state, block.data(), unsigned(block.size()));
        // Blocks already sent cannot be taken back. The refusal ends the file early, and
        // ReadQueryResult reports this error even if the server answers OK.
        if (count < 0) {
            const int code = LocalInfile.Error(state, message, sizeof message);
            LocalInfile.End(state);
            return refuse(code > 0 ? unsigned(code) : err::LocalInfileRejected, QByteArray(message));
        }
        if (count == 0)
            break;
        // The count comes from the hook; capping it keeps the view inside the block.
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
    // Set here as well because the reply need not report the schema.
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
    // The argument is a single zero byte. Its length is given explicitly, since as a C string it
    // would be empty.
    const bool done = SimpleCommand(COM_SHUTDOWN, QByteArrayView("\0", 1), false) == 0;
    const unsigned int code = ErrorCode;
    const QByteArray text = ErrorText;
    // The connection is closed whether or not the server agreed, and a failed command's error is
    // put back afterwards.
    Close();
    if (!done)
        SetError(code, text);
    return done;
}

bool TMysqlClient::SetCharacterSet(const QByteArray &name)
{
    // The name goes into the statement unquoted, so only letters, digits and underscores are
    // accepted. The cast matters because isalnum is undefined for negative char values.
    for (char c : name)
        if (!(std::isalnum(uchar(c)) || c == '_')) {
            SetError(err::Unknown, "Invalid character set name '" + name.left(64) + "'");
            return false;
        }
    if (!Query("SET NAMES " + name))
        return false;
    // Changed only after the server accepted the name, so that EscapeString keeps matching the
    // character set in force.
    CharsetName = name.toLower();
    return true;
}

// Asks the server nothing: it relies on CharsetName and the last reported status, so a changed
// backslash mode takes effect once a reply has carried it.
unsigned long TMysqlClient::EscapeString(char *target, const char *source, unsigned long length) const
{
    return EscapeStringLiteral(CharsetName, (ServerStatus & STATUS_NO_BACKSLASH_ESCAPES) != 0, target, source, length);
}

} // namespace vx::native
