/*
 * Checks the conversions between MySQL date, time and time stamp text and the value types that
 * hold them, in both directions. Most checks are rows of one table: a row holds a deferred
 * conversion, and the loop under the table runs it and compares its text, or looks for an expected
 * part in the message of its EConvertError. Values that were read are rendered by the Show
 * functions here, so a fault in a writer cannot hide one in a reader. Shorter tests cover the
 * count of fraction digits, a short date format with a two-digit year, and texts that must survive
 * reading and writing unchanged.
 */
#include "access/MySQLValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace {

using namespace vx;

constexpr qint64 Second = 1'000'000;
// 3'600'000'000 microseconds, more than 32 bits hold, so expressions built on it need qint64
// throughout.
constexpr qint64 Hour = 3600 * Second;

// Left at its defaults, under which dates read and write as 2005-03-07 and the zero date as
// 0000-00-00.
const TFormatSettings Server;
const QString TimeFormat = QStringLiteral("%H:%m:%s");

QString S(const char *text) { return QString::fromUtf8(text); }

// Shown independently of the writers under test.
QString Clock(qint64 us)
{
    // Hours are not reduced modulo 24, so a count past the end of the day shows as hour 24 or more
    // instead of wrapping to a plausible time. For 50'700'000'000 the parts are 14 hours, 845 % 60
    // = 5 minutes and 0 seconds: 14:05:00.000000.
    return QString::asprintf("%02lld:%02lld:%02lld.%06lld", us / Hour, us / (60 * Second) % 60, us / Second % 60,
                             us % Second);
}
// The three kinds of date get distinct forms, "zero", "parts 2005/3/0" and "2005-03-07", so a
// reader that picks the wrong kind fails even if its numbers are right.
QString ShowDate(bool zero, const QDate &date, const std::optional<TMySQLDateParts> &parts)
{
    // Parts win over the other two fields, so a value that has parts and also the zero flag shows
    // as parts.
    if (parts)
        return QString::asprintf("parts %d/%d/%d", parts->Year, parts->Month, parts->Day);
    // An invalid QDate gives an empty string, so a value with no date, no parts and no zero flag
    // matches none of the expected texts.
    return zero ? S("zero") : date.toString(Qt::ISODate);
}
QString Show(const TMySQLDate &v) { return ShowDate(v.Zero, v.Date, v.ZeroParts); }
// The time is shown for the zero date and for zero parts too, since both can carry one: "zero
// 10:00:00.000000".
QString Show(const TMySQLDateTime &v) { return ShowDate(v.Zero, v.Date, v.ZeroParts) + u' ' + Clock(v.Microseconds); }
// Gives signed seconds with the shortest exact fraction: -45'005'500'000 has -45005 whole seconds
// and a remainder of -500000, which becomes ".500000" and then ".5", so "-45005.5".
QString ShowSeconds(TMySQLTime us)
{
    QString text = QString::number(us / Second);
    // Division truncates toward zero, so half a second below zero gives a plain "0" and its sign
    // must be put back. Exactly -1 second is excluded because its number already reads "-1".
    if (us < 0 && us > -Second)
        text.prepend(u'-');
    if (us % Second != 0) {
        // The remainder has the sign of the count, hence the abs. Padding to six digits keeps the
        // place value: 1 microsecond is ".000001", not ".1".
        text += u'.' + QString::number(std::abs(us % Second)).rightJustified(6, u'0');
        // Stops at a nonzero digit at the latest, as the remainder is not 0 here; neither the
        // point nor the whole seconds can be reached.
        while (text.endsWith(u'0'))
            text.chop(1);
    }
    return text;
}
// Fields are printed as they stand, without going through a QDate, so a time stamp with day 0 or
// all zeros stays visible as such.
QString Show(const TSQLTimeStamp &s)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", s.Year, s.Month, s.Day, s.Hour, s.Minute, s.Second);
}

