#pragma once

// A loopback TCP proxy between a client and the test server that can make the network
// misbehave on demand: lost replies, hung peers, dropped connections.
//
// Semantics of the modes (read by the proxy thread whenever it handles data, so a change
// applies to open and new connections alike):
//  - Forward: bytes pass unchanged both ways.
//  - BlackHole: client bytes are read and discarded, server bytes are read and discarded,
//    nothing is written to either side. New connections are accepted but get no upstream
//    connection, so a client waits for a greeting that never comes. If the server closes an
//    open connection meanwhile, only the upstream side is closed and the client keeps
//    hanging; connections left without upstream are closed once the mode leaves BlackHole.
//  - DropAfterQuery: the client's next COM_QUERY is forwarded; the proxy then waits for the
//    first byte of the server's reply (so the statement has run), discards it and closes
//    both sides. The client never sees any reply. Client bytes after the query are dropped.
//  - DropBeforeQuery: when the client's next COM_QUERY arrives, both sides are closed and
//    the query is not forwarded.
// A Drop* mode fires once per connection, which is gone afterwards; the mode stays for
// later connections until changed. Queries are recognised in the uncompressed protocol
// only; a connection that switches to TLS is forwarded blindly and never dropped.

#include <QString>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace vx::test {

class FaultProxy {
public:
    enum class Mode {
        Forward,
        BlackHole,
        DropAfterQuery,
        DropBeforeQuery
    };

    // Listens on 127.0.0.1 at a free port; raises std::runtime_error on failure.
    FaultProxy(const QString &targetHost, quint16 targetPort);
    ~FaultProxy();
    FaultProxy(const FaultProxy &) = delete;
    FaultProxy &operator=(const FaultProxy &) = delete;

    quint16 Port() const { return port_; }
    void SetMode(Mode mode);
    Mode CurrentMode() const { return mode_.load(); }
    int ConnectionCount() const { return connections_.load(); }
    int QueriesSeen() const { return queries_.load(); }
    // Closes every open connection; returns once they are closed.
    void DropAll();

private:
    struct Connection;
    void Run();
    void Wake();
    bool StartUpstream(Connection &c);
    void OnClientBytes(Connection &c, const char *data, size_t size);
    void OnServerBytes(Connection &c, const char *data, size_t size);

    sockaddr_storage target_{};
    socklen_t targetLength_ = 0;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    quint16 port_ = 0;

    std::atomic<Mode> mode_{Mode::Forward};
    std::atomic<int> connections_{0};
    std::atomic<int> queries_{0};
    std::atomic<bool> stop_{false};

    // DropAll requests and their completion, by generation.
    std::mutex dropMutex_;
    std::condition_variable dropDone_;
    uint64_t dropRequested_ = 0;
    uint64_t dropCompleted_ = 0;

    std::thread thread_;
};

} // namespace vx::test
