#pragma once

// The built-in provider (ltDirect): the client API table filled with functions over the
// protocol engine TMysqlClient.

#include "access/MySQLLibrary.h"

#include <QString>

#include <memory>

namespace vx::native {

// mysql_options numbers of the built-in provider beyond the published ones.
enum : int {
    // Allows the old (pre-4.1) password scramble, which is weak and refused by default.
    // Value: decimal text, "0" refuses and any other number allows; nullptr allows.
    VX_OPT_ALLOW_OLD_AUTH = 7001,
};

// The ltDirect table. Its Version is 40101, so column descriptions are copied as they are.
std::shared_ptr<TMySQLLibrary> CreateBuiltInLibrary(const QString &libraryName);

} // namespace vx::native
