#include "app/base/MainAction.h"

#include "app/base/Application.h"
#include "settings/forms/StdCtrls_Ext.h"

namespace vx {

TMainAction::TMainAction(const QString &name, QObject *parent) : QAction(parent)
{
    setObjectName(name);
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

void TMainAction::Execute()
{
    try {
        // Without a handler of its own the action goes to the focused control that serves it.
        if (OnExecute)
            OnExecute();
        else
            ExecuteEditAction(this);
    } catch (...) {
        TApplication::HandleException(this, std::current_exception());
    }
}

} // namespace vx
