/*
 * Tests TMysqlNet's packets, compression and error handling, and TMysqlVio's connecting, buffering
 * and TLS, over real local sockets. TPeer plays the server's end, while Packet, Frame and Deflate
 * build the expected or faulty bytes without help from the classes under test. The NetTest cases
 * work on a TPair, a client already connected to its peer; the VioTest cases drive TMysqlVio
 * directly. Where client and server would have to wait for each other, one side runs in a second
 * thread, which is joined before the peer it uses goes away.
 */
#include "access/native/MysqlNet.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <openssl/ssl.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

using namespace vx::native;
using Clock = std::chrono::steady_clock;

namespace {

// The largest length three bytes can hold. A packet of exactly this length announces another one,
// so a payload that is a multiple of it ends with an empty packet.
constexpr qint64 kChunk = 0xFFFFFF;

// A loopback TCP or Unix listener with the server's end of one connection.
class TPeer {
public:
    // The constructor listens but does not accept. The kernel completes a client's connect from
    // the backlog, so one thread can connect first and call Accept() afterwards.
    explicit TPeer(const QByteArray &unixPath = {})
    {
        if (unixPath.isEmpty()) {
            listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
            socklen_t n = sizeof a;
            ::getsockname(listen_, reinterpret_cast<sockaddr *>(&a), &n);
            Port = ntohs(a.sin_port);
        } else {
            listen_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            // The path must be shorter than sun_path; the zeroed struct then supplies its closing
            // zero byte.
            std::memcpy(a.sun_path, unixPath.constData(), size_t(unixPath.size()));
            ::bind(listen_, reinterpret_cast<sockaddr *>(&a), sizeof a);
        }
        ::listen(listen_, 4);
    }
    ~TPeer()
    {
        // A test that closes Fd itself must set it to -1, or the number would be closed twice.
        if (Fd >= 0)
            ::close(Fd);
        ::close(listen_);
    }
    void Accept() { Fd = ::accept(listen_, nullptr, nullptr); }
    void Send(const QByteArray &bytes) const
    {
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::send(Fd, bytes.constData() + done, size_t(bytes.size() - done), MSG_NOSIGNAL);
            // Sending stops quietly when the client is gone; the test notices through what the
            // client reports.
            if (n <= 0)
                return;
            done += n;
        }
    }
    // Blocks until size bytes are in, with no time limit, so callers must ask for exactly what
    // will come. A shorter result means that the connection ended or failed first.
    QByteArray Receive(qint64 size) const
    {
        QByteArray bytes(size, '\0');
        for (qint64 done = 0; done < size;) {
            const ssize_t n = ::recv(Fd, bytes.data() + done, size_t(size - done), 0);
            if (n <= 0)
                return bytes.left(done);
            done += n;
        }
        return bytes;
    }
    quint16 Port = 0;
    int Fd = -1;

private:
    int listen_ = -1;
};

QByteArray Le24(qint64 v)
{
    // Each cast keeps the low 8 bits, giving low byte first: 300 is 0x12C and becomes 2C 01 00.
    const char b[3] = {char(v), char(v >> 8), char(v >> 16)};
    return QByteArray(b, 3);
}

// Builds a single packet and does not split, so the payload must be shorter than kChunk.
QByteArray Packet(quint8 seq, const QByteArray &payload)
{
    return Le24(payload.size()) + char(seq) + payload;
}

// A plainLength of 0 marks a body sent as it is; otherwise it is the length after inflating. It is
// not derived from the body, so tests can pass one that does not match.
QByteArray Frame(quint8 seq, const QByteArray &body, qint64 plainLength)
{
    return Le24(body.size()) + char(seq) + Le24(plainLength) + body;
}

