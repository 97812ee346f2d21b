/*
 * Runs blocking client library calls on one background thread per handle and settles who owns the
 * outcome. A request starts in Created; Resume posts it to the worker of its handle, while RunHere
 * executes it on the calling thread. Afterwards a compare-and-swap moves it from Running to Done,
 * unless Abandon got there first; then ReleaseAbandoned frees what Execute obtained. The handle
 * also answers the server's requests for local files: four callbacks check the name against the
 * permitted list and deliver the data from a pipe or from disk.
 */
#include "access/MySQLThread.h"

#include "access/ScopeExit.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include <poll.h>

namespace vx {

namespace {

// Most requests on loopback end within a few dozen microseconds; waking a sleeping thread
// costs about as much again, so both sides look a short while before they sleep.
template <typename Ready> bool SpinBriefly(Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    do {
        if (ready())
            return true;
        std::this_thread::yield();
    } while (std::chrono::steady_clock::now() < until);
    return ready();
}

} // namespace

// Puts the job into the worker's only slot; a job still waiting there would be replaced, so the
// next request may be posted only after the previous one was taken. The thread starts with the
// first post, so a handle without requests costs no thread.
void TMySQLWorker::Post(std::shared_ptr<TMySQLThread> job)
{
    std::lock_guard lock(mutex_);
    job_ = std::move(job);
    pending_.store(true, std::memory_order_release);
    if (!started_) {
        started_ = true;
        // The detached thread holds a shared reference to its worker, so mutex, slot and library
        // outlive the handle that created them.
        std::thread([self = shared_from_this()] { self->Run(); }).detach();
    }
    wake_.notify_one();
}

// Sets flags and returns without joining: the last reference to a handle can be dropped on the
// worker itself, and a thread cannot join itself.
void TMySQLWorker::Stop()
{
    std::lock_guard lock(mutex_);
    stop_ = true;
    pending_.store(true, std::memory_order_release);
    wake_.notify_one();
}

void TMySQLWorker::Run()
{
    if (lib_->mysql_thread_init)
        lib_->mysql_thread_init();
    for (;;) {
        std::shared_ptr<TMySQLThread> job;
        // The outcome is ignored because the wait below tests the real condition under the lock;
        // pending_ lets the spin look without locking.
        SpinBriefly([this] { return pending_.load(std::memory_order_acquire); });
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return job_ || stop_; });
            // A job goes before a stop: with both set the job runs first, and the loop ends on the
            // next round, when the slot is empty.
            if (!job_)
                break;
            job = std::move(job_);
            job_.reset();
            pending_.store(false, std::memory_order_relaxed);
        }
        job->Execute();
        job->Finish();
        job.reset(); // a given-up request may hold the last reference to its handle
    }
    if (lib_->mysql_thread_end)
        lib_->mysql_thread_end();
}

TMySQLHandle::TMySQLHandle(std::shared_ptr<TMySQLLibrary> lib, MYSQL *mysql)
    : Lib(std::move(lib)), Mysql(mysql), Worker(std::make_shared<TMySQLWorker>(Lib))
{
}

TMySQLHandle::~TMySQLHandle()
{
    if (Mysql && Lib->mysql_close)
        Lib->mysql_close(Mysql);
    Worker->Stop();
}

// Dropping the feed keeps the pipe of an earlier statement from answering for a file that a later
// one names.
void TMySQLHandle::PermitLocalFiles(const QList<QByteArray> &fileNames)
{
    std::lock_guard lock(mutex_);
    permittedFiles_ = fileNames;
    feed_.reset();
}

void TMySQLHandle::FeedLocalFile(const QByteArray &fileName, std::shared_ptr<TLocalFilePipe> pipe)
{
    std::lock_guard lock(mutex_);
    permittedFiles_ = {fileName};
    feed_ = std::move(pipe);
}

// Gives the pipe only if the list holds exactly one name and it equals the requested one byte for
// byte; otherwise null, and LocalFileInit opens the file on disk.
std::shared_ptr<TLocalFilePipe> TMySQLHandle::LocalFileFeed(const char *fileName) const
{
    std::lock_guard lock(mutex_);
    return feed_ && fileName && permittedFiles_.size() == 1 && permittedFiles_.front() == fileName ? feed_ : nullptr;
}

bool TMySQLHandle::LocalFilePermitted(const char *fileName) const
{
    std::lock_guard lock(mutex_);
    return fileName && *fileName && permittedFiles_.contains(QByteArray(fileName));
}

