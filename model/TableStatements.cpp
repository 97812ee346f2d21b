/*
 * Writes the SQL that defines base tables from the in-memory model. CreateTableSQL joins column,
 * key, foreign key and raw definitions, then appends the options and the partitioning.
 * UpdateTableSQL compares two models and collects one list of ALTER TABLE clauses, reusing
 * ColumnDefinitionSQL and the Definition() texts, so both ways spell a column alike. Objects are
 * paired through OriginalName, the name held in the old model, which is how a rename is told from
 * a drop plus an add. The statements must run in list order: the main ALTER goes first because
 * partition maintenance and foreign key follow-ups already use the table's new name.
 */
#include "model/TableStatements.h"

#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/FieldTypes.h"
#include "model/TextHelpers.h"

#include <QHash>
#include <QStringList>

namespace vx {

namespace {

// Separates clauses and definitions in the statements built here; within namespace vx it also
// serves the second half of the file.
const QString LineBreak = QStringLiteral("\r\n");

// Column types that can carry CHARACTER SET and COLLATE: the character types, the texts and the
// item types.
bool TakesCharset(TCMySQLFieldType type)
{
    return type == mfChar || type == mfVarChar || IsTextType(type) || IsItemType(type);
}


// UNION=(a,b) of a MERGE table names tables of the table's own database where unqualified;
// written into another database, or with another database current, they are qualified.
QString QualifiedUnion(const QString &option, const TCDatabase &database)
{
    // With database d, UNION=(a,x.b) becomes UNION=(d.a,x.b), each part escaped. An option that is
    // not a UNION, or whose list can't be read, comes back unchanged.
    TSQLCursor text(option);
    if (!text.SkipKeyword(u"UNION"))
        return option;
    // The result of this skip is ignored, so the list is read with or without the equals sign.
    text.SkipChar(u'=');
    if (!text.SkipChar(u'('))
        return option;
    QStringList names;
    while (!text.AtEnd() && text.Peek() != u')') {
        // The first identifier is a database name if a dot follows and a table name otherwise, so
        // the prefix can be chosen only after looking one character further.
        QString name = database.EscapeIdentifier(ReadIdentifier(text));
        if (text.SkipChar(u'.'))
            name += u'.' + database.EscapeIdentifier(ReadIdentifier(text));
        else
            name = database.EscapeIdentifier(database.Name) + u'.' + name;
        names.append(name);
        // After a name only a comma or the closing bracket may come. Anything else means the text
        // was misread, and the untouched option is safer to send than a partly rebuilt list.
        if (!text.SkipChar(u',') && text.Peek() != u')')
            return option;
    }
    return QStringLiteral("UNION=(") + names.join(u',') + u')';
}

} // namespace

bool IsGeneratedColumn(const TCField &column)
{
    // Recognised by how Extra begins, ignoring case. "AS" needs a blank or a bracket behind it, so
    // that another word starting with these two letters does not count.
    return column.Extra.startsWith(QLatin1String("GENERATED "), Qt::CaseInsensitive)
        || column.Extra.startsWith(QLatin1String("AS "), Qt::CaseInsensitive)
        || column.Extra.startsWith(QLatin1String("AS("), Qt::CaseInsensitive);
}

// The order of the parts is fixed: name and type, character set, collation, then either the
// generation expression or nullability with default, then comment and remaining extra. The callers
// add the indent, the verb and any position.
QString ColumnDefinitionSQL(const TCBaseTableField &column, const TCDatabase &database)
{
    const TCConnection &connection = *database.Connection();
    // Versions are compared as one number, two digits each for minor and patch: 100201 stands for
    // 10.2.1 and 40100 for 4.1.0.
    const int version = connection.ServerVersion;
    QString s = database.EscapeIdentifier(column.Name) + u' ' + column.DBTypeStr();
    // Servers before 4.1 know no character set per column. A type the model files under mfOther
    // gets the clauses too, but only if the column has a character set or collation of its own.
    if (version >= 40100 && (TakesCharset(column.FieldType) || column.FieldType == mfOther)) {
        if (!column.Charset().isEmpty())
            s += QStringLiteral(" CHARACTER SET ") + column.Charset();
        if (!column.Collation.isEmpty())
            s += QStringLiteral(" COLLATE ") + column.Collation;
    }
    const bool generated = IsGeneratedColumn(column);
    if (generated) {
        // The expression takes the place of NULL, DEFAULT and auto_increment, and must stand
        // directly behind the type and collation. Extra is therefore written here for a generated
        // column and skipped at the end.
        s += u' ' + column.Extra;
    } else {
        s += column.NullAllowed ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL");
        // Text and blob defaults exist from MariaDB 10.2.1 on; a NOT NULL column never gets
        // DEFAULT NULL, which the server refuses.
        const bool lob = IsTextType(column.FieldType) || IsBlobType(column.FieldType);
        // An auto_increment column takes no default, so this test comes first and a default left
        // in the model is not written.
        if (column.AutoIncrement)
            s += QStringLiteral(" auto_increment");
        else if (!column.Default.isEmpty() && (!lob || version >= 100201)
                 && (column.NullAllowed || column.Default.compare(QLatin1String("NULL"), Qt::CaseInsensitive) != 0))
            s += QStringLiteral(" DEFAULT ") + column.Default;
    }
    if (!column.Comment.isEmpty())
        s += QStringLiteral(" COMMENT ") + connection.EscapeValue(column.Comment);
    // Extra of an ordinary column goes last; for a generated one it is already in the text, and a
    // second copy would break the statement.
    if (!generated && !column.Extra.isEmpty())
        s += u' ' + column.Extra;
    return s;
}

QString TableOptionsSQL(TCBaseTable &table)
{
    const TCConnection &connection = *table.Database->Connection();
    const int version = connection.ServerVersion;
    QString s;
    if (table.Engine)
        s += (version >= 40102 ? QStringLiteral(" ENGINE=") : QStringLiteral(" TYPE=")) + table.Engine->Name;
    const QString charset = table.GetDefaultCharset();
    if (!charset.isEmpty() && version >= 40100) {
        // The collation depends on the character set here: a table without a default character set
        // gets no COLLATE either.
        s += QStringLiteral(" DEFAULT CHARSET=") + charset;
        if (!table.Collation.isEmpty())
            s += QStringLiteral(" COLLATE ") + table.Collation;
    }
    if (version >= 40100 && !table.Comment.isEmpty())
        s += QStringLiteral(" COMMENT=") + connection.EscapeValue(table.Comment);
    // Only the two explicit settings are written; for any other value the clause is left out. In
    // an ALTER that would keep the old setting, which is why UpdateTableSQL writes DEFAULT there.
    if (table.PackKeys == pkUnpacked)
        s += QStringLiteral(" PACK_KEYS=0");
    else if (table.PackKeys == pkPacked)
        s += QStringLiteral(" PACK_KEYS=1");
    // The status knows the row format and counter of every table; a table read from its text
    // gets them only as the text had them.
    if (table.RowType != rfUnknown && (table.RowTypeInText || !table.Parsed)) {
        const QString rowType = table.DBRowTypeStr();
        if (!rowType.isEmpty())
            s += QStringLiteral(" ROW_FORMAT=") + rowType;
    }
    // A counter of 0 means none. For a parsed table the value counts only if its text had it, so
    // that a counter the model got elsewhere does not enter the copy.
    if (table.AutoIncrement > 0 && (table.AutoIncrementInText || !table.Parsed))
        s += QStringLiteral(" auto_increment=") + QString::number(table.AutoIncrement);
    // Options the model does not interpret are passed on as text; only a UNION list is rewritten
    // on the way.
    for (const QString &option : table.RawOptions)
        s += u' ' + QualifiedUnion(option, *table.Database);
    return s;
}

QString CreateTableSQL(TCBaseTable &table)
{
    const TCDatabase &database = *table.Database;
    const TCConnection &connection = *database.Connection();
    QStringList definitions;
    const TCFields &fields = *table.FieldList();
    // Fields that are no base table columns fail the cast and are passed over.
    for (int i = 0; i < fields.GetCount(); ++i)
        if (const auto *column = dynamic_cast<const TCBaseTableField *>(fields.GetField(i)))
            definitions.append(QStringLiteral("  ") + ColumnDefinitionSQL(*column, database));
    for (int i = 0; i < table.Indices->GetCount(); ++i)
        definitions.append(QStringLiteral("  ") + table.Indices->GetIndex(i)->Definition());
    for (int i = 0; i < table.ForeignKeys->GetCount(); ++i)
        definitions.append(QStringLiteral("  ") + table.ForeignKeys->GetForeignKey(i)->Definition());
    for (const QString &definition : table.RawDefinitions)
        definitions.append(QStringLiteral("  ") + definition);
    // Joining with a comma and a line break puts separators only between definitions, so it does
    // not matter which of the four groups are empty. The table name carries its database, so the
    // statement does not depend on the current one.
    QString s = QStringLiteral("CREATE TABLE ") + database.EscapeIdentifier(database.Name) + u'.'
        + database.EscapeIdentifier(table.Name) + QStringLiteral(" (") + LineBreak
        + definitions.join(u',' + LineBreak) + LineBreak + u')' + TableOptionsSQL(table);
    // Partitioning has to follow the table options, and is written only for servers from 5.1.7 on.
    if (table.Partitions && table.Partitions->IsPartitioned() && connection.ServerVersion >= 50107)
        s += LineBreak + u' ' + table.Partitions->Definition();
    return s + u';';
}

} // namespace vx

