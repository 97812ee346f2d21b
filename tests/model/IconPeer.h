/*
 * Starts a local web server for the icon tests, lets them choose its answer and reads back what
 * was asked of it. The constructor writes the router and the bodies into a temporary folder,
 * starts php on a free port and waits until it answers. After that, test and server talk only
 * through files in that folder: Answer writes the mode, which the router reads at each request,
 * and the router appends to the log, which Requests reads.
 */
#pragma once

// A real HTTP peer for the session icon: php -S with a small router on a loopback port, whose
// answer a mode file picks and which logs every request it gets.

#include "model/IconFetch.h"
#include "tests/access/tunnel/RelayServer.h"

#include <QByteArrayList>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vx::test {

// Every request is logged as "Host URI". The bodies come from files the test writes.
inline const char IconRouter[] = R"php(<?php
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

// Repeatable filler. As 131 is odd, each full block of 256 holds every byte value once, and i /
// 256 shifts each block by one against the last: with seed 7, byte 0 is 7, byte 1 is 138 and byte
// 256 is 8.
inline QByteArray Bytes(qsizetype size, int seed)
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
        Write("router.php", IconRouter);
        Write("icon.bin", Icon());
        Write("cap.bin", AtCap());
        // The answer until a test picks another; the files have to be there before the server
        // takes requests.
        Write("mode", "icon");
        port_ = test::FreePort();
        // The argument list points into these three arrays, so they must live until the process is
        // started.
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
        // Comes after the open, since it copies the output already sent to /dev/null.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        // Failure comes back as a result other than 0. The pid is then set to -1, so that neither
        // the wait below nor the destructor takes it for a process.
        if (posix_spawnp(&pid_, "php", &actions, nullptr, argv, environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // Waits at most 200 times 25 ms, about 5 seconds, and not at all if nothing was started.
        for (int i = 0; pid_ > 0 && i < 200 && !test::PortAnswers(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_TRUE(test::PortAnswers(port_)) << "php -S did not start";
    }
    ~IconPeer()
    {
        // Needed before the kill: a pid of -1 would signal every process the user may reach.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    // A copy would stop and wait for the same process a second time.
    IconPeer(const IconPeer &) = delete;
    IconPeer &operator=(const IconPeer &) = delete;

    static QByteArray Icon()
    {
        // An icon header, then every byte value, NUL and CR LF included.
        return QByteArray::fromHex("000001000100101000000100200068040000") + Bytes(1150, 7);
    }
    // Exactly as long as the cap allows; the router adds one byte to it for the answers over the
    // cap.
    static QByteArray AtCap() { return Bytes(TCIconFetch::MaxIconBytes, 3); }

    // Call it between fetches: it also drops the log, so that Requests tells only of what follows.
    void Answer(const QByteArray &mode)
    {
        Write("mode", mode);
        QFile::remove(folder_.filePath("log"));
    }
    QByteArrayList Requests() const
    {
        QFile log(folder_.filePath("log"));
        // The router creates the log with the first request, so a missing file means that there
        // was none.
        if (!log.open(QIODevice::ReadOnly))
            return {};
        QByteArrayList lines = log.readAll().split('\n');
        // Each entry ends in a line feed, which leaves an empty piece after the last one.
        lines.removeAll(QByteArray());
        return lines;
    }
    // The same text as the Host header of a request to this peer, with which each log entry
    // begins.
    QByteArray Here() const { return "127.0.0.1:" + QByteArray::number(port_); }
    quint16 Port() const { return port_; }

private:
    void Write(const char *name, const QByteArray &bytes)
    {
        QFile file(folder_.filePath(QString::fromLatin1(name)));
        // The fatal form leaves only this function; the caller carries on with the test marked as
        // failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    // Removed only after the destructor's body has run, when the server that uses it has ended.
    QTemporaryDir folder_;
    pid_t pid_ = -1;
    quint16 port_ = 0;
};

} // namespace vx::test
