#pragma once

// The program's own window messages. Each is a QEvent type at QEvent::User plus the message
// number, so the numbers stay what other code and logs know them by.

#include <QCoreApplication>
#include <QEvent>
#include <QString>

namespace vx {

enum TProgramMessageId : int {
    CM_CHANGEPREFERENCES = 0x8190,
    CM_POSTSHOW = 0x8191,
    CM_UPDATECAPTION = 0x8192,
    CM_OPENADDRESS = 0x8193,
    CM_CLIENTCLOSED = 0x8194,
    CM_UPDATEOBJECTS = 0x81F4,
    CM_WINDOWSTATECHANGED = 0x81F5,
    CM_ACTIVATEGRID = 0x81F6,
    CM_ACTIVATETEXT = 0x81F7,
    CM_SYSFONTCHANGED = 0xB035,
};

constexpr QEvent::Type MessageEventType(int message) { return QEvent::Type(int(QEvent::User) + message); }

static_assert(int(QEvent::User) + int(CM_SYSFONTCHANGED) <= int(QEvent::MaxUser), "message numbers must fit the user event range");

// A program message; Text carries the payload of the messages that have one (the address of
// CM_OPENADDRESS).
class TProgramMessage : public QEvent {
public:
    explicit TProgramMessage(int message, const QString &text = {})
        : QEvent(MessageEventType(message)), Text(text) {}
    int Message() const { return int(type()) - int(QEvent::User); }
    QString Text;
};

inline bool IsMessage(const QEvent *event, int message) { return event->type() == MessageEventType(message); }

// Delivered at once, before the call returns.
inline bool SendMessage(QObject *receiver, int message, const QString &text = {})
{
    TProgramMessage event(message, text);
    return QCoreApplication::sendEvent(receiver, &event);
}

// Delivered by the event loop later.
inline void PostMessage(QObject *receiver, int message, const QString &text = {})
{
    QCoreApplication::postEvent(receiver, new TProgramMessage(message, text));
}

} // namespace vx
