#include "model/Triggers.h"

namespace vx {

TCTriggers::TCTriggers(TCDatabase *database) : Database(database) {}
TCTriggers::~TCTriggers() = default;
void TCTriggers::Clear() { triggers_.clear(); }
int TCTriggers::Count() { return int(triggers_.size()); }

} // namespace vx
