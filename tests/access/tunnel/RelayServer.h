#pragma once

// The relay script served by php -S on a loopback port, for the tunnel tests.

#include "tests/support/TestServer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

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

// What /proc tells of a process that still runs (a zombie has ended): its parent and process
// group; nothing once it has ended.
struct ProcessKin {
    pid_t Parent = 0, Group = 0;
};
inline std::optional<ProcessKin> RunningProcess(pid_t pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", long(pid));
    FILE *file = std::fopen(path, "r");
    if (!file)
        return std::nullopt;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, file) != nullptr;
    std::fclose(file);
    // "pid (name) state ppid pgrp ...": the name may hold blanks and parentheses.
    const char *after = read ? std::strrchr(line, ')') : nullptr;
    char state = 0;
    long parent = 0, group = 0;
    if (!after || std::sscanf(after + 1, " %c %ld %ld", &state, &parent, &group) != 3 || state == 'Z' || state == 'X')
        return std::nullopt;
    return ProcessKin{pid_t(parent), pid_t(group)};
}

// The running processes whose parent or process group is that id.
enum class Kin { Children, Group };
inline std::vector<pid_t> RunningProcesses(Kin kin, pid_t id)
{
    std::vector<pid_t> found;
    DIR *proc = ::opendir("/proc");
    if (!proc)
        return found;
    while (const dirent *entry = ::readdir(proc)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        const std::optional<ProcessKin> process = RunningProcess(pid_t(pid));
        if (process && (kin == Kin::Children ? process->Parent : process->Group) == id)
            found.push_back(pid_t(pid));
    }
    ::closedir(proc);
    return found;
}

// A proxy of the environment would take the loopback requests elsewhere.
inline void ClearProxies()
{
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

// The relay's settings, which php -S hands to the script through its environment.
struct RelaySettings {
    // "host:port" entries, comma-separated; empty: the test server only. nullopt leaves the
    // script's own list.
    std::optional<QByteArray> Servers = QByteArray();
    std::optional<int> ConnectTimeout, ReadTimeout;
    std::optional<qint64> MaxReplyBytes;
    QByteArray MemoryLimit; // php's memory_limit; empty: php's own
    // Another document folder and its router script (empty: the relay's folder, no router),
    // served by that many workers (0: one).
    QString Root, Router;
    int Workers = 0;
};

// The test server as the relay's server list names it.
inline QByteArray TestServerEntries()
{
    const auto &server = TestServer();
    const QByteArray port = ":" + QByteArray::number(server.Port);
    QByteArray host = server.Host.toUtf8();
    if (host.contains(':'))
        host = "[" + host + "]";
    return host + port + ",127.0.0.1" + port + ",localhost" + port;
}

class Relay {
public:
    explicit Relay(const RelaySettings &settings = RelaySettings())
    {
        ClearProxies();
        port_ = FreePort();
        const QString root = SourceDir() + QStringLiteral("/tunnel");
        // posix_spawn, not QProcess: QProcess starts its child vfork-style in our own memory,
        // where the child's calls run ThreadSanitizer's hooks on the parent's thread state and
        // leave it unable to see the parent's synchronisation afterwards.
        const QByteArray address = "127.0.0.1:" + QByteArray::number(port_);
        const QByteArray folder = QDir::cleanPath(settings.Root.isEmpty() ? root : settings.Root).toLocal8Bit();
        const QByteArray router = settings.Router.toLocal8Bit();
        const QByteArray memoryLimit = "memory_limit=" + settings.MemoryLimit;
        std::vector<char *> argv = {const_cast<char *>("php"), const_cast<char *>("-S"), const_cast<char *>(address.constData()),
                                    const_cast<char *>("-t"), const_cast<char *>(folder.constData())};
        if (!settings.MemoryLimit.isEmpty()) {
            argv.push_back(const_cast<char *>("-d"));
            argv.push_back(const_cast<char *>(memoryLimit.constData()));
        }
        if (!router.isEmpty())
            argv.push_back(const_cast<char *>(router.constData()));
        argv.push_back(nullptr);
        // Our environment without the relay's variables, then the settings of this relay.
        std::vector<QByteArray> variables;
        for (char **entry = environ; *entry; ++entry)
            if (std::strncmp(*entry, "VELLOMARIX_TUNNEL_", 18) != 0)
                variables.emplace_back(*entry);
        if (settings.Servers)
            variables.push_back("VELLOMARIX_TUNNEL_SERVERS=" + (settings.Servers->isEmpty() ? TestServerEntries() : *settings.Servers));
        if (settings.ConnectTimeout)
            variables.push_back("VELLOMARIX_TUNNEL_CONNECT_TIMEOUT=" + QByteArray::number(*settings.ConnectTimeout));
        if (settings.ReadTimeout)
            variables.push_back("VELLOMARIX_TUNNEL_READ_TIMEOUT=" + QByteArray::number(*settings.ReadTimeout));
        if (settings.MaxReplyBytes)
            variables.push_back("VELLOMARIX_TUNNEL_MAX_REPLY_BYTES=" + QByteArray::number(*settings.MaxReplyBytes));
        if (settings.Workers > 0)
            variables.push_back("PHP_CLI_SERVER_WORKERS=" + QByteArray::number(settings.Workers));
        std::vector<char *> environment;
        for (auto &variable : variables)
            environment.push_back(variable.data());
        environment.push_back(nullptr);
        // The server logs every request; the tests do not need to see that.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        // A process group of its own: the workers php forks are ended with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawnp(&pid_, "php", &actions, &attributes, argv.data(), environment.data()) != 0)
            pid_ = -1;
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; pid_ > 0 && i < 200 && !PortAnswers(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Ends the whole group, master and workers, and returns once none of them runs.
    ~Relay()
    {
        if (pid_ <= 0)
            return;
        ::kill(-pid_, SIGTERM);
        bool reaped = false;
        for (int i = 0; i < 200; ++i) {
            reaped = reaped || ::waitpid(pid_, nullptr, WNOHANG) == pid_;
            if (reaped && RunningProcesses(Kin::Group, pid_).empty())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::kill(-pid_, SIGKILL);
        if (!reaped)
            ::waitpid(pid_, nullptr, 0);
        for (int i = 0; i < 200 && !RunningProcesses(Kin::Group, pid_).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    Relay(const Relay &) = delete;
    Relay &operator=(const Relay &) = delete;

    QByteArray Url(const QByteArray &query = QByteArray()) const
    {
        return "http://127.0.0.1:" + QByteArray::number(port_) + "/vellomarix-tunnel.php" + query;
    }
    quint16 Port() const { return port_; }
    // The master php process; -1 when it could not be started.
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    quint16 port_ = 0;
};

} // namespace vx::test
