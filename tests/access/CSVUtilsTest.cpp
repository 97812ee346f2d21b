#include "access/CSVUtils.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace vx;
using namespace Qt::StringLiterals;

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

// The escaper is doubled first, so no value can end in a lone escaper that would take the
// closing quote with it.
TEST(CSV, EscapeDoublesTheEscaperFirst)
{
    const struct {
        QString text, escaper, quoter, escaped;
    } cases[] = {
        {u"a\\b"_s, Backslash, Quote, u"a\\\\b"_s},
        {u"x\\"_s, Backslash, Quote, u"x\\\\"_s},
        {u"\\n"_s, Backslash, Quote, u"\\\\n"_s},               // a backslash and the letter n
        {u"\\\""_s, Backslash, Quote, u"\\\\\\\""_s},       // a backslash and a quote
        {u"\r\n"_s, Backslash, Quote, u"\\r\\n"_s},
        {u"a"_s + QChar(0) + u"b"_s, Backslash, Quote, u"a\\0b"_s},
        {u"say \"hi\""_s, Backslash, Quote, u"say \\\"hi\\\""_s},
        {u"a~b'c\n"_s, u"~"_s, u"'"_s, u"a~~b~'c~n"_s}, // the user's characters
        {u"a\"b"_s, Backslash, QString(), u"a\"b"_s},     // no quoter: quotes stay
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        QString escaped, back;
        CSVEscape(c.text, c.escaper, c.quoter, escaped);
        EXPECT_EQ(escaped, c.escaped);
        CSVUnescape(escaped, c.escaper, c.quoter, back);
        EXPECT_EQ(back, c.text);
        if (c.quoter.isEmpty())
            continue;
        TCSVValues values;
        const QString line = c.quoter + escaped + c.quoter + u",next"_s;
        ASSERT_TRUE(CSVSplitValues(line, Comma, c.escaper, c.quoter, values));
        EXPECT_EQ(values, (QStringList{c.text, u"next"_s}));
    }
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

// Only a bare NULL means NULL: the split tells which values stood between quotes.
TEST(CSV, SplitTellsWhichValuesWereQuoted)
{
    const struct {
        const char *line;
        TCSVMode mode;
        std::vector<bool> quoted;
    } cases[] = {
        {R"(NULL,"NULL",42,"a\"b")", TCSVMode::Exact, {false, true, false, true}},
        {R"( "x" ,y)", TCSVMode::Exact, {true, false}},
        {R"("",)", TCSVMode::Import, {true, false}},
    };
    for (const auto &c : cases) {
        TCSVValues values;
        std::vector<bool> quoted;
        ASSERT_TRUE(CSVSplitValues(QString::fromUtf8(c.line), Comma, Backslash, Quote, values, quoted, c.mode)) << c.line;
        EXPECT_EQ(quoted, c.quoted) << c.line;
        EXPECT_EQ(qsizetype(quoted.size()), values.size()) << c.line;
    }
}

// The splitter passes over plain characters in wide steps: a quote, an escaper or a delimiter
// read the same at every place of a step, at its edges and in the short rest behind it.
TEST(CSV, SpecialCharactersReadTheSameAtAnyPlace)
{
    const struct {
        const char *line; // "%1" stands for a run of plain letters
        TCSVMode mode;
        QStringList values;
    } cases[] = {
        {"%1,\"x,y\",z", TCSVMode::Exact, {"%1", "x,y", "z"}},
        {"\"%1\\\",\",z", TCSVMode::Exact, {"%1\",", "z"}},
        {"%1\\,b,c", TCSVMode::Exact, {"%1\\,b", "c"}}, // an escaper before the delimiter
        {"%1\\\\,b", TCSVMode::Exact, {"%1\\\\", "b"}}, // a doubled escaper escapes nothing after it
        {"\"%1\"\"q\"\"\",z", TCSVMode::Import, {"%1\"q\"", "z"}},
        {"%1||\"a||b\"||", TCSVMode::Import, {"%1", "a||b", ""}},
        {"\"%1\\", TCSVMode::Exact, {"\"%1\\"}}, // an escaper at the very end
        {"%1,", TCSVMode::Import, {"%1", ""}},
    };
    for (const auto &c : cases) {
        for (int length = 0; length <= 17; ++length) {
            const QString pad(length, u'p');
            const QString line = QString::fromUtf8(c.line).arg(pad);
            SCOPED_TRACE(line.toStdString());
            const QString delimiter = line.contains(u"||"_s) ? u"||"_s : Comma;
            QStringList expected;
            for (const QString &value : c.values)
                expected << QString(value).replace(u"%1"_s, pad);
            std::vector<TCSVValue> views;
            std::vector<QString> store;
            CSVSplitViews(line, delimiter, Backslash, Quote, views, store, c.mode);
            QStringList values;
            for (const TCSVValue &value : views)
                values << value.Text.toString();
            EXPECT_EQ(values, expected);
        }
    }
}
