#pragma once

// What every test shares: readable Qt values in failure messages, and waiting for a condition
// while the event loop runs.

#include <QString>

#include <functional>
#include <ostream>

// Found by argument-dependent lookup: QString lives in the global namespace.
void PrintTo(const QString &text, std::ostream *os);

namespace vx::test {

// Runs events until the condition holds, for at most milliseconds; whether it held.
bool Eventually(int milliseconds, const std::function<bool()> &condition);

} // namespace vx::test
