/*
 * Ties the shared main actions for auto-commit, commit and rollback to one window's connection.
 * BindTransactionActions points them at this object; afterwards every change sets the auto-commit
 * check mark first and then calls UpdateTransactionActions, which derives the other two from it.
 * The connection is asked for anew on each call, because it can be null. AfterExecuteSQL and
 * RefreshAutoCommit bring a stale check mark up to date through timers, outside the running
 * request.
 */
#include "app/client/ClientTransactions.h"

#include "app/base/ActionBinder.h"
#include "app/base/MainAction.h"
#include "model/Connection.h"

#include <QTimer>

namespace vx {

using namespace Qt::StringLiterals;

TClientTransactions::TClientTransactions(QObject *window, TActionBinder &actions,
                                         std::function<TCConnection *()> connection)
    : window_(window), actions_(actions), connection_(std::move(connection))
{
}

void TClientTransactions::BindTransactionActions()
{
    // Assigning OnExecute replaces the handler set before, so the window bound last is the one the
    // actions serve.
    actions_.Main(u"aDAutoCommit"_s)->OnExecute = [this] { aDAutoCommitExecute(); };
    actions_.Main(u"aDCommit"_s)->OnExecute = [this] { aDCommitExecute(); };
    actions_.Main(u"aDRollback"_s)->OnExecute = [this] { aDRollbackExecute(); };
    TCConnection *connection = connection_();
    actions_.Main(u"aDAutoCommit"_s)->setChecked(connection && connection->GetAutoCommit());
}

void TClientTransactions::UpdateTransactionActions()
{
    // The main actions are shared, so a window that is not active must not enable or disable them.
    if (!actions_.HasMain() || !actions_.Active())
        return;
    TCConnection *connection = connection_();
    const bool possible = connection && connection->ServerVersion >= 40002 && connection->Capabilities().Transactions;
    TMainAction *autoCommit = actions_.Main(u"aDAutoCommit"_s);
    autoCommit->setEnabled(possible);
    // Reads the action's check mark, not the connection, so callers have to set the mark before
    // they call this.
    actions_.Main(u"aDCommit"_s)->setEnabled(possible && !autoCommit->isChecked());
    actions_.Main(u"aDRollback"_s)->setEnabled(possible && !autoCommit->isChecked());
}

void TClientTransactions::aDAutoCommitExecute()
{
    TCConnection *connection = connection_();
    if (!connection)
        return;
    connection->SetAutoCommit(!connection->GetAutoCommit());
    // Read back from the connection, not assumed, so the mark shows the state the connection
    // really reports.
    actions_.Main(u"aDAutoCommit"_s)->setChecked(connection->GetAutoCommit());
    UpdateTransactionActions();
}

void TClientTransactions::RefreshAutoCommit()
{
    // Not connected: the next request's end tries again. A closed window is no longer active.
    TCConnection *connection = connection_();
    if (!actions_.Active() || !connection || !connection->Connected())
        return;
    // Never a statement of its own inside another request: later, once that one is done.
    if (connection->GetExecuting()) {
        // window_ is the timer's context: if the window is destroyed within the 100 ms, the retry
        // is dropped.
        QTimer::singleShot(100, window_, [this] { RefreshAutoCommit(); });
        return;
    }
    // Cleared before the read: should the read run a request, AfterExecuteSQL finds nothing stale
    // and schedules no second refresh.
    AutoCommitStale = false;
    actions_.Main(u"aDAutoCommit"_s)->setChecked(connection->GetAutoCommit());
    UpdateTransactionActions();
}

void TClientTransactions::aDCommitExecute()
{
    if (TCConnection *connection = connection_())
        connection->ExecuteSQL(u"COMMIT;"_s);
    UpdateTransactionActions();
}

void TClientTransactions::aDRollbackExecute()
{
    if (TCConnection *connection = connection_())
        connection->ExecuteSQL(u"ROLLBACK;"_s);
    UpdateTransactionActions();
}

void TClientTransactions::AfterExecuteSQL()
{
    UpdateTransactionActions();
    // A delay of 0 runs the refresh from the event loop, after the caller that is ending the
    // request has returned.
    if (AutoCommitStale)
        QTimer::singleShot(0, window_, [this] { RefreshAutoCommit(); });
}

} // namespace vx
