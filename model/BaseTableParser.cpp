#include "model/BaseTable.h"

namespace vx {

bool TCBaseTable::ParseCreateTable(const QString &) { return false; }

} // namespace vx
