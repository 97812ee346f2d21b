/*
 * Holds one foreign key as names of columns, database and table, and turns it into a display
 * caption, a constraint clause or the result of a comparison. Table() reaches the own table
 * through the list the key points to; Field, Clear, GetCaption and Definition start from it, so
 * each copes with a key that has no list. Text and comparison work on the names alone, while
 * ParentTable is needed only to look up referenced columns.
 */
#include "model/ForeignKey.h"

#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/ForeignKeys.h"

namespace vx {

namespace {

// Parentheses appear only from two names on: a alone gives "a", while a and b give "(a, b)". An
// empty list gives empty text.
QString Names(const QStringList &names, bool unknownMarked)
{
    QStringList shown;
    for (const QString &name : names)
        shown.append(name.isEmpty() && unknownMarked ? QStringLiteral("???") : name);
    const QString joined = shown.join(QStringLiteral(", "));
    return names.size() > 1 ? u'(' + joined + u')' : joined;
}

} // namespace

// The list is set in the initializer because Clear already reads it through Table() to find the
// default parent database.
TCForeignKey::TCForeignKey(TCForeignKeys *foreignKeys) : ForeignKeys(foreignKeys) { Clear(); }

TCBaseTable *TCForeignKey::Table() const { return ForeignKeys ? ForeignKeys->Table : nullptr; }

TCField *TCForeignKey::Field(int index) const
{
    const TCBaseTable *table = Table();
    // The range test stands before the subscript, so a negative index or one past the last name
    // gives null instead of reading outside the list.
    return table && index >= 0 && index < FieldNames.size() ? table->FieldByName(FieldNames[index]) : nullptr;
}

TCField *TCForeignKey::ParentField(int index) const
{
    return ParentTable && index >= 0 && index < ParentFieldNames.size()
        ? ParentTable->FieldByName(ParentFieldNames[index])
        : nullptr;
}

// Name and OriginalName keep their values. The parent database falls back to the own table's, or
// to null and an empty name when there is no table.
void TCForeignKey::Clear()
{
    Added = false;
    FieldNames.clear();
    Match = fmNone;
    OnDelete = OnUpdate = faRestrict;
    const TCBaseTable *table = Table();
    ParentDatabase = table ? table->Database : nullptr;
    ParentDatabaseName = ParentDatabase ? ParentDatabase->Name : QString();
    ParentTable = nullptr;
    ParentTableName.clear();
    ParentFieldNames.clear();
}

void TCForeignKey::Assign(const TCForeignKey &source)
{
    // A source without a list leaves this key attached to the list it already has.
    if (source.ForeignKeys)
        ForeignKeys = source.ForeignKeys;
    OriginalName = source.OriginalName;
    Added = source.Added;
    FieldNames = source.FieldNames;
    Match = source.Match;
    Name = source.Name;
    OnDelete = source.OnDelete;
    OnUpdate = source.OnUpdate;
    ParentDatabase = source.ParentDatabase;
    ParentDatabaseName = source.ParentDatabaseName;
    ParentTable = source.ParentTable;
    ParentTableName = source.ParentTableName;
    ParentFieldNames = source.ParentFieldNames;
}

QString TCForeignKey::GetCaption() const
{
    QString caption = Names(FieldNames, false) + QStringLiteral(" -> ");
    if (ParentTableName.isEmpty()) {
        caption += QStringLiteral("???");
    } else {
        const TCBaseTable *table = Table();
        const QString ownDatabase = table && table->Database ? table->Database->Name : QString();
        const bool otherDatabase = ForeignKeys && ParentDatabaseName != ownDatabase;
        if (otherDatabase)
            caption += ParentDatabaseName + u'.';
        // The prefix is as short as the context allows: "a -> id" for a key into its own table, "a
        // -> t.id" for another table t, "a -> d.t.id" when t lies in another database d.
        if (otherDatabase || !table || ParentTableName != table->Name)
            caption += ParentTableName + u'.';
    }
    return caption + Names(ParentFieldNames, true);
}

// Names are compared without regard to case, columns also by position, so (a, b) differs from (b,
// a). Added, OriginalName and the bound objects don't count; a null argument is unequal.
bool TCForeignKey::Equal(const TCForeignKey *other) const
{
    auto same = [](const QStringList &a, const QStringList &b) {
        // Equal sizes must be settled first, since the loop indexes both lists by the length of
        // the first.
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].toUpper() != b[i].toUpper())
                return false;
        return true;
    };
    return other && same(FieldNames, other->FieldNames) && Match == other->Match
        && Name.toUpper() == other->Name.toUpper() && OnDelete == other->OnDelete && OnUpdate == other->OnUpdate
        && ParentDatabaseName.toUpper() == other->ParentDatabaseName.toUpper()
        && ParentTableName.toUpper() == other->ParentTableName.toUpper()
        && same(ParentFieldNames, other->ParentFieldNames);
}

QString TCForeignKey::ActionText(TCForeignKeyAction action)
{
    switch (action) {
    case faNoAction: return QStringLiteral("NO ACTION");
    case faCascade: return QStringLiteral("CASCADE");
    case faSetNull: return QStringLiteral("SET NULL");
    case faSetDefault: return QStringLiteral("SET DEFAULT");
    case faRestrict: return QStringLiteral("RESTRICT");
    }
    // Reached only with a value outside the enumerators.
    return {};
}

QString TCForeignKey::Definition() const
{
    const TCBaseTable *table = Table();
    const TCDatabase *database = table ? table->Database : nullptr;
    const auto quoted = [database](const QString &name) { return TCDatabase::QuoteName(database, name); };
    auto columns = [&quoted](const QStringList &names) {
        QStringList list;
        for (const QString &name : names)
            list.append(quoted(name));
        return u'(' + list.join(QStringLiteral(", ")) + u')';
    };
    QString s;
    if (!Name.isEmpty())
        s = QStringLiteral("CONSTRAINT ") + quoted(Name) + u' ';
    s += QStringLiteral("FOREIGN KEY ") + columns(FieldNames) + QStringLiteral(" REFERENCES ");
    // Without an own database to compare with, a non-empty parent database name is always written
    // out.
    if (!ParentDatabaseName.isEmpty() && (!database || ParentDatabaseName != database->Name))
        s += quoted(ParentDatabaseName) + u'.';
    s += quoted(ParentTableName) + u' ' + columns(ParentFieldNames);
    if (Match == fmFull)
        s += QStringLiteral(" MATCH FULL");
    else if (Match == fmPartial)
        s += QStringLiteral(" MATCH PARTIAL");
    // RESTRICT is what the server assumes and does not print.
    if (OnDelete != faRestrict)
        s += QStringLiteral(" ON DELETE ") + ActionText(OnDelete);
    if (OnUpdate != faRestrict)
        s += QStringLiteral(" ON UPDATE ") + ActionText(OnUpdate);
    return s;
}

} // namespace vx
