#include "access/LocalFilter.h"

#include "access/Errors.h"
#include "access/FormatSettings.h"
#include "access/MySQLValues.h"

#include <QCollator>
#include <QDateTime>
#include <QLocale>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace vx {

namespace {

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

bool IsNumeric(VK k) { return k == VK::Bool || k == VK::Int || k == VK::UInt || k == VK::Float || k == VK::Decimal; }
bool IsTextual(VK k) { return k == VK::Text || k == VK::Bytes; }
bool IsMoment(VK k) { return k == VK::Date || k == VK::DateTime; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }

template <typename T> int Order(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }
int SignOf(int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); }

qint64 JdOf(const QDate &date) { return date.isValid() ? date.toJulianDay() : ZeroJd; }

const TFormatSettings &ServerFormat()
{
    static const TFormatSettings settings;
    return settings;
}

// --- texts of values

QString DateText(qint64 jd)
{
    return jd == ZeroJd ? QStringLiteral("0000-00-00") : QDate::fromJulianDay(jd).toString(Qt::ISODate);
}

QString ClockText(qint64 us)
{
    const bool negative = us < 0;
    const qint64 m = negative ? -us : us;
    QString text = QString::asprintf("%s%02lld:%02lld:%02lld", negative ? "-" : "", m / UsPerHour,
                                     m / UsPerMinute % 60, m / UsPerSecond % 60);
    if (m % UsPerSecond != 0) {
        QString fraction = QString::asprintf("%06lld", m % UsPerSecond);
        while (fraction.endsWith(u'0'))
            fraction.chop(1);
        text += u'.' + fraction;
    }
    return text;
}

QString TextOf(const Val &v)
{
    switch (v.K) {
    case VK::Text:
    case VK::Decimal:
        return v.S;
    case VK::Bytes:
        return QString::fromUtf8(v.B);
    case VK::Bool:
        return v.I ? QStringLiteral("True") : QStringLiteral("False");
    case VK::Int:
        return QString::number(v.I);
    case VK::UInt:
        return QString::number(v.U);
    case VK::Float:
        return QString::number(v.F, 'g', QLocale::FloatingPointShortest);
    case VK::Date:
        return DateText(v.I);
    case VK::DateTime:
        return DateText(v.I) + u' ' + ClockText(v.Us);
    case VK::Time:
        return ClockText(v.I);
    case VK::Null:
    case VK::Error:
        break;
    }
    return {};
}

// --- decimals, compared exactly as texts

struct DecimalParts {
    bool Negative = false;
    QStringView Whole, Fraction; // without leading / trailing zeros
};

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
    if (p.Whole.isEmpty() && p.Fraction.isEmpty())
        p.Negative = false; // -0
    return p;
}

int CompareMagnitudes(const DecimalParts &a, const DecimalParts &b)
{
    if (a.Whole.size() != b.Whole.size())
        return Order(a.Whole.size(), b.Whole.size());
    if (const int c = a.Whole.compare(b.Whole))
        return SignOf(c);
    const qsizetype n = std::min(a.Fraction.size(), b.Fraction.size());
    if (const int c = a.Fraction.first(n).compare(b.Fraction.first(n)))
        return SignOf(c);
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
    return a->Negative ? -c : c;
}

// --- conversions of texts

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

// The server's notation: yyyy-mm-dd, with an optional h:m[:s[.f]].
Val TextToMoment(QStringView text)
{
    const QStringView t = text.trimmed();
    try {
        const TMySQLDateTime m = StrToMySQLDateTime(t, ServerFormat());
        if (m.ZeroParts)
            return Val::Error(); // no point in time: such values compare as their texts
        const qint64 jd = m.Zero ? ZeroJd : m.Date.toJulianDay();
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
    for (const char *format : {"%H:%i:%s", "%H:%i"}) {
        try {
            return Val::OfTime(StrToMySQLTime(t, QString::fromLatin1(format)));
        } catch (const EConvertError &) {
        }
    }
    return Val::Error();
}

Val TextAs(const Val &text, VK target)
{
    if (IsNumeric(target)) {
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
    case VK::Int:
        return double(v.I);
    case VK::UInt:
        return double(v.U);
    case VK::Float:
        return v.F;
    case VK::Decimal: {
        bool ok = false;
        const double d = QStringView(v.S).trimmed().toDouble(&ok);
        return ok ? d : std::numeric_limits<double>::quiet_NaN();
    }
    default:
        return std::numeric_limits<double>::quiet_NaN();
    }
}

std::optional<qint64> AsInteger(const Val &v)
{
    switch (v.K) {
    case VK::Bool:
    case VK::Int:
        return v.I;
    case VK::UInt:
        if (v.U <= quint64(std::numeric_limits<qint64>::max()))
            return qint64(v.U);
        return std::nullopt;
    case VK::Float:
        if (std::isfinite(v.F) && std::abs(v.F) < 9.2e18)
            return qint64(v.F);
        return std::nullopt;
    case VK::Decimal:
    case VK::Text:
    case VK::Bytes: {
        const Val n = TextToNumber(TextOf(v));
        if (n.K == VK::Decimal)
            return AsInteger(Val::OfFloat(AsDouble(n)));
        return n.K == VK::Error ? std::nullopt : AsInteger(n);
    }
    default:
        return std::nullopt;
    }
}

// Day counts from 1899-12-30 with the time as fraction, as numbers stand for date-times.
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

// --- comparisons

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
    if (au)
        return b.I < 0 ? 1 : Order(a.U, quint64(b.I));
    return a.I < 0 ? -1 : Order(quint64(a.I), b.U);
}

QString DecimalTextOf(const Val &v) { return v.K == VK::Decimal ? v.S : TextOf(v.K == VK::Bool ? Val::OfInt(v.I) : v); }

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

// Collation first; code points decide between texts the collation finds equal, so that only
// equal texts compare equal.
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

