#pragma once

// Replaces, in the rows the find tool would count, the find text (or every match of the
// regular expression) by the replacement. Each table's writes are one transaction, rolled back
// when the run is aborted; optionally the table is backed up first and locked while written.

#include "tools/Find.h"

namespace vx {

class TTReplace : public TTFind {
public:
    using TTFind::TTFind;

    // Literal text; with RegExpr a PCRE2 replacement format ("$1" for the first group).
    QString ReplaceText;
    // LOCK TABLES ... WRITE for the table while its rows are written.
    bool LockTables = false;
    // A copy of each table as "<name>_bak" first (an older copy is dropped).
    bool Backup = false;

protected:
    // The server's case-sensitive REPLACE() on every row of the table.
    void ExecuteMatchCase(TTFindItem &item) override;
};

} // namespace vx
