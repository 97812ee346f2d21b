#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace vx {

// Windows code page numbers are kept as ids because stored settings carry them.
constexpr unsigned CP_ACP = 0; // the process's code page; UTF-8 on Linux
constexpr unsigned CP_UTF7 = 65000;
constexpr unsigned CP_UTF8 = 65001;

namespace CodePage {

// The iconv name of a code page; empty when the code page is unknown.
QByteArray IconvName(unsigned codePage);
bool IsKnown(unsigned codePage);

// Server character set or MIME name (ASCII case-insensitive) -> code page; 0 when unknown.
unsigned MimeCharsetToCodePage(QStringView name);

// Throws ECodePageError for the first character the code page cannot hold, for a lone
// surrogate and for an unknown code page. Never substitutes a stand-in character.
QByteArray Encode(QStringView text, unsigned codePage);

// Undecodable bytes become U+FFFD. An unknown code page decodes as Latin-1.
QString Decode(QByteArrayView bytes, unsigned codePage);

// Texts from a client library (errors, info, version): UTF-8 when valid, else Windows-1252.
QString DecodeProviderText(const char *text);

} // namespace CodePage
} // namespace vx
