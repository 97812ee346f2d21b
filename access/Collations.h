#pragma once

namespace vx {

struct TMySQLCollation {
    int Number;
    const char *Charset;
    int MaxLen;
};

// The built-in knowledge of a collation number; nullptr when unknown.
const TMySQLCollation *FindCollation(int number);

} // namespace vx
