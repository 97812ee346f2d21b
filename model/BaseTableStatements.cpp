// Stub until the maintenance statements land.
#include "model/BaseTable.h"

namespace vx {

const TCBaseTable::TOldCharset TCBaseTable::OldCharsets[30] = {};
void TCBaseTable::TranslateCharset(int, const QString &, const QString &, int, QString &, QString &) {}
QString TCBaseTable::RowTypeText(TCRowType, int) { return {}; }
QString TCBaseTable::DBRowTypeStr() const { return {}; }
void TCBaseTable::Assign(TCTable &source, bool takeDatabase) { TCTable::Assign(source, takeDatabase); }
QString TCBaseTable::GetSource(bool, QString *) { return SourceText; }
bool TCBaseTable::Check() { return false; }
bool TCBaseTable::Optimize() { return false; }
bool TCBaseTable::Repair() { return false; }
bool TCBaseTable::Flush() { return false; }
bool TCBaseTable::Lock(bool) { return false; }
bool TCBaseTable::EmptyField(TCField *) { return false; }
bool TCBaseTable::EmptyTable() { return false; }
bool TCBaseTable::CopyField(TCField *, const QString &) { return false; }
qint64 TCBaseTable::CountRecords() { return -1; }
bool TCBaseTable::RunMaintenance(const QString &) { return false; }

} // namespace vx
