/*
 * Runs an import in two passes over a list of tables: row counts for the progress first, then
 * structure and rows table by table. The table in work is held in current_, which supplies the
 * name for reports, and the inherited Success steers the run: daRetry means go on, daFail gives up
 * one table, daAbort ends the loop. The structure step leaves the created columns' names in
 * Fields, and the data step maps source columns to them by position. Rows then travel as INSERT
 * statements or as one load file, with key, lock and transaction statements placed around them in
 * a fixed order.
 */
#include "tools/ImportODBC.h"

#include "access/Errors.h"
#include "access/odbc/ODBCSource.h"
#include "access/odbc/ODBCStatement.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Field.h"
#include "model/FieldTypes.h"
#include "model/Tables.h"
#include "tools/LoadDataFile.h"
#include "tools/ODBCTableDefinition.h"
#include "tools/ToolsHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace vx {

namespace {

// Milliseconds appear only when there are some: 12:30:05 stays "12:30:05", while a quarter second
// more gives "12:30:05.250".
QString TimeText(const QTime &time)
{
    return time.toString(time.msec() ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("HH:mm:ss"));
}

// A value as the server reads it, whatever the locale; nothing is NULL.
std::optional<QString> ValueText(const QVariant &value, TCMySQLFieldType type)
{
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double: {
        const double number = value.toDouble();
        // NaN and the infinities have no SQL number literal, so they become NULL instead of a word
        // the server would reject.
        if (!std::isfinite(number))
            return std::nullopt;
        // The fewest digits that read back as the same double: 0.1 gives "0.1", not a tail of
        // rounding digits. QString::number writes a point whatever the locale.
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::QDate: return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime: return TimeText(value.toTime());
    case QMetaType::QDateTime: {
        // The source's wall-clock fields, kept in UTC.
        const QDateTime dateTime = value.toDateTime();
        const QString date = dateTime.date().toString(QStringLiteral("yyyy-MM-dd"));
        // The target column decides how much of a timestamp is sent: 2024-03-05 14:30:00 gives
        // "2024-03-05" for mfDate, "14:30:00" for mfTime and both parts for any other type.
        if (type == mfDate)
            return date;
        if (type == mfTime)
            return TimeText(dateTime.time());
        return date + u' ' + TimeText(dateTime.time());
    }
    default: return value.toString(); // integers (BIT too) as digits, texts as they are
    }
}

// The value as an SQL literal for a VALUES list. The order of the tests matters: NULL first, then
// raw bytes, then plain numbers, and only what is left goes through the field's own escaping.
QString InsertValue(const QVariant &value, const TCField &field)
{
    const std::optional<QString> text = ValueText(value, field.FieldType);
    if (!text)
        return QStringLiteral("NULL");
    // For bytes the text from ValueText served only the NULL test. The literal is built from the
    // bytes themselves, so 00 FF becomes X'00ff' and passes through no character set.
    if (value.typeId() == QMetaType::QByteArray)
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + u'\'';
    // Bare, past the user's decimal separator that the field's escaping would look for.
    if (IsDecimalType(field.FieldType) && IsNumberLiteral(*text))
        return *text;
    return field.EscapeValue(*text);
}

// The counterpart of InsertValue for the load file: the bare text without SQL quoting, with
// nullopt standing for NULL.
std::optional<QString> FileValue(const QVariant &value, const TCField &field)
{
    std::optional<QString> text = ValueText(value, field.FieldType);
    // Empty text is no number: NULL, as the INSERT path sends it.
    if (text && text->isEmpty() && (IsIntegerType(field.FieldType) || IsDecimalType(field.FieldType)))
        return std::nullopt;
    return text;
}

bool IsBinarySource(qint16 type) { return type == SQL_BINARY || type == SQL_VARBINARY || type == SQL_LONGVARBINARY; }

// Target types that hold bytes or bits instead of text. CopyRows asks this of the destination and
// IsBinarySource of the source; either one is enough to rule the load file out.
bool IsByteType(TCMySQLFieldType type)
{
    return type == mfBinary || type == mfVarBinary || IsBlobType(type) || type == mfBit || IsGeometryType(type);
}

} // namespace

