#pragma once

// The quick filter's value prompt as the windows see it ("DQuickFilter").

#include <QString>

namespace vx {

class TQuickFilterDialog {
public:
    virtual ~TQuickFilterDialog();

    // The start value and, after OK, the trimmed result.
    QString Value;

    virtual bool Execute() = 0;
};

} // namespace vx
