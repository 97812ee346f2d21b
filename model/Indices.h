#pragma once

#include "model/Index.h"

#include <memory>
#include <vector>

namespace vx {

class TCBaseTable;

// The keys of a base table; a primary key is always first and every key's Index is its
// position plus 1.
class TCIndices {
public:
    explicit TCIndices(TCBaseTable *table) : Table(table) {}
    ~TCIndices();
    TCIndices(const TCIndices &) = delete;
    TCIndices &operator=(const TCIndices &) = delete;

    TCBaseTable *Table;
    int GetCount() const { return int(indices_.size()); }
    TCIndex *GetIndex(int index) const { return indices_[size_t(index)].get(); }

    // Adds a copy marked Added: a primary key first, any other last.
    TCIndex *AddIndex(const TCIndex &index);
    // Takes a key read from a definition itself, not marked Added; placed as AddIndex places.
    TCIndex *AddRead(std::unique_ptr<TCIndex> index);
    // Deleting the primary key switches auto_increment off on every column.
    void DeleteIndex(TCIndex *index);
    void Assign(const TCIndices &source);
    void Clear() { indices_.clear(); }
    TCIndex *GetPrimaryKey() const;
    int IndexOf(const TCIndex *index) const;

private:
    // A primary key first, any other last.
    TCIndex *Place(std::unique_ptr<TCIndex> index);
    void Renumber();
    std::vector<std::unique_ptr<TCIndex>> indices_;
};

} // namespace vx
