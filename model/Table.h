#pragma once

// A table or view of a database in the model: its name and its columns.

#include "model/Fields.h"

#include <QString>

#include <memory>

namespace vx {

class TCDatabase;

class TCTable {
public:
    TCTable(TCDatabase *database, const QString &name);
    virtual ~TCTable();
    TCTable(const TCTable &) = delete;
    TCTable &operator=(const TCTable &) = delete;

    TCDatabase *Database;
    QString Name;

    TCFields *GetFields() const { return fields_.get(); }
    // Ignoring case; the last match.
    TCField *FieldByName(const QString &name) const { return fields_->FieldByName(name); }
    // The code page of the table's texts; 0 unknown.
    virtual unsigned int GetCodePage() const;
    // The storage engine; empty for views and while unknown.
    virtual QString GetEngine() const { return {}; }

protected:
    std::unique_ptr<TCFields> fields_;
};

} // namespace vx
