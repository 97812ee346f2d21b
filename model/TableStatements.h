#pragma once

// Statements that define base tables, written from the model alone.

#include <QString>
#include <QStringList>

namespace vx {

class TCBaseTable;
class TCBaseTableField;
class TCDatabase;
class TCField;

// A computed column: it takes no value of its own.
bool IsGeneratedColumn(const TCField &column);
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
// The CREATE text under targetName, without its final ";"; empty when the text is no CREATE TABLE.
QString RenamedCreateStatement(const QString &createText, const QString &targetName);
// The rows of sourceName copied into targetName, every column named (INVISIBLE ones too, which
// "*" leaves out): "INSERT INTO target (a,b) SELECT a,b FROM source;".
QString CopyRowsStatement(const QString &targetName, const QString &sourceName, const QStringList &quotedColumns);
// The "ALTER TABLE name ADD ... FOREIGN KEY ..." text of a table (as its GetSource splits it off)
// for its copy targetName. Without keepNames the constraints lose their names (the server names
// them: a name is unique in a database); an unqualified reference to the table itself
// (sourceName, compared with cs) becomes one to quotedNewName.
QString CloneForeignKeysStatement(const QString &alterText, const QString &targetName, bool keepNames,
                                  const QString &sourceName, const QString &quotedNewName, Qt::CaseSensitivity cs);
// The same for servers before 4.1, whose CREATE ... SELECT makes the columns itself: the
// column lines go, and the auto_increment column gets its attribute back in an ALTER TABLE.
QString OldServerCloneStatement(const QString &statement, const QString &autoIncrementColumn,
                                const QString &qualifiedTarget, QChar quoter);

} // namespace vx
