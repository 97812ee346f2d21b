#pragma once

#include <QPointer>
#include <QString>
#include <stdexcept>

class QObject;

namespace vx {

// Root of every error the program raises itself, so one handler can catch them all;
// carries its text as UTF-8. Catch EAbort first where it must stay silent.
class EVxError : public std::runtime_error {
public:
    explicit EVxError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

// Root of the errors a database request can raise.
class EDatabaseError : public EVxError {
public:
    explicit EDatabaseError(const QString &message) : EVxError(message) {}
};

// A server or client error with its number.
class EMySQLError : public EDatabaseError {
public:
    EMySQLError(const QString &message, int errorCode, QObject *connection = nullptr)
        : EDatabaseError(message), ErrorCode(errorCode), Connection(connection) {}
    int ErrorCode;
    QPointer<QObject> Connection;
};

// A request that ended without a server answer. Deliberately not an EDatabaseError:
// handlers of database errors must not swallow a cancel.
class EMySQLCancel : public EVxError {
public:
    explicit EMySQLCancel(const QString &message = QStringLiteral("User cancelation"))
        : EVxError(message) {}
};

// A text that the target code page cannot hold. Sending it with a stand-in character
// would change what the statement means, so it is refused.
class ECodePageError : public EDatabaseError {
public:
    ECodePageError(const QString &message, char32_t character, unsigned codePage)
        : EDatabaseError(message), Character(character), CodePage(codePage) {}
    char32_t Character;
    unsigned CodePage;
};

} // namespace vx

namespace vx {

// A text that does not hold the number or date it should.
class EConvertError : public EVxError {
public:
    explicit EConvertError(const QString &message) : EVxError(message) {}
};

} // namespace vx
