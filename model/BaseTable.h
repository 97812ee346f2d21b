#pragma once

// A base table of a database: columns, engine and character set as far as the column, key and
// partition model needs them.

#include "model/BaseTableField.h"
#include "model/BaseTableFields.h"
#include "model/ForeignKeys.h"
#include "model/Indices.h"
#include "model/Partitions.h"
#include "model/Table.h"

#include <memory>

namespace vx {

class TCBaseTable : public TCTable {
public:
    TCBaseTable(TCDatabase *database, const QString &name);
    ~TCBaseTable() override;

    QString Engine;
    QString DefaultCharset;
    // The definition must not be read from the server: set on working copies.
    bool SkipRead = false;
    // The CREATE TABLE text as the server gave it ("" unknown).
    QString Source;

    std::unique_ptr<TCIndices> Indices;
    std::unique_ptr<TCForeignKeys> ForeignKeys;
    // Only for servers that partition (none before 5.1.7).
    std::unique_ptr<TCPartitions> Partitions;
    static bool ServerPartitions(int serverVersion) { return serverVersion > 50106; }
    // The last partition of that name: exact, or ignoring case where the server lowers table
    // names; none for an empty name.
    TCPartition *PartitionByName(const QString &name) const;

    virtual QString GetSourceText() { return Source; }
    // Reads the foreign keys from the CREATE TABLE text once, until the list is cleared.
    TCForeignKeys *GetForeignKeys();
    // Ignoring case; the last match.
    virtual TCForeignKey *ForeignKeyByName(const QString &name);
    // "PRIMARY" finds an unnamed first key; otherwise the last key of that name ignoring case.
    // Looks at the keys as they are, without reading the table.
    virtual TCIndex *IndexByName(const QString &name) const;
    // A caption as the user interface shows it: "name (Key)" or the primary key's caption.
    virtual TCIndex *IndexByCaption(const QString &caption) const;

    TCBaseTableFields *GetBaseFields() const { return static_cast<TCBaseTableFields *>(fields_.get()); }
    TCBaseTableField *BaseFieldByName(const QString &name) const
    {
        // A view column copied into the list is found by FieldByName only.
        return dynamic_cast<TCBaseTableField *>(FieldByName(name));
    }
    unsigned int GetCodePage() const override;
    QString GetEngine() const override { return Engine; }
};

} // namespace vx
