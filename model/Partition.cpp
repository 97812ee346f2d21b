/*
 * Writes one partition back as SQL and copies, clears and compares its fields. DBTypeStr builds
 * the definition from NameText and OptionsText and picks the VALUES form by the partitioning type
 * of the table, so a partition without a table gives an empty text there. NameText and OptionsText
 * also work alone, and without a connection they quote by themselves.
 */
#include "model/Partition.h"

#include "model/BaseTable.h"
#include "model/Database.h"
#include "model/Partitions.h"

namespace vx {

QString TCPartition::DBTypeStr() const
{
    const TCPartitions *partitions = Table ? Table->Partitions.get() : nullptr;
    const TCPartitionType type = partitions ? partitions->PartitionType : ptUnknown;
    if (type != ptRange && type != ptList)
        return {};
    QString values;
    if (type == ptRange)
        values = QStringLiteral("VALUES LESS THAN (") + ValuesExpr + u')';
    else if (IsListDefault())
        values = QStringLiteral("DEFAULT");
    else
        values = QStringLiteral("VALUES IN (") + ValuesExpr + u')';
    return QStringLiteral("PARTITION ") + NameText() + values + OptionsText();
}

QString TCPartition::NameText() const
{
    if (Name.isEmpty())
        return {};
    const TCDatabase *database = Table ? Table->Database : nullptr;
    // Without a connection the name goes in backticks with inner ones doubled: a`b becomes `a``b`.
    if (database && database->Connection())
        return database->EscapeIdentifier(Name) + u' ';
    QString quoted = Name;
    return u'`' + quoted.replace(u'`', QStringLiteral("``")) + QStringLiteral("` ");
}

QString TCPartition::OptionsText() const
{
    const TCDatabase *database = Table ? Table->Database : nullptr;
    QString s;
    if (!Engine.isEmpty())
        s += QStringLiteral(" ENGINE=") + Engine;
    if (!Comment.isEmpty()) {
        QString quoted = Comment;
        // The fallback doubles backslashes and single quotes, so it's becomes 'it''s'.
        s += QStringLiteral(" COMMENT=")
            + (database && database->Connection()
                   ? database->EscapeValue(Comment)
                   : u'\'' + quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("''")) + u'\'');
    }
    // Zero is a value and is written as MAX_ROWS=0; a negative number leaves the clause out.
    if (MaxRows >= 0)
        s += QStringLiteral(" MAX_ROWS=") + QString::number(MaxRows);
    if (MinRows >= 0)
        s += QStringLiteral(" MIN_ROWS=") + QString::number(MinRows);
    if (!Extra.isEmpty())
        s += u' ' + Extra;
    return s;
}

void TCPartition::Assign(const TCPartition &source)
{
    // A source that has a table passes it on; otherwise the target stays with its own.
    if (source.Table)
        Table = source.Table;
    Comment = source.Comment;
    Engine = source.Engine;
    Name = source.Name;
    OriginalName = source.OriginalName;
    MaxRows = source.MaxRows;
    MinRows = source.MinRows;
    ValuesExpr = source.ValuesExpr;
    Extra = source.Extra;
}

// Table is kept, since DBTypeStr and the quoting depend on it.
void TCPartition::Clear()
{
    OriginalName.clear();
    Comment.clear();
    Engine.clear();
    Name.clear();
    ValuesExpr.clear();
    Extra.clear();
    MaxRows = MinRows = -1;
}

// Table and OriginalName are left out of the comparison. InnoDB equals INNODB, but ValuesExpr and
// Extra must match to the letter, so a difference in blanks alone counts as a change.
bool TCPartition::Equal(const TCPartition *other) const
{
    return other && Comment == other->Comment && Engine.compare(other->Engine, Qt::CaseInsensitive) == 0
        && Name == other->Name && MaxRows == other->MaxRows && MinRows == other->MinRows
        && ValuesExpr == other->ValuesExpr && Extra == other->Extra;
}

} // namespace vx
