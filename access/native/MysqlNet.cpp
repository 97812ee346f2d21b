/*
 * Cuts outgoing payloads into protocol packets and joins incoming ones, with or without zlib
 * frames around them. Outgoing bytes pass from WriteParts through Emit into out_ and leave in
 * FlushOut, directly or as a frame from SendFrame. Incoming packets are read straight from the
 * transport or, under compression, cut from stream_, which NeedStream fills frame by frame. Both
 * directions share the sequence counters, so a reply has to be read to its end before the next
 * command resets them. Errors that leave the position in the byte stream unknown close the
 * transport.
 */
#include "access/native/MysqlNet.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace vx::native {

namespace {

constexpr int kMaxErrorBytes = 512;

// The uchar casts matter where char is signed: a byte such as 0xFF would otherwise widen to a
// negative number and set all the higher bits. Bytes 05 01 00 give 261.
quint32 Le24(const char *p)
{
    return quint32(uchar(p[0])) | quint32(uchar(p[1])) << 8 | quint32(uchar(p[2])) << 16;
}

// Bits above the 24th are dropped, so callers must stay within 0xFFFFFF; chunks are capped at that
// and frames are far smaller.
void PutLe24(char *p, quint32 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
    p[2] = char((v >> 16) & 0xFF);
}

} // namespace

// Holds both zlib streams, each set up at its first use. The flags tell the destructor which ones
// to end, and copying is barred because two copies would end the same zlib state twice.
struct TMysqlNet::TZlib {
    z_stream Deflate{};
    z_stream Inflate{};
    bool DeflateReady = false;
    bool InflateReady = false;

    TZlib() = default;
    TZlib(const TZlib &) = delete;
    TZlib &operator=(const TZlib &) = delete;
    ~TZlib()
    {
        if (DeflateReady)
            deflateEnd(&Deflate);
        if (InflateReady)
            inflateEnd(&Inflate);
    }
    bool StartDeflate()
    {
        if (!DeflateReady)
            DeflateReady = deflateInit(&Deflate, Z_DEFAULT_COMPRESSION) == Z_OK;
        // The reset makes each frame a zlib stream of its own while the allocated state is reused.
        // After a failed init the flag stays false, and the next frame tries again.
        return DeflateReady && deflateReset(&Deflate) == Z_OK;
    }
    bool StartInflate()
    {
        if (!InflateReady)
            InflateReady = inflateInit(&Inflate) == Z_OK;
        return InflateReady && inflateReset(&Inflate) == Z_OK;
    }
};

// Constructor and destructor are defined here because unique_ptr needs the complete TZlib to
// delete it, and the header only declares that type.
TMysqlNet::TMysqlNet() = default;
TMysqlNet::~TMysqlNet() = default;

TMysqlNet::TZlib *TMysqlNet::Zlib()
{
    if (!zlib_)
        zlib_ = std::make_unique<TZlib>();
    return zlib_.get();
}

int TMysqlNet::Connect(TVioKind kind, const QByteArray &host, const QByteArray &socketPath, quint16 port,
                       int timeoutSeconds)
{
    // On failure only the error is copied; the protocol state below is reset for a connection that
    // has opened.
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
    // Bytes left over from an earlier connection would otherwise be read as the new server's first
    // frames.
    stream_.clear();
    streamPos_ = 0;
    ErrorCode = 0;
    ErrorText.clear();
    SqlState.clear();
    return 0;
}

// Assigning new arrays releases the memory, which resize(0) would keep. The error fields are left
// alone, since Fail sets them just before calling this.
void TMysqlNet::Close()
{
    vio_.Close();
    out_ = QByteArray();
    stream_ = QByteArray();
    streamPos_ = 0;
    frame_ = QByteArray();
    packed_ = QByteArray();
    zlib_.reset();
}

void TMysqlNet::ResetSequence()
{
    PacketNumber = 0;
    CompressNumber = 0;
}

// Returns false in every case, so callers can report and leave in one statement. Pass close as
// true when the stream cannot be continued from a known position.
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
    // The sequence runs on, as the login needs: the greeting is packet 0, so the answer goes out
    // as 1, or as 2 after a TLS request.
    return WriteParts({}, payload);
}

