/*
 * Decides from plain values whether the partition, trigger and database editors may accept their
 * input, and formats a database's size. The trigger's OK rule first passes the statement through
 * TriggerStatementAllowed and only then looks at the names. Nothing is kept between calls.
 */
#include "editors/ObjectDialogRules.h"

#include "access/SQLUtils.h"
#include "editors/SingleStatement.h"
#include "model/ServerStatements.h"

namespace vx {

using namespace Qt::StringLiterals;

bool PartitionOkAllowed(const TPartitionInput &input)
{
    if (input.expression.isEmpty())
        return false;
    if (input.name.isEmpty())
        return true;
    // The list of taken names includes the partition's own, so this must come before the search.
    if (!input.ownName.isEmpty() && input.name.compare(input.ownName, Qt::CaseInsensitive) == 0)
        return true;
    return !input.takenNames.contains(input.name, input.lowerCaseNames ? Qt::CaseInsensitive : Qt::CaseSensitive);
}

bool TriggerStatementAllowed(const QString &text, TSQLQuoting quoting)
{
    // simplified() makes every run of blanks and line breaks one blank.
    if (SQLTrimStmt(text).left(200).simplified().startsWith(u"CREATE TRIGGER"_s, Qt::CaseInsensitive))
        return false;
    return IsSingleStatement(text, {QString()}, quoting);
}

bool TriggerOkAllowed(const TTriggerInput &input)
{
    if (input.name.isEmpty() || !TriggerStatementAllowed(input.statement, input.quoting))
        return false;
    if (!input.takenNames.contains(input.name, Qt::CaseInsensitive))
        return true;
    if (input.isNew)
        return false;
    const bool own = input.name == input.ownName
                     || (input.lowerCaseNames && input.name.compare(input.ownName, Qt::CaseInsensitive) == 0);
    if (!own)
        return false;
    // Another trigger may differ from this one only in case: with "a" and "A" both stored, editing
    // "a" is refused because of "A".
    for (const QString &taken : input.takenNames)
        if (taken != input.ownName && taken.compare(input.name, Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

bool DatabaseNameEditable(bool isNew, int serverVersion, bool isMariaDB)
{
    return isNew || CanRenameDatabase(serverVersion, isMariaDB);
}

QString DatabaseSizeText(qint64 kib, const QLocale &locale)
{
    // The unit changes at ten of the next one, and divisions drop the rest: 10239 stays in KB,
    // 10240 gives 10 MB, 10485759 gives 10239 MB and 10485760 gives 10 GB.
    if (kib < 10240)
        return locale.toString(kib) + u" KB"_s;
    if (kib < 10485760)
        return locale.toString(kib / 1024) + u" MB"_s;
    return locale.toString(kib / 1024 / 1024) + u" GB"_s;
}

} // namespace vx
