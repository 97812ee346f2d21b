#include "model/Database.h"
#include "model/Event.h"

namespace vx {

bool TCDatabase::UpdateEvent(TCEvent *, TCEvent &) { return false; }
bool TCDatabase::AddEvent(TCEvent &) { return false; }
bool TCDatabase::DeleteEvent(TCEvent *) { return false; }
bool TCDatabase::DeleteEvents(const QStringList &) { return false; }
TCEvent *TCDatabase::EventByName(const QString &) { return nullptr; }

} // namespace vx
