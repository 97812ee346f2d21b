#include "tools/Find.h"

#include "access/Errors.h"
#include "access/MySQLDataSet.h"
#include "access/MySQLFields.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/ScriptCutter.h"
#include "model/Tables.h"
#include "model/Variables.h"
#include "tools/RegExpr.h"
#include "tools/Replace.h"
#include "tools/ToolsHelpers.h"
#include "tools/ToolsTransaction.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>

namespace vx {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The text LIKE finds literally: its own wildcards and the escape character escaped by "\".
QString LikePattern(const QString &text)
{
    QString pattern;
    pattern.reserve(text.size() + 8);
    pattern += u'%';
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            pattern += u'\\';
        pattern += c;
    }
    pattern += u'%';
    return pattern;
}

// The literal of LikePattern with its ESCAPE clause, both escaped by the connection (which
// knows whether the server takes backslashes in literals).
QString LikeLiteral(TCConnection &connection, const QString &text)
{
    return connection.EscapeValue(LikePattern(text)) + QStringLiteral(" ESCAPE ") +
           connection.EscapeValue(QStringLiteral("\\"));
}

// Values whose bytes are kept as they are (binary, and text without a known code page).
bool KeepsBytes(const TField &field)
{
    return field.DataType() != TFieldType::ftWideString && (IsByteField(field) || field.DataType() == TFieldType::ftMemo ||
                                                            field.DataType() == TFieldType::ftString);
}

// A value as text: decoded for text columns; the server's text for numbers and times (never the
// user's formats); bytes one to one for the rest. None for NULL.
std::optional<QString> FieldText(const TField &field)
{
    if (field.DataType() == TFieldType::ftWideString)
        return field.IsNull() ? std::nullopt : std::optional<QString>(field.AsString());
    const std::optional<QByteArray> bytes = field.Bytes();
    if (!bytes)
        return std::nullopt;
    return QString::fromLatin1(*bytes);
}

// A text of FieldText as an SQL literal of its column: text through the table's field (its code
// page); bytes as a hex literal (characters a replacement brought beyond one byte as UTF-8);
// numbers and times as quoted server text, which the server converts exactly (the field would
// read them in the user's number format).
QString ValueLiteral(const TField &field, const TCField *tableField, TCConnection &connection, const QString &text)
{
    if (field.DataType() == TFieldType::ftWideString)
        return tableField ? tableField->EscapeValue(text) : connection.EscapeValue(text);
    if (!KeepsBytes(field))
        return connection.EscapeValue(text);
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= 0xFF) {
            bytes += char(c.unicode());
            continue;
        }
        qsizetype length = 1;
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            length = 2;
        bytes += QStringView(text).mid(i, length).toUtf8();
        i += length - 1;
    }
    if (bytes.isEmpty())
        return QStringLiteral("''");
    return QStringLiteral("0x") + QString::fromLatin1(bytes.toHex().toUpper());
}

// The primary key's column names; empty without a key.
QStringList PrimaryKeyColumns(TCBaseTable &table)
{
    QStringList names;
    const TCIndices *indices = table.GetIndices();
    const TCIndex *key = indices ? indices->GetPrimaryKey() : nullptr;
    if (key)
        for (int i = 0; i < key->Columns->GetCount(); ++i)
            names.append(key->Columns->GetColumn(i)->FieldName());
    return names;
}

// Leaves silent and synchronous mode on every way out.
class TTableSection {
public:
    explicit TTableSection(TCConnection &connection) : connection_(connection)
    {
        connection_.BeginSilent(true);
        connection_.BeginSynchron();
    }
    ~TTableSection()
    {
        connection_.EndSilent();
        connection_.EndSynchron();
    }
    TTableSection(const TTableSection &) = delete;
    TTableSection &operator=(const TTableSection &) = delete;

private:
    TCConnection &connection_;
};

} // namespace

TTFind::TTFind() = default;

TTFind::~TTFind() = default;

void TTFind::AddTable(TCBaseTable &table)
{
    if (!table.Database || !table.Database->Connection())
        throw std::invalid_argument("a table without database");
    TCConnection *connection = table.Database->Connection();
    if (IndexOf(connection, table.Database->Name, table.Name) >= 0)
        return;
    TTFindItem item;
    item.Connection = connection;
    item.DatabaseName = table.Database->Name;
    item.TableName = table.Name;
    Items.push_back(std::move(item));
}

