#pragma once

// A base table of a database: columns, engine and character set as far as the column, key and
// partition model needs them.

#include "model/BaseTableField.h"
#include "model/BaseTableFields.h"
#include "model/Table.h"

namespace vx {

class TCBaseTable : public TCTable {
public:
    TCBaseTable(TCDatabase *database, const QString &name);
    ~TCBaseTable() override;

    QString Engine;
    QString DefaultCharset;
    // The definition must not be read from the server: set on working copies.
    bool SkipRead = false;

    TCBaseTableFields *GetBaseFields() const { return static_cast<TCBaseTableFields *>(fields_.get()); }
    TCBaseTableField *BaseFieldByName(const QString &name) const
    {
        return static_cast<TCBaseTableField *>(FieldByName(name));
    }
    unsigned int GetCodePage() const override;
    QString GetEngine() const override { return Engine; }
};

} // namespace vx
