// The built-in client's session setup: the transport, the server's greeting, the login and its
// authentication rounds, and the change of user on an open session.

#include "access/native/MysqlClient.h"

#include "access/native/MysqlPacketReader.h"
#include "access/native/MysqlScramble.h"

#include <algorithm>

namespace vx::native {

namespace {

constexpr quint8 COM_CHANGE_USER = 17;

// Counts replies, not plugins: if four replies in a row ask for another answer, all four are
// answered and the login then fails, so a server that keeps asking cannot hold the client in the
// loop.
constexpr int MaxAuthRounds = 4;
const QByteArray NativePlugin = QByteArrayLiteral("mysql_native_password");
const QByteArray OldPlugin = QByteArrayLiteral("mysql_old_password");

// 4.1.0 servers log in with their own two-round scheme.
bool IsServer410(const QByteArray &version)
{
    // Matches by prefix: "4.1.0-alpha" counts as 4.1.0, while "4.1.1" and "4.1.10" do not.
    return version.startsWith("4.1.0");
}

} // namespace

// Opens the transport, then runs greeting, login packet and authentication in that order, because
// the later steps need the seed and capabilities the greeting brings. A failure once the transport
// is open goes through the fail lambda, which closes it and resets the state.
bool TMysqlClient::RealConnect(const QByteArray &host, const QByteArray &user, const QByteArray &password,
                               const QByteArray &database, quint32 port, const QByteArray &socketPath,
                               quint32 clientFlags)
{
    // An open session is kept as it is; the arguments are not compared with it.
    if (IsConnected())
        return true;
    ClearError();
    ResetState();
    // An empty host falls back to what the member still holds after ResetState, then to localhost.
    // The members are filled after the reset because SendLogin reads them.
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
        // Codes 2000 to 2999 are already client error codes and pass through. Another number, say
        // 111 from the system, is replaced by the general code for a local or a TCP connection and
        // appears only in the fallback text below.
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
    // The login itself runs uncompressed, so this waits for the OK packet. Set earlier, net_ would
    // expect a 7-byte frame header where the server still sends plain 4-byte packet headers.
    net_.Compress = (ClientFlags & CAP_COMPRESS) != 0;
    // The connect timeout bounded the login; statements may run longer.
    vio.ReadTimeoutSeconds = ReadTimeout;
    Status = TStatus::Ready;
    CharsetName = CharsetOfCollation(ServerCharset);
    if (!Database.isEmpty() && !(ServerCapabilities & CAP_CONNECT_WITH_DB)) {
        // SelectDb gets a copy, so a change of the Database member during the call cannot alter
        // its argument.
        const QByteArray name = Database;
        if (!SelectDb(name))
            return fail();
    }
    return true;
}

// Fills the server members that SendLogin and PasswordPart decide by. Seed and ServerCapabilities
// are stored last, once the packet has proved well formed.
bool TMysqlClient::ReadGreeting()
{
    QByteArray packet;
    if (!ReadReply(packet))
        return false;
    TMysqlPacketReader r(packet);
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
    // A greeting may end here; the capabilities then stay 0 and SendLogin takes the server for a
    // pre-4.1 one.
    if (!r.AtEnd())
        capabilities = quint32(r.Int(2));
    // The block has a fixed size: 1 byte charset, 2 status, 2 upper capabilities, 1 length and 10
    // skipped make 16. With fewer bytes left none of it is read.
    if (r.Left() >= 16) {
        ServerCharset = r.U8();
        ServerStatus = quint16(r.Int(2));
        // The upper half joins the lower one read above: 0xFFFF and then 0x0008 give 0x0008FFFF.
        capabilities |= quint32(r.Int(2)) << 16;
        r.U8(); // length of the scramble data
        r.Skip(10);
        if (!r.AtEnd()) {
            // The 8 bytes from above plus at most 12 here make the 20-byte seed. Whatever follows
            // in the packet stays unread.
            const QByteArrayView part2 = r.ZStr(true);
            seed += part2.first(std::min<qsizetype>(12, part2.size())).toByteArray();
        }
        WarningCount = 0;
    }
    // One check covers all the reads above, since the reader stays bad after its first failure.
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

// Settles ClientFlags against what the server offers, then builds the login packet from the
// result. The flags must be final before the packet is started, because they are its first field
// and also decide which later fields it has.
bool TMysqlClient::SendLogin()
{
    // Taken before CAP_SSL is cleared below; afterwards a request made through the flags alone
    // would be lost.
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
    // A server with neither bit is handled as pre-4.1. This has to come before the two tests
    // below, which look at CAP_PROTOCOL_41.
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
        // The fixed part is 4 + 4 + 1 + 23 = 32 bytes, against 2 + 3 = 5 in the old layout.
        AppendInt(packet, ClientFlags, 4);
        AppendInt(packet, 16777216, 4);
        packet.append(char(ServerCharset));
        packet.append(23, '\0');
    } else {
        AppendInt(packet, ClientFlags & 0xFFFF, 2);
        AppendInt(packet, 0, 3);
    }
    if (ClientFlags & CAP_SSL) {
        // The fixed part goes out alone and in the clear as the request for TLS. The packet is not
        // emptied afterwards: the same bytes are sent again inside TLS, followed by the user and
        // password fields, which therefore never travel before the handshake.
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

// Builds the password field for both the login packet and COM_CHANGE_USER, choosing the scramble
// by the server's capabilities and version. It uses the current Seed, so it must run after
// ReadGreeting.
bool TMysqlClient::PasswordPart(const QByteArray &password, QByteArray &part)
{
    part.clear();
    if (password.isEmpty()) {
        // One zero byte serves both layouts: it is a length of 0 and also an empty zero-terminated
        // string.
        part.append('\0');
    } else if ((ServerCapabilities & CAP_SECURE_CONNECTION) && IsServer410(ServerVersion)) {
        // Length 9 takes the eight letters and the literal's own terminating zero.
        part = QByteArray("xxxxxxxx", 9); // the proof follows in the second round
    } else if (ServerCapabilities & CAP_SECURE_CONNECTION) {
        // first(20) needs a full seed. ReadGreeting ensures it by dropping CAP_SECURE_CONNECTION
        // for shorter ones, except on 4.1.0, which the branch above has taken.
        const QByteArray scramble = Scramble41(password, QByteArrayView(Seed).first(20));
        part.append(char(scramble.size()));
        part += scramble;
    } else {
        if (!AllowOldAuth) {
            SetError(err::SecureAuth, "The server only offers the old (pre-4.1) password scramble, which is refused "
                                     "unless old authentication is allowed");
            return false;
        }
        // The seed can be shorter than 8 bytes here, hence the min. The field is ended by a zero
        // instead of carrying a length.
        part = ScrambleOld(password, QByteArrayView(Seed).first(std::min<qsizetype>(8, Seed.size())));
        part.append('\0');
    }
    return true;
}

// Reads replies until an OK packet ends the login, answering each request for more on the way. The
// password is a parameter because ChangeUser calls this while the member still holds the previous
// one.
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
        // Defaults for a bare 0xFE of one byte, which names no plugin: the old scramble over the
        // first 8 bytes of the seed already known.
        QByteArray plugin = OldPlugin;
        QByteArray data = Seed.left(8);
        if (packet.size() > 1) {
            TMysqlPacketReader r(packet);
            r.U8();
            plugin = r.ZStr(true).toByteArray();
            // After the plugin name comes its seed, usually with a closing zero. For the native
            // plugin that is 1 + 22 + 21 = 44 bytes, and the 21 left here are cut to 20.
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
            // The new seed replaces the greeting's, so a later ChangeUser scrambles with this one.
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
            // The zero is added for an empty password too, which makes the answer a single byte;
            // the native plugin sends an empty packet in that case.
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

// Logs another user in on the open session, with the flags and seed agreed at login. The members
// change only after success, so a refused change leaves User, Password and Database as they were.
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
    // Two bytes here, although the login packet carries the charset in one.
    if (ClientFlags & CAP_PROTOCOL_41)
        AppendInt(argument, ServerCharset, 2);
    if (ClientFlags & CAP_PLUGIN_AUTH) {
        argument += NativePlugin;
        argument.append('\0');
    }
    // Authenticate reads what the server answers to the user change, be it an OK packet or a
    // request for another round.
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

} // namespace vx::native
