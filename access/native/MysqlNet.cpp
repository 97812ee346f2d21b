#include "access/native/MysqlNet.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vx::native {

namespace {

constexpr int kMaxErrorBytes = 512;

quint32 Le24(const char *p)
{
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8 | quint32(uchar(p[2])) << 16;
}

void PutLe24(char *p, quint32 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
}

} // namespace

int TMysqlNet::Connect(TVioKind kind, const QByteArray &host, const QByteArray &socketPath, quint16 port,
                       int timeoutSeconds)
{
    const int rc = vio_.Connect(kind, host, socketPath, port, timeoutSeconds);
    if (rc != 0) {
        ErrorCode = vio_.ErrorCode;
        ErrorText = vio_.ErrorText;
        return rc;
    }
    Compress = false;
    ResetSequence();
    ProtocolVersion = 10;
    out_.clear();
    stream_.clear();
    streamPos_ = 0;
    ErrorCode = 0;
    ErrorText.clear();
    SqlState.clear();
    return 0;
}

void TMysqlNet::Close()
{
    vio_.Close();
    out_ = QByteArray();
    stream_ = QByteArray();
    streamPos_ = 0;
}

void TMysqlNet::ResetSequence()
{
    PacketNumber = 0;
    CompressNumber = 0;
}

bool TMysqlNet::Fail(int code, const QByteArray &text, bool close)
{
    ErrorCode = code;
    ErrorText = QString::fromUtf8(CutUtf8(text, kMaxErrorBytes));
    if (close)
        Close();
    return false;
}

bool TMysqlNet::FailFromVio(int fallbackCode, const char *fallbackText, bool close)
{
    // The transport's text says why (a timeout, an interruption); keep it when it has one.
    const bool own = vio_.ErrorCode == fallbackCode && !vio_.ErrorText.isEmpty();
    const QByteArray text = own ? vio_.ErrorText.toUtf8() : QByteArray(fallbackText);
    return Fail(fallbackCode, text, close);
}

// ---- writing

bool TMysqlNet::WritePacket(QByteArrayView payload)
{
    return WriteParts({}, payload);
}

bool TMysqlNet::WriteCommand(quint8 command, QByteArrayView arguments)
{
    ResetSequence();
    const char code = char(command);
    return WriteParts(QByteArrayView(&code, 1), arguments);
}

bool TMysqlNet::WriteParts(QByteArrayView head, QByteArrayView body)
{
    const qint64 total = head.size() + body.size();
    if (total > MaxPacketSize)
        return Fail(ER_NET_PACKET_TOO_LARGE, "Got a packet bigger than 'max_allowed_packet' bytes", false);
    if (!vio_.IsOpen())
        return Fail(CR_SERVER_GONE_ERROR, "MySQL server has gone away", false);
    out_.clear();
    qint64 offset = 0;
    qint64 chunk;
    // A payload that fills whole chunks ends with an empty packet, so the reader knows it ended.
    do {
        chunk = std::min(kMaxChunk, total - offset);
        char header[4];
        PutLe24(header, quint32(chunk));
        // Under compression the frames carry the checked sequence; inner headers carry 0.
        header[3] = Compress ? char(0) : char(PacketNumber++);
        if (!Emit(header, 4))
            return false;
        qint64 from = offset;
        const qint64 end = offset + chunk;
        if (from < head.size()) {
            const qint64 stop = std::min<qint64>(end, head.size());
            if (!Emit(head.data() + from, stop - from))
                return false;
            from = stop;
        }
        if (from < end && !Emit(body.data() + (from - head.size()), end - from))
            return false;
        offset = end;
    } while (chunk == kMaxChunk);
    return FlushOut();
}

bool TMysqlNet::Emit(const char *data, qint64 size)
{
    if (!Compress && size >= kMaxFrame) {
        if (!FlushOut())
            return false;
        if (vio_.Write(data, size) != size)
            return FailFromVio(CR_SERVER_GONE_ERROR, "MySQL server has gone away", true);
        return true;
    }
    while (size > 0) {
        const qint64 take = std::min(size, kMaxFrame - out_.size());
        out_.append(data, take);
        data += take;
        size -= take;
        if (out_.size() >= kMaxFrame && !FlushOut())
            return false;
    }
    return true;
}

bool TMysqlNet::FlushOut()
{
    if (out_.isEmpty())
        return true;
    const bool ok = Compress ? SendFrame(out_.constData(), out_.size())
                             : vio_.Write(out_.constData(), out_.size()) == out_.size();
    out_.clear();
    // Part of a packet may have gone out: the stream cannot be resumed.
    return ok || FailFromVio(CR_SERVER_GONE_ERROR, "MySQL server has gone away", true);
}

bool TMysqlNet::SendFrame(const char *data, qint64 size)
{
    QByteArray frame;
    bool packed = false;
    if (size >= kMinCompressLength) {
        uLongf length = compressBound(uLong(size));
        frame.resize(7 + qsizetype(length));
        const int rc = compress2(reinterpret_cast<Bytef *>(frame.data() + 7), &length,
                                 reinterpret_cast<const Bytef *>(data), uLong(size), Z_DEFAULT_COMPRESSION);
        packed = rc == Z_OK && qint64(length) < size;
        if (packed)
            frame.resize(7 + qsizetype(length));
    }
    if (!packed) {
        frame.resize(7);
        frame.append(data, size);
    }
    PutLe24(frame.data(), quint32(frame.size() - 7));
    frame[3] = char(CompressNumber++);
    PutLe24(frame.data() + 4, packed ? quint32(size) : 0);
    return vio_.Write(frame.constData(), frame.size()) == frame.size();
}

