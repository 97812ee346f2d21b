#include "model/Hosts.h"

namespace vx {

TCHosts::TCHosts(TCConnection *connection) : Connection(connection) {}
TCHosts::~TCHosts() = default;
void TCHosts::Clear() { hosts_.clear(); }
int TCHosts::GetCount() { return int(hosts_.size()); }

} // namespace vx
