#pragma once

// The name an editor proposes for a new object: the proposal when it is free, else the
// proposal with 2, 3 ... appended, the first that is free.

#include <QString>

#include <functional>

namespace vx {

QString FreeName(const QString &proposal, const std::function<bool(const QString &name)> &taken);

} // namespace vx