// ---- reading

std::optional<QByteArray> TMysqlNet::ReadPacket()
{
    if (!vio_.IsOpen()) {
        Fail(CR_SERVER_LOST, "Lost connection to MySQL server during query", false);
        return std::nullopt;
    }
    QByteArray result;
    if (Compress) {
        if (streamPos_ == stream_.size() || streamPos_ > kMaxFrame) {
            stream_.remove(0, streamPos_);
            streamPos_ = 0;
        }
        for (;;) {
            if (!NeedStream(4))
                return std::nullopt;
            const qint64 length = Le24(stream_.constData() + streamPos_);
            if (result.size() + length > MaxPacketSize) {
                Fail(CR_NET_PACKET_TOO_LARGE, "Got packet bigger than 'max_allowed_packet'", true);
                return std::nullopt;
            }
            if (!NeedStream(4 + length))
                return std::nullopt;
            // Inner sequence numbers are not checked: the frames carry the checked ones.
            result.append(stream_.constData() + streamPos_ + 4, length);
            streamPos_ += 4 + length;
            if (length < kMaxChunk)
                return result;
        }
    }
    for (;;) {
        char header[4];
        if (!vio_.ReadExactly(header, 4)) {
            FailFromVio(CR_SERVER_LOST, "Lost connection to MySQL server during query", true);
            return std::nullopt;
        }
        if (quint8(header[3]) != PacketNumber) {
            Fail(CR_SERVER_LOST, "Lost connection to MySQL server during query (packets out of order)", true);
            return std::nullopt;
        }
        ++PacketNumber;
        const qint64 length = Le24(header);
        if (result.size() + length > MaxPacketSize) {
            Fail(CR_NET_PACKET_TOO_LARGE, "Got packet bigger than 'max_allowed_packet'", true);
            return std::nullopt;
        }
        const qsizetype at = result.size();
        result.resize(at + length);
        if (!vio_.ReadExactly(result.data() + at, length)) {
            FailFromVio(CR_SERVER_LOST, "Lost connection to MySQL server during query", true);
            return std::nullopt;
        }
        if (length < kMaxChunk)
            return result;
    }
}

bool TMysqlNet::NeedStream(qint64 size)
{
    while (stream_.size() - streamPos_ < size) {
        if (!ReadFrame())
            return false;
    }
    return true;
}

bool TMysqlNet::ReadFrame()
{
    char header[7];
    if (!vio_.ReadExactly(header, 7))
        return FailFromVio(CR_SERVER_LOST, "Lost connection to MySQL server during query", true);
    if (quint8(header[3]) != CompressNumber)
        return Fail(CR_SERVER_LOST, "Lost connection to MySQL server during query (packets out of order)", true);
    ++CompressNumber;
    const qint64 bodyLength = Le24(header);
    const qint64 plainLength = Le24(header + 4);
    const qsizetype at = stream_.size();
    if (plainLength == 0) {
        stream_.resize(at + bodyLength);
        if (!vio_.ReadExactly(stream_.data() + at, bodyLength))
            return FailFromVio(CR_SERVER_LOST, "Lost connection to MySQL server during query", true);
        return true;
    }
    QByteArray body(bodyLength, Qt::Uninitialized);
    if (!vio_.ReadExactly(body.data(), bodyLength))
        return FailFromVio(CR_SERVER_LOST, "Lost connection to MySQL server during query", true);
    stream_.resize(at + plainLength);
    uLongf produced = uLongf(plainLength);
    const int rc = uncompress(reinterpret_cast<Bytef *>(stream_.data() + at), &produced,
                              reinterpret_cast<const Bytef *>(body.constData()), uLong(bodyLength));
    if (rc != Z_OK || qint64(produced) != plainLength) {
        stream_.truncate(at);
        return Fail(CR_MALFORMED_PACKET, "Malformed packet", true);
    }
    return true;
}

std::optional<QByteArray> TMysqlNet::SafeRead(quint32 clientFlags)
{
    std::optional<QByteArray> packet = ReadPacket();
    if (!packet)
        return std::nullopt;
    if (packet->isEmpty()) {
        Fail(CR_SERVER_LOST, "Lost connection to MySQL server during query", true);
        return std::nullopt;
    }
    if (uchar(packet->at(0)) != 0xFF)
        return packet;
    SqlState.clear();
    if (packet->size() <= 3) {
        Fail(CR_UNKNOWN_ERROR, "Unknown MySQL error", false);
        return std::nullopt;
    }
    qsizetype pos = 1;
    int code = CR_UNKNOWN_ERROR;
    if (ProtocolVersion > 9) {
        code = int(uchar(packet->at(1))) | int(uchar(packet->at(2))) << 8;
        pos = 3;
        if ((clientFlags & 0x4000) && packet->at(pos) == '#') {
            if (packet->size() - pos < 6) {
                Fail(CR_MALFORMED_PACKET, "Malformed packet", true);
                return std::nullopt;
            }
            SqlState = packet->mid(pos + 1, 5);
            pos += 6;
        }
    }
    Fail(code, packet->mid(pos), false);
    return std::nullopt;
}

void TMysqlNet::ShrinkBuffer()
{
    if (streamPos_ == stream_.size()) {
        stream_ = QByteArray();
        streamPos_ = 0;
    }
    out_ = QByteArray();
}

} // namespace vx::native
