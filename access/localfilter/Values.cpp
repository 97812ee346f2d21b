/*
 * Supplies the value rules behind filter evaluation: making a Val from a QVariant, converting it
 * between kinds, and comparing two of them. FromLocal and FromVariant produce the values, and
 * CompareVals picks a rule by the kinds of both sides, turning text into the other side's kind
 * through TextAs when needed. A failed conversion is passed on as a Val of kind Error, and a
 * comparison or truth test without an answer as an empty optional, so the conversion exceptions
 * caught here do not reach the caller. Dates are held as Julian day numbers, with ZeroJd for the
 * zero date, and times of day as microseconds. The only lasting state is the shared format
 * settings and a pair of collators per thread.
 */
#include "access/localfilter/Values.h"

#include "access/Errors.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace vx::localfilter {

// Built on first use and then shared by all callers, who get it as const.
const TFormatSettings &ServerFormat()
{
    static const TFormatSettings settings;
    return settings;
}

QString DateText(qint64 jd)
{
    // The zero date has no QDate, so its text is written out by hand.
    return jd == ZeroJd ? QStringLiteral("0000-00-00") : QDate::fromJulianDay(jd).toString(Qt::ISODate);
}

// Hours are not wrapped at 24, since the value may be a length of time: 25 hours give "25:00:00".
// The sign is taken off first so that the remainders stay positive: -3661500000 gives
// "-01:01:01.5".
QString ClockText(qint64 us)
{
    const bool negative = us < 0;
    const qint64 m = negative ? -us : us;
    QString text = QString::asprintf("%s%02lld:%02lld:%02lld", negative ? "-" : "", m / UsPerHour, m / UsPerMinute % 60,
                                     m / UsPerSecond % 60);
    if (m % UsPerSecond != 0) {
        QString fraction = QString::asprintf("%06lld", m % UsPerSecond);
        // The fraction is known to be non-zero here, so stripping stops at a digit other than 0:
        // 500000 is cut to 5.
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        text += u'.' + fraction;
    }
    return text;
}

// Null and Error both give a null string, so a caller that must tell them apart has to look at K
// first.
QString TextOf(const Val &v)
{
    switch (v.K) {
    case VK::Text:
    case VK::Decimal: return v.S;
    case VK::Bytes: return QString::fromUtf8(v.B);
    case VK::Bool: return v.I ? QStringLiteral("True") : QStringLiteral("False");
    case VK::Int: return QString::number(v.I);
    case VK::UInt: return QString::number(v.U);
    case VK::Float: return QString::number(v.F, 'g', QLocale::FloatingPointShortest);
    case VK::Date: return DateText(v.I);
    case VK::DateTime: return DateText(v.I) + u' ' + ClockText(v.Us);
    case VK::Time: return ClockText(v.I);
    case VK::Null:
    case VK::Error: break;
    }
    return {};
}

// Breaks a plain decimal into sign, whole digits and fraction digits without the zeros that carry
// no value: " -007.50 " gives negative, "7" and "5". Exponents, stray characters and texts without
// a digit are refused. The parts are views into the given text, which must outlive them.
std::optional<DecimalParts> SplitDecimal(QStringView s)
{
    s = s.trimmed();
    DecimalParts p;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        p.Negative = s[i++] == u'-';
    qsizetype start = i;
    while (i < s.size() && IsDigit(s[i]))
        ++i;
    p.Whole = s.sliced(start, i - start);
    if (i < s.size() && s[i] == u'.') {
        start = ++i;
        while (i < s.size() && IsDigit(s[i]))
            ++i;
        p.Fraction = s.sliced(start, i - start);
    }
    if (i != s.size() || (p.Whole.isEmpty() && p.Fraction.isEmpty()))
        return std::nullopt;
    while (!p.Whole.isEmpty() && p.Whole.front() == u'0')
        p.Whole = p.Whole.sliced(1);
    while (!p.Fraction.isEmpty() && p.Fraction.back() == u'0')
        p.Fraction.chop(1);
    // Zero gets one form only; otherwise "-0.0" would order below "0".
    if (p.Whole.isEmpty() && p.Fraction.isEmpty())
        p.Negative = false; // -0
    return p;
}

