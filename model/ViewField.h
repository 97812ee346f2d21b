#pragma once

#include "model/Field.h"

namespace vx {

// A column of a view.
class TCViewField : public TCField {
public:
    using TCField::TCField;
};

} // namespace vx
