#include "model/Trigger.h"

namespace vx {

TCTrigger::TCTrigger(TCDatabase *database, const TMySQLQuery *) : Database(database) {}
TCTrigger::~TCTrigger() = default;
void TCTrigger::Clear(TCDatabase *) {}
QString TCTrigger::GetSource(bool) { return Source; }
void TCTrigger::ReadFromDataSet(const TMySQLQuery &) {}
void TCTrigger::Assign(const TCTrigger &) {}

} // namespace vx
