/*
 * Groups writes into one transaction by turning the session's autocommit off and later on again.
 * Commit, Rollback and the destructor all end it through End, which does nothing when none is
 * open.
 */
#include "tools/ToolsTransaction.h"

#include "model/Connection.h"

namespace vx {

TToolsTransaction::TToolsTransaction(TCConnection &connection) : connection_(connection) {}

TToolsTransaction::~TToolsTransaction()
{
    if (open_)
        End(false);
}

bool TToolsTransaction::Begin()
{
    if (open_)
        return true;
    // If autocommit was off already, no statement is sent and End leaves it off.
    restore_ = connection_.GetAutoCommit();
    if (restore_ && !connection_.ExecuteSQL(QStringLiteral("SET autocommit=0;")))
        return false;
    open_ = true;
    return true;
}

bool TToolsTransaction::Commit() { return End(true); }

bool TToolsTransaction::Rollback() { return End(false); }

bool TToolsTransaction::End(bool commit)
{
    if (!open_)
        return true;
    // A lost session took its transaction with it; a new one must not inherit our switch.
    if (!connection_.Connected()) {
        // The lost work satisfies a rollback but not a commit.
        open_ = false;
        return !commit;
    }
    const bool ended = connection_.ExecuteSQL(commit ? QStringLiteral("COMMIT;") : QStringLiteral("ROLLBACK;"));
    if (!ended && commit)
        return false;
    // A failed ROLLBACK also gets here, so autocommit is still restored.
    open_ = false;
    const bool restored = !restore_ || connection_.ExecuteSQL(QStringLiteral("SET autocommit=1;"));
    return ended && restored;
}

} // namespace vx
