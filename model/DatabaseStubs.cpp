// Stubs until the database operations land.
#include "model/BaseTable.h"
#include "model/Database.h"
#include "model/Tables.h"
#include "model/View.h"

namespace vx {

// Gives the database object's operations minimal bodies that send nothing to the server. The
// operations that would run statements return false, the times come back invalid and the size as
// 0, and Assign and Clear change nothing. GetSourceText hands back the stored text. The lookups by
// name do work: they go through the table list, so a database without a list finds nothing.
void TCDatabase::Assign(TCDatabase &) {}
void TCDatabase::Clear() {}
bool TCDatabase::UseDatabase() { return false; }
QString TCDatabase::GetSource(bool) { return {}; }
QString TCDatabase::GetSourceText() { return Source; }
bool TCDatabase::ParseCreateDatabase() { return false; }
TCTable *TCDatabase::TableByName(const QString &name) { return Tables ? Tables->TableByName(name) : nullptr; }
// The cast gives null for an unknown name and also for a name that belongs to a view, so null does
// not prove that the name is free.
TCBaseTable *TCDatabase::BaseTableByName(const QString &name) { return dynamic_cast<TCBaseTable *>(TableByName(name)); }
TCView *TCDatabase::ViewByName(const QString &name) { return dynamic_cast<TCView *>(TableByName(name)); }
QDateTime TCDatabase::GetCreated() { return {}; }
QDateTime TCDatabase::GetUpdated() { return {}; }
qint64 TCDatabase::GetSize() { return 0; }
bool TCDatabase::AnalyzeTables(const QStringList &, TMySQLQuery *) { return false; }
bool TCDatabase::CheckTables(const QStringList &, TMySQLQuery *) { return false; }
bool TCDatabase::OptimizeTables(const QStringList &, TMySQLQuery *) { return false; }
bool TCDatabase::RepairTables(const QStringList &, TMySQLQuery *) { return false; }
bool TCDatabase::FlushTables(const QStringList &) { return false; }
bool TCDatabase::FlushTablesWithReadLock() { return false; }
bool TCDatabase::UnlockTables() { return false; }
bool TCDatabase::EmptyTables() { return false; }
bool TCDatabase::DeleteTable(TCTable *) { return false; }
bool TCDatabase::DeleteTables(const QStringList &) { return false; }
bool TCDatabase::RenameTable(TCTable *, const QString &) { return false; }
bool TCDatabase::RunService(const QString &, const QStringList &, TMySQLQuery *, bool) { return false; }

} // namespace vx
