/*
 * Turns tuples of column values into bytes, hashes these into a 128-bit print for the key and a
 * 64-bit digest for the rest, and keeps both in an open-addressing table with linear probing.
 * Append builds the bytes that PrintOf and DigestOf read; Insert stores what Find looks up. Home
 * masks with the slot count minus one, so the table size has to stay a power of two.
 */
#include "tools/SynchroKeys.h"

#include <QHashFunctions>

#include <algorithm>

namespace vx {

void TSynchroKeys::Append(QByteArray &tuple, bool isNull, QByteArrayView bytes)
{
    if (isNull) {
        tuple += char(0);
        return;
    }
    // The length goes in too: "ab","c" differs from "a","bc".
    const quint32 size = quint32(bytes.size());
    tuple += char(1);
    tuple.append(reinterpret_cast<const char *>(&size), sizeof size);
    tuple.append(bytes.data(), bytes.size());
}

TSynchroKeys::TPrint TSynchroKeys::PrintOf(QByteArrayView tuple)
{
    return {quint64(qHashBits(tuple.data(), size_t(tuple.size()), size_t(0x9e3779b97f4a7c15ULL))),
            quint64(qHashBits(tuple.data(), size_t(tuple.size()), size_t(0xc2b2ae3d27d4eb4fULL)))};
}

quint64 TSynchroKeys::DigestOf(QByteArrayView tuple)
{
    return quint64(qHashBits(tuple.data(), size_t(tuple.size()), size_t(0x5eed5eedULL)));
}

// Takes the smallest power of two from 16 up that keeps count at half load: 100 keys need 200
// slots and get 256.
void TSynchroKeys::Reserve(qint64 count)
{
    size_t capacity = 16;
    while (qint64(capacity) < count * 2)
        capacity *= 2;
    if (capacity > slots_.size())
        Grow(capacity);
}

void TSynchroKeys::Grow(size_t capacity)
{
    std::vector<TSlot> old;
    old.swap(slots_);
    // The new size must stand before the loop, since Home reads slots_.size().
    slots_.assign(capacity, TSlot());
    for (const TSlot &slot : old)
        if (slot.Used()) {
            size_t i = Home({slot.High, slot.Low});
            while (slots_[i].Used())
                i = (i + 1) & (capacity - 1);
            slots_[i] = slot;
        }
}

void TSynchroKeys::Insert(TPrint key, quint64 digest)
{
    // Two zero halves mark an empty slot, so the all-zero print lives in its own fields, yet still
    // adds to count_.
    if (key.High == 0 && key.Low == 0) {
        count_ += zeroUsed_ ? 0 : 1;
        zeroUsed_ = true;
        zeroDigest_ = digest;
        return;
    }
    // At most half full: probe runs stay short.
    if (size_t(count_ + 1) * 2 > slots_.size())
        Grow(std::max<size_t>(16, slots_.size() * 2));
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        TSlot &slot = slots_[i];
        if (!slot.Used()) {
            slot = {key.High, key.Low, digest};
            ++count_;
            return;
        }
        if (slot.High == key.High && slot.Low == key.Low) {
            slot.Digest = digest;
            return;
        }
    }
}

const quint64 *TSynchroKeys::Find(TPrint key) const
{
    if (key.High == 0 && key.Low == 0)
        return zeroUsed_ ? &zeroDigest_ : nullptr;
    if (slots_.empty())
        return nullptr;
    const size_t mask = slots_.size() - 1;
    for (size_t i = Home(key);; i = (i + 1) & mask) {
        const TSlot &slot = slots_[i];
        // An empty slot ends the run, as Insert would have put the key here.
        if (!slot.Used())
            return nullptr;
        if (slot.High == key.High && slot.Low == key.Low)
            return &slot.Digest;
    }
}

} // namespace vx
