#pragma once

// The private folder downloaded setup programs go to: $XDG_CACHE_HOME/Orvanta/Vellomarix/updates
// (0700). Files there are made new, never opened through a link or over another file.

#include <QString>

namespace vx {

// Ends in "/".
QString UpdateFolder();
// Whether path names a regular file directly inside the update folder (no link).
bool IsUpdateFile(const QString &path);
// Creates the folder and in it a new file (0600) named after the download address's last part,
// made safe; " (2)", " (3)" ... before the extension when the name is taken. The open
// descriptor, or -1 (path then empty).
int CreateUpdateFile(const QString &url, QString &path);

} // namespace vx
