/*
 * Holds the transfer wizard's destructor and looks the wizard up in the dialog registry.
 */
#include "app/launchers/TransferDialog.h"

#include "app/mainwindow/DialogRegistry.h"

#include <QDialog>

namespace vx {

TTransferDialog::~TTransferDialog() = default;

TTransferDialog *TransferDialog()
{
    return dynamic_cast<TTransferDialog *>(Dialog(QStringLiteral("DTransfer")));
}

} // namespace vx
