// The hand-over between two real processes: the probe program plays the second start, or an
// instance of its own, against an instance in this test process.

#include "app/base/CommandLine.h"
#include "app/mainwindow/SingleInstance.h"
#include "tests/support/HookGuards.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace vx;
using namespace Qt::StringLiterals;

// Builds one message as it goes over the socket: a version byte, the length as four big-endian
// bytes, then the body. The length is passed apart from the body so that a test can announce a
// wrong one. Frame(1, 2, "ok") yields 01 00 00 00 02 6F 6B.
QByteArray Frame(char version, quint32 length, const QByteArray &body)
{
    QByteArray frame(5, Qt::Uninitialized);
    frame[0] = version;
    qToBigEndian(length, frame.data() + 1);
    return frame + body;
}

// Returns a connected blocking socket that the caller must close, or -1. The zeroed address
// supplies the terminator after the copied path, so the path has to be shorter than sun_path.
int Connect(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        name_ = dir_.filePath(u"instance"_s);
        // The probes started later inherit this variable, so both processes meet at the same
        // socket. The path lies in a folder made for this one test, which keeps tests from
        // reaching each other's instance.
        qputenv("VX_INSTANCE_NAME", QFile::encodeName(name_));
    }
    void TearDown() override
    {
        // A probe that a failed test left running is killed here, before the members are destroyed
        // and the temporary folder with the socket goes away.
        for (auto &process : processes_) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
        qunsetenv("VX_INSTANCE_NAME");
    }

    // Starts the probe program and keeps ownership in processes_. The returned pointer stays valid
    // until the fixture ends, because a growing vector moves the unique_ptrs and not the
    // processes. Standard output stays readable for PrintsLine, while errors go to the test's own
    // error stream.
    QProcess *Probe(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProgram(QStringLiteral(VX_HANDOVER_PROBE));
        process->setArguments(arguments);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start();
        EXPECT_TRUE(process->waitForStarted(10000));
        processes_.push_back(std::move(process));
        return processes_.back().get();
    }
    // The probe's exit code once it ended; the event loop runs meanwhile, so this process can
    // answer it.
    static int ExitCode(QProcess *process)
    {
        EXPECT_TRUE(QTest::qWaitFor([process] { return process->state() == QProcess::NotRunning; }, 30000));
        // A probe that crashed or was killed yields -1, which no expected exit code equals.
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }
    static bool PrintsLine(QProcess *process, const QByteArray &line)
    {
        // Output is collected over all polls because a line can arrive in pieces. What is read
        // here is consumed: a later call starts empty and doesn't see lines that came together
        // with an earlier match.
        QByteArray out;
        return QTest::qWaitFor(
            [&] {
                out += process->readAllStandardOutput();
                return out.split('\n').contains(line);
            },
            30000);
    }

    QTemporaryDir dir_;
    QString name_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(SingleInstanceTest, SecondStartEndsOnceTheInstanceHandledItsText)
{
    TSingleInstance instance;
    ASSERT_TRUE(instance.Listen());
    EXPECT_EQ(TSingleInstance::DefaultServerName(), name_);

    QWidget mainWindow;
    // Minimized on purpose, so that the check after the first hand-over can tell that
    // ReceiveHandOver brought the window back.
    mainWindow.showMinimized();
    QStringList handled;
    bool senderWaited = false;
    // Declared ahead of the handler, which reads it. It is set before the handler can run, since
    // the event loop first turns inside ExitCode.
    QProcess *sender = nullptr;
    instance.OnReceived = [&](const QString &text) {
        ReceiveHandOver(&mainWindow, text, [&](const QString &param) {
            QTest::qWait(300); // a chooser taking its time
            // The wait above runs the event loop, so an end of the sender in the meantime would
            // show in its state. Still running here means that it waits for the handler to finish.
            senderWaited = sender->state() == QProcess::Running;
            handled << param;
        });
    };

    sender = Probe({u"send"_s});
    EXPECT_EQ(ExitCode(sender), 0);
    // A start without a text still calls the handler once, with an empty string.
    EXPECT_EQ(handled, QStringList{QString()});
    EXPECT_TRUE(senderWaited);
    EXPECT_FALSE(mainWindow.isMinimized());

    sender = Probe({u"send"_s, u"Grüße"_s});
    EXPECT_EQ(ExitCode(sender), 0);
    // value(1) gives an empty string if the second text never came, so the check fails instead of
    // reading past the end.
    EXPECT_EQ(handled.value(1), u"Grüße"_s);
}