void TTFind::AddField(TCBaseTable &table, TCField *field)
{
    AddTable(table);
    if (!field)
        return;
    TTFindItem &item = Items[size_t(IndexOf(table.Database->Connection(), table.Database->Name, table.Name))];
    if (!item.FieldNames.contains(field->Name))
        item.FieldNames.append(field->Name);
}

int TTFind::IndexOf(const TCConnection *connection, const QString &databaseName, const QString &tableName) const
{
    for (int i = int(Items.size()) - 1; i >= 0; --i) {
        const TTFindItem &item = Items[size_t(i)];
        if (item.Connection == connection && item.DatabaseName == databaseName && item.TableName == tableName)
            return i;
    }
    return -1;
}

void TTFind::ToolsItem(const TTFindItem &item, TToolsItem &toolsItem) const
{
    toolsItem.Connection = item.Connection;
    toolsItem.DatabaseName = item.DatabaseName;
    toolsItem.TableName = item.TableName;
}

TTReplace *TTFind::Replacing() { return dynamic_cast<TTReplace *>(this); }

TCDatabase *TTFind::DatabaseOf(const TTFindItem &item) const
{
    return item.Connection ? item.Connection->DatabaseByName(item.DatabaseName) : nullptr;
}

TCBaseTable *TTFind::TableOf(const TTFindItem &item) const
{
    TCDatabase *database = DatabaseOf(item);
    return database ? database->BaseTableByName(item.TableName) : nullptr;
}

bool TTFind::DoUpdateGUI(bool force)
{
    if (!OnUpdate)
        return true;
    TToolsProgress progress;
    progress.ObjectsDone = 0;
    progress.ObjectsSum = int(Items.size());
    progress.RecordsDone = 0;
    progress.RecordsSum = 0;
    for (const TTFindItem &item : Items) {
        progress.ObjectsDone += item.Done ? 1 : 0;
        progress.RecordsDone += item.RecordsFound;
        progress.RecordsSum += item.RecordsSum;
    }
    progress.TimeDone = Now() - StartTime;
    ComputeProgress(progress, progress.ObjectsDone == progress.ObjectsSum);
    return OnUpdate(*this, progress, force);
}

void TTFind::Execute()
{
    DoBeforeExecute();
    TAfterExecuteGuard guard(*this);

    // A pattern that does not compile fits no table: reported once, and the run ends.
    regExpr_.reset();
    if (RegExpr && Success == daRetry) {
        regExpr_ = std::make_unique<TRegExpr>();
        const QString fault = regExpr_->Compile(FindText, !MatchCase);
        if (!fault.isEmpty()) {
            TToolsItem none;
            EmptyToolsItem(none);
            TToolsError error;
            MessageError(QStringLiteral("The regular expression is not valid: %1").arg(fault), error);
            DoError(error, none);
            Success = daAbort;
        }
    }

    for (TTFindItem &item : Items) {
        if (Success != daRetry)
            break;
        Item = &item;
        if (!item.Connection)
            continue;
        // Reading the definitions now keeps them from being read under LOCK TABLES later.
        TCSilentSection silent(*item.Connection, false);
        try {
            if (TCBaseTable *table = TableOf(item)) {
                if (TCFields *fields = table->GetFields(); fields && item.FieldNames.isEmpty())
                    for (int i = 0; i < fields->GetCount(); ++i)
                        item.FieldNames.append(fields->GetField(i)->Name);
                table->GetIndices();
                item.RecordsSum = qint32(std::clamp<qint64>(table->Rows, 0, INT32_MAX));
            }
        } catch (const EDatabaseError &e) {
            // A definition the model cannot read: the table is left out.
            item.FieldNames.clear();
            ReportFault(item, e.Message());
        }
        if (!DoUpdateGUI(false))
            Success = daAbort;
    }

    for (TTFindItem &item : Items) {
        if (Success != daRetry)
            break;
        Item = &item;
        if (item.Connection)
            ExecuteTable(item);
        if (Success != daAbort)
            item.Done = true;
        if (Success == daFail)
            Success = daRetry;
        if (!DoUpdateGUI(false))
            Success = daAbort;
    }
    Item = nullptr;

    guard.Done();
    DoAfterExecute();
}

