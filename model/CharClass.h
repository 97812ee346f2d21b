#pragma once

// What a character is to the definition readers, looked up in one table for ASCII: the readers
// scan every character of a CREATE text, and a chain of comparisons per character costs more
// than the rest of their work.

#include <QChar>

#include <array>
#include <cstdint>

namespace vx::CharClass {

enum : std::uint8_t {
    Name = 1,        // letters, digits, _ and $: the characters of a bare name or keyword
    WordEnd = 2,     // ends a bare word (blank, quote, bracket, comma, point, semicolon)
    ValueSpecial = 4, // ends an unquoted value or changes how it is read (blank, comma, quotes, brackets)
    TokenWord = 8     // continues a word token: a name character or . - +
};

inline constexpr std::array<std::uint8_t, 128> Table = [] {
    std::array<std::uint8_t, 128> table{};
    for (int c = 'a'; c <= 'z'; ++c)
        table[size_t(c)] = table[size_t(c - 32)] = Name;
    for (int c = '0'; c <= '9'; ++c)
        table[size_t(c)] = Name;
    table['_'] = table['$'] = Name;
    for (std::uint8_t &kind : table)
        if (kind & Name)
            kind |= TokenWord;
    table['.'] = table['-'] = table['+'] = TokenWord;
    for (const char c : {'\n', '\r', ' ', '\'', '(', ')', ',', '.', ';', '`'})
        table[size_t(c)] |= WordEnd;
    for (const char c : {'\n', '\r', ' ', ')', ',', '\'', '"', '`', '('})
        table[size_t(c)] |= ValueSpecial;
    return table;
}();

// A character of a bare name; beyond ASCII every letter and digit is one.
inline bool IsName(char16_t c) { return c < 128 ? (Table[c] & Name) != 0 : QChar(c).isLetterOrNumber(); }
inline bool IsWordEnd(char16_t c) { return c < 128 && (Table[c] & WordEnd) != 0; }
// Beyond ASCII every character continues a word token.
inline bool IsTokenWord(char16_t c) { return c >= 128 || (Table[c] & TokenWord) != 0; }
inline bool IsValueSpecial(char16_t c) { return c < 128 && (Table[c] & ValueSpecial) != 0; }

} // namespace vx::CharClass
