/*
 * Checks the filter, the sort comparison and the key lookup that work on values held in memory,
 * without a server. Small helpers build typed values, a Record lists them by field name, and
 * LookupIn turns that record into the callback through which a TLocalFilter fetches its fields.
 * The tests mostly run tables of cases: a filter is built from its text, where a parse error
 * surfaces as EDatabaseError, and is then asked whether a record matches. CompareLocalValues and
 * LocateMatches take values directly and need no filter. Text cases depend on the default locale,
 * which is set during static initialisation, before the tests run.
 */
#include "access/LocalFilter.h"

#include "access/Errors.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

using namespace vx;
using K = TLocalValueKind;

// Text order follows the default locale; pin one so that the cases hold everywhere.
const bool LocalePinned = [] {
    // The lambda exists for this side effect; the bool only gives the static initialiser something
    // to store.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    return true;
}();

// Time values are counted in microseconds: 3600 seconds times 1,000,000.
constexpr qint64 Hour = 3'600'000'000LL;

// The bytes are read as UTF-8, so "\xC3\xA9" becomes the single character é and not two Latin-1
// characters.
TLocalValue T(const char *s) { return {QString::fromUtf8(s), K::Text}; }
TLocalValue I(qint64 v) { return {QVariant::fromValue(v), K::Integer}; }
// Needed beside I() because values above 9223372036854775807 do not fit a signed 64-bit integer;
// 18446744073709551615 would turn into -1.
TLocalValue U(quint64 v) { return {QVariant::fromValue(v), K::Unsigned}; }
TLocalValue F(double v) { return {QVariant::fromValue(v), K::Float}; }
// A decimal travels as its digits in a string. A double could not tell 1.0000000000000000000001
// from 1, and a case below depends on that difference.
TLocalValue Dec(const char *s) { return {QString::fromLatin1(s), K::Decimal}; }
TLocalValue D(int y, int m, int d) { return {QDate(y, m, d), K::Date}; }
// Differences between dates and times count in days: 12:00 on 2 January minus the date 2 January
// is expected to be 0.5.
TLocalValue DT(int y, int m, int d, int h, int mi, int s = 0)
{
    return {QDateTime(QDate(y, m, d), QTime(h, mi, s)), K::DateTime};
}
// A signed count of microseconds and not a QTime, because a QTime ends before 24 hours and cannot
// be negative, while the cases use 100 hours and minus one hour.
TLocalValue Tm(qint64 us) { return {QVariant::fromValue(us), K::Time}; }
// The length is taken from the terminating zero, so a value built here cannot contain a zero byte.
TLocalValue By(const char *s) { return {QByteArray(s), K::Bytes}; }
// An empty QVariant is what marks NULL; the kind stays beside it, as a NULL in an integer column
// still has the column's kind.
TLocalValue Null(K kind = K::Text) { return {QVariant(), kind}; }
// The QVariant does hold a QDate, only an invalid one, so this is a value and not NULL. The cases
// expect it to have the year 0 and to come before 0001-01-01.
TLocalValue ZeroDate() { return {QDate(), K::Date}; }

using Record = std::vector<std::pair<const char *, TLocalValue>>;

