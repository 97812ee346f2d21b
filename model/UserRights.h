#pragma once

// The rights of an account, kept sorted by database, table, column and host (upper case).

#include "model/UserRight.h"

#include <memory>
#include <vector>

namespace vx {

class TCUserRights {
public:
    TCUserRights() = default;
    TCUserRights(const TCUserRights &) = delete;
    TCUserRights &operator=(const TCUserRights &) = delete;

    // Adds a full copy in its place; refused (false) when a right of the same object (ignoring
    // case) and exactly the same host is there.
    bool AddRight(const TCUserRight &right);
    // A deep copy.
    void Assign(const TCUserRights &source);
    void Clear() { rights_.clear(); }
    // Frees the right; one not in the list (or none) changes nothing.
    void DeleteRight(const TCUserRight *right);
    int GetCount() const { return int(rights_.size()); }
    TCUserRight *GetRight(int index) const { return rights_.at(size_t(index)).get(); }
    // By identity; -1 when not in the list.
    int IndexOf(const TCUserRight *right) const;
    // Old, when in the list, takes New's object, host, privileges and limits, and moves to
    // its place in the order.
    bool UpdateRight(const TCUserRight *oldRight, const TCUserRight &newRight);
    // Back in order after rights were changed in place; equal ones keep their order.
    void Sort();

private:
    std::vector<std::unique_ptr<TCUserRight>> rights_;
};

} // namespace vx
