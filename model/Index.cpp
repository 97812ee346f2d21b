/*
 * Holds the keys of a base table, copies and compares them, and writes them out as SQL. A list
 * owns its keys, a key its column list and that list its columns, while pointers back up the chain
 * let a column find the table whose field it binds to. That chain has to be in place before
 * columns are copied, or they end up with no field. Adding and deleting keys goes through the
 * list, which keeps the primary key in front and renumbers the rest.
 */
#include "model/Index.h"

#include "model/BaseTable.h"
#include "model/Database.h"
#include "model/Indices.h"

#include <QStringList>

namespace vx {

QString TCIndexColumn::FieldName() const { return Field ? Field->Name : QString(); }

void TCIndexColumn::Assign(const TCIndexColumn &source)
{
    // The table is reached through column list, key and key list. If a link is null there is no
    // table to bind to, and Field becomes null.
    const TCBaseTable *table =
        Columns && Columns->Index && Columns->Index->Indices ? Columns->Index->Indices->Table : nullptr;
    // A field of this very table is shared as it is; one from another table is replaced by this
    // table's field of the same name.
    if (!table || !source.Field)
        Field = nullptr;
    else if (source.Field->Fields == table->FieldList())
        Field = source.Field; // already a column of this table
    else
        Field = table->BaseFieldByName(source.Field->Name);
    Length = source.Length;
    Descending = source.Descending;
}

bool TCIndexColumn::Equal(const TCIndexColumn *other) const
{
    return other && FieldName().toUpper() == other->FieldName().toUpper() && Length == other->Length
        && Descending == other->Descending;
}

TCIndexColumn *TCIndexColumns::AddColumn(const TCIndexColumn &column)
{
    // The new column gets its parent list before Assign runs, because Assign finds the table
    // through it.
    columns_.push_back(std::make_unique<TCIndexColumn>(this));
    columns_.back()->Assign(column);
    return columns_.back().get();
}

void TCIndexColumns::DeleteColumn(TCIndexColumn *column)
{
    // Erasing frees the column, so the caller's pointer is dead afterwards. A pointer that is not
    // in this list changes nothing.
    const int i = IndexOf(column);
    if (i >= 0)
        columns_.erase(columns_.begin() + i);
}

int TCIndexColumns::IndexOf(const TCIndexColumn *column) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (columns_[size_t(i)].get() == column)
            return i;
    return -1;
}

int TCIndexColumns::IndexByField(const TCField *field) const
{
    // Searching from the end makes the last match win: with fields a, b, a, looking for a gives 2.
    // A null field finds the last unbound column.
    for (int i = GetCount() - 1; i >= 0; --i)
        if (columns_[size_t(i)]->Field == field)
            return i;
    return -1;
}

TCIndex::TCIndex(TCIndices *indices) : Columns(std::make_unique<TCIndexColumns>(this))
{
    // Clear sets Indices to null, so the owner can be stored only after it.
    Clear();
    Indices = indices;
}

TCIndex::~TCIndex() = default;

QString TCIndex::PrimaryCaption() { return QStringLiteral("Primary Index"); }

void TCIndex::Clear()
{
    Indices = nullptr;
    Added = false;
    Name.clear();
    OriginalName.clear();
    Columns->Clear();
    Index = -1;
    Primary = Unique = Fulltext = Spatial = false;
    IndexType.clear();
    IndexTypeAfter = false;
    Extra.clear();
}

void TCIndex::Assign(const TCIndex &source)
{
    // The list is set before the columns are copied, since each copied column binds to the table
    // of that list. A source without a list leaves the present one in place.
    if (source.Indices)
        Indices = source.Indices;
    OriginalName = source.OriginalName;
    Added = source.Added;
    Name = source.Primary ? QString() : source.Name;
    // The old columns go before the source's are read, so the source must be a different key.
    Columns->Clear();
    for (int i = 0; i < source.Columns->GetCount(); ++i)
        Columns->AddColumn(*source.Columns->GetColumn(i));
    Primary = source.Primary;
    Unique = source.Unique;
    Fulltext = source.Fulltext;
    Spatial = source.Spatial;
    Index = source.Index;
    // A working copy keeps what it would be written with.
    IndexType = source.IndexType;
    IndexTypeAfter = source.IndexTypeAfter;
    Extra = source.Extra;
}

QString TCIndex::GetCaption() const { return Primary ? PrimaryCaption() : Name; }

bool TCIndex::Equal(const TCIndex *other) const { return Equal(other, {}); }

