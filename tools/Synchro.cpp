/*
 * Brings pairs of tables into line, from source to destination and, unless OneWay is set, back
 * again. Execute settles first which directions are left out, then prepares the sessions, works
 * through the items, adds the foreign keys held back on the way and restores the sessions. Success
 * steers all of it: daRetry means go on, daFail gives up the current piece of work, and daAbort
 * ends the run. The lists leftOut_, foreignKeys_, zones_ and checks_ carry what one phase leaves
 * for a later one.
 */
#include "tools/Synchro.h"

#include "access/MySQLQuery.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/TableStatements.h"
#include "tools/ToolsHelpers.h"


#include <algorithm>

namespace vx {

namespace {

const QString CRLF = QStringLiteral("\r\n");

} // namespace

TTSynchro::TTSynchro() = default;

TTSynchro::~TTSynchro() { Items.clear(); }

// The item keeps pointers to both connections, so they have to outlive the run.
void TTSynchro::Add(TCConnection &sourceConnection, const QString &sourceDatabase, const QString &sourceTable,
                    TCConnection &destinationConnection, const QString &destinationDatabase,
                    const QString &destinationTable)
{
    TTSynchroItem item;
    item.Source.Connection = &sourceConnection;
    item.Source.DatabaseName = sourceDatabase;
    item.Source.TableName = sourceTable;
    item.Destination.Connection = &destinationConnection;
    item.Destination.DatabaseName = destinationDatabase;
    item.Destination.TableName = destinationTable;
    Items.push_back(item);
}

TToolsItem TTSynchro::ToolsItem(const TTSynchroElement &element) const
{
    TToolsItem item;
    item.Connection = element.Connection;
    item.DatabaseName = element.DatabaseName;
    item.TableName = element.TableName;
    return item;
}

// Sums up both sides of all items for the progress display. A false answer from OnUpdate asks for
// an abort; without a handler the run just goes on.
bool TTSynchro::DoUpdateGUI(bool force)
{
    if (!OnUpdate)
        return true;
    TToolsProgress progress;
    progress.ObjectsDone = 0;
    progress.RecordsDone = 0;
    progress.RecordsSum = 0;
    for (const TTSynchroItem &item : Items)
        for (const TTSynchroElement *element : {&item.Source, &item.Destination}) {
            progress.ObjectsDone += element->Done ? 1 : 0;
            progress.RecordsDone += element->RecordsDone;
            progress.RecordsSum += element->RecordsSum;
        }
    // An item counts once for each direction: three items make 3 objects one way and 6 both ways.
    progress.ObjectsSum = qint32(Items.size()) * (OneWay ? 1 : 2);
    progress.TimeDone = Now() - StartTime;
    ComputeProgress(progress, progress.ObjectsDone == progress.ObjectsSum);
    return OnUpdate(*this, progress, force);
}

void TTSynchro::Execute()
{
    DoBeforeExecute();

    for (TTSynchroItem &item : Items) {
        if (Success != daRetry)
            break;
        item.Source.Done = item.Destination.Done = false;
        item.Source.RecordsSum = 0;
        // The sums cross over: an element's expected records are the rows of the table opposite,
        // since that is where they come from. The source receives rows only in a two-way run. A
        // negative Rows counts as 0.
        if (!OneWay)
            if (TCDatabase *database = item.Destination.Connection->DatabaseByName(item.Destination.DatabaseName))
                if (TCBaseTable *table = database->BaseTableByName(item.Destination.TableName))
                    item.Source.RecordsSum = std::max<qint64>(table->Rows, 0);
        item.Destination.RecordsSum = 0;
        if (TCDatabase *database = item.Source.Connection->DatabaseByName(item.Source.DatabaseName))
            if (TCBaseTable *table = database->BaseTableByName(item.Source.TableName))
                item.Destination.RecordsSum = std::max<qint64>(table->Rows, 0);
        item.Destination.RecordsDone = 0;
        if (!DoUpdateGUI(false))
            Success = daAbort;
    }

    // One pair for each item, at the same index: first for the way to the destination, second for
    // the way back to the source. Items must therefore keep its size and order until the run ends.
    leftOut_.assign(Items.size(), {false, false});
    // Keys and server names of an earlier run must not reach this one.
    foreignKeys_.clear();
    servers_.clear();
    // Comes before AskDrops, so that nobody is asked about a table that is left out anyway.
    if (!Items.empty() && Success == daRetry)
        LeaveOutOwnSources();
    // All questions are put before the first item is worked on, so a cancel here leaves every
    // table as it was.
    if (!Items.empty() && Success == daRetry && AskDrops()) {
        ZonesOn();
        if (DisableKeys) {
            TTSynchroItem &first = Items.front();
            ChecksOff(*first.Destination.Connection, first.Destination);
            if (!OneWay)
                ChecksOff(*first.Source.Connection, first.Source);
        }

        for (size_t i = 0; i < Items.size() && Success != daAbort; ++i) {
            TTSynchroItem &item = Items[i];
            // A failure in the item before does not keep this one from running; after an abort the
            // loop condition has already ended the loop.
            Success = daRetry;
            TCConnection &source = *item.Source.Connection, &destination = *item.Destination.Connection;
            source.BeginSynchron();
            destination.BeginSynchron();
            source.BeginSilent(true);
            destination.BeginSilent(true);
            // Whatever is thrown, the silent and synchronous sections are closed and the session
            // settings put back before the exception travels on.
            try {
                ExecuteItem(item.Source, item.Destination, leftOut_[i].first);
                // Giving up on the destination does not cancel the way back; an abort does.
                if (Success == daFail)
                    Success = daRetry;
                if (!OneWay && Success == daRetry)
                    ExecuteItem(item.Destination, item.Source, leftOut_[i].second);
            } catch (...) {
                source.EndSilent();
                destination.EndSilent();
                source.EndSynchron();
                destination.EndSynchron();
                ChecksBack();
                ZonesBack();
                throw;
            }
            source.EndSilent();
            destination.EndSilent();
            source.EndSynchron();
            destination.EndSynchron();
        }

        try {
            // Runs after the last item, when the parent tables of the run have had their turn, and
            // before ChecksBack. With DisableKeys the server then still has FOREIGN_KEY_CHECKS at
            // 0 and takes the keys without checking the rows.
            AddForeignKeys();
        } catch (...) {
            ChecksBack();
            ZonesBack();
            throw;
        }
        ChecksBack();
        ZonesBack();
    }

    DoAfterExecute();
}

// Identifies a server by host name, port and data directory, since two connections may reach the
// same one. The line ends keep the three values apart in the joined text.
QString TTSynchro::ServerOf(TCConnection &connection)
{
    const auto known = servers_.constFind(&connection);
    if (known != servers_.cend())
        return known.value();
    QString server;
    {
        TCSilentSection silent(connection, false);
        TMySQLQuery query;
        if (connection.RunSQL(&query, QStringLiteral("SELECT @@hostname,@@port,@@datadir;")) && query.Active() &&
            !query.Eof() && query.FieldCount() >= 3)
            for (int i = 0; i < 3; ++i)
                server += query.Fields().at(size_t(i))->AsString() + u'\n';
    }
    // An empty answer is remembered too, so a connection that could not tell is not asked again
    // during the run.
    servers_.insert(&connection, server);
    return server;
}

bool TTSynchro::SameServer(TCConnection &a, TCConnection &b)
{
    if (&a == &b)
        return true;
    const QString server = ServerOf(a);
    // An unknown server equals no other, not even another unknown one. The second connection is
    // asked only if the first gave an answer.
    return !server.isEmpty() && server == ServerOf(b);
}

// Finds items whose source and destination are one and the same table, and blocks both directions
// for them.
void TTSynchro::LeaveOutOwnSources()
{
    for (size_t i = 0; i < Items.size() && Success != daAbort; ++i) {
        const TTSynchroItem &item = Items[i];
        TCConnection &destination = *item.Destination.Connection;
        const Qt::CaseSensitivity cs = destination.LowerCaseTableNames ? Qt::CaseInsensitive : Qt::CaseSensitive;
        // The names are compared first because they cost nothing, while SameServer may have to
        // send a query. Whether case matters is the destination's rule.
        if (item.Source.DatabaseName.compare(item.Destination.DatabaseName, cs) != 0 ||
            item.Source.TableName.compare(item.Destination.TableName, cs) != 0 ||
            !SameServer(*item.Source.Connection, destination))
            continue;
        // Its drop would take the rows it was to give.
        leftOut_[i] = {true, true};
        TToolsError error;
        MessageError(QStringLiteral("The table %1.%2 is its own destination: left out.")
                         .arg(item.Source.DatabaseName, item.Source.TableName),
                     error);
        DoReport(error, ToolsItem(item.Destination));
    }
}

// Puts the sessions of the run into UTC, so that a TIMESTAMP read as text on one of them means the
// same instant when it is written on another. The former zones are kept in zones_ for ZonesBack.
void TTSynchro::ZonesOn()
{
    zones_.clear();
    std::vector<TCConnection *> connections;
    // A connection used by several items or on both sides is taken once; a second round would save
    // UTC as its former zone.
    for (const TTSynchroItem &item : Items)
        for (TCConnection *connection : {item.Source.Connection, item.Destination.Connection})
            if (std::find(connections.begin(), connections.end(), connection) == connections.end())
                connections.push_back(connection);
    // One session reads and writes in one zone whatever it is.
    if (connections.size() < 2)
        return;
    for (TCConnection *connection : connections) {
        // An early return keeps the zones saved so far, and ZonesBack still restores those.
        if (Success != daRetry || connection->ServerVersion < 40103)
            return;
        TToolsItem item;
        item.Connection = connection;
        TMySQLQuery query;
        QString sql = QStringLiteral("SELECT @@SESSION.time_zone;");
        StepSQL(item, sql, [&](TToolsError &error) {
            if (connection->RunSQL(&query, sql))
                return true;
            DatabaseError(*connection, error);
            return false;
        });
        if (Success != daRetry || !query.Active() || query.Eof())
            return;
        TSavedZone saved;
        saved.Connection = connection;
        saved.TimeZone = query.Fields().at(0)->AsString();
        query.Close();
        // UTC has no hour that comes twice: every instant has one text there.
        sql = QStringLiteral("SET time_zone='+00:00';");
        const bool set = StepSQL(item, sql, [&](TToolsError &error) {
            if (connection->ExecuteSQL(sql))
                return true;
            DatabaseError(*connection, error);
            return false;
        });
        // Saved once the SET has worked, so ZonesBack touches no session that was not switched.
        if (set && Success == daRetry)
            zones_.push_back(saved);
    }
}

// Also runs after an abort, so it asks nothing: a failure is merely counted. Each entry leaves the
// list before its statement is sent, which ends the loop even when statements fail.
void TTSynchro::ZonesBack()
{
    while (!zones_.empty()) {
        const TSavedZone saved = zones_.back();
        zones_.pop_back();
        TCSilentSection silent(*saved.Connection, false);
        if (!saved.Connection->ExecuteSQL(QStringLiteral("SET time_zone=") +
                                          saved.Connection->EscapeValue(saved.TimeZone) + u';'))
            ++ErrorCount;
    }
}

// Holds back the statement that adds a new table's foreign keys until AddForeignKeys. An empty one
// means the table has none.
void TTSynchro::KeepForeignKeys(TTSynchroElement &target, const QString &statement)
{
    if (statement.isEmpty())
        return;
    TPendingKeys keys;
    keys.Connection = target.Connection;
    keys.DatabaseName = target.DatabaseName;
    keys.SQL = statement;
    keys.Item = ToolsItem(target);
    foreignKeys_.push_back(keys);
}

void TTSynchro::AddForeignKeys()
{
    for (TPendingKeys &keys : foreignKeys_) {
        if (Success == daAbort)
            break;
        // One table's keys that cannot be added do not stop those of the next; an abort does.
        Success = daRetry;
        TCConnection &connection = *keys.Connection;
        TCDatabase *database = connection.DatabaseByName(keys.DatabaseName);
        if (!database)
            continue;
        connection.BeginSilent(true);
        connection.BeginSynchron();
        QString sql = keys.SQL;
        // ExecuteSQL adds its statement count to an element's RecordsDone. This throwaway element
        // takes it, so that the key statements do not show up as records of the table.
        TTSynchroElement uncounted;
        StepSQL(keys.Item, sql, [&](TToolsError &error) {
            if (ExecuteSQL(uncounted, *database, sql))
                return true;
            DatabaseError(connection, error);
            return false;
        });
        connection.EndSynchron();
        connection.EndSilent();
    }
    foreignKeys_.clear();
}

// Settles for each table that a transfer would drop whether it may be replaced, and notes a
// refusal in leftOut_. False means that the run is to end; a plain "No" leaves out just that one
// direction.
bool TTSynchro::AskDrops()
{
    if (!Transfer)
        return true;
    for (size_t i = 0; i < Items.size(); ++i) {
        TTSynchroItem &item = Items[i];
        // The second direction of a two-way transfer drops the source table in its turn.
        for (int direction = 0; direction < (OneWay ? 1 : 2); ++direction) {
            const TTSynchroElement &target = direction ? item.Source : item.Destination;
            bool &leftOut = direction ? leftOut_[i].second : leftOut_[i].first;
            if (leftOut)
                continue;
            TCDatabase *database = target.Connection->DatabaseByName(target.DatabaseName);
            // A table that is not there needs no drop and so no question.
            if (!database || !database->BaseTableByName(target.TableName))
                continue;
            const TToolsItem toolsItem = ToolsItem(target);
            if (OnDropTable) {
                const TDropAnswer answer = OnDropTable(toolsItem);
                if (answer == TDropAnswer::Cancel) {
                    Success = daAbort;
                    return false;
                }
                leftOut = answer == TDropAnswer::No;
                continue;
            }
            // With nobody to ask, an existing table is kept and the direction reported as left
            // out.
            leftOut = true;
            TToolsError error;
            MessageError(QStringLiteral("The table %1.%2 exists and is not replaced.")
                             .arg(target.DatabaseName, target.TableName),
                         error);
            DoReport(error, toolsItem);
            if (Success == daAbort)
                return false;
        }
    }
    return true;
}

// Saves the session's unique and foreign key checks and turns them off. If the values cannot be
// read or do not look right, the checks stay on, because ChecksBack could not restore them.
void TTSynchro::ChecksOff(TCConnection &connection, TTSynchroElement &element)
{
    if (Success != daRetry || connection.ServerVersion <= 40013)
        return;
    const TToolsItem item = ToolsItem(element);
    TMySQLQuery query;
    QString sql = QStringLiteral("SELECT @@UNIQUE_CHECKS,@@FOREIGN_KEY_CHECKS;");
    // Set when the query has really run, so a step that was given up does not lead on to reading a
    // result that is not there.
    bool read = false;
    StepSQL(item, sql, [&](TToolsError &error) {
        if (connection.RunSQL(&query, sql)) {
            read = true;
            return true;
        }
        DatabaseError(connection, error);
        return false;
    });
    if (!read || Success != daRetry || !query.Active() || query.Eof() || query.FieldCount() < 2)
        return;
    TSavedChecks saved;
    saved.Connection = &connection;
    // Points into Items, whose elements have to stay in place until ChecksBack has used it.
    saved.Element = &element;
    saved.UniqueChecks = query.Fields().at(0)->AsString();
    saved.ForeignKeyChecks = query.Fields().at(1)->AsString();
    query.Close();
    // Values the server gave go back into a statement: only plain numbers are taken.
    const auto plain = [](const QString &value) {
        // "1" passes; an empty value or one such as "ON" does not.
        return !value.isEmpty() && std::all_of(value.begin(), value.end(), [](QChar c) { return c.isDigit(); });
    };
    if (!plain(saved.UniqueChecks) || !plain(saved.ForeignKeyChecks))
        return;
    sql = QStringLiteral("SET UNIQUE_CHECKS=0,FOREIGN_KEY_CHECKS=0;");
    bool set = false;
    StepSQL(item, sql, [&](TToolsError &error) {
        if (connection.ExecuteSQL(sql)) {
            set = true;
            return true;
        }
        DatabaseError(connection, error);
        return false;
    });
    if (set)
        checks_.push_back(saved);
}

void TTSynchro::ChecksBack()
{
    // Reverse order: a connection serving both sides ends with the values it had first.
    while (!checks_.empty()) {
        // If one connection serves both sides, the first entry holds 1,1 and the second, read
        // after the first SET, 0,0. Taken from the back, 0,0 is sent first and 1,1 last.
        const TSavedChecks saved = checks_.back();
        checks_.pop_back();
        QString sql = QStringLiteral("SET UNIQUE_CHECKS=") + saved.UniqueChecks +
                      QStringLiteral(",FOREIGN_KEY_CHECKS=") + saved.ForeignKeyChecks + u';' + CRLF;
        const TToolsItem item = ToolsItem(*saved.Element);
        // Looked at anew for each entry: if restoring one ends in a skip or an abort, the others
        // are sent the silent way.
        if (Success == daRetry) {
            StepSQL(item, sql, [&](TToolsError &error) {
                if (saved.Connection->ExecuteSQL(sql))
                    return true;
                DatabaseError(*saved.Connection, error);
                return false;
            });
        } else {
            // Still sent once after an abort or a skip; the run stays as it was.
            TCSilentSection silent(*saved.Connection, false);
            saved.Connection->ExecuteSQL(sql);
        }
    }
}

void TTSynchro::ReportMissing(const QString &what, const TToolsItem &item)
{
    TToolsError error;
    MessageError(what, error);
    DoError(error, item);
}

// Carries one direction of an item from origin to target. Each stage runs only while Success is
// daRetry, so the first failure falls through to the end, where Done becomes false.
void TTSynchro::ExecuteItem(TTSynchroElement &origin, TTSynchroElement &target, bool leftOut)
{
    // Done keeps the false that Execute gave it, so a table left out is not counted as finished.
    if (leftOut)
        return;
    const TToolsItem targetItem = ToolsItem(target);
    if (Backup) {
        BackupTable(targetItem);
        if (Success == daFail)
            Success = daRetry;
    }
    TCConnection &connection = *target.Connection;
    TCDatabase *database = connection.DatabaseByName(target.DatabaseName);
    // A missing database is created only when the structure is to be written. Whether that worked
    // is told by the second lookup, not by AddDatabase.
    if (Success == daRetry && Structure && !database) {
        {
            TCDatabase created(&connection, target.DatabaseName);
            connection.AddDatabase(created);
        }
        database = connection.DatabaseByName(target.DatabaseName);
    }
    if (Success == daRetry && !database)
        Step(targetItem, [&](TToolsError &error) {
            // Looked up inside the step, so that a database created in the meantime is found when
            // the step runs again.
            database = connection.DatabaseByName(target.DatabaseName);
            if (database)
                return true;
            MessageError(QStringLiteral("The database %1 does not exist.").arg(target.DatabaseName), error);
            return false;
        });
    if (Success != daRetry || !database) {
        target.Done = false;
        return;
    }

    Step(targetItem, [&](TToolsError &error) {
        if (database->UseDatabase())
            return true;
        DatabaseError(connection, error);
        return false;
    });

    TCBaseTable *table = Success == daRetry ? database->BaseTableByName(target.TableName) : nullptr;
    if (Transfer && table && Success == daRetry) {
        Step(targetItem, [&](TToolsError &error) {
            if (database->DeleteTable(table))
                return true;
            DatabaseError(connection, error);
            return false;
        });
        // The deleted table's pointer must not be used any more. Null also tells the stages below
        // that the table has to be created.
        if (Success == daRetry)
            table = nullptr;
    }
    if (Success == daRetry && !Structure && !table)
        Step(targetItem, [&](TToolsError &error) {
            table = database->BaseTableByName(target.TableName);
            if (table)
                return true;
            MessageError(QStringLiteral("The table %1.%2 does not exist.").arg(target.DatabaseName, target.TableName),
                         error);
            return false;
        });

    if (Success == daRetry) {
        // Structure and rows of a new table on one connection go through CopyTable in one piece. A
        // table with generated columns, an existing target or a second connection takes structure
        // and data as separate steps.
        if (Structure && Data && !table && origin.Connection == target.Connection && !HasGeneratedColumn(origin))
            CopyTable(origin, target);
        else {
            if (Success == daRetry && Structure)
                ExecuteStructure(origin, target);
            if (Success == daRetry && Data)
                ExecuteData(origin, target);
        }
    }
    // The sum was an estimate from the table's row count; the number really handled replaces it,
    // so that the progress comes out even.
    if (Success == daRetry)
        target.RecordsSum = target.RecordsDone;
    target.Done = Success == daRetry;
}

// False as well when the table or its fields cannot be had. A missing origin then goes on to
// CopyTable or ExecuteStructure, which report it.
bool TTSynchro::HasGeneratedColumn(const TTSynchroElement &element) const
{
    TCDatabase *database = element.Connection->DatabaseByName(element.DatabaseName);
    TCBaseTable *table = database ? database->BaseTableByName(element.TableName) : nullptr;
    TCFields *fields = table ? table->GetFields() : nullptr;
    if (!fields)
        return false;
    for (int i = 0; i < fields->GetCount(); ++i)
        if (IsGeneratedColumn(*fields->GetField(i)))
            return true;
    return false;
}

void TTSynchro::CopyTable(TTSynchroElement &origin, TTSynchroElement &target)
{
    const TToolsItem targetItem = ToolsItem(target);
    TCDatabase *originDatabase = origin.Connection->DatabaseByName(origin.DatabaseName);
    TCBaseTable *originTable = originDatabase ? originDatabase->BaseTableByName(origin.TableName) : nullptr;
    TCDatabase *database = target.Connection->DatabaseByName(target.DatabaseName);
    if (!originTable || !database) {
        ReportMissing(QStringLiteral("The table %1.%2 does not exist.").arg(origin.DatabaseName, origin.TableName),
                      ToolsItem(origin));
        return;
    }
    QString foreignKeys;
    const bool copied = Step(targetItem, [&](TToolsError &error) {
        // The clone hands back the foreign keys as a statement of their own, which is kept for the
        // end of the run if the step succeeded.
        if (database->CloneTable(*originTable, target.TableName, true, &foreignKeys))
            return true;
        DatabaseError(*target.Connection, error);
        return false;
    });
    if (copied)
        KeepForeignKeys(target, foreignKeys);
    if (TCBaseTable *copy = database->BaseTableByName(target.TableName)) {
        // The progress gets the rows counted in the new table; a negative count is taken as 0.
        target.RecordsDone = std::max<qint64>(copy->CountRecords(), 0);
        target.RecordsSum = target.RecordsDone;
    }
}

// Creates the target from the origin's definition or, when it exists and UpdateObjects is set,
// merges the origin's columns and keys into it. Columns and keys that only the target has are
// kept. All changes are made on the working copy and sent in one go.
void TTSynchro::ExecuteStructure(TTSynchroElement &origin, TTSynchroElement &target)
{
    const TToolsItem targetItem = ToolsItem(target);
    TCDatabase *originDatabase = origin.Connection->DatabaseByName(origin.DatabaseName);
    TCBaseTable *originTable = originDatabase ? originDatabase->BaseTableByName(origin.TableName) : nullptr;
    TCDatabase *database = target.Connection->DatabaseByName(target.DatabaseName);
    if (!originTable || !database || !originTable->GetFields()) {
        ReportMissing(QStringLiteral("The table %1.%2 does not exist.").arg(origin.DatabaseName, origin.TableName),
                      ToolsItem(origin));
        return;
    }
    TCBaseTable *table = database->BaseTableByName(target.TableName);
    TCBaseTable work(database, QString());
    if (!table) {
        work.Assign(*originTable, false);
        // Created under the name the item asks for.
        work.Name = target.TableName;
        if (!UpdateData)
            work.AutoIncrement = 0;
        // The parents may come later in the run: the foreign keys follow its last item.
        QString foreignKeys;
        {
            TCSilentSection silent(*origin.Connection, false);
            originTable->GetSource(false, &foreignKeys);
        }
        // Without its keys the table can be created before the tables they refer to.
        work.ForeignKeys->Clear();
        const bool created = Step(targetItem, [&](TToolsError &error) {
            if (database->AddTable(work))
                return true;
            DatabaseError(*target.Connection, error);
            return false;
        });
        if (created && !foreignKeys.isEmpty()) {
            TCConnection &connection = *target.Connection;
            const Qt::CaseSensitivity cs = connection.LowerCaseTableNames ? Qt::CaseInsensitive : Qt::CaseSensitive;
            // A constraint's name is unique in its database: kept unless the copy shares it.
            const bool keepNames = origin.DatabaseName.compare(target.DatabaseName, cs) != 0 ||
                                   !SameServer(*origin.Connection, connection);
            KeepForeignKeys(target, CloneForeignKeysStatement(foreignKeys, database->QualifiedName(target.TableName),
                                                              keepNames, originTable->Name,
                                                              database->EscapeIdentifier(target.TableName), cs));
        }
        return;
    }
    if (!UpdateObjects || !table->GetFields())
        return;
    // Starts from the target's own definition, so that whatever the origin lacks stays as it is.
    work.Assign(*table, true);
    if (!UpdateData)
        work.AutoIncrement = 0;
    bool changed = false;
    TCFields &fields = *originTable->GetFields();
    for (int i = 0; i < fields.GetCount(); ++i) {
        const TCField &field = *fields.GetField(i);
        if (TCField *own = work.FieldByName(field.Name)) {
            if (own->Equal(&field))
                continue;
            // The column takes the origin's definition but keeps its place in the target; the link
            // has to name a column of the working copy, not one of the origin.
            TCField *before = own->FieldBefore;
            own->Assign(field);
            own->FieldBefore = before;
        } else {
            work.GetFields()->AddField(field);
        }
        changed = true;
    }
    // The keys follow the columns because their columns are looked up by name in the working copy,
    // where new ones must already be present.
    TCIndices &keys = *originTable->GetIndices();
    for (int i = 0; i < keys.GetCount(); ++i) {
        const TCIndex &key = *keys.GetIndex(i);
        // The primary key is matched by its role, the other keys by name.
        TCIndex *own = key.Primary ? work.GetIndices()->GetPrimaryKey() : work.IndexByName(key.Name);
        if (own) {
            if (own->Equal(&key))
                continue;
            // The key takes the definition but stays in the working table's list, bound to its
            // columns.
            TCIndices *list = own->Indices;
            own->Assign(key);
            own->Indices = list;
            for (int c = 0; c < own->Columns->GetCount(); ++c) {
                TCIndexColumn &column = *own->Columns->GetColumn(c);
                if (column.Field)
                    column.Field = work.FieldByName(column.Field->Name);
            }
        } else {
            work.GetIndices()->AddIndex(key);
        }
        changed = true;
    }
    // Tables that already agree cause no statement at all.
    if (changed)
        Step(targetItem, [&](TToolsError &error) {
            if (database->UpdateTable(table, work))
                return true;
            DatabaseError(*target.Connection, error);
            return false;
        });
}

// Runs the statements in sql and leaves there those still to be done, so that a repeated step goes
// on where it stopped. If "A;B;C;" fails at B with "A;" executed, "B;C;" remains; after a success
// sql is empty. The statements that ran are counted as records done either way.
bool TTSynchro::ExecuteSQL(TTSynchroElement &element, TCDatabase &database, QString &sql)
{
    TMySQLQueries none;
    const bool ok = database.ExecuteSQLs(sql, none);
    const TMySQLExecution &execution = database.Connection()->LastExecution();
    element.RecordsDone += execution.StatementCount;
    if (ok)
        sql.clear();
    else
        sql.remove(0, std::min(sql.size(), execution.ExecutedSQL.size()));
    sql = sql.trimmed();
    return ok;
}

// Sends a statement a single time. While the run is going on, a failure is reported through
// DoSQLError, which may change Success.
void TTSynchro::RunOnce(TCDatabase &database, const QString &sql, const TToolsItem &item)
{
    if (database.ExecuteSQL(sql))
        return;
    if (Success != daRetry) {
        // Cleanup after an abort: counted, never asked about.
        ++ErrorCount;
        return;
    }
    TToolsError error;
    DatabaseError(*database.Connection(), error);
    QString text = sql;
    DoSQLError(error, item, text);
}

} // namespace vx
