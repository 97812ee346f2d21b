/*
 * Finds the dialog registered as "DImport" and gives its TImportDialog interface, or null if the
 * cast fails.
 */
#include "app/ImportDialog.h"

#include "app/DialogRegistry.h"

#include <QDialog>

namespace vx {

TImportDialog::~TImportDialog() = default;

TImportDialog *ImportDialog()
{
    return dynamic_cast<TImportDialog *>(Dialog(QStringLiteral("DImport")));
}

} // namespace vx
