/*
 * Holds the table maintenance wizard's destructor and looks the wizard up in the dialog registry.
 */
#include "app/launchers/TableServiceDialog.h"

#include "app/mainwindow/DialogRegistry.h"

#include <QDialog>

namespace vx {

TTableServiceDialog::~TTableServiceDialog() = default;

TTableServiceDialog *TableServiceDialog()
{
    return dynamic_cast<TTableServiceDialog *>(Dialog(QStringLiteral("DTableService")));
}

} // namespace vx