TEST_F(SingleInstanceTest, ModalDialogBeepsAndHandlesNothing)
{
    TSingleInstance instance;
    ASSERT_TRUE(instance.Listen());
    QWidget mainWindow;
    mainWindow.show();
    int beeps = 0;
    test::BeepHookGuard beep([&] { ++beeps; });
    int handled = 0;
    instance.OnReceived = [&](const QString &text) {
        ReceiveHandOver(&mainWindow, text, [&](const QString &) { ++handled; });
    };

    QDialog dialog(&mainWindow);
    dialog.setModal(true);
    dialog.show();
    // The hand-over below only tests the modal case if the application really counts the dialog as
    // its active modal widget.
    ASSERT_EQ(QApplication::activeModalWidget(), &dialog);

    // The sender ends with 0 although nothing is handled: the beep takes the place of the handler,
    // and the sender still gets its answer.
    EXPECT_EQ(ExitCode(Probe({u"send"_s})), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(handled, 0);
}

TEST_F(SingleInstanceTest, NextStartListensAfterTheInstanceWasKilled)
{
    QProcess *listener = Probe({u"listen"_s});
    // Waiting for this line settles who owns the name. Without it the Listen below could come
    // first and succeed.
    ASSERT_TRUE(PrintsLine(listener, "listening"));
    TSingleInstance instance;
    EXPECT_FALSE(instance.Listen());
    EXPECT_EQ(ExitCode(Probe({u"send"_s, u"one"_s})), 0);
    EXPECT_TRUE(PrintsLine(listener, "received:one"));

    ::kill(pid_t(listener->processId()), SIGKILL);
    // Called only to wait for the end; the exit code of a killed process says nothing here.
    // SIGKILL leaves the listener no chance to remove its socket file.
    ExitCode(listener);
    ASSERT_TRUE(QFileInfo::exists(name_)); // the dead instance's socket stays behind

    QElapsedTimer timer;
    timer.start();
    // With the file present but nobody behind it, a hand-over has to fail, both from this process
    // and from the probe, which reports it with exit code 3. The timer covers both attempts, so
    // neither may hang on the dead socket.
    EXPECT_FALSE(TSingleInstance::HandOver(QString()));
    EXPECT_EQ(ExitCode(Probe({u"send"_s})), 3);
    EXPECT_LT(timer.elapsed(), 10000);

    // The same object whose Listen failed above now succeeds, in spite of the file left behind.
    ASSERT_TRUE(instance.Listen());
    QStringList handled;
    instance.OnReceived = [&](const QString &text) { handled << text; };
    EXPECT_EQ(ExitCode(Probe({u"send"_s, u"two"_s})), 0);
    EXPECT_EQ(handled, QStringList{u"two"_s});
}

TEST_F(SingleInstanceTest, FramesOtherThanOneShortTextAreDropped)
{
    TSingleInstance instance;
    ASSERT_TRUE(instance.Listen());
    QStringList handled;
    instance.OnReceived = [&](const QString &text) { handled << text; };

    // Each refused frame breaks one rule: a length one above MaxTextBytes, version 2, three body
    // bytes where two are announced, or C3 followed by 28, which is no UTF-8 continuation byte.
    const struct {
        const char *what;
        QByteArray bytes;
        bool taken;
    } cases[] = {
        {"well formed", Frame(1, 2, "ok"), true},
        {"oversized", Frame(1, TSingleInstance::MaxTextBytes + 1, QByteArray(1000, 'x')), false},
        {"other version", Frame(2, 2, "ok"), false},
        {"bytes after the text", Frame(1, 2, "ok!"), false},
        {"no UTF-8", Frame(1, 2, "\xC3\x28"), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        handled.clear();
        const int fd = Connect(name_);
        ASSERT_GE(fd, 0);
        // MSG_NOSIGNAL turns a write to a socket the instance already closed into an error. The
        // default SIGPIPE would end the whole test process.
        ASSERT_EQ(::send(fd, c.bytes.constData(), size_t(c.bytes.size()), MSG_NOSIGNAL), c.bytes.size());
        char reply = 0;
        ssize_t n = -1;
        // The instance runs in this same thread, so a blocking recv would stop the event loop it
        // needs to answer. The poll ends with a byte, with 0 at the end of the stream, or with an
        // error other than EAGAIN.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                n = ::recv(fd, &reply, 1, MSG_DONTWAIT);
                return n >= 0 || errno != EAGAIN;
            },
            10000));
        ::close(fd);
        // The answer, or the socket closed (reset when bytes were left unread).
        if (c.taken)
            EXPECT_EQ(n, 1);
        else
            EXPECT_TRUE(n == 0 || (n < 0 && errno == ECONNRESET)) << n;
        EXPECT_EQ(handled, c.taken ? QStringList{u"ok"_s} : QStringList{});
    }
}

