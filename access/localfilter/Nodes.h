/*
 * Evaluates a filter condition as a tree: a node owns its operands, calls their Eval with the same
 * Ctx and combines the values they return. Failure travels upwards as a value of kind Error,
 * though IN may still succeed when one list element fails. A null operand makes comparisons and
 * AND/OR false, while NOT and arithmetic hand null on. Eval is const: parsed constants, compiled
 * masks and the GETDATE moment are prepared in the constructors, before the first record.
 */
#pragma once

// The filter's syntax tree: each node evaluates itself for one record.

#include "access/localfilter/Mask.h"
#include "access/localfilter/Values.h"

#include <memory>
#include <vector>

namespace vx::localfilter {

// Expression nodes

struct Ctx {
    // Held by reference, so the lookup must outlive the Ctx.
    const TLocalFieldLookup &Lookup;
    bool CaseInsensitive;
};

// ConstValue is non-null only for a node whose value is the same for every record; LikeNode uses
// it to compile its mask ahead.
struct Node {
    virtual ~Node() = default;
    virtual Val Eval(const Ctx &c) const = 0;
    virtual const Val *ConstValue() const { return nullptr; }
};
using NodePtr = std::unique_ptr<Node>;

// A text constant is parsed as number, moment and time once, so that comparing it with many
// records need not parse it again. V points into Cache, which this node owns, so the node must
// outlive the use of that pointer.
struct ConstNode final : Node {
    explicit ConstNode(Val v) : V(std::move(v))
    {
        if (V.K == VK::Text) {
            Cache = std::make_unique<TextCache>(TextCache{TextToNumber(V.S), TextToMoment(V.S), TextToTime(V.S)});
            V.Cache = Cache.get();
        }
    }
    Val Eval(const Ctx &) const override { return V; }
    const Val *ConstValue() const override { return &V; }
    Val V;
    std::unique_ptr<TextCache> Cache;
};

// A name for which the lookup returns nothing gives Error, not null, so it is never mistaken for
// an empty field.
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

// Integers are inverted bit by bit, so NOT 5 is -6; other kinds are negated as truth values, with
// Error when they have none. Null stays null.
struct NotNode final : Node {
    explicit NotNode(NodePtr x) : X(std::move(x)) {}
    Val Eval(const Ctx &c) const override
    {
        const Val v = X->Eval(c);
        switch (v.K) {
        case VK::Null:
        case VK::Error: return v;
        case VK::Int: return Val::OfInt(~v.I);
        case VK::UInt: return Val::OfUInt(~v.U);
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
        case VK::Error: return v;
        case VK::Int:
            // The smallest qint64 has no positive counterpart in its type, and negating it would
            // overflow; the result 9223372036854775808 fits only the unsigned kind.
            if (v.I == std::numeric_limits<qint64>::min())
                return Val::OfUInt(quint64(1) << 63);
            return Val::OfInt(-v.I);
        case VK::UInt:
            // The subtraction wraps modulo 2^64 and the cast reads the result as signed: 5 becomes
            // -5, and 2^63 becomes the smallest qint64. Larger values have no signed form and go
            // to Float.
            if (v.U <= (quint64(1) << 63))
                return Val::OfInt(qint64(0 - v.U));
            return Val::OfFloat(-double(v.U));
        case VK::Float: return Val::OfFloat(-v.F);
        // The sign is changed in the text, so no digit is lost to a double: +1.50 becomes -1.50,
        // and -1.50 becomes 1.50.
        case VK::Decimal: {
            const QStringView t = QStringView(v.S).trimmed();
            if (t.startsWith(u'-'))
                return Val::OfDecimal(t.sliced(1).toString());
            return Val::OfDecimal(u'-' + (t.startsWith(u'+') ? t.sliced(1) : t).toString());
        }
        case VK::Time: return Val::OfTime(-v.I);
        case VK::Text:
        case VK::Bytes: {
            const Val n = TextAs(v, VK::Int);
            return n.K == VK::Error ? n : Negate(n);
        }
        default: return Val::Error();
        }
    }
    Val Eval(const Ctx &c) const override { return Negate(X->Eval(c)); }
    NodePtr X;
};

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };

bool Holds(CmpOp op, int c);

// A null on either side gives false for every operator, so neither = nor <> selects a record whose
// field is null.
struct CompareNode final : Node {
    CompareNode(CmpOp op, NodePtr a, NodePtr b) : Op(op), A(std::move(a)), B(std::move(b)) {}
    Val Eval(const Ctx &c) const override
    {
        const Val a = A->Eval(c), b = B->Eval(c);
        if (a.K == VK::Error || b.K == VK::Error)
            return Val::Error();
        if (a.K == VK::Null || b.K == VK::Null)
            return Val::OfBool(false);
        // The last argument tells CompareVals that only equality is asked for, not an order. An
        // empty result means the two cannot be compared.
        const auto r = CompareVals(a, b, c.CaseInsensitive, Op == CmpOp::Eq || Op == CmpOp::Ne);
        return r ? Val::OfBool(Holds(Op, *r)) : Val::Error();
    }
    CmpOp Op;
    NodePtr A, B;
};