// Nothing is checked here: a row may pass 24 * Hour on purpose, to see the writer refuse it.
TMySQLDateTime At(int y, int m, int d, qint64 us = 0) { return {false, QDate(y, m, d), us, {}}; }
TMySQLDateTime ZeroAt(qint64 us) { return {true, QDate(), us, {}}; }
// Accepts parts that are no proper zero-part date, such as month 13 or 2001-1-1, which the table
// needs for the writer's refusals.
TMySQLDate Parts(int y, int m, int d) { return {false, QDate(), TMySQLDateParts{y, m, d}}; }
TMySQLDateTime PartsAt(int y, int m, int d, qint64 us) { return {false, QDate(), us, TMySQLDateParts{y, m, d}}; }
TSQLTimeStamp Stamp(int y, int mo, int d, int h, int mi, int s)
{
    // Braces do not allow narrowing from int, hence the casts; the arguments must fit 16 bits. The
    // seventh field stays 0 and is not shown by Show either.
    return {qint16(y), quint16(mo), quint16(d), quint16(h), quint16(mi), quint16(s), 0};
}

using Call = std::function<QString()>;
// The conversion runs when the Call is invoked, not when the table is built, so its exception
// arises inside the loop's try. The lambda copies the pointer and not the text, which is fine for
// string literals but not for a temporary buffer.
Call ReadDate(const char *text) { return [=] { return Show(StrToMySQLDate(S(text), Server)); }; }
Call WriteDate(TMySQLDate value) { return [=] { return MySQLDateToStr(Server, value); }; }
Call ReadDateTime(const char *text) { return [=] { return Show(StrToMySQLDateTime(S(text), Server)); }; }
// With 0 decimals a real date at midnight is expected without its time, "2005-03-07"; with 3 it is
// "2005-03-07 00:00:00.000". Extra digits are cut, not rounded: .123999 gives .123.
Call WriteDateTime(TMySQLDateTime value, int decimals = 0)
{
    return [=] { return MySQLDateTimeToStr(Server, value, decimals); };
}
// The result is compared in seconds, so 12:30:05 is expected as 12 * 3600 + 30 * 60 + 5 = 45005
// and the maximum 838:59:59 as 3020399.
Call ReadTime(const char *text, const char *format = "%H:%m:%s")
{
    return [=] { return ShowSeconds(StrToMySQLTime(S(text), S(format))); };
}
Call WriteTime(TMySQLTime value, int decimals = 0, const char *format = "%H:%m:%s")
{
    return [=] { return MySQLTimeToStr(value, S(format), decimals); };
}
// In a picture "mm" can mean month or minutes. This direction takes it as minutes only directly
// after the hours: "hhmmss" gives %H%i%s, but "hh:mm:ss" gives %H:%m:%s.
Call ToServerFormat(const char *picture) { return [=] { return DateFormatToMySQLFormat(S(picture)); }; }
Call ToPicture(const char *format) { return [=] { return MySQLFormatToDateFormat(S(format)); }; }
// Takes a server format such as "%y%m%d", while WriteStamp takes a picture such as "yymmdd".
Call ReadStamp(const char *text, const char *format)
{
    return [=] { return Show(StrToMySQLTimeStamp(S(text), S(format))); };
}
// Here "mm" counts as minutes even when a separator follows the hours: "hh:mm" gives "07:08",
// while "dd.mm.yy" gives the month. That differs from the rule for ToServerFormat.
Call WriteStamp(TSQLTimeStamp stamp, const char *picture)
{
    return [=] { return MySQLTimeStampToStr(stamp, S(picture)); };
}
// Days count from 1899-12-30, and the time of day moves away from zero on both sides: noon on
// 1899-12-29 is day -1 with 0.5 added to its size, -1.5. Six decimals resolve about 0.09 seconds,
// so finer differences are left to the round trips.
Call ToDays(TMySQLDateTime value) { return [=] { return QString::number(MySQLDateTimeToDouble(value), 'f', 6); }; }
// Undoes the same scheme: -1.5 is day -1, 1899-12-29, and half a day after its midnight. Whole
// part -693593 is expected to read as the zero date, although 0001-01-01 has that number too.
Call FromDays(double value) { return [=] { return Show(DoubleToMySQLDateTime(value)); }; }

