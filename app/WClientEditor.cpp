// The client window's SQL editor: runs, files, printing, go to line, drops and its actions.

#include "app/WClient.h"

namespace vx {

bool TWClient::ExecuteSQL(QObject *, const QString &) { return false; }

void TWClient::InsertIntoEditor(const QString &) {}

} // namespace vx
