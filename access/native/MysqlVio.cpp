/*
 * Carries the bytes of the protocol over a TCP or Unix socket, with TLS on top of TCP when asked.
 * Sockets are non-blocking; connecting, reading, writing and the handshake wait in Wait, which
 * watches a deadline and the shutdown_ flag. The order is Connect, StartTLS if wanted and before
 * anything is left in the read buffer, then Read and Write, then Close. One thread does all this,
 * while Shutdown may come from another, so fd_ changes under fdMutex_. Failures leave a code and
 * text through SetError.
 */
#include "access/native/MysqlVio.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>

namespace vx::native {

namespace {

// Reads of at least this size bypass the buffer.
constexpr qint64 kReadBufferSize = 64 * 1024;
// Close drains what the server still sends so that it sees an orderly end, but only briefly.
constexpr qint64 kDrainMilliseconds = 100;
// Draining stops at whichever of the two limits comes first.
constexpr qint64 kDrainBytes = 64 * 1024;
constexpr int kMaxErrorBytes = 512;

qint64 NowMs()
{
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set, so deadlines stay right.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Zero or negative seconds give -1, which Wait takes as no limit; 5 gives the present time plus
// 5000 ms.
qint64 DeadlineAfter(int seconds)
{
    return seconds > 0 ? NowMs() + qint64(seconds) * 1000 : -1;
}

// The client texts' "%-.64s" and "%d", filled in one pass so that a host holding "%d" stays as it is.
QByteArray Fmt(const char *format, const QByteArray &text, int number)
{
    QByteArray out;
    for (const char *p = format; *p; ++p) {
        // The inserted text is never scanned again: "'%s' (%d)" with "db%d" and 111 gives "'db%d'
        // (111)". Other percent signs are copied as they are.
        if (p[0] == '%' && (p[1] == 's' || p[1] == 'd'))
            out += *++p == 's' ? CutUtf8(text, 64) : QByteArray::number(number);
        else
            out += *p;
    }
    return out;
}

bool IsRetryable(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

// OpenSSL's own socket BIO writes with write(), which raises SIGPIPE on a closed peer.
int BioWrite(BIO *bio, const char *data, int length)
{
    // A retry flag left from an earlier call would make SSL_get_error report a real failure as a
    // wish to wait.
    BIO_clear_retry_flags(bio);
    const int fd = int(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    const ssize_t n = ::send(fd, data, size_t(length), MSG_NOSIGNAL);
    // With the flag set, OpenSSL reports SSL_ERROR_WANT_WRITE, and the caller waits for the socket
    // and tries again.
    if (n < 0 && IsRetryable(errno))
        BIO_set_retry_write(bio);
    return n < 0 ? -1 : int(n);
}

int BioRead(BIO *bio, char *data, int length)
{
    BIO_clear_retry_flags(bio);
    const int fd = int(reinterpret_cast<intptr_t>(BIO_get_data(bio)));
    const ssize_t n = ::recv(fd, data, size_t(length), 0);
    if (n < 0 && IsRetryable(errno))
        BIO_set_retry_read(bio);
    return n < 0 ? -1 : int(n);
}

long BioCtrl(BIO *, int command, long, void *)
{
    // The handshake flushes its output through this call and fails if that is not confirmed.
    // Nothing is buffered here, so there is nothing to do.
    return command == BIO_CTRL_FLUSH ? 1 : 0;
}

BIO_METHOD *SocketBioMethod()
{
    // Built once on first use, which C++ makes thread-safe, and shared by all connections until
    // the process ends.
    static BIO_METHOD *const method = [] {
        BIO_METHOD *m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "vx socket");
        BIO_meth_set_write(m, BioWrite);
        BIO_meth_set_read(m, BioRead);
        BIO_meth_set_ctrl(m, BioCtrl);
        return m;
    }();
    return method;
}

QByteArray OpenSslErrors()
{
    QByteArray text;
    // ERR_get_error removes what it returns, so the thread's error queue is empty afterwards and a
    // second call gives an empty text.
    while (const unsigned long e = ERR_get_error()) {
        char buffer[256];
        ERR_error_string_n(e, buffer, sizeof buffer);
        if (!text.isEmpty())
            text += "; ";
        text += buffer;
    }
    return text;
}

bool IsIpAddress(const QByteArray &host)
{
    // Large enough for either address family, as inet_pton writes 4 or 16 bytes.
    unsigned char address[sizeof(in6_addr)];
    return inet_pton(AF_INET, host.constData(), address) == 1
        || inet_pton(AF_INET6, host.constData(), address) == 1;
}

} // namespace

// Limits text to n bytes without splitting a character. "aé" is 61 C3 A9: with n = 2 the byte at
// index 2 is a continuation, so the cut moves back to index 1 and "a" remains. With n = 1 the cut
// already falls on a lead byte and stays.
QByteArray CutUtf8(QByteArray text, qsizetype n)
{
    if (text.size() <= n)
        return text;
    qsizetype end = n;
    // Step back over continuation bytes to the lead byte of a cut sequence, and drop it too.
    while (end > 0 && (uchar(text[end]) & 0xC0) == 0x80)
        --end;
    text.truncate(end);
    return text;
}

struct TMysqlVio::TTls {
    SSL_CTX *Context = nullptr;
    SSL *Ssl = nullptr;
    bool Failed = false; // after a fatal error no close_notify may be sent
    ~TTls()
    {
        // SSL_free also releases the BIO given to it. The socket is not closed by that, since the
        // BIO method has no destroy step; Close does it.
        SSL_free(Ssl);
        SSL_CTX_free(Context);
    }
};

TMysqlVio::TMysqlVio() = default;

TMysqlVio::~TMysqlVio()
{
    Close();
}

void TMysqlVio::SetError(int code, const QByteArray &text)
{
    ErrorCode = code;
    // The cut comes before the conversion, so a long server or OpenSSL text does not end in a
    // broken character.
    ErrorText = QString::fromUtf8(CutUtf8(text, kMaxErrorBytes));
}

// Makes a new socket reachable for Shutdown. A false return means the connection was cancelled
// already, and the caller still owns fd and must close it.
bool TMysqlVio::Publish(int fd)
{
    std::lock_guard lock(fdMutex_);
    if (shutdown_.load())
        return false;
    fd_.store(fd);
    return true;
}

void TMysqlVio::Shutdown()
{
    // The flag is set before the lock is taken. So either Publish sees the flag, or this function
    // sees the published descriptor; a cancel cannot slip between the two.
    shutdown_.store(true);
    std::lock_guard lock(fdMutex_);
    const int fd = fd_.load();
    // Only shuts the socket down, which wakes a blocked poll. Closing is left to the thread that
    // uses it, so that the number is not reused under its feet.
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);
}

// Returns 1 when the socket is ready, 0 when the deadline has passed and -1 when cancelled or when
// poll fails. Ready includes hang-up and socket errors: the next call on the socket then reports
// them.
int TMysqlVio::Wait(short events, qint64 deadline)
{
    for (;;) {
        if (shutdown_.load())
            return -1;
        int timeout = -1;
        if (deadline >= 0) {
            const qint64 left = deadline - NowMs();
            if (left <= 0)
                return 0;
            // Keeps the value inside poll's int. A longer wait just goes round the loop again,
            // with the time left computed anew, as after EINTR.
            timeout = int(std::min<qint64>(left, 1 << 30));
        }
        pollfd p{fd_.load(), events, 0};
        const int rc = ::poll(&p, 1, timeout);
        if (rc < 0 && errno != EINTR)
            return -1;
        // Shutdown makes the socket look ready, so the flag decides before the poll result does.
        if (shutdown_.load())
            return -1;
        if (rc > 0)
            return 1;
    }
}

int TMysqlVio::Connect(TVioKind kind, const QByteArray &host, const QByteArray &socketPath, quint16 port,
                       int timeoutSeconds)
{
    if (IsOpen()) {
        SetError(CR_UNKNOWN_ERROR, "The transport is already open");
        return -20;
    }
    // The connect limit thus also bounds the TLS handshake and the reads that follow, as long as
    // this value stands.
    ReadTimeoutSeconds = timeoutSeconds;
    ErrorCode = 0;
    ErrorText.clear();
    readPos_ = readEnd_ = 0;
    // One deadline covers connecting and the wait for the greeting together, not each address or
    // step.
    const qint64 deadline = DeadlineAfter(timeoutSeconds);
    const QByteArray hostName = host.isEmpty() ? QByteArray("localhost") : host;
    const QByteArray path = socketPath.isEmpty() ? QByteArray(kDefaultLocalSocket) : socketPath;
    int rc;
    if (kind == TVioKind::Tcp)
        rc = ConnectTcp(hostName, port ? port : 3306, deadline);
    else if (kind == TVioKind::LocalSocket)
        rc = ConnectLocal(path, deadline);
    else {
        SetError(CR_UNKNOWN_ERROR, "Unknown transport kind");
        return -2;
    }
    if (rc != 0)
        return rc;
    // The server speaks first: waiting for its greeting bounds a server that accepts and stalls.
    if (timeoutSeconds > 0) {
        const int ready = Wait(POLLIN, deadline);
        if (ready <= 0) {
            // Taken before Close, which resets state_.
            const bool local = state_ == State::Local;
            const int error = ready == 0 ? ETIMEDOUT : ECANCELED;
            Close();
            if (local)
                SetError(CR_CONNECTION_ERROR,
                         Fmt("Can't connect to local MySQL server through socket '%s' (%d)", path, error));
            else
                SetError(CR_CONN_HOST_ERROR, Fmt("Can't connect to MySQL server on '%s' (%d)", hostName, error));
            return -7;
        }
    }
    return 0;
}

int TMysqlVio::ConnectTcp(const QByteArray &host, quint16 port, qint64 deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    // A name can give several addresses, IPv6 and IPv4 mixed; the loop below tries them in the
    // order returned.
    const int gai = ::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &list);
    if (gai != 0) {
        SetError(CR_UNKNOWN_HOST, Fmt("Unknown MySQL Server Host '%s' (%d)", host, gai));
        return -7;
    }
    int lastError = ECONNREFUSED;
    bool anySocket = false;
    bool timedOut = false;
    for (addrinfo *a = list; a && !timedOut; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            lastError = errno;
            // The system may lack one address family, so the next address still gets its chance.
            continue;
        }
        anySocket = true;
        // Published before connect, so that Shutdown can interrupt the wait for the connection.
        if (!Publish(fd)) {
            ::close(fd);
            lastError = ECANCELED;
            break;
        }
        int error = 0;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            error = errno;
            // The usual answer of a non-blocking socket. It becomes writable when the attempt
            // ends, well or badly, and SO_ERROR then overwrites error with the outcome, 0 for
            // success.
            if (error == EINPROGRESS) {
                const int ready = Wait(POLLOUT, deadline);
                socklen_t length = sizeof error;
                if (ready == 0) {
                    error = ETIMEDOUT;
                    // The deadline is shared, so no time is left for further addresses.
                    timedOut = true;
                } else if (ready < 0) {
                    error = ECANCELED;
                } else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                    error = errno;
                }
            }
        }
        if (error == 0) {
            // Without TCP_NODELAY small command packets could be held back to be merged;
            // keep-alive lets the system notice a peer that vanished while the connection is idle.
            const int on = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
            ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
            state_ = State::Tcp;
            ::freeaddrinfo(list);
            return 0;
        }
        lastError = error;
        {
            // Withdrawn before the close: otherwise Shutdown could hit an unrelated descriptor
            // that got the same number.
            std::lock_guard lock(fdMutex_);
            fd_.store(-1);
        }
        ::close(fd);
        if (error == ECANCELED)
            break;
    }
    ::freeaddrinfo(list);
    // No socket could be created for any address, which is a local problem and not one of the
    // host, hence the different code.
    if (!anySocket) {
        SetError(CR_IPSOCK_ERROR, Fmt("Can't create TCP/IP socket (%d)", {}, lastError));
        return -8;
    }
    SetError(CR_CONN_HOST_ERROR, Fmt("Can't connect to MySQL server on '%s' (%d)", host, lastError));
    return timedOut ? -7 : -6;
}

