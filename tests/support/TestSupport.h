#pragma once

// What every test shares: readable Qt values in failure messages, and waiting for a condition
// while the event loop runs.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <ostream>

// Found by argument-dependent lookup: QString lives in the global namespace.
void PrintTo(const QString &text, std::ostream *os);

namespace vx::test {

// The source tree's top folder.
QString SourceDir();

// Runs events until the condition holds, for at most milliseconds; whether it held.
bool Eventually(int milliseconds, const std::function<bool()> &condition);

// The standard output of a program run to its end; none when it could not start, failed or
// took longer. Started with posix_spawn, not QProcess: QProcess's vfork-style child runs
// ThreadSanitizer's hooks on the parent's thread state, which then misses the parent's
// synchronisation.
// input: a file for its standard input (none: the test's own); environment: "NAME=value" words
// added to the test's environment.
std::optional<QByteArray> ProgramOutput(const QString &program, const QStringList &arguments, int milliseconds,
                                        const QString &input = {}, const QStringList &environment = {});

} // namespace vx::test
