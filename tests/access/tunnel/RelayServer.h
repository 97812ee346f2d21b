#pragma once

// The relay script served by php -S on a loopback port, for the tunnel tests.

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vx::test {

inline quint16 FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

inline bool PortAnswers(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// A proxy of the environment would take the loopback requests elsewhere.
inline void ClearProxies()
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

class Relay {
public:
    Relay()
    {
        // QProcess needs an application object.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "tunnel_test";
            static char *argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        ClearProxies();
        port_ = FreePort();
        const QString root = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().absoluteFilePath(QStringLiteral("../../../tunnel"));
        // The server logs every request; the tests do not need to see that.
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.start(QStringLiteral("php"), {QStringLiteral("-S"), QStringLiteral("127.0.0.1:%1").arg(port_),
                                               QStringLiteral("-t"), QDir::cleanPath(root)});
        process_.waitForStarted(10000);
        for (int i = 0; i < 200 && !PortAnswers(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ~Relay()
    {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    QByteArray Url(const QByteArray &query = QByteArray()) const
    {
        return "http://127.0.0.1:" + QByteArray::number(port_) + "/vellomarix-tunnel.php" + query;
    }
    quint16 Port() const { return port_; }

private:
    QProcess process_;
    quint16 port_ = 0;
};

} // namespace vx::test
