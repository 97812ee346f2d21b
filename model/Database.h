#pragma once

// One database of the server: its name, default character set and collation, its CREATE
// DATABASE text, its tables and views, and the statements run in it.

#include "access/MySQLConnection.h"
#include "model/Routine.h"
#include "model/TextHelpers.h"

#include <QDateTime>
#include <QDomElement>
#include <QString>
#include <QStringList>

#include <memory>

namespace vx {

class TCBaseTable;
class TCConnection;
class TCEvent;
class TCObjectSettings;
class TCEvents;
class TCFunction;
class TCProcedure;
class TCRoutine;
class TCRoutines;
class TCTable;
class TCTables;
class TCTrigger;
class TCTriggers;
class TCView;
class TMySQLQuery;

class TCDatabase {
public:
    TCDatabase(TCConnection *connection, const QString &name);
    // Routines, triggers and events where the server has them at creation time.
    // A working copy: no lists, no desktop element.
    static std::unique_ptr<TCDatabase> CreateEmpty(TCConnection *connection);
    virtual ~TCDatabase();
    TCDatabase(const TCDatabase &) = delete;
    TCDatabase &operator=(const TCDatabase &) = delete;

    TCConnection *Connection() const { return connection_; }
    QString Name;
    // The tables and views; none in a working copy.
    std::unique_ptr<TCTables> Tables;
    std::unique_ptr<TCRoutines> Routines;
    std::unique_ptr<TCTriggers> Triggers;
    std::unique_ptr<TCEvents> Events;

    // Read from the CREATE DATABASE text when still unknown.
    QString GetDefaultCharset();
    // The default character set as set or read so far, without reading it.
    const QString &KnownDefaultCharset() const { return defaultCharset_; }
    // Also sets the code page.
    void SetDefaultCharset(const QString &name);
    QString GetDefaultCollation();
    QString DefaultCollation;
    // The code page of the default character set; 0 unknown.
    unsigned int CodePage() const { return codePage_; }

    // Copies connection, name, character set and collation; the copy keeps no lists.
    virtual void Assign(TCDatabase &source);
    // Forgets the character set, collation and CREATE text; clears the table, routine and
    // trigger lists (not the events).
    virtual void Clear();

    virtual bool RunSQL(TMySQLQuery *dataSet, const QString &sql);
    virtual bool ExecuteSQL(const QString &sql, TMySQLResultReceiver *query = nullptr);
    virtual bool ExecuteSQLs(const QString &sql, TMySQLQueries &queries,
                             TMySQLCreatedDataSets *createdDataSets = nullptr);
    // Names and values in the code page statements of this database are sent in.
    QString EscapeIdentifier(const QString &name) const;
    QString EscapeValue(const QString &value) const;
    // A name quoted by the database when it has a connection, else in backquotes: for
    // definitions written from model objects that may belong to no database.
    static QString QuoteName(const TCDatabase *database, const QString &name);
    virtual bool UseDatabase();
    // Runs sql under an object's own settings (SQL mode, character sets, time zone) and sets
    // the session's back afterwards; plain RunSQL for settings not read.
    bool RunSQLUnder(const TCObjectSettings &settings, const QString &sql);
    // The rows of information_schema's table that belong to this database (its schema column
    // equal to the name, and condition when given), read through the information_schema
    // database into query.
    bool ReadSchemaRows(TMySQLQuery &query, const QString &table, const QString &schemaColumn,
                        const QString &condition = {});

    // The CREATE DATABASE text (cached unless a DROP is asked for).
    virtual QString GetSource(bool dropBeforeCreate);
    QString GetSourceText();
    // Reads the default character set and collation from the CREATE DATABASE text.
    bool ParseCreateDatabase();
    // The cached CREATE DATABASE text; empty while not read.
    QString Source;

    // Look-ups in the table list (loading it): exact, or ignoring case where the server lowers
    // table names; the last match; none for an empty name.
    virtual TCTable *TableByName(const QString &name);
    virtual TCBaseTable *BaseTableByName(const QString &name);
    virtual TCView *ViewByName(const QString &name);

    // Figures over the base tables (and views) of the list.
    QDateTime GetCreated();
    QDateTime GetUpdated();
    qint64 GetSize(); // KiB

    // Table services: the names must all be tables or views of the list, else nothing is sent.
    // The database is selected first; when that fails, so does the service. They read the
    // server's result rows into dataSet (when given; a stored dataset is left on its first row)
    // and fail on an "error" row or a table's final status other than OK or up to date.
    virtual bool AnalyzeTables(const QStringList &names, TMySQLQuery *dataSet = nullptr);
    virtual bool CheckTables(const QStringList &names, TMySQLQuery *dataSet = nullptr);
    virtual bool OptimizeTables(const QStringList &names, TMySQLQuery *dataSet = nullptr);
    virtual bool RepairTables(const QStringList &names, TMySQLQuery *dataSet = nullptr);
    virtual bool FlushTables(const QStringList &names);
    virtual bool FlushTablesWithReadLock();
    virtual bool UnlockTables();
    virtual bool EmptyTables();

