#include "model/Users.h"

namespace vx {

TCUsers::TCUsers(TCConnection *connection) : Connection(connection) {}
TCUsers::~TCUsers() = default;
void TCUsers::Clear() { users_.clear(); }
int TCUsers::GetCount() { return int(users_.size()); }

} // namespace vx
