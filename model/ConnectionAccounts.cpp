#include "model/Connection.h"
#include "model/User.h"

namespace vx {

TCUser *TCConnection::UserByName(const QString &) { return nullptr; }
TCUser *TCConnection::UserByCaption(const QString &) { return nullptr; }
TCUser *TCConnection::GetCurrentUser() { return nullptr; }
bool TCConnection::CanShutdown() const { return false; }

} // namespace vx
