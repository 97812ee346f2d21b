#pragma once

// The few characters a delimited-text scanner has to look at (a quote, an escaper, a delimiter,
// a line end): everything between them is skipped eight characters at a time, so a value costs
// about its length in compares instead of a branch per character.

#include <QChar>

#include <array>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vx {

class TCSVStops {
public:
    static constexpr std::size_t Capacity = 6;

    TCSVStops() = default;

    // False once the set is full (the scanner then goes character by character).
    bool Add(QChar c)
    {
        for (std::size_t i = 0; i < count_; ++i)
            if (chars_[i] == c.unicode())
                return true;
        if (count_ == Capacity)
            return false;
        chars_[count_++] = c.unicode();
        // The unused slots repeat the first character: the wide compare needs no count.
        for (std::size_t i = count_; i < Capacity; ++i)
            chars_[i] = chars_[0];
#if defined(__SSE2__)
        for (std::size_t i = 0; i < Capacity; ++i)
            wide_[i] = _mm_set1_epi16(short(chars_[i]));
#endif
        return true;
    }

    // A null character stands for "none" (no quoter, no escaper).
    bool AddUnlessNull(QChar c) { return c.isNull() || Add(c); }

    bool Empty() const { return count_ == 0; }

    bool Has(char16_t c) const
    {
        for (std::size_t i = 0; i < count_; ++i)
            if (chars_[i] == c)
                return true;
        return false;
    }

    // The first character of [p, end) in the set; end when there is none.
    const char16_t *Next(const char16_t *p, const char16_t *end) const
    {
        if (count_ == 0)
            return end;
#if defined(__SSE2__)
        const __m128i s0 = wide_[0], s1 = wide_[1], s2 = wide_[2], s3 = wide_[3], s4 = wide_[4], s5 = wide_[5];
        for (; end - p >= 8; p += 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i hit = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, s0), _mm_cmpeq_epi16(v, s1)),
                             _mm_or_si128(_mm_cmpeq_epi16(v, s2), _mm_cmpeq_epi16(v, s3))),
                _mm_or_si128(_mm_cmpeq_epi16(v, s4), _mm_cmpeq_epi16(v, s5)));
            if (const int mask = _mm_movemask_epi8(hit))
                return p + __builtin_ctz(unsigned(mask)) / 2;
        }
#endif
        for (; p != end; ++p)
            if (Has(*p))
                return p;
        return end;
    }

private:
#if defined(__SSE2__)
    __m128i wide_[Capacity]{};
#endif
    std::array<char16_t, Capacity> chars_{};
    std::size_t count_ = 0;
};

} // namespace vx
