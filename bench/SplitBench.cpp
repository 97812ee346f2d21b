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

namespace {

// A dump: comment lines, long INSERTs whose strings hold ";", escaped quotes and comment marks,
// and now and then a routine whose body holds ";".
QString BuildScript(qsizetype target, qsizetype &statements)
{
    QString text;
    text.reserve(target + 4096);
    statements = 0;
    int table = 0;
    while (text.size() < target) {
        ++table;
        text += QStringLiteral("--\n-- Table structure for table `t%1`\n--\n\n").arg(table);
        text += QStringLiteral("DROP TABLE IF EXISTS `t%1`;\n").arg(table);
        text += QStringLiteral("CREATE TABLE `t%1` (\n  `id` int NOT NULL,\n  `name` varchar(200) DEFAULT NULL,\n"
                               "  `note` text,\n  PRIMARY KEY (`id`)\n) ENGINE=InnoDB;\n\n")
                    .arg(table);
        statements += 2;
        for (int insert = 0; insert < 20; ++insert) {
            text += QStringLiteral("# rows %1; of table t%2\nINSERT INTO `t%2` VALUES ").arg(insert).arg(table);
            for (int row = 0; row < 200; ++row) {
                if (row)
                    text += u',';
                text += QStringLiteral("(%1,'name; %1 -- not a comment','it\\'s a \"note\" # %2; with \\\\ and "
                                       "more text to make the row longer',NULL)")
                            .arg(insert * 200 + row)
                            .arg(table);
            }
            text += QStringLiteral(";\n");
            ++statements;
        }
        if (table % 10 == 0) {
            text += QStringLiteral(
                        "CREATE PROCEDURE p%1(x INT)\nBEGIN\n  DECLARE n INT DEFAULT 0;\n  w: WHILE n < x DO\n"
                        "    SET n = n + 1; -- count\n  END WHILE w;\n  IF n > 2 THEN SELECT 'big;'; END IF;\n"
                        "  SELECT CASE WHEN n THEN 1 ELSE 2 END AS c;\nEND;\n")
                        .arg(table);
            ++statements;
        }
    }
    return text;
}

} // namespace

int main()
{
    qsizetype expected = 0;
    const QString text = BuildScript(100'000'000, expected);
    const QStringView view(text);

    qsizetype found = 0;
    std::vector<double> seconds;
    const auto ours = [&] {
        QElapsedTimer timer;
        timer.start();
        qsizetype count = 0;
        for (qsizetype offset = 0; offset < view.size(); ++count)
            offset += vx::SQLFirstStmtLength(view.mid(offset));
        seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        found = count;
    };

    std::vector<char16_t> copy(size_t(text.size()));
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
    std::printf("split MB/s %.1f\n", double(text.size()) / 1e6 / vx::bench::Median(seconds));
    return 0;
}