QByteArray Deflate(const QByteArray &data)
{
    // compressBound gives the worst case for the buffer; compress2 then sets n to the real length,
    // hence the truncate.
    uLongf n = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(n), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &n, reinterpret_cast<const Bytef *>(data.constData()),
              uLong(data.size()), Z_DEFAULT_COMPRESSION);
    out.truncate(qsizetype(n));
    return out;
}

// Data that zlib cannot usefully shorten. Only whole groups of 4 bytes are filled: with size 46
// the last 2 bytes stay zero.
QByteArray Random(qint64 size)
{
    QByteArray bytes(size, '\0');
    auto *rng = QRandomGenerator::global();
    for (qint64 i = 0; i + 4 <= size; i += 4) {
        const quint32 v = rng->generate();
        std::memcpy(bytes.data() + i, &v, 4);
    }
    return bytes;
}

// A client connected to a fresh peer; timeout 0 so the connect does not wait for a greeting.
struct TPair {
    // Declared before Net and therefore destroyed after it.
    TPeer Peer;
    TMysqlNet Net;
    TPair()
    {
        EXPECT_EQ(Net.Connect(TVioKind::Tcp, "127.0.0.1", {}, Peer.Port, 0), 0) << Net.ErrorText.toStdString();
        Peer.Accept();
    }
};

qint64 MsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace

TEST(NetTest, PayloadsSplitAndJoinAtSixteenMegabytes)
{
    // The count is size / kChunk + 1, so exactly kChunk bytes need 2 packets, the second one
    // empty.
    const struct { qint64 size; int packets; } cases[] = {
        {0, 1}, {10, 1}, {kChunk - 1, 1}, {kChunk, 2}, {kChunk + 5, 2}, {2 * kChunk, 3},
    };
    TPair pair;
    for (const auto &c : cases) {
        const QByteArray payload = Random(c.size);
        // Each packet adds a 4-byte header: kChunk + 5 bytes in 2 packets make 16777220 + 8 =
        // 16777228.
        const qint64 wire = c.size + 4 * c.packets;
        QByteArray seen;
        // The large payloads do not fit the socket buffers, so WritePacket would block for good if
        // nobody read at the same time.
        std::thread echo([&] {
            seen = pair.Peer.Receive(wire);
            pair.Peer.Send(seen);
        });
        pair.Net.ResetSequence();
        EXPECT_TRUE(pair.Net.WritePacket(payload));
        // The echoed packets are numbered from 0 again, while writing has moved the counter on.
        pair.Net.ResetSequence();
        const std::optional<QByteArray> back = pair.Net.ReadPacket();
        echo.join();
        ASSERT_EQ(seen.size(), wire) << c.size;
        // Walks the headers in the echoed bytes. For kChunk + 5 the first, at 0, says 0xFFFFFF and
        // the second, at 16777219, says 5.
        for (int i = 0, at = 0; i < c.packets; ++i) {
            const qint64 length = std::min(kChunk, c.size - qint64(i) * kChunk);
            EXPECT_EQ(seen.mid(at, 4), Le24(length) + char(i)) << c.size << " packet " << i;
            at += 4 + int(length);
        }
        ASSERT_TRUE(back.has_value()) << pair.Net.ErrorText.toStdString();
        EXPECT_TRUE(*back == payload) << c.size;
        // The counter holds the next number expected: after packets 0 and 1 it is 2.
        EXPECT_EQ(pair.Net.PacketNumber, c.packets);
    }
}

