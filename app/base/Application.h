#pragma once

// The application object: no exception leaves an event handler; each one reaches the
// handler set here (the main window's ApplicationException) and is shown there once.

#include <QApplication>

#include <exception>
#include <functional>

namespace vx {

class TApplication : public QApplication {
public:
    TApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

    // Called with the receiver of the event that raised; none: the exception is written to
    // the log and dropped.
    static void SetExceptionHandler(std::function<void(QObject *sender, const std::exception &error)> handler);
    // What notify does with an exception that escaped an event handler; usable without the
    // application object (tests call their handlers through it).
    static void HandleException(QObject *sender, std::exception_ptr error);
};

} // namespace vx
