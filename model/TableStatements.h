#pragma once

// Statements that define base tables, written from the model alone.

#include <QString>
#include <QStringList>

namespace vx {

class TCBaseTable;
class TCBaseTableField;
class TCDatabase;

// A column as a CREATE TABLE or ADD/CHANGE COLUMN writes it, without position clause.
QString ColumnDefinitionSQL(const TCBaseTableField &column, const TCDatabase &database);
// The table's options as CREATE TABLE writes them behind its column list, each with a blank in
// front.
QString TableOptionsSQL(TCBaseTable &table);
// The statements that make old into new (none: create new): one CREATE or ALTER TABLE, then what
// the server does not take in the same statement (a foreign key changed under its own name gets
// its name back; partition maintenance). Empty when nothing differs.
QStringList UpdateTableSQL(TCBaseTable *oldTable, TCBaseTable &newTable);
// "CREATE TABLE db.name (" with the columns, keys, foreign keys and the definitions kept as
// read, then the options and the partitioning, and ";".
QString CreateTableSQL(TCBaseTable &table);

// A copy of a table's CREATE text under targetName (written as it goes into the text) that
// takes its rows from sourceName: "CREATE TABLE target (...) ... SELECT * FROM source;".
QString CloneTableStatement(const QString &createText, const QString &targetName, const QString &sourceName);
// The same for servers before 4.1, whose CREATE ... SELECT makes the columns itself: the
// column lines go, and the auto_increment column gets its attribute back in an ALTER TABLE.
QString OldServerCloneStatement(const QString &statement, const QString &autoIncrementColumn,
                                const QString &qualifiedTarget, QChar quoter);

} // namespace vx
