#pragma once

// The ordered column list of a table; each column's FieldBefore is the column before it.

#include "model/Field.h"

#include <memory>
#include <vector>

namespace vx {

class TCTable;

class TCFields {
public:
    explicit TCFields(TCTable *table) : Table(table) {}
    virtual ~TCFields() = default;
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
    // Takes a column read from a definition as the new last one, behind the one before.
    TCField *AppendRead(std::unique_ptr<TCField> field);
    // By exact name; the last match; -1 when absent.
    virtual int IndexOf(const TCField *field) const;

protected:
    void Relink();
    std::vector<std::unique_ptr<TCField>> fields_;
};

} // namespace vx
