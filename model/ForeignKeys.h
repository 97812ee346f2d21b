#pragma once

#include "model/ForeignKey.h"

#include <memory>
#include <vector>

namespace vx {

class TCBaseTable;
class TSQLCursor;

// The foreign keys of a base table.
class TCForeignKeys {
public:
    explicit TCForeignKeys(TCBaseTable *table) : Table(table) {}
    ~TCForeignKeys();
    TCForeignKeys(const TCForeignKeys &) = delete;
    TCForeignKeys &operator=(const TCForeignKeys &) = delete;

    TCBaseTable *Table;
    // Read from the CREATE TABLE text.
    bool Valid = false;

    int GetCount() const { return int(keys_.size()); }
    TCForeignKey *GetForeignKey(int index) const { return keys_[size_t(index)].get(); }

    // Appends a copy marked Added.
    TCForeignKey *AddForeignKey(const TCForeignKey &key);
    void Assign(const TCForeignKeys &source);
    void Clear();
    void DeleteForeignKey(TCForeignKey *key);
    // By exact name; the last match; -1 when absent.
    int IndexOf(const TCForeignKey *key) const;

    // Reads the FOREIGN KEY lines of a CREATE TABLE text (CHECK and other constraints are left
    // out) and sets Valid.
    void Read(const QString &createText);
    // Binds a key read from a definition to what the model knows and appends it as not added.
    TCForeignKey *AddRead(TCForeignKey &key);
    // Reads one constraint line into the key; false when it is no foreign key.
    static bool ReadLine(TSQLCursor &line, TCForeignKey &key);

private:
    std::vector<std::unique_ptr<TCForeignKey>> keys_;
};

} // namespace vx
