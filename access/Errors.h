#pragma once

#include <QPointer>
#include <QString>
#include <stdexcept>

class QObject;

namespace vx {

// Root of the errors a database request can raise; carries its text as UTF-8.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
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
class EMySQLCancel : public std::runtime_error {
public:
    explicit EMySQLCancel(const QString &message = QStringLiteral("User cancelation"))
        : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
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
class EConvertError : public std::runtime_error {
public:
    explicit EConvertError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

} // namespace vx