TEST(NetTest, CompressedRoundTrip)
{
    const QByteArray payloads[] = {QByteArray(), QByteArray("select 1"), QByteArray(100000, 'x'),
                                   Random(200000), Random(kChunk + 7)};
    TPair pair;
    pair.Net.Compress = true;
    for (const QByteArray &payload : payloads) {
        std::thread echo([&] {
            // Frames go back unchanged once the whole packet is in.
            QByteArray stream, frames;
            // Length of the packets inside the frames, headers included: "select 1" makes 8 + 4 =
            // 12. How many frames the client uses is left open, so the loop goes by inflated
            // bytes.
            const qint64 want = payload.size() + 4 * (payload.size() / kChunk + 1);
            while (stream.size() < want) {
                const QByteArray header = pair.Peer.Receive(7);
                if (header.size() < 7)
                    return;
                // A frame header is 7 bytes: body length, sequence number, then the length after
                // inflating.
                const QByteArray body = pair.Peer.Receive(uchar(header[0]) | uchar(header[1]) << 8 | uchar(header[2]) << 16);
                const qint64 plain = uchar(header[4]) | uchar(header[5]) << 8 | uchar(header[6]) << 16;
                if (plain == 0) {
                    stream += body;
                } else {
                    QByteArray out(plain, '\0');
                    uLongf n = uLongf(plain);
                    uncompress(reinterpret_cast<Bytef *>(out.data()), &n,
                               reinterpret_cast<const Bytef *>(body.constData()), uLong(body.size()));
                    stream += out;
                }
                frames += header + body;
            }
            pair.Peer.Send(frames);
        });
        pair.Net.ResetSequence();
        EXPECT_TRUE(pair.Net.WritePacket(payload));
        // The frames come back with the client's own numbers, so counting has to restart before
        // the read.
        pair.Net.ResetSequence();
        const std::optional<QByteArray> back = pair.Net.ReadPacket();
        echo.join();
        ASSERT_TRUE(back.has_value()) << pair.Net.ErrorText.toStdString();
        EXPECT_TRUE(*back == payload) << payload.size();
    }
}

TEST(NetTest, CompressionThreshold)
{
    const struct { QByteArray payload; bool packed; } cases[] = {
        {QByteArray(45, 'a'), false}, // 49 bytes with the header
        {QByteArray(46, 'a'), true},
        {Random(46), false},          // not shorter when compressed
    };
    TPair pair;
    pair.Net.Compress = true;
    for (const auto &c : cases) {
        // The command byte replaces the first payload byte, so the packet still holds
        // c.payload.size() bytes. With the header, 45 make 49 and go out plain, while 46 make 50
        // and are compressed.
        ASSERT_TRUE(pair.Net.WriteCommand(3, c.payload.mid(1)));
        const QByteArray header = pair.Peer.Receive(7);
        // Two of the three length bytes are enough for frames this small.
        const qint64 body = uchar(header[0]) | uchar(header[1]) << 8;
        const qint64 plain = uchar(header[4]) | uchar(header[5]) << 8;
        const QByteArray bodyBytes = pair.Peer.Receive(body);
        // Each command restarts the frame numbers, so this is 0 in every round.
        EXPECT_EQ(header[3], 0);
        if (!c.packed) {
            EXPECT_EQ(bodyBytes.left(4), Le24(c.payload.size()) + char(0)); // inner header
        }
        EXPECT_EQ(plain, c.packed ? c.payload.size() + 4 : 0) << c.payload.size();
        EXPECT_EQ(body < c.payload.size() + 4, c.packed);
    }
}

TEST(NetTest, CompressedFramesHoldSeveralOrPartialPackets)
{
    TPair pair;
    pair.Net.Compress = true;
    // The packets take 9, 10 and 304 bytes. A cut at 30 leaves the third one's header and 7 of its
    // "z" in the first frame and 293 bytes for the second. The packet numbers start at 1, yet a
    // new client accepts them: here the frame numbers have to match.
    const QByteArray stream = Packet(1, "first") + Packet(2, "second") + Packet(3, QByteArray(300, 'z'));
    // Frame 0 carries two whole packets and the start of the third; frame 1 the rest.
    pair.Peer.Send(Frame(0, Deflate(stream.left(30)), 30) + Frame(1, stream.mid(30), 0));
    const QByteArray expected[] = {"first", "second", QByteArray(300, 'z')};
    for (const QByteArray &e : expected) {
        const std::optional<QByteArray> p = pair.Net.ReadPacket();
        ASSERT_TRUE(p.has_value()) << pair.Net.ErrorText.toStdString();
        EXPECT_EQ(*p, e);
    }
    EXPECT_EQ(pair.Net.CompressNumber, 2);
}

