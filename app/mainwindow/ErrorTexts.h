#pragma once

// The text of the error box: the known numbers of the server, the client library and the HTTP
// tunnel in the program's own words, everything else as its message.

#include <QString>

#include <exception>
#include <functional>

namespace vx {

// A language text by number, its placeholders ("%1", "%2") still in it.
using TLanguageText = std::function<QString(int number)>;

// An address as it may be shown: an URL without its "user:password@".
QString AddressWithoutUserInfo(const QString &address);

// libraryName is the client library's file, or the tunnel's address for the HTTP tunnel.
QString ErrorBoxText(int errorNumber, const QString &message, const QString &host, quint16 port,
                     const QString &libraryName, const QString &programFolder, const TLanguageText &text);

// An EMySQLError by its number and its connection; every other exception by its message.
QString ErrorBoxText(const std::exception &error, const QString &programFolder, const TLanguageText &text);

} // namespace vx