bool TMysqlNet::WriteCommand(quint8 command, QByteArrayView arguments)
{
    ResetSequence();
    const char code = char(command);
    return WriteParts(QByteArrayView(&code, 1), arguments);
}

// Treats head and body as one payload without copying them together first.
bool TMysqlNet::WriteParts(QByteArrayView head, QByteArrayView body)
{
    const qint64 total = head.size() + body.size();
    // Tested before a byte is queued, so the transport stays in step and open.
    if (total > MaxPacketSize)
        return Fail(ER_NET_PACKET_TOO_LARGE, "Got a packet bigger than 'max_allowed_packet' bytes", false);
    if (!vio_.IsOpen())
        return Fail(CR_SERVER_GONE_ERROR, "MySQL server has gone away", false);
    out_.resize(0); // keeps its capacity for the next packet
    qint64 offset = 0;
    qint64 chunk;
    // A payload that fills whole chunks ends with an empty packet, so the reader knows it ended.
    do {
        // With a total of 16777215 the first pass takes everything and the second sends a header
        // of length 0. An empty payload also gets its one bare header, because the loop body runs
        // before the test.
        chunk = std::min(kMaxChunk, total - offset);
        char header[4];
        PutLe24(header, quint32(chunk));
        // Under compression the frames carry the checked sequence; inner headers carry 0.
        header[3] = Compress ? char(0) : char(PacketNumber++);
        if (!Emit(header, 4))
            return false;
        // Positions below head.size() lie in head, the others in body. With a 1-byte head, the
        // second chunk starts at payload position 16777215, which is body index 16777214.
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
    // Large pieces skip the copy into out_. What is queued there, such as this packet's header,
    // must go out first to keep the order.
    if (!Compress && size >= kMaxFrame) {
        if (!FlushOut())
            return false;
        if (vio_.Write(data, size) != size)
            return FailFromVio(CR_SERVER_GONE_ERROR, "MySQL server has gone away", true);
        return true;
    }
    while (size > 0) {
        // Always above 0, since out_ is flushed on reaching 65536. Under compression, a 4-byte
        // header and 100000 bytes fill one frame with 65532 of them and leave 34468 queued.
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
    out_.resize(0);
    // Part of a packet may have gone out: the stream cannot be resumed.
    return ok || FailFromVio(CR_SERVER_GONE_ERROR, "MySQL server has gone away", true);
}

// Sends one frame: 3 bytes of body length, the sequence number, 3 bytes of plain length, then the
// body. The input comes from out_ and so is at most kMaxFrame bytes.
bool TMysqlNet::SendFrame(const char *data, qint64 size)
{
    bool packed = false;
    if (size >= kMinCompressLength && Zlib()->StartDeflate()) {
        // Room for one byte less than the input: only a strictly shorter result is sent packed.
        frame_.resize(7 + size - 1);
        z_stream &z = zlib_->Deflate;
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data));
        z.avail_in = uInt(size);
        z.next_out = reinterpret_cast<Bytef *>(frame_.data() + 7);
        z.avail_out = uInt(size - 1);
        // Z_STREAM_END is reached only if the whole result fitted. Otherwise the input goes out as
        // it is, and the partial output is cut off below.
        packed = deflate(&z, Z_FINISH) == Z_STREAM_END;
        if (packed)
            frame_.resize(7 + qsizetype(z.total_out));
    }
    if (!packed) {
        frame_.resize(7);
        frame_.append(data, size);
    }
    // 200 bytes packed into 120 are announced as 120 and 200; sent unpacked, as 200 and 0. The 0
    // tells the receiver not to inflate.
    PutLe24(frame_.data(), quint32(frame_.size() - 7));
    frame_[3] = char(CompressNumber++);
    PutLe24(frame_.data() + 4, packed ? quint32(size) : 0);
    return vio_.Write(frame_.constData(), frame_.size()) == frame_.size();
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
        if (streamPos_ == stream_.size()) {
            // Small buffers are kept for the next frame, those of large results released.
            if (stream_.capacity() > 4 * kMaxFrame)
                stream_ = QByteArray();
            else
                stream_.resize(0);
            streamPos_ = 0;
        } else if (streamPos_ > kMaxFrame) {
            // Moving the unread rest to the front costs a copy, so it waits until more than 64 KB
            // have been consumed.
            stream_.remove(0, streamPos_);
            streamPos_ = 0;
        }
        for (;;) {
            // Packets and frames have independent boundaries: even these 4 header bytes may be
            // spread over two frames.
            if (!NeedStream(4))
                return std::nullopt;
            const qint64 length = Le24(stream_.constData() + streamPos_);
            // Checked before the payload is fetched, so an oversized announcement does not make
            // the buffer grow first.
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
        // Both sides count in one sequence, so a mismatch means a packet was lost or left unread.
        if (quint8(header[3]) != PacketNumber) {
            Fail(CR_SERVER_LOST, "Lost connection to MySQL server during query (packets out of order)", true);
            return std::nullopt;
        }
        // Wraps from 255 to 0, as the one-byte field on the wire does.
        ++PacketNumber;
        const qint64 length = Le24(header);
        if (result.size() + length > MaxPacketSize) {
            Fail(CR_NET_PACKET_TOO_LARGE, "Got packet bigger than 'max_allowed_packet'", true);
            return std::nullopt;
        }
        const qsizetype at = result.size();
        // The chunk is read straight into the result, behind the chunks already joined.
        result.resize(at + length);
        if (!vio_.ReadExactly(result.data() + at, length)) {
            FailFromVio(CR_SERVER_LOST, "Lost connection to MySQL server during query", true);
            return std::nullopt;
        }
        if (length < kMaxChunk)
            return result;
    }
}

