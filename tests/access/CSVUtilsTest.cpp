#include "access/CSVUtils.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vx;

namespace {

const QString Comma = QStringLiteral(","), Backslash = QStringLiteral("\\"), Quote = QStringLiteral("\"");

QString Quoted(const QString &value)
{
    QString escaped;
    CSVEscape(value, Backslash, Quote, escaped);
    return Quote + escaped + Quote;
}

} // namespace

TEST(CSV, LinesSplitAsTheTunnelAndClipboardExpect)
{
    const struct {
        const char *line;
        TCSVMode mode;
        QStringList values;
    } cases[] = {
        {"a,b,", TCSVMode::Exact, {"a", "b"}},
        {"a,,b", TCSVMode::Exact, {"a", "", "b"}},
        {"\"x,y\"", TCSVMode::Exact, {"x,y"}},
        {"\"say \\\"hi\\\"\",2", TCSVMode::Exact, {"say \"hi\"", "2"}},
        {"  \" in \"  ,b", TCSVMode::Exact, {" in ", "b"}},
        {"a\\,b,c", TCSVMode::Exact, {"a\\,b", "c"}}, // escaped outside quotes: data, kept as it stands
        {"NULL,\"NULL\"", TCSVMode::Exact, {"NULL", "NULL"}},
        {"\"a\"\"b\",c", TCSVMode::Exact, {"a\"\"b", "c"}},
        // What files need.
        {"\"a\"\"b\",c", TCSVMode::Import, {"a\"b", "c"}},
        {"a,b,", TCSVMode::Import, {"a", "b", ""}},
    };
    for (const auto &c : cases) {
        TCSVValues values;
        EXPECT_TRUE(CSVSplitValues(QString::fromUtf8(c.line), Comma, Backslash, Quote, values, c.mode));
        EXPECT_EQ(values, c.values) << c.line;
    }
    TCSVValues values{QStringLiteral("stale")};
    EXPECT_FALSE(CSVSplitValues(QString(), Comma, Backslash, Quote, values));
    EXPECT_TRUE(values.isEmpty());

    // A longer delimiter: skipped whole only in the import mode.
    EXPECT_TRUE(CSVSplitValues(QStringLiteral("a||b"), QStringLiteral("||"), Backslash, Quote, values, TCSVMode::Import));
    EXPECT_EQ(values, QStringList({"a", "b"}));
    EXPECT_TRUE(CSVSplitValues(QStringLiteral("a||b"), QStringLiteral("||"), Backslash, Quote, values));
    EXPECT_EQ(values, QStringList({"a", "|b"}));

    // Without quoting, values are taken as they stand.
    EXPECT_TRUE(CSVSplitValues(QStringLiteral("\"a\";b"), QStringLiteral(";"), QString(), QString(), values));
    EXPECT_EQ(values, QStringList({"\"a\"", "b"}));
}

TEST(CSV, EscapedValuesComeBackUnchanged)
{
    const QString alphabet = QString::fromUtf8("ab ,\\\"\r\n|ж") + QChar(0) + QLatin1Char('n') + QLatin1Char('r');
    QRandomGenerator random(20261214);
    for (int round = 0; round < 2000; ++round) {
        QStringList expected;
        QStringList quoted;
        const int count = 1 + random.bounded(4);
        for (int v = 0; v < count; ++v) {
            QString value;
            for (int n = random.bounded(12); n > 0; --n)
                value += alphabet[random.bounded(int(alphabet.size()))];
            expected << value;
            quoted << Quoted(value);
        }
        for (const TCSVMode mode : {TCSVMode::Exact, TCSVMode::Import}) {
            TCSVValues values;
            ASSERT_TRUE(CSVSplitValues(quoted.join(Comma), Comma, Backslash, Quote, values, mode));
            ASSERT_EQ(values, expected) << quoted.join(Comma).toStdString();
        }
        QString escaped, back;
        CSVEscape(expected.front(), Backslash, Quote, escaped);
        CSVUnescape(escaped, Backslash, Quote, back);
        ASSERT_EQ(back, expected.front());
    }
}
