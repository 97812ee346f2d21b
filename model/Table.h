#pragma once

// A table or view of a database in the model: its name, its columns and its cached CREATE text.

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
    // The CREATE TABLE or CREATE VIEW text as the server gave it; empty while not read.
    QString SourceText;

    // Sets the database when one is given and empties the column list.
    virtual void Clear(TCDatabase *database);
    // The columns, read first where the kind of table reads lazily; none when they cannot be read.
    virtual TCFields *GetFields() { return fields_.get(); }
    // The column list as it is, without reading.
    TCFields *FieldList() const { return fields_.get(); }
    virtual QString GetSourceText() { return SourceText; }
    // Copies the columns, the CREATE text and the name; with takeDatabase the source's database too.
    virtual void Assign(TCTable &source, bool takeDatabase);
    // SELECT COUNT(*) of the table; -1 when the statement fails or gives no row.
    virtual qint64 CountRecords();
    // Ignoring case; the last match; looks at the columns as they are, without reading.
    TCField *FieldByName(const QString &name) const { return fields_->FieldByName(name); }
    // The code page of the table's texts; 0 unknown.
    virtual unsigned int GetCodePage() const;
    // The storage engine's name; empty for views and while unknown.
    virtual QString GetEngine() const { return {}; }

protected:
    std::unique_ptr<TCFields> fields_;
};

} // namespace vx
