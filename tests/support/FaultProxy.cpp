/*
 * Stands between a MySQL client and its server on a loopback port and breaks or silences the
 * connection on demand. One thread runs a poll loop over a wake pipe, the listener and both
 * sockets of each connection, and only that thread touches the connections. Other threads set the
 * mode, the stop flag or a drop request and then write to the pipe. Client bytes pass a small
 * packet parser that decides what goes on, while server bytes are not parsed; both wait in a
 * buffer for their direction until the socket takes them.
 */
#include "tests/support/FaultProxy.h"

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

namespace vx::test {

namespace {

constexpr unsigned char ComQuery = 0x03;
// Stop reading a side while this much is still queued for the other (back pressure).
constexpr size_t MaxBuffered = size_t(4) << 20;
// Upper limit of one wait, after which the loop looks at the stop flag, the mode and the drop
// requests again.
constexpr int PollMilliseconds = 100;

// Resets the caller's variable, so a second call does nothing and cannot close a descriptor whose
// number is in use again.
void CloseFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Without this, small packets could be held back until earlier ones are acknowledged.
void SetNoDelay(int fd)
{
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Sends what the socket takes now; false on a broken connection.
bool Flush(int fd, std::string &buffer)
{
    while (!buffer.empty()) {
        // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE
        // and end the test program.
        const ssize_t n = ::send(fd, buffer.data(), buffer.size(), MSG_NOSIGNAL);
        if (n > 0) {
            // A partial send keeps the rest: of 100 bytes with 60 taken, 40 stay for the next
            // round.
            buffer.erase(0, size_t(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // A full socket is no error; the buffer waits for the next call.
            return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }
    return true;
}

} // namespace

// One client with its own upstream socket and what is queued between them.
struct FaultProxy::Connection {
    int client = -1;
    int server = -1; // -1: no upstream (accepted in BlackHole, or lost while in it)
    // Set while a non-blocking connect is under way; until it ends, nothing is read from or sent
    // to the server.
    bool connecting = false;
    // Closed, but still in the list: Run removes it at the start of the next round, so that
    // indexes stay valid within a round.
    bool dead = false;
    std::string toServer;
    std::string toClient;

    // Client-to-server packet parser.
    std::string head;       // header of the next packet plus its command byte, as it arrives
    size_t remaining = 0;   // bytes of the current packet's payload still to come
    // Decided at the packet's header and kept for its whole payload, so a change of mode never
    // cuts a packet in half.
    bool forwardCurrent = true;
    bool firstPacket = true;
    bool tlsAfterPacket = false;
    bool opaque = false;    // after a TLS request: bytes pass unparsed
    bool armed = false;     // DropAfterQuery: query forwarded, waiting for the reply to drop it

    // Can be called repeatedly. Whatever is still queued is lost.
    void Close()
    {
        CloseFd(client);
        CloseFd(server);
        connecting = false;
        dead = true;
    }
};

// A constructor that throws gets no destructor call, so the descriptors opened so far are closed
// by hand before the last throw. The thread starts at the very end, because Run uses everything
// set up before it.
FaultProxy::FaultProxy(const QString &targetHost, quint16 targetPort)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const QByteArray host = targetHost.toUtf8();
    const std::string port = std::to_string(targetPort);
    if (::getaddrinfo(host.constData(), port.c_str(), &hints, &found) != 0 || !found)
        throw std::runtime_error("fault proxy: cannot resolve " + host.toStdString());
    // Only the first address found is used. It is copied because the list is freed next.
    std::memcpy(&target_, found->ai_addr, found->ai_addrlen);
    targetLength_ = found->ai_addrlen;
    ::freeaddrinfo(found);

    int pipeFds[2];
    // Non-blocking at both ends: Wake must not hang on a full pipe, and Run reads until the pipe
    // is empty.
    if (::pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC) != 0)
        throw std::runtime_error("fault proxy: pipe failed");
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reports.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(listener_, 64) != 0
        || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        // Taken before the closes, which may change errno.
        const std::string error = std::strerror(errno);
        CloseFd(listener_);
        CloseFd(wakeRead_);
        CloseFd(wakeWrite_);
        throw std::runtime_error("fault proxy: cannot listen: " + error);
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Run(); });
}

// The thread must have ended before the descriptors it polls are closed.
FaultProxy::~FaultProxy()
{
    stop_ = true;
    Wake();
    thread_.join();
    CloseFd(listener_);
    CloseFd(wakeRead_);
    CloseFd(wakeWrite_);
}

void FaultProxy::SetMode(Mode mode)
{
    mode_ = mode;
    Wake(); // connections without upstream may have to go now
}

// Each call takes a number and waits, for at most ten seconds, until a round has completed that
// number or a later one. If two callers ask for 4 and 5 before the thread looks, one round
// completes 5 and releases both. The wait gives up the mutex, which Run needs.
void FaultProxy::DropAll()
{
    std::unique_lock lock(dropMutex_);
    const uint64_t generation = ++dropRequested_;
    Wake();
    dropDone_.wait_for(lock, std::chrono::seconds(10), [&] { return dropCompleted_ >= generation; });
}

void FaultProxy::Wake()
{
    const char byte = 0;
    // A full pipe already means a pending wake-up.
    if (::write(wakeWrite_, &byte, 1) < 0) {
    }
}

// False means that the connect failed at once, and the caller closes the pair. An EINPROGRESS
// counts as started; Run learns the outcome when the socket becomes writable.
bool FaultProxy::StartUpstream(Connection &c)
{
    c.server = ::socket(target_.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (c.server < 0)
        return false;
    SetNoDelay(c.server);
    if (::connect(c.server, reinterpret_cast<const sockaddr *>(&target_), targetLength_) == 0)
        return true;
    if (errno != EINPROGRESS)
        return false;
    c.connecting = true;
    return true;
}

// Cuts the client's stream into packets and decides for each whether it goes on. Packets may
// arrive in pieces or several at a time, so the parser's state is kept in the connection between
// calls. The mode is read once and holds for all bytes of this call.
void FaultProxy::OnClientBytes(Connection &c, const char *data, size_t size)
{
    const Mode mode = mode_;
    size_t pos = 0;
    while (pos < size) {
        if (c.opaque) {
            if (mode != Mode::BlackHole)
                c.toServer.append(data + pos, size - pos);
            return;
        }
        if (c.remaining > 0) {
            const size_t n = std::min(c.remaining, size - pos);
            if (c.forwardCurrent)
                c.toServer.append(data + pos, n);
            c.remaining -= n;
            pos += n;
            if (c.remaining == 0 && c.tlsAfterPacket)
                c.opaque = true;
            continue;
        }
        // At a packet start: collect the header and the command byte before deciding.
        c.head.push_back(data[pos++]);
        if (c.head.size() < 4)
            continue;
        const auto byte = [&](size_t i) { return size_t(static_cast<unsigned char>(c.head[i])); };
        // Three length bytes, lowest first, then the sequence number: 2C 01 00 gives 44 + 256 =
        // 300.
        const size_t length = byte(0) | byte(1) << 8 | byte(2) << 16;
        // An empty packet has no command byte, so waiting for a fifth byte would swallow the start
        // of the next packet.
        if (length > 0 && c.head.size() < 5)
            continue;
        const size_t sequence = byte(3);
        // A command starts at sequence 0, which keeps login packets from being taken for queries.
        const bool query = sequence == 0 && length > 0 && byte(4) == ComQuery;
        // A 32-byte first packet is a TLS request (a login packet is always longer).
        c.tlsAfterPacket = c.firstPacket && sequence == 1 && length == 32;
        c.firstPacket = false;
        // Counted before the mode is applied, so queries that are then dropped or swallowed count
        // too.
        if (query)
            ++queries_;

        bool forward = true;
        if (c.armed) {
            forward = sequence != 0; // rest of a long query yes, a new command no
        } else if (mode == Mode::BlackHole) {
            forward = false;
        } else if (query && mode == Mode::DropBeforeQuery) {
            // Neither this query nor the rest of the data reaches the server.
            c.Close();
            return;
        } else if (query && mode == Mode::DropAfterQuery) {
            // The query itself still goes on; OnServerBytes closes the connection at the first
            // bytes of the reply.
            c.armed = true;
        }
        if (forward)
            c.toServer += c.head;
        c.forwardCurrent = forward;
        // The command byte in head is already part of the payload: a length of 300 leaves 299. An
        // empty packet leaves 0.
        c.remaining = length - (c.head.size() - 4);
        c.head.clear();
    }
}

void FaultProxy::OnServerBytes(Connection &c, const char *data, size_t size)
{
    if (c.armed) {
        c.Close(); // the statement has run; its reply is lost
        return;
    }
    // In BlackHole the reply is read and thrown away, so the client just waits.
    if (mode_ != Mode::BlackHole)
        c.toClient.append(data, size);
}

// Each round handles drop requests, removes dead connections, builds the poll list, waits, accepts
// new clients and then moves bytes for the connections that were polled.
void FaultProxy::Run()
{
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<pollfd> fds;
    char buffer[64 * 1024];

    while (!stop_) {
        uint64_t dropping = 0;
        {
            std::lock_guard lock(dropMutex_);
            // Takes the newest request, so one round answers all callers waiting up to it.
            if (dropCompleted_ < dropRequested_)
                dropping = dropRequested_;
        }
        const Mode mode = mode_;
        for (auto &c : connections)
            if (dropping || (c->server < 0 && mode != Mode::BlackHole))
                c->Close();
        // Done before the poll list is built, because the list and connections are matched by
        // index.
        std::erase_if(connections, [](const auto &c) { return c->dead; });
        connections_ = int(connections.size());
        if (dropping) {
            // Only now, so that the caller sees the new count.
            std::lock_guard lock(dropMutex_);
            dropCompleted_ = dropping;
            dropDone_.notify_all();
        }

        fds.clear();
        fds.push_back({wakeRead_, POLLIN, 0});
        fds.push_back({listener_, POLLIN, 0});
        // In BlackHole nothing is sent, so asking for POLLOUT would make poll return at once,
        // again and again.
        const bool writing = mode != Mode::BlackHole;
        for (const auto &c : connections) {
            short clientEvents = 0;
            // A side that is not read fills its socket buffers, and TCP then slows the sender
            // down.
            if (c->toServer.size() < MaxBuffered)
                clientEvents |= POLLIN;
            if (writing && !c->toClient.empty())
                clientEvents |= POLLOUT;
            short serverEvents = 0;
            if (c->connecting) {
                serverEvents = POLLOUT;
            } else {
                if (c->toClient.size() < MaxBuffered)
                    serverEvents |= POLLIN;
                if (writing && !c->toServer.empty())
                    serverEvents |= POLLOUT;
            }
            // Two entries for each connection, after the two fixed ones: connection i has its
            // client at 2 + 2i and its server at 3 + 2i.
            fds.push_back({c->client, clientEvents, 0});
            fds.push_back({c->server, serverEvents, 0}); // a negative fd is ignored
        }
        if (::poll(fds.data(), fds.size(), PollMilliseconds) < 0 && errno != EINTR)
            break;
        if (stop_)
            break;

        if (fds[0].revents & POLLIN)
            while (::read(wakeRead_, buffer, sizeof buffer) > 0) {
            }

        // Clients accepted below have no entry in fds yet; their turn comes in the next round.
        const size_t polled = connections.size();
        if (fds[1].revents & POLLIN) {
            // Limited for each round, so that a rush of new clients does not hold up the open
            // ones.
            for (int i = 0; i < 64; ++i) {
                const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                SetNoDelay(fd);
                auto c = std::make_unique<Connection>();
                c->client = fd;
                // In BlackHole the client is accepted but gets no server, so it waits for a
                // greeting that does not come.
                if (mode_ != Mode::BlackHole && !StartUpstream(*c))
                    c->Close();
                connections.push_back(std::move(c));
            }
        }

        // Hang-up and error count as readable, because recv still delivers the remaining bytes
        // before it reports the end.
        constexpr short Readable = POLLIN | POLLHUP | POLLERR;
        for (size_t i = 0; i < polled; ++i) {
            Connection &c = *connections[i];
            const short clientEvents = fds[2 + 2 * i].revents;
            const short serverEvents = fds[3 + 2 * i].revents;

            if (c.connecting && serverEvents) {
                int error = 0;
                socklen_t length = sizeof error;
                // Being writable only says that the connect has ended; SO_ERROR says whether it
                // succeeded.
                if (::getsockopt(c.server, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
                    c.Close();
                    continue;
                }
                c.connecting = false;
            }

            if (clientEvents & Readable) {
                // One read for each side in a round, so a busy connection does not starve the
                // others.
                const ssize_t n = ::recv(c.client, buffer, sizeof buffer, 0);
                if (n > 0) {
                    OnClientBytes(c, buffer, size_t(n));
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    // Pass on what the client sent last (a quit command, say), then close.
                    if (mode_ != Mode::BlackHole && c.server >= 0 && !c.connecting)
                        Flush(c.server, c.toServer);
                    c.Close();
                }
                if (c.dead)
                    continue;
            }

            if (c.server >= 0 && !c.connecting && (serverEvents & Readable)) {
                const ssize_t n = ::recv(c.server, buffer, sizeof buffer, 0);
                if (n > 0) {
                    OnServerBytes(c, buffer, size_t(n));
                } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    // The server closed without a reply to the awaited query, which for the client
                    // comes to the same: connection lost.
                    if (c.armed) {
                        c.Close();
                    } else if (mode_ == Mode::BlackHole) {
                        // A hung peer stays hung for the client.
                        CloseFd(c.server);
                        c.toServer.clear();
                        c.toClient.clear();
                    } else {
                        Flush(c.client, c.toClient);
                        c.Close();
                    }
                }
                if (c.dead)
                    continue;
            }

            // Sends what this round has queued at once instead of waiting for the next poll. While
            // the server is still connecting its bytes stay queued.
            if (mode_ != Mode::BlackHole) {
                const bool serverOk = c.server < 0 || c.connecting || Flush(c.server, c.toServer);
                if (!serverOk || !Flush(c.client, c.toClient))
                    c.Close();
            }
        }
    }

    for (auto &c : connections)
        c->Close();
    connections_ = 0;
    std::lock_guard lock(dropMutex_);
    // No further round will come, so callers still waiting in DropAll are released here.
    dropCompleted_ = dropRequested_;
    dropDone_.notify_all();
}

} // namespace vx::test
