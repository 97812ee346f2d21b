#pragma once

#include "model/Fields.h"

namespace vx {

// The column list of a base table.
class TCBaseTableFields : public TCFields {
public:
    using TCFields::TCFields;

    // Puts the column at the place behind the new predecessor as counted before the move (so
    // naming the column itself moves it one down).
    virtual void MoveField(TCField *field, TCField *newFieldBefore);
};

} // namespace vx
