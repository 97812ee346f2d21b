// Version comments, quoted values and event intervals: the texts the model reads from a server
// and writes back, checked against the rules and, where a server decides, against the server.

#include "model/ValueTexts.h"
#include "access/Errors.h"
#include "access/SQLQuoting.h"
#include "tests/support/TestServer.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace vx;
using vx::test::SideConnection;
using vx::test::TestDatabase;

namespace vx {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in vx, the
// namespace of TCIntervalParts, and not in the unnamed one below. MSecDigits is a quint8, which a
// stream would write as a character; the cast to int makes it print as a number.
void PrintTo(const TCIntervalParts &p, std::ostream *os)
{
    *os << "{Y" << p.Year << " Mo" << p.Month << " D" << p.Day << " Q" << p.Quarter << " W" << p.Week << " H" << p.Hour
        << " Mi" << p.Minute << " S" << p.Second << " F" << p.MSec << "/" << int(p.MSecDigits) << "}";
}
} // namespace vx

namespace {

using namespace Qt::StringLiterals;

// Packs the version the way version comments number it: "10.11.6" gives 10 * 10000 + 11 * 100 + 6
// = 101106. A suffix after the third number is ignored, as the pattern is tied to the start only.
// A text that does not match leaves empty captures, which count as 0.
int ServerVersionOf(SideConnection &side)
{
    const auto m = QRegularExpression(u"^(\\d+)\\.(\\d+)\\.(\\d+)"_s).match(side.Value("SELECT VERSION()"));
    return m.captured(1).toInt() * 10000 + m.captured(2).toInt() * 100 + m.captured(3).toInt();
}

// The flavour is an input of its own and cannot be derived from the version: an M comment is
// dropped for version 999999 when the flag says the server is no MariaDB.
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
    // The rows are checked with EXPECT, so one wrong row does not hide those after it. The
    // statement, version and flavour are added to the message because the same text occurs in
    // several rows.
    for (const auto &c : cases)
        EXPECT_EQ(ResolveVersionComments(QString::fromUtf8(c.sql), c.version, c.mariaDB), QString::fromUtf8(c.expected))
            << c.sql << " on " << c.version << (c.mariaDB ? " MariaDB" : "");
}

// What the server runs of a statement with version comments is what it runs of the resolved text.
TEST(VersionComments, AgreeWithTheServer)
{
    // The version comes from the server itself, so the expected outcome of each comment follows
    // whichever release the tests run against.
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
        "SELECT 5 - /*!9999991*/ 0", // six digits, not five
        "SELECT 5 - /*M!9999991*/ 0",
        "SELECT 5 - /*!1000002*/",
        "SELECT 1 /*!100000 + LENGTH('*/') */",
        "SELECT 1 /*!100000 + LENGTH('it''s */') + LENGTH(\"\\\"*/\") */",
        "SELECT CONCAT('/*!100000 a*/', /*!100000 'b'*/ '')",
        "SELECT 1 /* it's */ /*!100000 +1 */",
    };
    for (const char *sql : statements) {
        // The flavour is passed as true whatever the server says, so the comparison is meant for a
        // MariaDB server.
        const QString text = QString::fromUtf8(sql), resolved = ResolveVersionComments(text, version, true);
        try {
            EXPECT_EQ(side.Value(resolved), side.Value(text)) << sql;
        } catch (const std::runtime_error &e) {
            // An error raised for one statement is reported with its resolved text, and the loop
            // goes on to the next.
            ADD_FAILURE() << sql << " resolved as " << resolved.toStdString() << ": " << e.what();
        }
    }
}

// Both separators differ from the ones the server writes, so a result shows whether the locale was
// applied: "0.25" would become "0,25", and "12:34:56" becomes "12.34.56".
TFormatSettings CommaLocale()
{
    TFormatSettings s;
    s.DecimalSeparator = u',';
    s.TimeSeparator = u'.';
    return s;
}

// The slash in the format stands for DateSeparator and is not written itself, so 2024-02-29 comes
// out as 29.02.2024.
TFormatSettings DottedDates()
{
    TFormatSettings s;
    s.DateSeparator = u'.';
    s.ShortDateFormat = u"dd/mm/yyyy"_s;
    return s;
}

