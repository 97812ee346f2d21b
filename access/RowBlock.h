#pragma once

// Rows copied out of a client library's result, kept as the library gives them: each value with
// a terminating zero, and the row's value pointers (nullptr for NULL) and lengths.

#include <QtGlobal>

#include <cstddef>
#include <memory>
#include <vector>

namespace vx {

struct TRowBlock {
    // The values' bytes; grown without clearing, as every byte is written before use.
    std::unique_ptr<char[]> Data;
    std::size_t Size = 0, Capacity = 0;
    // Per value: its offset in Data, -1 for NULL; turned into the row pointers by Point.
    std::vector<qint64> Offsets;
    std::vector<unsigned long> Lengths;
    std::vector<char *> Values;
    int Rows = 0;

    // Room for at least capacity bytes in all, without moving what is in.
    void Reserve(std::size_t capacity);
    // Makes room for bytes more at the end and answers where they go.
    char *Room(std::size_t bytes);
    // A row as the client library gives it: value pointers (nullptr for NULL) and lengths.
    void Add(char *const *row, const unsigned long *lengths, unsigned columns);
    // The value pointers, once every row is in (Data no longer moves).
    void Point();
    // Empty again, keeping its room.
    void Clear();
};

} // namespace vx