int TMysqlVio::ConnectLocal(const QByteArray &path, qint64 deadline)
{
    const auto fail = [&](int error) {
        SetError(CR_CONNECTION_ERROR,
                 Fmt("Can't connect to local MySQL server through socket '%s' (%d)", path, error));
        return -9;
    };
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero, which the zeroed address supplies. A zero byte
    // inside would make the system use a shorter path than the one given.
    if (path.size() >= qsizetype(sizeof address.sun_path) || path.contains('\0'))
        return fail(ENAMETOOLONG);
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(errno);
    // A cancel that came before the socket existed ends here, with the same error as one during
    // the wait.
    if (!Publish(fd)) {
        ::close(fd);
        return fail(ECANCELED);
    }
    int error = 0;
    for (;;) {
        if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
            error = 0;
            break;
        }
        error = errno;
        if (error == EINTR)
            continue;
        // A full listen queue of a Unix socket: the connect is not in progress, retry shortly.
        if (error == EAGAIN && !shutdown_.load() && (deadline < 0 || NowMs() < deadline)) {
            ::poll(nullptr, 0, 5);
            // Without a deadline this goes on until there is room in the queue, another error
            // comes or Shutdown is called.
            continue;
        }
        if (error == EINPROGRESS) {
            const int ready = Wait(POLLOUT, deadline);
            socklen_t length = sizeof error;
            if (ready <= 0)
                error = ready == 0 ? ETIMEDOUT : ECANCELED;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                error = errno;
        }
        break;
    }
    if (error != 0) {
        {
            std::lock_guard lock(fdMutex_);
            fd_.store(-1);
        }
        ::close(fd);
        return fail(error);
    }
    state_ = State::Local;
    return 0;
}

