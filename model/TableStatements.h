#pragma once

// Statements that define base tables, written from the model alone.

#include <QString>

namespace vx {

class TCBaseTable;
class TCBaseTableField;
class TCDatabase;

// A column as a CREATE TABLE or ADD/CHANGE COLUMN writes it, without position clause.
QString ColumnDefinitionSQL(const TCBaseTableField &column, const TCDatabase &database);
// The table's options as CREATE TABLE writes them behind its column list, each with a blank in
// front.
QString TableOptionsSQL(TCBaseTable &table);
// "CREATE TABLE db.name (" with the columns, keys, foreign keys and the definitions kept as
// read, then the options and the partitioning, and ";".
QString CreateTableSQL(TCBaseTable &table);

} // namespace vx
