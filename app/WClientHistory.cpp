// The client window's SQL history: the entry a successful run writes and the history tree.

#include "app/WClient.h"

namespace vx {

void TWClient::SQLHistoryWrite(const QString &) {}

void TWClient::SQLHistoryRefresh() {}

} // namespace vx
