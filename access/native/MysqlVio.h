#pragma once

// Byte transport of the built-in client: TCP or the local Unix socket, optionally switched
// to TLS. One thread uses it; only Shutdown() may be called from another thread.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

namespace vx::native {

enum class TVioKind { Tcp = 1, LocalSocket = 3 };

// Client error numbers the transport and the packet layer set.
enum : int {
    CR_UNKNOWN_ERROR = 2000,
    CR_CONNECTION_ERROR = 2002,
    CR_CONN_HOST_ERROR = 2003,
    CR_IPSOCK_ERROR = 2004,
    CR_UNKNOWN_HOST = 2005,
    CR_SERVER_GONE_ERROR = 2006,
    CR_SERVER_LOST = 2013,
    CR_NET_PACKET_TOO_LARGE = 2020,
    CR_SSL_CONNECTION_ERROR = 2026,
    CR_MALFORMED_PACKET = 2027,
    ER_NET_PACKET_TOO_LARGE = 1153,
};

inline constexpr const char *kDefaultLocalSocket = "/run/mysqld/mysqld.sock";

// At most n bytes of text, never ending inside a UTF-8 sequence ("%-.Ns" of the client texts).
QByteArray CutUtf8(QByteArray text, qsizetype n);

class TMysqlVio {
public:
    TMysqlVio();
    ~TMysqlVio();
    TMysqlVio(const TMysqlVio &) = delete;
    TMysqlVio &operator=(const TMysqlVio &) = delete;

    // 0 on success; negative on failure with ErrorCode and ErrorText set: -20 already open,
    // -2 unknown kind, -6 TCP connect failed, -7 unknown host or timeout, -8 no socket,
    // -9 local socket failed. An empty socket path means kDefaultLocalSocket; port 0 means
    // 3306; an empty host "localhost". Every address of the host is tried in turn.
    // timeoutSeconds bounds the connect and the wait for the server's first bytes
    // (0 = no limit) and becomes the read timeout; set ReadTimeoutSeconds after the login
    // so that long statements are not cut off.
    int Connect(TVioKind kind, const QByteArray &host, const QByteArray &socketPath, quint16 port,
                int timeoutSeconds);
    // At least 1 byte, 0 when the peer closed, -1 on failure or timeout.
    qint64 Read(char *buffer, qint64 size);
    bool ReadExactly(char *buffer, qint64 size);
    // All bytes or -1.
    qint64 Write(const char *buffer, qint64 size);
    // Bounded: never waits for the peer longer than a short drain.
    int Close();
    // Any thread: makes a blocked or later read, write or connect fail at once, until Close()
    // (so one that arrives after the transport closed also stops the next Connect).
    void Shutdown();
    // Switches an open TCP transport to TLS 1.2 or newer. verify: the peer's chain against
    // caFile (or the system trust store) and its name against host. Failure closes.
    bool StartTLS(const QByteArray &host, bool verify, const QByteArray &caFile = {});

    bool IsOpen() const { return state_ != State::Closed; }
    bool IsTLS() const { return state_ == State::Tls; }
    int Socket() const { return fd_.load(); }
    // Bytes read from the socket but not handed out yet.
    qint64 Buffered() const { return readEnd_ - readPos_; }

    int ReadTimeoutSeconds = 0;  // 0 = none
    int WriteTimeoutSeconds = 0; // 0 = none
    int ErrorCode = 0;
    QString ErrorText;

private:
    enum class State { Closed, Tcp, Local, Tls };
    struct TTls;

    void SetError(int code, const QByteArray &text);
    bool Publish(int fd);
    int ConnectTcp(const QByteArray &host, quint16 port, qint64 deadline);
    int ConnectLocal(const QByteArray &path, qint64 deadline);
    // 1 ready, 0 timed out, -1 failed or shut down.
    int Wait(short events, qint64 deadline);
    qint64 RawRead(char *buffer, qint64 size);
    void Drain();

    std::atomic<int> fd_{-1};
    std::atomic<bool> shutdown_{false};
    std::mutex fdMutex_; // orders Shutdown() against the close of the descriptor
    State state_ = State::Closed;
    std::unique_ptr<TTls> tls_;
    QByteArray readBuffer_;
    qint64 readPos_ = 0;
    qint64 readEnd_ = 0;
};

} // namespace vx::native