// Returns the bytes of one successful receive, at least 1, or 0 when the server ended the stream
// in order, or -1 with the error set. The deadline starts anew with each call, so the read timeout
// limits silence and not the length of a whole result.
qint64 TMysqlVio::RawRead(char *buffer, qint64 size)
{
    const qint64 deadline = DeadlineAfter(ReadTimeoutSeconds);
    const auto waitFor = [&](short events) {
        const int ready = Wait(events, deadline);
        if (ready == 0)
            SetError(CR_SERVER_LOST, "Lost connection to MySQL server during query (read timed out)");
        else if (ready < 0)
            SetError(CR_SERVER_LOST, "Lost connection to MySQL server during query (interrupted)");
        return ready > 0;
    };
    const size_t want = size_t(std::min<qint64>(size, 1 << 30));
    for (;;) {
        if (shutdown_.load()) {
            SetError(CR_SERVER_LOST, "Lost connection to MySQL server during query (interrupted)");
            return -1;
        }
        if (tls_) {
            // SSL_get_error also looks at the thread's error queue; a leftover entry would turn a
            // harmless wait into a fatal error.
            ERR_clear_error();
            size_t done = 0;
            if (SSL_read_ex(tls_->Ssl, buffer, want, &done) == 1)
                return qint64(done);
            const int error = SSL_get_error(tls_->Ssl, 0);
            // TLS may have to send before it can go on reading, so the event waited for follows
            // the error and not the direction of the call.
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                if (!waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
                    return -1;
                continue;
            }
            // The peer's close_notify: an orderly end, like a recv of 0.
            if (error == SSL_ERROR_ZERO_RETURN)
                return 0;
            // Makes Close skip its close_notify, which OpenSSL forbids after a fatal error.
            tls_->Failed = true;
            SetError(CR_SERVER_LOST, "Lost connection to MySQL server during query (TLS: " + OpenSslErrors() + ")");
            return -1;
        }
        const ssize_t n = ::recv(fd_.load(), buffer, want, 0);
        if (n > 0)
            return n;
        if (n == 0) {
            // Our own Shutdown also makes recv return 0 and must not pass for an end by the
            // server.
            if (shutdown_.load())
                continue; // reported as interrupted above
            return 0;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(POLLIN))
                return -1;
            continue;
        }
        SetError(CR_SERVER_LOST,
                 "Lost connection to MySQL server during query (" + QByteArray(std::strerror(errno)) + ")");
        return -1;
    }
}

