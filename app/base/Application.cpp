/*
 * Routes exceptions that escape Qt event delivery to one process-wide handler, falling back to
 * qWarning() until one is set.
 */
#include "app/base/Application.h"

#include <QDebug>

#include <utility>

namespace vx {

namespace {

std::function<void(QObject *, const std::exception &)> &Handler()
{
    // A local static is built on first use, so a handler can be set even before the application
    // object exists.
    static std::function<void(QObject *, const std::exception &)> handler;
    return handler;
}

} // namespace

TApplication::TApplication(int &argc, char **argv) : QApplication(argc, argv) {}

void TApplication::SetExceptionHandler(std::function<void(QObject *, const std::exception &)> handler)
{
    Handler() = std::move(handler);
}

void TApplication::HandleException(QObject *sender, std::exception_ptr error)
{
    try {
        // Rethrowing is the way to recover the type; error must not be null.
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        if (Handler())
            Handler()(sender, e);
        else
            qWarning("Unhandled exception: %s", e.what());
    } catch (...) {
        // Something not derived from std::exception has no what(), so the handler gets a generic
        // error.
        const std::runtime_error unknown("Unknown error");
        if (Handler())
            Handler()(sender, unknown);
        else
            qWarning("Unhandled exception of unknown type");
    }
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(receiver, std::current_exception());
        // Reports the event as handled.
        return true;
    }
}

} // namespace vx