TEST(NetTest, BadRepliesEndWithAClientError)
{
    const QByteArray header = QByteArray("\x01\x00\x00\x00", 4);
    const struct {
        const char *name;
        bool compress;
        QByteArray bytes;
        int code;
        // Whether the connection must survive. It does for error packets that can be reported,
        // even one too short to hold a code; broken framing, an empty reply or a cut SQL state
        // closes it.
        bool open;
    } cases[] = {
        {"wrong sequence", false, Packet(1, "x"), 2013, false},
        {"peer closes inside a packet", false, Le24(10) + char(0) + "abc", 2013, false},
        {"peer closes inside a header", false, QByteArray("\x05\x00", 2), 2013, false},
        {"empty reply", false, Packet(0, {}), 2013, false},
        {"larger than allowed", false, Packet(0, QByteArray(2000, 'a')), 2020, false},
        {"frame not zlib", true, Frame(0, "garbage!", 40), 2027, false},
        {"frame inflates to another length", true, Frame(0, Deflate(Packet(0, "abc")), 9), 2027, false},
        {"frame with wrong sequence", true, Frame(5, Packet(0, "abc"), 0), 2013, false},
        {"error packet with a cut SQL state", false, Packet(0, "\xff\x15\x04#28"), 2027, false},
        {"error packet too short", false, Packet(0, "\xff\x15"), 2000, true},
        {"error packet", false, Packet(0, "\xff\x15\x04#28000Access denied"), 1045, true},
        {"error packet without SQL state", false, Packet(0, "\xff\x15\x04No state"), 1045, true},
    };
    for (const auto &c : cases) {
        TPair pair;
        // Low enough that the 2000-byte reply is refused, while the other replies stay below it.
        pair.Net.MaxPacketSize = 1000;
        pair.Net.Compress = c.compress;
        // The reply and the end of the stream are queued before the client reads, so no thread is
        // needed and a cut packet ends in a close instead of a wait.
        pair.Peer.Send(c.bytes);
        ::shutdown(pair.Peer.Fd, SHUT_WR);
        EXPECT_FALSE(pair.Net.SafeRead(0x4000).has_value()) << c.name;
        EXPECT_EQ(pair.Net.ErrorCode, c.code) << c.name << ": " << pair.Net.ErrorText.toStdString();
        EXPECT_EQ(pair.Net.Connected(), c.open) << c.name;
    }
}

TEST(NetTest, ErrorPacketTextAndState)
{
    // The code is sent low byte first: 15 04 is 0x0415 = 1045. Protocol 9 has no code, so there
    // the same bytes belong to the text and the client reports 2000.
    const struct { int protocol; QByteArray payload; int code; const char *state, *text; } cases[] = {
        {10, "\xff\x15\x04#28000Access denied", 1045, "28000", "Access denied"},
        {10, "\xff\x15\x04No state", 1045, "", "No state"},
        {9, "\xff\x15\x04#28000Old", 2000, "", "\x15\x04#28000Old"},
    };
    for (const auto &c : cases) {
        TPair pair;
        pair.Net.ProtocolVersion = c.protocol;
        pair.Peer.Send(Packet(0, c.payload));
        EXPECT_FALSE(pair.Net.SafeRead(0x4000).has_value());
        EXPECT_EQ(pair.Net.ErrorCode, c.code);
        EXPECT_EQ(pair.Net.SqlState, c.state);
        EXPECT_EQ(pair.Net.ErrorText, QString::fromUtf8(c.text));
    }
    // Long texts are cut, never in the middle of a character.
    TPair pair;
    // The two bytes C3 A9 form one character right after 511 letters. Expecting exactly those
    // letters proves that it is dropped whole, not cut in half.
    pair.Peer.Send(Packet(0, "\xff\x15\x04" + QByteArray(511, 'a') + "\xc3\xa9tail"));
    EXPECT_FALSE(pair.Net.SafeRead(0).has_value());
    EXPECT_EQ(pair.Net.ErrorText, QString(511, 'a'));
}

