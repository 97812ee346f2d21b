/*
 * Builds the tail of a browse SELECT and checks a typed filter. Clauses adds the parts in the
 * order SQL demands and omits unset ones, while OrderList passes column names through the caller's
 * escaping function. The filter is inserted as typed: Clauses does not call IsSingleCondition, so
 * that check is a separate step.
 */
#include "access/BrowseQuery.h"

#include <QStringList>

namespace vx {

QString TBrowseQuery::OrderList(const std::function<QString(const QString &)> &escapeIdentifier) const
{
    QStringList terms;
    terms.reserve(Sort.size());
    for (const TBrowseOrder &order : Sort)
        terms << escapeIdentifier(order.Column) + (order.Ascending ? QString() : QStringLiteral(" DESC"));
    return terms.join(QStringLiteral(", "));
}

QString TBrowseQuery::Clauses(const std::function<QString(const QString &)> &escapeIdentifier, qint64 loaded) const
{
    QString sql;
    if (!Filter.isEmpty())
        sql += QStringLiteral(" WHERE ") + Filter;
    if (!Sort.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + OrderList(escapeIdentifier);
    // With Offset 20 and Limit 100 the first read is LIMIT 20,100; with 100 rows loaded it becomes
    // LIMIT 120,100, with 200 LIMIT 220,200.
    if (Limit > 0)
        sql += loaded == 0 ? QStringLiteral(" LIMIT %1,%2").arg(Offset).arg(Limit)
                           : QStringLiteral(" LIMIT %1,%2").arg(loaded + Offset).arg(loaded);
    return sql;
}

bool TBrowseQuery::IsSingleCondition(const QString &condition)
{
    QChar quote;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar c = condition.at(i);
        if (!quote.isNull()) {
            // A backslash hides the next character, so \' does not end a string; inside backticks
            // it is an ordinary character.
            if (c == QLatin1Char('\\') && quote != QLatin1Char('`'))
                ++i;
            else if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`'))
            quote = c;
        else if (c == QLatin1Char(';') || c == QLatin1Char('#'))
            return false;
        else if (c == QLatin1Char('-') && condition.mid(i, 2) == QLatin1String("--"))
            return false;
        else if (c == QLatin1Char('/') && condition.mid(i, 2) == QLatin1String("/*"))
            return false;
    }
    // A quote left open is refused. A doubled quote passes, as it closes and reopens at once.
    return quote.isNull();
}

} // namespace vx
