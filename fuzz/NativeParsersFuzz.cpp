// libFuzzer target: the built-in client reads arbitrary server bytes (greeting, login
// replies, result-set headers, column descriptions, rows) from an in-process peer over a
// Unix socket. The parsers are private to TMysqlClient, so they are driven through its
// public calls, exactly as a hostile server would reach them.
//
// Input: byte 0 picks the mode (low 2 bits) and options, the rest is the server's part.
//   mode 0: the rest is the raw byte stream (packet headers and all) from the greeting on.
//   mode 1: the rest is the greeting's payload; a valid OK answers the login.
//   mode 2: valid greeting and login; the rest is the reply to a query, as chunks.
//   mode 3: as 2 after a valid header and column descriptions; the chunks are rows.
// A chunk is a length byte (0xFF: two little-endian length bytes follow) and the payload;
// each is sent as one packet with the right sequence number, so the fuzzer need not learn
// the framing to reach the parsers behind it.

#include "access/native/MysqlClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

using namespace vx::native;

namespace {

constexpr size_t kMaxInput = 128 * 1024;
constexpr int kPeerWaitMs = 5000;

enum : uint8_t {
    OptCompress = 0x04,     // mode 0: ask for compression
    OptOldAuth = 0x08,      // allow the pre-4.1 scramble
    OptUseResult = 0x10,    // rows one by one instead of buffered
    OptDatabase = 0x20,     // log in with a database (mode 0)
    OptPre41 = 0x40,        // modes 2, 3: the greeting offers no 4.1 protocol
    OptSessionTrack = 0x80, // modes 2, 3: the greeting offers session tracking
};

struct Listener {
    std::string dir;
    std::string path;
    int fd = -1;
};

Listener &SharedListener()
{
    static Listener listener = [] {
        Listener l;
        char templ[] = "/tmp/vxfuzz-XXXXXX";
        if (!::mkdtemp(templ))
            std::abort();
        l.dir = templ;
        l.path = l.dir + "/s";
        l.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, l.path.c_str(), sizeof address.sun_path - 1);
        if (l.fd < 0 || ::bind(l.fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(l.fd, 4) != 0)
            std::abort();
        std::atexit([] {
            ::unlink(SharedListener().path.c_str());
            ::rmdir(SharedListener().dir.c_str());
        });
        return l;
    }();
    return listener;
}

void AppendPacket(QByteArray &stream, quint8 &sequence, QByteArrayView payload)
{
    const auto size = quint32(payload.size());
    stream.append(char(size & 0xFF)).append(char((size >> 8) & 0xFF)).append(char((size >> 16) & 0xFF));
    stream.append(char(sequence++));
    stream.append(payload.data(), payload.size());
}

// Splits data into chunks (see the top) and frames each as a packet.
void AppendChunks(QByteArray &stream, quint8 &sequence, const uint8_t *data, size_t size)
{
    size_t pos = 0;
    while (pos < size) {
        size_t length = data[pos++];
        if (length == 0xFF) {
            length = pos < size ? data[pos++] : 0;
            length |= size_t(pos < size ? data[pos++] : 0) << 8;
        }
        length = std::min(length, size - pos);
        AppendPacket(stream, sequence, QByteArrayView(reinterpret_cast<const char *>(data + pos), qsizetype(length)));
        pos += length;
    }
}

QByteArray Greeting(quint32 capabilities)
{
    QByteArray g("\x0a" "5.5.5-10.11.0-MariaDB", 22);
    g.append('\0');
    g += QByteArray("\x01\0\0\0" "abcdefgh", 12);
    g.append('\0');
    g.append(char(capabilities & 0xFF)).append(char((capabilities >> 8) & 0xFF));
    g.append(char(45)).append("\x02\0", 2);
    g.append(char((capabilities >> 16) & 0xFF)).append(char((capabilities >> 24) & 0xFF));
    g.append(char(21)).append(10, '\0');
    g += "ijklmnopqrst";
    g.append('\0');
    g += "mysql_native_password";
    g.append('\0');
    return g;
}

const QByteArray LoginOk("\0\0\0\x02\0\0\0", 7);

QByteArray ColumnDefinition(int index)
{
    QByteArray d;
    const auto text = [&d](const QByteArray &t) { d.append(char(t.size())).append(t); };
    text("def");
    text("db");
    text("t");
    text("t");
    text("c" + QByteArray::number(index));
    text("c" + QByteArray::number(index));
    d.append(char(0x0c));
    d.append("\x21\0" "\xff\0\0\0" "\xfd" "\0\0" "\0" "\0\0", 12); // utf8, 255, VAR_STRING
    return d;
}

// Reads everything the fields and rows claim to hold, so a wrong length shows up in ASan.
volatile unsigned sink;

void Touch(const char *text, unsigned long length)
{
    unsigned sum = 0;
    if (text)
        for (unsigned long i = 0; i <= length; ++i) // the terminating zero too
            sum += uchar(text[i]);
    sink = sink + sum;
}

void Consume(TMysqlResult &result)
{
    for (unsigned int c = 0; c < result.FieldCount(); ++c) {
        const vx::MYSQL_FIELD *f = result.FieldByIndex(c);
        Touch(f->name, f->name_length);
        Touch(f->org_name, f->org_name_length);
        Touch(f->table, f->table_length);
        Touch(f->org_table, f->org_table_length);
        Touch(f->db, f->db_length);
        Touch(f->catalog, f->catalog_length);
    }
    while (const TMysqlResult::TRow *row = result.Next()) {
        if (row->Values.size() != result.FieldCount() || row->Lengths.size() != result.FieldCount())
            std::abort();
        for (unsigned int c = 0; c < result.FieldCount(); ++c)
            Touch(row->Values[c], row->Lengths[c]);
    }
}

// The server side of one connection: sends the stream, ends its half, reads until the
// client is gone.
void Serve(int listener, const QByteArray &stream)
{
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, kPeerWaitMs) <= 0)
        return;
    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    qsizetype sent = 0;
    while (sent < stream.size()) {
        const ssize_t n = ::send(fd, stream.constData() + sent, size_t(stream.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += n;
    }
    ::shutdown(fd, SHUT_WR);
    char scratch[4096];
    for (;;) {
        pollfd r{fd, POLLIN, 0};
        if (::poll(&r, 1, kPeerWaitMs) <= 0 || ::recv(fd, scratch, sizeof scratch, 0) <= 0)
            break;
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > kMaxInput)
        return -1;
    const uint8_t options = data[0];
    const int mode = options & 3;
    ++data;
    --size;

    quint32 capabilities = 0xF7FE | 0x000B0000; // as the server of the tests, without TLS
    if (options & OptPre41)
        capabilities &= ~quint32(CAP_RESERVED | CAP_SECURE_CONNECTION);
    if (options & OptSessionTrack)
        capabilities |= CAP_SESSION_TRACK;
    capabilities &= ~quint32(CAP_COMPRESS);

    QByteArray stream;
    quint8 sequence = 0;
    if (mode == 0) {
        stream = QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
    } else {
        if (mode == 1)
            AppendPacket(stream, sequence, QByteArrayView(reinterpret_cast<const char *>(data), qsizetype(size)));
        else
            AppendPacket(stream, sequence, Greeting(capabilities));
        sequence = 2; // the login was 1
        AppendPacket(stream, sequence, LoginOk);
        sequence = 1; // the query was 0
        if (mode == 3) {
            const int columns = size > 0 ? 1 + data[0] % 8 : 1;
            AppendPacket(stream, sequence, QByteArray(1, char(columns)));
            for (int c = 0; c < columns; ++c)
                AppendPacket(stream, sequence, ColumnDefinition(c));
            AppendPacket(stream, sequence, QByteArray("\xfe\0\0\x02\0", 5));
            if (size > 0) {
                ++data;
                --size;
            }
        }
        if (mode >= 2)
            AppendChunks(stream, sequence, data, size);
    }

    Listener &listener = SharedListener();
    std::thread server(Serve, listener.fd, stream);
    {
        TMysqlClient client;
        client.ConnectTimeout = 5;
        client.ReadTimeout = 5;
        client.Compress = mode == 0 && (options & OptCompress);
        client.AllowOldAuth = options & OptOldAuth;
        const QByteArray password = mode == 0 ? QByteArray("secret") : QByteArray();
        const QByteArray database = mode == 0 && (options & OptDatabase) ? QByteArray("db") : QByteArray();
        if (client.RealConnect("localhost", "fuzz", password, database, 0, QByteArray(listener.path.c_str()),
                               CAP_LOCAL_FILES | CAP_MULTI_STATEMENTS | CAP_MULTI_RESULTS)) {
            // Results follow one another while the server says more exist.
            for (int i = 0; i < 16 && client.IsConnected(); ++i) {
                if (i == 0 ? !client.Query("SELECT 1") : client.ReadQueryResult() != 0)
                    break;
                auto result = (options & OptUseResult) ? client.UseResult() : client.StoreResult();
                if (result)
                    Consume(*result);
                if (!client.MoreResultsExist())
                    break;
            }
        }
        client.Close();
    }
    server.join();
    return 0;
}
