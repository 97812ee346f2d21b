/*
 * Finds the maintenance wizard by its form name; the dynamic_cast gives nullptr for a dialog of
 * another type.
 */
#include "app/base/TableServiceDialog.h"

#include "app/base/DialogRegistry.h"

#include <QDialog>

namespace vx {

TTableServiceDialog::~TTableServiceDialog() = default;

TTableServiceDialog *TableServiceDialog()
{
    return dynamic_cast<TTableServiceDialog *>(Dialog(QStringLiteral("DTableService")));
}

} // namespace vx
