// Cutting a dump of about 100 MB (UTF-8) with wide text into pieces under a 1 MiB packet limit,
// sending nothing, against one walk over its statements: every cut has to find each statement
// end once, so the walk is the floor.

#include "access/CodePage.h"
#include "access/SQLUtils.h"
#include "bench/BenchSupport.h"
#include "model/ScriptCutter.h"

#include <QElapsedTimer>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

int main()
{
    constexpr qint64 Limit = 1 << 20;
    qsizetype expected = 0;
    const QString text = vx::bench::DumpScript(100'000'000, true, expected);
    const QStringView view(text);
    const double megabytes = double(vx::TCScriptCutter::EncodedSize(view, vx::CP_UTF8)) / 1e6;

    std::vector<QStringView> pieces;
    std::vector<double> oursSeconds, peerSeconds;
    const auto ours = [&] {
        QElapsedTimer timer;
        timer.start();
        pieces.clear();
        vx::TCScriptCutter cutter(view, Limit, vx::CP_UTF8);
        QStringView piece;
        while (cutter.Next(piece))
            pieces.push_back(piece);
        oursSeconds.push_back(double(timer.nsecsElapsed()) / 1e9);
    };

    qsizetype found = 0;
    const auto peer = [&] {
        QElapsedTimer timer;
        timer.start();
        qsizetype count = 0;
        for (qsizetype offset = 0; offset < view.size(); ++count)
            offset += vx::SQLFirstStmtLength(view.mid(offset));
        peerSeconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        found = count;
    };

    const auto report = [&] {
        oursSeconds.erase(oursSeconds.begin()); // the warm-ups
        peerSeconds.erase(peerSeconds.begin());
        std::printf("cut dump MB %.1f, pieces %zu\n", megabytes, pieces.size());
        std::printf("cut ours MB/s %.1f\ncut peer MB/s %.1f\n", megabytes / vx::bench::Median(oursSeconds),
                    megabytes / vx::bench::Median(peerSeconds));
    };

    constexpr int Rounds = 7;
    vx::bench::Compare("cut", Rounds, ours, peer, report);

    // The cut must still be sound: the pieces give the dump back and each fits the limit.
    qsizetype joined = 0;
    const qint64 budget = vx::TCScriptCutter::PieceBudget(Limit);
    for (const QStringView piece : pieces) {
        if (piece.data() != text.constData() + joined || vx::CodePage::Encode(piece, vx::CP_UTF8).size() > budget) {
            std::fprintf(stderr, "cut gave a piece that does not follow the last or does not fit\n");
            return 1;
        }
        joined += piece.size();
    }
    if (joined != text.size() || found != expected) {
        std::fprintf(stderr, "cut covered %lld of %lld characters; the walk found %lld statements, expected %lld\n",
                     (long long)joined, (long long)text.size(), (long long)found, (long long)expected);
        return 1;
    }
    return 0;
}