TEST(NetTest, SequenceWrapsAndCommandsRestartIt)
{
    TPair pair;
    pair.Net.PacketNumber = 255;
    ASSERT_TRUE(pair.Net.WritePacket("a"));
    ASSERT_TRUE(pair.Net.WritePacket("b"));
    // The number is one byte, so 0 follows 255. Each packet is 4 + 1 bytes, 10 together.
    EXPECT_EQ(pair.Peer.Receive(10), Packet(255, "a") + Packet(0, "b"));
    // The counter stands at 1 by now, but the command must go out with 0.
    ASSERT_TRUE(pair.Net.WriteCommand(3, "select 1"));
    EXPECT_EQ(pair.Peer.Receive(13), Packet(0, "\x03select 1"));
    EXPECT_EQ(pair.Net.PacketNumber, 1);
}

TEST(NetTest, TooLargeToSendLeavesTheConnectionOpen)
{
    TPair pair;
    pair.Net.MaxPacketSize = 100;
    // The command byte counts too: 1 + 100 exceeds the limit of 100, while 1 + 99 below just fits
    // and shows that the connection still works.
    EXPECT_FALSE(pair.Net.WriteCommand(3, QByteArray(100, 'x')));
    EXPECT_EQ(pair.Net.ErrorCode, 1153);
    EXPECT_TRUE(pair.Net.Connected());
    EXPECT_TRUE(pair.Net.WriteCommand(3, QByteArray(99, 'x')));
}

TEST(NetTest, ReadTimesOut)
{
    TPair pair;
    // The peer sends nothing, so this limit alone ends the read. The checks allow 100 ms below it
    // and 2 s above.
    pair.Net.Vio().ReadTimeoutSeconds = 1;
    const auto start = Clock::now();
    EXPECT_FALSE(pair.Net.ReadPacket().has_value());
    EXPECT_GE(MsSince(start), 900);
    EXPECT_LT(MsSince(start), 3000);
    EXPECT_EQ(pair.Net.ErrorCode, 2013);
    EXPECT_TRUE(pair.Net.ErrorText.contains("timed out"));
}

TEST(NetTest, ShutdownFromAnotherThreadUnblocksARead)
{
    TPair pair;
    pair.Peer.Send(Le24(10) + char(0) + "abc"); // the read blocks inside a packet
    const auto start = Clock::now();
    std::thread canceller([&] {
        // Gives the read time to take the 7 bytes sent and wait for the 7 still missing.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        pair.Net.Vio().Shutdown();
    });
    EXPECT_FALSE(pair.Net.ReadPacket().has_value());
    // The thread uses pair.Net, so it must have ended before the object is connected again.
    canceller.join();
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_FALSE(pair.Net.Connected());
    // Closed and reusable afterwards.
    TPeer other;
    EXPECT_EQ(pair.Net.Connect(TVioKind::Tcp, "127.0.0.1", {}, other.Port, 0), 0);
}

TEST(NetTest, CloseDoesNotWaitForAStreamingServer)
{
    TPair pair;
    std::atomic<bool> stop{false};
    std::thread flood([&] {
        const QByteArray block(65536, 'r');
        while (!stop && ::send(pair.Peer.Fd, block.constData(), size_t(block.size()), MSG_NOSIGNAL) > 0) {
        }
    });
    // Lets the flood fill the socket buffers, so that Close() meets plenty of unread data.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto start = Clock::now();
    pair.Net.Close();
    EXPECT_LT(MsSince(start), 1000);
    // The flag ends the loop between two sends, and the shutdown wakes a send stuck on a full
    // buffer; together they make sure join returns.
    stop = true;
    ::shutdown(pair.Peer.Fd, SHUT_RDWR);
    flood.join();
}

