#pragma once

// One token of a definition text: what the definition readers step over when a clause is not
// theirs, so that an unknown clause is kept whole and never swallows the next one.

#include "model/SQLCursor.h"

namespace vx {

enum class TSQLTokenKind : quint8 {
    End,
    Word,   // a bare word or number: letters, digits, "_", "$", ".", "-", "+" runs
    Name,   // a backquoted or double-quoted name, a doubled quote inside standing for one
    String, // a single-quoted literal with '' and backslash escapes, and a b'...'/x'...'/_cs'...' prefix
    Group,  // a parenthesised group with everything nested in it
    Symbol, // any other single character ("=", ",", ")", ...)
};

struct TSQLToken {
    TSQLTokenKind Kind = TSQLTokenKind::End;
    qsizetype Start = 0;
    qsizetype End = 0;
};

// Skips blanks (and comments where the cursor reads them), then takes one token off the cursor. An unterminated quote
// or group ends the token at the end of the text.
TSQLToken ReadToken(TSQLCursor &cursor);

} // namespace vx
