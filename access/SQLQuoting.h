#pragma once

// The one escaper for the body of a quoted string literal, shared by the providers that
// escape by themselves (the built-in client and the tunnel).

#include <QByteArrayView>

namespace vx {

// Escapes length bytes of source into target (room for 2 * length + 1 bytes) so that the
// server reads them back unchanged between single quotes, on a connection in the character set
// charsetName (a server name such as "gbk"), with or without NO_BACKSLASH_ESCAPES. Returns the
// bytes written; a zero byte follows them.
unsigned long EscapeStringLiteral(QByteArrayView charsetName, bool noBackslashEscapes, char *target,
                                  const char *source, unsigned long length);

} // namespace vx
