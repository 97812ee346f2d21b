#include "model/Table.h"

#include "access/MySQLQuery.h"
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
    Clear(takeDatabase ? source.Database : nullptr);
    if (takeDatabase)
        Database = source.Database;
    // This side as it is: a copy never reads its own definition.
    if (TCFields *sourceFields = source.GetFields(); sourceFields && FieldList())
        FieldList()->Assign(*sourceFields);
    SourceText = source.SourceText;
    Name = source.Name;
}

qint64 TCTable::CountRecords()
{
    if (!Database)
        return -1;
    TMySQLQuery query;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + Database->EscapeIdentifier(Database->Name) + u'.'
        + Database->EscapeIdentifier(Name) + u';';
    if (!Database->RunSQL(&query, sql) || query.Eof() || query.Fields().empty())
        return -1;
    bool ok = false;
    const qint64 count = query.Fields().front()->AsString().toLongLong(&ok);
    return ok ? count : -1;
}

unsigned int TCTable::GetCodePage() const { return Database ? Database->CodePage() : 0; }

} // namespace vx
