// Start to the main window's first paint, with empty settings, against a bare Qt program showing
// an empty main window of the same size; both under the same X server, medians of 21 starts.
// Usage: bench_startup <vellomarix> <bench_bare_window>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

qint64 Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Start {
    double Milliseconds = -1;
    int Width = 0, Height = 0;
};

// One start with a fresh home: milliseconds from the start to the first paint.
Start Run(const QString &program, const QStringList &arguments)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VX_EXIT_AFTER_FIRST_PAINT"), QStringLiteral("1"));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("VX_INSTANCE_NAME"), home.filePath(QStringLiteral("instance")));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    const qint64 started = Now();
    // A parameter keeps the program from looking for a running instance first; "/x" opens nothing.
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return {};
    }
    const QList<QByteArray> words = process.readAllStandardOutput().trimmed().split(' ');
    if (words.size() != 4 || words[0] != "first-paint")
        return {};
    return {double(words[1].toLongLong() - started) / 1e6, words[2].toInt(), words[3].toInt()};
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_startup <vellomarix> <bench_bare_window>\n");
        return 2;
    }
    const QString ours = QString::fromLocal8Bit(argv[1]);
    const QString peer = QString::fromLocal8Bit(argv[2]);
    constexpr int Rounds = 21;

    const Start first = Run(ours, {QStringLiteral("/x")}); // warms the caches, gives the size
    if (first.Milliseconds < 0) {
        std::fprintf(stderr, "the program reported no first paint\n");
        return 1;
    }
    const QStringList size{QString::number(first.Width), QString::number(first.Height)};
    Run(peer, size);

    std::vector<double> oursTimes, peerTimes;
    for (int round = 0; round < Rounds; ++round) {
        const Start a = Run(ours, {QStringLiteral("/x")});
        const Start b = Run(peer, size);
        if (a.Milliseconds < 0 || b.Milliseconds < 0) {
            std::fprintf(stderr, "a start reported no first paint\n");
            return 1;
        }
        oursTimes.push_back(a.Milliseconds);
        peerTimes.push_back(b.Milliseconds);
    }
    const double oursMedian = Median(oursTimes), peerMedian = Median(peerTimes);
    std::printf("startup window %dx%d\n", first.Width, first.Height);
    std::printf("startup ours ms %.1f\n", oursMedian);
    std::printf("startup peer ms %.1f\n", peerMedian);
    std::printf("startup ratio %.3f\n", oursMedian / peerMedian);
    return 0;
}