// The source is kept by reference, so it must outlive this object.
TTImportODBC::TTImportODBC(TODBCSource &source, bool loadDataFile, TCDatabase &database)
    : TTImport(*database.Connection(), &database), Source(source), LoadDataFile(loadDataFile)
{}

TTImportODBC::~TTImportODBC() = default;

// Must not be called while Execute runs: current_ and the loops there refer to elements of Items,
// which push_back may move.
void TTImportODBC::Add(const QString &destinationTable, const QString &sourceTable)
{
    TTImportODBCItem item;
    item.TableName = destinationTable;
    item.SourceTableName = sourceTable;
    Items.push_back(item);
}

// Names the table in work for messages. ExecuteData also looks its destination up by this name, so
// the fallback to the source's name matters beyond reporting.
void TTImportODBC::ToolsItem(TToolsItem &item)
{
    TTImport::ToolsItem(item);
    if (current_)
        item.TableName = current_->TableName.isEmpty() ? current_->SourceTableName : current_->TableName;
}

// Adds up all tables each time instead of keeping running totals. With one table at 100 of 100
// rows and another at 40 of 200, it reports 140 of 300 rows. False means the handler wants the run
// to stop; without a handler the run goes on.
bool TTImportODBC::DoUpdateGUI(bool force)
{
    TToolsProgress progress;
    progress.ObjectsSum = qint32(Items.size());
    progress.ObjectsDone = 0;
    progress.RecordsDone = 0;
    progress.RecordsSum = 0;
    for (const TTImportODBCItem &item : Items) {
        progress.ObjectsDone += item.Done ? 1 : 0;
        progress.RecordsDone += item.RecordsDone;
        progress.RecordsSum += item.RecordsSum;
    }
    progress.TimeDone = Now() - StartTime;
    ComputeProgress(progress, progress.ObjectsDone == progress.ObjectsSum);
    return !OnUpdate || OnUpdate(*this, progress, force);
}

void TTImportODBC::Execute()
{
    TAfterExecuteGuard guard(*this);
    DoBeforeExecute();
    // Counted for all tables before the first one is copied, so that the total does not grow
    // during the run.
    if (Data)
        for (TTImportODBCItem &item : Items) {
            try {
                item.RecordsSum = Source.RecordCount(item.SourceTableName);
            } catch (const EDatabaseError &) {
                // Only the progress lacks it; reading the table reports what is wrong.
                item.RecordsSum = 0;
            }
        }
    for (TTImportODBCItem &item : Items) {
        if (Success == daAbort)
            break;
        current_ = &item;
        // Clears the daFail of a table skipped before; otherwise this table's rows would be
        // skipped too. An abort never gets here, because it is tested first.
        Success = daRetry;
        if (Structure)
            ExecuteStructure(item);
        // A table whose structure step failed gets no rows, even if one of that name is already
        // there.
        if (Success == daRetry && Data)
            ExecuteData(item);
        // A skipped table counts as done too, so the progress can still reach its full number of
        // objects.
        item.Done = Success != daAbort;
    }
    current_ = nullptr;
    // A skipped table does not take back the others.
    if (Success == daFail)
        Success = daRetry;
    DoAfterExecute();
    guard.Done();
}