void TTFind::ExecuteTable(TTFindItem &item)
{
    // A table whose definition could not be read has nothing to search.
    if (item.FieldNames.isEmpty())
        return;
    TCConnection &connection = *item.Connection;
    TToolsItem toolsItem;
    ToolsItem(item, toolsItem);
    TTableSection section(connection);

    Step(toolsItem, [&](TToolsError &error) {
        if (connection.SelectDatabase(item.DatabaseName))
            return true;
        DatabaseError(connection, error);
        return false;
    });
    if (Success != daRetry)
        return;
    TCDatabase *database = DatabaseOf(item);
    if (!database || !TableOf(item)) {
        // Gone since it was chosen: nothing to try again.
        TToolsError error;
        MessageError(QStringLiteral("The table %1.%2 does not exist.").arg(item.DatabaseName, item.TableName), error);
        DoError(error, toolsItem);
        if (Success == daRetry)
            Success = daFail;
        return;
    }

    TTReplace *replace = Replacing();
    // Writes go into one transaction per table: autocommit off before LOCK TABLES, COMMIT (or
    // ROLLBACK) before UNLOCK TABLES, so the lock holds until the rows are in.
    std::optional<TToolsTransaction> transaction;
    bool locked = false;
    if (replace) {
        if (replace->Backup) {
            BackupTable(toolsItem);
            if (Success == daFail)
                Success = daRetry;
        }
        transaction.emplace(connection);
        Step(toolsItem, [&](TToolsError &error) {
            if (transaction->Begin())
                return true;
            DatabaseError(connection, error);
            return false;
        });
        if (replace->LockTables && Success == daRetry) {
            QString sql = QStringLiteral("LOCK TABLES ") + database->EscapeIdentifier(item.TableName) +
                          QStringLiteral(" WRITE;");
            StepSQL(toolsItem, sql, [&](TToolsError &error) {
                if (connection.ExecuteSQL(sql)) {
                    locked = true;
                    return true;
                }
                DatabaseError(connection, error);
                return false;
            });
        }
    }

    if (Success == daRetry) {
        // Raised faults (a value the column's character set cannot hold) end this table's
        // writes, not the run; the lock is still released below.
        try {
            if (RegExpr || (!WholeValue && !MatchCase))
                ExecuteDefault(item);
            else if (WholeValue)
                ExecuteWholeValue(item);
            else
                ExecuteMatchCase(item);
        } catch (const EDatabaseError &e) {
            ReportFault(item, e.Message());
            if (Success == daRetry)
                Success = daFail;
        }
        // Row counts and sizes are read again.
        if (replace)
            if (TCDatabase *changed = DatabaseOf(item); changed && changed->Tables)
                changed->Tables->Clear();
    }

    if (transaction && transaction->Open()) {
        bool committed = false;
        if (Success == daRetry)
            committed = Step(toolsItem, [&](TToolsError &error) {
                if (transaction->Commit())
                    return true;
                DatabaseError(connection, error);
                return false;
            });
        if (!committed && transaction->Open() && !transaction->Rollback()) {
            TToolsError error;
            DatabaseError(connection, error);
            DoError(error, toolsItem);
        }
    }
    if (locked) {
        QString sql = QStringLiteral("UNLOCK TABLES;");
        if (!connection.ExecuteSQL(sql)) {
            TToolsError error;
            DatabaseError(connection, error);
            DoSQLError(error, toolsItem, sql);
        }
    }
}

void TTFind::ReportFault(const TTFindItem &item, const QString &text)
{
    TToolsItem toolsItem;
    ToolsItem(item, toolsItem);
    TToolsError error;
    MessageError(text, error);
    DoReport(error, toolsItem);
}

bool TTFind::ExecuteSQL(TTFindItem &item, TMySQLQuery *dataSet, QString &sql)
{
    TCConnection &connection = *item.Connection;
    // Batches are cut to the packet already: sent as they are.
    TMySQLQueries none;
    const bool ok = dataSet ? connection.RunSQL(dataSet, sql) : connection.ExecuteSQLs(sql, none);
    if (ok)
        sql.clear();
    else
        sql.remove(0, std::min(sql.size(), connection.LastExecution().ExecutedSQL.size()));
    sql = sql.trimmed();
    return ok;
}

bool TTFind::RunStatements(TTFindItem &item, QString sql)
{
    TToolsItem toolsItem;
    ToolsItem(item, toolsItem);
    bool complete = true;
    const bool ran = StepSQL(toolsItem, sql, [&](TToolsError &error) {
        if (ExecuteSQL(item, nullptr, sql))
            return true;
        DatabaseError(*item.Connection, error);
        complete = false;
        return false;
    });
    return ran && complete;
}

