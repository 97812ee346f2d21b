// Which object actions the client window offers, and which of its routines they run, while
// its navigator or object list has the focus.

#include "app/WClient.h"

namespace vx {

void TWClient::CreateObjectMenus() {}
void TWClient::FNavigatorEnter() {}
void TWClient::FNavigatorExit() {}
void TWClient::FListEnter() {}
void TWClient::FListExit() {}
void TWClient::FNavigatorSetMenuItems() {}
void TWClient::FListSelectItem(int, bool, bool) {}

} // namespace vx
