/*
 * Looks up the registered export dialog and casts it to the interface, giving null when it does
 * not implement it.
 */
#include "app/base/ExportDialog.h"

#include "app/base/DialogRegistry.h"

#include <QDialog>

namespace vx {

TExportDialog::~TExportDialog() = default;

TExportDialog *ExportDialog()
{
    return dynamic_cast<TExportDialog *>(Dialog(QStringLiteral("DExport")));
}

} // namespace vx
