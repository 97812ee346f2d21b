#pragma once

#include "access/Errors.h"

#include <QString>

namespace vx {

// A request given up after its error was already reported (the connection answered False):
// carries the error's text, but no handler shows it again. Deliberately not an
// EDatabaseError, so handlers of database errors let it pass.
class EAbort : public EVxError {
public:
    explicit EAbort(const QString &message) : EVxError(message) {}
};

} // namespace vx