// Relies on the stripped form made by SplitDecimal. Without leading zeros, more whole digits mean
// a larger number, so 12 beats 9 by length alone, and equal lengths compare digit by digit.
int CompareMagnitudes(const DecimalParts &a, const DecimalParts &b)
{
    if (a.Whole.size() != b.Whole.size())
        return Order(a.Whole.size(), b.Whole.size());
    if (const int c = a.Whole.compare(b.Whole))
        return SignOf(c);
    const qsizetype n = std::min(a.Fraction.size(), b.Fraction.size());
    if (const int c = a.Fraction.first(n).compare(b.Fraction.first(n)))
        return SignOf(c);
    // The shared digits are equal, so the longer fraction is larger, because its last digit is not
    // 0: 0.25 is above 0.2.
    return Order(a.Fraction.size(), b.Fraction.size());
}

std::optional<int> CompareDecimals(QStringView x, QStringView y)
{
    const auto a = SplitDecimal(x), b = SplitDecimal(y);
    if (!a || !b)
        return std::nullopt;
    if (a->Negative != b->Negative)
        return a->Negative ? -1 : 1;
    const int c = CompareMagnitudes(*a, *b);
    // Below zero the larger magnitude is the smaller number: -3 against -2 gives 1 by magnitude
    // and -1 as the result.
    return a->Negative ? -c : c;
}

// Tries the exact kinds before the inexact one: "12" becomes Int, "1.50" Decimal and "1e3" Float.
// An integer too long for 64 bits fails both integer reads and is still kept exactly as a Decimal.
// Empty text is an Error, not 0.
Val TextToNumber(QStringView text)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return Val::Error();
    bool ok = false;
    if (const qint64 i = t.toLongLong(&ok); ok)
        return Val::OfInt(i);
    if (const quint64 u = t.toULongLong(&ok); ok)
        return Val::OfUInt(u);
    if (SplitDecimal(t))
        return Val::OfDecimal(t.toString());
    if (const double d = t.toDouble(&ok); ok)
        return Val::OfFloat(d);
    return Val::Error();
}

Val TextToMoment(QStringView text)
{
    const QStringView t = text.trimmed();
    try {
        const TMySQLDateTime m = StrToMySQLDateTime(t, ServerFormat());
        if (m.ZeroParts)
            return Val::Error(); // no point in time: such values compare as their texts
        const qint64 jd = m.Zero ? ZeroJd : m.Date.toJulianDay();
        // A colon marks a time part. Without one the result is a Date, which compares as midnight.
        if (!t.contains(u':'))
            return Val::OfDate(jd);
        return Val::OfDateTime(jd, m.Microseconds);
    } catch (const EConvertError &) {
        return Val::Error();
    }
}

Val TextToTime(QStringView text)
{
    const QStringView t = text.trimmed();
    // The form with seconds goes first, and a failed attempt only leads to the next format. Error
    // is returned after both have failed.
    for (const char *format : {"%H:%i:%s", "%H:%i"}) {
        try {
            return Val::OfTime(StrToMySQLTime(t, QString::fromLatin1(format)));
        } catch (const EConvertError &) {
        }
    }
    return Val::Error();
}

// Converts text to the family of the target kind, not to the exact kind: for Date the result may
// be a DateTime, and for Bool it may be any number. If the value carries a Cache, its ready
// conversions are used instead of reading the text again.
Val TextAs(const Val &text, VK target)
{
    if (IsNumeric(target)) {
        // The words come first because the number conversion does not know them. Other texts, such
        // as "1", go on as numbers.
        if (target == VK::Bool) {
            const QString t = TextOf(text).trimmed();
            if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
                return Val::OfBool(true);
            if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
                return Val::OfBool(false);
        }
        return text.Cache ? text.Cache->Number : TextToNumber(TextOf(text));
    }
    if (IsMoment(target))
        return text.Cache ? text.Cache->Moment : TextToMoment(TextOf(text));
    if (target == VK::Time)
        return text.Cache ? text.Cache->Clock : TextToTime(TextOf(text));
    return Val::Error();
}

