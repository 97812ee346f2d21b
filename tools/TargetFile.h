#pragma once

// A file written beside its target under a hidden temporary name and renamed over the target
// once complete, so that an older file stays as it was until then, and a run that ends early
// leaves nothing behind.

#include "tools/ToolsTypes.h"

#include <QFile>
#include <QString>

#include <memory>

namespace vx {

class TTargetFile {
public:
    // Creates the temporary file beside target; tempPath receives its name (empty for a
    // device or pipe, which is written in place).
    static std::unique_ptr<QFile> Create(const QString &target, QString &tempPath, TToolsError &error);
    // Gives the temporary file the older target's mode (or the umask's for a new one) and
    // renames it over the target.
    static bool Commit(const QString &tempPath, const QString &target, TToolsError &error);
    // Writes bytes to target the same way, in one go.
    static bool Write(const QString &target, QByteArrayView bytes, TToolsError &error);
};

} // namespace vx
