#pragma once

#include <QString>
#include <stdexcept>

namespace vx {

// A request given up after its error was already reported (the connection answered False):
// carries the error's text, but no handler shows it again. Deliberately not an
// EDatabaseError, so handlers of database errors let it pass.
class EAbort : public std::runtime_error {
public:
    explicit EAbort(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromUtf8(what()); }
};

} // namespace vx
