#include "model/Table.h"

#include "model/Database.h"

namespace vx {

TCTable::TCTable(TCDatabase *database, const QString &name)
    : Database(database), Name(name), fields_(std::make_unique<TCFields>(this))
{
}

TCTable::~TCTable() = default;

void TCTable::Clear(TCDatabase *database)
{
    if (database)
        Database = database;
    fields_->Clear();
}

void TCTable::Assign(TCTable &source, bool takeDatabase)
{
    // Stub until the table copy lands.
    Clear(takeDatabase ? source.Database : nullptr);
    if (takeDatabase)
        Database = source.Database;
    fields_->Assign(*source.FieldList());
    SourceText = source.SourceText;
    Name = source.Name;
}

qint64 TCTable::CountRecords() { return -1; }

unsigned int TCTable::GetCodePage() const { return Database ? Database->CodePage() : 0; }

} // namespace vx
