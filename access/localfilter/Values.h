#pragma once

// The filter's values: kinds, texts, exact decimals, conversions and comparisons.

#include "access/FormatSettings.h"
#include "access/LocalFilter.h"
#include "access/MySQLValues.h"

#include <QCollator>
#include <QDate>
#include <QString>

#include <cstdint>
#include <limits>
#include <optional>

namespace vx::localfilter {

constexpr qint64 UsPerSecond = 1'000'000;
constexpr qint64 UsPerMinute = 60 * UsPerSecond;
constexpr qint64 UsPerHour = 60 * UsPerMinute;
constexpr qint64 UsPerDay = 24 * UsPerHour;
// Julian day of the zero date 0000-00-00: below every calendar date.
constexpr qint64 ZeroJd = std::numeric_limits<qint64>::min();

__extension__ typedef __int128 Int128;

// ---------------------------------------------------------------------------------------------
// Values

// Error: the value could not be made (bad conversion, division by zero, no such field); it
// spreads through every operator so that the record is no match.
enum class VK : quint8 { Null, Error, Bool, Int, UInt, Float, Decimal, Text, Bytes, Date, DateTime, Time };

struct TextCache;

struct Val {
    VK K = VK::Null;
    qint64 I = 0; // Bool (0/1), Int, julian day of Date and DateTime, microseconds of Time
    quint64 U = 0;
    double F = 0;
    qint64 Us = 0; // DateTime: microseconds of the day
    QString S;     // Text, Decimal
    QByteArray B;
    const TextCache *Cache = nullptr; // conversions of a text constant, made once

    static Val Error()
    {
        Val v;
        v.K = VK::Error;
        return v;
    }
    static Val OfBool(bool b)
    {
        Val v;
        v.K = VK::Bool;
        v.I = b;
        return v;
    }
    static Val OfInt(qint64 i)
    {
        Val v;
        v.K = VK::Int;
        v.I = i;
        return v;
    }
    static Val OfUInt(quint64 u)
    {
        Val v;
        v.K = VK::UInt;
        v.U = u;
        return v;
    }
    static Val OfFloat(double f)
    {
        Val v;
        v.K = VK::Float;
        v.F = f;
        return v;
    }
    static Val OfDecimal(QString s)
    {
        Val v;
        v.K = VK::Decimal;
        v.S = std::move(s);
        return v;
    }
    static Val OfText(QString s)
    {
        Val v;
        v.K = VK::Text;
        v.S = std::move(s);
        return v;
    }
    static Val OfBytes(QByteArray b)
    {
        Val v;
        v.K = VK::Bytes;
        v.B = std::move(b);
        return v;
    }
    static Val OfDate(qint64 jd)
    {
        Val v;
        v.K = VK::Date;
        v.I = jd;
        return v;
    }
    static Val OfDateTime(qint64 jd, qint64 us)
    {
        Val v;
        v.K = VK::DateTime;
        v.I = jd;
        v.Us = us;
        return v;
    }
    static Val OfTime(qint64 us)
    {
        Val v;
        v.K = VK::Time;
        v.I = us;
        return v;
    }
};

struct TextCache {
    Val Number, Moment, Clock;
};

inline bool IsNumeric(VK k)
{
    return k == VK::Bool || k == VK::Int || k == VK::UInt || k == VK::Float || k == VK::Decimal;
}
inline bool IsTextual(VK k) { return k == VK::Text || k == VK::Bytes; }
inline bool IsMoment(VK k) { return k == VK::Date || k == VK::DateTime; }
inline bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

template <typename T> int Order(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }
inline int SignOf(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

inline qint64 JdOf(const QDate &date) { return date.isValid() ? date.toJulianDay() : ZeroJd; }

const TFormatSettings &ServerFormat();

// --- texts of values

QString DateText(qint64 jd);

QString ClockText(qint64 us);

QString TextOf(const Val &v);

// --- decimals, compared exactly as texts

struct DecimalParts {
    bool Negative = false;
    QStringView Whole, Fraction; // without leading / trailing zeros
};

std::optional<DecimalParts> SplitDecimal(QStringView s);

int CompareMagnitudes(const DecimalParts &a, const DecimalParts &b);

std::optional<int> CompareDecimals(QStringView x, QStringView y);

// --- conversions of texts

Val TextToNumber(QStringView text);

// The server's notation: yyyy-mm-dd, with an optional h:m[:s[.f]].
Val TextToMoment(QStringView text);

Val TextToTime(QStringView text);

Val TextAs(const Val &text, VK target);

double AsDouble(const Val &v);

std::optional<qint64> AsInteger(const Val &v);

// Day counts from 1899-12-30 with the time as fraction, as numbers stand for date-times.
TMySQLDateTime MomentValue(const Val &v);

std::optional<double> DaysOf(const Val &moment);

Val MomentFromDays(double days, bool dateOnly);

// --- comparisons

int CompareDoubles(double x, double y);

int CompareIntegers(const Val &a, const Val &b); // Bool, Int or UInt each

inline QString DecimalTextOf(const Val &v)
{
    return v.K == VK::Decimal ? v.S : TextOf(v.K == VK::Bool ? Val::OfInt(v.I) : v);
}

int CompareNumbers(const Val &a, const Val &b);

QCollator &Collator(bool caseInsensitive);

// Collation first; code points decide between texts the collation finds equal, so that only
// equal texts compare equal.
int CompareTexts(QStringView a, QStringView b, bool caseInsensitive);

int CompareMoments(const Val &a, const Val &b);

// nullopt: the values cannot be compared. equalOnly: any non-zero answer will do.
std::optional<int> CompareVals(const Val &a, const Val &b, bool caseInsensitive, bool equalOnly);

std::optional<bool> Truth(const Val &v);

// --- values of records

Val FromLocal(const TLocalValue &value);

Val FromVariant(const QVariant &q);

} // namespace vx::localfilter
