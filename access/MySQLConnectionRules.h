#pragma once

// What the connection's source files share: rules of the server's answers and of names.

#include <QString>

#include <algorithm>
#include <utility>

namespace vx {

// The errors that mean the connection itself is gone.
inline bool IsLostConnection(int errorCode)
{
    return (errorCode >= 2004 && errorCode <= 2006) || errorCode == 2013;
}

// A character set name goes into statements unquoted: letters, digits and "_" only.
inline bool IsValidCharsetName(const QString &name)
{
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_');
    });
}

} // namespace vx
