/*
 * Finds the dialog registered as "DTransfer" and gives its TTransferDialog interface, or null if
 * the cast fails.
 */
#include "app/TransferDialog.h"

#include "app/DialogRegistry.h"

#include <QDialog>

namespace vx {

TTransferDialog::~TTransferDialog() = default;

TTransferDialog *TransferDialog()
{
    return dynamic_cast<TTransferDialog *>(Dialog(QStringLiteral("DTransfer")));
}

} // namespace vx
