#pragma once

// Room for many objects of a list made together and freed together: a pointer bumped through
// pieces of memory. Taking room is a few instructions inline, where a memory resource is a
// virtual call into the library per object. Objects are destroyed by their owner before the
// arena goes; the arena only gives back the memory.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vx {

class TCObjectArena {
public:
    // The first piece holds firstSize bytes; later ones at least as much as all before.
    explicit TCObjectArena(size_t firstSize) : next_(firstSize < 256 ? 256 : firstSize) {}
    TCObjectArena(const TCObjectArena &) = delete;
    TCObjectArena &operator=(const TCObjectArena &) = delete;

    void *Allocate(size_t size, size_t alignment)
    {
        const std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(free_) + alignment - 1) & ~(alignment - 1);
        if (free_ && at + size <= reinterpret_cast<std::uintptr_t>(end_)) {
            free_ = reinterpret_cast<std::byte *>(at + size);
            return reinterpret_cast<void *>(at);
        }
        return AllocateInNewPiece(size, alignment);
    }

private:
    void *AllocateInNewPiece(size_t size, size_t alignment);

    std::vector<std::unique_ptr<std::byte[]>> pieces_;
    std::byte *free_ = nullptr;
    std::byte *end_ = nullptr;
    size_t next_;
};

} // namespace vx
