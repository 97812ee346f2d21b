// Splitting a dump-like script of about 100 million characters statement by statement, against
// copying the same buffer once.

#include "access/SQLUtils.h"
#include "bench/BenchSupport.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

// Walks one large generated text statement by statement and compares the time with a single memcpy
// of the same characters. The number of statements found must equal the number the generator
// reported, otherwise the exit code is 1. Our side also records its own times, from which the
// throughput is printed.
int main()
{
    qsizetype expected = 0;
    const QString text = vx::bench::DumpScript(100'000'000, false, expected);
    const QStringView view(text);

    qsizetype found = 0;
    std::vector<double> seconds;
    const auto ours = [&] {
        QElapsedTimer timer;
        timer.start();
        qsizetype count = 0;
        // Each returned length moves the offset to the next statement, so it must be above zero
        // for the loop to end. Lengths 40 and 55 give offsets 0, 40, 95.
        for (qsizetype offset = 0; offset < view.size(); ++count)
            offset += vx::SQLFirstStmtLength(view.mid(offset));
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        found = count;
    };

    std::vector<char16_t> copy(size_t(text.size()));
    // Reading one copied element into a volatile keeps the compiler from dropping the memcpy as
    // unused.
    volatile char16_t sink = 0;
    const auto peer = [&] {
        std::memcpy(copy.data(), text.utf16(), size_t(text.size()) * sizeof(char16_t));
        sink = copy[copy.size() / 2];
    };

    constexpr int Rounds = 7;
    vx::bench::Compare("split", Rounds, ours, peer);
    (void)sink;
    if (found != expected) {
        std::fprintf(stderr, "split found %lld statements, expected %lld\n", (long long)found, (long long)expected);
        return 1;
    }
    seconds.erase(seconds.begin()); // the warm-up
    // This counts millions of UTF-16 units per second: 100,000,000 units in 0.5 s print 200.0.
    std::printf("split MB/s %.1f\n", double(text.size()) / 1e6 / vx::bench::Median(seconds));
    return 0;
}
