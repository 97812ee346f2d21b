/*
 * Holds the import wizard's destructor and looks the wizard up in the dialog registry.
 */
#include "app/launchers/ImportDialog.h"

#include "app/mainwindow/DialogRegistry.h"

#include <QDialog>

namespace vx {

TImportDialog::~TImportDialog() = default;

TImportDialog *ImportDialog()
{
    return dynamic_cast<TImportDialog *>(Dialog(QStringLiteral("DImport")));
}

} // namespace vx