// The two settings have separate duties. The connection's settings shape dates, the locale's shape
// decimals and times of day. Most rows therefore give a special format to one side only, so that
// mixing up the two arguments changes the result: '2024-02-29' with the comma locale stays as it
// is.
TEST(UnescapeValue, TextsDecimalsAndDates)
{
    // The default settings stand for the server's own forms here, with a point in decimals, colons
    // in times and year-month-day dates.
    const TFormatSettings server, comma = CommaLocale(), dotted = DottedDates();
    const struct {
        TCMySQLFieldType type;
        QString value;
        QString expected;
        // These members refer to the three local settings above, which must therefore outlive the
        // table.
        const TFormatSettings &connection, &locale;
    } cases[] = {
        // Escapes, one pass from the left.
        {mfVarChar, u"'a\\\\nb'"_s, u"a\\nb"_s, server, server},
        {mfVarChar, u"'a\\nb'"_s, u"a\nb"_s, server, server},
        {mfVarChar, u"\\0\\b\\t\\r\\Z"_s, QString::fromLatin1("\b\t\r\x1A"), server, server},
        {mfText, u"'\\'\\\"\\\\\\\\'"_s, u"'\"\\\\"_s, server, server},
        {mfVarChar, u"'50\\% a\\_b\\q'"_s, u"50\\% a\\_b\\q"_s, server, server},
        {mfVarChar, u"'a\\'"_s, u"a\\"_s, server, server},
        {mfVarChar, u"''x''"_s, u"'x'"_s, server, server}, // one pair only
        {mfVarChar, u"'"_s, u"'"_s, server, server},
        {mfVarChar, u"'\u00E4\u4E2D\\n'"_s, u"\u00E4\u4E2D\n"_s, server, server},
        {mfEnum, u"a\\tb"_s, u"a\tb"_s, server, server},
        // Decimals take the locale's separator.
        {mfDecimal, u"'1234.50'"_s, u"1234,50"_s, server, comma},
        {mfFloat, u"-1.5e3"_s, u"-1,5e3"_s, server, comma},
        {mfDouble, u"0.25"_s, u"0.25"_s, server, server},
        // Dates in the connection's format.
        {mfDate, u"'2024-02-29'"_s, u"2024-02-29"_s, server, comma},
        {mfDate, u"'2024-02-29'"_s, u"29.02.2024"_s, dotted, server},
        {mfDate, u"0000-00-00"_s, u"0000-00-00"_s, server, server},
        {mfDate, u"2001-00-00"_s, u"2001-00-00"_s, server, server},
        {mfDate, u"99-12-31"_s, u"1999-12-31"_s, server, server},
        {mfDate, u"69-12-31"_s, u"2069-12-31"_s, server, server},
        {mfDateTime, u"'2024-01-02 03:04:05'"_s, u"02.01.2024 03:04:05"_s, dotted, server},
        {mfDateTime, u"2024-01-02 03:04"_s, u"2024-01-02 03:04:00"_s, server, server},
        {mfDateTime, u"70-01-02 03:04:05"_s, u"1970-01-02 03:04:05"_s, server, server},
        {mfDateTime, u"2024-01-02 03:04:05.120"_s, u"2024-01-02 03:04:05.120"_s, server, server},
        {mfDateTime, u"0000-00-00 00:00:00"_s, u"0000-00-00 00:00:00"_s, server, server},
        // Times of day in the locale's long time format; beyond a day in the server's form.
        {mfTime, u"'12:34:56'"_s, u"12.34.56"_s, server, comma},
        {mfTime, u"12:34:56.5"_s, u"12:34:56.5"_s, server, server},
        {mfTime, u"'100:00:01'"_s, u"100:00:01"_s, server, comma},
        {mfTime, u"-01:30:00"_s, u"-01:30:00"_s, server, comma},
        // The compact time stamps of old servers keep their digits.
        {mfTimeStamp, u"000229"_s, u"000229"_s, server, server},
        {mfTimeStamp, u"'20240102030405'"_s, u"20240102030405"_s, dotted, server},
        {mfTimeStamp, u"00000000000000"_s, u"00000000000000"_s, server, server},
        {mfTimeStamp, u"000000000000"_s, u"000000000000"_s, server, server},
        {mfTimeStamp, u"00"_s, u"00"_s, server, server},
        {mfTimeStamp, u"99"_s, u"99"_s, server, server},
        {mfTimeStamp, u"0000"_s, u"0000"_s, server, server},
        {mfTimeStamp, u"9912"_s, u"9912"_s, server, server},
        {mfTimeStamp, u"7001021530"_s, u"7001021530"_s, server, server},
        {mfTimeStamp, u"991231235959"_s, u"991231235959"_s, server, server},
        // Other lengths are no compact stamps and stay as they are.
        {mfTimeStamp, u"'2024-01-02 03:04:05'"_s, u"2024-01-02 03:04:05"_s, dotted, server},
        {mfTimeStamp, u"CURRENT_TIMESTAMP"_s, u"CURRENT_TIMESTAMP"_s, server, server},
    };
    // One pass matters for a doubled backslash before an n: the pair becomes one backslash and the
    // n stays a letter, where a second pass would make a line break. Unknown escapes, as well as
    // those of % and _, keep their backslash, and so does a lone one at the end. Two-digit years
    // turn at 70: 70 and 99 are read as 1970 and 1999, 69 as 2069.
    for (const auto &c : cases) {
        try {
            // The message carries the raw value, since several rows expect the same kind of
            // result.
            EXPECT_EQ(UnescapeValue(c.type, c.value, c.connection, c.locale), c.expected) << c.value.toStdString();
        } catch (const EVxError &e) {
            // An exception would end the whole test; caught here, it fails its own row only.
            ADD_FAILURE() << c.value.toStdString() << ": " << e.what();
        }
    }
}

