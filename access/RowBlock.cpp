/*
 * Packs row values into one buffer and records offsets rather than pointers, because growth moves
 * the bytes; Point makes the pointers after the last Add.
 */
#include "access/RowBlock.h"

#include <algorithm>
#include <cstring>

namespace vx {

void TRowBlock::Reserve(std::size_t capacity)
{
    if (capacity <= Capacity)
        return;
    auto data = std::make_unique_for_overwrite<char[]>(capacity);
    if (Size)
        std::memcpy(data.get(), Data.get(), Size);
    Data = std::move(data);
    Capacity = capacity;
}

char *TRowBlock::Room(std::size_t bytes)
{
    // Growth at least doubles, so copying stays rare: 10 bytes more on a full 4096 give 8192, not
    // 4106.
    if (Size + bytes > Capacity)
        Reserve(std::max(Size + bytes, std::max<std::size_t>(Capacity * 2, 4096)));
    char *at = Data.get() + Size;
    Size += bytes;
    return at;
}

void TRowBlock::Add(char *const *row, const unsigned long *lengths, unsigned columns)
{
    // Summed first so that one Room call covers the row and data stays put while copying; an empty
    // string still takes one byte, NULL none.
    std::size_t bytes = 0;
    for (unsigned c = 0; c < columns; ++c)
        bytes += row[c] ? lengths[c] + 1 : 0;
    char *data = Room(bytes);
    const qint64 start = qint64(data - Data.get());
    std::size_t at = 0;
    for (unsigned c = 0; c < columns; ++c) {
        Lengths.push_back(row[c] ? lengths[c] : 0);
        if (!row[c]) {
            Offsets.push_back(-1);
            continue;
        }
        // Kept with its terminating zero, as the client library gives a value.
        Offsets.push_back(start + qint64(at));
        std::memcpy(data + at, row[c], lengths[c]);
        at += lengths[c];
        data[at++] = '\0';
    }
    ++Rows;
}

void TRowBlock::Point()
{
    Values.resize(Offsets.size());
    for (std::size_t v = 0; v < Offsets.size(); ++v)
        Values[v] = Offsets[v] < 0 ? nullptr : Data.get() + Offsets[v];
}

void TRowBlock::Clear()
{
    // Values keeps its old pointers until the next Point.
    Size = 0;
    Offsets.clear();
    Lengths.clear();
    Rows = 0;
}

} // namespace vx