TEST(VioTest, ConnectFailures)
{
    quint16 closedPort;
    {
        // Leaving this block closes the listener, so the port is a real one on which nobody
        // listens any more.
        TPeer gone;
        closedPort = gone.Port;
    }
    TMysqlVio vio;
    EXPECT_EQ(vio.Connect(TVioKind::Tcp, "127.0.0.1", {}, closedPort, 5), -6);
    EXPECT_EQ(vio.ErrorCode, 2003);
    EXPECT_FALSE(vio.IsOpen());

    // The same object is used again after a failure, which must not stand in the way of the next
    // Connect.
    EXPECT_EQ(vio.Connect(TVioKind::LocalSocket, {}, "/nonexistent/dir/mysqld.sock", 0, 5), -9);
    EXPECT_EQ(vio.ErrorCode, 2002);
    EXPECT_TRUE(vio.ErrorText.contains("/nonexistent/dir/mysqld.sock"));

    // Accepted by the kernel but the server never greets.
    TPeer silent;
    const auto start = Clock::now();
    // With a timeout above 0, Connect also waits for the server's first bytes. The TCP connection
    // itself succeeds, so the result is -7 and not the -6 of a refused one.
    EXPECT_EQ(vio.Connect(TVioKind::Tcp, "127.0.0.1", {}, silent.Port, 1), -7);
    EXPECT_EQ(vio.ErrorCode, 2003);
    EXPECT_LT(MsSince(start), 3000);
    EXPECT_FALSE(vio.IsOpen());
}

TEST(VioTest, LocalSocketAndBufferedReads)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath("s.sock"));
    TPeer peer(path);
    // Connect has a timeout here and waits for a greeting, so the peer must accept and send
    // meanwhile. The text serves as that greeting and is still there to be read afterwards.
    std::thread server([&] {
        peer.Accept();
        peer.Send("hello world");
    });
    TMysqlVio vio;
    ASSERT_EQ(vio.Connect(TVioKind::LocalSocket, {}, path, 0, 5), 0) << vio.ErrorText.toStdString();
    server.join();
    char b[16] = {};
    ASSERT_EQ(vio.Read(b, 1), 1);
    EXPECT_EQ(vio.Buffered(), 10); // the rest came with the first system call
    ASSERT_TRUE(vio.ReadExactly(b + 1, 10));
    EXPECT_STREQ(b, "hello world");
    EXPECT_EQ(vio.Write("ok", 2), 2);
    EXPECT_EQ(peer.Receive(2), "ok");
    ::close(peer.Fd);
    peer.Fd = -1;
    // 0 means that the peer has closed, as with recv.
    EXPECT_EQ(vio.Read(b, 1), 0);
    EXPECT_EQ(vio.Close(), 0);
    // Closing again is harmless and also returns 0.
    EXPECT_EQ(vio.Close(), 0);
}

TEST(VioTest, TlsFailuresClose)
{
    TPeer peer;
    TMysqlVio vio;
    ASSERT_EQ(vio.Connect(TVioKind::Tcp, "127.0.0.1", {}, peer.Port, 0), 0);
    peer.Accept();
    // Queued before the handshake starts, so the client finds these bytes where it expects the
    // server's TLS answer.
    peer.Send("this is not TLS\r\n\r\n");
    EXPECT_FALSE(vio.StartTLS("127.0.0.1", true));
    EXPECT_EQ(vio.ErrorCode, 2026);
    EXPECT_FALSE(vio.IsOpen());
    // The failure above closed the connection; a further attempt must simply fail as well.
    EXPECT_FALSE(vio.StartTLS("127.0.0.1", true));
}

