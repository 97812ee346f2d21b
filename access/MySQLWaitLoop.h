#pragma once

// Waits for a connection's worker while the event loop keeps running, and offers Cancel for
// the innermost waiting request. Installed as OnExecute on the connections the program opens.

#include "access/MySQLConnection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace vx {

class TMySQLWaitLoop : public QObject {
    Q_OBJECT
public:
    // Beyond this many nested waits a further one blocks without processing events.
    static constexpr int MaxNestedWaits = 5;
    // A request is first waited for this long without processing events, when events were
    // processed within the second span.
    static constexpr int GraceMilliseconds = 8;
    static constexpr int ServedWithinMilliseconds = 50;

    explicit TMySQLWaitLoop(QObject *parent = nullptr);
    ~TMySQLWaitLoop() override;

    // The OnExecute handler.
    bool Execute(TMySQLConnection &connection, const std::shared_ptr<TMySQLThread> &thread);
    TMySQLExecuteThreadEvent Handler();

    // Cancels the innermost request that is waiting; after it ends, the next outer one is the
    // one that Cancel reaches.
    void CancelCurrent();
    bool CanCancel() const;
    int Depth() const { return depth_; }

    // Tells the owner of the Cancel action whether there is something to cancel.
    std::function<void(bool)> CancelEnabledChanged;

private:
    struct Waiting {
        QPointer<TMySQLConnection> Connection;
        std::weak_ptr<TMySQLThread> Thread;
    };
    void Notify();

    int depth_ = 0;
    QElapsedTimer served_;
    std::vector<Waiting> stack_;
    QSocketNotifier *wakeNotifier_ = nullptr;
};

} // namespace vx
