// Stubs until the table list and the table statements land.
#include "model/BaseTable.h"
#include "model/Database.h"

namespace vx {

bool TCDatabase::UpdateTable(TCBaseTable *, TCBaseTable &) { return false; }
bool TCDatabase::UpdateTables(const QStringList &, const QString &, const QString &, const QString &, TCRowType)
{
    return false;
}
bool TCDatabase::AddTable(TCBaseTable &) { return false; }
bool TCDatabase::CloneTable(TCBaseTable &, const QString &, bool) { return false; }

} // namespace vx
