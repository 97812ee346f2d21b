// The program itself, started as real processes: one instance per user, a second start without
// parameters handed over, a start with parameters beside it, a killed instance replaced.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Qt::StringLiterals;

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        environment.insert(u"HOME"_s, home.path());
        environment.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        environment.insert(u"XDG_DATA_HOME"_s, home.filePath(u"data"_s));
        environment.insert(u"XDG_RUNTIME_DIR"_s, home.path());
        environment.insert(u"VX_INSTANCE_NAME"_s, socket());
        // X and Qt's own libraries leak on exit; not ours to report here.
        environment.insert(u"ASAN_OPTIONS"_s, u"detect_leaks=0"_s);
    }
    void TearDown() override
    {
        for (auto &process : processes)
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
    }

    QString socket() const { return home.filePath(u"instance.sock"_s); }
    QProcess &Start(const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(VX_PROGRAM), arguments);
        EXPECT_TRUE(process->waitForStarted());
        processes.push_back(std::move(process));
        return *processes.back();
    }
    // Whether an instance answers on the socket within the time.
    bool Listening(int milliseconds = 30000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < milliseconds) {
            QLocalSocket probe;
            probe.connectToServer(socket());
            if (probe.waitForConnected(200))
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    QTemporaryDir home;
    QProcessEnvironment environment;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ProgramTest, OneInstanceTakesTheStartsWithoutParameters)
{
    QProcess &first = Start({u"/x"_s});
    ASSERT_TRUE(Listening());

    // Without parameters: handed over, done.
    QProcess &second = Start({});
    ASSERT_TRUE(second.waitForFinished(60000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_EQ(first.state(), QProcess::Running);

    // With a parameter: an instance of its own, beside the first.
    QProcess &beside = Start({u"/y"_s});
    EXPECT_FALSE(beside.waitForFinished(3000));
    EXPECT_EQ(beside.state(), QProcess::Running);

    // Killed outright, the first leaves its socket behind; the next start listens all the same.
    first.kill();
    first.waitForFinished();
    beside.kill();
    beside.waitForFinished();
    EXPECT_TRUE(QFile::exists(socket()));
    QProcess &next = Start({u"/x"_s});
    ASSERT_TRUE(Listening());
    QProcess &again = Start({});
    ASSERT_TRUE(again.waitForFinished(60000));
    EXPECT_EQ(again.exitCode(), 0);
    EXPECT_EQ(next.state(), QProcess::Running);
}

} // namespace
