/*
 * Walks the rows of a result set, from memory when buffered, else straight from the connection. An
 * unbuffered result stays attached to its client until the rows end or it is destroyed; Detach
 * then frees the connection for the next command.
 */
#include "access/native/MysqlResult.h"

#include "access/native/MysqlClient.h"

namespace vx::native {

TMysqlResult::~TMysqlResult()
{
    if (client_ && !end_) {
        // Read and discard the rest, so the connection can take the next command.
        TRow scratch;
        while (client_->ReadRow(FieldCount(), scratch) == 1)
            ++rowsRead_;
        // The second test covers a client that detached the result during ReadRow.
        if (client_)
            client_->AffectedRows = rowsRead_;
    }
    Detach();
}

void TMysqlResult::Detach()
{
    if (client_) {
        client_->Status = TMysqlClient::TStatus::Ready;
        client_->attached_ = nullptr;
        client_ = nullptr;
    }
}

const MYSQL_FIELD *TMysqlResult::FieldByIndex(qint64 index) const
{
    return index >= 0 && index < qint64(Fields.size()) ? &Fields[size_t(index)] : nullptr;
}

const TMysqlResult::TRow *TMysqlResult::Next()
{
    if (buffered_) {
        // Past the end cursor_ stays at the row count, and Seek can still go back.
        current_ = cursor_ < rows_.size() ? rows_[size_t(cursor_++)].get() : nullptr;
        return current_;
    }
    current_ = nullptr;
    if (end_ || !client_)
        return nullptr;
    if (client_->ReadRow(FieldCount(), unbufferedRow_) == 1) {
        ++rowsRead_;
        ++cursor_;
        current_ = &unbufferedRow_;
        return current_;
    }
    // Any answer but 1 ends the result for good.
    end_ = true;
    if (client_)
        client_->AffectedRows = rowsRead_;
    Detach();
    return nullptr;
}

void TMysqlResult::Seek(quint64 index)
{
    if (buffered_ && index < rows_.size())
        cursor_ = index;
}

} // namespace vx::native
