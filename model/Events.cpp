#include "model/Events.h"

namespace vx {

TCEvents::TCEvents(TCDatabase *database) : Database(database) {}
TCEvents::~TCEvents() = default;
void TCEvents::Clear() { events_.clear(); }
int TCEvents::Count() { return int(events_.size()); }

} // namespace vx
