/*
 * Holds the export wizard's destructor and looks the wizard up in the dialog registry.
 */
#include "app/launchers/ExportDialog.h"

#include "app/mainwindow/DialogRegistry.h"

#include <QDialog>

namespace vx {

TExportDialog::~TExportDialog() = default;

TExportDialog *ExportDialog()
{
    return dynamic_cast<TExportDialog *>(Dialog(QStringLiteral("DExport")));
}

} // namespace vx