// = or <> against a text ending in *: the beginning of the other side's text.
struct PartialNode final : Node {
    PartialNode(bool negated, NodePtr x, QString prefix) : Negated(negated), X(std::move(x)), Prefix(std::move(prefix))
    {}
    Val Eval(const Ctx &c) const override
    {
        const Val v = X->Eval(c);
        if (v.K == VK::Error)
            return v;
        if (v.K == VK::Null)
            return Val::OfBool(false);
        // Null was handled above, so a negated test does not select null either.
        const bool starts = TextOf(v).startsWith(Prefix, c.CaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
        return Val::OfBool(starts != Negated);
    }
    bool Negated;
    NodePtr X;
    QString Prefix;
};

// A run of ANDs or of ORs, folded from the left: a long chain is no nesting.
struct LogicNode final : Node {
    LogicNode(bool isAnd, NodePtr first) : IsAnd(isAnd) { Items.push_back(std::move(first)); }
    // Two integers are combined bit by bit: 6 AND 3 is 2, 6 OR 3 is 7. Other pairs are combined as
    // truth values and give a boolean. Null makes the pair false under OR too, but the fold goes
    // on from that false, so a later true operand of an OR chain still counts.
    static Val Combine(bool isAnd, const Val &a, const Val &b)
    {
        if (a.K == VK::Error || b.K == VK::Error)
            return Val::Error();
        if (a.K == VK::Null || b.K == VK::Null)
            return Val::OfBool(false);
        const bool ai = a.K == VK::Int || a.K == VK::UInt, bi = b.K == VK::Int || b.K == VK::UInt;
        if (ai && bi) {
            // Signed values keep their bit pattern through quint64; the result is unsigned as soon
            // as one operand is.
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
    // Holds at least the operand given to the constructor, which Eval relies on when it takes the
    // front.
    std::vector<NodePtr> Items;
};

enum class ArithOp { Add, Sub, Mul, Div, Mod };

// A run of + and - or of *, / and MOD, folded from the left: a long chain is no nesting.
struct ArithNode final : Node {
    explicit ArithNode(NodePtr first) : First(std::move(first)) {}

    // Picks the first kind that holds the result: Int, then UInt, then Float, which may round.
    // 9223372036854775807 + 1 thus becomes an unsigned 9223372036854775808.
    static Val FromInt128(Int128 r)
    {
        if (r >= std::numeric_limits<qint64>::min() && r <= std::numeric_limits<qint64>::max())
            return Val::OfInt(qint64(r));
        if (r > 0 && r <= Int128(std::numeric_limits<quint64>::max()))
            return Val::OfUInt(quint64(r));
        return Val::OfFloat(double(r));
    }

    // Sums and differences of 64-bit values always fit Int128. Division does not come here, as
    // Apply computes it in doubles.
    static Val Integers(ArithOp op, const Val &a, const Val &b)
    {
        const Int128 x = a.K == VK::UInt ? Int128(a.U) : Int128(a.I);
        const Int128 y = b.K == VK::UInt ? Int128(b.U) : Int128(b.I);
        Int128 r = 0;
        switch (op) {
        case ArithOp::Add: return FromInt128(x + y);
        case ArithOp::Sub: return FromInt128(x - y);
        case ArithOp::Mul:
            // Two large unsigned factors can reach nearly 2^128, beyond the signed 128-bit range,
            // so the product needs its own check.
            if (__builtin_mul_overflow(x, y, &r))
                return Val::OfFloat(double(x) * double(y));
            return FromInt128(r);
        // The remainder takes the sign of the dividend: -7 MOD 3 is -1.
        case ArithOp::Mod: return y == 0 ? Val::Error() : FromInt128(x % y);
        case ArithOp::Div: break;
        }
        return Val::Error();
    }

    // Days added to or taken from a date; the difference of two dates in days.
    static Val Moments(ArithOp op, const Val &a, const Val &b)
    {
        if (IsMoment(a.K) && IsMoment(b.K)) {
            // Two moments can only be subtracted, and the zero date has no place in the calendar
            // to count from.
            if (op != ArithOp::Sub || a.I == ZeroJd || b.I == ZeroJd)
                return Val::Error();
            // A date counts as midnight, so noon of one day minus the date of the day before is
            // 1.5, a Float; whole days come back as Int.
            const qint64 us =
                (a.I - b.I) * UsPerDay + (a.K == VK::DateTime ? a.Us : 0) - (b.K == VK::DateTime ? b.Us : 0);
            return us % UsPerDay == 0 ? Val::OfInt(us / UsPerDay) : Val::OfFloat(double(us) / double(UsPerDay));
        }
        const bool momentFirst = IsMoment(a.K);
        const Val &moment = momentFirst ? a : b;
        Val days = momentFirst ? b : a;
        if (IsTextual(days.K))
            days = TextAs(days, VK::Float);
        // Allowed are moment + days, days + moment and moment - days; a number minus a moment
        // means nothing.
        if (!IsNumeric(days.K) || moment.I == ZeroJd || (op != ArithOp::Add && !(op == ArithOp::Sub && momentFirst)))
            return Val::Error();
        const double d = op == ArithOp::Sub ? -AsDouble(days) : AsDouble(days);
        // Must come before the rounding: llround has no defined result for NaN or infinity, and
        // the bound keeps the microsecond count well within qint64.
        if (!std::isfinite(d) || std::abs(d) > 4e6)
            return Val::Error();
        const qint64 shift = qint64(std::llround(d * double(UsPerDay)));
        // A date moved by whole days stays a date; a fraction such as 0.5 turns it into a
        // date-time.
        if (moment.K == VK::Date && shift % UsPerDay == 0)
            return Val::OfDate(moment.I + shift / UsPerDay);
        const qint64 total = moment.I * UsPerDay + (moment.K == VK::DateTime ? moment.Us : 0) + shift;
        // Rounds down for negative totals too, so that the time of day below stays from 0 to one
        // microsecond short of a day: a total of -1 gives day -1 and its last microsecond.
        const qint64 jd = total >= 0 ? total / UsPerDay : -((-total + UsPerDay - 1) / UsPerDay);
        return Val::OfDateTime(jd, total - jd * UsPerDay);
    }

    // The order of the tests decides the meaning. Error goes before null; two texts under + are
    // joined before any is read as a number, so '1' + '2' is '12' while '3' - '1' is 2; moments
    // are taken out before the numeric conversion.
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
        // Only operands without Float or Decimal are computed exactly; a Decimal goes through
        // double and may lose digits.
        const bool exact = a.K != VK::Float && a.K != VK::Decimal && b.K != VK::Float && b.K != VK::Decimal;
        if (exact && op != ArithOp::Div)
            return Integers(op, a, b);
        const double x = AsDouble(a), y = AsDouble(b);
        switch (op) {
        case ArithOp::Add: return Val::OfFloat(x + y);
        case ArithOp::Sub: return Val::OfFloat(x - y);
        case ArithOp::Mul: return Val::OfFloat(x * y);
        case ArithOp::Div: return y == 0 ? Val::Error() : Val::OfFloat(x / y);
        case ArithOp::Mod: return y == 0 ? Val::Error() : Val::OfFloat(std::fmod(x, y));
        }
        return Val::Error();
    }
    Val Eval(const Ctx &c) const override
    {
        Val result = First->Eval(c);
        // Folding from the left keeps the usual order: 10 - 4 - 3 is 3.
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
        // A constant mask is compiled here for all records. A null constant leaves Mask empty, and
        // Eval then takes the general path, which returns false for it.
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
        // A mask taken from a field or an expression can differ from record to record and is
        // compiled anew each time.
        return Val::OfBool(TMask(TextOf(b)).Matches(TextOf(a)) != Negated);
    }
    NodePtr A, B;
    bool Negated;
    std::optional<TMask> Mask;
};

// Null elements are skipped, so 3 NOT IN (1, NULL) is true, whereas a null on the left gives false
// for both IN and NOT IN.
struct InNode final : Node {
    InNode(NodePtr a, std::vector<NodePtr> list, bool negated)
        : A(std::move(a)), List(std::move(list)), Negated(negated)
    {}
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
        // Without a match, one failed element leaves the answer open, so the whole test is an
        // Error.
        return failed ? Val::Error() : Val::OfBool(Negated);
    }
    NodePtr A;
    std::vector<NodePtr> List;
    bool Negated;
};

enum class Fn {
    Upper,
    Lower,
    Substring,
    Trim,
    TrimLeft,
    TrimRight,
    GetDate,
    Year,
    Month,
    Day,
    Hour,
    Minute,
    Second,
    Date,
    Time
};

// The argument limits must be enforced before a FuncNode is built, as the node does not check
// them: Eval reads a[0] for every function but GETDATE and has room for three arguments.
struct FnInfo {
    const char *Name;
    Fn Id;
    int MinArgs, MaxArgs;
};
constexpr FnInfo Functions[] = {
    {"UPPER", Fn::Upper, 1, 1},     {"LOWER", Fn::Lower, 1, 1},       {"SUBSTRING", Fn::Substring, 2, 3},
    {"TRIM", Fn::Trim, 1, 1},       {"TRIMLEFT", Fn::TrimLeft, 1, 1}, {"TRIMRIGHT", Fn::TrimRight, 1, 1},
    {"GETDATE", Fn::GetDate, 0, 0}, {"YEAR", Fn::Year, 1, 1},         {"MONTH", Fn::Month, 1, 1},
    {"DAY", Fn::Day, 1, 1},         {"HOUR", Fn::Hour, 1, 1},         {"MINUTE", Fn::Minute, 1, 1},
    {"SECOND", Fn::Second, 1, 1},   {"DATE", Fn::Date, 1, 2},         {"TIME", Fn::Time, 1, 2},
};

Val MomentOf(const Val &v);

// The time of day of a date-time; a TIME value as it is, beyond 24 hours or negative.
Val ClockOf(const Val &v);

// Pictures as in short time formats: h, n or m (minutes), s; other characters stand for themselves.
std::optional<QString> TimePictureToServerFormat(const QString &picture);

Val DateByFormat(const QString &text, const QString &picture);

Val TimeByFormat(const QString &text, const QString &picture);

QString Trimmed(const QString &s, bool left, bool right);

struct FuncNode final : Node {
    FuncNode(Fn id, std::vector<NodePtr> args) : Id(id), Args(std::move(args))
    {
        if (Id == Fn::GetDate) {
            // One moment for the whole run, so that every record sees the same time.
            const QDateTime now = QDateTime::currentDateTime();
            Now = Val::OfDateTime(now.date().toJulianDay(), now.time().msecsSinceStartOfDay() * 1000LL);
        }
    }