// Zero parts, as in 2001-00-00, are accepted above, but a day the calendar lacks, as in
// 2001-02-30, raises, and so does a month without its leading zero. For time stamps the length is
// what counts first: "0002x9" has the six characters of a compact stamp and must then be all
// digits, while CURRENT_TIMESTAMP has no such length and passes unread.
TEST(UnescapeValue, DatesThatAreNoNumbersRaise)
{
    const TFormatSettings server;
    const struct {
        TCMySQLFieldType type;
        const char *value;
    } cases[] = {
        {mfDate, "20x4-01-01"},
        {mfDate, "2024-1-01"},
        {mfDate, "2001-02-30"},
        {mfDate, "2024-01"},
        {mfDate, ""},
        {mfDateTime, "2024-01-02 0a:00:00"},
        {mfDateTime, "2024-01-02T03:04:05"},
        {mfTime, "12:3x:00"},
        {mfTime, "ab"},
        {mfTimeStamp, "0002x9"},
        {mfTimeStamp, "99123123595 "},
    };
    for (const auto &c : cases)
        EXPECT_THROW(UnescapeValue(c.type, QString::fromUtf8(c.value), server, server), EConvertError) << c.value;
}

// Builds parts from letters so that the tables stay short. 'O' is the month because 'M' is the
// minute, and 'F' is the fraction. Parts not named keep their defaults, a letter not listed is
// ignored, and of a repeated letter the last value stays. The digit count is a separate argument
// because it says how wide the fraction is written, not how large it is.
TCIntervalParts Parts(std::initializer_list<std::pair<char, quint32>> set, quint8 digits = 0)
{
    TCIntervalParts p;
    for (const auto &[part, v] : set) {
        switch (part) {
        case 'Y': p.Year = v; break;
        case 'O': p.Month = v; break;
        case 'D': p.Day = v; break;
        case 'Q': p.Quarter = v; break;
        case 'W': p.Week = v; break;
        case 'H': p.Hour = v; break;
        case 'M': p.Minute = v; break;
        case 'S': p.Second = v; break;
        case 'F': p.MSec = v; break;
        }
    }
    p.MSecDigits = digits;
    return p;
}