namespace {

constexpr unsigned int LocalFileRejected = 2068;
// The client library's "unknown error": the data's own maker failed or stopped.
constexpr unsigned int FeedFailed = 2000;

struct LocalFileRequest {
    std::FILE *file = nullptr;
    std::shared_ptr<TLocalFilePipe> pipe;
    unsigned int error = 0;
    QByteArray message;
};

int LocalFileInit(void **state, const char *fileName, void *userData)
{
    // Stored before the first check, as a refusal needs it too: LocalFileError reads the message
    // from it and LocalFileEnd deletes it.
    auto *request = new LocalFileRequest;
    *state = request;
    const auto *handle = static_cast<const TMySQLHandle *>(userData);
    if (!handle->LocalFilePermitted(fileName)) {
        request->error = LocalFileRejected;
        request->message = QByteArray("The server asked for the local file \"") + fileName
            + "\", which the running statement did not name; it was not sent.";
        return 1;
    }
    if ((request->pipe = handle->LocalFileFeed(fileName))) {
        if (request->pipe->Open())
            return 0;
        request->pipe.reset(); // its data went out once already
        request->error = LocalFileRejected;
        request->message = QByteArray("The server asked for the local file \"") + fileName + "\" a second time; it was not sent again.";
        return 1;
    }
    request->file = std::fopen(fileName, "rb");
    if (!request->file) {
        request->error = LocalFileRejected;
        request->message = QByteArray("The local file \"") + fileName + "\" cannot be read: "
            + std::strerror(errno);
        return 1;
    }
    return 0;
}

int LocalFileRead(void *state, char *buffer, unsigned int length)
{
    auto *request = static_cast<LocalFileRequest *>(state);
    if (request->pipe) {
        const int count = request->pipe->Read(buffer, length);
        if (count < 0) {
            request->error = FeedFailed;
            request->message = request->pipe->Failure();
        }
        return count;
    }
    // A partly filled buffer is delivered as it is; ferror matters only when nothing came, to tell
    // a failure (-1) from the end of the file (0).
    const size_t count = std::fread(buffer, 1, length, request->file);
    if (count == 0 && std::ferror(request->file)) {
        request->error = LocalFileRejected;
        request->message = QByteArray("Reading the local file failed: ") + std::strerror(errno);
        return -1;
    }
    return int(count);
}

void LocalFileEnd(void *state)
{
    auto *request = static_cast<LocalFileRequest *>(state);
    if (request && request->file)
        std::fclose(request->file);
    if (request && request->pipe)
        request->pipe->CloseReader();
    delete request;
}

int LocalFileError(void *state, char *buffer, unsigned int length)
{
    const auto *request = static_cast<const LocalFileRequest *>(state);
    if (length > 0) {
        const QByteArray &message = request ? request->message : QByteArray("Local file refused");
        const size_t count = std::min<size_t>(message.size(), length - 1);
        std::memcpy(buffer, message.constData(), count);
        buffer[count] = 0;
    }
    return request && request->error ? int(request->error) : int(LocalFileRejected);
}

} // namespace

// The callbacks get this object as a raw pointer, so it must exist for as long as the client
// handle is open.
void TMySQLHandle::InstallLocalFileGate()
{
    if (Lib->mysql_set_local_infile_handler)
        Lib->mysql_set_local_infile_handler(Mysql, LocalFileInit, LocalFileRead, LocalFileEnd,
                                            LocalFileError, this);
}

namespace {
std::atomic<void (*)()> WakeUpHook{nullptr};
}

void TMySQLThread::SetWakeUp(void (*wakeUp)())
{
    WakeUpHook.store(wakeUp, std::memory_order_release);
}

TMySQLThread::~TMySQLThread() = default;

// A second call, or one after Abandon, fails the swap and does nothing. The object must be owned
// by a shared_ptr, since the worker gets a reference of its own.
void TMySQLThread::Resume()
{
    TState expected = TState::Created;
    if (!state_.compare_exchange_strong(expected, TState::Running, std::memory_order_acq_rel))
        return;
    if (Handle) {
        Handle->Worker->Post(shared_from_this());
        return;
    }
    // Without a handle there is nothing to wait for.
    Execute();
    Finish();
}

void TMySQLThread::RunHere()
{
    TState expected = TState::Created;
    if (!state_.compare_exchange_strong(expected, TState::Running, std::memory_order_acq_rel))
        return;
    Execute();
    // The only waiter is this thread: no condition to signal, no event loop to wake.
    expected = TState::Running;
    if (!state_.compare_exchange_strong(expected, TState::Done, std::memory_order_acq_rel))
        ReleaseAbandoned();
}

void TMySQLThread::Finish()
{
    TState expected = TState::Running;
    if (state_.compare_exchange_strong(expected, TState::Done, std::memory_order_acq_rel)) {
        {
            // The state changed outside the mutex. Taking it before the signal means a waiter has
            // either not tested the state yet or is already asleep, so the signal cannot fall
            // between its test and its sleep.
            std::lock_guard lock(mutex_);
            doneCondition_.notify_all();
        }
        if (auto wakeUp = WakeUpHook.load(std::memory_order_acquire))
            wakeUp();
    } else {
        ReleaseAbandoned();
    }
}

