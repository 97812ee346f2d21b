/*
 * Builds the SELECT for one table from a browse query (filter, sort, limit) or from a named index,
 * and loads its rows in growing blocks. Opening runs the first SELECT and notes whether the limit
 * was filled. If so, stepping just past the loaded rows fetches another block and appends it.
 * Sorting happens in memory when all rows are there and no character column is involved, otherwise
 * by reopening with a new ORDER BY. An explicit sort takes precedence over the index name.
 */
#include "access/MySQLTable.h"

#include <QRegularExpression>

#include <algorithm>

namespace vx {

TMySQLTable::TMySQLTable(QObject *owner) : TMySQLDataSet(owner)
{
    CommandType = ctTable;
}

void TMySQLTable::SetFilterSQL(const QString &condition)
{
    if (!TBrowseQuery::IsSingleCondition(condition))
        throw EDatabaseError(QStringLiteral("The filter must be one condition, without \";\" or comments: %1").arg(condition));
    query_.Filter = condition;
}

void TMySQLTable::SetQuery(const TBrowseQuery &query)
{
    // Checked first: a refused filter throws before the sort, limit or index name changes.
    SetFilterSQL(query.Filter);
    // The index name survives only a query without a sort of its own.
    const QString indexName = query.Sort.isEmpty() ? indexName_ : QString();
    query_ = query;
    indexName_ = indexName;
}

void TMySQLTable::SetIndexName(const QString &name)
{
    indexName_ = name;
    query_.Sort.clear();
}

QString TMySQLTable::IndexFieldNames() const
{
    const TMySQLConnection *connection = Connection();
    return connection ? query_.OrderList([connection](const QString &name) { return connection->EscapeIdentifier(name); })
                      : QString();
}

void TMySQLTable::SetIndexFieldNames(const QString &names)
{
    // The direction needs white space before it, so a column named just "desc" stays a name. "a
    // DESC; b" gives a descending and b ascending.
    static const QRegularExpression direction(QStringLiteral(R"(\s+(ASC|DESC)$)"), QRegularExpression::CaseInsensitiveOption);
    query_.Sort.clear();
    for (const QString &entry : names.split(QRegularExpression(QStringLiteral("[,;]")), Qt::SkipEmptyParts)) {
        QString part = entry.trimmed();
        const QRegularExpressionMatch match = direction.match(part);
        const bool descending = match.hasMatch() && match.captured(1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        part.remove(direction);
        query_.Sort.append({Connection() ? Connection()->UnescapeIdentifier(part) : part, !descending});
    }
    indexName_.clear();
}

// Asks the server for the index's columns, matching its name without regard to case and taking
// each as ascending. An unknown name gives an empty list, thus no order. Needs a connection.
QList<TBrowseOrder> TMySQLTable::GetIndexColumns()
{
    TMySQLQuery index;
    index.SetConnection(Connection());
    index.SetCommandText(QStringLiteral("SHOW INDEX FROM ")
                         + (DatabaseName.isEmpty() ? QString() : Connection()->EscapeIdentifier(DatabaseName) + QLatin1Char('.'))
                         + Connection()->EscapeIdentifier(TableName) + QLatin1Char(';'));
    index.Open();
    QList<TBrowseOrder> columns;
    for (; !index.Eof(); index.Next())
        if (index.FieldByName(QStringLiteral("Key_name")).AsString().compare(indexName_, Qt::CaseInsensitive) == 0)
            columns.append({index.FieldByName(QStringLiteral("Column_name")).AsString(), true});
    return columns;
}

QString TMySQLTable::SQLSelect(bool structureOnly)
{
    TMySQLConnection &connection = *Connection();
    QString sql = QStringLiteral("SELECT * FROM ");
    if (!DatabaseName.isEmpty())
        sql += connection.EscapeIdentifier(DatabaseName) + QLatin1Char('.');
    sql += connection.EscapeIdentifier(TableName);
    // Work on a copy: the index columns looked up below must not become the explicit sort in
    // query_.
    TBrowseQuery query = query_;
    if (structureOnly) {
        sql += QStringLiteral(" WHERE 0=1");
        query.Filter.clear();
    }
    if (query.Sort.isEmpty() && !indexName_.isEmpty())
        query.Sort = GetIndexColumns();
    return sql + query.Clauses([&connection](const QString &name) { return connection.EscapeIdentifier(name); },
                               Active() ? LoadedRecordCount() : 0)
         + QLatin1Char(';');
}

void TMySQLTable::InternalOpen()
{
    if (DatabaseName.isEmpty() && Connection())
        DatabaseName = Connection()->DatabaseName();
    limitedDataReceived_ = false;
    lastSelect_ = SQLSelect(false);
    TMySQLDataSet::InternalOpen();
    // Without fields, the column lookups below would have nothing to find.
    if (FieldCount() == 0)
        return;
    TMySQLDataSetSortRanks ranks;
    for (const TBrowseOrder &order : std::as_const(query_.Sort))
        ranks.push_back({&FieldByName(order.Column), order.Ascending});
    SetSortRanks(std::move(ranks));
    ReapplyFilter();
    // A full block only hints at more: with a limit of 1000, 1000 rows leave the question open,
    // 999 settle it.
    limitedDataReceived_ = query_.Limit > 0 && RecordCount() == query_.Limit;
}

bool TMySQLTable::EnsureFetched(qint64 position)
{
    // Only the first position past the loaded rows asks for more, and never while a local filter
    // is on.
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
    // Execute leaves its result in result_, so the open one is set aside and put back on success
    // and failure alike.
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
    // The block asked for matches the rows already there: 1000 loaded and 1000 more keep this
    // true, while 400 more mean the table is exhausted.
    limitedDataReceived_ = next && LoadedRecordCount() - loaded == loaded;
    return LoadedRecordCount() > loaded;
}

void TMySQLTable::Sort(const TMySQLDataSetSortRanks &ranks)
{
    // Empty ranks also go to the server, since memory does not hold the unsorted order.
    const bool local = !ranks.empty() && !limitedDataReceived_
        && std::none_of(ranks.begin(), ranks.end(), [](const TSortRank &rank) { return FieldCodePage(*rank.Field) != 0; });
    if (local) {
        TMySQLDataSet::Sort(ranks);
        return;
    }
    // On the server: a character column sorts by its collation, and rows not loaded yet
    // belong in the order too. The reopen drops the records, so an edit is posted first.
    CheckBrowseMode();
    query_.Sort.clear();
    for (const TSortRank &rank : ranks)
        query_.Sort.append({rank.Field->FieldName, rank.Ascending});
    if (ranks.empty())
        indexName_.clear(); // no order at all: the rows as the server gives them
    // Keeps the fields across the reopen; reset on both paths so that a later close drops them
    // again.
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