namespace vx {

namespace {

// Clauses separated by "," and a line break.
struct TClauses {
    // Collects the clauses of one ALTER TABLE in the order they are added. The comma is put in by
    // Text(), so the steps of UpdateTableSQL can add clauses without knowing whether another came
    // before.
    QStringList items;
    void Add(const QString &clause) { items.append(clause); }
    bool IsEmpty() const { return items.isEmpty(); }
    QString Text() const { return items.join(u',' + LineBreak); }
};

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool IsSystemVersioned(const TCBaseTable &table)
{
    // The option was kept as read, so runs of blanks are reduced to one and case is ignored before
    // comparing.
    for (const QString &option : table.RawOptions)
        if (option.simplified().compare(QLatin1String("WITH SYSTEM VERSIONING"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Finds a key by the name it had on the server; the last match counts. Without addedToo, keys new
// in the model are passed over, so that one of them can't pass for the old key of that name and
// prevent its drop.
TCIndex *KeyByOriginalName(const TCBaseTable &table, const QString &name, bool addedToo)
{
    TCIndex *found = nullptr;
    for (int i = 0; i < table.Indices->GetCount(); ++i) {
        TCIndex *key = table.Indices->GetIndex(i);
        if ((addedToo || !key->Added) && SameText(key->OriginalName, name))
            found = key;
    }
    return found;
}

// With original set, the name the key had on the server is compared, otherwise its present name.
// The new model is searched by the former, the old model by the latter. Null when nothing matches.
TCForeignKey *ForeignKeyByName(const TCForeignKeys &keys, const QString &name, bool original)
{
    TCForeignKey *found = nullptr;
    for (int i = 0; i < keys.GetCount(); ++i)
        if (SameText(original ? keys.GetForeignKey(i)->OriginalName : keys.GetForeignKey(i)->Name, name))
            found = keys.GetForeignKey(i);
    return found;
}

// The old columns by upper-case name, each with the name it has now, empty when it is
// dropped: CHANGE COLUMN renames a column in its keys, so such keys stay as they are.
QHash<QString, QString> RenamedColumns(const TCBaseTable &oldTable, const TCBaseTable &newTable)
{
    // With a renamed to b and c dropped, the result maps A to b and C to an empty name. The
    // upper-case entries make lookups independent of case, so whoever searches here must convert
    // the name first.
    QHash<QString, QString> renamed;
    const TCFields &oldFields = *oldTable.FieldList();
    const TCFields &fields = *newTable.FieldList();
    for (int i = 0; i < oldFields.GetCount(); ++i) {
        const QString oldName = oldFields.GetField(i)->Name;
        QString now;
        for (int j = 0; j < fields.GetCount() && now.isEmpty(); ++j)
            if (const auto *column = dynamic_cast<const TCBaseTableField *>(fields.GetField(j));
                column && SameText(column->OriginalName, oldName))
                now = column->Name;
        renamed.insert(oldName.toUpper(), now);
    }
    return renamed;
}

// A name for a foreign key while its own is taken by the definition it replaces.
QString TemporaryName(const QString &name) { return name.left(40) + QStringLiteral("_vxtmp"); }

// Hands back two kinds of change. A new or removed partitioning goes into repartition, which the
// caller appends to the main ALTER; changes to single partitions become complete statements in
// maintenance, since the server takes such an action only by itself. At most one of the two is
// filled.
void PartitionClauses(const TCBaseTable &oldTable, const TCBaseTable &newTable, const TCDatabase &database,
                      QString &repartition, QStringList &maintenance)
{
    const int version = database.Connection()->ServerVersion;
    const TCPartitions *newParts = newTable.Partitions.get();
    const TCPartitions *oldParts = oldTable.Partitions.get();
    if (version < 50107 || !newParts)
        return;
    // A partitioning kept as text is never edited.
    if (!newParts->Raw.isEmpty() || (oldParts && !oldParts->Raw.isEmpty()))
        return;
    const bool newPartitioned = newParts->PartitionType != ptUnknown;
    const bool oldPartitioned = oldParts && oldParts->PartitionType != ptUnknown;
    if (!newPartitioned) {
        if (oldPartitioned)
            repartition = QStringLiteral(" REMOVE PARTITIONING");
        return;
    }
    // A different type, LINEAR flag or expression spreads the rows anew, so the whole partitioning
    // is written again and single partitions need no comparison.
    if (!oldPartitioned || oldParts->PartitionType != newParts->PartitionType || oldParts->Linear != newParts->Linear
        || oldParts->Expression != newParts->Expression) {
        repartition = u' ' + newParts->Definition();
        return;
    }
    // These statements run after the main ALTER, which may have renamed the table, hence the new
    // name.
    const QString alter = QStringLiteral("ALTER TABLE ") + database.EscapeIdentifier(database.Name) + u'.'
        + database.EscapeIdentifier(newTable.Name) + LineBreak;
    if (newParts->PartitionType == ptHash || newParts->PartitionType == ptKey) {
        // HASH and KEY partitions differ by number only. Going from 8 to 5 gives COALESCE
        // PARTITION 3, the number to remove; going from 4 to 6 gives ADD PARTITION PARTITIONS 2,
        // the number to add.
        const int before = oldParts->GetCount(), after = newParts->GetCount();
        if (after < before)
            maintenance.append(alter + QStringLiteral("  COALESCE PARTITION ") + QString::number(before - after) + u';');
        else if (after > before && !newParts->PartitionObjectCount())
            maintenance.append(alter + QStringLiteral("  ADD PARTITION PARTITIONS ") + QString::number(after - before)
                               + u';');
        return;
    }
    // RANGE and LIST: partitions are matched by the name they had on the server.
    QStringList dropped;
    for (int i = 0; i < oldParts->PartitionObjectCount(); ++i) {
        const TCPartition *old = oldParts->GetPartition(i);
        bool kept = false;
        // A renamed partition still has its old OriginalName and counts as kept. This matters
        // because DROP PARTITION deletes the rows in it.
        for (int j = 0; j < newParts->PartitionObjectCount(); ++j)
            kept = kept || SameText(newParts->GetPartition(j)->OriginalName, old->Name);
        if (!kept)
            dropped.append(database.EscapeIdentifier(old->Name));
    }
    // Drops come before the additions: a new RANGE partition has to lie above the last existing
    // one, so an old upper partition must be gone first.
    if (!dropped.isEmpty())
        maintenance.append(alter + QStringLiteral("  DROP PARTITION ") + dropped.join(QStringLiteral(", ")) + u';');
    QStringList added;
    for (int j = 0; j < newParts->PartitionObjectCount(); ++j) {
        const TCPartition *partition = newParts->GetPartition(j);
        const TCPartition *old = nullptr;
        for (int i = 0; i < oldParts->PartitionObjectCount(); ++i)
            if (!partition->OriginalName.isEmpty() && SameText(oldParts->GetPartition(i)->Name, partition->OriginalName))
                old = oldParts->GetPartition(i);
        // Without a counterpart the partition is new and is collected for one common ADD. With
        // one, a changed name or definition becomes a REORGANIZE, which keeps the rows and names
        // the old partition as its source.
        if (!old)
            added.append(partition->DBTypeStr());
        else if (!partition->Equal(old))
            maintenance.append(alter + QStringLiteral("  REORGANIZE PARTITION ") + database.EscapeIdentifier(old->Name)
                               + QStringLiteral(" INTO (") + partition->DBTypeStr() + QStringLiteral(");"));
    }
    if (!added.isEmpty())
        maintenance.append(alter + QStringLiteral("  ADD PARTITION (") + added.join(QStringLiteral(", ")) + QStringLiteral(");"));
}

} // namespace

// Each object kind is handled in two passes, additions and changes first, drops later, and all
// clauses land in the same ALTER. Both passes must use the same equality test, or a changed key
// would be added without its old form being dropped. Foreign keys in newTable are renamed for a
// moment, which is why it is not const.
QStringList UpdateTableSQL(TCBaseTable *oldTable, TCBaseTable &newTable)
{
    if (!oldTable)
        return {CreateTableSQL(newTable)};
    TCDatabase &database = *newTable.Database;
    const TCConnection &connection = *database.Connection();
    const int version = connection.ServerVersion;
    const auto Q = [&database](const QString &name) { return database.EscapeIdentifier(name); };
    TClauses t;
    QStringList followUps;
    bool columnsChanged = false;

    // Columns.
    const TCFields &fields = *newTable.FieldList();
    for (int i = 0; i < fields.GetCount(); ++i) {
        const auto *column = dynamic_cast<const TCBaseTableField *>(fields.GetField(i));
        if (!column)
            continue;
        // An empty OriginalName marks a new column. One that names no column of the old table is
        // treated as new as well.
        const TCBaseTableField *old = column->OriginalName.isEmpty() ? nullptr : oldTable->BaseFieldByName(column->OriginalName);
        // Moved is tested separately because a column can change its place while its definition
        // stays equal.
        if (old && column->Equal(old) && !column->Moved)
            continue;
        columnsChanged = true;
        QString clause = QStringLiteral("  ");
        // CHANGE COLUMN takes the old name and then the full definition with the new one, so
        // renames, type changes and moves share one form.
        clause += old ? QStringLiteral("CHANGE COLUMN ") + Q(old->Name) + u' ' : QStringLiteral("ADD COLUMN ");
        clause += ColumnDefinitionSQL(*column, database);
        // A new column may always have a position; with CHANGE COLUMN it is written only from
        // 4.0.1 on.
        if (!old || version >= 40001) {
            const TCField *before = column->FieldBefore;
            if (!before) {
                // No FieldBefore means first place. FIRST is needed for a new column or one that
                // stood behind another before; a column that was already first stays there without
                // it.
                if (!old || old->FieldBefore)
                    clause += QStringLiteral(" FIRST");
            } else if (!old && i == fields.GetCount() - 1) {
                // A new last column needs no position.
            } else if (old && old->FieldBefore && SameText(old->FieldBefore->Name, before->Name) && !column->Moved) {
                // Still behind the same column.
            } else {
                // For columns a, b, c with c moved behind a, this gives CHANGE COLUMN c c with its
                // definition and AFTER a.
                clause += QStringLiteral(" AFTER ") + Q(before->Name);
            }
        }
        t.Add(clause);
    }

    // Keys.
    const QHash<QString, QString> renamed = RenamedColumns(*oldTable, newTable);
    for (int i = 0; i < newTable.Indices->GetCount(); ++i) {
        const TCIndex *key = newTable.Indices->GetIndex(i);
        const TCIndex *old = key->Added ? nullptr : KeyByOriginalName(*oldTable, key->OriginalName, true);
        // The renamed columns go into the comparison, so a key on a that is now called b counts as
        // unchanged if that is its only difference.
        const bool changed = old && !key->Equal(old, renamed);
        // A changed key is added here in its new form, and the drop pass below removes the old one
        // in the same statement.
        if (key->Added || changed || (!old && !key->Added))
            t.Add(QStringLiteral("  ADD ") + key->Definition());
    }

    // Foreign keys. One changed under its own name comes in under a temporary name first and
    // gets its name back in a second statement, so the constraint is never missing.
    TCForeignKeys &newKeys = *newTable.ForeignKeys;
    TCForeignKeys &oldKeys = *oldTable->GetForeignKeys();
    for (int i = 0; i < newKeys.GetCount(); ++i) {
        TCForeignKey *key = newKeys.GetForeignKey(i);
        const TCForeignKey *old = key->Added ? nullptr : ForeignKeyByName(oldKeys, key->OriginalName, false);
        if (old && key->Equal(old))
            continue;
        // For a changed key f the main ALTER adds f_vxtmp and, through the drop pass below,
        // removes f. The follow-up then adds f again and drops f_vxtmp.
        if (old && !key->Name.isEmpty() && SameText(key->Name, old->Name)) {
            const QString name = key->Name;
            // Definition() reads the name from the key, so it is swapped just for this call and
            // must be restored before the follow-up is built. The temporary name has at most 46
            // characters, within the server's limit of 64.
            key->Name = TemporaryName(name);
            t.Add(QStringLiteral("  ADD ") + key->Definition());
            key->Name = name;
            followUps.append(QStringLiteral("ALTER TABLE ") + Q(database.Name) + u'.' + Q(newTable.Name) + LineBreak
                             + QStringLiteral("  ADD ") + key->Definition() + u',' + LineBreak
                             + QStringLiteral("  DROP FOREIGN KEY ") + Q(TemporaryName(name)) + u';');
        } else {
            t.Add(QStringLiteral("  ADD ") + key->Definition());
        }
    }

    // Dropped columns, keys and foreign keys.
    const TCFields &oldFields = *oldTable->FieldList();
    for (int i = 0; i < oldFields.GetCount(); ++i) {
        bool kept = false;
        // A renamed column still matches through OriginalName. Without this a rename would also
        // drop the column, and its data with it.
        for (int j = 0; j < fields.GetCount() && !kept; ++j)
            if (const auto *column = dynamic_cast<const TCBaseTableField *>(fields.GetField(j)))
                kept = SameText(column->OriginalName, oldFields.GetField(i)->Name);
        if (!kept) {
            t.Add(QStringLiteral("  DROP COLUMN ") + Q(oldFields.GetField(i)->Name));
            columnsChanged = true;
        }
    }
    for (int i = 0; i < oldTable->Indices->GetCount(); ++i) {
        const TCIndex *old = oldTable->Indices->GetIndex(i);
        // Added keys are left out of the search: a new key that took over an old name does not
        // keep the old key alive.
        const TCIndex *same = KeyByOriginalName(newTable, old->Name, false);
        if (same && same->Equal(old, renamed))
            continue;
        // The primary key has no name in the model and needs its own form of DROP.
        t.Add(old->Name.isEmpty() && old->Primary ? QStringLiteral("  DROP PRIMARY KEY")
                                                  : QStringLiteral("  DROP INDEX ") + Q(old->Name));
    }
    for (int i = 0; i < oldKeys.GetCount(); ++i) {
        const TCForeignKey *old = oldKeys.GetForeignKey(i);
        const TCForeignKey *same = ForeignKeyByName(newKeys, old->Name, true);
        // Changed keys are dropped as well as missing ones; their new form was added above, if
        // need be under the temporary name.
        if (!same || !same->Equal(old))
            t.Add(QStringLiteral("  DROP FOREIGN KEY ") + Q(old->Name));
    }

    // Definitions kept as text (CHECK constraints, periods): added and dropped as wholes.
    for (const QString &definition : newTable.RawDefinitions)
        if (!oldTable->RawDefinitions.contains(definition))
            t.Add(QStringLiteral("  ADD ") + definition);
    for (const QString &definition : oldTable->RawDefinitions) {
        if (newTable.RawDefinitions.contains(definition))
            continue;
        // A drop needs a name, and the text has one only behind CONSTRAINT.
        TSQLCursor text(definition);
        if (text.SkipKeyword(u"CONSTRAINT"))
            t.Add(QStringLiteral("  DROP CONSTRAINT ") + Q(ReadIdentifier(text)));
    }

    // Compared with case, unlike the column and key names, so a change of case alone is a rename
    // too.
    if (newTable.Name != oldTable->Name)
        t.Add(QStringLiteral("  RENAME TO ") + Q(database.Name) + u'.' + Q(newTable.Name));

    // Options.
    if (newTable.Engine && newTable.Engine != oldTable->Engine)
        t.Add((version >= 40102 ? QStringLiteral("  ENGINE=") : QStringLiteral("  TYPE=")) + newTable.Engine->Name);
    const QString charset = newTable.GetDefaultCharset();
    // A new collation alone also writes the character set, since the two are set by one clause.
    if (!charset.isEmpty() && version >= 40100
        && (!SameText(charset, oldTable->GetDefaultCharset()) || !SameText(newTable.Collation, oldTable->Collation)))
        t.Add(QStringLiteral("  DEFAULT CHARSET=") + charset
              + (newTable.Collation.isEmpty() ? QString() : QStringLiteral(" COLLATE ") + newTable.Collation));
    // Unlike in CREATE TABLE, an empty comment is written too, because leaving it out would keep
    // the old one.
    if (newTable.Comment != oldTable->Comment)
        t.Add(QStringLiteral("  COMMENT=") + connection.EscapeValue(newTable.Comment));
    // Going back to neither setting needs an explicit DEFAULT, or the table would keep its former
    // value.
    if (newTable.PackKeys != oldTable->PackKeys)
        t.Add(newTable.PackKeys == pkUnpacked ? QStringLiteral("  PACK_KEYS=0")
              : newTable.PackKeys == pkPacked ? QStringLiteral("  PACK_KEYS=1")
                                              : QStringLiteral("  PACK_KEYS=DEFAULT"));
    if (newTable.RowType != oldTable->RowType && !newTable.DBRowTypeStr().isEmpty())
        t.Add(QStringLiteral("  ROW_FORMAT=") + newTable.DBRowTypeStr());
    if (newTable.AutoIncrement != oldTable->AutoIncrement && newTable.AutoIncrement > 0)
        t.Add(QStringLiteral("  auto_increment=") + QString::number(newTable.AutoIncrement));
    for (const QString &option : newTable.RawOptions)
        if (!oldTable->RawOptions.contains(option))
            t.Add(QStringLiteral("  ") + QualifiedUnion(option, database));

    QString repartition;
    QStringList maintenance;
    PartitionClauses(*oldTable, newTable, database, repartition, maintenance);

    QStringList statements;
    if (!t.IsEmpty() || !repartition.isEmpty()) {
        // The table still has its old name when this runs; RENAME TO is one of the clauses. The
        // partitioning follows the last clause without a comma, and when there are no clauses it
        // stands alone behind the table name.
        QString alter = QStringLiteral("ALTER TABLE ") + Q(database.Name) + u'.' + Q(oldTable->Name) + LineBreak
            + t.Text() + (repartition.isEmpty() ? QString() : (t.IsEmpty() ? QString() : LineBreak) + repartition)
            + u';';
        // History rows keep their columns: the change applies to this statement only.
        if (columnsChanged && IsSystemVersioned(newTable) && connection.IsMariaDB())
            alter = QStringLiteral("SET STATEMENT system_versioning_alter_history=KEEP FOR ") + alter;
        statements.append(alter);
    }
    // Both lists address the table by its new name, and the follow-ups drop temporary keys that
    // the main ALTER creates, so neither may move in front of it.
    statements.append(maintenance);
    statements.append(followUps);
    return statements;
}

} // namespace vx
