/*
 * Passes a text from a second start to the running program over a Unix domain socket. HandOver
 * connects, sends one frame and blocks for a one-byte answer. On the other side Listen owns the
 * socket, Accept checks the peer, Read gathers the frame and queues Handle, which calls OnReceived
 * and then answers. Both sides share the frame layout and the peer check. The sender uses plain
 * system calls, so it needs no application object.
 */
#include "app/mainwindow/SingleInstance.h"

#include "access/Errors.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStringDecoder>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

constexpr char kVersion = 1;
// The text "abc" travels as the 8 bytes 01 00 00 00 03 61 62 63, an empty text as the 5 header
// bytes alone.
constexpr int kHeaderBytes = 5; // version byte, 32-bit big-endian length
constexpr char kHandled = 1;

// Another user could listen under our name where the folder is shared (the temporary folder),
// and a same-folder socket does not prove who connected: every peer is checked.
bool PeerIsThisUser(int fd)
{
    ucred cred{};
    socklen_t length = sizeof cred;
    return fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred &&
           cred.uid == geteuid();
}

// A connected stream socket to path, or -1 when nobody listens there.
int ConnectTo(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for the closing NUL, which the zeroed address supplies. One that is
    // too long gives -1, just like a socket nobody listens on.
    if (encoded.isEmpty() || size_t(encoded.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
    while (result < 0 && errno == EINTR);
    if (result < 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendAll(int fd, const QByteArray &bytes)
{
    qsizetype sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, so the loop goes on from sent. MSG_NOSIGNAL makes
        // a vanished peer an error instead of a SIGPIPE, which would end the process.
        const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

bool IsOwnFolder(const QString &folder)
{
    struct stat info {};
    return !folder.isEmpty() && ::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == geteuid();
}

QString InstanceFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return IsOwnFolder(runtime) ? runtime : QDir::tempPath();
}

// lstat does not follow links, so Listen removes only a real socket at this path and leaves a link
// or an ordinary file alone.
bool IsSocketFile(const QString &path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

TSingleInstance::TSingleInstance(QObject *parent) : QObject(parent) {}

TSingleInstance::~TSingleInstance() = default;

QString TSingleInstance::DefaultServerName()
{
    const QString name = qEnvironmentVariable("VX_INSTANCE_NAME");
    if (!name.isEmpty())
        return ServerPath(name);
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString file = IsOwnFolder(runtime) ? u"vellomarix.sock"_s
                                              : u"vellomarix-"_s + QString::number(geteuid()) + u".sock"_s;
    return ServerPath(file);
}

QString TSingleInstance::ServerPath(const QString &serverName)
{
    if (QDir::isAbsolutePath(serverName))
        return serverName;
    return InstanceFolder() + u'/' + serverName;
}

bool TSingleInstance::HandOver(const QString &text, const QString &serverName)
{
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > MaxTextBytes)
        throw EConvertError(u"The text to hand over is longer than %1 bytes."_s.arg(MaxTextBytes));

    const int fd = ConnectTo(ServerPath(serverName));
    if (fd < 0)
        return false;
    QByteArray frame(kHeaderBytes, Qt::Uninitialized);
    frame[0] = kVersion;
    qToBigEndian(quint32(utf8.size()), frame.data() + 1);
    frame += utf8;

    bool handled = false;
    if (PeerIsThisUser(fd) && SendAll(fd, frame)) {
        // No time-out: the instance may be showing the session chooser. It answers when done
        // and closes when it drops the text or ends.
        char reply = 0;
        ssize_t n;
        do
            n = ::recv(fd, &reply, 1, 0);
        while (n < 0 && errno == EINTR);
        // One byte means handled; 0 is a close without an answer and -1 an error, and both are
        // reported as false.
        handled = n == 1;
    }
    ::close(fd);
    return handled;
}

bool TSingleInstance::Listen(const QString &serverName)
{
    if (server_ && server_->isListening())
        return true;
    const QString path = ServerPath(serverName);

    // Two starts at once must not both find the socket dead and remove each other's.
    QLockFile lock(path + u".lock"_s);
    // The lock is held until Listen returns, so the probe, the removal and the new socket are one
    // step to other starts. A start that cannot get it within 5 seconds does not listen.
    if (!lock.tryLock(5000))
        return false;

    // The probe closes again without sending a byte, so on the listening side it never gets as far
    // as Handle.
    if (const int fd = ConnectTo(path); fd >= 0) {
        ::close(fd);
        return false;
    }
    // Nobody answers: what is left is a crashed instance's socket.
    if (IsSocketFile(path))
        QLocalServer::removeServer(path);

    auto *server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = server_->nextPendingConnection())
            Accept(socket);
    });
    return true;
}

void TSingleInstance::Accept(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!PeerIsThisUser(int(socket->socketDescriptor()))) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The lambda's copy of this pointer keeps the partial frame alive between calls, one buffer
    // for each socket.
    auto frame = std::make_shared<QByteArray>();
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, frame] { Read(socket, *frame); });
    // Bytes that came before the connection to readyRead may raise no further signal, so they are
    // read here.
    if (socket->bytesAvailable() > 0)
        Read(socket, *frame);
}

// Runs again for each piece that arrives: an incomplete frame returns and waits for more, a wrong
// one drops the socket, which the sender sees as not handled.
void TSingleInstance::Read(QLocalSocket *socket, QByteArray &frame)
{
    frame += socket->readAll();
    const auto drop = [socket] {
        disconnect(socket, &QLocalSocket::readyRead, nullptr, nullptr);
        socket->abort();
        socket->deleteLater();
    };
    if (frame.isEmpty())
        return;
    if (frame.at(0) != kVersion)
        return drop();
    if (frame.size() < kHeaderBytes)
        return;
    const quint32 length = qFromBigEndian<quint32>(frame.constData() + 1);
    if (length > quint32(MaxTextBytes))
        return drop();
    if (frame.size() < kHeaderBytes + qsizetype(length))
        return;
    if (frame.size() > kHeaderBytes + qsizetype(length))
        return drop();

    // Stateless makes a sequence cut off at the end an error instead of holding it back for a next
    // call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(frame).sliced(kHeaderBytes));
    if (decoder.hasError())
        return drop();
    // The text ends at a NUL, as it always did.
    if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0)
        text.truncate(nul);
    frame.clear();
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);

    // Not inside readyRead: the handler may run a modal chooser.
    QMetaObject::invokeMethod(
        this, [this, guard = QPointer<QLocalSocket>(socket), text] { Handle(guard, text); }, Qt::QueuedConnection);
}

void TSingleInstance::Handle(QLocalSocket *socket, const QString &text)
{
    // A sender that went away no longer waits for anything.
    if (!socket || socket->state() != QLocalSocket::ConnectedState)
        return;
    // The handler may run an event loop in which the socket is disconnected and deleted, so its
    // state is tested anew afterwards. The lambda holds the guard and not this, which may be gone
    // too.
    const QPointer<QLocalSocket> guard(socket);
    const auto answer = [guard] {
        if (!guard || guard->state() != QLocalSocket::ConnectedState)
            return;
        guard->write(&kHandled, 1);
        guard->disconnectFromServer();
    };
    // The handler may end this object (the program closing); it runs from a copy.
    const std::function<void(const QString &)> handler = OnReceived;
    try {
        if (handler)
            handler(text);
    } catch (...) {
        // Answered even when the handler throws, or the sender would go on waiting.
        answer();
        throw;
    }
    answer();
}

} // namespace vx
