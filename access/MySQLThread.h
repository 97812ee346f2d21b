#pragma once

// Requests that may block on the network (connect, send, store) and the worker that runs
// them: one detached thread per client handle, serving its requests one at a time.
// A request writes only into its own object; the connection copies the outputs once the
// request is Done. The state settles once, by compare-and-swap, so exactly one side cleans
// up after a request that was given up.

#include "access/LocalFilePipe.h"
#include "access/MySQLLibrary.h"

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace vx {

class TMySQLThread;

// The one thread that serves a client handle: requests on a handle never overlap, so one
// long-lived thread per handle saves starting a thread for every send and store. It ends
// once its handle is gone and it is idle.
class TMySQLWorker : public std::enable_shared_from_this<TMySQLWorker> {
public:
    explicit TMySQLWorker(std::shared_ptr<TMySQLLibrary> lib) : lib_(std::move(lib)) {}
    void Post(std::shared_ptr<TMySQLThread> job);
    void Stop();

private:
    void Run();

    const std::shared_ptr<TMySQLLibrary> lib_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::shared_ptr<TMySQLThread> job_;
    std::atomic<bool> pending_{false};
    bool started_ = false;
    bool stop_ = false;
};

// A client handle shared by the connection and its workers; closed when the last holder
// lets go, so a worker that was given up still owns a valid handle until it returns.
class TMySQLHandle {
public:
    TMySQLHandle(std::shared_ptr<TMySQLLibrary> lib, MYSQL *mysql);
    ~TMySQLHandle();
    TMySQLHandle(const TMySQLHandle &) = delete;
    TMySQLHandle &operator=(const TMySQLHandle &) = delete;

    const std::shared_ptr<TMySQLLibrary> Lib;
    MYSQL *const Mysql;

    // The one local file that a server may ask for while the statement naming it runs;
    // empty: every request of the server for a local file is refused.
    void PermitLocalFiles(const QList<QByteArray> &fileNames);
    // The one local file a server may ask for is FileName, read from the pipe.
    void FeedLocalFile(const QByteArray &fileName, std::shared_ptr<TLocalFilePipe> pipe);
    bool LocalFilePermitted(const char *fileName) const;
    // The pipe that answers for the permitted file of that name; none: the file on disk.
    std::shared_ptr<TLocalFilePipe> LocalFileFeed(const char *fileName) const;
    // Routes the server's local file requests through the check above.
    void InstallLocalFileGate();

    const std::shared_ptr<TMySQLWorker> Worker;

private:
    mutable std::mutex mutex_;
    QList<QByteArray> permittedFiles_;
    std::shared_ptr<TLocalFilePipe> feed_;
};

class TMySQLThread : public std::enable_shared_from_this<TMySQLThread> {
public:
    enum class TState { Created, Running, Done, Abandoned };

    TMySQLThread() = default;
    virtual ~TMySQLThread();

    // The client handle the worker uses, bound when the request starts (after an older
    // request on the connection was given up); none: the request fails as not connected.
    void Bind(std::shared_ptr<TMySQLHandle> handle) { Handle = std::move(handle); }

    // Hands the request to its handle's worker, which holds this object until it returns.
    void Resume();
    // Runs the request on the calling thread (synchronous mode, or a connection without a
    // wait handler, where nothing could give it up meanwhile).
    void RunHere();
    // Waits up to Milliseconds for the worker to leave Running; true when it did.
    bool WaitForDone(int milliseconds);
    void WaitFor();
    // Gives the request up; true when this call settled the state (the worker cleans up).
    bool Abandon();

    // Called from a worker right after it finished, so a waiting loop wakes at once; must be
    // callable from any thread at any time (it is never reset).
    static void SetWakeUp(void (*wakeUp)());

    TState State() const { return state_.load(std::memory_order_acquire); }
    bool Done() const { return State() == TState::Done; }
    bool Abandoned() const { return State() == TState::Abandoned; }

    std::shared_ptr<TMySQLHandle> Handle;

protected:
    virtual void Execute() = 0;
    // Releases what Execute obtained; runs on the worker when the request was given up.
    virtual void ReleaseAbandoned() {}

private:
    friend class TMySQLWorker;
    void Finish();

    std::atomic<TState> state_{TState::Created};
    std::mutex mutex_;
    std::condition_variable doneCondition_;
};

struct TConnectParams {
    QByteArray Host, User, Password, Database;
    unsigned int Port = 3306;
    unsigned long ClientFlags = 0;
};

class TMySQLExecuteConnectThread final : public TMySQLThread {
public:
    explicit TMySQLExecuteConnectThread(TConnectParams params) : Params(std::move(params)) {}
    const TConnectParams Params;
    bool Connected = false;
    unsigned long ThreadId = 0;

protected:
    void Execute() override;
};

class TMySQLExecuteSQLThread final : public TMySQLThread {
public:
    TMySQLExecuteSQLThread(QByteArray sql, bool storeResult) : SQL(std::move(sql)), StoreResult(storeResult) {}
    const QByteArray SQL;
    // Also store the first result right after the send, in the same trip to the worker.
    const bool StoreResult;
    // The local file the statement loads is read from this pipe; closed for the reader
    // when the request ends, whatever happened, so its writer never waits for nothing.
    std::shared_ptr<TLocalFilePipe> Feed;
    bool Sent = false;
    bool Stored = false;
    MYSQL_RES *Result = nullptr;
    unsigned int ErrorCode = 0; // of the send, read on the worker while the handle is its own
    static constexpr unsigned int NoHandle = ~0u;
    static constexpr unsigned int ServerGone = 2006;

protected:
    void Execute() override;
    void ReleaseAbandoned() override;
};

// Any other call of the client API that goes to the server (database change, user change,
// character set change, ping, shutdown), so that none of them can freeze the caller.
class TMySQLCallThread final : public TMySQLThread {
public:
    using TCall = std::function<int(const TMySQLLibrary &, MYSQL *)>;
    explicit TMySQLCallThread(TCall call) : Call(std::move(call)) {}
    const TCall Call;
    int Answer = -1; // the call's answer; -1 without a handle

protected:
    void Execute() override;
};

class TMySQLPingThread final : public TMySQLThread {
public:
    bool Answered = false;

protected:
    void Execute() override;
};

class TMySQLStoreResultThread final : public TMySQLThread {
public:
    MYSQL_RES *Result = nullptr;

protected:
    void Execute() override;
    void ReleaseAbandoned() override;
};

} // namespace vx
