#pragma once

// Drives a modal wizard as a user would, for the wizard benchmarks.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>

namespace vx::bench {

// Runs the modal wizard that start opens: Forward up to its run page, then Close, as a user would.
template <class Dialog> bool DriveWizard(const std::function<bool()> &start)
{
    bool busy = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (busy || !dialog)
            return;
        busy = true; // the run's own event loop calls back in here
        auto *forward = dialog->template findChild<QPushButton *>(QStringLiteral("FBForward"));
        if (dialog->Nav().ActivePage() != Dialog::TSExecute && forward && forward->isEnabled())
            forward->click();
        if (dialog->Nav().ActivePage() == Dialog::TSExecute)
            if (auto *close = dialog->template findChild<QPushButton *>(QStringLiteral("FBCancel"));
                close && close->isEnabled())
                close->click();
        busy = false;
    });
    poll.start();
    return start();
}

} // namespace vx::bench
