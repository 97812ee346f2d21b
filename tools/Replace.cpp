/*
 * Replaces literal text in a table with a single UPDATE, so that no row travels to the client.
 * Every field of the item becomes one assignment, and the statement has no WHERE clause.
 */
#include "tools/Replace.h"

#include "model/Connection.h"
#include "model/Database.h"

namespace vx {

void TTReplace::ExecuteMatchCase(TTFindItem &item)
{
    TCConnection &connection = *item.Connection;
    TCDatabase &database = *DatabaseOf(item);
    const QString find = connection.EscapeValue(FindText);
    const QString replacement = connection.EscapeValue(ReplaceText);
    QStringList assignments;
    // For a field a, "x" and "y" give a=REPLACE(a,'x','y'), with the name and both values escaped.
    for (const QString &field : std::as_const(item.FieldNames)) {
        const QString name = database.EscapeIdentifier(field);
        assignments.append(name + QStringLiteral("=REPLACE(") + name + QLatin1Char(',') + find + QLatin1Char(',') +
                           replacement + QLatin1Char(')'));
    }
    const QString sql = QStringLiteral("UPDATE ") + database.EscapeIdentifier(item.TableName) + QStringLiteral(" SET ") +
                        assignments.join(QLatin1Char(',')) + QLatin1Char(';');
    // A negative count of affected rows is taken as 0.
    if (RunStatements(item, sql))
        item.RecordsFound = item.RecordsSum = qMax(0, connection.LastExecution().RowsAffected);
}

} // namespace vx
