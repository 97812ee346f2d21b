#include "access/MySQLTable.h"

#include <QRegularExpression>

#include <algorithm>

namespace vx {

TMySQLTable::TMySQLTable(QObject *owner) : TMySQLDataSet(owner)
{
    CommandType = ctTable;
}

bool TMySQLTable::IsSingleCondition(const QString &condition)
{
    QChar quote;
    for (qsizetype i = 0; i < condition.size(); ++i) {
        const QChar c = condition.at(i);
        if (!quote.isNull()) {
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
    return quote.isNull();
}

void TMySQLTable::SetFilterSQL(const QString &condition)
{
    if (!IsSingleCondition(condition))
        throw EDatabaseError(QStringLiteral("The filter must be one condition, without \";\" or comments: %1").arg(condition));
    filterSQL_ = condition;
}

void TMySQLTable::SetIndexName(const QString &name)
{
    indexName_ = name;
    indexFieldNames_.clear();
}

void TMySQLTable::SetIndexFieldNames(const QString &names)
{
    indexFieldNames_ = names;
    indexName_.clear();
}

QString TMySQLTable::GetIndexColumns()
{
    TMySQLQuery index;
    index.SetConnection(Connection());
    index.SetCommandText(QStringLiteral("SHOW INDEX FROM ")
                         + (DatabaseName.isEmpty() ? QString() : Connection()->EscapeIdentifier(DatabaseName) + QLatin1Char('.'))
                         + Connection()->EscapeIdentifier(TableName) + QLatin1Char(';'));
    index.Open();
    QStringList columns;
    for (; !index.Eof(); index.Next())
        if (index.FieldByName(QStringLiteral("Key_name")).AsString().compare(indexName_, Qt::CaseInsensitive) == 0)
            columns << Connection()->EscapeIdentifier(index.FieldByName(QStringLiteral("Column_name")).AsString());
    return columns.join(QLatin1Char(','));
}

QString TMySQLTable::SQLSelect(bool structureOnly)
{
    TMySQLConnection &connection = *Connection();
    QString sql = QStringLiteral("SELECT * FROM ");
    if (!DatabaseName.isEmpty())
        sql += connection.EscapeIdentifier(DatabaseName) + QLatin1Char('.');
    sql += connection.EscapeIdentifier(TableName);
    if (structureOnly)
        sql += QStringLiteral(" WHERE 0=1");
    else if (!filterSQL_.isEmpty())
        sql += QStringLiteral(" WHERE ") + filterSQL_;
    if (!indexFieldNames_.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + QString(indexFieldNames_).replace(QLatin1Char(';'), QLatin1Char(','));
    else if (!indexName_.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + GetIndexColumns();
    if (Limit > 0) {
        const qint64 loaded = Active() ? LoadedRecordCount() : 0;
        sql += loaded == 0 ? QStringLiteral(" LIMIT %1,%2").arg(Offset).arg(Limit)
                           : QStringLiteral(" LIMIT %1,%2").arg(loaded + Offset).arg(loaded);
    }
    return sql + QLatin1Char(';');
}

void TMySQLTable::InternalOpen()
{
    if (DatabaseName.isEmpty() && Connection())
        DatabaseName = Connection()->DatabaseName();
    limitedDataReceived_ = false;
    lastSelect_ = SQLSelect(false);
    TMySQLDataSet::InternalOpen();
    if (FieldCount() == 0)
        return;
    TMySQLDataSetSortRanks ranks;
    for (const QString &entry : indexFieldNames_.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        QString part = entry.trimmed();
        const bool descending = part.toUpper().endsWith(QLatin1String("DESC"));
        static const QRegularExpression direction(QStringLiteral(R"(\s+(ASC|DESC)$)"), QRegularExpression::CaseInsensitiveOption);
        part.remove(direction);
        ranks.push_back({&FieldByName(Connection()->UnescapeIdentifier(part)), !descending});
    }
    SetSortRanks(std::move(ranks));
    ReapplyFilter();
    limitedDataReceived_ = Limit > 0 && RecordCount() == Limit;
}

bool TMySQLTable::EnsureFetched(qint64 position)
{
    if (position == LoadedRecordCount() && position > 0 && limitedDataReceived_ && LoadNextRecords && !Filtered()) {
        FetchAll();
        if (!LoadNextBlock())
            return false;
    }
    return TMySQLDataSet::EnsureFetched(position);
}

// The next block, as large as everything loaded so far. A failure is reported; the loaded
// rows stay, and the same block can be asked for again.
bool TMySQLTable::LoadNextBlock()
{
    TMySQLConnection &connection = *Connection();
    const qint64 loaded = LoadedRecordCount();
    lastSelect_ = SQLSelect(false);
    MYSQL_RES *current = std::exchange(result_, nullptr);
    connection.BeginSynchron();
    try {
        Execute();
    } catch (...) {
        connection.EndSynchron();
        result_ = current;
        throw;
    }
    connection.EndSynchron();
    MYSQL_RES *next = std::exchange(result_, current);
    AppendResult(next);
    limitedDataReceived_ = next && LoadedRecordCount() - loaded == loaded;
    return LoadedRecordCount() > loaded;
}

void TMySQLTable::Sort(const TMySQLDataSetSortRanks &ranks)
{
    const bool local = !ranks.empty() && !limitedDataReceived_
        && std::none_of(ranks.begin(), ranks.end(), [](const TSortRank &rank) { return FieldCodePage(*rank.Field) != 0; });
    if (local) {
        TMySQLDataSet::Sort(ranks);
        return;
    }
    // On the server: a character column sorts by its collation, and rows not loaded yet
    // belong in the order too. The reopen drops the records, so an edit is posted first.
    CheckBrowseMode();
    QStringList names;
    for (const TSortRank &rank : ranks)
        names << Connection()->EscapeIdentifier(rank.Field->FieldName) + (rank.Ascending ? QString() : QStringLiteral(" DESC"));
    indexFieldNames_ = names.join(QStringLiteral(", "));
    if (ranks.empty())
        indexName_.clear(); // no order at all: the rows as the server gives them
    KeepDefinitions = true;
    try {
        Close();
        Open();
    } catch (...) {
        KeepDefinitions = false;
        throw;
    }
    KeepDefinitions = false;
}

} // namespace vx