qint64 TTFind::BatchLimit(TCConnection &connection) const
{
    qint64 limit = 32768;
    if (const TCVariable *packet = connection.VariableByName(QStringLiteral("max_allowed_packet"))) {
        bool ok = false;
        const qint64 bytes = packet->Value.toLongLong(&ok);
        // The packet also carries its header: a batch takes what the cutter would give a piece.
        if (ok && bytes > 0)
            limit = std::min(limit, TCScriptCutter::PieceBudget(bytes));
    }
    return limit;
}

void TTFind::ExecuteMatchCase(TTFindItem &item)
{
    TCConnection &connection = *item.Connection;
    TCDatabase &database = *DatabaseOf(item);
    TToolsItem toolsItem;
    ToolsItem(item, toolsItem);

    const QString pattern = LikeLiteral(connection, FindText);
    QStringList conditions;
    for (const QString &field : std::as_const(item.FieldNames))
        conditions.append(database.EscapeIdentifier(field) + QStringLiteral(" LIKE BINARY ") + pattern);
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + database.EscapeIdentifier(item.TableName) +
                  QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" OR "));

    TMySQLQuery query;
    bool opened = false;
    StepSQL(toolsItem, sql, [&](TToolsError &error) {
        opened = ExecuteSQL(item, &query, sql);
        if (opened)
            return true;
        DatabaseError(connection, error);
        return false;
    });
    if (opened && query.Active() && !query.Eof() && query.FieldCount() > 0)
        item.RecordsFound = query.Fields().front()->AsString().toInt();
}

QString TTFind::WholeValueCondition(TCDatabase &database, const QString &field) const
{
    const QString literal = database.Connection()->EscapeValue(FindText);
    // "=" follows the column's collation: only a binary comparison tells "abc" from "ABC". The
    // column is made the binary string: a number column compared with a text that is no number
    // would warn, and strict mode makes that warning an UPDATE's error.
    if (MatchCase)
        return QStringLiteral("BINARY ") + database.EscapeIdentifier(field) + QLatin1Char('=') + literal;
    return QStringLiteral("UCASE(") + database.EscapeIdentifier(field) + QStringLiteral(")=UCASE(") + literal +
           QLatin1Char(')');
}

void TTFind::ExecuteWholeValue(TTFindItem &item)
{
    TCConnection &connection = *item.Connection;
    TCDatabase &database = *DatabaseOf(item);
    TToolsItem toolsItem;
    ToolsItem(item, toolsItem);

    QStringList conditions;
    for (const QString &field : std::as_const(item.FieldNames))
        conditions.append(WholeValueCondition(database, field));
    const QString table = database.EscapeIdentifier(item.TableName);
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + table + QStringLiteral(" WHERE ") +
                  conditions.join(QStringLiteral(" OR ")) + QLatin1Char(';') + CRLF;

    TMySQLQuery query;
    bool opened = false;
    StepSQL(toolsItem, sql, [&](TToolsError &error) {
        opened = ExecuteSQL(item, &query, sql);
        if (opened)
            return true;
        DatabaseError(connection, error);
        return false;
    });
    if (Success == daRetry && opened && query.Active() && !query.Eof() && query.FieldCount() > 0)
        item.RecordsFound = query.Fields().front()->AsString().toInt();
    query.Close();

    TTReplace *replace = Replacing();
    if (!replace || Success != daRetry)
        return;
    TCBaseTable *base = TableOf(item);
    QString batch;
    for (const QString &field : std::as_const(item.FieldNames)) {
        const TCField *column = base ? base->FieldByName(field) : nullptr;
        const QString value = column ? column->EscapeValue(replace->ReplaceText)
                                     : connection.EscapeValue(replace->ReplaceText);
        batch += QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + database.EscapeIdentifier(field) +
                 QLatin1Char('=') + value + QStringLiteral(" WHERE ") + WholeValueCondition(database, field) +
                 QLatin1Char(';') + CRLF;
    }
    RunStatements(item, batch);
    // The rows counted are the rows replaced.
    item.RecordsSum = item.RecordsFound;
}

