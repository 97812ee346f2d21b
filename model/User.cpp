#include "model/User.h"

namespace vx {

TCUser::TCUser(TCUsers *users) : Users(users) {}
TCUser::~TCUser() = default;

} // namespace vx
