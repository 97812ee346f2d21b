#pragma once

#include <QString>

namespace vx {

class TCField;
class TCIndexColumns;

// One column of a key, bound to a column of the key's table.
class TCIndexColumn {
public:
    explicit TCIndexColumn(TCIndexColumns *columns = nullptr) : Columns(columns) {}
    virtual ~TCIndexColumn() = default;
    TCIndexColumn(const TCIndexColumn &) = delete;
    TCIndexColumn &operator=(const TCIndexColumn &) = delete;

    TCIndexColumns *Columns;
    // None when the name matched no column.
    TCField *Field = nullptr;
    // Prefix length, of any column type; 0 the whole column.
    int Length = 0;
    bool Descending = false;

    // Binds to the same-named column of this key's table.
    virtual void Assign(const TCIndexColumn &source);
    virtual bool Equal(const TCIndexColumn *other) const;
    QString FieldName() const;
};

} // namespace vx