// The returned callback keeps a reference to the record and not a copy, so the record must outlive
// it. Passing a temporary record and storing the callback would leave it dangling.
TLocalFieldLookup LookupIn(const Record &record)
{
    return [&record](const QString &name) -> std::optional<TLocalValue> {
        // The first field with a fitting name wins. Ignoring case here is what lets upper(name)
        // find the field Name.
        for (const auto &[field, value] : record)
            if (name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
                return value;
        // An unknown field gives no value at all, which is different from a value that is NULL.
        // The case NOT (Missing = 1) relies on it and expects no match.
        return std::nullopt;
    };
}

// Both flags off: texts compare exactly, and a trailing * in a compared text stands for any
// ending.
constexpr TFilterOptions Plain{};
// The first flag makes text comparison ignore case.
constexpr TFilterOptions CaseInsensitive{true, false};
// The second flag switches the trailing * off, so 'Sm*' equals just the three characters Sm*.
constexpr TFilterOptions NoPartial{false, true};

// The expected results describe the filter language itself: operators, NULL rules, conversions
// between kinds, functions and ways to quote a field name. Each case is independent of the others.
TEST(LocalFilter, EvaluatesRecords)
{
    struct Case {
        const char *expression;
        // The same expression and record can differ by options alone: Name = 'Sm*' matches Smith
        // under Plain but not under NoPartial.
        TFilterOptions options;
        // Only the fields that the expression needs are listed. The GETDATE case has an empty
        // record, because it reads no field.
        Record record;
        // Whether the filter accepts the record. False, NULL and a failed comparison all give
        // false here, so pairs of cases tell them apart: with Code = 'abc', both Code > 5 and NOT
        // (Code > 5) are expected to be false.
        bool matches;
    };
    // Several results are chosen to expose a wrong rule. A / B * 3 with 2 and 3 is 2, where
    // integer division would give 0. -7 MOD 3 is -1, as the remainder takes the sign of the
    // dividend. 4611686018427387904 * 4 is 2 to the power of 64, which would wrap to 0 in 64 bits.
    // Flags AND 4 keeps bit 4 of 6 but gives 0 for 3, and NOT of -1 is 0. SUBSTRING counts from 1,
    // and a length that is left out or 0 takes the whole text.
    const Case cases[] = {
        // LIKE: * ? and sets, case ignored; % and _ are plain characters.
        {"Name LIKE 'a*'", Plain, {{"Name", T("abc")}}, true},
        {"Name LIKE 'a*'", Plain, {{"Name", T("ABC")}}, true},
        {"Name LIKE 'a*'", Plain, {{"Name", T("xabc")}}, false},
        {"Name LIKE 'a%'", Plain, {{"Name", T("a%")}}, true},
        {"Name LIKE 'a%'", Plain, {{"Name", T("abc")}}, false},
        {"Name LIKE 'a_c'", Plain, {{"Name", T("abc")}}, false},
        {"Name LIKE '?b[c-e]'", Plain, {{"Name", T("xBD")}}, true},
        {"Name LIKE '?b[c-e]'", Plain, {{"Name", T("xbf")}}, false},
        {"Name LIKE '[!a]*'", Plain, {{"Name", T("Abc")}}, false},
        {"Name LIKE '*a*b*'", Plain, {{"Name", T("xxaxxbxx")}}, true},
        {"Name LIKE '*ab'", Plain, {{"Name", T("aab")}}, true},
        {"Name LIKE '[ab'", Plain, {{"Name", T("[ab")}}, true},
        {"Name NOT LIKE 'a*'", Plain, {{"Name", T("bcd")}}, true},
        {"Code LIKE '1*'", Plain, {{"Code", I(123)}}, true},
        {"Data LIKE 'a*'", Plain, {{"Data", By("abc")}}, true},
        {"Name LIKE Mask", Plain, {{"Name", T("abc")}, {"Mask", T("*C")}}, true},
        // A LIKE over NULL is no match, not a failed filter.
        {"Name LIKE 'a*'", Plain, {{"Name", Null()}}, false},
        {"Name LIKE 'a*' OR Id = 1", Plain, {{"Name", Null()}, {"Id", I(1)}}, true},

        // NULL
        {"Id > 5 AND Name IS NULL", Plain, {{"Id", I(6)}, {"Name", Null()}}, true},
        {"Id > 5 AND Name IS NULL", Plain, {{"Id", I(6)}, {"Name", T("x")}}, false},
        {"Id > 5 AND Name IS NULL", Plain, {{"Id", I(4)}, {"Name", Null()}}, false},
        {"Name IS NOT NULL", Plain, {{"Name", T("")}}, true},
        {"Name = NULL", Plain, {{"Name", Null()}}, false},
        {"Name = NULL", Plain, {{"Name", T("x")}}, false},
        {"Name <> 'x'", Plain, {{"Name", Null()}}, false},
        {"A + B IS NULL", Plain, {{"A", I(1)}, {"B", Null(K::Integer)}}, true},
        {"UPPER(Name) IS NULL", Plain, {{"Name", Null()}}, true},
        {"Flag OR Id = 1", Plain, {{"Flag", Null(K::Integer)}, {"Id", I(1)}}, false},

        // Values that cannot be compared or computed: the record is no match, whatever surrounds it.
        {"Code > 5", Plain, {{"Code", T("7")}}, true},
        {"Code > 5", Plain, {{"Code", T("abc")}}, false},
        {"NOT (Code > 5)", Plain, {{"Code", T("abc")}}, false},
        {"Code > 5 OR Id = 1", Plain, {{"Code", T("abc")}, {"Id", I(1)}}, false},
        {"Id IN (1, 'x')", Plain, {{"Id", I(1)}}, true},
        {"Id IN (2, 'x')", Plain, {{"Id", I(1)}}, false},
        {"NOT (Id IN (2, 'x'))", Plain, {{"Id", I(1)}}, false},
        {"NOT (A / B = 1)", Plain, {{"A", I(1)}, {"B", I(0)}}, false},
        {"NOT (A MOD B = 1)", Plain, {{"A", I(1)}, {"B", I(0)}}, false},
        {"NOT (YEAR(Name) = 2020)", Plain, {{"Name", T("no date")}}, false},
        {"NOT (Missing = 1)", Plain, {{"Id", I(1)}}, false},
        {"Name", Plain, {{"Name", T("abc")}}, false},

        // Binding strength
        {"A = 1 OR B = 1 AND C = 1", Plain, {{"A", I(1)}, {"B", I(0)}, {"C", I(0)}}, true},
        {"(A = 1 OR B = 1) AND C = 1", Plain, {{"A", I(1)}, {"B", I(0)}, {"C", I(0)}}, false},
        {"NOT A = 1 AND B = 0", Plain, {{"A", I(2)}, {"B", I(0)}}, true},
        {"NOT NOT A = 1", Plain, {{"A", I(1)}}, true},
        {"A + B * 2 = 7", Plain, {{"A", I(1)}, {"B", I(3)}}, true},
        {"-A * 2 + 3 = 1", Plain, {{"A", I(1)}}, true},
        {"A - B - C = 0", Plain, {{"A", I(5)}, {"B", I(3)}, {"C", I(2)}}, true},
        {"A / B * 3 = 2", Plain, {{"A", I(2)}, {"B", I(3)}}, true},

        // Arithmetic
        {"A / B > 0.33 AND A / B < 0.34", Plain, {{"A", I(1)}, {"B", I(3)}}, true},
        {"A MOD 3 = 1", Plain, {{"A", I(7)}}, true},
        {"-A MOD 3 = -1", Plain, {{"A", I(7)}}, true},
        {"A * B > 9223372036854775807", Plain, {{"A", I(4611686018427387904)}, {"B", I(4)}}, true},
        {"A + 1 = 9223372036854775808", Plain, {{"A", I(std::numeric_limits<qint64>::max())}}, true},
        {"First + ' ' + Last = 'Ann Lee'", Plain, {{"First", T("Ann")}, {"Last", T("Lee")}}, true},
        {"Code + 1 = 8", Plain, {{"Code", T("7")}}, true},
        {"Price * 2 = 3.1", Plain, {{"Price", Dec("1.55")}}, true},

        // Bitwise on integers, logical on truth values
        {"Flags AND 4", Plain, {{"Flags", I(6)}}, true},
        {"Flags AND 4", Plain, {{"Flags", I(3)}}, false},
        {"NOT Flags", Plain, {{"Flags", I(-1)}}, false},
        {"Flags", Plain, {{"Flags", I(2)}}, true},
        {"Flags", Plain, {{"Flags", I(0)}}, false},
        {"Active = TRUE", Plain, {{"Active", I(1)}}, true},
        {"Active = FALSE", Plain, {{"Active", T("false")}}, true},

        // Texts: exact unless case-insensitive; order by the locale.
        {"Name = 'smith'", Plain, {{"Name", T("Smith")}}, false},
        {"Name = 'smith'", CaseInsensitive, {{"Name", T("Smith")}}, true},
        {"Name <> 'smith'", CaseInsensitive, {{"Name", T("SMITH")}}, false},
        {"Name IN ('a', 'B')", CaseInsensitive, {{"Name", T("b")}}, true},
        {"Name IN ('a', 'B')", Plain, {{"Name", T("b")}}, false},
        {"Name < 'Banana'", Plain, {{"Name", T("apple")}}, true},
        {"Name > 'e'", Plain, {{"Name", T("\xC3\xA9")}}, true},  // é
        {"Name < 'f'", Plain, {{"Name", T("\xC3\xA9")}}, true},
        {"Name >= 'ABC'", CaseInsensitive, {{"Name", T("abc")}}, true},
        {"Name = 'O''Brien'", Plain, {{"Name", T("O'Brien")}}, true},
        {"Data = 'abc'", Plain, {{"Data", By("abc")}}, true},

        // A text ending in * compares the beginning, unless switched off.
        {"Name = 'Sm*'", Plain, {{"Name", T("Smith")}}, true},
        {"Name = 'Sm*'", Plain, {{"Name", T("smith")}}, false},
        {"Name = 'sm*'", CaseInsensitive, {{"Name", T("Smith")}}, true},
        {"'Sm*' = Name", Plain, {{"Name", T("Smith")}}, true},
        {"Name <> 'Sm*'", Plain, {{"Name", T("Smith")}}, false},
        {"Name = 'Smithers*'", Plain, {{"Name", T("Smith")}}, false},
        {"Name = '*'", Plain, {{"Name", T("")}}, true},
        {"Name = 'Sm*'", Plain, {{"Name", Null()}}, false},
        {"Name = 'Sm*'", NoPartial, {{"Name", T("Smith")}}, false},
        {"Name = 'Sm*'", NoPartial, {{"Name", T("Sm*")}}, true},
        {"Id = '12*'", Plain, {{"Id", I(1234)}}, true},

        // IN
        {"Id IN (1, 2, 3)", Plain, {{"Id", I(2)}}, true},
        {"Id IN (1, 2, 3)", Plain, {{"Id", I(4)}}, false},
        {"Id IN (1, 2, 3)", Plain, {{"Id", Null(K::Integer)}}, false},
        {"Id IN (NULL, 1)", Plain, {{"Id", I(1)}}, true},
        {"Id NOT IN (1, 2)", Plain, {{"Id", I(3)}}, true},
        {"Id IN (A + 1, 7)", Plain, {{"Id", I(3)}, {"A", I(2)}}, true},

        // Numbers of every kind by value; decimals exactly.
        {"Price = 1.5", Plain, {{"Price", Dec("1.50")}}, true},
        {"Price > 1.49", Plain, {{"Price", Dec("1.5")}}, true},
        {"Price = 1.0000000000000000000001", Plain, {{"Price", Dec("1")}}, false},
        {"Price < 0", Plain, {{"Price", Dec("-0.001")}}, true},
        {"Ratio = 0.1", Plain, {{"Ratio", F(0.1)}}, true},
        {"Ratio > 2", Plain, {{"Ratio", F(2.5)}}, true},
        {"Ratio < 1e-3", Plain, {{"Ratio", F(0.0005)}}, true},
        {"Big > 9223372036854775807", Plain, {{"Big", U(18446744073709551615ULL)}}, true},
        {"Big > Small", Plain, {{"Big", U(1)}, {"Small", I(-1)}}, true},
        {"Big = 18446744073709551615", Plain, {{"Big", U(18446744073709551615ULL)}}, true},
        {"Code = 7", Plain, {{"Code", T(" 7.0 ")}}, true},
        {"Id = '7'", Plain, {{"Id", I(7)}}, true},

        // Dates and times
        {"D = '2020-01-02'", Plain, {{"D", D(2020, 1, 2)}}, true},
        {"D > '2019-12-31'", Plain, {{"D", D(2020, 1, 2)}}, true},
        {"D < '1000-01-01'", Plain, {{"D", ZeroDate()}}, true},
        {"DT >= '2020-01-02 10:00'", Plain, {{"DT", DT(2020, 1, 2, 10, 30)}}, true},
        {"DT > '2020-01-02'", Plain, {{"DT", DT(2020, 1, 2, 0, 0, 1)}}, true},
        {"D < DT", Plain, {{"D", D(2020, 1, 2)}, {"DT", DT(2020, 1, 2, 0, 0, 1)}}, true},
        {"D = 'January'", Plain, {{"D", D(2020, 1, 2)}}, false},
        {"T > '99:59:59'", Plain, {{"T", Tm(100 * Hour)}}, true},
        {"T < '-00:00:01'", Plain, {{"T", Tm(-Hour)}}, true},
        {"YEAR(D) = 2020 AND MONTH(D) = 1 AND DAY(D) = 2", Plain, {{"D", D(2020, 1, 2)}}, true},
        {"YEAR(S) = 2021", Plain, {{"S", T("2021-05-06")}}, true},
        {"YEAR(D) = 0", Plain, {{"D", ZeroDate()}}, true},
        {"HOUR(DT) = 10 AND MINUTE(DT) = 30 AND SECOND(DT) = 15", Plain, {{"DT", DT(2020, 1, 2, 10, 30, 15)}}, true},
        {"HOUR(T) = 100", Plain, {{"T", Tm(100 * Hour)}}, true},
        {"HOUR(S) = 7", Plain, {{"S", T("07:05:00")}}, true},
        {"DATE(DT) = '2020-01-02'", Plain, {{"DT", DT(2020, 1, 2, 10, 30)}}, true},
        {"TIME(DT) = '10:30:00'", Plain, {{"DT", DT(2020, 1, 2, 10, 30)}}, true},
        {"DATE(S, 'dd.mm.yyyy') = D", Plain, {{"S", T("02.01.2020")}, {"D", D(2020, 1, 2)}}, true},
        {"DATE(S, 'dd.mm.yyyy') = D", Plain, {{"S", T("2020-01-02")}, {"D", D(2020, 1, 2)}}, false},
        {"TIME(S, 'hh:nn') = T", Plain, {{"S", T("10:30")}, {"T", Tm(10 * Hour + Hour / 2)}}, true},
        {"D + 1 = '2020-01-03'", Plain, {{"D", D(2020, 1, 2)}}, true},
        {"D - 3 = '2019-12-30'", Plain, {{"D", D(2020, 1, 2)}}, true},
        {"DT - D = 0.5", Plain, {{"DT", DT(2020, 1, 2, 12, 0)}, {"D", D(2020, 1, 2)}}, true},
        {"GETDATE() > '2020-01-01' AND GETDATE() < '9999-01-01'", Plain, {}, true},
        {"D = 43832", Plain, {{"D", D(2020, 1, 2)}}, true}, // days from 1899-12-30

        // Texts functions
        {"UPPER(Name) = 'ABC'", Plain, {{"Name", T("aBc")}}, true},
        {"LOWER(Name) = 'abc'", Plain, {{"Name", T("aBc")}}, true},
        {"TRIM(Name) = 'a b'", Plain, {{"Name", T(" \ta b \n")}}, true},
        {"TRIMLEFT(Name) = 'a b '", Plain, {{"Name", T("  a b ")}}, true},
        {"TRIMRIGHT(Name) = '  a b'", Plain, {{"Name", T("  a b ")}}, true},
        {"SUBSTRING(Name, 2, 3) = 'bcd'", Plain, {{"Name", T("abcdef")}}, true},
        {"SUBSTRING(Name, 0, 2) = 'ab'", Plain, {{"Name", T("abcdef")}}, true},
        {"SUBSTRING(Name, 5, 9) = 'ef'", Plain, {{"Name", T("abcdef")}}, true},
        {"SUBSTRING(Name, 10, 2) = ''", Plain, {{"Name", T("abcdef")}}, true},
        {"SUBSTRING(Name, '2,3') = 'bcd'", Plain, {{"Name", T("abcdef")}}, true},
        {"SUBSTRING(Name, 2) = 'abcdef'", Plain, {{"Name", T("abcdef")}}, true},
        {"SUBSTRING(Name, 2, 0) = 'abcdef'", Plain, {{"Name", T("abcdef")}}, true},
        {"upper(name) = 'X'", Plain, {{"Name", T("x")}}, true},

        // Field names
        {"[Order Date] = '2020-01-02'", Plain, {{"Order Date", D(2020, 1, 2)}}, true},
        {"\"Ship \"\"Via\"\"\" = 3", Plain, {{"Ship \"Via\"", I(3)}}, true},
        {"`Date` = 3 AND [Year] = 4", Plain, {{"Date", I(3)}, {"Year", I(4)}}, true},
        {"Date = 3", Plain, {{"Date", I(3)}}, true},
    };
    for (const Case &c : cases) {
        // Names the expression when a check fails. Some expressions occur several times with other
        // records, so the expected value helps to find the case.
        SCOPED_TRACE(c.expression);
        // A parse error would throw out of the test body and skip the remaining cases, so every
        // expression in the table has to be valid.
        const TLocalFilter filter(QString::fromUtf8(c.expression), c.options);
        // The callback refers to c.record, which lives as long as the table, so the temporary
        // lookup is valid for the whole call.
        EXPECT_EQ(filter.Matches(LookupIn(c.record)), c.matches);
    }
}

// Parsing happens in the constructor, so a bad text is refused before a record is seen. The
// messages are checked too, since they have to tell the user what is wrong and where.
TEST(LocalFilter, RejectsTextsThatDoNotParse)
{
    struct Case {
        const char *expression;
        const char *message; // part of the message
    };
    // Positions count from 1: in "A = 1)" the stray parenthesis is the sixth character. Function
    // names are reported in upper case, so Sum becomes SUM. The last case holds %1 in the user's
    // own text, which QString::arg would take for a placeholder if the text were filled in before
    // other arguments.
    const Case cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"Name =", "end"},
        {"Name = 'abc", "not closed"},
        {"[Name = 1", "not closed"},
        {"(A = 1", "\")\""},
        {"A = 1)", "position 6"},
        {"A = 1 B = 2", "\"B\""},
        {"A == 1", "\"=\""},
        {"A # 1", "\"#\""},
        {"A = AND", "\"AND\""},
        {"A NOT B", "LIKE or IN"},
        {"A IS 5", "NULL expected"},
        {"A IN ()", "\")\""},
        {"A IN 1", "\"(\""},
        {"FOO(A) = 1", "unknown function FOO"},
        {"Sum(A) > 1", "aggregate function SUM"},
        {"UPPER() = 'A'", "UPPER takes 1"},
        {"UPPER(A, B) = 'A'", "UPPER takes 1"},
        {"SUBSTRING(A) = 'x'", "SUBSTRING takes 2 to 3"},
        {"GETDATE(1) > 0", "GETDATE takes 0"},
        {"Name LIKE '%1' AND", "\"Name LIKE '%1' AND\": unexpected end"}, // quoted as written
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.expression);
        // Only EDatabaseError is caught. An exception of another type ends the test as a failure.
        try {
            TLocalFilter filter(QString::fromUtf8(c.expression), {});
            // Reached only if the constructor accepted the text. ADD_FAILURE does not return, so
            // the remaining cases still run.
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            // Compares a part of the message, so that its other wording can change without
            // breaking the case.
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
    }
}