namespace {

// False also when the tool is missing or takes longer than 30 s. The file names passed in are
// relative to dir.
bool RunOpenssl(const QString &dir, const QStringList &arguments)
{
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start("openssl", arguments);
    return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A test CA and a server certificate for "localhost" and 127.0.0.1, made with the openssl tool.
bool MakeCertificates(const QString &dir)
{
    // With -nodes the keys are not encrypted, so openssl never stops to ask for a password.
    const QStringList ec = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    QFile ext(dir + "/ext.cnf");
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    // An IP address is checked against IP entries, not DNS ones, so both kinds are listed.
    ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n");
    ext.close();
    // The order matters: signing in the last step needs the CA's files and the request, and &&
    // stops at the first failure.
    return RunOpenssl(dir, QStringList{"req", "-x509"} + ec + QStringList{"-keyout", "ca.key", "-out", "ca.pem", "-subj", "/CN=Test CA", "-days", "2"})
        && RunOpenssl(dir, QStringList{"req"} + ec + QStringList{"-keyout", "srv.key", "-out", "srv.csr", "-subj", "/CN=localhost"})
        && RunOpenssl(dir, {"x509", "-req", "-in", "srv.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                            "-out", "srv.pem", "-days", "2", "-extfile", "ext.cnf"});
}

} // namespace

TEST(VioTest, TlsHandshakeChecksChainAndName)
{
    QTemporaryDir dir;
    ASSERT_TRUE(MakeCertificates(dir.path())) << "openssl tool failed";
    const QByteArray ca = QFile::encodeName(dir.filePath("ca.pem"));
    const struct { const char *host; bool verify; QByteArray caFile; bool ok; } cases[] = {
        {"localhost", true, ca, true},
        {"127.0.0.1", true, ca, true},
        {"other.example", true, ca, false}, // name mismatch
        {"localhost", true, {}, false},     // the test CA is not in the system store
        {"other.example", false, {}, true},
    };
    for (const auto &c : cases) {
        TPeer peer;
        TMysqlVio vio;
        ASSERT_EQ(vio.Connect(TVioKind::Tcp, "127.0.0.1", {}, peer.Port, 0), 0);
        peer.Accept();
        // Both ends of a handshake wait for each other, so the server's half needs its own thread.
        std::thread server([&] {
            SSL_CTX *ctx = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate_file(ctx, QFile::encodeName(dir.filePath("srv.pem")).constData(), SSL_FILETYPE_PEM);
            SSL_CTX_use_PrivateKey_file(ctx, QFile::encodeName(dir.filePath("srv.key")).constData(), SSL_FILETYPE_PEM);
            SSL *ssl = SSL_new(ctx);
            SSL_set_fd(ssl, peer.Fd);
            // If the client rejects the certificate and closes, the accept or the read after it
            // fails and the thread goes on to its cleanup.
            if (SSL_accept(ssl) == 1) {
                char b[4];
                if (SSL_read(ssl, b, 4) == 4)
                    SSL_write(ssl, b, 4);
            }
            SSL_free(ssl);
            SSL_CTX_free(ctx);
            ::shutdown(peer.Fd, SHUT_RDWR);
        });
        const bool ok = vio.StartTLS(c.host, c.verify, c.caFile);
        EXPECT_EQ(ok, c.ok) << c.host << " " << vio.ErrorText.toStdString();
        if (ok) {
            EXPECT_TRUE(vio.IsTLS());
            char b[5] = {};
            EXPECT_EQ(vio.Write("ping", 4), 4);
            EXPECT_TRUE(vio.ReadExactly(b, 4));
            EXPECT_STREQ(b, "ping");
        } else {
            EXPECT_EQ(vio.ErrorCode, 2026);
            EXPECT_FALSE(vio.IsOpen());
        }
        // Closing first releases a server still waiting for the client, so the join can return. It
        // must come before peer is destroyed, because the thread uses peer.Fd.
        vio.Close();
        server.join();
    }
}