// Expected text, or "!" and a part of the conversion error's message.
TEST(MySQLValues, Conversions)
{
    struct Case {
        const char *name;
        // One type for all conversions, so that readers and writers of different values share a
        // table.
        Call call;
        const char *expected;
    };
    // NaN compares false with every bound, so a check for "below the minimum or above the maximum"
    // alone would let it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"zero date", ReadDate("0000-00-00"), "zero"},
        {"0001-01-01 is a real date", ReadDate("0001-01-01"), "0001-01-01"},
        {"date", ReadDate("2005-03-07"), "2005-03-07"},
        {"one-digit parts", ReadDate("2005-3-7"), "2005-03-07"},
        // Zero parts other than the zero date: values the server keeps without NO_ZERO_IN_DATE.
        {"zero month and day", ReadDate("2005-00-00"), "parts 2005/0/0"},
        {"zero day", ReadDate("2005-03-00"), "parts 2005/3/0"},
        {"zero year", ReadDate("0000-03-07"), "parts 0/3/7"},
        {"zero year and month", ReadDate("0000-00-01"), "parts 0/0/1"},
        {"zero day of February", ReadDate("2004-02-00"), "parts 2004/2/0"},
        {"year 0 is no leap year", ReadDate("0000-02-29"), "!'0000-02-29' is not a valid date"},
        {"zero day, month 13", ReadDate("2005-13-00"), "!not a valid date"},
        {"zero month, day 32", ReadDate("2005-00-32"), "!not a valid date"},
        {"zero year, no such day", ReadDate("0000-04-31"), "!not a valid date"},
        {"no such day", ReadDate("2005-02-29"), "!'2005-02-29' is not a valid date"},
        {"date with a time", ReadDate("2005-03-07 10:00:00"), "!not a valid date"},
        {"other separator", ReadDate("2005/03/07"), "!not a valid date"},
        {"five-digit year", ReadDate("20050-03-07"), "!not a valid date"},
        {"empty date", ReadDate(""), "!not a valid date"},
        {"write zero date", WriteDate({true, {}, {}}), "0000-00-00"},
        {"write 0001-01-01", WriteDate({false, QDate(1, 1, 1), {}}), "0001-01-01"},
        {"write date", WriteDate({false, QDate(2005, 3, 7), {}}), "2005-03-07"},
        {"write a year before 1", WriteDate({false, QDate(-1, 12, 31), {}}), "!outside the years"},
        {"write no date", WriteDate({}), "!not valid"},
        {"write zero parts", WriteDate(Parts(2001, 0, 0)), "2001-00-00"},
        {"write zero year", WriteDate(Parts(0, 0, 1)), "0000-00-01"},
        {"write zero parts with a month 13", WriteDate(Parts(2001, 13, 0)), "!2001-13-00 is not a valid date"},
        {"write zero parts that are none", WriteDate(Parts(2001, 1, 1)), "!not a valid date"},

        {"zero date with a time", ReadDateTime("0000-00-00 10:00:00"), "zero 10:00:00.000000"},
        {"zero date alone", ReadDateTime("0000-00-00"), "zero 00:00:00.000000"},
        {"zero date, time without blank", ReadDateTime("0000-00-0010:00:00"), "!not a valid date and time"},
        {"date and time", ReadDateTime("2005-03-07 14:05:00"), "2005-03-07 14:05:00.000000"},
        {"date alone is midnight", ReadDateTime("2005-03-07"), "2005-03-07 00:00:00.000000"},
        {"0001-01-01 with a time", ReadDateTime("0001-01-01 00:00:01"), "0001-01-01 00:00:01.000000"},
        {"six fraction digits", ReadDateTime("2020-01-02 03:04:05.123456"), "2020-01-02 03:04:05.123456"},
        {"one fraction digit", ReadDateTime("2020-01-02 03:04:05.5"), "2020-01-02 03:04:05.500000"},
        {"seven fraction digits", ReadDateTime("2020-01-02 03:04:05.1234567"), "!not a valid date and time"},
        {"empty fraction", ReadDateTime("2020-01-02 03:04:05."), "!not a valid date and time"},
        {"hour 24", ReadDateTime("2005-03-07 24:00:00"), "!not a valid date and time"},
        {"blank without a time", ReadDateTime("2005-03-07 "), "!not a valid date and time"},
        {"zero parts with a time", ReadDateTime("0000-00-01 10:20:30"), "parts 0/0/1 10:20:30.000000"},
        {"zero parts with a fraction", ReadDateTime("2005-00-00 00:00:00.000001"), "parts 2005/0/0 00:00:00.000001"},
        {"zero parts alone", ReadDateTime("2005-03-00"), "parts 2005/3/0 00:00:00.000000"},
        {"zero parts, no such day", ReadDateTime("2005-00-32 10:00:00"), "!not a valid date and time"},
        {"empty date-time", ReadDateTime(""), "!not a valid date and time"},
        {"write zero date with a time", WriteDateTime(ZeroAt(10 * Hour)), "0000-00-00 10:00:00"},
        {"write zero date at midnight", WriteDateTime(ZeroAt(0)), "0000-00-00 00:00:00"},
        {"write midnight", WriteDateTime(At(2005, 3, 7)), "2005-03-07"},
        {"write midnight with decimals", WriteDateTime(At(2005, 3, 7), 3), "2005-03-07 00:00:00.000"},
        {"write a time", WriteDateTime(At(2005, 3, 7, 14 * Hour + 5 * 60 * Second)), "2005-03-07 14:05:00"},
        {"write a fraction with 6", WriteDateTime(At(2020, 1, 2, 3 * Hour + 123456), 6), "2020-01-02 03:00:00.123456"},
        {"write a fraction with 3 cuts", WriteDateTime(At(2020, 1, 2, 3 * Hour + 123999), 3),
         "2020-01-02 03:00:00.123"},
        {"write a fraction with 0", WriteDateTime(At(2020, 1, 2, 3 * Hour + 999999)), "2020-01-02 03:00:00"},
        {"decimals beyond 6", WriteDateTime(At(2020, 1, 2, 3 * Hour + 123456), 31), "2020-01-02 03:00:00.123456"},
        {"write a time beyond the day", WriteDateTime(At(2020, 1, 2, 24 * Hour)), "!no time of day"},
        {"write zero parts with a time", WriteDateTime(PartsAt(0, 0, 1, 10 * Hour + 20 * 60 * Second + 30 * Second)),
         "0000-00-01 10:20:30"},
        {"write zero parts at midnight", WriteDateTime(PartsAt(2001, 0, 0, 0)), "2001-00-00"},
        {"write zero parts with 6", WriteDateTime(PartsAt(2001, 0, 0, 1), 6), "2001-00-00 00:00:00.000001"},
        {"write zero parts out of range", WriteDateTime(PartsAt(2001, 0, 32, 0)), "!not a valid date"},

        {"TIME", ReadTime("12:30:05"), "45005"},
        {"negative TIME", ReadTime("-12:30:05"), "-45005"},
        {"TIME maximum", ReadTime("838:59:59"), "3020399"},
        {"TIME minimum with fraction", ReadTime("-838:59:59.999999"), "-3020399.999999"},
        {"TIME beyond the maximum", ReadTime("839:00:00"), "!'839:00:00' is not a valid time"},
        {"60 minutes", ReadTime("12:60:00"), "!not a valid time"},
        {"60 seconds", ReadTime("12:00:60"), "!not a valid time"},
        {"minus one second", ReadTime("-00:00:01"), "-1"},
        {"one-digit hour", ReadTime("1:02:03"), "3723"},
        {"plus sign", ReadTime("+01:00:00"), "3600"},
        {"one-digit minutes", ReadTime("12:3:04"), "!not a valid time"},
        {"fraction", ReadTime("-12:30:05.500"), "-45005.5"},
        {"seven fraction digits", ReadTime("00:00:00.1234567"), "!not a valid time"},
        {"fraction point only", ReadTime("12:30:05."), "!not a valid time"},
        {"no seconds", ReadTime("12:30"), "!not a valid time"},
        {"trailing blank", ReadTime("12:30:05 "), "!not a valid time"},
        {"letters", ReadTime("1a:00:00"), "!not a valid time"},
        {"sign only", ReadTime("-"), "!not a valid time"},
        {"empty TIME", ReadTime(""), "!not a valid time"},
        {"%i for minutes", ReadTime("12:30:05", "%H:%i:%s"), "45005"},
        {"separators of the format", ReadTime("12.30.05", "%H.%i.%s"), "45005"},
        {"separators not of the format", ReadTime("12:30:05", "%H.%i.%s"), "!not a valid time"},
        {"date letter in a TIME format", ReadTime("12:30", "%H:%p"), "!Unknown conversion type x"},
        {"write TIME", WriteTime(45005 * Second), "12:30:05"},
        {"write negative TIME", WriteTime(-45005 * Second), "-12:30:05"},
        {"write TIME maximum", WriteTime(3020399 * Second), "838:59:59"},
        {"write seconds only", WriteTime(5 * Second), "00:00:05"},
        {"write minus one second", WriteTime(-Second), "-00:00:01"},
        {"write fraction with 3", WriteTime(-45005 * Second - Second / 2, 3), "-12:30:05.500"},
        {"write fraction with 6", WriteTime(MaxMySQLTime, 6, "%H:%i:%s"), "838:59:59.999999"},
        {"write fraction with 0", WriteTime(Second + 1), "00:00:01"},
        {"write beyond the range", WriteTime(MaxMySQLTime + 1, 6), "!outside the TIME range"},

        {"picture to server format", ToServerFormat("yyyymmddhhmmss"), "%Y%m%d%H%i%s"},
        {"minutes only directly after h", ToServerFormat("hh:mm:ss"), "%H:%m:%s"},
        {"upper-case month", ToServerFormat("yyyy/MM/dd"), "%Y/%m/%d"},
        {"two-digit year", ToServerFormat("yymmddhhmm"), "%y%m%d%H%i"},
        {"server format to picture", ToPicture("%H:%m:%s"), "hh:mm:ss"},
        {"%i to picture", ToPicture("%Y-%m-%d %k:%i:%S"), "yyyy-mm-dd hh:mm:ss"},
        {"other letters to picture", ToPicture("%M %D %e %c %h %l %p"), "mmmm dddd d m h n x"},

        {"time stamp", ReadStamp("041231235959", "%y%m%d%H%i%s"), "2004-12-31 23:59:59"},
        {"four-digit year", ReadStamp("20041231235959", "%Y%m%d%H%i%s"), "2004-12-31 23:59:59"},
        {"year 70", ReadStamp("700101", "%y%m%d"), "1970-01-01 00:00:00"},
        {"year 69", ReadStamp("691231", "%y%m%d"), "2069-12-31 00:00:00"},
        {"zero time stamp", ReadStamp("00000000000000", "%Y%m%d%H%i%s"), "0000-00-00 00:00:00"},
        {"literal skips a character", ReadStamp("04-12", "%y-%m"), "2004-12-00 00:00:00"},
        {"trailing % unread", ReadStamp("0412", "%y%m%"), "2004-12-00 00:00:00"},
        {"not a number", ReadStamp("04x231", "%y%m%d"), "!'x2' is not a valid integer value"},
        {"text too short", ReadStamp("04", "%y%m"), "!'' is not a valid integer value"},
        {"unknown letter", ReadStamp("04", "%q"), "!Unknown conversion type q"},
        {"write time stamp", WriteStamp(Stamp(2004, 12, 31, 23, 59, 59), "yyyymmddhhmmss"), "20041231235959"},
        {"write two-digit year", WriteStamp(Stamp(2004, 12, 31, 23, 59, 59), "yymmddhhmm"), "0412312359"},
        {"single letters", WriteStamp(Stamp(2004, 3, 5, 7, 8, 9), "d.h.m"), "5.7.8"},
        {"minutes after a separator", WriteStamp(Stamp(2004, 3, 5, 7, 8, 9), "hh:mm"), "07:08"},
        {"month after a separator", WriteStamp(Stamp(2004, 3, 5, 7, 8, 9), "dd.mm.yy"), "05.03.04"},
        {"any letter case", WriteStamp(Stamp(2004, 3, 5, 7, 8, 9), "YYYY-MM-DD HH:MM:SS"), "2004-03-05 07:08:09"},
        {"year 5 by yyyy", WriteStamp(Stamp(5, 1, 1, 0, 0, 0), "yyyy"), "0005"},
        {"year 5 by yy", WriteStamp(Stamp(5, 1, 1, 0, 0, 0), "yy"), "05"},

        {"day zero", ToDays(At(1899, 12, 30)), "0.000000"},
        {"negative count adds its time", ToDays(At(1899, 12, 29, 12 * Hour)), "-1.500000"},
        {"recent date", ToDays(At(2005, 3, 7, 6 * Hour)), "38418.250000"},
        {"zero date with a time", ToDays(ZeroAt(10 * Hour)), "-693593.416667"},
        {"0001-01-01 as a number", ToDays(At(1, 1, 1)), "-693593.000000"},
        {"zero parts have no number", ToDays(PartsAt(2001, 0, 0, 0)), "!has no day count"},
        {"from a negative count", FromDays(-1.5), "1899-12-29 12:00:00.000000"},
        {"from a recent count", FromDays(38418.25), "2005-03-07 06:00:00.000000"},
        {"from the zero date with a time", FromDays(-693593.5), "zero 12:00:00.000000"},
        {"from before the zero date", FromDays(-700000), "zero 00:00:00.000000"},
        {"rounding carries into the next day", FromDays(0.999999999999), "1899-12-31 00:00:00.000000"},
        {"from no number", FromDays(nan), "!not a valid date and time value"},
        {"from beyond year 9999", FromDays(2958466), "!not a valid date and time value"},
    };
    for (const Case &c : cases) {
        // Names the row in a failure; the line number is the same for each of them.
        SCOPED_TRACE(c.name);
        const QString expected = S(c.expected);
        // Only conversion errors are expected. An exception of another type leaves the loop, and
        // the rows after it do not run.
        try {
            const QString result = c.call();
            // Also catches a missing error: a conversion that should have failed but returns text
            // is compared with the "!" string and does not match.
            EXPECT_EQ(result.toStdString(), expected.toStdString());
        } catch (const EConvertError &e) {
            // An error where text was expected is recorded without ending the test, so the
            // remaining rows still run.
            if (!expected.startsWith(u'!'))
                ADD_FAILURE() << "unexpected error: " << e.what();
            else
                EXPECT_TRUE(e.Message().contains(expected.mid(1))) << e.what();
        }
    }
}