// Ensures size unread bytes from streamPos_ on. stream_ may be reallocated meanwhile, so pointers
// into it must be taken again after the call.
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
    packed_.resize(bodyLength);
    if (!vio_.ReadExactly(packed_.data(), bodyLength))
        return FailFromVio(CR_SERVER_LOST, "Lost connection to MySQL server during query", true);
    // Room for exactly the announced length, so inflate cannot write beyond it. Being a 24-bit
    // field, it stays below 16 MB per frame.
    stream_.resize(at + plainLength);
    bool ok = Zlib()->StartInflate();
    if (ok) {
        z_stream &z = zlib_->Inflate;
        z.next_in = reinterpret_cast<Bytef *>(packed_.data());
        z.avail_in = uInt(bodyLength);
        z.next_out = reinterpret_cast<Bytef *>(stream_.data() + at);
        z.avail_out = uInt(plainLength);
        // A body that inflates to fewer bytes than announced is refused as well, since the rest of
        // stream_ would hold bytes that were never received.
        ok = inflate(&z, Z_FINISH) == Z_STREAM_END && qint64(z.total_out) == plainLength;
    }
    // A frame of a large result leaves no large buffer behind.
    if (packed_.capacity() > 4 * kMaxFrame)
        packed_ = QByteArray();
    if (!ok) {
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
    // Too short to hold a message after the marker and the 2-byte number. The packet was read
    // whole, so the connection stays usable.
    if (packet->size() <= 3) {
        Fail(CR_UNKNOWN_ERROR, "Unknown MySQL error", false);
        return std::nullopt;
    }
    qsizetype pos = 1;
    int code = CR_UNKNOWN_ERROR;
    if (ProtocolVersion > 9) {
        // Bytes 15 04 (hex) give 1045. If "#28000" follows, the state is taken from offsets 4 to 8
        // and the text starts at 9; without it the text starts at 3, and under protocol 9 at 1.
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
    // Unread bytes belong to packets still to come, so stream_ is released only when it is used
    // up; the other buffers hold nothing between calls.
    if (streamPos_ == stream_.size()) {
        stream_ = QByteArray();
        streamPos_ = 0;
    }
    out_ = QByteArray();
    frame_ = QByteArray();
    packed_ = QByteArray();
}

} // namespace vx::native