// Reads the definition from the source, builds a table model from it and has the database create
// it. On success it also prepares ExecuteData: the final table name goes into the item and the
// column names into Fields.
void TTImportODBC::ExecuteStructure(TTImportODBCItem &item)
{
    TToolsItem toolsItem;
    ToolsItem(toolsItem);
    TODBCTableDefinition definition;
    if (!Step(toolsItem, [&](TToolsError &error) {
            try {
                definition = TODBCTableDefinition::Read(Source, item.SourceTableName);
            } catch (const EDatabaseError &e) {
                // The driver's diagnostics, or a column of a type nothing here holds: this table only.
                MessageError(e.Message(), error);
                return false;
            }
            // A definition without columns is treated as a failed read, since no table can be
            // created from it.
            if (!definition.Fields.empty())
                return true;
            MessageError(QStringLiteral("Can't read column definition from NewTable \"%1\"!").arg(item.SourceTableName),
                         error);
            return false;
        }))
        return;
    // Notes do not stop the table: they are reported, and creation goes on unless the answer is to
    // abort.
    if (!definition.Notes.isEmpty()) {
        TToolsError error;
        MessageError(definition.Notes.join(u'\n'), error);
        DoReport(error, toolsItem);
        if (Success == daAbort)
            return;
    }

    const QString name = item.TableName.isEmpty() ? item.SourceTableName : item.TableName;
    TCBaseTable table(Database, name);
    table.Clear(Database);
    table.Name = name;
    table.SkipRead = true;
    if (!Charset.isEmpty())
        table.SetDefaultCharset(Charset);
    table.Collation = Collation;
    if (!Engine.isEmpty())
        table.Engine = Connection.EngineByName(Engine);
    table.RowType = RowType;
    // A new table counts as parsed: the row format goes into its text only when marked as given.
    table.RowTypeInText = RowType != rfUnknown;
    // Only the first key is looked at, so a primary key is recognised here only when it leads the
    // list. The pointer refers into definition.Keys, which must stay unchanged while it is used.
    const TODBCKeyDefinition *primary =
        !definition.Keys.empty() && definition.Keys.front().Primary ? &definition.Keys.front() : nullptr;
    // AddField returns the field as the table holds it, and the next one names it as its
    // predecessor. This chain keeps the source's column order; the first field has none before it.
    TCField *before = nullptr;
    for (const TODBCFieldDefinition &source : definition.Fields) {
        TCBaseTableField field(table.GetBaseFields());
        field.Name = source.Name;
        field.FieldType = source.FieldType;
        field.Size = source.Size;
        field.Decimals = source.Decimals;
        field.Unsigned = source.Unsigned;
        // The server refuses a primary key column declared NULL; some catalogs say it is.
        field.NullAllowed = source.NullAllowed && !(primary && primary->Columns.contains(source.Name));
        field.AutoIncrement = source.AutoIncrement;
        field.Default = source.Default;
        field.Comment = source.Comment;
        field.FieldBefore = before;
        before = table.GetBaseFields()->AddField(field);
    }
    // Keys come after all fields, because their columns are looked up by name in the finished
    // field list.
    for (const TODBCKeyDefinition &source : definition.Keys) {
        TCIndex key(table.Indices.get());
        key.Name = source.Primary ? QString() : source.Name;
        key.Primary = source.Primary;
        key.Unique = source.Unique || source.Primary;
        for (const QString &columnName : source.Columns) {
            TCIndexColumn column(key.Columns.get());
            column.Field = table.FieldByName(columnName);
            key.Columns->AddColumn(column);
        }
        table.Indices->AddIndex(key);
    }

    if (!Step(toolsItem, [&](TToolsError &error) {
            if (Database->AddTable(table))
                return true;
            DatabaseError(Connection, error);
            return false;
        }))
        return;
    item.TableName = name;
    // Replaces whatever mapping was set before: with Structure on, Fields is filled anew for each
    // created table, one name per source column in the same order.
    Fields.clear();
    for (int i = 0; i < table.FieldList()->GetCount(); ++i)
        Fields.append(table.FieldList()->GetField(i)->Name);
}