// May return less than asked: with 10 bytes buffered and 50 wanted it returns 10, without touching
// the socket. ReadExactly loops over this.
qint64 TMysqlVio::Read(char *buffer, qint64 size)
{
    if (!IsOpen()) {
        SetError(CR_SERVER_LOST, "Lost connection to MySQL server during query (not connected)");
        return -1;
    }
    if (size <= 0)
        return 0;
    // The socket is read only when the buffer is empty; a direct read with bytes still buffered
    // would deliver them out of order.
    if (readPos_ == readEnd_) {
        // Large reads skip the buffer; small ones fill it with one system call.
        if (size >= kReadBufferSize)
            return RawRead(buffer, size);
        if (readBuffer_.size() < kReadBufferSize)
            readBuffer_.resize(kReadBufferSize);
        const qint64 n = RawRead(readBuffer_.data(), kReadBufferSize);
        // Both positions are still equal here, so the buffer stays empty after an end or an error.
        if (n <= 0)
            return n;
        readPos_ = 0;
        readEnd_ = n;
    }
    const qint64 n = std::min(size, readEnd_ - readPos_);
    std::memcpy(buffer, readBuffer_.constData() + readPos_, size_t(n));
    readPos_ += n;
    return n;
}

bool TMysqlVio::ReadExactly(char *buffer, qint64 size)
{
    while (size > 0) {
        const qint64 n = Read(buffer, size);
        if (n <= 0) {
            // Read sets no error at an orderly end, but an end in the middle of expected data is a
            // lost connection. For negative results the error is already set.
            if (n == 0)
                SetError(CR_SERVER_LOST, "Lost connection to MySQL server during query");
            return false;
        }
        buffer += n;
        size -= n;
    }
    return true;
}

