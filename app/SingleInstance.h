#pragma once

// One running instance per user: a local socket in the user's runtime folder, taken under a
// lock file. A start without parameters hands its (empty) text to the running instance and
// waits until that instance has handled it.

#include <QObject>
#include <QString>

#include <functional>

namespace vx {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(QObject *parent = nullptr);
    ~TSingleInstance() override;

    // The socket name of this user's instance; the environment variable VX_INSTANCE_NAME
    // replaces it (tests run side by side).
    static QString DefaultServerName();

    // Sends text to the running instance and returns once it has been handled; false when no
    // instance runs (the caller then runs as one).
    static bool HandOver(const QString &text, const QString &serverName = DefaultServerName());

    // Starts listening; false when another instance listens already.
    bool Listen(const QString &serverName = DefaultServerName());

    // Called on the GUI thread, queued, for each text received from a sender of this user;
    // the sender is answered when it returns.
    std::function<void(const QString &text)> OnReceived;
};

} // namespace vx