TEST(MySQLValues, FractionDigitsNeeded)
{
    // The digits needed are those left once trailing zeros go: 120000 is .12, so 2, and 100 is
    // .0001, so 4. Whole hours add nothing, and a negative count needs as many as its positive
    // twin.
    const std::pair<qint64, int> cases[] = {
        {0, 0}, {Second, 0}, {1, 6}, {500000, 1}, {120000, 2}, {123456, 6}, {Hour + 100, 4}, {-1, 6}, {-Second / 2, 1},
    };
    for (const auto &[us, digits] : cases)
        EXPECT_EQ(FractionDigits(us), digits) << us;
}

TEST(MySQLValues, OtherDateFormats)
{
    TFormatSettings german;
    // Two-digit years lose the century, so reading has to choose one; the checks below pin the
    // turn between 69, read as 2069, and 70, read as 1970.
    german.ShortDateFormat = S("dd.MM.yy");
    german.DateSeparator = u'.';
    EXPECT_EQ(ZeroDateStr(Server), S("0000-00-00"));
    EXPECT_EQ(ZeroDateStr(german), S("00.00.00"));
    // All zeros must be the zero date before any century is added, not a date in the year 2000.
    EXPECT_TRUE(StrToMySQLDate(u"00.00.00", german).Zero);
    EXPECT_EQ(StrToMySQLDate(u"07.03.69", german).Date, QDate(2069, 3, 7));
    EXPECT_EQ(StrToMySQLDate(u"07.03.70", german).Date, QDate(1970, 3, 7));
    EXPECT_EQ(MySQLDateToStr(german, {false, QDate(2005, 3, 7), {}}), S("07.03.05"));
    // Compares text only: it shows that the zero day survives, not which century the year was
    // given.
    EXPECT_EQ(MySQLDateToStr(german, StrToMySQLDate(u"00.03.05", german)), S("00.03.05"));
    // A zero month does not switch off the range check of the day.
    EXPECT_THROW(StrToMySQLDate(u"32.00.05", german), EConvertError);
}

