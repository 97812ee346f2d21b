#pragma once

// For the start-up benchmark: with VX_EXIT_AFTER_FIRST_PAINT set, the window's first paint
// prints "first-paint <monotonic ns> <width> <height>" and ends the program. Header only, so
// that the benchmark's bare peer uses the very same probe without the program's libraries.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <cstdio>
#include <ctime>

namespace vx {

class TFirstPaintProbe : public QObject {
public:
    // Watches window when the environment asks for it; owned by the window.
    static void Install(QWidget *window)
    {
        if (qEnvironmentVariableIsSet("VX_EXIT_AFTER_FIRST_PAINT"))
            window->installEventFilter(new TFirstPaintProbe(window));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            const auto *window = static_cast<QWidget *>(watched);
            std::printf("first-paint %lld %d %d\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec,
                        window->width(), window->height());
            std::fflush(stdout);
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::exit(0); },
                                      Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;
    bool reported_ = false;
};

} // namespace vx
