#pragma once

// Runs a function on the events of the objects it is installed on; answering true consumes
// the event. Owned by its parent.

#include <QObject>

#include <functional>

namespace vx {

class TEventHook : public QObject {
public:
    TEventHook(QObject *parent, std::function<bool(QObject *, QEvent *)> hook)
        : QObject(parent), hook_(std::move(hook))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return hook_(watched, event) || QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QObject *, QEvent *)> hook_;
};

} // namespace vx
