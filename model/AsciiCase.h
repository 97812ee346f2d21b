#pragma once

// Comparing a text with an ASCII word, letters folded in ASCII only: SQL keywords and type
// names are ASCII, and Unicode folding would let e.g. U+017F match 's'.

#include <QLatin1StringView>
#include <QStringView>

namespace vx {

// ascii: a QStringView or QLatin1StringView of ASCII characters.
template <class Ascii> bool AsciiEqualsIgnoringCase(QStringView text, Ascii ascii)
{
    if (text.size() != ascii.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text[i].unicode(), k = char16_t(ascii[i].unicode());
        if (c == k)
            continue;
        c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        k = k >= u'A' && k <= u'Z' ? char16_t(k + 32) : k;
        if (c != k)
            return false;
    }
    return true;
}

} // namespace vx
