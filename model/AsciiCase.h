#pragma once

// Comparing a text with an ASCII word, letters folded in ASCII only: SQL keywords and type
// names are ASCII, and Unicode folding would let e.g. U+017F match 's'.

#include <QStringView>

namespace vx {

inline bool AsciiEqualsIgnoringCase(QStringView text, QStringView ascii)
{
    if (text.size() != ascii.size())
        return false;
    const char16_t *t = text.utf16();
    const char16_t *a = ascii.utf16();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = t[i], k = a[i];
        if (c == k)
            continue;
        c = c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
        k = k >= u'A' && k <= u'Z' ? char16_t(k + 32) : k;
        if (c != k)
            return false;
    }
    return true;
}

inline bool AsciiEqualsIgnoringCase(QStringView text, QLatin1StringView ascii)
{
    if (text.size() != ascii.size())
        return false;
    const char16_t *t = text.utf16();
    const char *a = ascii.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = t[i], k = char16_t(uchar(a[i]));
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
