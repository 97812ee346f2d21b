/*
 * Looks up the registered import dialog and casts it to the interface, giving null when it does
 * not implement it.
 */
#include "app/base/ImportDialog.h"

#include "app/base/DialogRegistry.h"

#include <QDialog>

namespace vx {

TImportDialog::~TImportDialog() = default;

TImportDialog *ImportDialog()
{
    return dynamic_cast<TImportDialog *>(Dialog(QStringLiteral("DImport")));
}

} // namespace vx