// The unit runs from the largest part that is set to the smallest, and parts between them are
// written as 0: one day and five minutes become DAY_MINUTE "1 0:5". Nothing is carried over into a
// larger part, so 14 months and 30 hours keep their numbers.
TEST(Intervals, EncodeChoosesTheUnitAndDecodeReadsItBack)
{
    // The digit count pads the fraction on the left: 25 with three digits is written ".025", 5
    // with six digits ".000005", and 5 with one digit ".5". Without the count the first two would
    // change their value.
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
        {Parts({{'S', 1000000000}}), itSecond, "1000000000"},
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
        // Both the bare text and the quoted one must decode to the same parts, as DecodeInterval
        // takes either.
        for (const QString &form : {text, u'\'' + text + u'\''}) {
            // The target starts with a year of 9, so a decode that set only the parts of its unit
            // and left the others alone would fail the comparison.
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
    // The 3 is the length of "250", so this round trip ends with a digit count the original parts
    // did not have.
    EXPECT_EQ(back, Parts({{'S', 5}, {'F', 250}}, 3));
}

// Weeks and quarters stand alone, and years and months combine with each other only. A part of 0
// counts as not set, and a digit count without a fraction is no interval either.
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
        // The old text and type are there to be overwritten: a refused combination must leave an
        // empty text and itUnknown, not the result of an earlier call.
        QString text = u"old"_s;
        TCIntervalType type = itDay;
        EXPECT_FALSE(EncodeInterval(parts, text, type)) << ::testing::PrintToString(parts);
        EXPECT_TRUE(text.isEmpty());
        EXPECT_EQ(type, itUnknown);
    }
}

// The fields are counts without an upper limit of 24 or 60: '0:90' is 90 minutes and '3 48' is 3
// days and 48 hours. Leading zeros do not matter in whole numbers, but in a fraction they count as
// digits, so "4.005" gives 5 with a digit count of 3. A plain MICROSECOND value is a whole number
// and gets no digit count.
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
    // With itUnknown the text is not looked at: "anything" gives empty parts and raises nothing.
    for (const auto &c : cases) {
        TCIntervalParts parts;
        DecodeInterval(QString::fromUtf8(c.text), c.type, parts);
        EXPECT_EQ(parts, c.expected) << c.text;
    }
}

// Every field of the unit must be written and nothing may follow: DAY_SECOND refuses '1 2:3' and
// HOUR_SECOND refuses '1:2:3:4'. 4294967296 is 2^32, one more than a quint32 holds. The ten-digit
// fraction is refused although 1234567890 itself would fit in 32 bits. Signs and leading blanks
// are not skipped.
TEST(Intervals, DecodeRaisesOnTextThatIsNotTheUnitsForm)
{
    const struct {
        const char *text;
        TCIntervalType type;
    } cases[] = {
        {"'1:x'", itHourMinute},
        {"'130'", itHourMinute},
        {"-1", itDay},
        {"1.5", itDay},
        {"4294967296", itSecond},
        {"", itYear},
        {"''", itYear},
        {"' 5'", itMinute},
        {"'1-'", itYearMonth},
        {"'1 2:3'", itDaySecond},
        {"'5'", itSecondMicrosecond},
        {"'5.'", itSecondMicrosecond},
        {"'5.1234567890'", itSecondMicrosecond},
        {"'1:2:3:4'", itHourSecond},
        {"1", TCIntervalType(21)},
    };
    for (const auto &c : cases) {
        // Fresh parts for each row; what they hold after a raise is not checked.
        TCIntervalParts parts;
        EXPECT_THROW(DecodeInterval(QString::fromUtf8(c.text), c.type, parts), EConvertError) << c.text;
    }
}

