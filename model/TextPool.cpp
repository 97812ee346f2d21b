#include "model/TextPool.h"

namespace vx {

namespace {

constexpr int ReferencesAtOnce = 256;

} // namespace

TCTextPool::TCTextPool(qsizetype blockSize) : blockSize_(blockSize), longest_(blockSize / 4) {}

TCTextPool::~TCTextPool() { Retire(); }

void TCTextPool::Reserve()
{
    block_.data_ptr().d_ptr()->ref_.fetchAndAddRelaxed(ReferencesAtOnce);
    reserved_ = ReferencesAtOnce;
}

void TCTextPool::Retire()
{
    // block_ keeps its own reference here, so giving the unused ones back cannot free it.
    if (reserved_ > 0)
        block_.data_ptr().d_ptr()->ref_.fetchAndSubOrdered(reserved_);
    reserved_ = 0;
    block_ = QString();
    data_ = nullptr;
    used_ = capacity_ = 0;
}

QString TCTextPool::AddToNewBlock(QStringView text)
{
    if (text.size() >= longest_)
        return text.toString();
    Retire();
    block_.reserve(blockSize_);
    data_ = block_.data_ptr().data();
    capacity_ = block_.data_ptr().freeSpaceAtEnd();
    return Add(text);
}

} // namespace vx