void TTFind::ExecuteDefault(TTFindItem &item)
{
    TCConnection &connection = *item.Connection;
    TCDatabase &database = *DatabaseOf(item);
    TToolsItem toolsItem;
    ToolsItem(item, toolsItem);
    TTReplace *replace = Replacing();

    TCBaseTable *table = TableOf(item);
    QStringList keyColumns = table ? PrimaryKeyColumns(*table) : QStringList();
    // Rows are written back by their primary key: without one, nothing can be replaced.
    while (replace && Success == daRetry && keyColumns.isEmpty()) {
        TToolsError error;
        NoPrimaryIndexError(error);
        DoError(error, toolsItem);
        if (Success == daRetry) {
            // The definition is read again: a key may have been added meanwhile.
            if (database.Tables)
                database.Tables->Clear();
            table = TableOf(item);
            keyColumns = table ? PrimaryKeyColumns(*table) : QStringList();
        }
    }
    if (Success != daRetry || !table)
        return;

    QString select;
    if (replace || RegExpr) {
        // Every column by name: "*" leaves out INVISIBLE ones.
        QStringList columns;
        for (const QString &key : std::as_const(keyColumns))
            if (!item.FieldNames.contains(key, Qt::CaseInsensitive))
                columns.append(database.EscapeIdentifier(key));
        for (const QString &field : std::as_const(item.FieldNames))
            columns.append(database.EscapeIdentifier(field));
        // The key once more, read exactly, behind the rest: ReplaceRows finds rows by it.
        if (replace)
            for (const QString &key : std::as_const(keyColumns)) {
                const TCField *column = table->FieldByName(key);
                const QString name = database.EscapeIdentifier(key);
                columns.append(column ? ExactKeyExpression(*column, name) : name);
            }
        select = columns.join(QLatin1Char(','));
    } else {
        select = QStringLiteral("COUNT(*)");
    }

    // The server only preselects for a regular expression: without MatchCase it must not decide
    // on case by the column's collation, which could leave out rows the client matches.
    const QString condition =
        RegExpr ? QStringLiteral(" REGEXP ") +
                      connection.EscapeValue(MatchCase ? FindText : QStringLiteral("(?i)") + FindText)
                : QStringLiteral(" LIKE ") + LikeLiteral(connection, FindText);
    QStringList conditions;
    for (const QString &field : std::as_const(item.FieldNames))
        conditions.append(database.EscapeIdentifier(field) + condition);
    QString sql = QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") +
                  database.EscapeIdentifier(item.TableName) + QStringLiteral(" WHERE ") +
                  conditions.join(QStringLiteral(" OR "));

    // Replace writes while it reads: its rows are stored first. It writes its own statements:
    // the stored rows ask nothing about the table's keys, which would also clear the read's
    // warnings.
    std::unique_ptr<TMySQLQuery> query;
    if (replace) {
        auto stored = std::make_unique<TMySQLDataSet>();
        stored->SetAutoUpdateMode(false);
        query = std::move(stored);
    } else {
        query = std::make_unique<TMySQLQuery>();
    }
    bool opened = false;
    StepSQL(toolsItem, sql, [&](TToolsError &error) {
        opened = ExecuteSQL(item, query.get(), sql);
        if (opened)
            return true;
        DatabaseError(connection, error);
        return false;
    });
    if (Success != daRetry || !opened || !query->Active())
        return;
    undecided_ = 0;
    undecidedMessage_.clear();

    if (query->Eof()) {
        item.RecordsFound = 0;
        query->Close();
        NoteServerUndecided(connection);
    } else if (!RegExpr && !replace) {
        item.RecordsFound = query->FieldCount() > 0 ? query->Fields().front()->AsString().toInt() : 0;
    } else if (!replace) {
        std::vector<const TField *> searched;
        for (const QString &name : std::as_const(item.FieldNames))
            if (const TField *field = query->FindField(name))
                searched.push_back(field);
        qint32 found = 0;
        for (; !query->Eof(); query->Next()) {
            for (const TField *field : searched) {
                const std::optional<QString> text = FieldText(*field);
                QString fault;
                const bool match = text && regExpr_->Match(*text, !WholeValue, &fault);
                if (!fault.isEmpty())
                    NoteUndecided(fault);
                if (match) {
                    ++found;
                    break;
                }
            }
        }
        item.RecordsFound = found;
        query->Close();
        NoteServerUndecided(connection);
    } else {
        item.RecordsFound = 0;
        ReplaceRows(item, *table, *query);
    }
    item.RecordsSum = item.RecordsFound;
    if (undecided_ > 0)
        ReportFault(item, QStringLiteral("The regular expression could not be applied to %1 values (%2): they were "
                                         "neither counted nor changed.")
                              .arg(undecided_)
                              .arg(undecidedMessage_));
}

void TTFind::NoteUndecided(const QString &message)
{
    if (!undecided_++)
        undecidedMessage_ = message;
}