// Each text must already be in the form the writer produces. "2005-3-7" can be read but would come
// back as "2005-03-07", so it cannot stand here.
TEST(MySQLValues, RoundTrips)
{
    for (const char *text : {"0000-00-00", "0001-01-01", "2005-03-07", "9999-12-31", "2001-00-00", "0000-00-01", "0000-02-28"})
        EXPECT_EQ(MySQLDateToStr(Server, StrToMySQLDate(S(text), Server)), S(text));

    // The number is the decimals to write and must match the text's fraction, or the digits would
    // not come back. With 0, midnight is written only for the zero date, so the real date and the
    // zero parts stand here without a time.
    const std::vector<std::pair<const char *, int>> dateTimes = {
        {"0000-00-00 00:00:00", 0},        {"0000-00-00 10:00:00", 0},        {"0001-01-01 23:59:59", 0},
        {"2005-03-07", 0},                 {"2005-03-07 14:05:00", 0},        {"2020-01-02 03:04:05.123456", 6},
        {"2020-01-02 03:04:05.120", 3},    {"2020-01-02 00:00:00.000000", 6}, {"0000-00-00 10:00:00.5", 1},
        {"0000-00-01 10:20:30", 0},        {"2001-00-00", 0},                 {"2001-00-00 00:00:00.000001", 6},
    };
    for (const auto &[text, decimals] : dateTimes)
        EXPECT_EQ(MySQLDateTimeToStr(Server, StrToMySQLDateTime(S(text), Server), decimals), S(text));

    // "-00:00:01" matters because its hours are 0 and carry no sign; the minus must come from the
    // whole value.
    const std::vector<std::pair<const char *, int>> times = {
        {"00:00:00", 0},      {"-00:00:01", 0},        {"838:59:59", 0}, {"-838:59:59.999999", 6},
        {"-12:30:05.500", 3}, {"100:00:00.000001", 6},
    };
    for (const auto &[text, decimals] : times)
        EXPECT_EQ(MySQLTimeToStr(StrToMySQLTime(S(text), TimeFormat), TimeFormat, decimals), S(text));

    // Old TIMESTAMP(n) formats, written back by the picture of their format.
    const std::vector<std::pair<const char *, const char *>> stamps = {
        {"041231235959", "%y%m%d%H%i%s"}, {"20041231235959", "%Y%m%d%H%i%s"}, {"0412312359", "%y%m%d%H%i"},
        {"691231", "%y%m%d"},             {"7001", "%y%m"},                   {"00000000", "%Y%m%d"},
    };
    for (const auto &[text, format] : stamps) {
        const QString picture = MySQLFormatToDateFormat(S(format));
        // Holds only for formats that use the letters the way back produces. "%k:%i:%S" becomes
        // "hh:mm:ss", which returns as "%H:%m:%s", so such a format cannot be added to this list.
        EXPECT_EQ(DateFormatToMySQLFormat(picture), S(format));
        // The century is guessed on reading and dropped again on writing: "691231" becomes 2069
        // and then "69". In "7001" the day stays 0, and the picture does not ask for it.
        EXPECT_EQ(MySQLTimeStampToStr(StrToMySQLTimeStamp(S(text), S(format)), picture), S(text));
    }

    // The number view keeps microseconds for recent dates.
    for (const TMySQLDateTime &value :
         {At(2020, 1, 2, 3 * Hour + 123456), At(1899, 12, 29, 5 * Hour + 1), At(1899, 12, 30, 1), ZeroAt(10 * Hour)}) {
        // Near day 43832, which is 2020-01-02, neighbouring doubles lie about 0.6 microseconds
        // apart, close enough to restore each microsecond. Near -693593 they are about 10
        // microseconds apart, so the zero date is tried with a whole hour.
        const TMySQLDateTime back = DoubleToMySQLDateTime(MySQLDateTimeToDouble(value));
        EXPECT_EQ(Show(back), Show(value));
    }
}

} // namespace