// Resolves the target fields, opens a SELECT on the source table and hands both to CopyRows. Each
// step that fails is reported and leaves the table without rows.
void TTImportODBC::ExecuteData(TTImportODBCItem &item)
{
    TToolsItem toolsItem;
    ToolsItem(toolsItem);
    TCBaseTable *table = nullptr;
    std::vector<TCField *> fields;
    if (!Step(toolsItem, [&](TToolsError &error) {
            table = Database->BaseTableByName(toolsItem.TableName);
            TCFields *list = table ? table->GetFields() : nullptr;
            if (!list) {
                MessageError(QStringLiteral("Table \"%1\" not found.").arg(toolsItem.TableName), error);
                return false;
            }
            // Emptied on each run of the lambda, so that a repeated attempt does not append to the
            // fields of an earlier one.
            fields.clear();
            if (Fields.isEmpty())
                for (int i = 0; i < list->GetCount(); ++i)
                    fields.push_back(list->GetField(i));
            for (const QString &name : Fields) {
                // An empty name leaves its source column out.
                fields.push_back(name.isEmpty() ? nullptr : table->FieldByName(name));
                if (!fields.back() && !name.isEmpty()) {
                    MessageError(QStringLiteral("Field \"%1\" not found in \"%2\".").arg(name, table->Name), error);
                    return false;
                }
            }
            return true;
        }))
        return;

    std::unique_ptr<TODBCStatement> statement;
    if (!Step(toolsItem, [&](TToolsError &error) {
            try {
                // Lets go of a statement left by a failed attempt before a new one is opened on
                // the same source.
                statement.reset();
                statement = std::make_unique<TODBCStatement>(Source);
                // The mapping goes by position, so it relies on SELECT * giving the columns in the
                // order the table was defined.
                statement->Execute(QStringLiteral("SELECT * FROM ") + Source.QuoteIdentifier(item.SourceTableName));
                return true;
            } catch (const EDatabaseError &e) {
                MessageError(e.Message(), error);
                return false;
            }
        }))
        return;

    CopyRows(*statement, *table, fields, item);
    // The count taken at the start may differ from what was copied; setting both equal lets the
    // finished table count as complete.
    item.RecordsSum = item.RecordsDone;
    // Read again, with the new row count; the table and its fields are gone from here on. A
    // table that was there before stays: its caller still holds it.
    if (Structure && Database->Tables)
        Database->Tables->Clear();
}

// Wraps the row transfer in the optional key and lock statements and chooses between load file and
// INSERT. Once past SelectDatabase, the closing statements are sent whatever became of the rows,
// so there must be no early return in between.
void TTImportODBC::CopyRows(TODBCStatement &statement, TCBaseTable &table, const std::vector<TCField *> &fields,
                            TTImportODBCItem &item)
{
    SelectDatabase();
    if (Success != daRetry)
        return;
    const QString name = Database->EscapeIdentifier(table.Name);
    if (DisableKeys)
        RunAround(QStringLiteral("ALTER TABLE ") + name + QStringLiteral(" DISABLE KEYS;"));
    // After the run's transaction began (autocommit is off): LOCK TABLES would commit it.
    if (LockTables && Success == daRetry)
        RunAround(QStringLiteral("LOCK TABLES ") + name + QStringLiteral(" WRITE;"));

    if (Success == daRetry) {
        // The shorter side decides: with 5 source columns and 3 fields the last two columns are
        // not copied, and with 3 columns and 5 fields the last two fields stay out of the column
        // list.
        const size_t count = std::min(size_t(statement.ColumnCount()), fields.size());
        const std::vector<TCField *> targets(fields.begin(), fields.begin() + qsizetype(count));
        QString columns;
        // The file is UTF-8 text that the server converts from utf8mb4 into each column: the bytes
        // of a binary value are no UTF-8 text (0xFF arrives as U+FFFD), and a BIT column takes a
        // digit's character code. Such tables go by INSERT, which carries hex literals.
        bool viaFile = LoadDataFile && Connection.DataFileAllowed();
        for (size_t i = 0; i < count; ++i) {
            // The column list leaves out the same null targets as the value loops of
            // ExecuteInserts and ExecuteLoadData. All three must skip alike, or values would land
            // in the wrong columns.
            if (!targets[i])
                continue;
            if (!columns.isEmpty())
                columns += u',';
            columns += Database->EscapeIdentifier(targets[i]->Name);
            if (IsBinarySource(statement.ColumnType(int(i))) || IsByteType(targets[i]->FieldType))
                viaFile = false;
        }
        if (viaFile)
            ExecuteLoadData(statement, table, targets, columns, item);
        else
            ExecuteInserts(statement, table, targets, columns, item);
        if (Success == daRetry && !DoUpdateGUI(true))
            Success = daAbort;
    }

    // ENABLE KEYS and UNLOCK TABLES commit: an aborted table's rows go back first.
    const bool aborted = Success == daAbort;
    if (aborted && (DisableKeys || LockTables))
        RunAround(QStringLiteral("ROLLBACK;"));
    if (DisableKeys)
        RunAround(QStringLiteral("ALTER TABLE ") + name + QStringLiteral(" ENABLE KEYS;"));
    if (LockTables) {
        // The rows are committed while the table is still locked, so whoever waits for the lock
        // finds them in place. A skipped table comes this way too; only an abort rolls back.
        if (!aborted)
            RunAround(QStringLiteral("COMMIT;"));
        RunAround(QStringLiteral("UNLOCK TABLES;"));
    }
}

