#include "access/MySQLWaitLoop.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

namespace vx {

namespace {

// One descriptor for the whole process, never closed: a worker may write to it at any time,
// even after every loop is gone.
int WakeDescriptor()
{
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void WakeUp()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(WakeDescriptor(), &one, sizeof one);
}

} // namespace

TMySQLWaitLoop::TMySQLWaitLoop(QObject *parent) : QObject(parent)
{
    if (WakeDescriptor() >= 0) {
        wakeNotifier_ = new QSocketNotifier(WakeDescriptor(), QSocketNotifier::Read, this);
        connect(wakeNotifier_, &QSocketNotifier::activated, this, [] {
            std::uint64_t count;
            [[maybe_unused]] const auto read = ::read(WakeDescriptor(), &count, sizeof count);
        });
        TMySQLThread::SetWakeUp(&WakeUp);
    }
    // Every turn of the event loop, wherever it runs, says that the window was just served.
    if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance()) {
        const auto served = [this] { served_.start(); };
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, served);
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, served);
        served_.start();
    }
}

TMySQLWaitLoop::~TMySQLWaitLoop() = default;

TMySQLExecuteThreadEvent TMySQLWaitLoop::Handler()
{
    return [loop = QPointer<TMySQLWaitLoop>(this)](TMySQLConnection &connection,
                                                   const std::shared_ptr<TMySQLThread> &thread) {
        if (loop)
            return loop->Execute(connection, thread);
        thread->Resume();
        thread->WaitFor();
        return !thread->Abandoned();
    };
}

bool TMySQLWaitLoop::Execute(TMySQLConnection &connection, const std::shared_ptr<TMySQLThread> &thread)
{
    thread->Resume();
    // A request that ends within a moment is waited for without turning the event loop: that
    // would paint what is about to change and offer a Cancel no one could reach. Only while
    // the loop turned recently, so a long run of such requests still keeps the window served.
    if (served_.isValid() && !served_.hasExpired(ServedWithinMilliseconds) &&
        thread->WaitForDone(GraceMilliseconds))
        return !thread->Abandoned();
    ++depth_;
    if (depth_ > MaxNestedWaits) {
        thread->WaitFor();
        --depth_;
        return !thread->Abandoned();
    }
    stack_.push_back({QPointer<TMySQLConnection>(&connection), thread});
    Notify();
    // What waits is served once in any case: after a stall, also when the request has ended
    // by now.
    QCoreApplication::processEvents();
    // The worker's wake-up (or any event, such as a cancel) ends each round; the state is
    // checked again after it, also when a nested wait consumed the wake-up.
    while (thread->State() == TMySQLThread::TState::Running)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    std::erase_if(stack_, [&thread](const Waiting &waiting) { return waiting.Thread.lock() == thread; });
    --depth_;
    Notify();
    return !thread->Abandoned();
}

void TMySQLWaitLoop::CancelCurrent()
{
    while (!stack_.empty()) {
        const Waiting top = stack_.back();
        const auto thread = top.Thread.lock();
        if (top.Connection && thread && thread->State() == TMySQLThread::TState::Running) {
            top.Connection->CancelRequest();
            return;
        }
        stack_.pop_back();
    }
}

bool TMySQLWaitLoop::CanCancel() const
{
    return !stack_.empty();
}

void TMySQLWaitLoop::Notify()
{
    if (CancelEnabledChanged)
        CancelEnabledChanged(CanCancel());
}

} // namespace vx