// Columns are compared in key order and names without regard to case. OriginalName, Added, Index
// and the place of the index type are left out, so they alone never make two keys differ.
bool TCIndex::Equal(const TCIndex *other, const QHash<QString, QString> &renamed) const
{
    if (!other || Name.toUpper() != other->Name.toUpper() || Columns->GetCount() != other->Columns->GetCount())
        return false;
    for (int i = 0; i < Columns->GetCount(); ++i) {
        const TCIndexColumn *column = Columns->GetColumn(i);
        const TCIndexColumn *otherColumn = other->Columns->GetColumn(i);
        QString otherName = otherColumn->FieldName();
        // The lookup uses the upper-case old name. With A mapped to b, the other key's column a
        // counts as b and matches column b here.
        if (const auto now = renamed.constFind(otherName.toUpper()); now != renamed.constEnd()) {
            if (now->isEmpty())
                return false; // a dropped column
            otherName = *now;
        }
        if (column->FieldName().toUpper() != otherName.toUpper() || column->Length != otherColumn->Length
            || column->Descending != otherColumn->Descending)
            return false;
    }
    return Primary == other->Primary && Unique == other->Unique && Fulltext == other->Fulltext
        && Spatial == other->Spatial && IndexType.toUpper() == other->IndexType.toUpper() && Extra == other->Extra;
}

// Builds the text from left to right. A unique key k on the first 10 characters of a and on b
// descending gives UNIQUE KEY k (a(10),b DESC), with the names quoted.
QString TCIndex::Definition() const
{
    const TCBaseTable *table = Indices ? Indices->Table : nullptr;
    const TCDatabase *database = table ? table->Database : nullptr;
    const auto quoted = [database](const QString &name) { return TCDatabase::QuoteName(database, name); };
    // The first flag that is set decides the keyword, so Primary wins over Unique, and Unique over
    // the other two.
    QString s = Primary ? QStringLiteral("PRIMARY KEY ")
        : Unique       ? QStringLiteral("UNIQUE KEY ")
        : Fulltext     ? QStringLiteral("FULLTEXT KEY ")
        : Spatial      ? QStringLiteral("SPATIAL KEY ")
                       : QStringLiteral("KEY ");
    if (!Primary && !Name.isEmpty())
        s += quoted(Name) + u' ';
    // The index type is written once, on the side of the column list where it was read: USING
    // BTREE (a) or (a) USING BTREE.
    const QString using_ = IndexType.isEmpty() ? QString() : QStringLiteral("USING ") + IndexType;
    if (!using_.isEmpty() && !IndexTypeAfter)
        s += using_ + u' ';
    QStringList columns;
    for (int i = 0; i < Columns->GetCount(); ++i) {
        const TCIndexColumn *column = Columns->GetColumn(i);
        QString c = quoted(column->FieldName());
        if (column->Length > 0)
            c += u'(' + QString::number(column->Length) + u')';
        if (column->Descending)
            c += QStringLiteral(" DESC");
        columns.append(c);
    }
    s += u'(' + columns.join(u',') + u')';
    if (!using_.isEmpty() && IndexTypeAfter)
        s += u' ' + using_;
    if (!Extra.isEmpty())
        s += u' ' + Extra;
    return s;
}

TCIndices::~TCIndices() = default;

TCIndex *TCIndices::AddIndex(const TCIndex &index)
{
    auto added = std::make_unique<TCIndex>(this);
    // Like every working copy, it takes over its source's list and binds its columns there.
    added->Assign(index);
    // Set after Assign, which has just copied the source's own flag.
    added->Added = true;
    return Place(std::move(added));
}

TCIndex *TCIndices::AddRead(std::unique_ptr<TCIndex> index)
{
    // The key keeps the columns it came with; they are not bound again here.
    index->Indices = this;
    index->Added = false;
    if (index->Primary)
        index->Name.clear();
    return Place(std::move(index));
}

TCIndex *TCIndices::Place(std::unique_ptr<TCIndex> index)
{
    // The plain pointer is taken before the move empties index. It stays valid while the vector
    // grows, because the key itself does not move.
    TCIndex *result = index.get();
    const auto position = result->Primary ? indices_.begin() : indices_.end();
    indices_.insert(position, std::move(index));
    Renumber();
    return result;
}

void TCIndices::DeleteIndex(TCIndex *index)
{
    const int i = IndexOf(index);
    if (i < 0)
        return;
    // Read before the erase, which destroys the key. An empty name marks the primary key, and both
    // Assign and AddRead clear the name of a key flagged Primary.
    const bool primary = index->Name.isEmpty();
    indices_.erase(indices_.begin() + i);
    Renumber();
    if (primary && Table)
        for (int f = 0; f < Table->FieldList()->GetCount(); ++f)
            Table->FieldList()->GetField(f)->AutoIncrement = false;
}

void TCIndices::Assign(const TCIndices &source)
{
    // Emptied first, so the source must be another list. AddIndex marks each copy as added, and
    // the flag is taken off again because these keys mirror existing ones.
    Clear();
    for (const auto &index : source.indices_)
        AddIndex(*index)->Added = false;
}

TCIndex *TCIndices::GetPrimaryKey() const
{
    // Looking at the front is enough, because Place puts a primary key there.
    return !indices_.empty() && indices_.front()->Name.isEmpty() ? indices_.front().get() : nullptr;
}

int TCIndices::IndexOf(const TCIndex *index) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (indices_[size_t(i)].get() == index)
            return i;
    return -1;
}

void TCIndices::Renumber()
{
    // Runs after each insertion and deletion, since either can shift the keys behind it.
    for (int i = 0; i < GetCount(); ++i)
        indices_[size_t(i)]->Index = i + 1;
}

} // namespace vx