// The bare texts, quoted once, are what the server takes for an event's schedule, and what it
// gives back in information_schema reads as the same parts.
TEST(Intervals, ServerAcceptsAndGivesBackTheSameParts)
{
    // Indexed by TCIntervalType, so the order must be that of the enumeration, with the empty
    // entry for itUnknown. The combined units with microseconds have no entry, so a case with a
    // fraction beside other parts would read past the end.
    static const char *const keywords[] = {
        "",           "YEAR",       "QUARTER",     "MONTH",       "DAY",           "HOUR",
        "MINUTE",     "WEEK",       "SECOND",      "MICROSECOND", "YEAR_MONTH",    "DAY_HOUR",
        "DAY_MINUTE", "DAY_SECOND", "HOUR_MINUTE", "HOUR_SECOND", "MINUTE_SECOND",
    };
    // Escaping can double each byte, and one more is needed for the closing zero, hence twice the
    // size plus one. Only the returned length is taken over, not the rest of the buffer.
    const auto quoted = [](const QString &text) {
        const QByteArray bytes = text.toUtf8();
        QByteArray target(bytes.size() * 2 + 1, '\0');
        const unsigned long n = EscapeStringLiteral("utf8mb4", false, target.data(), bytes.constData(), bytes.size());
        return u'\'' + QString::fromUtf8(target.constData(), qsizetype(n)) + u'\'';
    };
    TestDatabase db;
    SideConnection side;
    const TCIntervalParts cases[] = {
        Parts({{'Y', 1}, {'O', 2}}),  Parts({{'D', 1}, {'H', 2}}),
        Parts({{'D', 1}, {'M', 5}}),  Parts({{'D', 2}, {'H', 3}, {'M', 4}, {'S', 5}}),
        Parts({{'H', 1}, {'M', 30}}), Parts({{'H', 36}, {'S', 1}}),
        Parts({{'M', 5}, {'S', 7}}),  Parts({{'W', 3}}),
        Parts({{'M', 90}}),           Parts({{'Q', 1}}),
        Parts({{'S', 59}}),           Parts({{'Y', 2}}),
    };
    int n = 0;
    for (const auto &parts : cases) {
        QString text;
        TCIntervalType type;
        ASSERT_TRUE(EncodeInterval(parts, text, type));
        // The units up to itMicrosecond in the enumeration are single numbers and go into the
        // statement bare. The combined ones after it contain blanks, colons or dashes and need
        // quotes.
        const bool plain = type <= itMicrosecond;
        const QString name = u"e%1"_s.arg(n++);
        // Events get the names e0, e1 and so on, so each case finds its own row in
        // information_schema.
        side.Query(u"CREATE EVENT `%1`.`%2` ON SCHEDULE EVERY %3 %4 DO SELECT 1"_s.arg(
            db.Name(), name, plain ? text : quoted(text), QString::fromLatin1(keywords[type])));
        // Reads back the two columns from which the schedule is rebuilt, the value and its unit.
        const auto rows = side.Query(u"SELECT INTERVAL_VALUE, INTERVAL_FIELD FROM information_schema.EVENTS "
                                     "WHERE EVENT_SCHEMA = '%1' AND EVENT_NAME = '%2'"_s.arg(db.Name(), name));
        // ASSERT and not EXPECT, because the lines below read the first row.
        ASSERT_EQ(rows.size(), 1u) << text.toStdString();
        EXPECT_EQ(rows[0][1], QString::fromLatin1(keywords[type]));
        TCIntervalParts back;
        // The parts are compared and not the texts, so the server is free in how it writes the
        // same interval.
        DecodeInterval(rows[0][0], type, back);
        EXPECT_EQ(back, parts) << text.toStdString() << " read back as " << rows[0][0].toStdString();
    }

    // The server keeps hours beyond a day as they were given.
    side.Query(u"CREATE EVENT `%1`.`long` ON SCHEDULE EVERY '36:0:0' HOUR_SECOND DO SELECT 1"_s.arg(db.Name()));
    TCIntervalParts back;
    // EncodeInterval writes 36 hours alone as HOUR "36", so this HOUR_SECOND form had to be
    // spelled out in the statement. Its value must come back as 36 hours, neither wrapped at 24
    // nor split into days.
    DecodeInterval(side.Value(u"SELECT INTERVAL_VALUE FROM information_schema.EVENTS WHERE EVENT_SCHEMA = "
                              "'%1' AND EVENT_NAME = 'long'"_s.arg(db.Name())),
                   itHourSecond, back);
    EXPECT_EQ(back, Parts({{'H', 36}}));
}

} // namespace
