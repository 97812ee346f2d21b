#pragma once

#include <QString>

namespace vx {

// Makes the folder with every missing folder on the way, each private to the user (0700);
// folders that exist keep their mode. False with *why set when the folder is not there after.
bool MakePrivatePath(const QString &folder, QString *why = nullptr);

} // namespace vx
