#pragma once

// The transaction actions of the active client window: auto-commit shows the server session's
// state, commit and rollback are offered only without it.

#include <functional>

class QObject;

namespace vx {

class TActionBinder;
class TCConnection;

class TClientTransactions {
public:
    // window: the context of the retries; connection: null once the window gave it back.
    TClientTransactions(QObject *window, TActionBinder &actions, std::function<TCConnection *()> connection);

    // The main actions run this window's transactions now.
    void BindTransactionActions();
    void UpdateTransactionActions();
    void aDAutoCommitExecute();
    void aDCommitExecute();
    void aDRollbackExecute();
    // The action follows the server session, which a reconnect replaces.
    void RefreshAutoCommit();
    // A request ended: the actions follow it, and a stale auto-commit is read once it is done.
    void AfterExecuteSQL();

    // The model forgot the server variables: the auto-commit action reads them again.
    bool AutoCommitStale = false;

private:
    QObject *window_;
    TActionBinder &actions_;
    std::function<TCConnection *()> connection_;
};

} // namespace vx
