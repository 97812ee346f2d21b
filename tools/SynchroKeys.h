#pragma once

// The target's rows as the synchronisation matches them: each key tuple by two independently
// seeded 64-bit hashes of its bytes (a million keys share one by chance with odds near 1 in
// 10^26), with a digest of its other columns. A flat table probed in place: one lookup touches
// one or two cache lines and the table holds no allocation per key.

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace vx {

class TSynchroKeys {
public:
    struct TPrint {
        quint64 High = 0, Low = 0;
        friend bool operator==(const TPrint &a, const TPrint &b) { return a.High == b.High && a.Low == b.Low; }
    };

    // Appends a value's bytes to a tuple so that no two different tuples give the same bytes.
    static void Append(QByteArray &tuple, bool isNull, QByteArrayView bytes);
    static TPrint PrintOf(QByteArrayView tuple);
    static quint64 DigestOf(QByteArrayView tuple);

    // Room for about that many keys (an estimate: the table grows beyond it).
    void Reserve(qint64 count);
    // A key given again keeps its latest digest.
    void Insert(TPrint key, quint64 digest);
    // The digest of the key; nullptr when absent.
    const quint64 *Find(TPrint key) const;
    qint64 Count() const { return count_; }

private:
    struct TSlot {
        quint64 High = 0, Low = 0, Digest = 0;
        bool Used() const { return High != 0 || Low != 0; }
    };
    void Grow(size_t capacity);
    size_t Home(const TPrint &key) const { return size_t(key.Low ^ (key.High >> 7)) & (slots_.size() - 1); }

    std::vector<TSlot> slots_;
    qint64 count_ = 0;
    // The one print that reads as an empty slot.
    bool zeroUsed_ = false;
    quint64 zeroDigest_ = 0;
};

} // namespace vx