// Sends everything or fails: the result is size or -1, and after -1 part of the data may have gone
// out. One deadline spans the whole call, unlike the reads.
qint64 TMysqlVio::Write(const char *buffer, qint64 size)
{
    if (!IsOpen()) {
        SetError(CR_SERVER_GONE_ERROR, "MySQL server has gone away (not connected)");
        return -1;
    }
    const qint64 deadline = DeadlineAfter(WriteTimeoutSeconds);
    const auto waitFor = [&](short events) {
        const int ready = Wait(events, deadline);
        if (ready <= 0)
            SetError(CR_SERVER_GONE_ERROR,
                     ready == 0 ? "MySQL server has gone away (write timed out)" : "MySQL server has gone away (interrupted)");
        return ready > 0;
    };
    qint64 done = 0;
    while (done < size) {
        if (shutdown_.load()) {
            SetError(CR_SERVER_GONE_ERROR, "MySQL server has gone away (interrupted)");
            return -1;
        }
        const size_t want = size_t(std::min<qint64>(size - done, 1 << 30));
        if (tls_) {
            ERR_clear_error();
            size_t n = 0;
            if (SSL_write_ex(tls_->Ssl, buffer + done, want, &n) == 1) {
                done += qint64(n);
                continue;
            }
            const int error = SSL_get_error(tls_->Ssl, 0);
            // done has not moved, so the retry passes the same pointer and length, as OpenSSL
            // requires after an unfinished write.
            if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
                if (!waitFor(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT))
                    return -1;
                continue;
            }
            tls_->Failed = true;
            SetError(CR_SERVER_GONE_ERROR, "MySQL server has gone away (TLS: " + OpenSslErrors() + ")");
            return -1;
        }
        // Without the flag a closed peer would raise SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd_.load(), buffer + done, want, MSG_NOSIGNAL);
        if (n >= 0) {
            done += n;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (!waitFor(POLLOUT))
                return -1;
            continue;
        }
        SetError(CR_SERVER_GONE_ERROR, "MySQL server has gone away (" + QByteArray(std::strerror(errno)) + ")");
        return -1;
    }
    return done;
}

// Closing a TCP socket with unread data sends a reset, which can cost the peer data still on its
// way to it. Reading the rest first avoids that, within the two limits. What is read is discarded.
void TMysqlVio::Drain()
{
    const int fd = fd_.load();
    const qint64 deadline = NowMs() + kDrainMilliseconds;
    char scratch[4096];
    qint64 total = 0;
    while (total < kDrainBytes) {
        const qint64 left = deadline - NowMs();
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        const int rc = ::poll(&p, 1, int(left));
        if (rc < 0 && errno == EINTR)
            continue;
        if (rc <= 0 || shutdown_.load())
            break;
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, 0);
        if (n <= 0 && !(n < 0 && errno == EINTR))
            break;
        // An interrupted recv returns -1 and must not lower the total.
        total += std::max<ssize_t>(n, 0);
    }
}

// Can be called at any time, also twice: without a socket it only resets the state. The order is
// close_notify, end of sending, drain, then close. ErrorCode and ErrorText are left alone, so a
// caller can set or keep an error around it.
int TMysqlVio::Close()
{
    int rc = 0;
    const int fd = fd_.load();
    if (fd >= 0) {
        if (tls_ && !tls_->Failed && !shutdown_.load()) {
            // One non-blocking close_notify; the peer's answer is not awaited.
            ERR_clear_error();
            SSL_shutdown(tls_->Ssl);
        }
        // Ends only the sending side, so the server sees the end while its last bytes can still be
        // read. After a cancel both sides are already shut down and this is skipped.
        if (!shutdown_.load() && ::shutdown(fd, SHUT_WR) == 0)
            Drain();
        {
            std::lock_guard lock(fdMutex_);
            fd_.store(-1);
        }
        if (::close(fd) != 0)
            rc = -1;
    }
    tls_.reset();
    ERR_clear_error();
    state_ = State::Closed;
    readPos_ = readEnd_ = 0;
    // Clears the cancel, so that the object can connect again.
    shutdown_.store(false);
    return rc;
}

