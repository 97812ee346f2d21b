#pragma once

// Packets of the client/server protocol over one TMysqlVio: 3-byte length and sequence
// number, payloads of 16 MB and more in several packets, optional zlib framing.

#include "access/native/MysqlVio.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <memory>
#include <optional>

namespace vx::native {

class TMysqlNet {
public:
    static constexpr qint64 kMaxChunk = 0xFFFFFF;     // payload bytes of one packet
    static constexpr qint64 kMinCompressLength = 50;  // shorter writes are sent as they are
    static constexpr qint64 kMaxFrame = 64 * 1024;    // uncompressed bytes per frame sent

    TMysqlNet();
    ~TMysqlNet();

    TMysqlVio &Vio() { return vio_; }

    // Connects the transport and starts a clean protocol state (no compression,
    // sequences 0, protocol version 10). Returns TMysqlVio::Connect's result.
    int Connect(TVioKind kind, const QByteArray &host, const QByteArray &socketPath, quint16 port,
                int timeoutSeconds);
    void Close();
    bool Connected() const { return vio_.IsOpen(); }

    bool Compress = false;
    quint8 PacketNumber = 0;   // sequence of the next packet (uncompressed)
    quint8 CompressNumber = 0; // sequence of the next compressed frame, either direction
    int ProtocolVersion = 10;  // of the greeting; 9 and below: error packets without a number
    qint64 MaxPacketSize = qint64(1) << 30; // cap on one logical packet, either direction

    void ResetSequence();
    // One logical packet (16 MB chunks joined). On failure the transport is closed:
    // 2013 lost connection or wrong sequence, 2020 larger than MaxPacketSize, 2027 malformed frame.
    std::optional<QByteArray> ReadPacket();
    // A reply: as ReadPacket, but an empty packet is a lost connection (2013) and an error
    // packet becomes ErrorCode/ErrorText/SqlState with the transport left open.
    std::optional<QByteArray> SafeRead(quint32 clientFlags);
    // Sent at once. Too large: 1153, nothing sent. A failed send closes the transport (2006).
    bool WritePacket(QByteArrayView payload);
    bool WriteCommand(quint8 command, QByteArrayView arguments); // resets the sequence first
    // Frees the buffers grown by large packets once nothing unread is left in them.
    void ShrinkBuffer();

    int ErrorCode = 0;
    QString ErrorText;
    QByteArray SqlState; // of the last error packet

private:
    bool Fail(int code, const QByteArray &text, bool close);
    bool FailFromVio(int fallbackCode, const char *fallbackText, bool close);
    bool WriteParts(QByteArrayView head, QByteArrayView body);
    bool Emit(const char *data, qint64 size);
    bool FlushOut();
    bool SendFrame(const char *data, qint64 size);
    bool NeedStream(qint64 size);
    bool ReadFrame();

    // The deflate and inflate streams live as long as the connection: setting one up costs
    // a few hundred kilobytes, which per frame meant a large allocation and its release.
    struct TZlib;
    TZlib *Zlib();

    TMysqlVio vio_;
    std::unique_ptr<TZlib> zlib_;
    QByteArray frame_;  // the frame being sent
    QByteArray packed_; // the compressed body of the frame being read
    QByteArray out_;    // bytes queued for the next write or frame
    QByteArray stream_; // decompressed bytes of received frames
    qint64 streamPos_ = 0;
};

} // namespace vx::native
