#pragma once

#include "model/IndexColumn.h"

#include <memory>
#include <vector>

namespace vx {

class TCField;
class TCIndex;

// The columns of one key in key order.
class TCIndexColumns {
public:
    explicit TCIndexColumns(TCIndex *index) : Index(index) {}
    virtual ~TCIndexColumns() = default;
    TCIndexColumns(const TCIndexColumns &) = delete;
    TCIndexColumns &operator=(const TCIndexColumns &) = delete;

    TCIndex *Index;
    int GetCount() const { return int(columns_.size()); }
    TCIndexColumn *GetColumn(int index) const { return columns_[size_t(index)].get(); }

    // Appends a copy bound to this key's table.
    virtual TCIndexColumn *AddColumn(const TCIndexColumn &column);
    virtual void Clear() { columns_.clear(); }
    virtual void DeleteColumn(TCIndexColumn *column);
    virtual int IndexOf(const TCIndexColumn *column) const;
    // The last column on that very field; -1 when none.
    virtual int IndexByField(const TCField *field) const;

private:
    std::vector<std::unique_ptr<TCIndexColumn>> columns_;
};

} // namespace vx
