#include "model/Database.h"
#include "model/Trigger.h"

namespace vx {

bool TCDatabase::UpdateTrigger(TCTrigger *, TCTrigger &) { return false; }
bool TCDatabase::AddTrigger(TCTrigger &) { return false; }
bool TCDatabase::DeleteTrigger(TCTrigger *) { return false; }
bool TCDatabase::DeleteTriggers(const QStringList &) { return false; }
TCTrigger *TCDatabase::TriggerByName(const QString &) { return nullptr; }

} // namespace vx
