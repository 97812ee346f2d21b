// libFuzzer target: the relay's reply body as an HTTP tunnel returns it, read by the
// parsers of both forms (XML and text) and by the one that picks the form from the body.
//
// Input: byte 0 picks the parser (low 2 bits: 0 XML, 1 text, 2 either, 3 the header
// readers); the rest is the body.

#include "access/tunnel/TunnelClient.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vx::tunnel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArrayView body(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    TReply reply;
    QString error;
    switch (data[0] & 3) {
    case 0:
        ParseXmlReply(body, reply, error);
        break;
    case 1:
        ParseTextReply(body, reply, error);
        break;
    case 2:
        ParseReply(body, reply, error);
        break;
    default:
        ParseTunnelVersion(body);
        DecodeHeaderValue(body);
        return 0;
    }
    // The result handles read each value in place: every one must lie inside the packed data
    // and end with its zero byte.
    for (const TResult &result : reply.Results) {
        const TRows &rows = result.Rows;
        if (rows.Offsets.size() != rows.Lengths.size())
            std::abort();
        for (std::size_t i = 0; i < rows.Offsets.size(); ++i) {
            const qint64 offset = rows.Offsets[i];
            if (offset < 0)
                continue;
            if (offset + qint64(rows.Lengths[i]) >= rows.Data.size() || rows.Data[offset + qint64(rows.Lengths[i])] != 0)
                std::abort();
        }
    }
    return 0;
}
