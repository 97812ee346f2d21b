// Version comments, quoted values and event intervals: the texts the model reads from a server
// and writes back, checked against the rules and, where a server decides, against the server.

#include "access/Errors.h"
#include "access/SQLQuoting.h"
#include "model/ValueTexts.h"
#include "tests/support/TestServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vx;
using vx::test::SideConnection;
using vx::test::TestDatabase;

namespace vx {
void PrintTo(const TCIntervalParts &p, std::ostream *os)
{
    *os << "{Y" << p.Year << " Mo" << p.Month << " D" << p.Day << " Q" << p.Quarter << " W" << p.Week << " H"
        << p.Hour << " Mi" << p.Minute << " S" << p.Second << " F" << p.MSec << "/" << int(p.MSecDigits) << "}";
}
} // namespace vx

namespace {

int ServerVersionOf(SideConnection &side)
{
    const auto m = QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)")).match(side.Value("SELECT VERSION()"));
    return m.captured(1).toInt() * 10000 + m.captured(2).toInt() * 100 + m.captured(3).toInt();
}

TEST(VersionComments, ResolvedForTheServerVersionAndFlavour)
{
    const struct {
        const char *sql;
        int version;
        bool mariaDB;
        const char *expected;
    } cases[] = {
        // The partitioning clause of an old server: both blanks around the comment stay.
        {"t /*!50100 PARTITION BY HASH (id) */ x", 50045, false, "t  x"},
        {"t /*!50100 PARTITION BY HASH (id) */ x", 50122, false, "t PARTITION BY HASH (id) x"},
        {"t /*50100 PARTITION BY HASH (id)*/ x", 50122, false, "t PARTITION BY HASH (id) x"},
        {"/*!40100 DEFAULT CHARACTER SET latin1 */", 40100, false, "DEFAULT CHARACTER SET latin1"},
        // Six digits, as MariaDB writes them.
        {"text /*M!100301 COMPRESSED*/ DEFAULT NULL", 101119, true, "text COMPRESSED DEFAULT NULL"},
        {"text /*M!100301 COMPRESSED*/ DEFAULT NULL", 100300, true, "text  DEFAULT NULL"},
        {"text /*M!100301 COMPRESSED*/ DEFAULT NULL", 80034, false, "text  DEFAULT NULL"},
        {"text /*M!100301 COMPRESSED*/ DEFAULT NULL", 999999, false, "text  DEFAULT NULL"},
        {"a /*!100301 b*/ c", 101119, true, "a b c"},
        {"a /*!100301 b*/ c", 100300, true, "a  c"},
        {"a /*!100301 b*/ c", 80034, false, "a  c"},
        {"a /*!1003011 b*/", 101119, true, "a 1 b"}, // a seventh digit is text
        // MariaDB runs no MySQL 5.7+ comment, but its own of those numbers.
        {"a /*!50700 b*/ /*!50699 c*/ /*!99999 d*/", 101119, true, "a  c "},
        {"a /*!50700 b*/ /*!50699 c*/ /*!99999 d*/", 80034, false, "a b c "},
        {"a /*M!50700 b*/", 101119, true, "a b"},
        // Quoted texts outside comments are never touched.
        {"'/*!50100 x */' /*!50100 y */", 50122, false, "'/*!50100 x */' y"},
        {"'it''s /*!50100 x */' z", 50122, false, "'it''s /*!50100 x */' z"},
        {"'a\\' /*!50100 x */' z", 50122, false, "'a\\' /*!50100 x */' z"},
        {"\"a\\\" /*!50100 x */\" z", 50122, false, "\"a\\\" /*!50100 x */\" z"},
        {"`a`` /*!50100 x */` z", 50122, false, "`a`` /*!50100 x */` z"},
        {"`a\\` /*!50100 x */`", 50122, false, "`a\\` x`"}, // no escapes in identifiers
        // Quotes inside a comment hide its end marker, doubled or escaped.
        {"/*!50100 COMMENT 'a */ b' */ c", 50122, false, "COMMENT 'a */ b' c"},
        {"/*!50100 COMMENT 'a */ b' */ c", 50045, false, " c"},
        {"/*!50100 COMMENT 'it''s \\' */' \"*/\" `*/` */;", 50122, false, "COMMENT 'it''s \\' */' \"*/\" `*/`;"},
        // Unterminated: everything from there on stays.
        {"a /*!50100 b", 50122, false, "a /*!50100 b"},
        {"a /*!50100 'b */", 50122, false, "a /*!50100 'b */"},
        {"/*!50100 x */ 'b /*!50100 c */", 50122, false, "x 'b /*!50100 c */"},
        // Not version comments; a quote in a plain comment is no quote.
        {"a /* don't */ /*!50100 b */", 50122, false, "a /* don't */ b"},
        {"a /*! b */ c /*!5010 d */", 50122, false, "a /*! b */ c /*!5010 d */"},
        {"a /*M! b */", 101119, true, "a /*M! b */"},
        {"/*!50100 a */ /*!50200 b */ /*!50100 c */", 50122, false, "a  c"},
        {"", 50122, false, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolveVersionComments(QString::fromUtf8(c.sql), c.version, c.mariaDB), QString::fromUtf8(c.expected))
            << c.sql << " on " << c.version << (c.mariaDB ? " MariaDB" : "");
}

// What the server runs of a statement with version comments is what it runs of the resolved text.
TEST(VersionComments, AgreeWithTheServer)
{
    SideConnection side;
    const int version = ServerVersionOf(side);
    const char *const statements[] = {
        "SELECT 1 /*!100000 +1 */",
        "SELECT 1 /*!999999 +1 */",
        "SELECT 1 /*M!100000 +1 */",
        "SELECT 1 /*M!999999 +1 */",
        "SELECT 1 /*!50100 +1 */",
        "SELECT 1 /*!50700 +1 */",
        "SELECT 1 /*!80000 +1 */",
        "SELECT 1 /*!99999 +1 */",
        "SELECT 1 /*M!50700 +1 */",
        "SELECT 5 - /*!9999991*/ 0",    // six digits, not five
        "SELECT 5 - /*M!9999991*/ 0",
        "SELECT 5 - /*!1000002*/",
        "SELECT 1 /*!100000 + LENGTH('*/') */",
        "SELECT 1 /*!100000 + LENGTH('it''s */') + LENGTH(\"\\\"*/\") */",
        "SELECT CONCAT('/*!100000 a*/', /*!100000 'b'*/ '')",
        "SELECT 1 /* it's */ /*!100000 +1 */",
    };
    for (const char *sql : statements) {
        const QString text = QString::fromUtf8(sql), resolved = ResolveVersionComments(text, version, true);
        try {
            EXPECT_EQ(side.Value(resolved), side.Value(text)) << sql;
        } catch (const std::runtime_error &e) {
            ADD_FAILURE() << sql << " resolved as " << resolved.toStdString() << ": " << e.what();
        }
    }
}

TFormatSettings CommaLocale()
{
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.TimeSeparator = u'.';
    return s;
}

TFormatSettings DottedDates()
{
    TFormatSettings s;
    s.DateSeparator = u'.';
    s.ShortDateFormat = QStringLiteral("dd/mm/yyyy");
    return s;
}

TEST(UnescapeValue, TextsDecimalsAndDates)
{
    const TFormatSettings server, comma = CommaLocale(), dotted = DottedDates();
    const struct {
        TCMySQLFieldType type;
        QString value;
        QString expected;
        const TFormatSettings &connection, &locale;
    } cases[] = {
        // Escapes, one pass from the left.
        {mfVarChar, QStringLiteral("'a\\\\nb'"), QStringLiteral("a\\nb"), server, server},
        {mfVarChar, QStringLiteral("'a\\nb'"), QStringLiteral("a\nb"), server, server},
        {mfVarChar, QStringLiteral("\\0\\b\\t\\r\\Z"), QString::fromLatin1("\b\t\r\x1A"), server, server},
        {mfText, QStringLiteral("'\\'\\\"\\\\\\\\'"), QStringLiteral("'\"\\\\"), server, server},
        {mfVarChar, QStringLiteral("'50\\% a\\_b\\q'"), QStringLiteral("50\\% a\\_b\\q"), server, server},
        {mfVarChar, QStringLiteral("'a\\'"), QStringLiteral("a\\"), server, server},
        {mfVarChar, QStringLiteral("''x''"), QStringLiteral("'x'"), server, server}, // one pair only
        {mfVarChar, QStringLiteral("'"), QStringLiteral("'"), server, server},
        {mfVarChar, QStringLiteral("'\u00E4\u4E2D\\n'"), QStringLiteral("\u00E4\u4E2D\n"), server, server},
        {mfEnum, QStringLiteral("a\\tb"), QStringLiteral("a\tb"), server, server},
        // Decimals take the locale's separator.
        {mfDecimal, QStringLiteral("'1234.50'"), QStringLiteral("1234,50"), server, comma},
        {mfFloat, QStringLiteral("-1.5e3"), QStringLiteral("-1,5e3"), server, comma},
        {mfDouble, QStringLiteral("0.25"), QStringLiteral("0.25"), server, server},
        // Dates in the connection's format.
        {mfDate, QStringLiteral("'2024-02-29'"), QStringLiteral("2024-02-29"), server, comma},
        {mfDate, QStringLiteral("'2024-02-29'"), QStringLiteral("29.02.2024"), dotted, server},
        {mfDate, QStringLiteral("0000-00-00"), QStringLiteral("0000-00-00"), server, server},
        {mfDate, QStringLiteral("2001-00-00"), QStringLiteral("2001-00-00"), server, server},
        {mfDate, QStringLiteral("99-12-31"), QStringLiteral("1999-12-31"), server, server},
        {mfDate, QStringLiteral("69-12-31"), QStringLiteral("2069-12-31"), server, server},
        {mfDateTime, QStringLiteral("'2024-01-02 03:04:05'"), QStringLiteral("02.01.2024 03:04:05"), dotted, server},
        {mfDateTime, QStringLiteral("2024-01-02 03:04"), QStringLiteral("2024-01-02 03:04:00"), server, server},
        {mfDateTime, QStringLiteral("70-01-02 03:04:05"), QStringLiteral("1970-01-02 03:04:05"), server, server},
        {mfDateTime, QStringLiteral("2024-01-02 03:04:05.120"), QStringLiteral("2024-01-02 03:04:05.120"), server, server},
        {mfDateTime, QStringLiteral("0000-00-00 00:00:00"), QStringLiteral("0000-00-00 00:00:00"), server, server},
        // Times of day in the locale's long time format; beyond a day in the server's form.
        {mfTime, QStringLiteral("'12:34:56'"), QStringLiteral("12.34.56"), server, comma},
        {mfTime, QStringLiteral("12:34:56.5"), QStringLiteral("12:34:56.5"), server, server},
        {mfTime, QStringLiteral("'100:00:01'"), QStringLiteral("100:00:01"), server, comma},
        {mfTime, QStringLiteral("-01:30:00"), QStringLiteral("-01:30:00"), server, comma},
        // The compact time stamps of old servers keep their digits.
        {mfTimeStamp, QStringLiteral("000229"), QStringLiteral("000229"), server, server},
        {mfTimeStamp, QStringLiteral("'20240102030405'"), QStringLiteral("20240102030405"), dotted, server},
        {mfTimeStamp, QStringLiteral("00000000000000"), QStringLiteral("00000000000000"), server, server},
        {mfTimeStamp, QStringLiteral("000000000000"), QStringLiteral("000000000000"), server, server},
        {mfTimeStamp, QStringLiteral("00"), QStringLiteral("00"), server, server},
        {mfTimeStamp, QStringLiteral("99"), QStringLiteral("99"), server, server},
        {mfTimeStamp, QStringLiteral("0000"), QStringLiteral("0000"), server, server},
        {mfTimeStamp, QStringLiteral("9912"), QStringLiteral("9912"), server, server},
        {mfTimeStamp, QStringLiteral("7001021530"), QStringLiteral("7001021530"), server, server},
        {mfTimeStamp, QStringLiteral("991231235959"), QStringLiteral("991231235959"), server, server},
        // Other lengths are no compact stamps and stay as they are.
        {mfTimeStamp, QStringLiteral("'2024-01-02 03:04:05'"), QStringLiteral("2024-01-02 03:04:05"), dotted, server},
        {mfTimeStamp, QStringLiteral("CURRENT_TIMESTAMP"), QStringLiteral("CURRENT_TIMESTAMP"), server, server},
    };
    for (const auto &c : cases) {
        try {
            EXPECT_EQ(UnescapeValue(c.type, c.value, c.connection, c.locale), c.expected) << c.value.toStdString();
        } catch (const EVxError &e) {
            ADD_FAILURE() << c.value.toStdString() << ": " << e.what();
        }
    }
}

TEST(UnescapeValue, DatesThatAreNoNumbersRaise)
{
    const TFormatSettings server;
    const struct {
        TCMySQLFieldType type;
        const char *value;
    } cases[] = {
        {mfDate, "20x4-01-01"}, {mfDate, "2024-1-01"},  {mfDate, "2001-02-30"}, {mfDate, "2024-01"},
        {mfDate, ""},           {mfDateTime, "2024-01-02 0a:00:00"},          {mfDateTime, "2024-01-02T03:04:05"},
        {mfTime, "12:3x:00"},   {mfTime, "ab"},         {mfTimeStamp, "0002x9"}, {mfTimeStamp, "99123123595 "},
    };
    for (const auto &c : cases)
        EXPECT_THROW(UnescapeValue(c.type, QString::fromUtf8(c.value), server, server), EConvertError) << c.value;
}

TCIntervalParts Parts(std::initializer_list<std::pair<char, quint32>> set, quint8 digits = 0)
{
    TCIntervalParts p;
    for (const auto &[part, v] : set) {
        switch (part) {
        case 'Y': p.Year = quint16(v); break;
        case 'O': p.Month = quint16(v); break;
        case 'D': p.Day = quint16(v); break;
        case 'Q': p.Quarter = quint16(v); break;
        case 'W': p.Week = quint16(v); break;
        case 'H': p.Hour = quint16(v); break;
        case 'M': p.Minute = quint16(v); break;
        case 'S': p.Second = quint16(v); break;
        case 'F': p.MSec = v; break;
        }
    }
    p.MSecDigits = digits;
    return p;
}

TEST(Intervals, EncodeChoosesTheUnitAndDecodeReadsItBack)
{
    const struct {
        TCIntervalParts parts;
        TCIntervalType type;
        const char *text;
    } cases[] = {
        {Parts({{'Y', 2}}), itYear, "2"},
        {Parts({{'Q', 1}}), itQuarter, "1"},
        {Parts({{'O', 14}}), itMonth, "14"},
        {Parts({{'D', 400}}), itDay, "400"},
        {Parts({{'H', 36}}), itHour, "36"},
        {Parts({{'M', 90}}), itMinute, "90"},
        {Parts({{'W', 3}}), itWeek, "3"},
        {Parts({{'S', 65535}}), itSecond, "65535"},
        {Parts({{'F', 250000}}), itMicrosecond, "250000"},
        {Parts({{'Y', 1}, {'O', 2}}), itYearMonth, "1-2"},
        {Parts({{'D', 1}, {'H', 2}}), itDayHour, "1 2"},
        {Parts({{'D', 1}, {'M', 5}}), itDayMinute, "1 0:5"},
        {Parts({{'D', 1}, {'H', 2}, {'M', 5}}), itDayMinute, "1 2:5"},
        {Parts({{'D', 2}, {'S', 5}}), itDaySecond, "2 0:0:5"},
        {Parts({{'D', 2}, {'H', 30}, {'M', 4}, {'S', 5}}), itDaySecond, "2 30:4:5"},
        {Parts({{'H', 1}, {'M', 30}}), itHourMinute, "1:30"},
        {Parts({{'H', 36}, {'S', 1}}), itHourSecond, "36:0:1"},
        {Parts({{'M', 5}, {'S', 7}}), itMinuteSecond, "5:7"},
        {Parts({{'D', 1}, {'F', 5}}, 6), itDayMicrosecond, "1 0:0:0.000005"},
        {Parts({{'H', 25}, {'M', 1}, {'F', 5}}, 1), itHourMicrosecond, "25:1:0.5"},
        {Parts({{'M', 3}, {'S', 4}, {'F', 50}}, 2), itMinuteMicrosecond, "3:4.50"},
        {Parts({{'S', 5}, {'F', 25}}, 3), itSecondMicrosecond, "5.025"},
        {Parts({{'S', 5}, {'F', 250}}, 3), itSecondMicrosecond, "5.250"},
    };
    for (const auto &c : cases) {
        QString text;
        TCIntervalType type = itUnknown;
        EXPECT_TRUE(EncodeInterval(c.parts, text, type)) << c.text;
        EXPECT_EQ(type, c.type) << c.text;
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        for (const QString &form : {text, QLatin1Char('\'') + text + QLatin1Char('\'')}) {
            TCIntervalParts back = Parts({{'Y', 9}});
            DecodeInterval(form, c.type, back);
            EXPECT_EQ(back, c.parts) << form.toStdString();
        }
    }

    // A fraction without its digit count is written as a plain number and read back with its
    // digits.
    QString text;
    TCIntervalType type;
    ASSERT_TRUE(EncodeInterval(Parts({{'S', 5}, {'F', 250}}), text, type));
    EXPECT_EQ(text, u"5.250");
    TCIntervalParts back;
    DecodeInterval(text, type, back);
    EXPECT_EQ(back, Parts({{'S', 5}, {'F', 250}}, 3));
}

TEST(Intervals, CombinationsNoUnitExpresses)
{
    const TCIntervalParts cases[] = {
        Parts({}),
        Parts({}, 3),
        Parts({{'Y', 1}, {'D', 1}}),
        Parts({{'Y', 1}, {'Q', 1}}),
        Parts({{'W', 1}, {'D', 1}}),
        Parts({{'D', 1}, {'W', 1}, {'F', 5}}),
        Parts({{'D', 1}, {'Q', 1}, {'F', 5}}),
        Parts({{'O', 1}, {'H', 1}}),
        Parts({{'H', 1}, {'S', 1}, {'D', 1}, {'Y', 1}}),
        Parts({{'M', 1}, {'S', 1}, {'H', 0}, {'O', 1}}),
    };
    for (const auto &parts : cases) {
        QString text = QStringLiteral("old");
        TCIntervalType type = itDay;
        EXPECT_FALSE(EncodeInterval(parts, text, type)) << ::testing::PrintToString(parts);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(type, itUnknown);
    }
}

TEST(Intervals, DecodeReadsNumbersNotTimesOfDay)
{
    const struct {
        const char *text;
        TCIntervalType type;
        TCIntervalParts expected;
    } cases[] = {
        {"'36:0:0'", itHourSecond, Parts({{'H', 36}})},
        {"'36:00:00'", itHourSecond, Parts({{'H', 36}})},
        {"'1-2'", itYearMonth, Parts({{'Y', 1}, {'O', 2}})},
        {"'0:90'", itHourMinute, Parts({{'M', 90}})},
        {"'3 48'", itDayHour, Parts({{'D', 3}, {'H', 48}})},
        {"'1 00:05'", itDayMinute, Parts({{'D', 1}, {'M', 5}})},
        {"'3:4.005'", itMinuteMicrosecond, Parts({{'M', 3}, {'S', 4}, {'F', 5}}, 3)},
        {"'2 1:02:03.000100'", itDayMicrosecond, Parts({{'D', 2}, {'H', 1}, {'M', 2}, {'S', 3}, {'F', 100}}, 6)},
        {"0005", itMicrosecond, Parts({{'F', 5}})},
        {"anything", itUnknown, Parts({})},
    };
    for (const auto &c : cases) {
        TCIntervalParts parts;
        DecodeInterval(QString::fromUtf8(c.text), c.type, parts);
        EXPECT_EQ(parts, c.expected) << c.text;
    }
}

TEST(Intervals, DecodeRaisesOnTextThatIsNotTheUnitsForm)
{
    const struct {
        const char *text;
        TCIntervalType type;
    } cases[] = {
        {"'1:x'", itHourMinute},  {"'130'", itHourMinute},   {"-1", itDay},      {"1.5", itDay},
        {"65536", itSecond},      {"", itYear},              {"''", itYear},     {"' 5'", itMinute},
        {"'1-'", itYearMonth},    {"'1 2:3'", itDaySecond},  {"'5'", itSecondMicrosecond},
        {"'5.'", itSecondMicrosecond}, {"'5.1234567890'", itSecondMicrosecond}, {"'1:2:3:4'", itHourSecond},
        {"1", TCIntervalType(21)},
    };
    for (const auto &c : cases) {
        TCIntervalParts parts;
        EXPECT_THROW(DecodeInterval(QString::fromUtf8(c.text), c.type, parts), EConvertError) << c.text;
    }
}

// The bare texts, quoted once, are what the server takes for an event's schedule, and what it
// gives back in information_schema reads as the same parts.
TEST(Intervals, ServerAcceptsAndGivesBackTheSameParts)
{
    static const char *const keywords[] = {
        "",         "YEAR",       "QUARTER",    "MONTH",         "DAY",         "HOUR",
        "MINUTE",   "WEEK",       "SECOND",     "MICROSECOND",   "YEAR_MONTH",  "DAY_HOUR",
        "DAY_MINUTE", "DAY_SECOND", "HOUR_MINUTE", "HOUR_SECOND", "MINUTE_SECOND",
    };
    const auto quoted = [](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        QByteArray target(bytes.size() * 2 + 1, '\0');
        const unsigned long n = EscapeStringLiteral("utf8mb4", false, target.data(), bytes.constData(), bytes.size());
        return QLatin1Char('\'') + QString::fromUtf8(target.constData(), qsizetype(n)) + QLatin1Char('\'');
    };
    TestDatabase db;
    SideConnection side;
    const TCIntervalParts cases[] = {
        Parts({{'Y', 1}, {'O', 2}}),          Parts({{'D', 1}, {'H', 2}}),  Parts({{'D', 1}, {'M', 5}}),
        Parts({{'D', 2}, {'H', 3}, {'M', 4}, {'S', 5}}), Parts({{'H', 1}, {'M', 30}}), Parts({{'H', 36}, {'S', 1}}),
        Parts({{'M', 5}, {'S', 7}}),          Parts({{'W', 3}}),            Parts({{'M', 90}}),
        Parts({{'Q', 1}}),                    Parts({{'S', 59}}),           Parts({{'Y', 2}}),
    };
    int n = 0;
    for (const auto &parts : cases) {
        QString text;
        TCIntervalType type;
        ASSERT_TRUE(EncodeInterval(parts, text, type));
        const bool plain = type <= itMicrosecond;
        const QString name = QStringLiteral("e%1").arg(n++);
        side.Query(QStringLiteral("CREATE EVENT `%1`.`%2` ON SCHEDULE EVERY %3 %4 DO SELECT 1")
                       .arg(db.Name(), name, plain ? text : quoted(text), QLatin1String(keywords[type])));
        const auto rows = side.Query(QStringLiteral("SELECT INTERVAL_VALUE, INTERVAL_FIELD FROM information_schema.EVENTS "
                                                    "WHERE EVENT_SCHEMA = '%1' AND EVENT_NAME = '%2'")
                                         .arg(db.Name(), name));
        ASSERT_EQ(rows.size(), 1u) << text.toStdString();
        EXPECT_EQ(rows[0][1], QLatin1String(keywords[type]));
        TCIntervalParts back;
        DecodeInterval(rows[0][0], type, back);
        EXPECT_EQ(back, parts) << text.toStdString() << " read back as " << rows[0][0].toStdString();
    }

    // The server keeps hours beyond a day as they were given.
    side.Query(QStringLiteral("CREATE EVENT `%1`.`long` ON SCHEDULE EVERY '36:0:0' HOUR_SECOND DO SELECT 1").arg(db.Name()));
    TCIntervalParts back;
    DecodeInterval(side.Value(QStringLiteral("SELECT INTERVAL_VALUE FROM information_schema.EVENTS WHERE EVENT_SCHEMA = "
                                             "'%1' AND EVENT_NAME = 'long'")
                                  .arg(db.Name())),
                   itHourSecond, back);
    EXPECT_EQ(back, Parts({{'H', 36}}));
}

} // namespace
