#pragma once

#include "access/Errors.h"

namespace vx {

// A workbook that cannot be read: missing, not a workbook, protected or damaged.
class ESheetError : public EVxError {
public:
    explicit ESheetError(const QString &message) : EVxError(message) {}
};

} // namespace vx
