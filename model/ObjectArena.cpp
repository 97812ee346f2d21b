#include "model/ObjectArena.h"

#include <algorithm>

namespace vx {

void *TCObjectArena::AllocateInNewPiece(size_t size, size_t alignment)
{
    // new[] aligns for any fundamental type; a larger alignment is made room for.
    const size_t pieceSize = std::max(next_, size + alignment);
    pieces_.push_back(std::make_unique_for_overwrite<std::byte[]>(pieceSize));
    free_ = pieces_.back().get();
    end_ = free_ + pieceSize;
    next_ = pieceSize * 2;
    return Allocate(size, alignment);
}

} // namespace vx
