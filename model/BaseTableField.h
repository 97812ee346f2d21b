#pragma once

#include "model/Field.h"

namespace vx {

// A column of a base table.
class TCBaseTableField : public TCField {
public:
    using TCField::TCField;

    // First: it fits in the room the base class leaves at its end.
    bool Moved = false;
    // The name on the server, for CHANGE COLUMN.
    QString OriginalName;

    // Maps the type through the target table's engine, but only when the source's table has
    // another engine; a copy within one engine keeps its type.
    void Assign(const TCField &source) override;
    void Clear() override;
};

} // namespace vx
