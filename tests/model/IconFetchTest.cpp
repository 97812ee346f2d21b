// The session icon fetch against a real HTTP peer: php -S with a small router on a loopback
// port, whose answer a mode file picks and which logs every request it gets.

#include "model/IconFetch.h"

#include "tests/access/tunnel/RelayServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>

namespace vx {
namespace {

// Every request is logged as "Host URI". The bodies come from files the test writes.
const char Router[] = R"php(<?php
$dir = __DIR__;
$uri = $_SERVER['REQUEST_URI'];
$port = $_SERVER['SERVER_PORT'];
file_put_contents("$dir/log", $_SERVER['HTTP_HOST'] . ' ' . $uri . "\n", FILE_APPEND | LOCK_EX);
$mode = trim((string)file_get_contents("$dir/mode"));
function chunked($body) {
    header('Transfer-Encoding: chunked');
    foreach (str_split($body, 65536) as $part)
        echo dechex(strlen($part)), "\r\n", $part, "\r\n";
    echo "0\r\n\r\n";
}
header('Content-Type: image/x-icon');
switch ($mode) {
case 'icon':
    echo file_get_contents("$dir/icon.bin");
    break;
case 'slow-icon':
    usleep(300000);
    echo file_get_contents("$dir/icon.bin");
    break;
case 'at-cap-chunked':
    chunked(file_get_contents("$dir/cap.bin"));
    break;
case 'over-cap-length':
    $body = file_get_contents("$dir/cap.bin") . 'x';
    header('Content-Length: ' . strlen($body));
    echo $body;
    break;
case 'over-cap-chunked':
    chunked(file_get_contents("$dir/cap.bin") . 'x');
    break;
case 'redirect-same':
    if ($uri === '/favicon.ico')
        header('Location: /static/site.ico', true, 302);
    else
        echo file_get_contents("$dir/icon.bin");
    break;
case 'redirect-other':
    if ($_SERVER['HTTP_HOST'] === "127.0.0.1:$port")
        header("Location: http://localhost:$port/favicon.ico", true, 301);
    else
        echo file_get_contents("$dir/icon.bin");
    break;
case 'redirect-loop':
    header('Location: /favicon.ico', true, 302);
    break;
case 'not-found':
    http_response_code(404);
    echo file_get_contents("$dir/icon.bin");
    break;
}
)php";

QCoreApplication &App()
{
    static int argc = 1;
    static char name[] = "model_iconfetch_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

bool WaitUntil(const std::function<bool()> &ready, int timeoutMs = 20000)
{
    QElapsedTimer clock;
    clock.start();
    while (!ready()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QCoreApplication::processEvents();
    return true;
}

QByteArray Bytes(qsizetype size, int seed)
{
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + seed + i / 256) & 0xff);
    return bytes;
}

class IconPeer {
public:
    IconPeer()
    {
        test::ClearProxies();
        EXPECT_TRUE(folder_.isValid());
        Write("router.php", Router);
        Write("icon.bin", Icon());
        Write("cap.bin", AtCap());
        Write("mode", "icon");
        port_ = test::FreePort();
        const QByteArray address = "127.0.0.1:" + QByteArray::number(port_);
        const QByteArray root = folder_.path().toLocal8Bit();
        const QByteArray router = folder_.filePath("router.php").toLocal8Bit();
        char *argv[] = {const_cast<char *>("php"),
                        const_cast<char *>("-S"),
                        const_cast<char *>(address.constData()),
                        const_cast<char *>("-t"),
                        const_cast<char *>(root.constData()),
                        const_cast<char *>(router.constData()),
                        nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        if (posix_spawnp(&pid_, "php", &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        for (int i = 0; pid_ > 0 && i < 200 && !test::PortAnswers(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_TRUE(test::PortAnswers(port_)) << "php -S did not start";
    }
    ~IconPeer()
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    IconPeer(const IconPeer &) = delete;
    IconPeer &operator=(const IconPeer &) = delete;

    static QByteArray Icon()
    {
        // An icon header, then every byte value, NUL and CR LF included.
        return QByteArray::fromHex("000001000100101000000100200068040000") + Bytes(1150, 7);
    }
    static QByteArray AtCap() { return Bytes(TCIconFetch::MaxIconBytes, 3); }

    void Answer(const QByteArray &mode)
    {
        Write("mode", mode);
        QFile::remove(folder_.filePath("log"));
    }
    QByteArrayList Requests() const
    {
        QFile log(folder_.filePath("log"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QByteArrayList lines = log.readAll().split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }
    QByteArray Here() const { return "127.0.0.1:" + QByteArray::number(port_); }
    quint16 Port() const { return port_; }

private:
    void Write(const char *name, const QByteArray &bytes)
    {
        QFile file(folder_.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QTemporaryDir folder_;
    pid_t pid_ = -1;
    quint16 port_ = 0;
};

// One fetch as the program starts it. The callback holds a token, so that the fetch is known
// to be over (callback run, dropped, or never started) once the token is gone.
struct Fetch {
    std::unique_ptr<QObject> Context = std::make_unique<QObject>();
    std::shared_ptr<std::optional<QByteArray>> Delivered = std::make_shared<std::optional<QByteArray>>();
    std::weak_ptr<int> Pending;

    Fetch(const QString &host, quint16 port)
    {
        App();
        auto token = std::make_shared<int>();
        Pending = token;
        TCIconFetch::Start(
            host, Context.get(), [delivered = Delivered, token](QByteArray icon) { *delivered = std::move(icon); },
            port);
    }
    bool Over() const { return Pending.expired(); }
    bool Finish()
    {
        return WaitUntil([this] { return Over(); });
    }
};

TEST(IconFetchTest, DeliversOnlyA200BodyWithinTheCapFromTheSameHost)
{
    IconPeer peer;
    const QByteArray here = peer.Here();
    struct Case {
        const char *mode;
        std::optional<QByteArray> icon;
        QByteArrayList requests;
    };
    const QByteArrayList redirectLoop = {here + " /favicon.ico", here + " /favicon.ico", here + " /favicon.ico",
                                         here + " /favicon.ico"};
    const Case cases[] = {
        {"icon", IconPeer::Icon(), {here + " /favicon.ico"}},
        {"at-cap-chunked", IconPeer::AtCap(), {here + " /favicon.ico"}},
        {"over-cap-length", std::nullopt, {here + " /favicon.ico"}},
        {"over-cap-chunked", std::nullopt, {here + " /favicon.ico"}},
        {"redirect-same", IconPeer::Icon(), {here + " /favicon.ico", here + " /static/site.ico"}},
        // The other name reaches the same peer, so its request would show in the log.
        {"redirect-other", std::nullopt, {here + " /favicon.ico"}},
        {"redirect-loop", std::nullopt, redirectLoop},
        {"not-found", std::nullopt, {here + " /favicon.ico"}},
    };
    static_assert(TCIconFetch::MaxRedirects == 3, "the loop case counts one request and three redirects");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        peer.Answer(c.mode);
        Fetch fetch(QStringLiteral("127.0.0.1"), peer.Port());
        ASSERT_TRUE(fetch.Finish());
        EXPECT_EQ(fetch.Delivered->has_value(), c.icon.has_value());
        if (fetch.Delivered->has_value() && c.icon) {
            EXPECT_TRUE(**fetch.Delivered == *c.icon)
                << "the body changed on the way: " << (*fetch.Delivered)->size() << " bytes";
        }
        EXPECT_EQ(peer.Requests().join('\n').toStdString(), c.requests.join('\n').toStdString());
    }
}

TEST(IconFetchTest, AHostThatIsNotAPlainNameSendsNoRequest)
{
    IconPeer peer;
    const QString port = QString::number(peer.Port());
    // Spliced into an address, each of these would reach the peer with a path, credentials
    // or a port of its own choosing.
    const QString hosts[] = {
        QStringLiteral("evil/x@y"),
        QStringLiteral("127.0.0.1:%1/x?").arg(port),
        QStringLiteral("user:secret@127.0.0.1:%1").arg(port),
        QStringLiteral("127.0.0.1:%1#").arg(port),
        QStringLiteral("127.0.0.1/x?"),
        QStringLiteral("127.0.0.1 "),
        QString(),
    };
    for (const QString &host : hosts) {
        SCOPED_TRACE(host.toStdString());
        Fetch fetch(host, peer.Port());
        ASSERT_TRUE(fetch.Finish());
        EXPECT_FALSE(fetch.Delivered->has_value());
        EXPECT_EQ(peer.Requests().join('\n').toStdString(), "");
    }
}

TEST(IconFetchTest, AContextGoneBeforeTheAnswerIsNeverCalled)
{
    IconPeer peer;
    struct Case {
        const char *mode;
        bool goneWhileInFlight; // else gone while the answer waits in the event queue
    };
    for (const Case c : {Case{"slow-icon", true}, Case{"icon", false}}) {
        SCOPED_TRACE(c.mode);
        peer.Answer(c.mode);
        Fetch fetch(QStringLiteral("127.0.0.1"), peer.Port());
        if (!c.goneWhileInFlight) {
            // No events run here: the answer is posted but not delivered.
            for (int i = 0; i < 400 && peer.Requests().isEmpty(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        fetch.Context.reset();
        ASSERT_TRUE(fetch.Finish());
        EXPECT_FALSE(fetch.Delivered->has_value());
        EXPECT_EQ(peer.Requests().size(), 1);
    }
}

} // namespace
} // namespace vx
