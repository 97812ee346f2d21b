// The database's table operations: services, drops, renames and figures over its table list.
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/MaintenanceResult.h"
#include "model/ObjectVersions.h"
#include "model/Routines.h"
#include "model/Tables.h"
#include "model/Triggers.h"
#include "model/View.h"

#include "access/MySQLQuery.h"

#include <QSet>

#include <typeindex>

namespace vx {

namespace {

// Runs the table operations of a database and keeps its in-memory table list in step with the
// server. Names are looked up in that list first, then quoted and put into a statement. After the
// server's answer the list is cleared, or told of a new name, so pointers into it should not be
// kept across these calls. The date and size figures are worked out from the list without a
// statement of their own.
const QString LineBreak = QStringLiteral("\r\n");

} // namespace

TCTable *TCDatabase::TableByName(const QString &name) { return Tables ? Tables->TableByName(name) : nullptr; }
// Null stands for an unknown name, a missing list or a name that belongs to a view.
TCBaseTable *TCDatabase::BaseTableByName(const QString &name) { return dynamic_cast<TCBaseTable *>(TableByName(name)); }
TCView *TCDatabase::ViewByName(const QString &name) { return dynamic_cast<TCView *>(TableByName(name)); }

// Finds the database whose table list the figures are taken from, or null when there is none. The
// callers use Tables of the result without a further check.
TCDatabase *TCDatabase::FiguresSource()
{
    if (Tables)
        return this;
    // A working copy shows the figures of the database it was made from.
    TCDatabase *original = connection_ ? connection_->DatabaseByName(Name) : nullptr;
    // The lookup may return this very object, which is known to have no list at this point.
    return original && original != this && original->Tables ? original : nullptr;
}

QDateTime TCDatabase::GetCreated()
{
    TCDatabase *database = FiguresSource();
    QDateTime created;
    if (!database)
        return created;
    TCTables &tables = *database->Tables;
    for (int i = 0, count = tables.GetCount(); i < count; ++i)
        if (const TCBaseTable *table = tables.GetBaseTable(i))
            // An unknown time (invalid) counts as the earliest one.
            if (!created.isValid() || !table->Created.isValid() || created > table->Created)
                created = table->Created;
    return created;
}

// Gives the latest known change. Unknown times never replace a known one: unknown, 3 May, 1 May
// gives 3 May. The result is invalid when no base table has a known time.
QDateTime TCDatabase::GetUpdated()
{
    TCDatabase *database = FiguresSource();
    QDateTime updated;
    if (!database)
        return updated;
    TCTables &tables = *database->Tables;
    for (int i = 0, count = tables.GetCount(); i < count; ++i)
        if (const TCBaseTable *table = tables.GetBaseTable(i))
            if (!updated.isValid() || (table->Updated.isValid() && updated < table->Updated))
                updated = table->Updated;
    return updated;
}

qint64 TCDatabase::GetSize()
{
    TCDatabase *database = FiguresSource();
    if (!database)
        return 0;
    TCTables &tables = *database->Tables;
    qint64 size = 0, objects = 0;
    for (int i = 0, count = tables.GetCount(); i < count; ++i)
        if (const TCBaseTable *table = tables.GetBaseTable(i))
            size += table->DataSize + table->IndexSize + table->DataFree;
        else if (dynamic_cast<const TCView *>(tables.GetTable(i)))
            ++objects;
    if (database->Routines)
        objects += database->Routines->Count();
    if (database->Triggers)
        objects += database->Triggers->Count();
    // Views, routines and triggers take a few bytes each in the data dictionary.
    return size + 4 * objects / 1024;
}

// All or nothing: one unknown name fails the whole list, so a service never runs on part of the
// selection. Names a and b give `a`,`b`. An empty list returns false as well.
bool TCDatabase::QuotedTableNames(const QStringList &names, QString &quoted)
{
    QStringList list;
    for (const QString &name : names) {
        if (!TableByName(name))
            return false;
        list.append(EscapeIdentifier(name));
    }
    quoted = list.join(u',');
    return !list.isEmpty();
}

// Shared path of the four maintenance statements; verb goes into the SQL as it stands. A caller
// that passes dataSet gets the server's result rows there.
bool TCDatabase::RunService(const QString &verb, const QStringList &names, TMySQLQuery *dataSet, bool clearList)
{
    QString quoted;
    if (!connection_ || !QuotedTableNames(names, quoted))
        return false;
    bool success = false;
    // Without the database selected the statement would name other tables, or none.
    if (UseDatabase()) {
        TMySQLQuery own;
        TMySQLQuery &query = dataSet ? *dataSet : own;
        // The server reports trouble with single tables as rows of the result and not as an error,
        // so a statement that ran is not yet a success: the rows are examined too.
        success = RunSQL(&query, verb + QStringLiteral(" TABLE ") + quoted + u';') &&
                  MaintenanceSucceeded(*connection_, query, TCBaseTable::MaintenanceFailed);
    }
    // Done after a failure too, since some of the tables may have been worked on.
    if (clearList && Tables)
        Tables->Clear();
    return success;
}

bool TCDatabase::AnalyzeTables(const QStringList &names, TMySQLQuery *dataSet)
{
    return RunService(QStringLiteral("ANALYZE"), names, dataSet, false);
}

bool TCDatabase::CheckTables(const QStringList &names, TMySQLQuery *dataSet)
{
    return RunService(QStringLiteral("CHECK"), names, dataSet, false);
}

bool TCDatabase::OptimizeTables(const QStringList &names, TMySQLQuery *dataSet)
{
    // Rebuilding a table can change the sizes held in the list, hence the clearing; ANALYZE and
    // CHECK keep the list.
    return RunService(QStringLiteral("OPTIMIZE"), names, dataSet, true);
}

bool TCDatabase::RepairTables(const QStringList &names, TMySQLQuery *dataSet)
{
    return RunService(QStringLiteral("REPAIR"), names, dataSet, true);
}

// FLUSH TABLE returns no rows to examine, so it does not go through RunService.
bool TCDatabase::FlushTables(const QStringList &names)
{
    QString quoted;
    if (!connection_ || !QuotedTableNames(names, quoted))
        return false;
    const bool success = UseDatabase() && RunSQL(nullptr, QStringLiteral("FLUSH TABLE ") + quoted + u';');
    if (Tables)
        Tables->Clear();
    return success;
}

// The lock covers the tables of all databases on the server, not just this one, and lasts until
// UnlockTables or the end of the session.
bool TCDatabase::FlushTablesWithReadLock()
{
    return connection_ && UseDatabase() && RunSQL(nullptr, QStringLiteral("FLUSH TABLES WITH READ LOCK;"));
}

bool TCDatabase::UnlockTables()
{
    return connection_ && UseDatabase() && RunSQL(nullptr, QStringLiteral("UNLOCK TABLES;"));
}

// Empties base tables and leaves views out. It stops at the first failure, with the tables before
// it already emptied; a list without base tables gives true.
bool TCDatabase::EmptyTables()
{
    if (!Tables)
        return false;
    // By name: emptying may clear the list under our feet.
    QStringList names;
    for (int i = 0, count = Tables->GetCount(); i < count; ++i)
        if (const TCBaseTable *table = Tables->GetBaseTable(i))
            names.append(table->Name);
    for (const QString &name : names) {
        TCBaseTable *table = BaseTableByName(name);
        if (!table || !table->EmptyTable())
            return false;
    }
    return true;
}

QString TCDatabase::QualifiedName(const QString &name) const
{
    return EscapeIdentifier(Name) + u'.' + EscapeIdentifier(name);
}

// Removes the settings stored for a table. Does nothing when no settings are loaded or the table
// has none.
void TCDatabase::RemoveTableNode(const QString &name)
{
    if (!Tables || Tables->XMLNode().isNull())
        return;
    QDomElement node = Tables->TableNode(name);
    if (!node.isNull())
        node.parentNode().removeChild(node);
}

// Drops a base table or a view; other kinds are refused before any SQL is sent. After success the
// list is cleared, so the caller must not go on using table.
bool TCDatabase::DeleteTable(TCTable *table)
{
    if (!table || !connection_)
        return false;
    QString sql;
    if (dynamic_cast<TCBaseTable *>(table))
        sql = QStringLiteral("DROP TABLE ");
    else if (dynamic_cast<TCView *>(table))
        sql = QStringLiteral("DROP VIEW ");
    else
        return false;
    const QString name = table->Name;
    if (!RunSQL(nullptr, sql + QualifiedName(name) + u';'))
        return false;
    RemoveTableNode(name);
    if (Tables)
        Tables->Clear();
    return true;
}

// Names not in the list are skipped, and the call fails only if none is left or the server
// refuses. Tables and views need separate statements, sent as one batch with the tables first.
bool TCDatabase::DeleteTables(const QStringList &names)
{
    if (!connection_ || !Tables)
        return false;
    QStringList baseTables, views, known;
    for (const QString &name : names) {
        TCTable *table = TableByName(name);
        if (dynamic_cast<TCBaseTable *>(table))
            baseTables.append(QualifiedName(name));
        else if (dynamic_cast<TCView *>(table))
            views.append(QualifiedName(name));
        else
            continue;
        known.append(name);
    }
    QString sql;
    if (!baseTables.isEmpty())
        sql += QStringLiteral("DROP TABLE ") + baseTables.join(u',') + u';' + LineBreak;
    if (!views.isEmpty())
        sql += QStringLiteral("DROP VIEW ") + views.join(u',') + u';' + LineBreak;
    if (sql.isEmpty())
        return false;
    const bool success = RunSQL(nullptr, sql);

    if (!Tables->XMLNode().isNull()) {
        // After a partial failure only the tables that are really gone lose their settings.
        QSet<QString> remaining;
        // After a success remaining stays empty, so each dropped name loses its settings. After a
        // failure they go only if the look-up works: with a and b requested and b still listed,
        // only a loses them.
        bool remainingKnown = success;
        if (!success) {
            const int lastError = connection_->LastError;
            const QString lastMessage = connection_->LastErrorMessage;
            TCSilentSection silent(*connection_, false);
            TMySQLQuery query;
            remainingKnown =
                connection_->RunSQL(&query, QStringLiteral("SHOW TABLES FROM ") + EscapeIdentifier(Name) + u';');
            for (; remainingKnown && query.FieldCount() > 0 && !query.Eof(); query.Next()) {
                const QString name = query.Fields().front()->AsString();
                // Folded to lower case here and in the check below, so that both sides compare
                // alike when the server ignores case.
                remaining.insert(connection_->LowerCaseTableNames ? name.toLower() : name);
            }
            // The caller reads the drop's failure, not the look-up's.
            connection_->LastError = lastError;
            connection_->LastErrorMessage = lastMessage;
        }
        if (remainingKnown)
            for (const QString &name : known)
                if (!remaining.contains(connection_->LowerCaseTableNames ? name.toLower() : name))
                    RemoveTableNode(name);
    }
    // Cleared after the settings are dealt with, and after a failure too, because part of the
    // batch may have run.
    Tables->Clear();
    return success;
}

bool TCDatabase::RenameTable(TCTable *table, const QString &newName)
{
    if (!table || !connection_)
        return false;
    if (auto *view = dynamic_cast<TCView *>(table); view && !TCObjectVersions::RenamesViews(connection_->ServerVersion)) {
        // These servers rename no views: the view is made again under the new name.
        view->GetDetails();
        // The details are loaded before the copy is made, so the copy holds the full definition
        // and differs from the view only in its name.
        TCView copy(this, view->Name);
        copy.Assign(*view, true);
        copy.Name = newName;
        return UpdateView(view, copy);
    }
    // The old name is qualified with the table's own database and the new one with this database,
    // so a table of another database is moved here.
    const QString from = table->Database ? table->Database->QualifiedName(table->Name) : QualifiedName(table->Name);
    if (!RunSQL(nullptr, QStringLiteral("RENAME TABLE ") + from + QStringLiteral(" TO ") + QualifiedName(newName) +
                             u';'))
        return false;
    // The object takes the new name only once the server has accepted it.
    table->Name = newName;
    if (Tables)
        Tables->NamesChanged();
    // typeid of the dereferenced pointer gives the object's actual class, so listeners learn
    // whether a table or a view changed.
    connection_->Notify(std::type_index(typeid(*table)), ceItemsChanged, this, table);
    return true;
}

} // namespace vx