// nullopt: the values cannot be compared. equalOnly: any non-zero answer will do.
std::optional<int> CompareVals(const Val &a, const Val &b, bool caseInsensitive, bool equalOnly)
{
    if (IsNumeric(a.K) && IsNumeric(b.K))
        return CompareNumbers(a, b);
    if (IsTextual(a.K) && IsTextual(b.K)) {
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

std::optional<bool> Truth(const Val &v)
{
    switch (v.K) {
    case VK::Bool:
    case VK::Int:
        return v.I != 0;
    case VK::UInt:
        return v.U != 0;
    case VK::Float:
        return v.F != 0;
    case VK::Decimal:
    case VK::Text:
    case VK::Bytes: {
        const Val c = TextAs(v, VK::Bool);
        if (c.K == VK::Error)
            return std::nullopt;
        if (c.K == VK::Decimal)
            return AsDouble(c) != 0;
        return Truth(c);
    }
    default:
        return std::nullopt;
    }
}

// --- values of records

Val FromLocal(const TLocalValue &value)
{
    const QVariant &q = value.Value;
    if (!q.isValid())
        return {};
    bool ok = true;
    switch (value.Kind) {
    case TLocalValueKind::Text:
        return Val::OfText(q.toString());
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
    case TLocalValueKind::Decimal:
        return Val::OfDecimal(q.toString());
    case TLocalValueKind::Date:
        return Val::OfDate(JdOf(q.toDate()));
    case TLocalValueKind::DateTime: {
        if (q.typeId() == QMetaType::QDate)
            return Val::OfDateTime(JdOf(q.toDate()), 0);
        const QDateTime dt = q.toDateTime();
        if (!dt.isValid())
            return Val::OfDateTime(ZeroJd, 0);
        return Val::OfDateTime(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay() * 1000LL);
    }
    case TLocalValueKind::Time: {
        if (q.typeId() == QMetaType::QTime)
            return Val::OfTime(q.toTime().msecsSinceStartOfDay() * 1000LL);
        const qint64 us = q.toLongLong(&ok);
        return ok ? Val::OfTime(us) : Val::Error();
    }
    case TLocalValueKind::Bytes:
        return Val::OfBytes(q.toByteArray());
    }
    return Val::Error();
}

Val FromVariant(const QVariant &q)
{
    if (!q.isValid())
        return {};
    switch (q.typeId()) {
    case QMetaType::Bool:
        return Val::OfBool(q.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return Val::OfInt(q.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return Val::OfUInt(q.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return Val::OfFloat(q.toDouble());
    case QMetaType::QByteArray:
        return Val::OfBytes(q.toByteArray());
    case QMetaType::QDate:
        return Val::OfDate(JdOf(q.toDate()));
    case QMetaType::QDateTime: {
        const QDateTime dt = q.toDateTime();
        if (!dt.isValid())
            return Val::OfDateTime(ZeroJd, 0);
        return Val::OfDateTime(dt.date().toJulianDay(), dt.time().msecsSinceStartOfDay() * 1000LL);
    }
    case QMetaType::QTime:
        return Val::OfTime(q.toTime().msecsSinceStartOfDay() * 1000LL);
    default:
        return Val::OfText(q.toString());
    }
}

// ---------------------------------------------------------------------------------------------
// LIKE masks, compiled once

QChar Fold(QChar c) { return QChar(char16_t(QChar::toCaseFolded(c.unicode()))); }

class TMask {
public:
    explicit TMask(QStringView mask)
    {
        for (qsizetype i = 0; i < mask.size(); ++i) {
            const QChar c = mask[i];
            if (c == u'*') {
                if (Items.empty() || Items.back().Kind != Item::Run) // ** is *
                    Items.push_back({Item::Run, {}, -1});
            } else if (c == u'?') {
                Items.push_back({Item::One, {}, -1});
            } else if (c == u'[' && ReadSet(mask, i)) {
                Items.push_back({Item::Set, {}, int(Sets.size()) - 1});
            } else {
                Items.push_back({Item::Char, Fold(c), -1});
            }
        }
    }

    bool Matches(QStringView text) const
    {
        // Greedy with one way back: to the last *, one character further each time.
        const size_t m = Items.size();
        size_t p = 0, star = SIZE_MAX;
        qsizetype t = 0, starText = 0;
        while (t < text.size()) {
            if (p < m && Items[p].Kind == Item::Run) {
                star = p++;
                starText = t;
            } else if (p < m && ItemMatches(Items[p], text[t])) {
                ++p;
                ++t;
            } else if (star != SIZE_MAX) {
                p = star + 1;
                t = ++starText;
            } else {
                return false;
            }
        }
        while (p < m && Items[p].Kind == Item::Run)
            ++p;
        return p == m;
    }

private:
    struct Item {
        enum Kinds : quint8 { Char, One, Run, Set } Kind;
        QChar C;
        int SetIndex;
    };
    struct CharSet {
        bool Negated = false;
        std::vector<std::pair<QChar, QChar>> Ranges;
    };

    // [abc], [a-z], [!a-z] or [^a-z]; a [ without its ] is a plain character.
    bool ReadSet(QStringView mask, qsizetype &i)
    {
        qsizetype j = i + 1;
        CharSet set;
        if (j < mask.size() && (mask[j] == u'!' || mask[j] == u'^')) {
            set.Negated = true;
            ++j;
        }
        const qsizetype close = mask.indexOf(u']', j);
        if (close < 0)
            return false;
        for (; j < close; ++j) {
            if (j + 2 < close && mask[j + 1] == u'-') {
                set.Ranges.emplace_back(mask[j], mask[j + 2]);
                j += 2;
            } else {
                set.Ranges.emplace_back(mask[j], mask[j]);
            }
        }
        Sets.push_back(std::move(set));
        i = close;
        return true;
    }

    bool ItemMatches(const Item &item, QChar c) const
    {
        switch (item.Kind) {
        case Item::Char:
            return item.C == c || item.C == Fold(c);
        case Item::One:
            return true;
        case Item::Set: {
            const CharSet &set = Sets[size_t(item.SetIndex)];
            const std::array<QChar, 3> forms{c, c.toLower(), c.toUpper()};
            bool in = false;
            for (const auto &[low, high] : set.Ranges)
                for (const QChar f : forms)
                    in = in || (f >= low && f <= high);
            return in != set.Negated;
        }
        case Item::Run:
            break;
        }
        return false;
    }

    std::vector<Item> Items;
    std::vector<CharSet> Sets;
};

// ---------------------------------------------------------------------------------------------
// Expression nodes

struct Ctx {
    const TLocalFieldLookup &Lookup;
    bool CaseInsensitive;
};

struct Node {
    virtual ~Node() = default;
    virtual Val Eval(const Ctx &c) const = 0;
    virtual const Val *ConstValue() const { return nullptr; }
};
using NodePtr = std::unique_ptr<Node>;

struct ConstNode final : Node {
    explicit ConstNode(Val v) : V(std::move(v))
    {
        if (V.K == VK::Text) {
            Cache = std::make_unique<TextCache>(
                TextCache{TextToNumber(V.S), TextToMoment(V.S), TextToTime(V.S)});
            V.Cache = Cache.get();
        }
    }
    Val Eval(const Ctx &) const override { return V; }
    const Val *ConstValue() const override { return &V; }
    Val V;
    std::unique_ptr<TextCache> Cache;
};

struct FieldNode final : Node {
    explicit FieldNode(QString name) : Name(std::move(name)) {}
    Val Eval(const Ctx &c) const override
    {
        const std::optional<TLocalValue> value = c.Lookup(Name);
        return value ? FromLocal(*value) : Val::Error();
    }
    QString Name;
};

struct IsNullNode final : Node {
    IsNullNode(NodePtr x, bool negated) : X(std::move(x)), Negated(negated) {}
    Val Eval(const Ctx &c) const override
    {
        const Val v = X->Eval(c);
        if (v.K == VK::Error)
            return v;
        return Val::OfBool((v.K == VK::Null) != Negated);
    }
    NodePtr X;
    bool Negated;
};

struct NotNode final : Node {
    explicit NotNode(NodePtr x) : X(std::move(x)) {}
    Val Eval(const Ctx &c) const override
    {
        const Val v = X->Eval(c);
        switch (v.K) {
        case VK::Null:
        case VK::Error:
            return v;
        case VK::Int:
            return Val::OfInt(~v.I);
        case VK::UInt:
            return Val::OfUInt(~v.U);
        default: {
            const auto t = Truth(v);
            return t ? Val::OfBool(!*t) : Val::Error();
        }
        }
    }
    NodePtr X;
};

struct NegNode final : Node {
    explicit NegNode(NodePtr x) : X(std::move(x)) {}
    static Val Negate(const Val &v)
    {
        switch (v.K) {
        case VK::Null:
        case VK::Error:
            return v;
        case VK::Int:
            if (v.I == std::numeric_limits<qint64>::min())
                return Val::OfUInt(quint64(1) << 63);
            return Val::OfInt(-v.I);
        case VK::UInt:
            if (v.U <= (quint64(1) << 63))
                return Val::OfInt(qint64(0 - v.U));
            return Val::OfFloat(-double(v.U));
        case VK::Float:
            return Val::OfFloat(-v.F);
        case VK::Decimal: {
            const QStringView t = QStringView(v.S).trimmed();
            if (t.startsWith(u'-'))
                return Val::OfDecimal(t.sliced(1).toString());
            return Val::OfDecimal(u'-' + (t.startsWith(u'+') ? t.sliced(1) : t).toString());
        }
        case VK::Time:
            return Val::OfTime(-v.I);
        case VK::Text:
        case VK::Bytes: {
            const Val n = TextAs(v, VK::Int);
            return n.K == VK::Error ? n : Negate(n);
        }
        default:
            return Val::Error();
        }
    }
    Val Eval(const Ctx &c) const override { return Negate(X->Eval(c)); }
    NodePtr X;
};

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };

bool Holds(CmpOp op, int c)
{
    switch (op) {
    case CmpOp::Eq:
        return c == 0;
    case CmpOp::Ne:
        return c != 0;
    case CmpOp::Lt:
        return c < 0;
    case CmpOp::Gt:
        return c > 0;
    case CmpOp::Le:
        return c <= 0;
    case CmpOp::Ge:
        return c >= 0;
    }
    return false;
}

struct CompareNode final : Node {
    CompareNode(CmpOp op, NodePtr a, NodePtr b) : Op(op), A(std::move(a)), B(std::move(b)) {}
    Val Eval(const Ctx &c) const override
    {
        const Val a = A->Eval(c), b = B->Eval(c);
        if (a.K == VK::Error || b.K == VK::Error)
            return Val::Error();
        if (a.K == VK::Null || b.K == VK::Null)
            return Val::OfBool(false);
        const auto r = CompareVals(a, b, c.CaseInsensitive, Op == CmpOp::Eq || Op == CmpOp::Ne);
        return r ? Val::OfBool(Holds(Op, *r)) : Val::Error();
    }
    CmpOp Op;
    NodePtr A, B;
};

// = or <> against a text ending in *: the beginning of the other side's text.
struct PartialNode final : Node {
    PartialNode(bool negated, NodePtr x, QString prefix) : Negated(negated), X(std::move(x)), Prefix(std::move(prefix)) {}
    Val Eval(const Ctx &c) const override
    {
        const Val v = X->Eval(c);
        if (v.K == VK::Error)
            return v;
        if (v.K == VK::Null)
            return Val::OfBool(false);
        const bool starts =
            TextOf(v).startsWith(Prefix, c.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return Val::OfBool(starts != Negated);
    }
    bool Negated;
    NodePtr X;
    QString Prefix;
};

// A run of ANDs or of ORs, folded from the left: a long chain is no nesting.
struct LogicNode final : Node {
    LogicNode(bool isAnd, NodePtr first) : IsAnd(isAnd) { Items.push_back(std::move(first)); }
    static Val Combine(bool isAnd, const Val &a, const Val &b)
    {
        if (a.K == VK::Error || b.K == VK::Error)
            return Val::Error();
        if (a.K == VK::Null || b.K == VK::Null)
            return Val::OfBool(false);
        const bool ai = a.K == VK::Int || a.K == VK::UInt, bi = b.K == VK::Int || b.K == VK::UInt;
        if (ai && bi) {
            const quint64 x = a.K == VK::UInt ? a.U : quint64(a.I), y = b.K == VK::UInt ? b.U : quint64(b.I);
            const quint64 r = isAnd ? (x & y) : (x | y);
            if (a.K == VK::UInt || b.K == VK::UInt)
                return Val::OfUInt(r);
            return Val::OfInt(qint64(r));
        }
        const auto x = Truth(a), y = Truth(b);
        if (!x || !y)
            return Val::Error();
        return Val::OfBool(isAnd ? (*x && *y) : (*x || *y));
    }
    Val Eval(const Ctx &c) const override
    {
        // Every operand always: an error anywhere must reach the root.
        Val result = Items.front()->Eval(c);
        for (size_t i = 1; i < Items.size(); ++i)
            result = Combine(IsAnd, result, Items[i]->Eval(c));
        return result;
    }
    bool IsAnd;
    std::vector<NodePtr> Items;
};

enum class ArithOp { Add, Sub, Mul, Div, Mod };

// A run of + and - or of *, / and MOD, folded from the left: a long chain is no nesting.
struct ArithNode final : Node {
    explicit ArithNode(NodePtr first) : First(std::move(first)) {}

    static Val FromInt128(Int128 r)
    {
        if (r >= std::numeric_limits<qint64>::min() && r <= std::numeric_limits<qint64>::max())
            return Val::OfInt(qint64(r));
        if (r > 0 && r <= Int128(std::numeric_limits<quint64>::max()))
            return Val::OfUInt(quint64(r));
        return Val::OfFloat(double(r));
    }

    static Val Integers(ArithOp op, const Val &a, const Val &b)
    {
        const Int128 x = a.K == VK::UInt ? Int128(a.U) : Int128(a.I);
        const Int128 y = b.K == VK::UInt ? Int128(b.U) : Int128(b.I);
        Int128 r = 0;
        switch (op) {
        case ArithOp::Add:
            return FromInt128(x + y);
        case ArithOp::Sub:
            return FromInt128(x - y);
        case ArithOp::Mul:
            if (__builtin_mul_overflow(x, y, &r))
                return Val::OfFloat(double(x) * double(y));
            return FromInt128(r);
        case ArithOp::Mod:
            return y == 0 ? Val::Error() : FromInt128(x % y);
        case ArithOp::Div:
            break;
        }
        return Val::Error();
    }

    // Days added to or taken from a date; the difference of two dates in days.
    static Val Moments(ArithOp op, const Val &a, const Val &b)
    {
        if (IsMoment(a.K) && IsMoment(b.K)) {
            if (op != ArithOp::Sub || a.I == ZeroJd || b.I == ZeroJd)
                return Val::Error();
            const qint64 us = (a.I - b.I) * UsPerDay + (a.K == VK::DateTime ? a.Us : 0) - (b.K == VK::DateTime ? b.Us : 0);
            return us % UsPerDay == 0 ? Val::OfInt(us / UsPerDay) : Val::OfFloat(double(us) / double(UsPerDay));
        }
        const bool momentFirst = IsMoment(a.K);
        const Val &moment = momentFirst ? a : b;
        Val days = momentFirst ? b : a;
        if (IsTextual(days.K))
            days = TextAs(days, VK::Float);
        if (!IsNumeric(days.K) || moment.I == ZeroJd || (op != ArithOp::Add && !(op == ArithOp::Sub && momentFirst)))
            return Val::Error();
        const double d = op == ArithOp::Sub ? -AsDouble(days) : AsDouble(days);
        if (!std::isfinite(d) || std::abs(d) > 4e6)
            return Val::Error();
        const qint64 shift = qint64(std::llround(d * double(UsPerDay)));
        if (moment.K == VK::Date && shift % UsPerDay == 0)
            return Val::OfDate(moment.I + shift / UsPerDay);
        const qint64 total = moment.I * UsPerDay + (moment.K == VK::DateTime ? moment.Us : 0) + shift;
        const qint64 jd = total >= 0 ? total / UsPerDay : -((-total + UsPerDay - 1) / UsPerDay);
        return Val::OfDateTime(jd, total - jd * UsPerDay);
    }

    static Val Apply(ArithOp op, Val a, Val b)
    {
        if (a.K == VK::Error || b.K == VK::Error)
            return Val::Error();
        if (a.K == VK::Null || b.K == VK::Null)
            return {};
        if (op == ArithOp::Add && IsTextual(a.K) && IsTextual(b.K))
            return Val::OfText(TextOf(a) + TextOf(b));
        if (IsMoment(a.K) || IsMoment(b.K))
            return Moments(op, a, b);
        if (a.K == VK::Time && b.K == VK::Time && (op == ArithOp::Add || op == ArithOp::Sub))
            return Val::OfTime(op == ArithOp::Add ? a.I + b.I : a.I - b.I);
        if (IsTextual(a.K))
            a = TextAs(a, VK::Float);
        if (IsTextual(b.K))
            b = TextAs(b, VK::Float);
        if (!IsNumeric(a.K) || !IsNumeric(b.K))
            return Val::Error();
        const bool exact = a.K != VK::Float && a.K != VK::Decimal && b.K != VK::Float && b.K != VK::Decimal;
        if (exact && op != ArithOp::Div)
            return Integers(op, a, b);
        const double x = AsDouble(a), y = AsDouble(b);
        switch (op) {
        case ArithOp::Add:
            return Val::OfFloat(x + y);
        case ArithOp::Sub:
            return Val::OfFloat(x - y);
        case ArithOp::Mul:
            return Val::OfFloat(x * y);
        case ArithOp::Div:
            return y == 0 ? Val::Error() : Val::OfFloat(x / y);
        case ArithOp::Mod:
            return y == 0 ? Val::Error() : Val::OfFloat(std::fmod(x, y));
        }
        return Val::Error();
    }
    Val Eval(const Ctx &c) const override
    {
        Val result = First->Eval(c);
        for (const auto &[op, operand] : Rest)
            result = Apply(op, std::move(result), operand->Eval(c));
        return result;
    }
    NodePtr First;
    std::vector<std::pair<ArithOp, NodePtr>> Rest;
};

struct LikeNode final : Node {
    LikeNode(NodePtr a, NodePtr b, bool negated) : A(std::move(a)), B(std::move(b)), Negated(negated)
    {
        if (const Val *m = B->ConstValue(); m && m->K != VK::Null)
            Mask.emplace(TextOf(*m));
    }
    Val Eval(const Ctx &c) const override
    {
        const Val a = A->Eval(c);
        if (a.K == VK::Error)
            return a;
        if (Mask) {
            if (a.K == VK::Null)
                return Val::OfBool(false);
            return Val::OfBool(Mask->Matches(TextOf(a)) != Negated);
        }
        const Val b = B->Eval(c);
        if (b.K == VK::Error)
            return b;
        if (a.K == VK::Null || b.K == VK::Null)
            return Val::OfBool(false);
        return Val::OfBool(TMask(TextOf(b)).Matches(TextOf(a)) != Negated);
    }
    NodePtr A, B;
    bool Negated;
    std::optional<TMask> Mask;
};

struct InNode final : Node {
    InNode(NodePtr a, std::vector<NodePtr> list, bool negated) : A(std::move(a)), List(std::move(list)), Negated(negated) {}
    Val Eval(const Ctx &c) const override
    {
        const Val a = A->Eval(c);
        if (a.K == VK::Error)
            return a;
        if (a.K == VK::Null)
            return Val::OfBool(false);
        // An equal element wins over elements that cannot be compared.
        bool failed = false;
        for (const NodePtr &element : List) {
            const Val e = element->Eval(c);
            if (e.K == VK::Error) {
                failed = true;
                continue;
            }
            if (e.K == VK::Null)
                continue;
            const auto r = CompareVals(a, e, c.CaseInsensitive, true);
            if (!r)
                failed = true;
            else if (*r == 0)
                return Val::OfBool(!Negated);
        }
        return failed ? Val::Error() : Val::OfBool(Negated);
    }
    NodePtr A;
    std::vector<NodePtr> List;
    bool Negated;
};

enum class Fn { Upper, Lower, Substring, Trim, TrimLeft, TrimRight, GetDate, Year, Month, Day, Hour, Minute, Second, Date, Time };

struct FnInfo {
    const char *Name;
    Fn Id;
    int MinArgs, MaxArgs;
};
constexpr FnInfo Functions[] = {
    {"UPPER", Fn::Upper, 1, 1},         {"LOWER", Fn::Lower, 1, 1},         {"SUBSTRING", Fn::Substring, 2, 3},
    {"TRIM", Fn::Trim, 1, 1},           {"TRIMLEFT", Fn::TrimLeft, 1, 1},   {"TRIMRIGHT", Fn::TrimRight, 1, 1},
    {"GETDATE", Fn::GetDate, 0, 0},     {"YEAR", Fn::Year, 1, 1},           {"MONTH", Fn::Month, 1, 1},
    {"DAY", Fn::Day, 1, 1},             {"HOUR", Fn::Hour, 1, 1},           {"MINUTE", Fn::Minute, 1, 1},
    {"SECOND", Fn::Second, 1, 1},       {"DATE", Fn::Date, 1, 2},           {"TIME", Fn::Time, 1, 2},
};

Val MomentOf(const Val &v)
{
    if (IsMoment(v.K))
        return v;
    if (IsTextual(v.K))
        return TextAs(v, VK::DateTime);
    if (IsNumeric(v.K))
        return MomentFromDays(AsDouble(v), false);
    return Val::Error();
}

// The time of day of a date-time; a TIME value as it is, beyond 24 hours or negative.
Val ClockOf(const Val &v)
{
    switch (v.K) {
    case VK::Time:
        return v;
    case VK::Date:
        return Val::OfTime(0);
    case VK::DateTime:
        return Val::OfTime(v.Us);
    default:
        break;
    }
    if (IsTextual(v.K)) {
        const Val t = TextAs(v, VK::Time);
        return t.K == VK::Error ? ClockOf(TextAs(v, VK::DateTime)) : t;
    }
    if (IsNumeric(v.K)) {
        const Val m = MomentFromDays(AsDouble(v), false);
        return m.K == VK::Error ? m : ClockOf(m);
    }
    return Val::Error();
}

// Pictures as in short time formats: h, n or m (minutes), s; other characters stand for themselves.
std::optional<QString> TimePictureToServerFormat(const QString &picture)
{
    QString format;
    for (qsizetype i = 0; i < picture.size();) {
        const QChar c = picture[i].toLower();
        qsizetype run = 1;
        while (i + run < picture.size() && picture[i + run].toLower() == c)
            ++run;
        if (c == u'h')
            format += QLatin1String("%H");
        else if (c == u'n' || c == u'm')
            format += QLatin1String("%i");
        else if (c == u's')
            format += QLatin1String("%s");
        else if (c.isLetter() || c == u'%')
            return std::nullopt;
        else
            format += QString(run, c);
        i += run;
    }
    return format;
}

Val DateByFormat(const QString &text, const QString &picture)
{
    TFormatSettings settings;
    settings.ShortDateFormat = picture;
    for (const QChar c : picture)
        if (!c.isLetter()) {
            settings.DateSeparator = c;
            break;
        }
    try {
        const TMySQLDate d = StrToMySQLDate(QStringView(text).trimmed(), settings);
        if (d.ZeroParts)
            return Val::Error();
        return Val::OfDate(d.Zero ? ZeroJd : JdOf(d.Date));
    } catch (const EConvertError &) {
        return Val::Error();
    }
}

Val TimeByFormat(const QString &text, const QString &picture)
{
    const auto format = TimePictureToServerFormat(picture);
    if (!format)
        return Val::Error();
    try {
        return Val::OfTime(StrToMySQLTime(QStringView(text).trimmed(), *format));
    } catch (const EConvertError &) {
        return Val::Error();
    }
}

QString Trimmed(const QString &s, bool left, bool right)
{
    QStringView v(s);
    while (left && !v.isEmpty() && v.front().unicode() <= u' ')
        v = v.sliced(1);
    while (right && !v.isEmpty() && v.back().unicode() <= u' ')
        v.chop(1);
    return v.size() == s.size() ? s : v.toString();
}

struct FuncNode final : Node {
    FuncNode(Fn id, std::vector<NodePtr> args) : Id(id), Args(std::move(args))
    {
        if (Id == Fn::GetDate) {
            // One moment for the whole run, so that every record sees the same time.
            const QDateTime now = QDateTime::currentDateTime();
            Now = Val::OfDateTime(now.date().toJulianDay(), now.time().msecsSinceStartOfDay() * 1000LL);
        }
    }

    Val Substring(const std::array<Val, 3> &a) const
    {
        const QString s = TextOf(a[0]);
        std::optional<qint64> from, count;
        if (Args.size() == 3) {
            if (a[2].K == VK::Null)
                return {};
            count = AsInteger(a[2]);
            if (!count)
                return Val::Error();
        }
        if (a[1].K == VK::Null)
            return {};
        if (!count || *count == 0) {
            // The old form SUBSTRING(s, 'from,count'); without a count the text stays whole.
            const QString second = TextOf(a[1]);
            const qsizetype comma = second.indexOf(u',');
            if (!IsTextual(a[1].K) || comma < 0)
                return Val::OfText(s);
            from = AsInteger(Val::OfText(second.left(comma)));
            count = AsInteger(Val::OfText(second.mid(comma + 1)));
        } else {
            from = AsInteger(a[1]);
        }
        if (!from || !count)
            return Val::Error();
        const qint64 start = std::max<qint64>(*from, 1) - 1;
        if (*count <= 0 || start >= s.size())
            return Val::OfText(QString());
        return Val::OfText(s.mid(start, qsizetype(std::min<qint64>(*count, s.size()))));
    }

    Val Eval(const Ctx &c) const override
    {
        if (Id == Fn::GetDate)
            return Now;
        std::array<Val, 3> a;
        for (size_t i = 0; i < Args.size(); ++i) {
            a[i] = Args[i]->Eval(c);
            if (a[i].K == VK::Error)
                return a[i];
        }
        if (a[0].K == VK::Null)
            return {};
        switch (Id) {
        case Fn::Upper:
            return Val::OfText(TextOf(a[0]).toUpper());
        case Fn::Lower:
            return Val::OfText(TextOf(a[0]).toLower());
        case Fn::Trim:
            return Val::OfText(Trimmed(TextOf(a[0]), true, true));
        case Fn::TrimLeft:
            return Val::OfText(Trimmed(TextOf(a[0]), true, false));
        case Fn::TrimRight:
            return Val::OfText(Trimmed(TextOf(a[0]), false, true));
        case Fn::Substring:
            return Substring(a);
        case Fn::Year:
        case Fn::Month:
        case Fn::Day: {
            const Val m = MomentOf(a[0]);
            if (m.K == VK::Error)
                return m;
            if (m.I == ZeroJd)
                return Val::OfInt(0);
            const QDate d = QDate::fromJulianDay(m.I);
            return Val::OfInt(Id == Fn::Year ? d.year() : Id == Fn::Month ? d.month() : d.day());
        }
        case Fn::Hour:
        case Fn::Minute:
        case Fn::Second: {
            const Val t = ClockOf(a[0]);
            if (t.K == VK::Error)
                return t;
            const qint64 us = t.I < 0 ? -t.I : t.I;
            return Val::OfInt(Id == Fn::Hour     ? us / UsPerHour
                              : Id == Fn::Minute ? us / UsPerMinute % 60
                                                 : us / UsPerSecond % 60);
        }
        case Fn::Date: {
            if (Args.size() == 2)
                return a[1].K == VK::Null ? Val() : DateByFormat(TextOf(a[0]), TextOf(a[1]));
            const Val m = MomentOf(a[0]);
            return m.K == VK::Error ? m : Val::OfDate(m.I);
        }
        case Fn::Time:
            if (Args.size() == 2)
                return a[1].K == VK::Null ? Val() : TimeByFormat(TextOf(a[0]), TextOf(a[1]));
            return ClockOf(a[0]);
        case Fn::GetDate:
            break;
        }
        return Val::Error();
    }

    Fn Id;
    std::vector<NodePtr> Args;
    Val Now;
};

// ---------------------------------------------------------------------------------------------
// Parser: recursive descent, one token ahead

enum class Tok { End, Ident, Quoted, String, Number, LParen, RParen, Comma, Eq, Ne, Lt, Gt, Le, Ge, Plus, Minus, Star, Slash };

struct Token {
    Tok Kind = Tok::End;
    QString Text;
    qsizetype Pos = 0;
};

const char *const Reserved[] = {"AND", "OR", "NOT", "LIKE", "IN", "IS", "NULL", "MOD", "TRUE", "FALSE"};
const char *const Aggregates[] = {"SUM", "MIN", "MAX", "AVG", "COUNT"};

class Parser {
public:
    Parser(const QString &source, TFilterOptions options) : Src(source), Options(options) { Next(); }

    NodePtr ParseAll()
    {
        if (Cur.Kind == Tok::End)
            Fail(QStringLiteral("the expression is empty"), Cur.Pos);
        NodePtr root = ParseOr();
        if (Cur.Kind != Tok::End)
            Unexpected();
        return root;
    }

    QStringList Fields;

private:
    // Far more than any filter a person writes, and far below what the stack holds in the
    // parse, the evaluation and the destruction of the tree, which all recurse once per level.
    static constexpr int MaxDepth = 256;

    // One level of parentheses, function call, NOT or sign.
    class Nesting {
    public:
        explicit Nesting(Parser &parser) : P(parser)
        {
            if (++P.Depth > MaxDepth)
                P.Fail(QStringLiteral("the expression is nested too deeply (more than %1 levels)").arg(MaxDepth),
                       P.Cur.Pos);
        }
        ~Nesting() { --P.Depth; }
        Nesting(const Nesting &) = delete;
        Nesting &operator=(const Nesting &) = delete;

    private:
        Parser &P;
    };

    [[noreturn]] void Fail(const QString &what, qsizetype pos) const
    {
        throw EDatabaseError(QStringLiteral("Invalid filter expression \"%1\": %2 at position %3")
                                 .arg(Src, what, QString::number(pos + 1)));
    }
    [[noreturn]] void Unexpected() const
    {
        if (Cur.Kind == Tok::End)
            Fail(QStringLiteral("unexpected end of the expression"), Cur.Pos);
        Fail(QStringLiteral("unexpected \"%1\"").arg(Src.mid(Cur.Pos, std::max<qsizetype>(1, Cur.Text.size()))),
             Cur.Pos);
    }

    bool IsWord(const char *word) const
    {
        return Cur.Kind == Tok::Ident && Cur.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    static bool IsIdentStart(QChar c) { return c.isLetter() || c == u'_'; }
    static bool IsIdentPart(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$'; }

    // A quoted run up to its closing character, which doubled stands for itself.
    QString ReadQuoted(QChar close, const QString &what)
    {
        const qsizetype start = Pos++;
        QString text;
        for (;;) {
            if (Pos >= Src.size())
                Fail(QStringLiteral("%1 is not closed").arg(what), start);
            if (Src[Pos] == close) {
                if (Pos + 1 < Src.size() && Src[Pos + 1] == close) {
                    text += close;
                    Pos += 2;
                    continue;
                }
                ++Pos;
                return text;
            }
            text += Src[Pos++];
        }
    }

    void Next()
    {
        while (Pos < Src.size() && Src[Pos].isSpace())
            ++Pos;
        Cur = Token{Tok::End, {}, Pos};
        if (Pos >= Src.size())
            return;
        const QChar c = Src[Pos];
        const auto symbol = [&](Tok kind, qsizetype length) {
            Cur.Kind = kind;
            Cur.Text = Src.mid(Pos, length);
            Pos += length;
        };
        const QChar d = Pos + 1 < Src.size() ? Src[Pos + 1] : QChar();
        if (IsIdentStart(c)) {
            const qsizetype start = Pos;
            while (Pos < Src.size() && IsIdentPart(Src[Pos]))
                ++Pos;
            Cur.Kind = Tok::Ident;
            Cur.Text = Src.mid(start, Pos - start);
        } else if (IsDigit(c) || (c == u'.' && IsDigit(d))) {
            const qsizetype start = Pos;
            while (Pos < Src.size() && IsDigit(Src[Pos]))
                ++Pos;
            if (Pos < Src.size() && Src[Pos] == u'.')
                for (++Pos; Pos < Src.size() && IsDigit(Src[Pos]);)
                    ++Pos;
            if (Pos < Src.size() && (Src[Pos] == u'e' || Src[Pos] == u'E')) {
                qsizetype e = Pos + 1;
                if (e < Src.size() && (Src[e] == u'+' || Src[e] == u'-'))
                    ++e;
                if (e < Src.size() && IsDigit(Src[e])) {
                    while (e < Src.size() && IsDigit(Src[e]))
                        ++e;
                    Pos = e;
                }
            }
            Cur.Kind = Tok::Number;
            Cur.Text = Src.mid(start, Pos - start);
        } else if (c == u'\'') {
            Cur.Kind = Tok::String;
            Cur.Text = ReadQuoted(c, QStringLiteral("the text"));
        } else if (c == u'"' || c == u'`') {
            Cur.Kind = Tok::Quoted;
            Cur.Text = ReadQuoted(c, QStringLiteral("the field name"));
        } else if (c == u'[') {
            Cur.Kind = Tok::Quoted;
            Cur.Text = ReadQuoted(u']', QStringLiteral("the field name"));
        } else if (c == u'<' && d == u'>') {
            symbol(Tok::Ne, 2);
        } else if (c == u'!' && d == u'=') {
            symbol(Tok::Ne, 2);
        } else if (c == u'<' && d == u'=') {
            symbol(Tok::Le, 2);
        } else if (c == u'>' && d == u'=') {
            symbol(Tok::Ge, 2);
        } else {
            static const std::pair<char16_t, Tok> singles[] = {
                {u'(', Tok::LParen}, {u')', Tok::RParen}, {u',', Tok::Comma}, {u'=', Tok::Eq},
                {u'<', Tok::Lt},     {u'>', Tok::Gt},     {u'+', Tok::Plus},  {u'-', Tok::Minus},
                {u'*', Tok::Star},   {u'/', Tok::Slash},
            };
            for (const auto &[ch, kind] : singles)
                if (c == ch) {
                    symbol(kind, 1);
                    return;
                }
            Fail(QStringLiteral("unexpected character \"%1\"").arg(c), Pos);
        }
    }

    void Expect(Tok kind, const char *what)
    {
        if (Cur.Kind != kind)
            Fail(Cur.Kind == Tok::End ? QStringLiteral("%1 expected before the end").arg(QLatin1String(what))
                                      : QStringLiteral("%1 expected").arg(QLatin1String(what)),
                 Cur.Pos);
        Next();
    }

    NodePtr ParseOr() { return ParseLogic(false); }

    NodePtr ParseLogic(bool isAnd)
    {
        const char *word = isAnd ? "AND" : "OR";
        NodePtr first = isAnd ? ParseNot() : ParseLogic(true);
        if (!IsWord(word))
            return first;
        auto chain = std::make_unique<LogicNode>(isAnd, std::move(first));
        while (IsWord(word)) {
            Next();
            chain->Items.push_back(isAnd ? ParseNot() : ParseLogic(true));
        }
        return chain;
    }

    NodePtr ParseNot()
    {
        if (IsWord("NOT")) {
            const Nesting nesting(*this);
            Next();
            return std::make_unique<NotNode>(ParseNot());
        }
        return ParseComparison();
    }

    NodePtr MakeCompare(CmpOp op, NodePtr left, NodePtr right) const
    {
        if ((op == CmpOp::Eq || op == CmpOp::Ne) && !Options.NoPartialCompare) {
            const auto partialText = [](const Node &n) -> const QString * {
                const Val *v = n.ConstValue();
                return v && v->K == VK::Text && v->S.endsWith(u'*') ? &v->S : nullptr;
            };
            if (const QString *t = partialText(*right))
                return std::make_unique<PartialNode>(op == CmpOp::Ne, std::move(left), t->chopped(1));
            if (const QString *t = partialText(*left))
                return std::make_unique<PartialNode>(op == CmpOp::Ne, std::move(right), t->chopped(1));
        }
        return std::make_unique<CompareNode>(op, std::move(left), std::move(right));
    }

    NodePtr ParseComparison()
    {
        NodePtr left = ParseAdditive();
        static const std::pair<Tok, CmpOp> comparisons[] = {
            {Tok::Eq, CmpOp::Eq}, {Tok::Ne, CmpOp::Ne}, {Tok::Lt, CmpOp::Lt},
            {Tok::Gt, CmpOp::Gt}, {Tok::Le, CmpOp::Le}, {Tok::Ge, CmpOp::Ge},
        };
        for (const auto &[tok, op] : comparisons)
            if (Cur.Kind == tok) {
                Next();
                return MakeCompare(op, std::move(left), ParseAdditive());
            }
        bool negated = false;
        if (IsWord("NOT")) {
            negated = true;
            Next();
            if (!IsWord("LIKE") && !IsWord("IN"))
                Fail(QStringLiteral("LIKE or IN expected after NOT"), Cur.Pos);
        }
        if (IsWord("LIKE")) {
            Next();
            return std::make_unique<LikeNode>(std::move(left), ParseAdditive(), negated);
        }
        if (IsWord("IN")) {
            Next();
            Expect(Tok::LParen, "\"(\" after IN");
            std::vector<NodePtr> list;
            list.push_back(ParseAdditive());
            while (Cur.Kind == Tok::Comma) {
                Next();
                list.push_back(ParseAdditive());
            }
            Expect(Tok::RParen, "\")\" after the IN list");
            return std::make_unique<InNode>(std::move(left), std::move(list), negated);
        }
        if (IsWord("IS")) {
            Next();
            const bool isNot = IsWord("NOT");
            if (isNot)
                Next();
            if (!IsWord("NULL"))
                Fail(QStringLiteral("NULL expected after IS"), Cur.Pos);
            Next();
            return std::make_unique<IsNullNode>(std::move(left), isNot);
        }
        return left;
    }

    NodePtr ParseAdditive()
    {
        NodePtr first = ParseMultiplicative();
        if (Cur.Kind != Tok::Plus && Cur.Kind != Tok::Minus)
            return first;
        auto chain = std::make_unique<ArithNode>(std::move(first));
        while (Cur.Kind == Tok::Plus || Cur.Kind == Tok::Minus) {
            const ArithOp op = Cur.Kind == Tok::Plus ? ArithOp::Add : ArithOp::Sub;
            Next();
            chain->Rest.emplace_back(op, ParseMultiplicative());
        }
        return chain;
    }

    std::optional<ArithOp> MultiplicativeOp() const
    {
        if (Cur.Kind == Tok::Star)
            return ArithOp::Mul;
        if (Cur.Kind == Tok::Slash)
            return ArithOp::Div;
        if (IsWord("MOD"))
            return ArithOp::Mod;
        return std::nullopt;
    }

    NodePtr ParseMultiplicative()
    {
        NodePtr first = ParseUnary();
        if (!MultiplicativeOp())
            return first;
        auto chain = std::make_unique<ArithNode>(std::move(first));
        while (const auto op = MultiplicativeOp()) {
            Next();
            chain->Rest.emplace_back(*op, ParseUnary());
        }
        return chain;
    }

    NodePtr ParseUnary()
    {
        if (Cur.Kind == Tok::Minus || Cur.Kind == Tok::Plus) {
            const Nesting nesting(*this);
            const bool minus = Cur.Kind == Tok::Minus;
            Next();
            NodePtr operand = ParseUnary();
            return minus ? std::make_unique<NegNode>(std::move(operand)) : std::move(operand);
        }
        return ParsePrimary();
    }

    static Val NumberValue(const QString &text)
    {
        bool ok = false;
        const bool exponent = text.contains(u'e', Qt::CaseInsensitive);
        if (!exponent && !text.contains(u'.')) {
            if (const qint64 i = text.toLongLong(&ok); ok)
                return Val::OfInt(i);
            if (const quint64 u = text.toULongLong(&ok); ok)
                return Val::OfUInt(u);
        } else if (!exponent) {
            return Val::OfDecimal(text); // exact, like the decimals it is compared with
        }
        return Val::OfFloat(text.toDouble());
    }

    void AddField(const QString &name)
    {
        if (!Fields.contains(name, Qt::CaseInsensitive))
            Fields.append(name);
    }

    NodePtr ParseFunction(const Token &name)
    {
        const auto matches = [&](const char *word) {
            return name.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
        };
        const FnInfo *info = nullptr;
        for (const FnInfo &f : Functions)
            if (matches(f.Name))
                info = &f;
        if (!info) {
            for (const char *aggregate : Aggregates)
                if (matches(aggregate))
                    Fail(QStringLiteral("the aggregate function %1 cannot be used in a filter").arg(name.Text.toUpper()),
                         name.Pos);
            Fail(QStringLiteral("unknown function %1").arg(name.Text), name.Pos);
        }
        const Nesting nesting(*this);
        Next(); // (
        std::vector<NodePtr> args;
        if (Cur.Kind != Tok::RParen) {
            args.push_back(ParseOr());
            while (Cur.Kind == Tok::Comma) {
                Next();
                args.push_back(ParseOr());
            }
        }
        Expect(Tok::RParen, "\")\" after the arguments");
        const int n = int(args.size());
        if (n < info->MinArgs || n > info->MaxArgs) {
            const QString range = info->MinArgs == info->MaxArgs
                                      ? QString::number(info->MinArgs)
                                      : QStringLiteral("%1 to %2").arg(info->MinArgs).arg(info->MaxArgs);
            Fail(QStringLiteral("%1 takes %2 argument(s), not %3").arg(QLatin1String(info->Name), range).arg(n),
                 name.Pos);
        }
        return std::make_unique<FuncNode>(info->Id, std::move(args));
    }

    NodePtr ParsePrimary()
    {
        const Token t = Cur;
        switch (t.Kind) {
        case Tok::Number:
            Next();
            return std::make_unique<ConstNode>(NumberValue(t.Text));
        case Tok::String:
            Next();
            return std::make_unique<ConstNode>(Val::OfText(t.Text));
        case Tok::Quoted:
            Next();
            AddField(t.Text);
            return std::make_unique<FieldNode>(t.Text);
        case Tok::LParen: {
            const Nesting nesting(*this);
            Next();
            NodePtr inner = ParseOr();
            Expect(Tok::RParen, "\")\"");
            return inner;
        }
        case Tok::Ident: {
            if (IsWord("NULL")) {
                Next();
                return std::make_unique<ConstNode>(Val());
            }
            if (IsWord("TRUE") || IsWord("FALSE")) {
                const bool value = IsWord("TRUE");
                Next();
                return std::make_unique<ConstNode>(Val::OfBool(value));
            }
            for (const char *word : Reserved)
                if (IsWord(word))
                    Unexpected();
            Next();
            if (Cur.Kind == Tok::LParen)
                return ParseFunction(t);
            AddField(t.Text);
            return std::make_unique<FieldNode>(t.Text);
        }
        default:
            Unexpected();
        }
    }

    const QString &Src;
    TFilterOptions Options;
    qsizetype Pos = 0;
    Token Cur;
    int Depth = 0;
};

} // namespace

// ---------------------------------------------------------------------------------------------

struct TLocalFilter::TImpl {
    NodePtr Root;
    QStringList Fields;
    TFilterOptions Options;
};

TLocalFilter::TLocalFilter(const QString &expression, TFilterOptions options) : Impl(std::make_unique<TImpl>())
{
    Parser parser(expression, options);
    Impl->Root = parser.ParseAll();
    Impl->Fields = std::move(parser.Fields);
    Impl->Options = options;
}

TLocalFilter::~TLocalFilter() = default;
TLocalFilter::TLocalFilter(TLocalFilter &&) noexcept = default;
TLocalFilter &TLocalFilter::operator=(TLocalFilter &&) noexcept = default;

QStringList TLocalFilter::FieldNames() const { return Impl->Fields; }

bool TLocalFilter::Matches(const TLocalFieldLookup &lookup) const
{
    const Val v = Impl->Root->Eval(Ctx{lookup, Impl->Options.CaseInsensitive});
    if (v.K == VK::Null || v.K == VK::Error)
        return false;
    return Truth(v).value_or(false);
}

namespace {

// Kinds that do not compare with each other keep to this order in a sort.
int SortRank(VK k)
{
    if (IsNumeric(k))
        return 0;
    if (IsMoment(k))
        return 1;
    switch (k) {
    case VK::Time:
        return 2;
    case VK::Text:
        return 3;
    case VK::Bytes:
        return 4;
    default:
        return 5;
    }
}

template <typename T> const T *Stored(const QVariant &v, QMetaType::Type type)
{
    return v.typeId() == type ? static_cast<const T *>(v.constData()) : nullptr;
}

} // namespace

int CompareLocalValues(const TLocalValue &a, const TLocalValue &b)
{
    const bool aNull = !a.Value.isValid(), bNull = !b.Value.isValid();
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    // The common cases straight from the variants, without copies.
    if (a.Kind == b.Kind) {
        switch (a.Kind) {
        case TLocalValueKind::Text: {
            const auto *x = Stored<QString>(a.Value, QMetaType::QString);
            const auto *y = Stored<QString>(b.Value, QMetaType::QString);
            if (x && y)
                return CompareTexts(*x, *y, false);
            break;
        }
        case TLocalValueKind::Integer:
        case TLocalValueKind::Time: {
            const auto *x = Stored<qlonglong>(a.Value, QMetaType::LongLong);
            const auto *y = Stored<qlonglong>(b.Value, QMetaType::LongLong);
            if (x && y)
                return Order(*x, *y);
            break;
        }
        case TLocalValueKind::Float: {
            const auto *x = Stored<double>(a.Value, QMetaType::Double);
            const auto *y = Stored<double>(b.Value, QMetaType::Double);
            if (x && y)
                return CompareDoubles(*x, *y);
            break;
        }
        default:
            break;
        }
    }
    const Val x = FromLocal(a), y = FromLocal(b);
    const int rx = SortRank(x.K), ry = SortRank(y.K);
    if (rx != ry)
        return Order(rx, ry);
    if (rx == 5)
        return 0;
    return CompareVals(x, y, false, false).value_or(0);
}

bool LocateMatches(const TLocalValue &recordValue, const QVariant &searched, TLocateOptions options)
{
    const Val value = FromLocal(recordValue);
    const Val key = FromVariant(searched);
    if (value.K == VK::Null || value.K == VK::Error || key.K == VK::Null)
        return false;
    if (options.CaseInsensitive || options.PartialKey) {
        const QString text = TextOf(value), keyText = TextOf(key);
        const Qt::CaseSensitivity cs = options.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return options.PartialKey ? text.contains(keyText, cs) : text.compare(keyText, cs) == 0;
    }
    const auto r = CompareVals(value, key, false, true);
    return r && *r == 0;
}

} // namespace vx
