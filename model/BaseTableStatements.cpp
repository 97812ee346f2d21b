// Stub until the maintenance statements land.
#include "model/BaseTable.h"
#include "model/Connection.h"
#include "model/Database.h"

namespace vx {

const TCBaseTable::TOldCharset TCBaseTable::OldCharsets[30] = {};
void TCBaseTable::TranslateCharset(int, const QString &, const QString &, int, QString &, QString &) {}
QString TCBaseTable::RowTypeText(TCRowType rowType, int serverVersion)
{
    switch (rowType) {
    case rfFixed: return QStringLiteral("FIXED");
    case rfDynamic: return QStringLiteral("DYNAMIC");
    case rfCompressed: return QStringLiteral("COMPRESSED");
    case rfRedundant: return QStringLiteral("REDUNDANT");
    case rfCompact: return serverVersion > 50002 ? QStringLiteral("COMPACT") : QString();
    default: return {};
    }
}
QString TCBaseTable::DBRowTypeStr() const { return RowTypeText(RowType, Database && Database->Connection() ? Database->Connection()->ServerVersion : 0); }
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
