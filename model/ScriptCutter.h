#pragma once

// Cuts a script of any length into pieces of whole statements that each fit the server's
// max_allowed_packet once encoded, so a long dump goes out in a few large sends.

#include "access/SQLUtils.h"

#include <QStringView>
#include <QtGlobal>

namespace vx {

class TCScriptCutter {
public:
    // MaxAllowedPacket in bytes; 0 (not known yet) or less sends the whole script as one piece.
    // CodePage is the connection's: the packet limit counts encoded bytes, not characters.
    // Quoting: how the session reads the script's quotes.
    TCScriptCutter(QStringView script, qint64 maxAllowedPacket, unsigned int codePage, TSQLQuoting quoting = {});

    // The next piece, a view into the script; false after the last. Pieces are never empty and
    // give the script back when joined. A statement larger than the budget goes alone, so
    // the server reports its own limit error for it.
    bool Next(QStringView &piece);

    // The most bytes a piece may take: the limit less min(1024, limit / 4) for the packet
    // header and command byte; 0 when the limit is not known.
    static qint64 PieceBudget(qint64 maxAllowedPacket);
    // The bytes Text takes in CodePage: exact for UTF-8 and the single-byte code pages, an
    // upper bound for the others (each non-ASCII unit at the code page's widest character).
    static qint64 EncodedSize(QStringView text, unsigned int codePage);

private:
    QStringView script_;
    qint64 budget_;
    unsigned int codePage_;
    TSQLQuoting quoting_;
    qsizetype start_ = 0;     // where the next piece begins
    qsizetype measured_ = 0;  // statements from start_ up to here are already sized
    qint64 measuredBytes_ = 0;
};

} // namespace vx
