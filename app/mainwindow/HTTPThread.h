#pragma once

// One https download on a worker thread: a fresh GET, at most three attempts while an error
// status comes with a body, each block handed to a sink on the worker. The GUI thread polls
// Result and the byte counts, and may abort at any time: the transfer's progress callback ends
// even a blocked read.

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <thread>

namespace vx {

class THTTPThread {
public:
    // Result 1: the address could not be opened, the transfer failed or was refused.
    static constexpr int Failed = 1;
    // Why the result is Failed: an address that is no https one (the first or a redirect's),
    // a body of another size than announced or over the cap, or anything else.
    enum TFailure : int { fiNone, fiAddress, fiSize, fiOther };
    static constexpr qint64 DocumentCap = 1 << 20;        // a version file or feed
    static constexpr qint64 ProgramCap = 512ll << 20;     // a setup program

    // sink takes each block (false: stop, a failed transfer); restart empties the target
    // before each attempt. Both run on the worker.
    THTTPThread(QString url, qint64 cap, std::function<bool(const char *, size_t)> sink,
                std::function<void()> restart);
    // Aborts and waits.
    ~THTTPThread();
    THTTPThread(const THTTPThread &) = delete;
    THTTPThread &operator=(const THTTPThread &) = delete;

    void Start();
    void Abort() { aborted_ = true; }
    bool Aborted() const { return aborted_; }
    // Waits for the end of the worker.
    void Wait();
    // Polls every 10 ms until the result is set or the time is up; true when it is set.
    bool WaitFor(int milliseconds) const;

    // 0 while running; then the HTTP status, or Failed.
    int Result() const { return result_; }
    // -1 while unknown.
    qint64 ContentLength() const { return contentLength_; }
    qint64 Received() const { return received_; }
    int Attempts() const { return attempts_; }
    // Set with a Failed result; fiNone while running and with a status.
    TFailure Failure() const { return failure_; }

    // The user agent: "Vellomarix/<version>".
    static QByteArray UserAgent();

    // Called on the worker once the result is set (set before Start).
    std::function<void()> OnFinished;

private:
    void Execute();
    int Attempt();

    QString url_;
    qint64 cap_;
    std::function<bool(const char *, size_t)> sink_;
    std::function<void()> restart_;
    std::atomic<bool> aborted_{false};
    std::atomic<int> result_{0};
    std::atomic<qint64> contentLength_{-1};
    std::atomic<qint64> received_{0};
    std::atomic<int> attempts_{0};
    std::atomic<TFailure> failure_{fiNone};
    std::thread thread_;
};

} // namespace vx