// Builds the long expressions; the count is the number of nested levels or chained terms.
QString Repeated(const char *part, int times) { return QString::fromUtf8(part).repeated(times); }

// Nesting is the user's to choose: too deep a text is refused as bad input, never a crash.
// Long flat chains are no nesting and still work.
TEST(LocalFilter, DeepNestingIsRefusedLongChainsAreNot)
{
    // Each construct that can nest has its own entry: parentheses, NOT, unary minus and plus,
    // function calls and items of an IN list. The last entry has only 300 levels and is still
    // refused, while 100 levels are accepted further down, so the limit must lie between the two.
    const QString tooDeep[] = {
        Repeated("(", 10000) + QStringLiteral("A = 1") + Repeated(")", 10000),
        Repeated("NOT ", 100000) + QStringLiteral("A = 1"),
        QStringLiteral("A = ") + Repeated("-", 100000) + QStringLiteral("1"),
        QStringLiteral("A = ") + Repeated("+", 100000) + QStringLiteral("1"),
        Repeated("UPPER(", 10000) + QStringLiteral("A") + Repeated(")", 10000) + QStringLiteral(" = 'X'"),
        QStringLiteral("A IN (") + Repeated("(", 10000) + QStringLiteral("1") + Repeated(")", 10000) + QStringLiteral(")"),
        Repeated("(", 300) + QStringLiteral("A = 1") + Repeated(")", 300),
    };
    for (const QString &expression : tooDeep) {
        // Only the beginning is shown, as the texts run to hundreds of thousands of characters.
        SCOPED_TRACE(expression.left(20).toStdString());
        try {
            TLocalFilter filter(expression, {});
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &e) {
            // The printed message is cut as well, since it may quote the expression.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("nested too deeply"))) << e.Message().left(200).toStdString();
        }
    }

    const Record record = {{"A", I(1)}, {"Name", T("x")}};
    // The chains are built so that the last term decides: 20000 false OR terms precede the true
    // one, and 20000 true AND terms precede the false one. The sum is 0 + 20000 - 19999 = 1, which
    // equals A. The 100 NOTs and the 100 minus signs are even in number and cancel out.
    const std::pair<QString, bool> fine[] = {
        {Repeated("(", 100) + QStringLiteral("A = 1") + Repeated(")", 100), true},
        {Repeated("NOT ", 100) + QStringLiteral("A = 1"), true},
        {QStringLiteral("A = ") + Repeated("-", 100) + QStringLiteral("1"), true},
        {QStringLiteral("A = 0") + Repeated(" OR A = 0", 20000) + QStringLiteral(" OR A = 1"), true},
        {QStringLiteral("A = 1") + Repeated(" AND A = 1", 20000) + QStringLiteral(" AND A = 2"), false},
        {QStringLiteral("A = 0") + Repeated(" + 1", 20000) + QStringLiteral(" - 19999"), true},
        {QStringLiteral("A = 1") + Repeated(" * 1", 20000), true},
        {QStringLiteral("A IN (") + Repeated("0, ", 20000) + QStringLiteral("1)"), true},
        {QStringLiteral("Name") + Repeated(" + 'x'", 5000) + QStringLiteral(" LIKE 'x*'"), true},
    };
    for (const auto &[expression, matches] : fine) {
        SCOPED_TRACE(expression.left(20).toStdString());
        // The filter is destroyed at the end of each round, so releasing a long chain is exercised
        // along with parsing and evaluating it.
        const TLocalFilter filter(expression, {});
        EXPECT_EQ(filter.Matches(LookupIn(record)), matches);
    }
}

