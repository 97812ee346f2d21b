/*
 * Walks a packet with a single cursor, taking fields in wire order, and offers AppendInt for the
 * opposite direction. After a failed read the cursor stands at the end and the bad flag stays set,
 * so callers can read several fields and test Bad() once. The views returned point into the
 * caller's buffer, which must outlive them.
 */
#pragma once

// Reading and writing the little-endian fields of a protocol packet; any read past the end
// marks the packet bad and yields nothing, so a malformed packet can never make us read
// outside the buffer.

#include <QByteArray>
#include <QByteArrayView>

namespace vx::native {

class TMysqlPacketReader {
public:
    explicit TMysqlPacketReader(QByteArrayView data) : d_(data) {}
    bool Bad() const { return bad_; }
    bool AtEnd() const { return pos_ >= d_.size(); }
    qsizetype Left() const { return d_.size() - pos_; }

    quint64 Int(int bytes)
    {
        if (Left() < bytes) {
            Fail();
            return 0;
        }
        quint64 value = 0;
        // Lowest byte first: 39 30 (hex) gives 12345.
        for (int i = 0; i < bytes; ++i)
            value |= quint64(quint8(d_[pos_ + i])) << (8 * i);
        pos_ += bytes;
        return value;
    }
    quint8 U8() { return quint8(Int(1)); }
    quint64 LenEnc(bool *isNull = nullptr)
    {
        if (isNull)
            *isNull = false;
        // Values up to 250 are the byte itself; FC 2C 01 (hex) gives 300. At the end of the packet
        // U8 yields 0, which only Bad() tells from a real 0.
        const quint8 first = U8();
        if (first < 251)
            return first;
        switch (first) {
        case 251:
            if (isNull)
                *isNull = true;
            return 0;
        case 252: return Int(2);
        case 253: return Int(3);
        case 254: return Int(8);
        default: Fail(); return 0;
        }
    }
    QByteArrayView Bytes(quint64 count)
    {
        // Compared unsigned before the cast, so a huge 8-byte length fails here and cannot turn
        // into a negative size.
        if (quint64(Left()) < count) {
            Fail();
            return {};
        }
        const QByteArrayView view = d_.sliced(pos_, qsizetype(count));
        pos_ += qsizetype(count);
        return view;
    }
    QByteArrayView LenEncStr(bool *isNull = nullptr)
    {
        bool null = false;
        const quint64 length = LenEnc(&null);
        if (isNull)
            *isNull = null;
        return null || bad_ ? QByteArrayView() : Bytes(length);
    }
    // Up to a zero byte (consumed); without one, the rest when allowed, else bad.
    QByteArrayView ZStr(bool restAllowed = false)
    {
        const qsizetype end = bad_ ? -1 : d_.indexOf('\0', pos_);
        if (end < 0) {
            if (restAllowed && !bad_)
                return Rest();
            Fail();
            return {};
        }
        const QByteArrayView view = d_.sliced(pos_, end - pos_);
        pos_ = end + 1;
        return view;
    }
    QByteArrayView Rest()
    {
        const QByteArrayView view = d_.sliced(pos_);
        pos_ = d_.size();
        return view;
    }
    void Skip(qsizetype count) { Bytes(quint64(count)); }

private:
    void Fail()
    {
        bad_ = true;
        // Moving to the end also stops loops that run until AtEnd().
        pos_ = d_.size();
    }
    QByteArrayView d_;
    qsizetype pos_ = 0;
    bool bad_ = false;
};

inline void AppendInt(QByteArray &target, quint64 value, int bytes)
{
    // Higher bytes are dropped: 261 in 2 bytes is 05 01.
    for (int i = 0; i < bytes; ++i)
        target.append(char((value >> (8 * i)) & 0xFF));
}

} // namespace vx::native
