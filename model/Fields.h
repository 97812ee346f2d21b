#pragma once

// The ordered column list of a table; each column's FieldBefore is the column before it.

#include "model/Field.h"
#include "model/ObjectArena.h"

#include <memory>
#include <new>
#include <optional>
#include <vector>

namespace vx {

class TCTable;

// Frees a column the way it was made: the columns read from a definition lie in their list's
// block and are only destroyed there; any other column is an object of its own.
struct TCFieldDelete {
    bool InBlock = false;
    void operator()(TCField *field) const;
};

class TCFields {
public:
    explicit TCFields(TCTable *table) : Table(table) {}
    virtual ~TCFields();
    TCFields(const TCFields &) = delete;
    TCFields &operator=(const TCFields &) = delete;

    TCTable *Table;

    int GetCount() const { return int(fields_.size()); }
    TCField *GetField(int index) const { return fields_[size_t(index)].get(); }

    // Ignoring case; the last match.
    virtual TCField *FieldByName(const QString &name) const;
    // Inserts a copy behind the column's FieldBefore (first without one) and returns it.
    // Raises EDatabaseError for a column of another kind.
    virtual TCField *AddField(const TCField &field);
    virtual void Assign(const TCFields &source);
    virtual void Clear();
    // Also takes the column out of the table's keys; keys left empty go.
    virtual void DeleteField(TCField *field);
    // A reading of a definition of about that many columns follows: their objects are made
    // together in one block of the list, not one allocation each.
    void ExpectRead(qsizetype columns);
    // A new column for a reading, made in the list's block; AppendRead takes it.
    template <class T> std::unique_ptr<T, TCFieldDelete> MakeRead()
    {
        void *place = Block(sizeof(T)).Allocate(sizeof(T), alignof(T));
        return std::unique_ptr<T, TCFieldDelete>(new (place) T(this), TCFieldDelete{true});
    }
    // Takes a column read from a definition as the new last one, behind the one before.
    TCField *AppendRead(std::unique_ptr<TCField, TCFieldDelete> field);
    // By exact name; the last match; -1 when absent.
    virtual int IndexOf(const TCField *field) const;

protected:
    void Relink();
    std::vector<std::unique_ptr<TCField, TCFieldDelete>> fields_;

private:
    // A copy of the column at that place, not yet linked; inBlock: made in the list's block.
    TCField *Insert(const TCField &field, int position, bool inBlock = false);
    TCObjectArena &Block(size_t columnSize)
    {
        if (!block_)
            MakeBlock(columnSize);
        return *block_;
    }
    void MakeBlock(size_t columnSize);

    // The columns are destroyed first, by the destructor and Clear.
    std::optional<TCObjectArena> block_;
    qsizetype expected_ = 0;
};

} // namespace vx
