/*
 * Decides for the index and foreign key editors when input is acceptable and converts between what
 * they show and what is stored. Prefix lengths are proposed by one function and reduced by another
 * to what needs storing, and foreign key actions map to list entries through one shared table.
 * Everything works on passed values and keeps no state.
 */
#include "editors/KeyDialogRules.h"

#include "model/FieldTypes.h"

#include <iterator>

namespace vx {

using namespace Qt::StringLiterals;

namespace {

bool SameText(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// The position in this array is the entry number in both conversions below, so its order must
// match the list the user sees.
constexpr TCForeignKeyAction EntryActions[] = {faRestrict, faCascade, faSetNull, faSetDefault, faNoAction};

} // namespace

bool TakesPrefix(TCMySQLFieldType type)
{
    return type == mfChar || type == mfVarChar || type == mfBinary || type == mfVarBinary || IsTextType(type)
        || IsBlobType(type) || type == mfPoint;
}

int ProposedPrefix(TCMySQLFieldType type, int size)
{
    if (type == mfChar || type == mfVarChar)
        return qMax(size, 0);
    return IsTextType(type) || IsBlobType(type) ? 10 : 0;
}

int StoredPrefix(TCMySQLFieldType type, int size, int prefix)
{
    // A prefix covering the whole column is stored as none: for CHAR(20), 20 gives 0 and 10 stays
    // 10. The full length proposed by ProposedPrefix thus stores no prefix.
    if (prefix <= 0 || ((type == mfChar || type == mfVarChar) && prefix == size))
        return 0;
    return prefix;
}

bool FulltextAllowed(const QString &engine, int serverVersion, bool mariaDB, const QList<TCMySQLFieldType> &columns)
{
    const bool engineTakes = engine.isEmpty() || SameText(engine, u"MyISAM"_s) || SameText(engine, u"Aria"_s)
        || (SameText(engine, u"InnoDB"_s) && (mariaDB ? serverVersion >= 100005 : serverVersion >= 50604));
    // An empty column list is refused here, because the loop below would accept it.
    if (!engineTakes || columns.isEmpty() || serverVersion <= 32322)
        return false;
    for (const TCMySQLFieldType type : columns)
        if (type != mfChar && type != mfVarChar && !IsTextType(type))
            return false;
    return true;
}

bool IndexOkAllowed(const TIndexOkInput &input)
{
    if (input.columnCount < 1)
        return false;
    // An existing index needs only a column; the name checks apply to new ones.
    if (!input.isNew)
        return true;
    const bool primary = input.primary || input.name == u"PRIMARY"_s;
    if (primary)
        return !input.tableHasPrimary;
    for (const QString &name : input.otherNames)
        if (!input.name.isEmpty() && SameText(name, input.name))
            return false;
    return true;
}

bool ForeignKeyOkAllowed(const TForeignKeyOkInput &input)
{
    if (input.childCount < 1 || !input.parentTable || input.parentCount < 1)
        return false;
    // An unnamed key, or an existing one keeping its name in any case, skips the duplicate search.
    if (input.name.isEmpty() || (!input.isNew && SameText(input.name, input.ownName)))
        return true;
    for (const QString &name : input.otherNames)
        if (SameText(name, input.name))
            return false;
    return true;
}

bool ForeignKeyReadOnly(bool isNew, int serverVersion) { return !isNew && serverVersion <= 40012; }

TCForeignKeyAction ForeignKeyActionOfEntry(int entry)
{
    // An entry out of range, such as -1 for no selection, falls back to faRestrict, which is also
    // entry 0.
    return entry >= 0 && entry < int(std::size(EntryActions)) ? EntryActions[entry] : faRestrict;
}

int ForeignKeyEntryOfAction(TCForeignKeyAction action)
{
    for (int i = 0; i < int(std::size(EntryActions)); ++i)
        if (EntryActions[i] == action)
            return i;
    return 0;
}

} // namespace vx
