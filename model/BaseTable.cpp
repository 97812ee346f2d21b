#include "model/BaseTable.h"

#include "model/Connection.h"
#include "model/Database.h"

namespace vx {

TCBaseTable::TCBaseTable(TCDatabase *database, const QString &name) : TCTable(database, name)
{
    fields_ = std::make_unique<TCBaseTableFields>(this);
    Indices = std::make_unique<TCIndices>(this);
    ForeignKeys = std::make_unique<TCForeignKeys>(this);
    const TCConnection *connection = database ? database->Connection() : nullptr;
    if (connection && ServerPartitions(connection->ServerVersion))
        Partitions = std::make_unique<TCPartitions>(this);
}

TCPartition *TCBaseTable::PartitionByName(const QString &name) const
{
    if (name.isEmpty() || !Partitions)
        return nullptr;
    const TCConnection *connection = Database ? Database->Connection() : nullptr;
    const bool lower = connection && connection->LowerCaseTableNames;
    for (int i = Partitions->PartitionObjectCount() - 1; i >= 0; --i) {
        TCPartition *partition = Partitions->GetPartition(i);
        if (lower ? partition->Name.toLower() == name.toLower() : partition->Name == name)
            return partition;
    }
    return nullptr;
}

TCForeignKeys *TCBaseTable::GetForeignKeys()
{
    if (!Name.isEmpty() && !ForeignKeys->Valid && !SkipRead)
        ForeignKeys->Read(GetSourceText());
    return ForeignKeys.get();
}

TCForeignKey *TCBaseTable::ForeignKeyByName(const QString &name)
{
    TCForeignKeys *keys = GetForeignKeys();
    const QString upper = name.toUpper();
    for (int i = keys->GetCount() - 1; i >= 0; --i)
        if (keys->GetForeignKey(i)->Name.toUpper() == upper)
            return keys->GetForeignKey(i);
    return nullptr;
}

TCIndex *TCBaseTable::IndexByName(const QString &name) const
{
    if (!Indices->GetCount())
        return nullptr;
    if (name == u"PRIMARY" && Indices->GetIndex(0)->Name.isEmpty())
        return Indices->GetIndex(0);
    const QString upper = name.toUpper();
    for (int i = Indices->GetCount() - 1; i >= 0; --i)
        if (Indices->GetIndex(i)->Name.toUpper() == upper)
            return Indices->GetIndex(i);
    return nullptr;
}

TCIndex *TCBaseTable::IndexByCaption(const QString &caption) const
{
    QString name = caption;
    const qsizetype key = name.indexOf(QStringLiteral(" (Key"));
    if (key >= 0)
        name.truncate(key);
    if (name == TCIndex::PrimaryCaption())
        name.clear();
    return IndexByName(name);
}

TCBaseTable::~TCBaseTable() = default;

unsigned int TCBaseTable::GetCodePage() const
{
    if (!DefaultCharset.isEmpty() && Database && Database->Connection())
        if (const unsigned int codePage = Database->Connection()->CharsetToCodePage(DefaultCharset))
            return codePage;
    return TCTable::GetCodePage();
}

} // namespace vx
