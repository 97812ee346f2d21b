#include "model/Host.h"

namespace vx {

TCHost::TCHost(TCHosts *hosts) : Hosts(hosts) {}
TCHost::~TCHost() = default;

} // namespace vx
