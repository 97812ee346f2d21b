/*
 * Keeps a base table's definition and reads it from the CREATE TABLE text only when something asks
 * for it. GetFields, GetIndices and GetPartitions go to Read while Parsed and SkipRead are both
 * false; Read takes the text from GetSourceText and hands it to ParseCreateTable. Clear returns
 * the table to the unread state, so the next such call reads again. IndexByName and
 * PartitionByName look at the lists as they stand, so the definition has to be read before them.
 */
#include "model/BaseTable.h"

#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/Index.h"
#include "model/IndexColumn.h"
#include "model/Indices.h"
#include "model/Tables.h"

#include <typeindex>

namespace vx {

TCBaseTable::TCBaseTable(TCDatabase *database, const QString &name) : TCTable(database, name)
{
    // GetBaseFields casts fields_ statically, so the list has to be a TCBaseTableFields.
    fields_ = std::make_unique<TCBaseTableFields>(this);
    Indices = std::make_unique<TCIndices>(this);
    ForeignKeys = std::make_unique<TCForeignKeys>(this);
    const TCConnection *connection = ConnectionOf(database);
    // Stays null without a connection or up to version 50106, so users of Partitions test it
    // first.
    if (connection && ServerPartitions(connection->ServerVersion))
        Partitions = std::make_unique<TCPartitions>(this);
    // Comes after the lists are made, because Clear uses Indices and ForeignKeys without a null
    // test.
    Clear(nullptr);
}

TCBaseTable::~TCBaseTable()
{
    // No change event from a table that goes away.
    Database = nullptr;
    Parsed = false;
}

void TCBaseTable::Clear(TCDatabase *database)
{
    SourceText.clear();
    AutoIncrement = 0;
    Checked = QDateTime();
    Created = QDateTime();
    Updated = QDateTime();
    DataSize = IndexSize = DataFree = 0;
    DefaultCharset.clear();
    DefaultCodePage = 0;
    Collation.clear();
    Comment.clear();
    PackKeys = pkDefault;
    Rows = -1;
    RowType = rfUnknown;
    RowTypeInText = AutoIncrementInText = false;
    RawDefinitions.clear();
    RawOptions.clear();
    Engine = nullptr;
    if (TCConnection *connection = ConnectionOf(database); connection && connection->Engines)
        Engine = connection->Engines->GetDefaultEngine();
    Indices->Clear();
    ForeignKeys->Clear();
    // GetForeignKeys reads again only while this is false.
    ForeignKeys->Valid = false;
    if (Partitions)
        Partitions->Clear();
    TCTable::Clear(database);
    // Clearing a table that was never parsed, as the constructor does, sends no event.
    if (Parsed)
        if (TCConnection *connection = ConnectionOf(Database))
            connection->Notify(std::type_index(typeid(*this)), ceItemsChanged, Database, this);
    Parsed = false;
    // Clearing also ends the state of a working copy: later accessors may read from the server
    // again.
    SkipRead = false;
}

QString TCBaseTable::GetSourceText()
{
    if (SourceText.isEmpty() && Database && !Name.isEmpty()) {
        // A table of the list comes with the list's batch; any other asks for its own text.
        if (Database->Tables && Database->Tables->Loaded() && Database->Tables->IndexOf(this) >= 0)
            Database->Tables->ReadSources(this);
        else
            GetSource(false);
    }
    // If the text is still empty here, ParseCreateTable returns false and the table stays
    // unparsed, so the next access tries again.
    return SourceText;
}

bool TCBaseTable::Read()
{
    if (Name.isEmpty())
        return false;
    return ParseCreateTable(GetSourceText());
}

bool TCBaseTable::ParseSource(TCDatabase *database, const QString &sql)
{
    // ParseCreateTable empties the lists but not options such as Comment or PackKeys; without this
    // call those of an earlier text would stay where the new one names none.
    Clear(database);
    return ParseCreateTable(sql);
}

TCFields *TCBaseTable::GetFields()
{
    // An unnamed table has nothing to read and gives its own list as it is; null is returned only
    // when a needed reading found no text.
    if (Parsed || SkipRead || Name.isEmpty())
        return fields_.get();
    return Read() ? fields_.get() : nullptr;
}

bool TCBaseTable::OpenData(const TBrowseQuery &query)
{
    GetFields();
    return TCTable::OpenData(query);
}

QList<TBrowseOrder> TCBaseTable::DefaultSort()
{
    QList<TBrowseOrder> sort;
    // Only the first key is looked at. PRIMARY KEY (a, b) in that place gives a, then b.
    if (!GetIndices() || Indices->GetCount() == 0 || !Indices->GetIndex(0)->Primary)
        return sort;
    const TCIndex &key = *Indices->GetIndex(0);
    for (int i = 0; i < key.Columns->GetCount(); ++i)
        sort.append({key.Columns->GetColumn(i)->FieldName(), true});
    return sort;
}

TCIndices *TCBaseTable::GetIndices()
{
    if (Parsed || SkipRead || Name.isEmpty())
        return Indices.get();
    return Read() ? Indices.get() : nullptr;
}

TCForeignKeys *TCBaseTable::GetForeignKeys()
{
    // Reads the foreign keys alone, without parsing the whole table; the result is never null,
    // unlike that of GetIndices.
    if (!Name.isEmpty() && !ForeignKeys->Valid && !SkipRead && !Parsed)
        ForeignKeys->Read(GetSourceText());
    return ForeignKeys.get();
}

TCPartitions *TCBaseTable::GetPartitions()
{
    if (!Parsed && !SkipRead && !Name.isEmpty())
        Read();
    return Partitions.get();
}

QString TCBaseTable::GetDefaultCharset()
{
    const TCConnection *connection = ConnectionOf(Database);
    // Older servers are left out here; for them ParseCreateTable takes the database's character
    // set.
    if (!Parsed && DefaultCharset.isEmpty() && connection && connection->ServerVersion > 40100 && !SkipRead
        && !Name.isEmpty())
        Read();
    return DefaultCharset;
}

void TCBaseTable::SetDefaultCharset(const QString &name)
{
    DefaultCharset = name;
    const TCConnection *connection = ConnectionOf(Database);
    DefaultCodePage = connection ? connection->CharsetToCodePage(name) : 0;
}

unsigned int TCBaseTable::GetCodePage() const
{
    if (DefaultCodePage)
        return DefaultCodePage;
    // The name may have been set while there was no connection, which left the code page 0; it is
    // looked up again here.
    if (!DefaultCharset.isEmpty())
        if (const TCConnection *connection = ConnectionOf(Database))
            if (const unsigned int codePage = connection->CharsetToCodePage(DefaultCharset))
                return codePage;
    return TCTable::GetCodePage();
}

QString TCBaseTable::GetEngine() const { return Engine ? Engine->Name : QString(); }

TCPartition *TCBaseTable::PartitionByName(const QString &name) const
{
    if (name.isEmpty() || !Partitions)
        return nullptr;
    const TCConnection *connection = ConnectionOf(Database);
    const bool lower = connection && connection->LowerCaseTableNames;
    for (int i = Partitions->PartitionObjectCount() - 1; i >= 0; --i) {
        TCPartition *partition = Partitions->GetPartition(i);
        if (lower ? partition->Name.toLower() == name.toLower() : partition->Name == name)
            return partition;
    }
    return nullptr;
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
    // ReadKey leaves a plain PRIMARY KEY without a name, so the word has to be matched to the
    // unnamed key here.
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
    // An empty name makes IndexByName find the unnamed key. Any other caption is cut first: "idx_a
    // (Key)" becomes "idx_a".
    if (name == TCIndex::PrimaryCaption())
        name.clear();
    return IndexByName(name);
}

} // namespace vx
