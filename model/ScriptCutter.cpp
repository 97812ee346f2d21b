#include "model/ScriptCutter.h"

#include "access/CodePage.h"
#include "access/SQLUtils.h"

#include <algorithm>

namespace vx {

namespace {

// Bytes per UTF-16 unit of the code pages that are not UTF-8: for a unit below 0x80 and for
// any other unit. Exact for the single-byte ones; the widest character for the others.
struct TUnitWidth {
    unsigned codePage;
    unsigned char ascii, other;
};

constexpr TUnitWidth kUnitWidths[] = {
    {1252, 1, 1},  {28591, 1, 1}, {28592, 1, 1}, {28599, 1, 1}, {28603, 1, 1}, {28597, 1, 1},
    {28598, 1, 1}, {20127, 1, 1}, {20866, 1, 1}, {21866, 1, 1}, {1250, 1, 1},  {1251, 1, 1},
    {1256, 1, 1},  {1257, 1, 1},  {850, 1, 1},   {852, 1, 1},   {866, 1, 1},   {874, 1, 1},
    {10000, 1, 1}, {10029, 1, 1}, {932, 1, 2},   {936, 1, 2},   {949, 1, 2},   {950, 1, 2},
    {51932, 1, 3}, {20932, 1, 3}, {1200, 2, 2},  {1201, 2, 2},  {12000, 4, 4}, {12001, 4, 4},
    {CP_UTF7, 5, 5},
};
// A code page nobody knows cannot be encoded at all; the widest bound keeps the cut safe anyway.
constexpr TUnitWidth kUnknownWidth = {0, 5, 5};

TUnitWidth UnitWidth(unsigned codePage)
{
    const auto it = std::find_if(std::begin(kUnitWidths), std::end(kUnitWidths),
                                 [codePage](const TUnitWidth &width) { return width.codePage == codePage; });
    return it == std::end(kUnitWidths) ? kUnknownWidth : *it;
}

bool IsUtf8(unsigned codePage) { return codePage == CP_UTF8 || codePage == CP_ACP; }

// Blocks short enough that a 16-bit sum of at most 2 per unit cannot wrap, which lets the
// compiler keep the sums in 16-bit vector lanes.
constexpr qsizetype kBlock = 32767;

// UTF-8 bytes of UTF-16 text: one per unit, one more from U+0080 and another from U+0800; a
// surrogate pair gives 2 + 2. Lone surrogates are refused by the encoder before anything is sent.
[[gnu::always_inline]] inline qint64 Utf8SizeLoop(const char16_t *s, qsizetype n)
{
    qint64 total = n;
    for (qsizetype from = 0; from < n; from += kBlock) {
        const qsizetype to = std::min(n, from + kBlock);
        quint16 extra = 0;
        for (qsizetype i = from; i < to; ++i) {
            const char16_t unit = s[i];
            extra = quint16(extra + (unit >= 0x80) + (unit >= 0x800) - ((unit & 0xF800) == 0xD800));
        }
        total += extra;
    }
    return total;
}

[[gnu::always_inline]] inline qint64 NonAsciiUnitsLoop(const char16_t *s, qsizetype n)
{
    qint64 total = 0;
    for (qsizetype from = 0; from < n; from += kBlock) {
        const qsizetype to = std::min(n, from + kBlock);
        quint16 count = 0;
        for (qsizetype i = from; i < to; ++i)
            count = quint16(count + (s[i] >= 0x80));
        total += count;
    }
    return total;
}

struct TCounters {
    qint64 (*utf8Size)(const char16_t *, qsizetype);
    qint64 (*nonAsciiUnits)(const char16_t *, qsizetype);
};

qint64 Utf8SizeBase(const char16_t *s, qsizetype n) { return Utf8SizeLoop(s, n); }
qint64 NonAsciiUnitsBase(const char16_t *s, qsizetype n) { return NonAsciiUnitsLoop(s, n); }

// The byte counts run over every character of a script; where the processor has them, twice as
// wide vectors as the x86-64 baseline halve their share of the cut. Chosen by a plain check on
// first use, not by an ifunc resolver: that runs before a sanitizer's runtime is up.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
[[gnu::target("avx2")]] qint64 Utf8SizeWide(const char16_t *s, qsizetype n) { return Utf8SizeLoop(s, n); }
[[gnu::target("avx2")]] qint64 NonAsciiUnitsWide(const char16_t *s, qsizetype n)
{
    return NonAsciiUnitsLoop(s, n);
}

TCounters PickCounters()
{
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        return {Utf8SizeWide, NonAsciiUnitsWide};
    return {Utf8SizeBase, NonAsciiUnitsBase};
}
#else
TCounters PickCounters() { return {Utf8SizeBase, NonAsciiUnitsBase}; }
#endif

const TCounters &Counters()
{
    static const TCounters counters = PickCounters();
    return counters;
}

} // namespace

TCScriptCutter::TCScriptCutter(QStringView script, qint64 maxAllowedPacket, unsigned int codePage,
                               TSQLQuoting quoting)
    : script_(script), budget_(PieceBudget(maxAllowedPacket)), codePage_(codePage), quoting_(quoting)
{
}

qint64 TCScriptCutter::PieceBudget(qint64 maxAllowedPacket)
{
    if (maxAllowedPacket <= 0)
        return 0;
    return maxAllowedPacket - std::min<qint64>(1024, maxAllowedPacket / 4);
}

qint64 TCScriptCutter::EncodedSize(QStringView text, unsigned int codePage)
{
    const char16_t *s = text.utf16();
    const qsizetype n = text.size();
    if (IsUtf8(codePage))
        return Counters().utf8Size(s, n);
    const TUnitWidth width = UnitWidth(codePage);
    if (width.ascii == width.other)
        return qint64(n) * width.ascii;
    return qint64(n) * width.ascii + Counters().nonAsciiUnits(s, n) * (width.other - width.ascii);
}

bool TCScriptCutter::Next(QStringView &piece)
{
    const qsizetype size = script_.size();
    if (start_ >= size)
        return false;
    if (budget_ <= 0) {
        piece = script_.mid(start_);
        start_ = size;
        return true;
    }
    // Each statement is found and sized once: the one that overflows a piece is kept as the
    // measured start of the next.
    qsizetype end = measured_;
    qint64 bytes = measuredBytes_;
    while (end < size) {
        const QStringView rest = script_.mid(end);
        const qsizetype length = std::max<qsizetype>(SQLFirstStmtLength(rest, quoting_), 1);
        const qint64 statementBytes = EncodedSize(rest.left(length), codePage_);
        if (end > start_ && bytes + statementBytes > budget_) {
            piece = script_.mid(start_, end - start_);
            start_ = end;
            measured_ = end + length;
            measuredBytes_ = statementBytes;
            return true;
        }
        end += length;
        bytes += statementBytes;
    }
    piece = script_.mid(start_);
    start_ = measured_ = size;
    return true;
}

} // namespace vx
