/*
 * Builds a dialog's two closing buttons as its children and hands them back without text or
 * position.
 */
#include "app/dialogs/OkCancelButtons.h"

#include <QDialog>
#include <QPushButton>

namespace vx {

void MakeOkCancelButtons(QDialog *dialog, QPushButton *&ok, QPushButton *&cancel)
{
    ok = new QPushButton(dialog);
    ok->setObjectName(QStringLiteral("FBOk"));
    ok->setDefault(true);
    cancel = new QPushButton(dialog);
    cancel->setObjectName(QStringLiteral("FBCancel"));
    // Otherwise Cancel would become the default while it has the focus, and Enter would reject.
    cancel->setAutoDefault(false);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace vx
