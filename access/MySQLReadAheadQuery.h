#pragma once

// A forward-only query whose streamed rows are fetched ahead on a thread of its own, into a
// bounded queue of copied blocks: the server keeps sending while the caller works on earlier
// rows. Another request on its connection first has the rest read into the queue, past its
// bounds (as any streamed result is taken in whole then). An error of the stream reaches the
// caller at the row where it came, as the plain query raises it.

#include "access/MySQLQuery.h"
#include "access/RowBlock.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vx {

class TMySQLReadAheadQuery : public TMySQLQuery {
public:
    explicit TMySQLReadAheadQuery(QObject *owner = nullptr);
    ~TMySQLReadAheadQuery() override;

    // Limits of one block and of the blocks read ahead (a block holds one row at least, so
    // rows of large values are held back by their bytes).
    static constexpr int BlockRows = 2048;
    static constexpr qsizetype BlockBytes = 256 * 1024;
    static constexpr size_t MaxBlocks = 64;
    static constexpr size_t MaxBytes = 64 * 1024 * 1024;

    void TakeInStream() override;

protected:
    bool InternalFirst() override;
    bool InternalNext() override;
    void InternalClose() override;

private:
    using TBlock = TRowBlock;

    void Read(const TMySQLLibrary &lib, MYSQL *handle, MYSQL_RES *result);
    bool Take();
    void StopReader();

    unsigned columns_ = 0;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<TBlock>> ready_;
    size_t readyBytes_ = 0;
    // Blocks read out, kept for their room.
    std::vector<std::unique_ptr<TBlock>> spare_;
    bool stop_ = false;
    bool done_ = false;
    bool whole_ = false; // read on past the bounds: the connection is wanted for another request
    unsigned errorCode_ = 0;
    QByteArray errorText_;
    std::unique_ptr<TBlock> current_;
    int currentRow_ = 0;
};

} // namespace vx
