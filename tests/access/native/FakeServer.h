/*
 * Plays a scripted MySQL server over a real socket. The constructor binds, listens and starts one
 * thread; for each script that thread accepts a client into fd_, runs the script and closes the
 * connection. Sending and reading use fd_, so they belong inside a script. What a script stores in
 * captured variables is settled once Wait() or the destructor has joined the thread.
 */
#pragma once

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vx::test {

// A scripted server on loopback for the replies a real server never sends: it runs one
// script on each connection it accepts, in turn.
class FakeServer {
public:
    using Script = std::function<void(FakeServer &)>;
    explicit FakeServer(Script script) : FakeServer(std::vector<Script>{std::move(script)}) {}
    explicit FakeServer(std::vector<Script> scripts)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // sin_port stays 0, so the kernel picks a free port and getsockname writes it back.
        // Listening before the thread starts lets a client connect at once.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), length) != 0 || ::listen(listener_, 1) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            throw std::runtime_error("fake server: no socket");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, scripts = std::move(scripts)] {
            for (const Script &script : scripts) {
                pollfd wait{listener_, POLLIN, 0};
                // Five seconds without a client end the thread and skip the remaining scripts, so
                // Wait() cannot hang here.
                if (::poll(&wait, 1, 5000) <= 0)
                    return;
                fd_ = ::accept(listener_, nullptr, nullptr);
                if (fd_ < 0)
                    return;
                script(*this);
                ::close(fd_);
                fd_ = -1;
            }
        });
    }
    ~FakeServer()
    {
        // The thread still uses listener_, so it is joined before the close.
        Wait();
        ::close(listener_);
    }
    // Until every script has run (or waited in vain for its connection).
    void Wait()
    {
        if (thread_.joinable())
            thread_.join();
    }
    quint16 Port() const { return port_; }

    void Send(quint8 sequence, const QByteArray &payload)
    {
        QByteArray packet;
        // Length goes low byte first, then the sequence: 7 bytes with sequence 2 start 07 00 00
        // 02.
        packet.append(char(payload.size() & 0xFF)).append(char((payload.size() >> 8) & 0xFF));
        packet.append(char((payload.size() >> 16) & 0xFF)).append(char(sequence));
        packet += payload;
        SendRaw(packet);
    }
    // With MSG_NOSIGNAL a client that has closed causes an ignored error, not a SIGPIPE that kills
    // the test.
    void SendRaw(const QByteArray &bytes) { (void)::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL); }
    // The next packet's payload; nullopt when the client closed or stayed silent.
    std::optional<QByteArray> Read()
    {
        QByteArray header = ReadBytes(4);
        if (header.size() < 4)
            return std::nullopt;
        // The quint8 casts stop bytes above 0x7F from turning negative. Length 0 yields an empty
        // payload, not nullopt.
        const int length = quint8(header[0]) | quint8(header[1]) << 8 | quint8(header[2]) << 16;
        QByteArray payload = ReadBytes(length);
        if (payload.size() < length)
            return std::nullopt;
        return payload;
    }
    // A MariaDB-like greeting; capabilities without TLS.
    void Greet(const QByteArray &plugin = "mysql_native_password")
    {
        QByteArray greeting("\x0a" "5.5.5-10.11.0-MariaDB", 22);
        greeting.append('\0');
        greeting += QByteArray("\x01\0\0\0" "abcdefgh", 12);
        greeting.append('\0');
        // The 21 counts the seed, 8 bytes above and 12 below, plus its closing zero.
        greeting += QByteArray("\xfe\xf7\x2d\x02\0\x0b\x00\x15", 8); // caps, charset 45, status, caps, 21
        greeting.append(10, '\0');
        greeting += "ijklmnopqrst";
        greeting.append('\0');
        greeting += plugin;
        greeting.append('\0');
        Send(0, greeting);
    }
    void GreetAndLogIn()
    {
        Greet();
        Read();
        // An OK packet; sequence 2 follows greeting 0 and login 1.
        Send(2, QByteArray("\0\0\0\x02\0\0\0", 7));
    }

private:
    QByteArray ReadBytes(int count)
    {
        QByteArray bytes;
        while (bytes.size() < count) {
            pollfd wait{fd_, POLLIN, 0};
            if (::poll(&wait, 1, 5000) <= 0)
                break;
            char buffer[4096];
            // Asks for no more than is missing, so the next packet's bytes stay in the socket.
            const ssize_t got = ::recv(fd_, buffer, std::min<size_t>(sizeof buffer, size_t(count - bytes.size())), 0);
            if (got <= 0)
                break;
            bytes.append(buffer, got);
        }
        return bytes;
    }

    int listener_ = -1;
    int fd_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

} // namespace vx::test