void TTFind::NoteServerUndecided(TCConnection &connection)
{
    // The server's REGEXP takes a value it cannot decide as no match, with warning 1139.
    // Asked whatever the warning count says: a streamed read learns it only at its end.
    if (!RegExpr)
        return;
    TCSilentSection silent(connection, false);
    TMySQLQuery warnings;
    if (!connection.RunSQL(&warnings, QStringLiteral("SHOW WARNINGS")) || !warnings.Active() ||
        warnings.FieldCount() < 3)
        return;
    for (; !warnings.Eof(); warnings.Next())
        if (warnings.Fields().at(1)->AsString() == QLatin1String("1139"))
            NoteUndecided(warnings.Fields().at(2)->AsString());
}

void TTFind::ReplaceRows(TTFindItem &item, TCBaseTable &table, TMySQLQuery &rows)
{
    TCConnection &connection = *item.Connection;
    TCDatabase &database = *table.Database;
    const QString replaceText = Replacing()->ReplaceText;

    auto &stored = static_cast<TMySQLDataSet &>(rows);
    stored.FetchAll();
    item.RecordsSum = qint32(std::min<qint64>(stored.RecordCount(), INT32_MAX));
    // Before any write: the warnings are those of the read.
    NoteServerUndecided(connection);

    struct TColumn {
        const TField *Field;
        const TCField *TableField;
        QString Name;
    };
    std::vector<TColumn> searched, keys;
    for (const QString &name : std::as_const(item.FieldNames))
        if (const TField *field = rows.FindField(name))
            searched.push_back({field, table.FieldByName(name), database.EscapeIdentifier(name)});
    // The exact reads of the key close the row (ExecuteDefault): their texts are the server's.
    const QStringList keyNames = PrimaryKeyColumns(table);
    const auto &all = rows.Fields();
    if (keyNames.isEmpty() || all.size() < size_t(keyNames.size()))
        return;
    for (qsizetype k = 0; k < keyNames.size(); ++k)
        keys.push_back({all[all.size() - size_t(keyNames.size()) + size_t(k)].get(), table.FieldByName(keyNames.at(k)),
                        database.EscapeIdentifier(keyNames.at(k))});
    const QString target = QStringLiteral("UPDATE ") + database.EscapeIdentifier(database.Name) + QLatin1Char('.') +
                           database.EscapeIdentifier(table.Name) + QStringLiteral(" SET ");

    const qint64 limit = BatchLimit(connection);
    const bool several = connection.GetMultiStatements();
    QString batch;
    qint64 batchBytes = 0;
    auto send = [&] {
        if (batch.isEmpty())
            return;
        RunStatements(item, batch);
        batch.clear();
        batchBytes = 0;
        if (!DoUpdateGUI(true))
            Success = daAbort;
    };

    QStringList assignments;
    for (; Success == daRetry && !rows.Eof(); rows.Next()) {
        assignments.clear();
        for (const TColumn &column : searched) {
            const std::optional<QString> old = FieldText(*column.Field);
            if (!old)
                continue;
            QString value;
            if (RegExpr) {
                QString fault;
                value = regExpr_->Replace(*old, replaceText, !WholeValue, &fault);
                if (!fault.isEmpty()) {
                    NoteUndecided(fault);
                    continue;
                }
            } else if (!FindText.isEmpty()) {
                value = QString(*old).replace(FindText, replaceText, Qt::CaseInsensitive);
            } else {
                continue;
            }
            if (value != *old)
                assignments.append(column.Name + QLatin1Char('=') +
                                   ValueLiteral(*column.Field, column.TableField, connection, value));
        }
        if (Success != daRetry)
            break;
        if (assignments.isEmpty())
            continue;
        ++item.RecordsFound;
        QStringList where;
        for (const TColumn &key : keys)
            where.append(key.Name + QLatin1Char('=') +
                         ValueLiteral(*key.Field, key.TableField, connection, FieldText(*key.Field).value_or(QString())));
        const QString statement = target + assignments.join(QLatin1Char(',')) + QStringLiteral(" WHERE ") +
                                  where.join(QStringLiteral(" AND ")) + QLatin1Char(';') + CRLF;
        const qint64 bytes = TCScriptCutter::EncodedSize(statement, connection.CodePage());
        if (!batch.isEmpty() && (!several || batchBytes + bytes >= limit))
            send();
        if (Success != daRetry)
            break;
        batch += statement;
        batchBytes += bytes;
    }
    if (Success == daRetry)
        send();
}

} // namespace vx