TEST(LocalFilter, ListsFieldNamesOnce)
{
    // A and a are one field, listed with the spelling met first. Brackets are dropped from [b c],
    // and neither the function UPPER nor the constant TRUE counts as a field.
    const TLocalFilter filter(
        QStringLiteral("A = 1 AND [b c] LIKE 'x*' OR a > 2 AND UPPER(Name) IN (Other, 'X') AND TRUE"), {});
    EXPECT_EQ(filter.FieldNames(), (QStringList{"A", "b c", "Name", "Other"}));
}

// Reduces a comparison result to -1, 0 or 1, because only its sign has a meaning and its size may
// vary.
int Sign(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

TEST(LocalFilter, ComparesValuesForSorting)
{
    struct Case {
        TLocalValue a, b;
        // The sign for a against b: -1 when a sorts first, 0 when the two are equal.
        int expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NULL sorts before everything, even an empty text. NaN goes above 1e308 and equals itself,
    // although its own operators say otherwise. Decimals compare by value: 10.5 is above 9.75,
    // while as texts "1" would come before "9". Bytes compare unsigned, or 0xff would be -1 and
    // come before 0x01.
    const Case cases[] = {
        {Null(), Null(), 0},
        {Null(K::Integer), I(-5), -1},
        {T(""), Null(), 1},
        {I(2), I(10), -1},
        {I(-3), I(-3), 0},
        {U(18446744073709551615ULL), U(1), 1},
        {F(2.5), F(10.0), -1},
        {F(nan), F(1e308), 1},
        {F(nan), F(nan), 0},
        {Dec("10.5"), Dec("9.75"), 1},
        {Dec("1.50"), Dec("1.5"), 0},
        {Dec("-0.0"), Dec("0"), 0},
        {Dec("-2"), Dec("-10"), 1},
        {Dec("0.001"), Dec("0.0009"), 1},
        {Dec("12345678901234567890.000000000000000001"), Dec("12345678901234567890"), 1},
        {T("apple"), T("Banana"), -1},
        {T("\xC3\xA9"), T("f"), -1},
        {T("10"), T("9"), -1}, // texts stay texts
        {T("a"), T("a"), 0},
        {T("a"), T("A"), -1},
        {D(2020, 1, 2), D(2019, 12, 31), 1},
        {ZeroDate(), D(1, 1, 1), -1},
        {DT(2020, 1, 2, 10, 0), DT(2020, 1, 2, 9, 59, 59), 1},
        {Tm(-Hour), Tm(0), -1},
        {Tm(100 * Hour), Tm(99 * Hour), 1},
        {By("\x01"), By("\xff"), -1},
        // Different kinds: numbers, dates, times, texts, bytes.
        {I(5), T("a"), -1},
        {Dec("2.5"), I(2), 1},
        {F(2.0), I(2), 0},
        {D(2020, 1, 2), DT(2020, 1, 2, 0, 0), 0},
        {T("a"), D(2020, 1, 2), 1},
        {By("a"), T("a"), 1},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // The index identifies the case, as the values have no text of their own to print.
        SCOPED_TRACE(i);
        EXPECT_EQ(Sign(CompareLocalValues(cases[i].a, cases[i].b)), cases[i].expected);
        // Swapping the operands must turn the sign round; an expected 0 stays 0.
        EXPECT_EQ(Sign(CompareLocalValues(cases[i].b, cases[i].a)), -cases[i].expected);
    }
}

// A sort needs a strict weak order, also over mixed kinds.
TEST(LocalFilter, SortComparisonIsConsistent)
{
    // The list mixes values that are equal across kinds, such as the integer 2, the unsigned 2,
    // the float 2.0 and the decimal 2.00, or a date and its midnight. These are where an order
    // over mixed kinds breaks first.
    const std::vector<TLocalValue> values = {
        Null(), I(-1), I(2), U(2), U(18446744073709551615ULL), F(-0.5), F(2.0), F(std::nan("")), Dec("2.00"),
        Dec("-0.75"), T(""), T("a"), T("A"), T("b"), T("2"), By("a"), By(""), D(2020, 1, 2), ZeroDate(),
        DT(2020, 1, 2, 0, 0), DT(2020, 1, 2, 1, 0), Tm(0), Tm(-1),
    };
    for (const TLocalValue &a : values)
        for (const TLocalValue &b : values) {
            const int ab = Sign(CompareLocalValues(a, b));
            // The inner loop also pairs each value with itself, where the result can equal its own
            // negation only if it is 0.
            ASSERT_EQ(ab, -Sign(CompareLocalValues(b, a)));
            for (const TLocalValue &c : values) {
                const int bc = Sign(CompareLocalValues(b, c)), ac = Sign(CompareLocalValues(a, c));
                // If a is not after b and b is not after c, then a must not be after c. Without
                // this a sort may give an order that depends on the input.
                if (ab <= 0 && bc <= 0) {
                    ASSERT_LE(ac, 0);
                }
                // Equality has to carry over too: if 2 equals 2.00 and 2.00 equals 2.0, the first
                // must equal the last.
                if (ab == 0 && bc == 0) {
                    ASSERT_EQ(ac, 0);
                }
            }
        }
}

TEST(LocalFilter, LocatesByKey)
{
    // The first flag ignores case and the second accepts the key as a part of the value.
    constexpr TLocateOptions none{}, ci{true, false}, partial{false, true}, both{true, true};
    struct Case {
        TLocalValue value;
        QVariant key;
        TLocateOptions options;
        bool matches;
    };
    // A partial key may stand anywhere, so "mit" is found in Smith and "234" in the number 12345,
    // which is searched as text. NULL matches no key, not even an empty partial one or a null key.
    // The largest unsigned value and -1 have the same 64 bits but must not be taken as equal.
    const Case cases[] = {
        {T("Smith"), "mit", partial, true},
        {T("Smith"), "MIT", partial, false},
        {T("Smith"), "MIT", both, true},
        {T("Smith"), "smith", ci, true},
        {T("Smith"), "smi", ci, false},
        {T("Smith"), "Smith", none, true},
        {T("Smith"), "smith", none, false},
        {T("Smith"), "Smi", none, false},
        {Null(), "", partial, false},
        {Null(), "x", both, false},
        {Null(), QVariant(), none, false},
        {T("x"), QVariant(), partial, false},
        {I(42), "abc", none, false}, // no comparison, no match
        {I(42), "42", none, true},
        {I(42), 42, none, true},
        {I(42), 42.0, none, true},
        {I(12345), "234", partial, true},
        {Dec("1.50"), 1.5, none, true},
        {U(18446744073709551615ULL), -1, none, false},
        {D(2020, 1, 2), QDate(2020, 1, 2), none, true},
        {D(2020, 1, 2), "2020-01-02", none, true},
        {D(2020, 1, 2), "2020-01", partial, true},
        {DT(2020, 1, 2, 10, 30), QDateTime(QDate(2020, 1, 2), QTime(10, 30)), none, true},
        {Tm(10 * Hour), "10:00:00", none, true},
        {By("abc"), "B", both, true},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LocateMatches(cases[i].value, cases[i].key, cases[i].options), cases[i].matches);
    }
}

} // namespace