// Turns an open TCP connection into a TLS one. Each failure closes the connection, so the caller
// cannot go on in plain text by mistake.
bool TMysqlVio::StartTLS(const QByteArray &host, bool verify, const QByteArray &caFile)
{
    const auto fail = [&](const QByteArray &why) {
        // The argument why is built before this call, since Close empties the OpenSSL error queue.
        Close();
        SetError(CR_SSL_CONNECTION_ERROR, "SSL connection error: " + why);
        return false;
    };
    if (state_ != State::Tcp)
        return fail("TLS needs an open TCP connection");
    // Bytes that arrived before the handshake were not protected; taking them would let
    // someone in the middle inject them.
    if (Buffered() > 0)
        return fail("unexpected data before the TLS handshake");
    if (verify && host.isEmpty())
        return fail("no host name to verify the certificate against");

    ERR_clear_error();
    tls_ = std::make_unique<TTls>();
    tls_->Context = SSL_CTX_new(TLS_client_method());
    if (!tls_->Context)
        return fail(OpenSslErrors());
    SSL_CTX_set_min_proto_version(tls_->Context, TLS1_2_VERSION);
    // Without verify the client default holds, and the certificate is not checked. With it, a
    // certificate that leads to no trusted root fails the handshake; an empty caFile means
    // OpenSSL's default store.
    if (verify) {
        SSL_CTX_set_verify(tls_->Context, SSL_VERIFY_PEER, nullptr);
        const int loaded = caFile.isEmpty()
            ? SSL_CTX_set_default_verify_paths(tls_->Context)
            : SSL_CTX_load_verify_locations(tls_->Context, caFile.constData(), nullptr);
        if (loaded != 1)
            return fail("cannot load the trusted certificates: " + OpenSslErrors());
    }
    tls_->Ssl = SSL_new(tls_->Context);
    BIO *bio = tls_->Ssl ? BIO_new(SocketBioMethod()) : nullptr;
    if (!bio)
        return fail(OpenSslErrors());
    // The descriptor number itself travels in the pointer; BioRead and BioWrite convert it back.
    BIO_set_data(bio, reinterpret_cast<void *>(intptr_t(fd_.load())));
    // OpenSSL refuses reads and writes on a BIO not marked as initialised.
    BIO_set_init(bio, 1);
    // The same BIO serves both directions, and the SSL object owns it from here on.
    SSL_set_bio(tls_->Ssl, bio, bio);
    const bool ip = IsIpAddress(host);
    // The server name extension takes host names only, not address literals.
    if (!ip && !host.isEmpty())
        SSL_set_tlsext_host_name(tls_->Ssl, host.constData());
    if (verify) {
        X509_VERIFY_PARAM *param = SSL_get0_param(tls_->Ssl);
        // Refuses a star inside a label, such as "db*"; a label that is just a star still matches.
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        // The expected name becomes part of the certificate check, so a valid certificate for
        // another host fails the handshake too. An address is compared with the addresses in the
        // certificate.
        const int set = ip ? X509_VERIFY_PARAM_set1_ip_asc(param, host.constData())
                           : X509_VERIFY_PARAM_set1_host(param, host.constData(), size_t(host.size()));
        if (set != 1)
            return fail("invalid host name for verification");
    }
    // Sets the client role, which SSL_do_handshake needs before its first call.
    SSL_set_connect_state(tls_->Ssl);
    // Taken once, so the limit holds for the whole handshake and not for each round trip.
    const qint64 deadline = DeadlineAfter(ReadTimeoutSeconds);
    for (;;) {
        ERR_clear_error();
        const int rc = SSL_do_handshake(tls_->Ssl);
        if (rc == 1)
            break;
        const int error = SSL_get_error(tls_->Ssl, rc);
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            const int ready = Wait(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline);
            if (ready == 0)
                return fail("handshake timed out");
            if (ready < 0)
                return fail("handshake interrupted");
            continue;
        }
        // Set before fail, whose Close would otherwise try a close_notify.
        tls_->Failed = true;
        const long verified = SSL_get_verify_result(tls_->Ssl);
        // The certificate's own reason says more than the general handshake error, so it goes
        // first.
        QByteArray why = verified != X509_V_OK ? QByteArray(X509_verify_cert_error_string(verified))
                                               : OpenSslErrors();
        return fail(why.isEmpty() ? QByteArray("handshake failed") : why);
    }
    // Only a finished handshake changes the state; until then the connection counts as plain TCP.
    state_ = State::Tls;
    return true;
}

} // namespace vx::native
