/*
 * Makes a named action whose trigger runs the OnExecute callback, if one is set by then, and
 * passes what it throws to the application's handler.
 */
#include "app/MainAction.h"

#include "app/Application.h"

namespace vx {

TMainAction::TMainAction(const QString &name, QObject *parent) : QAction(parent)
{
    setObjectName(name);
    connect(this, &QAction::triggered, this, [this] { Execute(); });
}

void TMainAction::Execute()
{
    if (!OnExecute)
        return;
    // Qt does not support exceptions leaving a slot, so none may get past this point.
    try {
        OnExecute();
    } catch (...) {
        TApplication::HandleException(this, std::current_exception());
    }
}

} // namespace vx
