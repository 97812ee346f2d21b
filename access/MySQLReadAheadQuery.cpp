#include "access/MySQLReadAheadQuery.h"

#include "access/CodePage.h"
#include "access/Errors.h"
#include "access/MySQLLibrary.h"

namespace vx {

TMySQLReadAheadQuery::TMySQLReadAheadQuery(QObject *owner) : TMySQLQuery(owner) {}

TMySQLReadAheadQuery::~TMySQLReadAheadQuery()
{
    // The reader must be gone before the base frees the result it reads.
    try {
        CloseSilently();
    } catch (...) {
        // Closing only frees; nothing to report from a destructor.
    }
    StopReader();
}

void TMySQLReadAheadQuery::Read(const TMySQLLibrary &lib, MYSQL *handle, MYSQL_RES *result)
{
    const unsigned columns = columns_;
    for (;;) {
        std::unique_ptr<TBlock> block;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                block = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        if (!block) {
            block = std::make_unique<TBlock>();
            // A block is filled up to its bound: room for that at once, not by doubling.
            block->Reserve(size_t(BlockBytes) + 4096);
            block->Offsets.reserve(size_t(BlockRows) * columns);
            block->Lengths.reserve(size_t(BlockRows) * columns);
        }
        bool end = false;
        unsigned code = 0;
        QByteArray text;
        while (block->Rows < BlockRows && block->Size < size_t(BlockBytes)) {
            MYSQL_ROW row = lib.mysql_fetch_row(result);
            if (handle && (code = lib.mysql_errno(handle)) != 0) {
                text = QByteArray(lib.mysql_error(handle));
                end = true;
                break;
            }
            if (!row) {
                end = true;
                break;
            }
            block->Add(row, lib.mysql_fetch_lengths(result), columns);
        }
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] {
            return stop_ || whole_ || ready_.empty()
                || (ready_.size() < MaxBlocks && readyBytes_ + block->Size <= MaxBytes);
        });
        if (stop_)
            return;
        if (block->Rows) {
            readyBytes_ += block->Size;
            ready_.push_back(std::move(block));
        }
        if (end) {
            errorCode_ = code;
            errorText_ = text;
            done_ = true;
        }
        changed_.notify_all();
        if (end)
            return;
    }
}

bool TMySQLReadAheadQuery::Take()
{
    if (current_ && ++currentRow_ < current_->Rows) {
        row_ = current_->Values.data() + size_t(currentRow_) * columns_;
        lengths_ = current_->Lengths.data() + size_t(currentRow_) * columns_;
        ++recNo_;
        return true;
    }
    {
        std::unique_lock lock(mutex_);
        if (current_) {
            // Its room serves a later block.
            current_->Clear();
            // One grown for a large value is let go.
            if (spare_.size() < MaxBlocks / 4 && current_->Capacity <= 2 * size_t(BlockBytes))
                spare_.push_back(std::move(current_));
            current_.reset();
        }
        changed_.wait(lock, [&] { return done_ || !ready_.empty(); });
        if (!ready_.empty()) {
            current_ = std::move(ready_.front());
            ready_.pop_front();
            readyBytes_ -= current_->Size;
            changed_.notify_all();
        }
    }
    if (!current_) {
        row_ = nullptr;
        lengths_ = nullptr;
        if (errorCode_ != 0) {
            const unsigned code = errorCode_;
            errorCode_ = 0;
            // The rows of a cancelled statement end with the server's stop: a cancel, not an error.
            if (Connection() && Connection()->StoppedByCancel(code))
                throw EMySQLCancel();
            throw EMySQLError(CodePage::DecodeProviderText(errorText_.constData()), int(code), Connection());
        }
        return false;
    }
    TBlock &block = *current_;
    block.Point();
    currentRow_ = 0;
    row_ = block.Values.data();
    lengths_ = block.Lengths.data();
    ++recNo_;
    return true;
}

bool TMySQLReadAheadQuery::InternalFirst()
{
    // A stored result is in memory already: nothing to read ahead.
    if (!result_ || buffered_ || !Connection() || !Connection()->Lib())
        return TMySQLQuery::InternalFirst();
    StopReader();
    std::shared_ptr<TMySQLLibrary> lib = Connection()->Lib();
    columns_ = lib->mysql_num_fields(result_);
    stop_ = done_ = whole_ = false;
    errorCode_ = 0;
    errorText_.clear();
    reader_ = std::thread([this, lib = std::move(lib), handle = Connection()->GetHandle(), result = result_] {
        Read(*lib, handle, result);
    });
    return Take();
}

void TMySQLReadAheadQuery::TakeInStream()
{
    if (!reader_.joinable()) {
        TMySQLQuery::TakeInStream();
        return;
    }
    // The reader reads the rest into its queue and then leaves the wire.
    std::unique_lock lock(mutex_);
    whole_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return done_ || stop_; });
}

bool TMySQLReadAheadQuery::InternalNext()
{
    if (!reader_.joinable())
        return TMySQLQuery::InternalNext();
    return Take();
}

void TMySQLReadAheadQuery::StopReader()
{
    if (reader_.joinable()) {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        reader_.join();
    }
    ready_.clear();
    readyBytes_ = 0;
    spare_.clear();
    current_.reset();
    currentRow_ = 0;
}

void TMySQLReadAheadQuery::InternalClose()
{
    // The rest of the stream is read off by the base's close, on this thread.
    StopReader();
    TMySQLQuery::InternalClose();
}

} // namespace vx
