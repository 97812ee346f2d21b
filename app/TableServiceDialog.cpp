/*
 * Finds the dialog registered as "DTableService" and gives its TTableServiceDialog interface, or
 * null if the cast fails.
 */
#include "app/TableServiceDialog.h"

#include "app/DialogRegistry.h"

#include <QDialog>

namespace vx {

TTableServiceDialog::~TTableServiceDialog() = default;

TTableServiceDialog *TableServiceDialog()
{
    return dynamic_cast<TTableServiceDialog *>(Dialog(QStringLiteral("DTableService")));
}

} // namespace vx