double AsDouble(const Val &v)
{
    switch (v.K) {
    case VK::Bool:
    case VK::Int: return double(v.I);
    case VK::UInt: return double(v.U);
    case VK::Float: return v.F;
    case VK::Decimal: {
        bool ok = false;
        const double d = QStringView(v.S).trimmed().toDouble(&ok);
        return ok ? d : std::numeric_limits<double>::quiet_NaN();
    }
    // NaN stands for "not a number" here, and CompareDoubles puts it after all numbers.
    default: return std::numeric_limits<double>::quiet_NaN();
    }
}

// Fractions are cut towards zero, so 2.9 gives 2 and -2.9 gives -2. Values that do not fit a
// qint64 give no result instead of wrapping.
std::optional<qint64> AsInteger(const Val &v)
{
    switch (v.K) {
    case VK::Bool:
    case VK::Int: return v.I;
    case VK::UInt:
        if (v.U <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(v.U);
        return std::nullopt;
    case VK::Float:
        // Casting a double outside the qint64 range is undefined. The limit lies a little below
        // 2^63, about 9.223e18, so each value that passes can be cast.
        if (std::isfinite(v.F) && std::abs(v.F) < 9.2e18)
            return qint64(v.F);
        return std::nullopt;
    case VK::Decimal:
    case VK::Text:
    case VK::Bytes: {
        const Val n = TextToNumber(TextOf(v));
        // Goes through Float because handing a Decimal back to AsInteger would reach this case
        // again and never end.
        if (n.K == VK::Decimal)
            return AsInteger(Val::OfFloat(AsDouble(n)));
        return n.K == VK::Error ? std::nullopt : AsInteger(n);
    }
    default: return std::nullopt;
    }
}

// Expects a Date or DateTime. A Date has no time of its own and gets midnight.
TMySQLDateTime MomentValue(const Val &v)
{
    return {v.I == ZeroJd, v.I == ZeroJd ? QDate() : QDate::fromJulianDay(v.I), v.K == VK::DateTime ? v.Us : 0, {}};
}

std::optional<double> DaysOf(const Val &moment)
{
    try {
        return MySQLDateTimeToDouble(MomentValue(moment));
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

Val MomentFromDays(double days, bool dateOnly)
{
    // NaN and infinities are turned away before the conversion to a date is tried.
    if (!std::isfinite(days))
        return Val::Error();
    try {
        const TMySQLDateTime m = DoubleToMySQLDateTime(days);
        const qint64 jd = m.Zero ? ZeroJd : JdOf(m.Date);
        return dateOnly ? Val::OfDate(jd) : Val::OfDateTime(jd, m.Microseconds);
    } catch (const EConvertError &) {
        return Val::Error();
    }
}

int CompareDoubles(double x, double y)
{
    // NaN after every number, so that sorting stays a strict weak order.
    const bool xn = std::isnan(x), yn = std::isnan(y);
    if (xn || yn)
        return xn == yn ? 0 : (xn ? 1 : -1);
    return Order(x, y);
}

int CompareIntegers(const Val &a, const Val &b) // Bool, Int or UInt each
{
    const bool au = a.K == VK::UInt, bu = b.K == VK::UInt;
    if (au && bu)
        return Order(a.U, b.U);
    if (!au && !bu)
        return Order(a.I, b.I);
    // The sign is tested before the cast, since -1 cast to quint64 would become
    // 18446744073709551615 and rank above every other value.
    if (au)
        return b.I < 0 ? 1 : Order(a.U, quint64(b.I));
    return a.I < 0 ? -1 : Order(quint64(a.I), b.U);
}

// One Float makes the whole comparison a double one. Otherwise a Decimal on either side is
// compared digit by digit, so 0.1 equals 0.10 exactly, and doubles are used only when one of the
// texts is not a plain decimal.
int CompareNumbers(const Val &a, const Val &b)
{
    if (a.K == VK::Float || b.K == VK::Float)
        return CompareDoubles(AsDouble(a), AsDouble(b));
    if (a.K == VK::Decimal || b.K == VK::Decimal) {
        if (const auto c = CompareDecimals(DecimalTextOf(a), DecimalTextOf(b)))
            return *c;
        return CompareDoubles(AsDouble(a), AsDouble(b));
    }
    return CompareIntegers(a, b);
}

// The reference is to an object of the calling thread and must not be handed to another one.
QCollator &Collator(bool caseInsensitive)
{
    // Built once per thread from the default locale: making one per comparison costs more
    // than the comparison.
    thread_local QCollator sensitive = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local QCollator insensitive = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return caseInsensitive ? insensitive : sensitive;
}

// Returns 0 only for texts that are equal by plain comparison. The collator decides the order, and
// if it finds two different texts equal, the plain result breaks the tie, so sorting agrees with
// the equality test in CompareVals.
int CompareTexts(QStringView a, QStringView b, bool caseInsensitive)
{
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const int plain = a.compare(b, cs);
    if (plain == 0)
        return 0;
    if (const int c = Collator(caseInsensitive).compare(a, b))
        return SignOf(c);
    return SignOf(plain);
}

int CompareMoments(const Val &a, const Val &b)
{
    if (const int c = Order(a.I, b.I))
        return c;
    return Order(a.K == VK::DateTime ? a.Us : 0, b.K == VK::DateTime ? b.Us : 0);
}

// Gives a negative, zero or positive order, or nothing if the two cannot be compared, which
// callers must keep apart from "different". With equalOnly, unequal texts simply give 1, so the
// sign means nothing and the collator is spared.
std::optional<int> CompareVals(const Val &a, const Val &b, bool caseInsensitive, bool equalOnly)
{
    if (IsNumeric(a.K) && IsNumeric(b.K))
        return CompareNumbers(a, b);
    if (IsTextual(a.K) && IsTextual(b.K)) {
        // Raw bytes are compared only if both sides are Bytes and case matters. Otherwise Bytes
        // are decoded as UTF-8 and compared as text.
        if (a.K == VK::Bytes && b.K == VK::Bytes && !caseInsensitive)
            return SignOf(a.B.compare(b.B));
        const QString x = TextOf(a), y = TextOf(b);
        if (equalOnly)
            return x.compare(y, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0 ? 0 : 1;
        return CompareTexts(x, y, caseInsensitive);
    }
    if (IsMoment(a.K) && IsMoment(b.K))
        return CompareMoments(a, b);
    if (a.K == VK::Time && b.K == VK::Time)
        return Order(a.I, b.I);
    if (IsTextual(a.K)) {
        // The text takes on the other side's kind: '10' against the number 9 compares as 10 and 9,
        // not as characters. The converters return no textual kind, so the call below does not
        // come back here.
        const Val c = TextAs(a, b.K);
        if (c.K == VK::Error)
            return std::nullopt;
        return CompareVals(c, b, caseInsensitive, equalOnly);
    }
    if (IsTextual(b.K)) {
        const Val c = TextAs(b, a.K);
        if (c.K == VK::Error)
            return std::nullopt;
        return CompareVals(a, c, caseInsensitive, equalOnly);
    }
    // A date against a number is compared as a count of days, and has no answer if the date cannot
    // be expressed that way.
    if (IsMoment(a.K) && IsNumeric(b.K)) {
        const auto days = DaysOf(a);
        return days ? std::optional<int>(CompareDoubles(*days, AsDouble(b))) : std::nullopt;
    }
    if (IsNumeric(a.K) && IsMoment(b.K)) {
        const auto days = DaysOf(b);
        return days ? std::optional<int>(CompareDoubles(AsDouble(a), *days)) : std::nullopt;
    }
    return std::nullopt;
}

// Text counts as true or false by those words or by its number: "0.0" is false, "2" is true, and
// "abc" has no answer.
std::optional<bool> Truth(const Val &v)
{
    switch (v.K) {
    case VK::Bool:
    case VK::Int: return v.I != 0;
    case VK::UInt: return v.U != 0;
    case VK::Float: return v.F != 0;
    case VK::Decimal:
    case VK::Text:
    case VK::Bytes: {
        const Val c = TextAs(v, VK::Bool);
        if (c.K == VK::Error)
            return std::nullopt;
        // Must be settled here: Truth sends a Decimal back through TextAs, which would return a
        // Decimal again without end.
        if (c.K == VK::Decimal)
            return AsDouble(c) != 0;
        return Truth(c);
    }
    default: return std::nullopt;
    }
}

// The declared Kind decides the result, not the type inside the variant. An invalid variant is
// Null, while a number that fails to convert is an Error and not 0.
Val FromLocal(const TLocalValue &value)
{
    const QVariant &q = value.Value;
    if (!q.isValid())
        return {};
    bool ok = true;
    switch (value.Kind) {
    case TLocalValueKind::Text: return Val::OfText(q.toString());
    case TLocalValueKind::Integer: {
        const qint64 i = q.toLongLong(&ok);
        return ok ? Val::OfInt(i) : Val::Error();
    }
    case TLocalValueKind::Unsigned: {
        const quint64 u = q.toULongLong(&ok);
        return ok ? Val::OfUInt(u) : Val::Error();
    }
    case TLocalValueKind::Float: {
        const double d = q.toDouble(&ok);
        return ok ? Val::OfFloat(d) : Val::Error();
    }
    case TLocalValueKind::Decimal: return Val::OfDecimal(q.toString());
    case TLocalValueKind::Date: return Val::OfDate(JdOf(q.toDate()));
    case TLocalValueKind::DateTime: {
        // A bare QDate is accepted for a date with time and means midnight.
        if (q.typeId() == QMetaType::QDate)
            return Val::OfDateTime(JdOf(q.toDate()), 0);
        const QDateTime dt = q.toDateTime();
        if (!dt.isValid())
            return Val::OfDateTime(ZeroJd, 0);
        // Milliseconds become microseconds: half past midnight is 1800000 ms and is stored as
        // 1800000000.
        return Val::OfDateTime(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay() * 1000LL);
    }
    case TLocalValueKind::Time: {
        if (q.typeId() == QMetaType::QTime)
            return Val::OfTime(q.toTime().msecsSinceStartOfDay() * 1000LL);
        // Anything but a QTime is read as a count of microseconds already, which can also hold
        // negative times and times beyond 24 hours that a QTime cannot.
        const qint64 us = q.toLongLong(&ok);
        return ok ? Val::OfTime(us) : Val::Error();
    }
    case TLocalValueKind::Bytes: return Val::OfBytes(q.toByteArray());
    }
    return Val::Error();
}

// Here the variant's own type is all there is to go by. Strings stay Text even if they look like
// numbers, and conversion is left to the comparison. Types not listed also become Text, through
// toString.
Val FromVariant(const QVariant &q)
{
    if (!q.isValid())
        return {};
    switch (q.typeId()) {
    case QMetaType::Bool: return Val::OfBool(q.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong: return Val::OfInt(q.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return Val::OfUInt(q.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Val::OfFloat(q.toDouble());
    case QMetaType::QByteArray: return Val::OfBytes(q.toByteArray());
    case QMetaType::QDate: return Val::OfDate(JdOf(q.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime dt = q.toDateTime();
        // An invalid QDateTime in a valid variant becomes the zero date, not Null, just as in
        // FromLocal.
        if (!dt.isValid())
            return Val::OfDateTime(ZeroJd, 0);
        return Val::OfDateTime(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay() * 1000LL);
    }
    case QMetaType::QTime: return Val::OfTime(q.toTime().msecsSinceStartOfDay() * 1000LL);
    default: return Val::OfText(q.toString());
    }
}

} // namespace vx::localfilter