// False means either the end of the rows or a failed read; callers tell whether to go on by
// Success.
bool TTImportODBC::Fetch(TODBCStatement &statement)
{
    try {
        return statement.Fetch();
    } catch (const EDatabaseError &e) {
        TToolsItem toolsItem;
        ToolsItem(toolsItem);
        TToolsError error;
        MessageError(e.Message(), error);
        // What arrived so far stays, unless the answer ends the run.
        DoReport(error, toolsItem);
        return false;
    }
}

// Turns each row into one statement and leaves the batching to AddStatement. RecordsDone therefore
// counts rows handed over, which may be ahead of what the server has run.
void TTImportODBC::ExecuteInserts(TODBCStatement &statement, TCBaseTable &table, const std::vector<TCField *> &fields,
                                  const QString &columns, TTImportODBCItem &item)
{
    QString values;
    while (Success == daRetry && Fetch(statement)) {
        values.clear();
        try {
            for (size_t i = 0; i < fields.size(); ++i) {
                if (!fields[i])
                    continue;
                if (!values.isEmpty())
                    values += u',';
                values += InsertValue(statement.Value(int(i)), *fields[i]);
            }
        } catch (const EDatabaseError &e) {
            // A text the column's character set cannot hold: this row only.
            TToolsItem toolsItem;
            ToolsItem(toolsItem);
            TToolsError error;
            MessageError(e.Message(), error);
            DoReport(error, toolsItem);
            // Back to the loop condition, where an abort answer ends the copying; any row left out
            // this way is not counted.
            continue;
        }
        AddStatement(InsertSQL(table, UpdateData, columns, values));
        ++item.RecordsDone;
    }
    // Sends the statements still waiting in the last batch; after an abort they are left unsent.
    if (Success == daRetry)
        SendBatch();
}

// Writes all rows to a temporary file first and then has the server load it in one statement, so
// the table receives nothing while rows are still being fetched.
void TTImportODBC::ExecuteLoadData(TODBCStatement &statement, TCBaseTable &table, const std::vector<TCField *> &fields,
                                   const QString &columns, TTImportODBCItem &item)
{
    TLoadDataFile file;
    TToolsItem toolsItem;
    ToolsItem(toolsItem);
    if (!OpenLoadFile(file, toolsItem))
        return;
    qint64 rows = 0;
    QString line;
    while (Success == daRetry && Fetch(statement)) {
        line.clear();
        bool first = true;
        for (size_t i = 0; i < fields.size(); ++i) {
            if (!fields[i])
                continue;
            // A flag marks the first value instead of a test for an empty line, so the comma does
            // not depend on what AppendValue wrote for it.
            if (!std::exchange(first, false))
                line += u',';
            TLoadDataFile::AppendValue(line, FileValue(statement.Value(int(i)), *fields[i]));
        }
        if (!WriteLoadLine(file, line, toolsItem))
            return;
        ++rows;
    }
    SendLoadData(file, table, columns, UpdateData, toolsItem);
    // Counted only once the load went through, unlike the INSERT path, which counts row by row.
    if (Success == daRetry)
        item.RecordsDone += rows;
}

// The statement is sent before Success is looked at, so cleanup happens after an abort as well. A
// failure then stays silent, because the user has already answered for this table.
void TTImportODBC::RunAround(const QString &sql)
{
    if (Connection.ExecuteSQL(sql) || Success != daRetry)
        return;
    TToolsItem toolsItem;
    ToolsItem(toolsItem);
    TToolsError error;
    DatabaseError(Connection, error);
    DoReport(error, toolsItem);
}

} // namespace vx
