#pragma once

// The bytes of a LOAD DATA LOCAL file handed from the thread that makes them to the client
// library's local file reader on the request's worker, while the statement runs. Bounded:
// the writer waits while the pipe holds its capacity, so memory stays flat for any file.
// Either side may end early: a failed writer makes the reader's next read fail with its
// message (the statement ends with it), a reader that is gone makes every further write fail.

#include <QByteArray>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace vx {

class TLocalFilePipe {
public:
    static constexpr qsizetype DefaultCapacity = 4 << 20;
    explicit TLocalFilePipe(qsizetype capacity = DefaultCapacity) : capacity_(capacity > 0 ? capacity : 1) {}

    // Writer side.
    enum class TWrite { Written, Full, ReaderGone };
    // Appends the bytes; waits up to WaitMs while the pipe is full (a piece larger than the
    // capacity goes once the pipe is empty).
    TWrite Write(QByteArray bytes, int waitMs);
    // No more bytes: the reader gets the end once it has read what is held.
    void Finish();
    // The reader's next read fails with the message; ignored once finished.
    void Fail(const QByteArray &message);

    // Reader side, on the worker.
    // The first open of the pipe; a second request for the same data is refused.
    bool Open();
    // Up to Length bytes; 0 at the end, -1 once the writer failed.
    int Read(char *buffer, unsigned int length);
    QByteArray Failure() const;
    // The reader is done (also after an error): the writer's waits end.
    void CloseReader();

    // The most bytes held at once so far.
    qsizetype HighWater() const;

private:
    const qsizetype capacity_;
    mutable std::mutex mutex_;
    std::condition_variable readable_, writable_;
    std::deque<QByteArray> pieces_;
    qsizetype frontRead_ = 0; // bytes of the front piece already read
    qsizetype held_ = 0;
    qsizetype highWater_ = 0;
    // The size of the piece a waiting writer holds (0: none waits); a read wakes it only once
    // the piece fits, not at every read.
    qsizetype waitingFor_ = 0;
    bool opened_ = false;
    bool finished_ = false;
    bool failed_ = false;
    bool readerGone_ = false;
    QByteArray failure_;
};

} // namespace vx
