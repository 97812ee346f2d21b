#include "model/TextPool.h"

#include <cstring>
#include <utility>

namespace vx {

TCTextPool::TCTextPool(qsizetype blockSize) : blockSize_(blockSize) {}

QString TCTextPool::Add(QStringView text)
{
    if (text.isEmpty())
        return QString();
    // Each text keeps the terminating zero every QString has behind its characters.
    const qsizetype need = text.size() + 1;
    // A long text would waste the rest of a block: it goes alone.
    if (need > blockSize_ / 4)
        return text.toString();
    if (block_.isNull() || used_ + need > capacity_) {
        block_ = QString();
        block_.reserve(blockSize_);
        capacity_ = block_.data_ptr().freeSpaceAtEnd();
        used_ = 0;
    }
    // The copy holds a reference to the block; only its size and start are its own.
    QString::DataPointer part = block_.data_ptr();
    char16_t *at = part.data() + used_;
    std::memcpy(at, text.utf16(), size_t(text.size()) * sizeof(char16_t));
    at[text.size()] = u'\0';
    part.ptr = at;
    part.size = text.size();
    used_ += need;
    return QString(std::move(part));
}

} // namespace vx