TEST_F(SingleInstanceTest, PeerOfAnotherUserIsDropped)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to connect as another user";
    TSingleInstance instance;
    ASSERT_TRUE(instance.Listen());
    int handled = 0;
    instance.OnReceived = [&](const QString &) { ++handled; };
    // Only the uid check stands in the way: folder and socket open to everybody.
    ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
    // Connecting takes write permission on the socket and search permission on its folder, hence
    // both modes are opened.
    ASSERT_EQ(::chmod(QFile::encodeName(name_).constData(), 0777), 0);

    const QByteArray frame = Frame(1, 0, {});
    // The child leaves through _exit on every path, so it runs neither the rest of the test nor
    // the fixture's clean-up. Its exit codes tell the steps apart: 10 changing user, 11
    // connecting, 12 sending, 13 an unexpected reply.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The group has to change first: once the user id is given up, the process may no longer
        // change its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        const int fd = Connect(name_);
        if (fd < 0)
            ::_exit(11);
        if (::send(fd, frame.constData(), size_t(frame.size()), MSG_NOSIGNAL) != frame.size())
            ::_exit(12);
        char reply = 0;
        // Closed with the frame unread: end of stream or a reset, never an answer.
        const ssize_t n = ::recv(fd, &reply, 1, 0);
        ::_exit(n == 0 || (n < 0 && errno == ECONNRESET) ? 0 : 13);
    }
    int status = 0;
    // WNOHANG keeps the wait from blocking, because the instance needs this process's event loop
    // to deal with the child's connection.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 10000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0); // connected, then closed without an answer
    // A few more turns of the event loop, so that a late call of the handler would still be
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(handled, 0);
}

TEST_F(SingleInstanceTest, SocketLivesInTheUsersRuntimeFolder)
{
    // Kept to restore it at the end; a null value means the variable was not set at all, which
    // differs from set but empty.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QString folder = dir_.filePath(u"run"_s);
    ASSERT_TRUE(QDir().mkpath(folder));
    qunsetenv("VX_INSTANCE_NAME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    EXPECT_EQ(TSingleInstance::DefaultServerName(), folder + u"/vellomarix.sock"_s);
    // A plain name is placed in the runtime folder, unlike the absolute path from SetUp, which is
    // taken as it stands.
    qputenv("VX_INSTANCE_NAME", "other");
    EXPECT_EQ(TSingleInstance::DefaultServerName(), folder + u"/other"_s);
    qunsetenv("VX_INSTANCE_NAME");
    // With a runtime folder that doesn't exist the socket moves to the shared temporary folder,
    // where the user id in the name keeps users apart.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir_.filePath(u"missing"_s)));
    EXPECT_EQ(TSingleInstance::DefaultServerName(),
              QDir::tempPath() + u"/vellomarix-"_s + QString::number(geteuid()) + u".sock"_s);
    if (runtime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", runtime);
}

} // namespace
