/*
 * Creates, alters, renames, clones and drops databases on the server and keeps the client's
 * picture of them in step. The statement texts mostly come from builder functions, and RunSQL
 * sends them. After a successful create, alter or drop the Databases list is cleared, so objects
 * taken from it must be looked up again by name; a rename edits its object in place instead.
 * Creating, cloning and dropping also maintain the session's own list of database names. Failures
 * end in false.
 */
#include "access/MySQLQuery.h"
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"
#include "model/Databases.h"
#include "model/ServerStatements.h"
#include "model/Tables.h"

#include <QDomElement>

namespace vx {

namespace {

// Both functions hold a reference to the connection, so the result must not outlive it.
TCQuoting Quoting(const TCConnection &connection)
{
    return {[&connection](const QString &name) { return connection.EscapeIdentifier(name); },
            [&connection](const QString &value) { return connection.EscapeValue(value); }};
}

} // namespace

bool TCConnection::AddDatabase(TCDatabase &database)
{
    const QString name = database.Name;
    TCUpdateSection update(*this);
    if (!UpdateDatabase(nullptr, database))
        return false;
    // Reached only after UpdateDatabase has succeeded, so a refused database never enters the
    // session's list.
    if (session_ && session_->Connection)
        session_->Connection->Database = DatabaseListWith(session_->Connection->Database, name);
    return true;
}

bool TCConnection::UpdateDatabase(TCDatabase *oldDatabase, TCDatabase &newDatabase)
{
    // The comparison is case-sensitive: "shop" to "Shop" counts as a rename. Without an old
    // database there is no name to keep, and the check is skipped.
    if (oldDatabase && oldDatabase->Name != newDatabase.Name && !CanRenameDatabase(ServerVersion, IsMariaDB())) {
        ShowError(EDatabaseError(
            QStringLiteral("This server cannot rename databases: \"%1\" keeps its name.").arg(oldDatabase->Name)));
        return false;
    }
    // The working copy's own values: a database about to be made has no CREATE text to read.
    const QString charset = newDatabase.KnownDefaultCharset();
    const QString collation = newDatabase.DefaultCollation;
    // An empty charset or collation passes as not given; anything else must be a plain name before
    // it reaches the statement.
    if ((!charset.isEmpty() && !IsPlainName(charset)) || (!collation.isEmpty() && !IsPlainName(collation))) {
        ShowError(EDatabaseError(QStringLiteral("\"%1\" is no character set or collation name.")
                                     .arg(IsPlainName(charset) ? collation : charset)));
        return false;
    }
    const QString oldName = oldDatabase ? oldDatabase->Name : QString();
    const QString script = UpdateDatabaseSQL(ServerVersion, Quoting(*this), oldDatabase ? &oldName : nullptr,
                                             newDatabase.Name, charset, collation);
    if (script.isEmpty())
        return true; // nothing changes
    // Where ALTER DATABASE takes no name it acts on the current database, so the old one must be
    // selected first or another would be altered.
    if (oldDatabase && !AlterDatabaseTakesName(ServerVersion) && !SelectDatabase(oldName))
        return false;
    if (!RunSQL(nullptr, script))
        return false;
    Databases->Clear();
    return true;
}

// Keeps the list, unlike UpdateDatabase: the object gets its new name only once the server has
// accepted it, and listeners are told.
bool TCConnection::RenameDatabase(TCDatabase &database, const QString &newName)
{
    if (!CanRenameDatabase(ServerVersion, IsMariaDB())) {
        ShowError(EDatabaseError(
            QStringLiteral("This server cannot rename databases: \"%1\" keeps its name.").arg(database.Name)));
        return false;
    }
    if (!RunSQL(nullptr, RenameDatabaseSQL(Quoting(*this), database.Name, newName)))
        return false;
    database.Name = newName;
    Notify(std::type_index(typeid(TCDatabase)), ceItemsChanged, &database, nullptr);
    return true;
}

// Creates the new database, copies the base tables, then adds the foreign keys. True means that
// everything was copied; false can still leave a filled copy behind, when views or stored objects
// were left out.
bool TCConnection::CloneDatabase(TCDatabase &database, const QString &newName)
{
    // The list (and with it the database given) is read again on the way.
    const QString sourceName = database.Name;
    const QString charset = database.GetDefaultCharset();
    const QString collation = database.GetDefaultCollation();
    TCUpdateSection update(*this);
    if (!RunSQL(nullptr, UpdateDatabaseSQL(ServerVersion, Quoting(*this), nullptr, newName, charset, collation)))
        return false;
    // A session that lists its databases must list the new one too, or it could not be filled.
    if (session_ && session_->Connection)
        session_->Connection->Database = DatabaseListWith(session_->Connection->Database, newName);
    Databases->Clear();
    TCDatabase *source = DatabaseByName(sourceName);
    TCDatabase *target = DatabaseByName(newName);
    if (!source || !target || !source->Tables) {
        ShowError(EDatabaseError(QStringLiteral("The database \"%1\" cannot be found: nothing was copied into \"%2\".")
                                     .arg(source ? newName : sourceName, newName)));
        Databases->Clear();
        return false;
    }

    // A negative count makes copied false from the start: the loop is skipped and the new database
    // is dropped below.
    const int count = source->Tables->GetCount();
    bool copied = count >= 0;
    QStringList leftOut;
    // Foreign keys follow once every table exists: a child may come before its parent.
    QString foreignKeys;
    for (int i = 0; i < count; ++i) {
        TCTable *table = source->Tables->GetTable(i);
        // An entry that is no base table is noted as a view. After a failed copy the loop goes on
        // without cloning, since copied stays false.
        if (TCBaseTable *baseTable = source->Tables->GetBaseTable(i)) {
            QString keys;
            if (copied)
                copied = target->CloneTable(*baseTable, baseTable->Name, false, &keys);
            foreignKeys += keys;
        } else {
            leftOut.append(QStringLiteral("view ") + table->Name);
        }
    }
    if (copied && !foreignKeys.isEmpty())
        copied = target->RunSQL(nullptr, foreignKeys);
    // A half-filled copy is not kept. DeleteDatabases also takes the name out of the session's
    // list again.
    if (!copied) {
        DeleteDatabases({newName});
        Databases->Clear();
        return false;
    }
    // Asked of the server: the model reads these lists only where they are shown.
    const QString storedObjects = StoredObjectsSQL(ServerVersion, Quoting(*this), sourceName);
    if (!storedObjects.isEmpty()) {
        TMySQLQuery query;
        if (!RunSQL(&query, storedObjects)) {
            Databases->Clear();
            return false;
        }
        // Each row gives a kind and a name: PROCEDURE and total become "procedure total".
        for (; !query.Eof(); query.Next())
            leftOut.append(query.Fields().at(0)->AsString().toLower() + u' ' + query.Fields().at(1)->AsString());
    }
    Databases->Clear();
    if (!leftOut.isEmpty()) {
        ShowError(EDatabaseError(QStringLiteral("The tables of \"%1\" were copied into \"%2\"; these were not: %3.")
                                     .arg(sourceName, newName, leftOut.join(QStringLiteral(", ")))));
        return false;
    }
    return true;
}

bool TCConnection::DeleteDatabase(TCDatabase *database)
{
    if (!database)
        return false;
    // Copied first, because dropping removes the database's entry from the list.
    const QString name = database->Name;
    return DeleteDatabases({name});
}

// Sends one DROP per name and stops at the first failure; earlier drops stay. An empty list
// succeeds without sending anything.
bool TCConnection::DeleteDatabases(const QStringList &names)
{
    TCUpdateSection update(*this);
    bool dropped = false;
    for (const QString &name : names) {
        if (!RunSQL(nullptr, QStringLiteral("DROP DATABASE ") + EscapeIdentifier(name) + u';')) {
            // Some databases are already gone, so the list must be read again although the call
            // fails.
            if (dropped)
                Databases->Clear();
            return false;
        }
        dropped = true;
        QDomElement databases = Databases->GetXMLNode();
        const QString upper = name.toUpper();
        for (QDomElement child = databases.firstChildElement(); !child.isNull();) {
            // Taken before the removal, since a removed node no longer has a next sibling.
            const QDomElement next = child.nextSiblingElement();
            if (child.attribute(QStringLiteral("name")).toUpper() == upper)
                databases.removeChild(child);
            child = next;
        }
        // Done per drop, so a later failure leaves the session's list without just the databases
        // that are gone.
        if (session_ && session_->Connection)
            session_->Connection->Database = DatabaseListWithout(session_->Connection->Database, name);
    }
    if (dropped)
        Databases->Clear();
    return true;
}

} // namespace vx
