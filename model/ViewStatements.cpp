#include "model/Database.h"
#include "model/ObjectStatements.h"
#include "model/View.h"

namespace vx {

bool TCDatabase::UpdateView(TCView *, TCView &) { return false; }
bool TCDatabase::AddView(TCView &) { return false; }

} // namespace vx