// The spin comes on top of the given time, so 0 milliseconds still waits up to about 200
// microseconds. A request that was never started counts as not running and gives true at once.
bool TMySQLThread::WaitForDone(int milliseconds)
{
    if (SpinBriefly([this] { return State() != TState::Running; }))
        return true;
    std::unique_lock lock(mutex_);
    return doneCondition_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                   [this] { return State() != TState::Running; });
}


void TMySQLThread::WaitFor()
{
    if (SpinBriefly([this] { return State() != TState::Running; }))
        return;
    std::unique_lock lock(mutex_);
    doneCondition_.wait(lock, [this] { return State() != TState::Running; });
}

// From Running, the worker later fails its swap to Done and releases the outputs; from Created, a
// later Resume or RunHere does nothing. A request already Done gives false and keeps its outputs.
bool TMySQLThread::Abandon()
{
    TState expected = TState::Running;
    if (!state_.compare_exchange_strong(expected, TState::Abandoned, std::memory_order_acq_rel)) {
        // Never started: nothing runs that could clean up, and nothing needs to.
        expected = TState::Created;
        if (!state_.compare_exchange_strong(expected, TState::Abandoned, std::memory_order_acq_rel))
            return false;
    }
    std::lock_guard lock(mutex_);
    doneCondition_.notify_all();
    return true;
}

void TMySQLExecuteConnectThread::Execute()
{
    if (!Handle)
        return;
    const auto &lib = *Handle->Lib;
    // An empty text goes as null, which the client library reads as its default (for the database:
    // none selected).
    const auto text = [](const QByteArray &bytes) { return bytes.isEmpty() ? nullptr : bytes.constData(); };
    Connected = lib.mysql_real_connect(Handle->Mysql, text(Params.Host), text(Params.User),
                                       text(Params.Password), text(Params.Database), Params.Port,
                                       nullptr, Params.ClientFlags)
        != nullptr;
    if (Connected && lib.mysql_thread_id)
        ThreadId = lib.mysql_thread_id(Handle->Mysql);
}

void TMySQLExecuteSQLThread::Execute()
{
    // Declared before the first return so that the early exits close the pipe as well.
    ScopeExit closeFeed([this] {
        if (Feed)
            Feed->CloseReader();
    });
    if (!Handle) {
        ErrorCode = NoHandle;
        return;
    }
    const auto &lib = *Handle->Lib;
    // Between requests the server sends nothing; anything to read now (mostly the end of
    // the stream) means it has closed the session, and the statement must not go out into
    // a connection that cannot answer: report it undelivered, so it is sent again safely.
    if (lib.mysql_get_socket) {
        // A timeout of 0 looks without blocking; poll reports hang-up and error even though they
        // are not asked for.
        pollfd socket{lib.mysql_get_socket(Handle->Mysql), POLLIN | POLLRDHUP, 0};
        if (socket.fd >= 0 && ::poll(&socket, 1, 0) > 0 && socket.revents != 0) {
            ErrorCode = ServerGone;
            return;
        }
    }
    Sent = lib.mysql_real_query(Handle->Mysql, SQL.constData(), SQL.size()) == 0;
    if (!Sent) {
        ErrorCode = lib.mysql_errno(Handle->Mysql);
        return;
    }
    // A statement without columns, such as an UPDATE, has a field count of 0 and leaves Stored
    // false. Stored true with a null Result means the store itself failed.
    if (StoreResult && lib.mysql_field_count && lib.mysql_field_count(Handle->Mysql) > 0) {
        Result = lib.mysql_store_result(Handle->Mysql);
        Stored = true;
    }
}

void TMySQLExecuteSQLThread::ReleaseAbandoned()
{
    if (Result && Handle && Handle->Lib->mysql_free_result)
        Handle->Lib->mysql_free_result(Result);
    Result = nullptr;
}

void TMySQLCallThread::Execute()
{
    if (Handle)
        Answer = Call(*Handle->Lib, Handle->Mysql);
}

void TMySQLPingThread::Execute()
{
    Answered = Handle && Handle->Lib->mysql_ping(Handle->Mysql) == 0;
}

// mysql_store_result reads the whole result from the server, so it can block as long as a send;
// null stands for a failure or a statement without a result set.
void TMySQLStoreResultThread::Execute()
{
    if (Handle)
        Result = Handle->Lib->mysql_store_result(Handle->Mysql);
}

void TMySQLStoreResultThread::ReleaseAbandoned()
{
    if (Result && Handle && Handle->Lib->mysql_free_result)
        Handle->Lib->mysql_free_result(Result);
    Result = nullptr;
}

} // namespace vx