    virtual bool DeleteTable(TCTable *table);
    virtual bool DeleteTables(const QStringList &names);
    virtual bool RenameTable(TCTable *table, const QString &newName);

    // Table definition statements: one CREATE or ALTER TABLE that changes exactly what differs
    // between old (none: a new table) and new; true without a statement when nothing differs.
    virtual bool UpdateTable(TCBaseTable *oldTable, TCBaseTable &newTable);
    virtual bool UpdateTables(const QStringList &names, const QString &charset, const QString &collation,
                              const QString &engine, TCRowType rowType);
    virtual bool AddTable(TCBaseTable &table);
    // Structure and rows into newName of this database (an existing table of that name is
    // dropped; onto the source itself refused). The foreign keys run at once, or, with
    // foreignKeys, come back as a statement for when every table they name exists.
    virtual bool CloneTable(TCBaseTable &table, const QString &newName, bool clearTableList,
                            QString *foreignKeys = nullptr);

    // Views: CREATE, ALTER, or for a new name RENAME TABLE and ALTER (renamed back when the ALTER
    // fails; before RENAME TABLE took views: the new view created, then the old one dropped).
    // On success old takes the new name and is read again on next use.
    virtual bool UpdateView(TCView *oldView, TCView &newView);
    // Marks the view as listed; clears the table list on success.
    virtual bool AddView(TCView &view);

    // Routines: DROP and CREATE for a changed text (the last-read text runs again when that
    // fails), else ALTER; CREATE of the text without old. The routine list is cleared on success.
    virtual bool UpdateRoutine(TCRoutine *oldRoutine, TCRoutine &newRoutine);
    virtual bool AddRoutine(TCRoutine &routine);
    // The routine's text under newName in this database, replacing a routine of the same kind.
    virtual bool CloneRoutine(TCRoutine &routine, const QString &newName);
    virtual bool DeleteRoutine(TCRoutine *routine);
    // The routines of the type among names; false without names.
    virtual bool DeleteRoutines(TCRoutineType routineType, const QStringList &names);
    // Ignoring case; none without a routine list or for an empty name.
    TCProcedure *ProcedureByName(const QString &name);
    TCFunction *FunctionByName(const QString &name);

    // Triggers: the old one dropped and the new one created in its place; the old text runs
    // again when that fails. The trigger list is cleared on success.
    virtual bool UpdateTrigger(TCTrigger *oldTrigger, TCTrigger &newTrigger);
    // Takes the trigger into this database first.
    virtual bool AddTrigger(TCTrigger &trigger);
    virtual bool DeleteTrigger(TCTrigger *trigger);
    // Clears the trigger list whatever the outcome.
    virtual bool DeleteTriggers(const QStringList &names);
    TCTrigger *TriggerByName(const QString &name);

    // Events: CREATE, or ALTER with what differs; true without a statement when nothing does.
    // The event list is cleared on success.
    virtual bool UpdateEvent(TCEvent *oldEvent, TCEvent &newEvent);
    virtual bool AddEvent(TCEvent &event);
    virtual bool DeleteEvent(TCEvent *event);
    // False without names.
    virtual bool DeleteEvents(const QStringList &names);
    TCEvent *EventByName(const QString &name);

    // The database's element in the session's desktop file, made when missing; a null element
    // for a connection without a session.
    QDomElement GetXMLNode();

private:
    // Servers that keep one character set per connection before 4.1.1 switch to the database's.
    void SwitchCharset();
    unsigned int StatementCodePage() const;
    // A table service over names of the list.
    bool RunService(const QString &verb, const QStringList &names, TMySQLQuery *dataSet, bool clearList);
    // The names quoted and joined by ","; false (nothing to send) when one is no table or view of
    // the list, or there is none.
    bool QuotedTableNames(const QStringList &names, QString &quoted);
public:
    // Quoted database name, ".", quoted name.
    QString QualifiedName(const QString &name) const;

private:
    // Drops the table's element from the desktop file.
    void RemoveTableNode(const QString &name);
    // This database, or for a working copy the list's database of the same name; none without.
    TCDatabase *FiguresSource();

    TCConnection *connection_;
    QString defaultCharset_;
    unsigned int codePage_ = 0;
    QDomElement xmlNode_;
    bool xmlSearched_ = false;
};

} // namespace vx
