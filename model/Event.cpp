#include "model/Event.h"

namespace vx {

TCEvent::TCEvent(TCDatabase *database) : Database(database) {}
TCEvent::~TCEvent() = default;
void TCEvent::Clear(TCDatabase *) {}
QString TCEvent::GetSource(bool) { return Source; }
void TCEvent::Assign(TCEvent &) {}
void TCEvent::ReadFromDataSet(const TMySQLQuery &) {}

} // namespace vx
