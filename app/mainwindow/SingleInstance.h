#pragma once

// One running instance per user: a local socket in the user's runtime folder, taken under a
// lock file. A start without parameters hands its (empty) text to the running instance and
// waits until that instance has handled it.

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;

namespace vx {

class TSingleInstance : public QObject {
    Q_OBJECT
public:
    explicit TSingleInstance(QObject *parent = nullptr);
    ~TSingleInstance() override;

    // The socket path of this user's instance: in $XDG_RUNTIME_DIR when that is a folder of
    // this user, else in the temporary folder with the uid in its name. The environment
    // variable VX_INSTANCE_NAME replaces the name (an absolute path: the whole path), so
    // tests run side by side.
    static QString DefaultServerName();

    // The most UTF-8 bytes one hand-over carries.
    static constexpr int MaxTextBytes = 64 * 1024;

    // Sends text to the running instance and returns once it has been handled; false when no
    // instance runs (the caller then runs as one), or when it went away before answering. Text
    // longer than MaxTextBytes throws EConvertError.
    static bool HandOver(const QString &text, const QString &serverName = DefaultServerName());

    // Starts listening; false when another instance listens already.
    bool Listen(const QString &serverName = DefaultServerName());

    // Called on the GUI thread, queued, for each text received from a sender of this user;
    // the sender is answered when it returns.
    std::function<void(const QString &text)> OnReceived;

    // The socket path a name stands for: an absolute path as it is, any other name in the
    // folder of DefaultServerName.
    static QString ServerPath(const QString &serverName);

private:
    void Accept(QLocalSocket *socket);
    void Read(QLocalSocket *socket, QByteArray &frame);
    void Handle(QLocalSocket *socket, const QString &text);

    QLocalServer *server_ = nullptr;
};

} // namespace vx
