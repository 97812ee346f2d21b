/*
 * Finds the transfer wizard by its form name, with nullptr for a dialog of another type.
 */
#include "app/base/TransferDialog.h"

#include "app/base/DialogRegistry.h"

#include <QDialog>

namespace vx {

TTransferDialog::~TTransferDialog() = default;

TTransferDialog *TransferDialog()
{
    return dynamic_cast<TTransferDialog *>(Dialog(QStringLiteral("DTransfer")));
}

} // namespace vx
