// libFuzzer target: the readers of SQL text a file or a server hands over: the script
// cutter that cuts a script into packet-sized pieces, the statement splitter the executor
// walks a script with, and the tokenizer the definition readers step over clauses with.
//
// Input: byte 0 picks the code page and whether comments are read; bytes 1-2 the packet
// limit; the rest is the text, as UTF-8.

#include "access/CodePage.h"
#include "access/SQLUtils.h"
#include "model/SQLCursor.h"
#include "model/SQLToken.h"
#include "model/ScriptCutter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vx;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    static constexpr unsigned codePages[] = {CP_UTF8, 1252, 932, 936, 949, 950, 1200, 20127};
    const unsigned codePage = codePages[data[0] & 7];
    const bool comments = (data[0] & 8) != 0;
    const qint64 packet = qint64(data[1]) | qint64(data[2]) << 8;
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    // The pieces are never empty and give the script back, in order.
    TCScriptCutter cutter(text, packet, codePage);
    QStringView piece;
    qsizetype at = 0;
    while (cutter.Next(piece)) {
        if (piece.isEmpty() || piece.data() != text.constData() + at)
            std::abort();
        at += piece.size();
    }
    if (at != text.size())
        std::abort();

    // Statement by statement, every step takes something off the front.
    QStringView rest(text);
    while (!rest.isEmpty()) {
        const qsizetype length = SQLFirstStmtLength(rest);
        if (length <= 0 || length > rest.size())
            std::abort();
        const TSQLSplit split = SQLSplitStmtLengths(rest.left(length));
        if (split.Leading + split.Body + split.Trailing != length)
            std::abort();
        SQLCommentsOnly(rest.left(length));
        rest = rest.mid(length);
    }

    // Token by token, each one moves on until the end.
    TSQLCursor cursor(text);
    if (comments)
        cursor.ReadComments(int(packet) * 10, (data[0] & 16) != 0);
    for (;;) {
        const qsizetype before = cursor.Pos;
        const TSQLToken token = ReadToken(cursor);
        if (token.Kind == TSQLTokenKind::End)
            break;
        if (cursor.Pos <= before || token.Start < 0 || token.End < token.Start || token.End > cursor.Text().size())
            std::abort();
    }
    return 0;
}
