/*
 * Test helpers that keep no state between calls. One polls a condition while Qt events run;
 * another spawns a child, reads its standard output through a pipe until end of file or the
 * deadline, then reaps it and gives the output only on exit status 0.
 */
#include "tests/support/TestSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace vx::test {

bool Eventually(int milliseconds, const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is tested before the clock, so it is tried at least once, even with a
        // limit of 0, and once more after the last wait.
        if (timer.elapsed() > milliseconds)
            return false;
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString SourceDir()
{
    return QStringLiteral(VX_SOURCE_DIR);
}

std::optional<QByteArray> ProgramOutput(const QString &program, const QStringList &arguments, int milliseconds,
                                        const QString &input, const QStringList &environment)
{
    // envp and argv hold bare pointers into these byte arrays, so the arrays must live until the
    // spawn returns. The given settings come before the inherited ones because getenv takes the
    // first match.
    std::vector<QByteArray> settings;
    for (const QString &setting : environment)
        settings.push_back(setting.toLocal8Bit());
    std::vector<char *> envp;
    for (QByteArray &setting : settings)
        envp.push_back(setting.data());
    for (char **inherited = environ; *inherited; ++inherited)
        envp.push_back(*inherited);
    envp.push_back(nullptr);
    const QByteArray inputName = input.toLocal8Bit();
    std::vector<QByteArray> words{program.toLocal8Bit()};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    // Close-on-exec keeps both pipe ends out of the child. The dup2 action makes a standard output
    // without that flag.
    if (::pipe2(out, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!input.isEmpty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, inputName.constData(), O_RDONLY, 0);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    QByteArray output;
    QElapsedTimer clock;
    clock.start();
    bool ended = false;
    while (started && clock.elapsed() < milliseconds) {
        pollfd ready{out[0], POLLIN, 0};
        // A timeout or an interrupted poll goes back to the loop condition, where the clock
        // decides.
        if (::poll(&ready, 1, int(std::max<qint64>(1, milliseconds - clock.elapsed()))) <= 0)
            continue;
        char buffer[4096];
        const ssize_t count = ::read(out[0], buffer, sizeof buffer);
        if (count <= 0) {
            // Only end of file counts as ended. A read error or the deadline leaves it false, and
            // the child is killed below so that waitpid can return.
            ended = count == 0;
            break;
        }
        output.append(buffer, qsizetype(count));
    }
    ::close(out[0]);
    if (!started)
        return std::nullopt;
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return output;
}

} // namespace vx::test
