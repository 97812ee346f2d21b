/*
 * Finds the registered dialog by its form name; one of another type also gives nullptr.
 */
#include "app/base/SearchDialog.h"

#include "app/base/DialogRegistry.h"

#include <QDialog>

namespace vx {

TSearchDialog::~TSearchDialog() = default;

TSearchDialog *SearchDialog()
{
    return dynamic_cast<TSearchDialog *>(Dialog(QStringLiteral("DSearch")));
}

} // namespace vx
