/*
 * Runs an export: named database objects and open grids are turned into text and written to a file
 * block by block. Execute drives it, resolving each queued name to a live object, then calling one
 * Execute... method per object or grid. Those gather text from the header, record, source and
 * footer hooks, many of which have empty bodies here, and hand it to DoWriteContent, which encodes
 * and writes it. The shared Success field steers the flow: daRetry means carry on, daFail gives up
 * the current piece, daAbort ends the run. Execute therefore sets it back to daRetry before each
 * new piece.
 */
#include "tools/Export.h"

#include "access/CodePage.h"
#include "access/DataSet.h"
#include "access/MySQLQuery.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Engines.h"
#include "model/Event.h"
#include "model/Function.h"
#include "model/Index.h"
#include "model/Indices.h"
#include "model/Procedure.h"
#include "model/Routine.h"
#include "model/Trigger.h"
#include "model/View.h"

#include <QStringEncoder>

namespace vx {

namespace {

// Characters the code page cannot hold become "?", as a file in that code page must take them.
QByteArray EncodeLossy(const QString &text, unsigned codePage)
{
    // CP_ACP is written as UTF-8 too, and WriteContent makes the same choice, so the two tests
    // must stay alike.
    if (codePage == CP_UTF8 || codePage == CP_ACP)
        return text.toUtf8();
    // The whole text is tried first; the slow walk below runs only when that throws, so one
    // character that does not fit costs no others.
    try {
        return CodePage::Encode(text, codePage);
    } catch (const std::exception &) {
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is encoded as one unit, so a character outside the code page gives one
        // "?" and not two. A high surrogate at the very end of the text is taken alone.
        const qsizetype length = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        try {
            bytes += CodePage::Encode(QStringView(text).mid(i, length), codePage);
        } catch (const std::exception &) {
            bytes += '?';
        }
        // Skips the second half of a pair: a pair at index 3 has length 2, so i becomes 4 here and
        // 5 through the loop.
        i += length - 1;
    }
    return bytes;
}

// Keeps the data set's controls disabled for one scope. The destructor enables them again on every
// way out, an exception from a record hook included.
class TControlsDisabled {
public:
    explicit TControlsDisabled(TDataSet &dataSet) : dataSet_(dataSet) { dataSet_.DisableControls(); }
    ~TControlsDisabled() { dataSet_.EnableControls(); }

private:
    TDataSet &dataSet_;
};

} // namespace

TTExport::TTExport(TCConnection &connection, unsigned int codePage, const QString &fileName)
    : TTExport(connection, codePage, fileName, true)
{
}

// With createFile false the name is only stored and no file is opened. A failed creation cannot be
// returned from here, so it is kept in createError_, and Execute then returns before doing
// anything.
TTExport::TTExport(TCConnection &connection, unsigned int codePage, const QString &fileName, bool createFile)
    : CodePage(codePage), Connection(connection), FileName(fileName)
{
    if (createFile && !fileName.isEmpty()) {
        TToolsError error;
        if (!CreateFile(fileName, FileStream, error))
            createError_ = error;
    }
}

TTExport::~TTExport() = default;

// Only the address is kept, so the grid must outlive the run.
void TTExport::AddDBGrid(TTExportGrid &grid)
{
    TTExportDBGrid entry;
    entry.DBGrid = &grid;
    DBGrids.push_back(entry);
}

// Queues the names, not the table pointer; FindObject looks the object up when the run starts. A
// table that is neither a base table nor a view is left out without an error.
void TTExport::AddDBObject(TCTable &table)
{
    TTExportObject object;
    if (dynamic_cast<TCBaseTable *>(&table))
        object.ObjectType = eoBaseTable;
    else if (dynamic_cast<TCView *>(&table))
        object.ObjectType = eoView;
    else
        return;
    object.DatabaseName = table.Database->Name;
    object.ObjectName = table.Name;
    DBObjects.push_back(object);
}

// A routine whose type is neither procedure nor function is not queued.
void TTExport::AddDBObject(TCRoutine &routine)
{
    TTExportObject object;
    if (routine.RoutineType == rtProcedure)
        object.ObjectType = eoProcedure;
    else if (routine.RoutineType == rtFunction)
        object.ObjectType = eoFunction;
    else
        return;
    object.DatabaseName = routine.Database->Name;
    object.ObjectName = routine.Name;
    DBObjects.push_back(object);
}

void TTExport::AddDBObject(TCEvent &event)
{
    TTExportObject object;
    object.ObjectType = eoEvent;
    object.DatabaseName = event.Database->Name;
    object.ObjectName = event.Name;
    DBObjects.push_back(object);
}

void TTExport::AddDBObject(TCTrigger &trigger)
{
    TTExportObject object;
    object.ObjectType = eoTrigger;
    object.DatabaseName = trigger.Database->Name;
    object.ObjectName = trigger.Name;
    DBObjects.push_back(object);
}

// Fills in the one pointer that fits the object's type and clears the other three, because Execute
// picks the export method by whichever pointer is set. Returns false when the database or the
// object is no longer known under its name.
bool TTExport::FindObject(TTExportObject &object)
{
    object.Table = nullptr;
    object.Routine = nullptr;
    object.Event = nullptr;
    object.Trigger = nullptr;
    TCDatabase *database = Connection.DatabaseByName(object.DatabaseName);
    if (!database)
        return false;
    // Base tables and views share one lookup by name, so the type found is not compared with the
    // type queued. Callers that need a base table therefore cast and test for null.
    switch (object.ObjectType) {
    case eoBaseTable:
    case eoView:
        object.Table = database->TableByName(object.ObjectName);
        return object.Table != nullptr;
    case eoProcedure:
        object.Routine = database->ProcedureByName(object.ObjectName);
        return object.Routine != nullptr;
    case eoFunction:
        object.Routine = database->FunctionByName(object.ObjectName);
        return object.Routine != nullptr;
    case eoEvent:
        object.Event = database->EventByName(object.ObjectName);
        return object.Event != nullptr;
    case eoTrigger:
        object.Trigger = database->TriggerByName(object.ObjectName);
        return object.Trigger != nullptr;
    }
    return false;
}

void TTExport::Execute()
{
    // Leaves before DoBeforeExecute, so nothing has been begun that would need to be ended.
    if (createError_)
        return;
    DoBeforeExecute();
    TAfterExecuteGuard guard(*this);

    for (TTExportDBGrid &grid : DBGrids) {
        grid.Done = false;
        grid.RecordsSum = grid.DBGrid->DataSet().RecordCount();
        grid.RecordsDone = 0;
    }
    for (TTExportObject &object : DBObjects) {
        if (Success != daRetry)
            break;
        const bool found = FindObject(object);
        TCBaseTable *base = found && object.ObjectType == eoBaseTable ? dynamic_cast<TCBaseTable *>(object.Table)
                                                                      : nullptr;
        // The expected rows only feed the progress figures. Negative counts are taken as 0, as are
        // views, routines, events, triggers and objects not found.
        object.RecordsSum = base ? std::max<qint64>(base->Rows, 0) : 0;
        object.RecordsDone = 0;
        object.Done = false;
        if (found)
            PrepareObject(object);
        if (!DoUpdateGUI(false))
            Success = daAbort;
    }

    // Stands for text that belongs to no single object, such as the file header and footer.
    TToolsItem emptyItem;
    EmptyToolsItem(emptyItem);
    QString content;
    // A daFail left by the preparation does not stop the export; only daAbort does.
    if (Success != daAbort) {
        Success = daRetry;
        FileHeader(content);
        DoWriteContent(emptyItem, content);
    }

    TTExportObject *previous = nullptr;
    // Goes through the list once per type, so the output is grouped by type whatever the order of
    // adding. This relies on the enum values running without gaps from eoBaseTable to eoTrigger.
    for (int type = eoBaseTable; type <= eoTrigger; ++type)
        for (TTExportObject &object : DBObjects) {
            if (object.ObjectType != type)
                continue;
            // Compares with the object written just before, not with all earlier ones. Tables in a
            // and b followed by a procedure in a give the headers a, b and a again.
            const bool newDatabase = !previous || previous->DatabaseName != object.DatabaseName;
            if (newDatabase && previous && Success != daAbort) {
                Success = daRetry;
                // Errors in the footer are reported against the last object of the database being
                // closed, not the one about to start.
                TToolsItem item;
                ToolsItem(*previous, item);
                content.clear();
                DatabaseFooter(nullptr, previous, content);
                DoWriteContent(item, content);
            }
            // A run the user ended stays ended: nothing more is written.
            if (Success != daAbort) {
                TToolsItem item;
                ToolsItem(object, item);
                if (newDatabase) {
                    Success = daRetry;
                    content.clear();
                    DatabaseHeader(nullptr, &object, content);
                    DoWriteContent(item, content);
                }
                // A database header that was given up does not cost the object its own export.
                Success = daRetry;
                // An object that was not found has no pointer set, so none of these calls is made
                // and the run moves on.
                if (object.Table)
                    ExecuteTable(object);
                else if (object.Routine)
                    ExecuteRoutine(object);
                else if (object.Event)
                    ExecuteEvent(object);
                else if (object.Trigger)
                    ExecuteTrigger(object);
                // Giving up one object must not stop the ones after it.
                if (Success == daFail)
                    Success = daRetry;
                if (Success != daAbort && !DoUpdateGUI(false))
                    Success = daAbort;
            }
            // Set for skipped objects too, so that the count of finished objects can still reach
            // the total.
            object.Done = true;
            // Points into DBObjects, so the list must not grow while this loop runs.
            previous = &object;
        }
    // Closes the last database, which no later object would trigger. With an empty list there is
    // no previous object and no footer.
    if (previous && Success != daAbort) {
        Success = daRetry;
        TToolsItem item;
        ToolsItem(*previous, item);
        content.clear();
        DatabaseFooter(nullptr, previous, content);
        DoWriteContent(item, content);
    }

    for (TTExportDBGrid &grid : DBGrids) {
        if (Success == daAbort)
            break;
        Success = daRetry;
        ExecuteDBGrid(grid);
        grid.Done = true;
        if (Success == daFail)
            Success = daRetry;
    }

    if (Success != daAbort) {
        Success = daRetry;
        content.clear();
        FileFooter(content);
        DoWriteContent(emptyItem, content);
        if (!DoUpdateGUI(true))
            Success = daAbort;
    }
    // The guard is told before the explicit DoAfterExecute call, and the file is closed after it,
    // ahead of being discarded or committed.
    guard.Done();
    DoAfterExecute();
    // What a run wrote replaces the older files only when it ran to its end.
    FileStream.reset();
    if (Success == daAbort) {
        DiscardFiles();
    } else {
        TToolsError error;
        if (!CommitFiles(error)) {
            // The report starts from daRetry, but the run ends as daAbort whatever the report
            // leaves in Success.
            Success = daRetry;
            DoReport(error, emptyItem);
            Success = daAbort;
        }
    }
}

// Writes the collected block when the next record would take it past FlushSize. The record itself
// is not in content yet: the caller appends it afterwards. With a FlushSize of 1000, 900 counted
// and a record of 200, the 900 are written and count restarts at 200.
void TTExport::FlushIfDue(const TToolsItem &item, QString &content, qsizetype &count, const QString &record)
{
    count += record.size();
    // With nothing collected there is nothing to write, so a single record larger than FlushSize
    // simply becomes the start of the next block. The count is in characters, not encoded bytes,
    // and leaves out header text.
    if (!content.isEmpty() && count > FlushSize) {
        DoWriteContent(item, content);
        if (Success != daAbort && !DoUpdateGUI(true))
            Success = daAbort;
        count = record.size();
    }
}

void TTExport::ExecuteTable(TTExportObject &object)
{
    TCTable &table = *object.Table;
    auto *base = object.ObjectType == eoBaseTable ? dynamic_cast<TCBaseTable *>(&table) : nullptr;
    TCDatabase &database = *table.Database;
    TToolsItem item;
    ToolsItem(object, item);

    const QString oldCharset = Connection.Charset();
    TCIndices *indices = base ? base->GetIndices() : nullptr;
    Step(item, [&](TToolsError &error) {
        const TCFields *fields = table.GetFields();
        // A table without columns counts as a failure, with the connection's error as the reason.
        if (fields && fields->GetCount() > 0)
            return true;
        DatabaseError(Connection, error);
        return false;
    });
    // This return comes before the character set is touched, so there is nothing to put back.
    if (Success != daRetry)
        return;

    // A Unicode connection carries the text of every column; switched to the table's character
    // set it would turn what that set cannot hold (a column of another set) into "?".
    const QString charset = Connection.Charset().toLower();
    // The prefix covers names such as utf8mb4 and utf16; ucs2 has to be named because it does not
    // share it.
    const bool unicode = charset.startsWith(QLatin1String("utf")) || charset == QLatin1String("ucs2");
    if (base && !unicode && !base->GetDefaultCharset().isEmpty() && base->GetDefaultCharset() != Connection.Charset())
        Connection.SetCharset(base->GetDefaultCharset());

    // Sorting needs a base table with a primary key and the session's DefaultSorting. A key on a
    // and b gives " ORDER BY a,b" with both names escaped; otherwise order stays empty and the
    // server chooses the sequence.
    QString order;
    if (base && Connection.Session() && Connection.Session()->DefaultSorting && indices)
        if (const TCIndex *key = indices->GetPrimaryKey()) {
            QStringList names;
            for (int i = 0; i < key->Columns->GetCount(); ++i)
                if (const TCField *field = key->Columns->GetColumn(i)->Field)
                    names.append(database.EscapeIdentifier(field->Name));
            if (!names.isEmpty())
                order = QStringLiteral(" ORDER BY ") + names.join(QLatin1Char(','));
        }

    std::unique_ptr<TMySQLQuery> query;
    // Views, merge tables and runs without Data open no query. Their header and footer are still
    // produced, with a null data set.
    if (Data && base && !(base->Engine && base->Engine->IsMerge())) {
        QString sql = QStringLiteral("SELECT ") + SelectColumns(object) + QStringLiteral(" FROM ") +
                      database.EscapeIdentifier(database.Name) + QLatin1Char('.') +
                      database.EscapeIdentifier(table.Name) + order + QLatin1Char(';');
        query = std::make_unique<TMySQLQuery>();
        bool opened = false;
        // The lambda holds sql by reference, so it runs the text as it stands at each call. An
        // empty text succeeds without opening anything, and opened stays false.
        StepSQL(item, sql, [&](TToolsError &error) {
            if (sql.trimmed().isEmpty())
                return true;
            opened = Connection.RunSQL(query.get(), sql);
            if (opened)
                return true;
            DatabaseError(Connection, error);
            return false;
        });
        // A skipped SELECT writes the table without rows.
        if (!opened)
            query.reset();
        // Back to daRetry so that the header and footer of a table whose SELECT was given up can
        // still be written.
        if (Success == daFail)
            Success = daRetry;
    }

    // These pointers belong to the query and are valid only until query.reset() below.
    std::vector<TField *> fields;
    if (query)
        for (const auto &field : query->Fields())
            fields.push_back(field.get());
    QString content;
    TableHeader(query.get(), fields, &object, content);
    if (Data && query) {
        QString record;
        qsizetype count = 0;
        // A row's text and a block's: their buffers are kept from row to row.
        while (Success == daRetry && !query->Eof()) {
            record.resize(0);
            TableRecord(*query, fields, &object, record);
            ++object.RecordsDone;
            // Must come before the append: the flush empties content, and this record then opens
            // the new block.
            FlushIfDue(item, content, count, record);
            content += record;
            query->Next();
        }
    }
    // The footer hook receives the query too, so it has to run before the query is released.
    TableFooter(query.get(), &object, content);
    query.reset();
    // Undoes the switch to the table's character set; otherwise the next object would be read with
    // this one's.
    if (Connection.Charset() != oldCharset)
        Connection.SetCharset(oldCharset);
    DoWriteContent(item, content);

    // The earlier figure came from base->Rows and may differ from the rows read. With 950 expected
    // and 1003 read, the sum becomes 1003, so a finished table counts as complete.
    if (Success == daRetry)
        object.RecordsSum = object.RecordsDone;
}

// Common path for events, routines and triggers, which differ only in the hook that supplies the
// text. The character set is put back afterwards in case that hook changed it.
void TTExport::WriteSource(TTExportObject &object, void (TTExport::*source)(TTExportObject &, QString &))
{
    const QString oldCharset = Connection.Charset();
    QString text;
    (this->*source)(object, text);
    if (Connection.Charset() != oldCharset)
        Connection.SetCharset(oldCharset);
    TToolsItem item;
    ToolsItem(object, item);
    DoWriteContent(item, text);
}

QStringList TTExport::Captions(const TTExportObject *object, const std::vector<TField *> &fields,
                               const QStringList &destinationFields, const std::vector<TCField *> &chosen)
{
    // The grid's column titles, else the given captions, the chosen names or the columns read.
    TCTable *table = object ? object->Table : nullptr;
    const TCFields *tableFields = table ? table->GetFields() : nullptr;
    qsizetype count = qsizetype(fields.size());
    // A table exported without rows has no open fields, so the number of captions comes from the
    // chosen columns or, failing those, from the table's own columns.
    if (table && count == 0)
        count = !chosen.empty() ? qsizetype(chosen.size()) : tableFields ? tableFields->GetCount() : 0;
    QStringList captions;
    for (qsizetype i = 0; i < count; ++i) {
        const TField *field = i < qsizetype(fields.size()) ? fields[size_t(i)] : nullptr;
        QString caption;
        // Without an object there is no table either, so count equals fields.size() and field
        // cannot be null here.
        if (!object)
            caption = field->DisplayLabel;
        else if (i < destinationFields.size())
            caption = destinationFields.at(i);
        else if (!chosen.empty() && i < qsizetype(chosen.size()))
            caption = chosen[size_t(i)]->Name;
        else if (field)
            caption = field->FieldName;
        else if (tableFields && i < tableFields->GetCount())
            caption = tableFields->GetField(int(i))->Name;
        captions.append(caption);
    }
    return captions;
}

void TTExport::ExecuteEvent(TTExportObject &object)
{
    WriteSource(object, &TTExport::EventSource);
}

void TTExport::ExecuteRoutine(TTExportObject &object)
{
    WriteSource(object, &TTExport::RoutineSource);
}

void TTExport::ExecuteTrigger(TTExportObject &object)
{
    WriteSource(object, &TTExport::TriggerSource);
}

void TTExport::ExecuteDBGrid(TTExportDBGrid &grid)
{
    TDataSet &dataSet = grid.DBGrid->DataSet();
    // The export moves the grid's cursor, so its position is noted here and restored at the end.
    const qint64 recNo = dataSet.RecNo();
    {
        // The inner block sets the order: the cursor is put back first, and only then are the
        // controls enabled, so the grid does not follow the export's row changes.
        TControlsDisabled disabled(dataSet);
        TToolsItem item;
        GridToolsItem(grid, item);
        // An empty grid adds nothing to the file, not even its headers.
        if (!dataSet.IsEmpty()) {
            QString content, record;
            qsizetype count = 0;
            DatabaseHeader(&dataSet, nullptr, content);
            const std::vector<TField *> fields = grid.DBGrid->VisibleFields();
            TableHeader(&dataSet, fields, nullptr, content);
            // Shared by both loops below, so selected rows and whole grids are counted, flushed
            // and appended alike.
            const auto writeRecord = [&] {
                record.resize(0);
                TableRecord(dataSet, fields, nullptr, record);
                ++grid.RecordsDone;
                FlushIfDue(item, content, count, record);
                content += record;
            };
            // One selected row is only the cursor: the whole grid goes.
            const std::vector<qint64> selected = grid.DBGrid->SelectedRecNos();
            if (selected.size() >= 2) {
                for (const qint64 row : selected) {
                    if (Success != daRetry)
                        break;
                    dataSet.SetRecNo(row);
                    writeRecord();
                }
            } else {
                dataSet.First();
                while (Success == daRetry && !dataSet.Eof()) {
                    writeRecord();
                    dataSet.Next();
                }
            }
            TableFooter(&dataSet, nullptr, content);
            DatabaseFooter(&dataSet, nullptr, content);
            DoWriteContent(item, content);
        }
        if (dataSet.RecNo() != recNo)
            dataSet.SetRecNo(recNo);
    }
    // RecordsSum started as the full record count. With 3 of 500 rows selected it drops to 3, so
    // the progress can reach its end.
    if (Success == daRetry)
        grid.RecordsSum = grid.RecordsDone;
}

// Runs sql and cuts it down to what is still to be done, so a caller can go on with the rest after
// a failure. Rows affected are added even when the call fails.
bool TTExport::ExecuteSQL(TTExportObject &object, TMySQLQuery *dataSet, QString &sql)
{
    const bool ok = dataSet ? Connection.RunSQL(dataSet, sql) : Connection.ExecuteSQL(sql);
    const TMySQLExecution &execution = Connection.LastExecution();
    if (execution.RowsAffected > 0)
        object.RecordsDone += execution.RowsAffected;
    if (ok)
        sql.clear();
    else
        sql.remove(0, std::min(sql.size(), execution.ExecutedSQL.size()));
    sql = sql.trimmed();
    return ok;
}

// On success content is empty on return; on failure it is left as it was, and DoWriteContent
// depends on both to end its loop or try the same block again.
bool TTExport::WriteContent(QString &content, TToolsError &error)
{
    if (content.isEmpty())
        return true;
    // A writer whose file could not be made (and was skipped) drops its text.
    if (!FileStream) {
        content.clear();
        return true;
    }
    // UTF-8 goes through one buffer kept for the whole run: a fresh block of this size per
    // write costs more in page faults than the conversion itself.
    QByteArray bytes;
    qsizetype size = 0;
    const bool utf8 = CodePage == CP_UTF8 || CodePage == CP_ACP;
    if (utf8) {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
        // An upper bound for the encoded size, so appendToBuffer cannot run past the buffer. The
        // buffer only grows, so it is often longer than the current block.
        const qsizetype required = encoder.requiredSpace(content.size());
        if (encoded_.size() < required)
            encoded_.resize(required);
        // The returned pointer marks the end of the text, and the difference is the number of
        // bytes to write: "aé" is two characters but gives 3.
        size = encoder.appendToBuffer(encoded_.data(), content) - encoded_.data();
    } else {
        bytes = EncodeLossy(content, CodePage);
        size = bytes.size();
    }
    const char *data = utf8 ? encoded_.constData() : bytes.constData();
    // Flushed at once: a full disk must fail this block, not go unnoticed when the file closes.
    if (FileStream->write(data, size) != size || !FileStream->flush()) {
        error.ErrorType = teFile;
        error.ErrorMessage = FileStream->errorString();
        return false;
    }
    // Emptied, its memory kept for the next block.
    content.resize(0);
    return true;
}

// Repeats the block for as long as Success is daRetry after DoError. A daFail drops the text, and
// a daAbort ends the loop with it unwritten. If Success is not daRetry on entry, nothing is
// written at all.
void TTExport::DoWriteContent(const TToolsItem &item, QString &content)
{
    while (Success == daRetry && !content.isEmpty()) {
        TToolsError error;
        if (!WriteContent(content, error)) {
            DoError(error, item);
            if (Success == daFail)
                content.clear();
        }
    }
}

void TTExport::ToolsItem(const TTExportObject &object, TToolsItem &item)
{
    item.Connection = &Connection;
    item.DatabaseName = object.DatabaseName;
    item.TableName = object.ObjectName;
}

// A grid's rows are not tied to one table, so its errors carry only the connection.
void TTExport::GridToolsItem(const TTExportDBGrid &, TToolsItem &item)
{
    EmptyToolsItem(item);
}

void TTExport::EmptyToolsItem(TToolsItem &item)
{
    item = TToolsItem();
    item.Connection = &Connection;
}

// Each Begin here has its End in AfterExecute. WaitLoop must not change in between, or
// BeginSynchron and EndSynchron would no longer match.
void TTExport::BeforeExecute()
{
    Connection.BeginSilent(true);
    if (!WaitLoop)
        Connection.BeginSynchron();
}

void TTExport::AfterExecute()
{
    Connection.EndSilent();
    if (!WaitLoop)
        Connection.EndSynchron();
}

// Adds up the figures of objects and grids afresh on each call, so the counters in the lists are
// the only state to keep right.
TToolsProgress TTExport::ExportProgress() const
{
    TToolsProgress progress;
    progress.ObjectsDone = 0;
    progress.ObjectsSum = int(DBObjects.size() + DBGrids.size());
    progress.RecordsDone = 0;
    progress.RecordsSum = 0;
    for (const TTExportObject &object : DBObjects) {
        progress.ObjectsDone += object.Done ? 1 : 0;
        progress.RecordsDone += object.RecordsDone;
        progress.RecordsSum += object.RecordsSum;
    }
    for (const TTExportDBGrid &grid : DBGrids) {
        progress.ObjectsDone += grid.Done ? 1 : 0;
        progress.RecordsDone += grid.RecordsDone;
        progress.RecordsSum += grid.RecordsSum;
    }
    progress.TimeDone = Now() - StartTime;
    // The second argument says whether everything is done; with nothing queued, 0 equals 0 and it
    // is true.
    ComputeProgress(progress, progress.ObjectsDone == progress.ObjectsSum);
    return progress;
}

// False means the run should end, which the callers in this code turn into daAbort. Without a
// handler the export goes on.
bool TTExport::DoUpdateGUI(bool force)
{
    if (!OnUpdate)
        return true;
    return OnUpdate(*this, ExportProgress(), force);
}

void TTExport::PrepareObject(TTExportObject &) {}

// The result goes into the SELECT as it stands, so an override that names columns has to escape
// them itself.
QString TTExport::SelectColumns(TTExportObject &)
{
    return QStringLiteral("*");
}

// Of the data set and the object, database hooks get just one: the object from Execute, the data
// set from ExecuteDBGrid. Hooks should append to the text and not assign it, since it may hold
// earlier output not yet written.
void TTExport::DatabaseFooter(TDataSet *, TTExportObject *, QString &) {}
void TTExport::DatabaseHeader(TDataSet *, TTExportObject *, QString &) {}
void TTExport::EventSource(TTExportObject &, QString &) {}
void TTExport::FileFooter(QString &) {}
void TTExport::FileHeader(QString &) {}
void TTExport::RoutineSource(TTExportObject &, QString &) {}
// For database objects the data set is null when no rows were read, so an override must test it
// before use.
void TTExport::TableFooter(TDataSet *, TTExportObject *, QString &) {}
void TTExport::TableHeader(TDataSet *, const std::vector<TField *> &, TTExportObject *, QString &) {}
void TTExport::TriggerSource(TTExportObject &, QString &) {}

} // namespace vx
