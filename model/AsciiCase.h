#pragma once

// Comparing a text with an ASCII word, letters folded in ASCII only: SQL keywords and type
// names are ASCII, and Unicode folding would let e.g. U+017F match 's'.

#include <QLatin1StringView>
#include <QStringView>

namespace vx {

// An ASCII capital as its small letter; any other character as it is.
constexpr char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }

// ascii: a QStringView or QLatin1StringView of ASCII characters.
template <class Ascii> bool AsciiEqualsIgnoringCase(QStringView text, Ascii ascii)
{
    if (text.size() != ascii.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode(), k = char16_t(ascii[i].unicode());
        if (c == k)
            continue;
        if (AsciiLower(c) != AsciiLower(k))
            return false;
    }
    return true;
}

} // namespace vx
