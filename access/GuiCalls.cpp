#include "access/GuiCalls.h"

#include <QCoreApplication>

#include <deque>
#include <mutex>

namespace vx {

namespace {

struct Pending {
    std::mutex Lock;
    std::deque<std::function<void()>> Calls;
};

Pending &Calls()
{
    static Pending pending;
    return pending;
}

void RunPosted()
{
    std::deque<std::function<void()>> calls;
    {
        const std::lock_guard lock(Calls().Lock);
        calls.swap(Calls().Calls);
    }
    for (const auto &call : calls)
        call();
}

} // namespace

bool TGuiCalls::Post(std::function<void()> call)
{
    Pending &pending = Calls();
    const std::lock_guard lock(pending.Lock);
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return false;
    pending.Calls.push_back(std::move(call));
    // Made and posted under the lock, and capturing nothing: the first thing the application's
    // thread reads of it is the lock above.
    QMetaObject::invokeMethod(application, [] { RunPosted(); }, Qt::QueuedConnection);
    return true;
}

} // namespace vx
