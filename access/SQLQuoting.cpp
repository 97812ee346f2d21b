#include "access/SQLQuoting.h"

namespace vx {

namespace {

using uchar = unsigned char;

bool In(uchar c, uchar low, uchar high)
{
    return c >= low && c <= high;
}

// The character sets whose multi-byte characters can hold a 0x5C or 0x27 byte after their
// first one; the server reads such bytes as part of the character.
enum class TMultiByte { None, Sjis, Gbk, Big5, Gb18030 };

TMultiByte MultiByteKind(QByteArrayView name)
{
    const auto is = [name](const char *other) { return name.compare(QByteArrayView(other), Qt::CaseInsensitive) == 0; };
    if (is("sjis") || is("cp932"))
        return TMultiByte::Sjis;
    if (is("gbk"))
        return TMultiByte::Gbk;
    if (is("big5"))
        return TMultiByte::Big5;
    if (is("gb18030"))
        return TMultiByte::Gb18030;
    return TMultiByte::None;
}

bool IsLead(TMultiByte kind, uchar c)
{
    switch (kind) {
    case TMultiByte::Sjis: return In(c, 0x81, 0x9F) || In(c, 0xE0, 0xFC);
    case TMultiByte::Gbk:
    case TMultiByte::Gb18030: return In(c, 0x81, 0xFE);
    case TMultiByte::Big5: return In(c, 0xA1, 0xF9);
    case TMultiByte::None: break;
    }
    return false;
}

// Length of the valid multi-byte character at p; 0 when p starts none.
int CharacterLength(TMultiByte kind, const uchar *p, const uchar *end)
{
    if (end - p < 2 || !IsLead(kind, p[0]))
        return 0;
    const uchar trail = p[1];
    switch (kind) {
    case TMultiByte::Sjis:
        return In(trail, 0x40, 0x7E) || In(trail, 0x80, 0xFC) ? 2 : 0;
    case TMultiByte::Gbk:
        return In(trail, 0x40, 0x7E) || In(trail, 0x80, 0xFE) ? 2 : 0;
    case TMultiByte::Big5:
        return In(trail, 0x40, 0x7E) || In(trail, 0xA1, 0xFE) ? 2 : 0;
    case TMultiByte::Gb18030:
        if (In(trail, 0x40, 0x7E) || In(trail, 0x80, 0xFE))
            return 2;
        return end - p >= 4 && In(trail, 0x30, 0x39) && In(p[2], 0x81, 0xFE) && In(p[3], 0x30, 0x39) ? 4 : 0;
    case TMultiByte::None: break;
    }
    return 0;
}

} // namespace

unsigned long EscapeStringLiteral(QByteArrayView charsetName, bool noBackslashEscapes, char *target,
                                  const char *source, unsigned long length)
{
    const TMultiByte kind = MultiByteKind(charsetName);
    const auto *p = reinterpret_cast<const uchar *>(source);
    const uchar *end = p + length;
    char *out = target;
    while (p < end) {
        if (const int width = CharacterLength(kind, p, end)) {
            // A trail byte of 0x5C is part of the character, not a backslash to escape.
            for (int i = 0; i < width; ++i)
                *out++ = char(*p++);
            continue;
        }
        const uchar c = *p++;
        if (noBackslashEscapes) {
            // Only the quote has a meaning here; a backslash is a plain character.
            if (c == '\'')
                *out++ = '\'';
            *out++ = char(c);
            continue;
        }
        if (IsLead(kind, c)) {
            // A lead byte that starts no character: escaped, so that it cannot pair with the
            // backslash of a following escape into one character and free the quote after it.
            *out++ = '\\';
            *out++ = char(c);
            continue;
        }
        switch (c) {
        case '\\': *out++ = '\\'; *out++ = '\\'; break;
        case '\0': *out++ = '\\'; *out++ = '0'; break;
        case '\n': *out++ = '\\'; *out++ = 'n'; break;
        case '\r': *out++ = '\\'; *out++ = 'r'; break;
        case '\'': *out++ = '\\'; *out++ = '\''; break;
        case '"': *out++ = '\\'; *out++ = '"'; break;
        default: *out++ = char(c); break;
        }
    }
    *out = '\0';
    return static_cast<unsigned long>(out - target);
}

} // namespace vx
