/*
 * Keeps a mutex-guarded list of reported problems and passes each one on to the debug output and
 * an optional callback.
 */
#include "settings/ProblemLog.h"

#include <QtGlobal>

#include <utility>

namespace vx {

TProblemLog &TProblemLog::Shared()
{
    static TProblemLog log;
    return log;
}

void TProblemLog::Add(const QString &source, const QString &text)
{
    std::function<void()> onChange;
    {
        const std::lock_guard lock(mutex_);
        problems_.append({source, text});
        // The call below uses this copy, so SetOnChange may replace the callback on another thread
        // meanwhile.
        onChange = onChange_;
    }
    qWarning("%s", qUtf8Printable(text));
    // Outside the lock, so the callback may read the log.
    if (onChange)
        onChange();
}

QList<TProblemLog::TProblem> TProblemLog::Problems() const
{
    const std::lock_guard lock(mutex_);
    return problems_;
}

void TProblemLog::SetOnChange(std::function<void()> onChange)
{
    const std::lock_guard lock(mutex_);
    onChange_ = std::move(onChange);
}

} // namespace vx