    // A count that is missing or 0 selects the old form, where SUBSTRING('abcdef', '2,3') gives
    // bcd. A second argument without a comma then returns the whole text, whatever position it
    // names.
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
        // Positions count from 1, and smaller ones are raised to 1.
        const qint64 start = std::max<qint64>(*from, 1) - 1;
        if (*count <= 0 || start >= s.size())
            return Val::OfText(QString());
        // The count is capped at the text's length while still 64 bits wide, so narrowing it to
        // qsizetype loses nothing.
        return Val::OfText(s.mid(start, qsizetype(std::min<qint64>(*count, s.size()))));
    }

    Val Eval(const Ctx &c) const override
    {
        // Must precede the argument handling, since GETDATE has no first argument to test.
        if (Id == Fn::GetDate)
            return Now;
        std::array<Val, 3> a;
        for (size_t i = 0; i < Args.size(); ++i) {
            a[i] = Args[i]->Eval(c);
            // Checked for all arguments before null is, so a failing later argument wins over a
            // null first one.
            if (a[i].K == VK::Error)
                return a[i];
        }
        if (a[0].K == VK::Null)
            return {};
        switch (Id) {
        case Fn::Upper: return Val::OfText(TextOf(a[0]).toUpper());
        case Fn::Lower: return Val::OfText(TextOf(a[0]).toLower());
        case Fn::Trim: return Val::OfText(Trimmed(TextOf(a[0]), true, true));
        case Fn::TrimLeft: return Val::OfText(Trimmed(TextOf(a[0]), true, false));
        case Fn::TrimRight: return Val::OfText(Trimmed(TextOf(a[0]), false, true));
        case Fn::Substring: return Substring(a);
        case Fn::Year:
        case Fn::Month:
        case Fn::Day: {
            const Val m = MomentOf(a[0]);
            if (m.K == VK::Error)
                return m;
            // The zero date has no calendar day to convert, so its year, month and day are all 0.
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
            // The sign is dropped and hours are not wrapped at 24: -01:30:00 gives hour 1 and
            // minute 30, and 30:15:00 gives hour 30.
            const qint64 us = t.I < 0 ? -t.I : t.I;
            return Val::OfInt(Id == Fn::Hour     ? us / UsPerHour
                              : Id == Fn::Minute ? us / UsPerMinute % 60
                                                 : us / UsPerSecond % 60);
        }
        case Fn::Date: {
            // A null picture gives null, not an error.
            if (Args.size() == 2)
                return a[1].K == VK::Null ? Val() : DateByFormat(TextOf(a[0]), TextOf(a[1]));
            const Val m = MomentOf(a[0]);
            return m.K == VK::Error ? m : Val::OfDate(m.I);
        }
        case Fn::Time:
            if (Args.size() == 2)
                return a[1].K == VK::Null ? Val() : TimeByFormat(TextOf(a[0]), TextOf(a[1]));
            return ClockOf(a[0]);
        case Fn::GetDate: break;
        }
        return Val::Error();
    }

    Fn Id;
    std::vector<NodePtr> Args;
    // Set only for GETDATE, in the constructor.
    Val Now;
};

} // namespace vx::localfilter
