/*
 * Passes byte pieces from one writing thread to one reading thread through a queue guarded by a
 * single mutex. Write waits on writable_ for room and Read waits on readable_ for bytes or an end.
 * Finish, Fail and CloseReader set flags that these waits test.
 */
#include "access/LocalFilePipe.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace vx {

TLocalFilePipe::TWrite TLocalFilePipe::Write(QByteArray bytes, int waitMs)
{
    std::unique_lock lock(mutex_);
    // With capacity 10 and 8 held, a piece of 4 waits until 6 or fewer remain; a piece of 12 waits
    // for 0.
    const auto room = [&] { return readerGone_ || held_ == 0 || held_ + bytes.size() <= capacity_; };
    if (!room()) {
        waitingFor_ = std::max<qsizetype>(bytes.size(), 1);
        const bool fits = writable_.wait_for(lock, std::chrono::milliseconds(std::max(waitMs, 0)), room);
        waitingFor_ = 0;
        // Nothing was queued, and the bytes passed in are gone on return, so a caller that wants
        // to retry must keep its own copy.
        if (!fits)
            return TWrite::Full;
    }
    if (readerGone_)
        return TWrite::ReaderGone;
    if (bytes.isEmpty())
        return TWrite::Written;
    held_ += bytes.size();
    highWater_ = std::max(highWater_, held_);
    pieces_.push_back(std::move(bytes));
    readable_.notify_one();
    return TWrite::Written;
}

void TLocalFilePipe::Finish()
{
    std::lock_guard lock(mutex_);
    if (failed_)
        return;
    finished_ = true;
    readable_.notify_all();
}

void TLocalFilePipe::Fail(const QByteArray &message)
{
    std::lock_guard lock(mutex_);
    // Whichever of Finish and Fail comes first decides how the stream ends.
    if (finished_ || failed_)
        return;
    failed_ = true;
    failure_ = message;
    // What is held would never be read.
    pieces_.clear();
    held_ = 0;
    frontRead_ = 0;
    readable_.notify_all();
}

bool TLocalFilePipe::Open()
{
    std::lock_guard lock(mutex_);
    return !std::exchange(opened_, true) && !readerGone_;
}

int TLocalFilePipe::Read(char *buffer, unsigned int length)
{
    std::unique_lock lock(mutex_);
    readable_.wait(lock, [this] { return failed_ || finished_ || !pieces_.empty(); });
    if (failed_)
        return -1;
    qsizetype copied = 0;
    // The cap keeps the count within the int that is returned.
    const qsizetype wanted = qsizetype(std::min<unsigned int>(length, 1u << 30));
    // Takes what is there rather than waiting to fill the buffer. With pieces of 3 and 5 bytes and
    // a length of 6, it drops the first, leaves frontRead_ at 3 and held_ at 2.
    while (copied < wanted && !pieces_.empty()) {
        const QByteArray &front = pieces_.front();
        const qsizetype count = std::min(wanted - copied, front.size() - frontRead_);
        std::memcpy(buffer + copied, front.constData() + frontRead_, size_t(count));
        copied += count;
        frontRead_ += count;
        if (frontRead_ == front.size()) {
            pieces_.pop_front();
            frontRead_ = 0;
        }
    }
    held_ -= copied;
    if (copied > 0 && waitingFor_ > 0 && (held_ == 0 || held_ + waitingFor_ <= capacity_))
        writable_.notify_all();
    return int(copied);
}

QByteArray TLocalFilePipe::Failure() const
{
    std::lock_guard lock(mutex_);
    return failure_;
}

void TLocalFilePipe::CloseReader()
{
    std::lock_guard lock(mutex_);
    readerGone_ = true;
    pieces_.clear();
    held_ = 0;
    frontRead_ = 0;
    writable_.notify_all();
}

qsizetype TLocalFilePipe::HighWater() const
{
    std::lock_guard lock(mutex_);
    return highWater_;
}

} // namespace vx
