#pragma once

// The base of every long-running data tool (import, export, find and replace, transfer): the
// two callbacks, the step-with-retry loop around each server or file operation, the progress
// arithmetic and the table backup. A tool runs once, synchronously, in the calling thread;
// the progress callback is where the user interface gets to process events.

#include "tools/ToolsTypes.h"

#include <QFile>

#include <memory>
#include <vector>

namespace vx {

class TCConnection;

class TTools {
public:
    // Milliseconds of a monotonic clock; tests inject their own.
    using TClock = std::function<qint64()>;

    TTools();
    virtual ~TTools();
    TTools(const TTools &) = delete;
    TTools &operator=(const TTools &) = delete;

    int ErrorCount = 0;
    TToolsErrorEvent OnError;
    TToolsUpdateEvent OnUpdate;
    // When the run started, moved later by the time spent in the error callback.
    qint64 StartTime = 0;
    TDataAction Success = daRetry;
    TClock Clock;
    // The statements wait through the connection's wait loop (its OnExecute handler) rather
    // than in place, so that a Cancel reaches a long statement on the server.
    bool WaitLoop = false;

    qint64 Now() const { return Clock(); }

    // The progress of records done of a sum: 0 % and no estimate while either is 0; 100 % and
    // the time so far once complete; else the share rounded half to even (never past 100) and
    // the time so far scaled up to the sum.
    static void ComputeProgress(TToolsProgress &progress, bool complete);

protected:
    virtual void AfterExecute() {}
    // Copies the item's table with its data to "<name>_bak", dropping an older backup first.
    virtual void BackupTable(const TToolsItem &item);
    virtual void BeforeExecute() {}
    virtual void DatabaseError(TCConnection &connection, TToolsError &error);
    void DifferentPrimaryIndexError(TToolsError &error);
    void DoAfterExecute();
    void DoBeforeExecute();
    // Counts the error; without a callback the run aborts, else the callback answers.
    void DoError(const TToolsError &error, const TToolsItem &item);
    // DoError; a skip drops the first statement of the pending text and goes on with the rest.
    void DoSQLError(const TToolsError &error, const TToolsItem &item, QString &sql);
    // DoError for a report rather than a step: nothing is there to retry or skip, so every answer
    // but abort goes on.
    void DoReport(const TToolsError &error, const TToolsItem &item);
    bool DoCreateFile(const QString &fileName, std::unique_ptr<QFile> &file);
    // Fills a progress record and calls OnUpdate; true when OnUpdate is unset. False from the
    // callback is the caller's to turn into daAbort.
    virtual bool DoUpdateGUI(bool force) = 0;
    virtual void EmptyToolsItem(TToolsItem &item);
    // Creates the file for writing, beside its target: it replaces the target only when
    // CommitFiles runs; DiscardFiles or the end of the tool removes it.
    bool CreateFile(const QString &fileName, std::unique_ptr<QFile> &file, TToolsError &error);
    // Renames every file written over its target; false with the first failure (the rest go).
    bool CommitFiles(TToolsError &error);
    void DiscardFiles();
    void NoPrimaryIndexError(TToolsError &error);
    void MessageError(const QString &text, TToolsError &error);

    // The step-with-retry loop: runs the operation while the run is daRetry until it succeeds;
    // a failure (the operation fills the error and returns false) goes to DoError, whose answer
    // repeats, skips (false, Success daFail) or aborts (false, Success daAbort).
    template <typename Operation> bool Step(const TToolsItem &item, Operation operation)
    {
        while (Success == daRetry) {
            TToolsError error;
            if (operation(error))
                return true;
            DoError(error, item);
        }
        return false;
    }
    // The same around a statement text: a skip removes the failed first statement and runs the
    // rest. The operation removes what the server executed before the failure.
    template <typename Operation> bool StepSQL(const TToolsItem &item, QString &sql, Operation operation)
    {
        while (Success == daRetry) {
            TToolsError error;
            if (operation(error))
                return true;
            DoSQLError(error, item, sql);
            if (Success == daRetry && sql.trimmed().isEmpty())
                return true;
        }
        return false;
    }
    // A forced progress call from a per-row loop is due: at most one per 100 ms.
    bool ForceDue();

    // Runs AfterExecute on a path that left Execute by an exception, so the connection's
    // silent and synchronous modes (and the import's transaction) never stay behind.
    class TAfterExecuteGuard {
    public:
        explicit TAfterExecuteGuard(TTools &tool) : tool_(tool) {}
        ~TAfterExecuteGuard();
        void Done() { done_ = true; }

    private:
        TTools &tool_;
        bool done_ = false;
    };

private:
    qint64 lastForced_ = -1;
    struct TPendingFile {
        QString Temp;
        QString Target;
    };
    std::vector<TPendingFile> pendingFiles_;
};

} // namespace vx
